#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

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

// Memorising: saves the new lines, books them, moves and cleans up in one
// transaction. On failure everything is rolled back, the collections get
// their state back and the exception names the line.
struct TResultatMemorisation
{
    int Nouvelles = 0;
    TResultatReservation Reservation;
    int DoublonsSupprimes = 0;
};
TResultatMemorisation SaveAndBookMovements(const TAnneesReservation &annees, QList<TLigneImport> &lignes,
                                           const std::function<void()> &progress = {});
