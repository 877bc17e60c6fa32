#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "meals/Class_RepasEleves.h"

#include <QList>
#include <functional>

class TEcole;
class TEleve;
class TPersonnel;
class TTypeRepas;

// Meal entry in the pupil's meal account: pricing, checks and the add,
// modify and delete steps, over what the entry panel holds. The window shows
// the panel and files the rows in its tree; what is shown to the user here
// goes through the program's message boxes.

// What the cost rule needs to know of the pupil and the settings.
struct TTarifEleveRepas
{
    bool FlgTarif = false; // FLG_TARIF
    bool Interne = false;  // boarder: the study's CODE_INTEXT is "I"
    bool Fondamental = false;
    bool Organisme = false;         // an outside body pays for the pupil
    bool PayantFondamental = false; // R_IF_PAYAN
    bool PayantAutres = false;      // R_IS_PAYAN
    int Categorie = 0;              // GetCategorieTarif: 0 while FLG_TARIF is off
};

// The pupil's facts with the settings of now.
TTarifEleveRepas TarifEleveRepas(TEleve &eleve);
// A boarder is charged his meals: by R_IF_PAYAN (fundamental level) or
// R_IS_PAYAN (the others), or when an outside body pays for him.
bool InterneRepasPayant(const TTarifEleveRepas &tarif);
// COUT of the type with its supplements for the pupil: the category's price,
// or 0 for an uncharged boarder's meal (with FLG_TARIF, only for meals and
// sandwiches: his side products are paid).
Currency CoutRepasSaisi(const TTarifEleveRepas &tarif, const TTypeRepas *type,
                        const TSupplementsRepas &supplements);

// The ticked supplements in list order into the ten slots; beyond ten
// ignored, null entries skipped.
TSupplementsRepas SupplementsSaisis(const QList<TTypeRepas *> &coches);

// Places left at 0 or fewer: the place warning is due.
inline bool PlacesRepasDepassees(int placesRestantes)
{
    return placesRestantes <= 0;
}
// A reservation for today made after the day's latest hour: REPA_HEURF for
// the fundamental level, REPA_HEURE for the others.
bool ReservationRepasTardive(TDateTime maintenant, TDateTime dateRepas, bool reservation, bool fondamental);
// The code of the account's month row for the day: 8 to 12 August to
// December of the school year, 1 to 7 January to July after, 13 and 14
// August and September of the next calendar year; 0 outside.
int MoisCodeRepas(int anneeScolaire, TDateTime jour);

// What the entry panel holds at "Sauvegarder".
struct TSaisieRepas
{
    TTypeRepas *Type = nullptr;      // selected type; null when the list is empty
    TDateTime Date;                  // calendar
    QList<TTypeRepas *> Supplements; // ticked, in list order
    bool Reservation = false;        // "Réservation"
    int RestoId = 0;                 // selected restaurant; 0 when none exists
};

// The platform exchange of the window; an empty one is not called.
// SendReservation may set the row's FLG_FAIL_LMV: the entry then writes the
// flag.
struct TPlateformeSaisieRepas
{
    std::function<void(TRepasEleve &)> SendReservation;
    std::function<void(const TRepasEleve &)> DeleteOnlineReservation;
    std::function<void()> SendMealBalance;
};

// The pupil whose account is shown, his meal collection of the year and the
// window's exchange.
struct TCompteSaisieRepas
{
    TEcole *Ecole = nullptr;
    TEleve *Eleve = nullptr;
    TRepasEleves *Repas = nullptr; // the pupil's (TRepasElevesReduit)
    TPlateformeSaisieRepas Plateforme;
    // A staff member's account instead (Eleve null, Repas his): the checks
    // and the deletion serve both.
    TPersonnel *Personnel = nullptr;
};

// The checks of "Sauvegarder" before any write: a type chosen, no
// reservation in the past, a duplicate of type and day confirmed (in modify
// mode the meal modified counts as one). False when refused; the user has
// been told.
bool VerifieSaisieRepas(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie);

// The result of an add or modify: the row and where the tree files it.
struct TRepasSaisi
{
    TRepasEleve *Repas = nullptr; // held by the pupil's collection; null: nothing written
    int MoisCode = 0;             // MoisCodeRepas of its day
    int AncienMoisCode = 0;       // modify: of its day before
};

// Adds the meal (checks made): the place warning, the row numbered and
// priced, saved through the pupil's collection, the platform told, the
// year's collection given a stored copy when loaded, the late warning. A
// failure writes nothing, is shown, and leaves Repas null.
TRepasSaisi AjouteRepasSaisi(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie);
// Modifies the meal (checks made) in the same way; the platform's
// reservation of its former values is withdrawn once the change is saved
// and it is sent again only when it is a reservation. A failure gives the
// row back its values, is shown, and leaves Repas null.
TRepasSaisi ModifieRepasSaisi(const TCompteSaisieRepas &compte, const TSaisieRepas &saisie,
                              TRepasEleve *repas);
// Deletes the meal after confirmation: logged and deleted in one
// transaction, then withdrawn from the platform when it was a reservation.
// False when nothing was deleted (no meal, refused, failed: the user told).
bool SupprimeRepasSaisi(const TCompteSaisieRepas &compte, TRepasEleve *repas);

// Shared with the staff account's entry: the supplement slots from the
// ticks, and the year's collection (when loaded) given the saved row.
void RemplitSupplementsRepasSaisi(TRepasEleve &row, const TSupplementsRepas &supplements);
// A new row of the account's entry: taken now at this workstation, or
// reserved from the account; at the restaurant chosen, with its order and
// ticket numbers.
void RemplitPriseRepasSaisi(TRepasEleve &row, const TSaisieRepas &saisie, TDateTime maintenant, int commande,
                            int ticket);
void JointRepasSaisiAnnee(TEcole *ecole, const TRepasEleves *personne, const TRepasEleve &row);
