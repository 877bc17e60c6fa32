#pragma once

#include "core/base/Exception.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>

class TConge;
class TConges;
class TPeriodeCours;

// What the school's settings change in its calendar: the start times of the
// course periods and the school holidays that attendance counts. Every
// write checks the settings right (EDroitRefuse) first; a refusal raises
// before anything changes, in memory or in the database.

// A refused entry, with its French message.
class ECalendrierScolaire : public Exception
{
public:
    using Exception::Exception;
};

// ---------------------------------------------------------------- periods

// "hh:mm" (or "h:mm") typed by the user; ECalendrierScolaire otherwise.
TDateTime LitHeurePeriode(const QString &texte);
// The 1-based period starts at the time, still after the previous period's
// start and before the next's. False when the row could not be written
// (the user was told).
bool ChangeHeurePeriode(TPeriodeCours &periodes, int periode, TDateTime heure);
// A new last period, starting after the current last one.
bool AjoutePeriodeCours(TPeriodeCours &periodes, TDateTime heure);
bool SupprimeDernierePeriodeCours(TPeriodeCours &periodes);

// ---------------------------------------------------------------- holidays

struct TCongeScolaireSaisi
{
    TDateTime debut;
    TDateTime fin; // the same day as debut for a single day
    QString libelle;
    int niveau = 0; // TYPE_ENSEIGNEMENT_CONCERNE
};

// The school holidays, in the order of their first day; the meal settings'
// own closures (AJOUT_MODULE_REPAS) are theirs and left out.
QList<TConge *> CongesScolaires(const TConges &conges);
// Saves the holiday typed: `existant` changed, or a new one when null. A
// blank label, an end before the start or a meal closure raise
// ECalendrierScolaire, a date outside the year ECongeInvalid; a failed save
// gives the holiday back as it was. Returns the holiday saved.
TConge *EnregistreCongeScolaire(TConges &conges, TConge *existant, const TCongeScolaireSaisi &saisie);
void SupprimeCongeScolaire(TConges &conges, TConge *conge);
