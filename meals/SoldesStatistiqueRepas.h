#pragma once

// The meal balances of a school year as the balances window shows them,
// without the window: the five lists over the cached balances
// (TEcole::ChargeSoldesRepas), the totals, the carry-over of a past year's
// balances into the current year, the refund file and the recap's data.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

class TEcole;
class TEleve;
class TPersonnel;

extern const QString kSoldesRepasSeuilInvalide;     // "Le montant « %1 » n'est pas un nombre valide."
extern const QString kSoldesRepasGroupeFondamental; // "Élèves du fondamental"
extern const QString kSoldesRepasGroupeSecondaire;  // "Élèves du secondaire"
extern const QString kSoldesRepasGroupePersonnel;   // "Personnels"
extern const QString kSoldesRepasTransfertAucun;    // "Veuillez sélectionner des élèves dans l'onglet ..."
extern const QString kSoldesRepasArchivage;         // "L'archivage des repas n'a pas encore été effectué"
extern const QString kSoldesRepasTransfertTermine;  // "Transfert terminé."
extern const QString kSoldesRepasExportAucun;       // "Veuillez sélectionner des élèves"
extern const QString kSoldesRepasRecapAucun;        // "Aucune information n'est sélectionnée"
extern const QString kSoldesRepasRemarqueEntree;    // "Transfert de l'année précédente"
extern const QString kSoldesRepasRemarqueSortie;    // "Transfert vers l'année suivante"
extern const QString kSoldesRepasFichier;           // "Remboursement repas.csv"

// The window's pages, in their order.
enum class TPageSoldesRepas { SeptJours, TousEleves, Personnel, Globaux, Factures };

// One row: a pupil or a staff member, its cells as shown.
struct TLigneSoldeRepas
{
    TEleve *Eleve = nullptr;
    TPersonnel *Personnel = nullptr;
    Currency Solde;
    QStringList Cellules;
    bool Coche = false; // ticked in the window
};

struct TGroupeSoldeRepas
{
    QString Libelle;
    QList<TLigneSoldeRepas> Lignes;
    bool Coche = false;
};

// What the lists are built with: the threshold (strictly below is listed),
// the boarders' filter and the two toggles of "Solde globaux".
struct TFiltreSoldesRepas
{
    Currency Seuil;
    bool Internes = false;
    bool Positifs = true;
    bool Negatifs = true;
};

// The threshold as typed: "12,5", "12.50", "-3"; false for any other text or
// a third decimal.
bool LitSeuilSoldesRepas(const QString &texte, Currency &seuil);
// The threshold edit's first text: the alert setting rounded to the cent,
// shortest form ("12,5").
QString TexteSeuilSoldesRepas(double alerte);
// A row's amount: shortest decimal form, then " €" ("-12,5 €").
QString MontantSoldeRepas(Currency solde);
// A total: two decimals, thousands grouped, two blanks and the euro sign.
QString TotalSoldeRepas(Currency total);

// The column titles of a page's grid.
QStringList ColonnesSoldesRepas(TPageSoldesRepas page);
// The amount column of a page's grid.
int ColonneMontantSoldesRepas(TPageSoldesRepas page);

// The pupils and staff under the threshold who ate or ordered a meal of the
// current school year (ANNEE) in the last seven days and had no balance SMS
// in the last seven days (server's clock): pupils in class order, present,
// without a paying organisation, boarders only when asked; then the staff
// neither archived nor eating free.
QList<TLigneSoldeRepas> ListeSeptJoursRepas(TEcole &ecole, const TFiltreSoldesRepas &filtre);
// "Tous les élèves" (present pupils without a paying organisation) or, with
// `factures`, "Solde des élèves facturés" (pupils with one, left or not);
// under the threshold, boarders only when asked.
QList<TLigneSoldeRepas> ListeElevesSoldesRepas(TEcole &ecole, const TFiltreSoldesRepas &filtre,
                                               bool factures);
// Every staff member under the threshold, archived and free-meal ones too.
QList<TLigneSoldeRepas> ListePersonnelSoldesRepas(TEcole &ecole, const TFiltreSoldesRepas &filtre);
// The non-zero balances by the two toggles: the fundamental and secondary
// pupils' groups (left out when empty), then "Personnels", always there.
QList<TGroupeSoldeRepas> ListeSoldesGlobauxRepas(TEcole &ecole, const TFiltreSoldesRepas &filtre);

