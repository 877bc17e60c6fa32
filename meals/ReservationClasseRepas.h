#pragma once

// Meal reservations for the pupils of a class, or for a staff member, on one
// day, one click per person and meal type: the rules of "Réservation des
// repas" without its window. Refusals are told through the program's message
// boxes.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TEchangeRepasLmv;
class TEcole;
class TEleve;
class TPersonnel;
class TRepasDateDuJour;
class TTypeRepas;
class TTypesRepas;

// The day a reservation is for, from `jour`: the next one when REP_PRIMJ2 is
// set and `jour` is today; then past Saturdays, Sundays, the year's
// holidays, and Wednesdays unless REPA_MERCR opens them.
TDateTime ProchainJourReservationRepas(TEcole &ecole, TDateTime jour, TDateTime aujourdhui);

// The grid's meal columns: the types not obsolete offered in class, in
// catalogue order; their caption without "Sandwich" and their icon (-1 none).
QList<TTypeRepas *> ColonnesReservationRepas(const TTypesRepas &types);
QString LibelleColonneReservationRepas(const TTypeRepas &type);
int IconeColonneReservationRepas(const TTypeRepas &type);

// The row icon: 1 short of the cheapest shown meal in the person's tariff
// category, 0 at or above the dearest, 2 between; 0 for a pupil who does not
// pay his meals (a boarder the settings do not charge, or an outside body
// pays); 3 for anyone who has a meal that day.
int IconeReservationRepas(Currency solde, const QList<TTypeRepas *> &colonnes, int categorie, bool nePaiePas,
                          bool aUnRepas);

// Whether the pupil's balance refuses a meal at `prix`: boarders only when
// the settings charge them, pupils paid for by an outside body never; the
// floor is REPA_LIMIF for nursery and primary classes, REPA_LIMIT otherwise.
bool SoldeRefuseReservationRepas(TEleve &eleve, Currency solde, Currency prix);
// What a new reservation costs the pupil: the price for a pupil who pays
// (an external pupil, a boarder the settings charge, an outside body's
// pupil), else 0.
Currency CoutReservationEleveRepas(TEleve &eleve, Currency prix);
// A staff member's price of the type: with prices by tariff TARIF_4 for
// TYPE_TARIF 1 and TARIF_6 for 2; else the base price.
Currency PrixReservationPersonnelRepas(const TPersonnel &personnel, const TTypeRepas &type);

// The window's state for one click.
struct TContexteReservationRepas
{
    TEcole *Ecole = nullptr;
    bool ModeProfesseur = false; // the deadlines apply
    int ProfesseurId = 0;        // PROF_ID of the rows, the log's identifier
    TRepasDateDuJour *Repas = nullptr; // the day's meals; its Date is the day
    TEchangeRepasLmv *Plateforme = nullptr; // null: nothing sent
    QString CodeUtilisateur;
    // The server's clock (deadlines, reservation moment).
    std::function<TDateTime()> Maintenant;
};

enum class TIssueReservationRepas {
    Refuse, // told to the user; nothing more changed
    Relire, // the display lags behind the database: read the day again
    Fait,
};

// A click on a pupil's cell of the type's column; `celluleVide` is what the
// grid shows there.
TIssueReservationRepas ClicReservationEleve(const TContexteReservationRepas &contexte, TEleve &eleve,
                                            TTypeRepas &type, bool celluleVide);
// A click on the staff member's cell; nothing goes to the platform.
TIssueReservationRepas ClicReservationPersonnel(const TContexteReservationRepas &contexte,
                                                TPersonnel &personnel, TTypeRepas &type);

// The row icons of a pupil and of a staff member (base prices) on the day.
int IconeReservationEleve(const TContexteReservationRepas &contexte, TEleve &eleve,
                          const QList<TTypeRepas *> &colonnes);
int IconeReservationPersonnel(const TContexteReservationRepas &contexte, const TPersonnel &personnel,
                              const QList<TTypeRepas *> &colonnes);

// The cells of a person's row (column 0 excluded): the column's caption
// where the person has that meal on the day, or that supplement on his
// sandwich.
QStringList CellulesReservationRepas(const TContexteReservationRepas &contexte, int personId, bool personnel,
                                     const QList<TTypeRepas *> &colonnes);
