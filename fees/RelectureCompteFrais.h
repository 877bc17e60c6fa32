#pragma once

// What a money write of the fee account reads again, under the money lock
// (core/TransactionArgent.h), before it spends or books: the pupils'
// movements, a movement as the window showed it, an attribution's flags, as
// they are stored now. The year's collections may be stale: another
// workstation may have written since they were loaded.

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class TEcole;
class TFraisEleve2;
class TPaiementEleve;
class TPaiementsEleves;

// The refusals' sentences: nothing was written.
extern const QString kArgentCompteModifie;
extern const QString kArgentFraisDejaRembourse;
extern const QString kArgentFraisDejaAnnule;
extern const QString kArgentPaiementSupprime;
// "Ce paiement a été modifié par un autre poste ... (%1) ...": the fields.
QString MessagePaiementModifie(const QStringList &champs);

// The pupils among `eleves` whose movements of the fees `fraisIds` (0: the
// movements of no fee), as the year's collection selects them, are stored
// otherwise than it holds them: another workstation added, changed or
// deleted one since they were read. One read for all the pupils.
QSet<int> ComptesChangesAilleurs(const TPaiementsEleves &paiements, const QList<int> &fraisIds,
                                 const QList<int> &eleves);
// The same for one pupil: refused (RefuseArgent, kArgentCompteModifie).
void ExigeCompteInchange(const TPaiementsEleves &paiements, int eleveId, const QList<int> &fraisIds);

// The movement as the window showed it, stored still as it is: refused when
// another workstation deleted it (kArgentPaiementSupprime) or changed it
// (MessagePaiementModifie, naming the fields). One never saved passes.
void ExigePaiementInchange(const TPaiementEleve &affiche);

// The transfers taken from the payment (kind 4 rows naming it as their
// parent), stored still as the collection holds them: refused
// (kArgentCompteModifie) when another workstation made or removed one.
void ExigeTransfertsInchanges(const TPaiementsEleves &paiements, const TPaiementEleve &source);

// The attribution as the window showed it: refused when its row is gone
// (kArgentCompteModifie) or another workstation changed its refund flags
// (kArgentFraisDejaRembourse).
void ExigeAttributionInchangee(const TFraisEleve2 &affichee);

// The pupils of the rows whose row is gone or whose refunded flag another
// workstation changed, as stored now. One read a fee.
QSet<int> AttributionsChangeesAilleurs(const QList<QPair<QString, TFraisEleve2 *>> &lignes);

// Whether a cancellation (kind 6) of the fee and the pupil is stored.
bool AnnulationStockee(int fraisId, int eleveId);

// The pupils among `eleves` that a refund fee of the deposit names, as
// stored: refunded already.
QSet<int> ElevesCautionRemboursee(int cautionId, const QList<int> &eleves);

// A refusal by another workstation's write (RefuseArgent): the collections
// are to be read again.
bool RefusParAutrePoste(const std::exception &e);

// After such a refusal: the year's fee movements and attributions read again
// at their next use, and the fees stored since the load (another
// workstation's refund fees) added to the year's fees.
void RelitComptesFrais(TEcole &ecole);
