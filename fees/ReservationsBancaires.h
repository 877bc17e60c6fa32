#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TExtrait;
class TExtraits;

// Row states of the import list.
enum class TEtatMouvement {
    Nouveau = 0,
    Comptabilise,    // "Mouvement comptabilisé"
    Inconnu,         // "Mouvement inconnu"
    AnneeAnterieure, // "Mouvement attribué à l'année antérieure"
    AnneeSuivante,
    Ignore,
};
QString LibelleEtatMouvement(TEtatMouvement etat);

// One row of the import list. Movement is null once detached (moved to
// another year) or for a line found among the previous year's.
struct TLigneImport
{
    TExtrait *Movement = nullptr;
    TEtatMouvement Etat = TEtatMouvement::Nouveau;
    int EleveId = 0; // person shown, 0 none
    int PersonnelId = 0;
    QString Personne; // "NOM Prénom"
};

// The years a booking pass works on: Y, Y-1 (always), Y+1 (may be null).
struct TAnneesReservation
{
    TEcole *Annee = nullptr;
    TEcole *Precedente = nullptr;
    TEcole *Suivante = nullptr;
    TExtraits *Extraits = nullptr; // bank lines of Y (MoveToYear)
};

struct TResultatReservation
{
    int Comptabilises = 0;
    int Inconnus = 0;
    // The two status lines.
    QStringList Messages() const;
};

// One booking pass over the rows (rows skipped when their line is already
// linked). `progress` is called once per row that advances the bar.
TResultatReservation BookMovements(const TAnneesReservation &annees, QList<TLigneImport> &lignes,
                                   const std::function<void()> &progress = {});

// Deletes the duplicate bank payments of the year (fees and meals): equal
// person, fee, amount, line, kind and date, no parent or carry-over link;
// keeps the highest identifier. Returns how many went. Drops the year's fee
// payments cache.
int RemoveDuplicatePayments(TEcole &ecole);

// While one lives, the fee bookings of TEcole leave their save to the
// caller (a memorising saves the years' fee payments once, at its end,
// inside its transaction): a save per line walks the whole list each time.
class TSauvegardeDifferee
{
public:
    TSauvegardeDifferee();
    ~TSauvegardeDifferee();
    TSauvegardeDifferee(const TSauvegardeDifferee &) = delete;
    TSauvegardeDifferee &operator=(const TSauvegardeDifferee &) = delete;
    static bool Active();
    // The server's time, read once while one lives: a memorising stamps its
    // payments with one time, as it does its lines.
    static TDateTime Maintenant();
};

// While one lives, the bank bookings of the three modules take their year's
// payments for what the database holds: the caller read every line's
// payments afresh under the money lock (a memorising, once for the file).
class TPaiementsExtraitsRelus
{
public:
    TPaiementsExtraitsRelus();
    ~TPaiementsExtraitsRelus();
    TPaiementsExtraitsRelus(const TPaiementsExtraitsRelus &) = delete;
    TPaiementsExtraitsRelus &operator=(const TPaiementsExtraitsRelus &) = delete;
    static bool Actif();
};

// Who a payment carrying a bank line pays.
struct TPersonneExtrait
{
    int EleveId = 0;
    int PersonnelId = 0;
};
// The lines among `extraitIds` that a payment of `annee` (0: any year)
// carries, read now: the fee payments, and the meal and childcare ones where
// their module is installed (childcare when on).
QHash<int, TPersonneExtrait> PaiementsDesExtraits(const QList<int> &extraitIds, int annee = 0);
// The money modules (1 fees, 2 meals, 3 childcare, as above) whose payments
// of `annee` carry the line, read now.
QList<int> ModulesPayantExtrait(int extraitId, int annee);
// Whether a payment of `table` of the year carries the line, read now: a
// booking's guard against another workstation's since its list was loaded.
bool ExtraitPayeDansTable(const QString &table, int extraitId, int annee);
// The refusal of a booking whose line another workstation booked meanwhile.
QString MessageExtraitDejaComptabilise();
// "%d mouvements avaient déjà été mémorisés par un autre poste."
QString MessageDejaMemorises(int nombre);

// Memorising: saves the new lines, books them, moves and cleans up in one
// money transaction (core/TransactionArgent.h). Under the lock it reads
// again which new lines are stored already (another workstation memorised
// them since the file was opened, or the file lists a credit twice): those
// are neither stored nor booked, and counted. On failure everything is
// rolled back, the collections get their state back and the exception names
// the line; the lock not obtained is raised as it came.
struct TResultatMemorisation
{
    int Nouvelles = 0;
    int DejaMemorises = 0; // stored by another workstation since the file was opened
    int Identiques = 0;    // listed twice in the file, stored once
    TResultatReservation Reservation;
    int DoublonsSupprimes = 0;
    // The status box's lines.
    QStringList Messages() const;
};
TResultatMemorisation SaveAndBookMovements(const TAnneesReservation &annees, QList<TLigneImport> &lignes,
                                           const std::function<void()> &progress = {});