struct TTotauxSoldesRepas
{
    Currency Negatif; // the sum of the balances below zero
    Currency Positif; // the sum of the others
};
TTotauxSoldesRepas TotauxSoldesRepas(TEcole &ecole);

// Everything the window shows, the balances computed first.
struct TDonneesSoldesRepas
{
    QList<TLigneSoldeRepas> SeptJours, TousEleves, Personnel, Factures;
    QList<TGroupeSoldeRepas> Globaux;
    TTotauxSoldesRepas Totaux;
};
TDonneesSoldesRepas PrepareSoldesRepas(TEcole &ecole, const TFiltreSoldesRepas &filtre);

// The grids' order of two cells: amounts (" €" removed) as numbers when both
// read as one, any other column as text without regard to case. Below 0
// when `a` comes first.
int CompareCellulesSoldesRepas(const QString &a, const QString &b, bool montant, bool descendant);

// ---- the carry-over

// The year shown is the one before the current school year (ANNEE), read
// as a past year.
bool TransfertSoldesRepasPossible(const TEcole &ecole);
// Before the carry-over: the change right with the meal account's role, the
// year, and, the meals being archived, the past year's archive filled.
// Empty when it may go on, else the message to show.
QString VerifieTransfertSoldesRepas(const TEcole &ecole);
// "Confirmez-vous le transfert des soldes des repas de l'année scolaire ..."
QString QuestionTransfertSoldesRepas(const TEcole &ecole);
// "Certains soldes n'ont pas été transférés ..." naming the current year.
QString MessageSoldesRepasNonInscrits();

struct TResultatTransfertSoldesRepas
{
    QList<int> Retires;     // the rows (positions in the given list) to take off the grid
    int Deplaces = 0;       // persons whose balance was carried
    int NonInscrits = 0;    // persons missing from the current year, kept
    int DejaTransferes = 0; // carried already (another workstation, an earlier run): nothing written
};

// Carries the balance of each ticked person of `lignes` (walked from the
// last) of the past year `ecole` into `courante`, the current school year's
// object: a row of B in the current year and one of -B in the past year,
// both "Transfert d'année scolaire", all written in one transaction or none.
// One run at a time, under the money lock: B is the balance stored when the
// run holds it (the cached balances are read again then), never the one the
// list showed, so that a person another workstation carried meanwhile is
// skipped and counted, and a balance changed since is carried as it is now.
// Raises on a refused right, a wrong year, the lock not obtained or a
// database error; the collections are then as before.
TResultatTransfertSoldesRepas TransferBalances(TEcole &ecole, TEcole &courante, const QList<TLigneSoldeRepas> &lignes);
// "Transfert terminé.", and how many balances were carried already.
QString MessageFinTransfertSoldesRepas(const TResultatTransfertSoldesRepas &r);

// ---- the refund file

struct TResultatRemboursementRepas
{
    int Ecrits = 0;  // pupils written
    int Ecartes = 0; // ticked persons left out: staff, or a balance not positive
};

// The file's text: the header, then one line for each ticked pupil whose
// balance is positive; ";", CR and LF inside a value become blanks.
QString TexteRemboursementRepas(const QList<TLigneSoldeRepas> &lignes, TResultatRemboursementRepas &r);
// Writes it in Windows-1252, whole or not at all; false with a French message.
bool ExportRefundCsv(const QString &fichier, const QList<TLigneSoldeRepas> &lignes, TResultatRemboursementRepas &r,
                     QString &erreur);
// The closing message, naming what was left out.
QString MessageRemboursementRepas(const TResultatRemboursementRepas &r);

// ---- the recap

struct TRecapSoldesRepas
{
    QString NomRapport;
    QString AnneeScolaire;
    QStringList Titres;
    QList<QStringList> Lignes; // ticked rows in grid order, groups as their label
};
// The recap of the ticked rows of "Solde globaux" on the day given.
TRecapSoldesRepas RecapSoldesRepas(const TEcole &ecole, const QList<TGroupeSoldeRepas> &groupes, TDateTime jour);
