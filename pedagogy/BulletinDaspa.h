#pragma once

// The DASPA report card's rules that need no window: the link between DASPA
// periods and school periods, the labels of both lists, which period may be
// edited, the diagnosis choice grids, the save with the move of the
// competence results, the pupil's integrations and the absence flags.

#include "core/base/Exception.h"
#include "core/base/TDateTime.h"
#include "model/evaluation/Class_BulletinDASPA.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TPeriodeDaspa;
class TBulletinElevePeriode;
class TEleve;

using TPeriodesEcoleDaspa = TPeriodeDaspa[6];

namespace BulletinDaspa {

// A change of the start period refused: it would carry competence results
// outside DASPA periods 1 to 6.
class ERecalageRefuse : public Exception
{
public:
    using Exception::Exception;
};

// The school periods listed: the entries whose school year is above 0.
int NombrePeriodesEcole(const TPeriodeDaspa (&periodes)[6]);
// "du <start> au <end>" (dates "d mmmm yyyy", empty for 0) of every listed
// school period, in array order.
QStringList LibellesPeriodesEcole(const TPeriodeDaspa (&periodes)[6]);
// The list entry of the school period linked to the start period; -1 when
// none is (no start period, or its link not among the entries).
int IndexPeriodeEcole(const TDetailDASPA &carte, const TPeriodeDaspa (&periodes)[6]);
// Links the DASPA periods from the start period on to the school periods
// from entry `index` on, as far as the `nombre` listed ones and period 6
// go; every other DASPA period is unlinked. Nothing is linked without a
// chosen entry or a start period.
void LiePeriodes(TDetailDASPA &carte, const TPeriodeDaspa (&periodes)[6], int index, int nombre);
// The six items of the DASPA period lists ("Période DASPA n ( dd/mm/yyyy
// au dd/mm/yyyy )", or " (hors école)" for the periods spent elsewhere or
// beyond the listed school periods).
QStringList LibellesPeriodesDaspa(const TDetailDASPA &carte, const TPeriodeDaspa (&periodes)[6]);
// The warning of the competences page; empty when the periods are set.
QString AvertissementPeriode(const TDetailDASPA &carte);

// DASPA period list entry `index` (0-5, -1 for none) can be changed in
// school year `annee`: a pupil's card is shown (`carte` not null), the
// period is not before the start period and lies in that year.
bool IsPeriodEditable(const TDetailDASPA *carte, int index, int annee);

// A choice grid row: the cells of columns 1 to n ("1" checked, empty not).
// The level is the first checked column, 0 when none.
int GetChoice(const QStringList &cellules);
// The row after a press on column `colonne` (1 to n): a checked cell is
// unchecked, else the row's check moves there.
QStringList ToggleChoice(const QStringList &cellules, int colonne);
// The row of `nombre` cells that shows a stored level (0: none).
QStringList SetChoice(int niveau, int nombre);

// Saves the values on the pupil's card (created at the first save) and, when
// the start period moved from one period to another, moves the pupil's
// DASPA competence results by the same difference, in one transaction.
// A move that would carry a result outside periods 1 to 6 raises Exception
// with a French message before anything is written; the card keeps what it
// held then. True when results moved (the pupil's competence list is to be
// read again).
bool EnregistreCarte(TBulletinDASPA &bulletin, const TDetailDASPA &valeurs);

// The report-card period behind DASPA period `numDaspa` (1-6): none unless
// the card links it to a period of school year `annee`; then the period of
// that number of the pupil's current report card.
TBulletinElevePeriode *GetReportCardPeriod(TEleve &eleve, int annee, int numDaspa);

// One partial integration of the pupil in an ordinary class.
struct TIntegration
{
    int AnneeScolaire = 0;
    TDateTime DateIntegration;
    QString ClasseCode;
    QString SousClasse;
    QString GrilleCode;
};
// The pupil's integrations (at most ten), by integration date.
QList<TIntegration> ListeIntegrations(int eleveId);
// "label (hours) " for every course of the integration class, joined.
QString CoursIntegration(const TIntegration &integration);

// The three check boxes of an absence count: below 10, 10 to 20, above 20;
// for unjustified late arrivals below 3, 3 to 5, above 5.
struct TDrapeaux
{
    bool Moins = false;
    bool Entre = false;
    bool Plus = false;
};
TDrapeaux DrapeauxAbsences(int demiJours);
TDrapeaux DrapeauxRetards(int retards);

} // namespace BulletinDaspa
