#pragma once

#include "core/base/Exception.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>

class TConge;
class TConges;
class TRepasService;
class TRepasServices;

// The rules of the small lists of the meal settings: services, meal
// holidays, restaurants and kiosk machines. A refusal raises before anything
// changes, in memory or in the database; a failed save gives the items back
// as they were.

// A refusal of one of these lists, with its French message.
class EListeParamRepas : public Exception
{
public:
    using Exception::Exception;
};

extern const QString kServiceExisteDeja;  // "Ce service existe déjà."
extern const QString kSelectionneService; // "Veuillez sélectionner un numéro de service."
extern const QString kCongeFinAvantDebut; // "La date de fin doit être postérieure à la date de début."
extern const QString kRestaurantUtilise;  // "Ce restaurant est utilisé et ne peut pas être supprimé."
extern const QString kConfirmeEffacementConge; // "Confirmez-vous l'effacement de ce congé ?"
extern const QString kConfirmeEffacementRestaurant;

// ---------------------------------------------------------------- services

// Another service than `courant` (any, when null) with that number, or with
// the same label once both are trimmed and upper-cased.
bool ServiceEnDouble(const TRepasServices &services, const TRepasService *courant, int numero,
                     const QString &libelle);

// Saves the service typed: `courant` changed, or a new one when null. A
// number that is not a whole number raises EConvertError, a blank label or
// a duplicate EListeParamRepas; the collection's save may refuse (EDroitRefuse,
// EDistributor). Returns the service saved.
TRepasService *EnregistreService(TRepasServices &services, TRepasService *courant, const QString &numeroTexte,
                                 const QString &libelle);

// ---------------------------------------------------------------- holidays

// What the holiday panel gives: one day (fin 0) or a period.
struct TCongeSaisi
{
    TDateTime debut;
    TDateTime fin;
    QString libelle;
};

// Saves the holiday typed: `existant` changed, or a new one when null. The
// days keep no time. An end before the start raises EListeParamRepas; a
// date outside the year ECongeInvalid. A holiday created here is a meal
// closure (AJOUT_MODULE_REPAS); a school holiday edited here keeps its flag,
// so that it still counts in the school calendar. Returns the holiday saved.
TConge *EnregistreConge(TConges &conges, TConge *existant, const TCongeSaisi &saisie);
void SupprimeConge(TConges &conges, TConge *conge);
// The holidays in the order of their first day.
QList<TConge *> CongesParDate(const TConges &conges);

// ---------------------------------------------------------------- restaurants

// A machine, a meal row (live or archived, made there or reserved for it)
// or a meal type names the restaurant.
bool RestaurantUtilise(int borneId);

// ---------------------------------------------------------------- kiosk machines

enum : int { kBorneReservation = 1, kCaisseTactile = 2 };

// The machine as the page shows it in its tree.
struct TMachineLigne
{
    int id = -1;
    int type = 0;
    QString nom;
    QString surnom;
};

// The nickname when it is not blank, else the machine's name.
QString LibelleMachine(const TMachineLigne &machine);
// The machines of one type, in their order; other types are never shown.
QList<TMachineLigne> MachinesDuType(const QList<TMachineLigne> &machines, int type);

// The supplement buttons' size: 0 (never set) shows as the kiosk's 160.
QString TailleBoutonsAffichee(int taille);
// The text as a whole number; EConvertError otherwise.
int TailleBoutonsSaisie(const QString &texte);
