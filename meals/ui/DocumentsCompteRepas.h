#pragma once

// The print offer of the pupil meal account (6026) and its documents (6028):
// the top-up letters, the account statement, the invoice of the accounts in
// debit and the refund recap.

#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QEvent;
class TEcole;
class TEleve;
class TExtraits;
class TFrmCompteRepas;
class TFrmCompteRepasPersonnel;
class TPersonnel;
class TPrintChoiceMessage;

// The documents offered, in the order of their indexes; the fundamental
// school's letter last, only with PRJ_FONDAM.
enum TDocumentCompteRepas : int {
    kDocRepasApprovisionnement = 0,
    kDocRepasReleveFactures = 1,
    kDocRepasReleveInternes = 2,
    kDocRepasReleveExternes = 3,
    kDocRepasReleveCompte = 4,
    kDocRepasFactureNegatifs = 5,
    kDocRepasRecapRemboursements = 6,
    kDocRepasApprovisionnementFondamental = 7,
};
QStringList RapportsCompteRepas(bool fondamental);

// The built-in layouts of the statement ("FactureVirement2") and of the
// refund recap ("DocRemboursement"); a school's stored layout wins.
QByteArray ModeleDocumentsCompteRepas(const QString &nomModele);

// 6026: the offer to every window; 6028: the chosen document.
void OffreRapports(TFrmCompteRepas &fenetre);
// The print list: the pupils chosen one by one, then those of the chosen
// classes; identifiers naming no pupil of the year are skipped.
QList<TEleve *> ListeImpressionCompteRepas(TEcole &ecole, const TPrintChoiceMessage &choix);
void ImprimeRapport(TFrmCompteRepas &fenetre, const TPrintChoiceMessage &choix);
// Routes 6026 and 6028 of the window; true when the event was one of them.
bool RouteImpressionCompteRepas(TFrmCompteRepas &fenetre, QEvent *event);

void ImprimeReleveCompte(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin,
                         bool facture);
// `extraits`: the window's bank lines; null, the year's are read.
void ImprimeRecapRemboursements(TEcole &ecole, const QList<TEleve *> &eleves, const TExtraits *extraits,
                                TDateTime debut, TDateTime fin);

// The staff account's documents, in the order of their indexes.
enum TDocumentCompteRepasPersonnel : int {
    kDocPersonnelApprovisionnement = 0,
    kDocPersonnelReleveRepas = 1,
    kDocPersonnelFacture = 2,
    kDocPersonnelReleveCompte = 3,
    kDocPersonnelFactureNegatifs = 4,
    kDocPersonnelRecapRemboursements = 5,
};
QStringList RapportsCompteRepasPersonnel();
// The staff layouts of the meal statements and of the refund recap; the
// account statement's is the pupils' (a school's stored layout wins).
QByteArray ModeleDocumentsCompteRepasPersonnel(const QString &nomModele);
// The staff members of the print wizard's selection, in its order.
QList<TPersonnel *> ListeImpressionCompteRepasPersonnel(const TPrintChoiceMessage &choix);
void OffreRapportsPersonnel(TFrmCompteRepasPersonnel &fenetre);
void ImprimeRapportPersonnel(TFrmCompteRepasPersonnel &fenetre, const TPrintChoiceMessage &choix);
bool RouteImpressionCompteRepasPersonnel(TFrmCompteRepasPersonnel &fenetre, QEvent *event);
// A staff document over the members, previewed (or its message shown).
void ImprimeReleveRepasPersonnel(TEcole &ecole, const QList<TPersonnel *> &personnels, bool factures,
                                 TDateTime debut, TDateTime fin);
void ImprimeReleveComptePersonnel(TEcole &ecole, const QList<TPersonnel *> &personnels, TDateTime debut,
                                  TDateTime fin, bool facture);
void ImprimeRecapRemboursementsPersonnel(TEcole &ecole, const QList<TPersonnel *> &personnels,
                                         const TExtraits *extraits, TDateTime debut, TDateTime fin);
