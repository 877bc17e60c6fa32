#pragma once

// The pupils whose fee balance is not zero, without their window: the list
// by teaching type, the balance SMS, the carry-over of a past year's
// balances into the current year and the export to refund.

#include "core/base/Currency.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class TEcole;
class TEleve;

// The texts of the balances tab.
extern const QString kSoldesGroupeFondamental;   // "Élèves du fondamental"
extern const QString kSoldesGroupeSecondaire;    // "Élèves du secondaire"
extern const QString kSoldesSmsAucunCoche;       // "Veuillez cocher un ou plusieurs élèves dans la liste."
extern const QString kSoldesSmsSeulementNegatif; // "Veuillez cocher seulement des élèves en négatif."
extern const QString kSoldesSmsSansNumero; // "Un ou plusieurs élèves coché(s) ne possèdent pas de numéro..."
extern const QString kSoldesSmsModuleInactif;
extern const QString kSoldesSmsEchec;  // "Message SMS non envoyé.\n\rRaison :"
extern const QString kSoldesSmsModele; // the template offered in the SMS editor
extern const QString kSoldesTransfertAnneePassee;
extern const QString kSoldesTransfertTermine; // "Transfert terminé."
extern const QString kSoldesExportAucun;      // "Veuillez sélectionner des élèves"
extern const QString kSoldesRecapAucun;       // "Aucune information n'est sélectionnée"
extern const QString kSoldesRemarqueSortie;   // "Transfert vers l'année suivante"
extern const QString kSoldesRemarqueEntree;   // "Transfert de l'année précédente"
// The communication library's first version with the balance SMS.
extern const QString kSoldesVersionComm; // "1.6.0.0"

// Which balances are listed: the two toggles of the tab.
struct TFiltreSoldes
{
    bool Positifs = true;
    bool Negatifs = true;
    bool Garde(Currency solde) const;
};

// A pupil's row of the tab, its columns as shown.
struct TLigneSolde
{
    TEleve *Eleve = nullptr;
    QString Nom; // last name upper-cased, a blank, first name
    QString Classe;
    Currency Solde;
    QString Montant; // "-150,5 €"
    QString Gsm;     // the first responsable's SMS number
    QString Gsm2;    // the second responsable's chosen one
};

struct TGroupeSoldes
{
    QString Libelle;
    bool Fondamental = false;
    QList<TLigneSolde> Lignes;
};

// The nursery and primary teaching types (10, 11).
bool EnseignementFondamental(int typeEnseignement);

// The groups of the year `ecole` in class order, a group without row left
// out. `courante` is the school's current year when `ecole` is a past one:
// a pupil enrolled there shows his carried-over balance; null otherwise.
QList<TGroupeSoldes> BuildBalanceList(TEcole &ecole, const TFiltreSoldes &filtre, TEcole *courante);

// ---- the balance SMS

// The checks before the SMS editor opens, each shown as its box, in order:
// the change right, the communication library's version, something ticked,
// only negative balances ticked. False when one refused.
bool VerifieSmsSoldes(const QList<TLigneSolde> &coches);

// The text of one pupil's SMS from the confirmed template: account,
// communication (code 18000 + the year, and the pupil), first name cut to
// the school's short name plus two, the amount without sign nor euro; "+"
// written "%2b" on route 3; sanitized.
QString TexteSmsSolde(const QString &modele, const TLigneSolde &ligne, int annee);

// The progress of a run: the pupil's name, its position from 0, the count.
// False when the user cancelled: the run stops before the next pupil.
using TProgressionSmsSoldes = std::function<bool(const QString &nom, int position, int total)>;

struct TResultatSmsSoldes
{
    int Envoyes = 0;     // pupils whose first SMS went
    bool Refuse = false; // nothing sent: a check refused (its box shown)
    bool Arrete = false; // a failure or a cancel stopped the run
};

// Sends each ticked pupil his SMS, to the first responsable, then the second
// one when he has a number, each logged in the pupil's documents. A failure
// stops the run with kSoldesSmsEchec and the gateway's reason; the pupils
// before it keep theirs. With the SMS module off nothing is sent. The
// closing box counts the pupils.
TResultatSmsSoldes SendBalanceSms(const QString &modele, const QList<TLigneSolde> &lignes, int annee,
                                  const TProgressionSmsSoldes &progression = {});

// ---- the carry-over

// The checks before the carry-over, each shown as its box: the rights,
// a past year, something ticked. False when one refused.
bool VerifieTransfertSoldes(const TEcole &ecole, bool rienCoche);

struct TResultatTransfertSoldes
{
    QList<int> Transferes;     // pupils carried over, their rows to remove
    QList<int> NonInscrits;    // pupils not enrolled in the current year, kept
    QList<int> DejaTransferes; // carried already (another workstation, an earlier run): nothing written
    QList<int> SansSolde;      // settled since the list was read: nothing to carry
};

// Carries the balances of the pupils (in grid order) of the past year
// `ecole` into the current year `courante`: the outgoing movement in the
// past year, an incoming movement or a debt on the carry-over item in the
// current one, all written together or none (the error is raised and the
// past year's movements are as before). One run at a time, under the money
// lock: each balance is the one stored when the run holds it, not the one
// the list showed, so that a pupil carried meanwhile is skipped and counted,
// never carried twice. `courante` serves to find the enrolled pupils.
TResultatTransfertSoldes TransferBalances(TEcole &ecole, TEcole &courante, const QList<int> &eleveIds);

// "Transfert terminé.", and how many pupils were carried already.
QString MessageFinTransfertSoldes(const TResultatTransfertSoldes &r);
// `termine`, then, when `deja` balances were carried already, that they
// were not carried a second time (the meal and childcare carry-overs).
QString MessageSoldesDejaTransferes(const QString &termine, int deja);
// The meal and childcare carry-overs: from the year just before the
// current one only.
bool ReportSoldesPossible(const TEcole &ecole);
// "Confirmez-vous le transfert des <quoi> de l'année scolaire … vers …?"
QString QuestionReportSoldes(const TEcole &ecole, const QString &quoi);
// "Certains soldes n'ont pas été transférés car … <année>-<année+1>" and `fin`.
QString MessageReportSoldesNonInscrits(const QString &fin);

// The SMS phones of the year's pupils, read in one pass rather than one
// address read a pupil: the pupil's own, then the second responsible's
// chosen one (the third number first, as TEleve::GetTelSmsResponsable2
// takes them), by pupil.
struct TTelephonesSmsEleve
{
    QString Sms, Sms2;
};
QHash<int, TTelephonesSmsEleve> TelephonesSmsEleves(int anneeScolaire);

// "Certains soldes n'ont pas pus être transféré ... " naming the current year.
QString MessageSoldesNonInscrits(int anneeCourante);

// ---- the export

// The header and one line a pupil, CR LF ended, fields quoted when they
// hold ";", a quote or a line break, the balance with two decimals.
QString TexteExportSoldes(const QList<TLigneSolde> &lignes);
// Written in Windows-1252, atomically; false with a French message.
bool EcritExportSoldes(const QString &fichier, const QList<TLigneSolde> &lignes, QString &erreur);
