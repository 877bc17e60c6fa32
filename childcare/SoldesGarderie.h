#pragma once

// The childcare balances of a school year as the balances window shows them,
// without the window: the list of non-zero balances by the two toggles, the
// totals, the transfer button's rule and the carry-over of a past year's
// balances into the current year.

#include "core/base/Currency.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TEleve;

extern const QString kSoldesGarderieAucun;           // "Veuillez sélectionner un ou plusieurs élèves dans la liste."
extern const QString kSoldesGarderieTermine;         // "Transfert terminé."
extern const QString kSoldesGarderieRemarqueEntree;  // "Transfert de l'année précédente"
extern const QString kSoldesGarderieRemarqueSortie;  // "Transfert vers l'année suivante"
extern const QString kSoldesGarderieAnneeIncorrecte; // the carry-over asked from a year that is not the last one

// One row of the list: the pupil, his balance and the cells as shown.
struct TLigneSoldeGarderie
{
    TEleve *Eleve = nullptr;
    Currency Solde;
    QStringList Cellules;
    bool Coche = false; // ticked in the window
};

// The two toggles: "Inclure les comptes en positif" / "en négatif".
struct TFiltreSoldesGarderie
{
    bool Positifs = true;
    bool Negatifs = true;
};

// The column titles of the list and the amount column.
QStringList ColonnesSoldesGarderie();
constexpr int kColonneMontantSoldesGarderie = 2;

// A row's amount: shortest decimal form, then " €" ("-12,5 €").
QString MontantSoldeGarderie(Currency solde);
// A total: "%n " of the sum, then " €".
QString TotalSoldeGarderie(Currency total);

// The balances of the year's pupils, by ELEVE_ID, as TEleve::GetSoldeGarderie
// computes each (the year's movements minus the presences dated within the
// year object's days), read in two grouped statements. A pupil without any
// row is absent (zero).
QHash<int, Currency> SoldesGarderieAnnee(const TEcole &ecole);

// Whether a balance is listed: zero never; a positive one with `Positifs`,
// a negative one with `Negatifs`.
bool SoldeGarderieListe(Currency solde, const TFiltreSoldesGarderie &filtre);

// The listed pupils of every class of the year, pupils who left included,
// in class order.
QList<TLigneSoldeGarderie> ListeSoldesGarderie(TEcole &ecole, const TFiltreSoldesGarderie &filtre);

struct TTotauxSoldesGarderie
{
    Currency Negatif; // the sum of the balances below zero
    Currency Positif; // the sum of the others
};
// Every pupil of the year, whatever the toggles.
TTotauxSoldesGarderie TotauxSoldesGarderie(const TEcole &ecole);

// The list's order of two cells: amounts (" €" removed) as amounts when
// both read as numbers, else equal; any other column as text without regard
// to case. Below 0 when `a` comes first.
int CompareCellulesSoldesGarderie(const QString &a, const QString &b, bool montant, bool descendant);

// ---- the carry-over

// The button: a year opened as a past year whose next year is the school's
// current one (ANNEE), on the balances page.
bool TransfertSoldesGarderiePossible(const TEcole &ecole, bool pageSoldes = true);
// Before anything: the change right with the childcare account's role, then
// the year. Empty when it may go on, else the message to show.
QString VerifieTransfertSoldesGarderie(const TEcole &ecole);
// "Confirmez-vous le transfert des soldes garderies de l'année scolaire ..."
QString QuestionTransfertSoldesGarderie(const TEcole &ecole);
// "Certains soldes n'ont pas été transférés ..." naming the current year.
QString MessageSoldesGarderieNonInscrits();

struct TResultatTransfertSoldesGarderie
{
    QList<int> Retires;     // the rows (positions in the given list) to take off the list
    int Deplaces = 0;       // pupils whose balance was carried
    int NonInscrits = 0;    // pupils missing from the current year, kept in the list
    int DejaTransferes = 0; // carried already (another workstation, an earlier run): nothing written
};

// Carries the balance B of each ticked pupil of `lignes` (walked from the
// last) of the past year `ecole` into `courante`, the current school year's
// object: a type-5 row of B dated on the current year's first day ("Transfert
// de l'année précédente") and one of -B in the past year dated on its last
// day ("Transfert vers l'année suivante"), all written in one transaction or
// none. Under the money lock B is read again from the stored rows, never
// taken from the list: a pupil another workstation carried meanwhile is
// skipped and counted. Raises on a refused right, a wrong year, the lock not
// obtained or a database error; the collections are then as before.
TResultatTransfertSoldesGarderie TransfererSoldesGarderie(TEcole &ecole, TEcole &courante,
                                                          const QList<TLigneSoldeGarderie> &lignes);
// "Transfert terminé.", and how many balances were carried already.
QString MessageFinTransfertSoldesGarderie(const TResultatTransfertSoldesGarderie &r);
