#pragma once

#include "absences/GrilleAbsences.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class TAbsences;
class TClasse;
class TEcole;
class TEleve;
struct TGrilleMoisAbsences;
struct TReglesAbsences;

// The absence grids' side of the print exchange without their widgets: what
// they offer, what each chosen report does, the selection the reports read,
// and the column and period texts the registers and cards print.

// ---------------------------------------------------------------- offer and dispatch

// What an absence grid offers the print wizard: its pupil and the report
// names, with the class list and the period to choose.
struct TOffreImpressionAbsences
{
    int SelectedId = 0;
    QStringList Reports;
    bool ChooseStudents = false;
    bool ChooseClasses = true;
    bool ChoosePeriod = true;
    bool ChooseTeachers = false;
    bool ChooseStaff = false;
    bool WholeYearToEnd = false;
};

// The report names of a grid: eight in the newer grid, seven in the older
// one, whose fourth names the new register module when it is on.
QStringList RapportsImpressionAbsences(TGrilleAbsences grille, bool nouveauRegistre);
// No offer in teacher mode or without a current pupil (identifier 0 or less).
std::optional<TOffreImpressionAbsences> OffreImpressionAbsences(TGrilleAbsences grille, bool teacherMode,
                                                                int eleveCourant, bool nouveauRegistre);

// What a chosen report runs.
enum class TActionImpressionAbsences {
    Cartes,            // the new-model cards without late arrivals
    CartesRetards,     // with late arrivals
    CartePagePrinter,  // the page printer's card
    Registre,          // the attendance register (see ChoixRegistre)
    DetailPagePrinter, // the page printer's absence detail
    Recapitulatif,     // the newer grid's recapitulation report
    ResumePagePrinter, // the older grid's page-printer summary
    FicheIndividuelle, // the individual absence sheet
    RegistreInscrits,  // the register of enrolled students
    Aucune,            // an index the grid never offered
};
TActionImpressionAbsences ActionImpressionAbsences(TGrilleAbsences grille, int index);

enum class TRegistreChoisi {
    PagePrinter, // the new module is off: the page printer's register
    General,     // the newer grid's register by columns
    Ancien,      // the older grid's register by calendar day
    Primaire,
    Variante, // the primary register of the school the variant was made for
};
// `variante`: the school is the variant's; `primaire`: PRJ_ABS_FO is on and
// the first class is a primary one.
TRegistreChoisi ChoixRegistre(TGrilleAbsences grille, bool nouveauRegistre, bool variante, bool primaire);
// The grid and the main tree are refilled after every report but a register
// of the new module.
bool RafraichitApres(TActionImpressionAbsences action, bool nouveauRegistre);

// The per-school register variant: a school setting lists the FASE numbers it
// is made for (blank-, comma- or semicolon-separated), empty by default, and
// the students' files must come from "Siel (spécialisé)".
inline constexpr char kParamVarianteRegistre[] = "REG_VARIANTE";
bool EstEcoleVarianteRegistre(const QString &listeFase, const QString &fase, const QString &sourceEleves);
// The setting's value; empty when the school has no such row.
QString ListeEcolesVarianteRegistre();

// The warning of a register asked without a class.
QString MessageRegistreSansClasse();

// ---------------------------------------------------------------- selection

// What every report routine gets of the grid that asked for it.
struct TContexteImpressionAbsences
{
    TEcole *Ecole = nullptr;
    TGrilleAbsences Grille = TGrilleAbsences::Nouvelle;
    TEleve *EleveGrille = nullptr;   // the grid's current pupil
    TClasse *ClasseGrille = nullptr; // the class the grid shows
    bool AfficherSortis = false;     // the main window's "Afficher les élèves radiés"

    // A pupil's registers are released once printed unless the grid still
    // shows them (its current pupil, or a pupil of its class).
    bool LibereAbsences(const TEleve *eleve) const;
};

// The one pupil when the identifier is above 0, else the pupils of the
// classes of the keys in class order (those who left only under
// AfficherSortis). Appends; an identifier or key that matches nothing adds
// nothing.
void CollectSelectedStudents(const TContexteImpressionAbsences &contexte, QList<TEleve *> &liste, int eleveId,
                             const QStringList &classKeys);
// Empties the list, then the classes of the keys in order; unknown keys are skipped.
void CollectSelectedClasses(const TEcole &ecole, QList<TClasse *> &liste, const QStringList &classKeys);

// ---------------------------------------------------------------- register columns

// The register's day columns of a month: weekdays plus half the weekend days.
int CountRegisterColumns(int annee, int mois);
// The columns the month fills: a lone Sunday on the 1st or a lone Saturday on
// the last day takes a column of its own. The template is chosen by this.
int CountFilledRegisterColumns(int annee, int mois);

// Two lines of columns 1 to n (index 0 unused) and the observation. The
// lines grow with the columns filled, so no day is lost.
struct TColonnesRegistre
{
    QStringList Ligne1{QString()};
    QStringList Ligne2{QString()};
    QString Observation;

    int Count() const { return int(Ligne1.size()) - 1; }
    QString L1(int k) const { return k < Ligne1.size() ? Ligne1.at(k) : QString(); }
    QString L2(int k) const { return k < Ligne2.size() ? Ligne2.at(k) : QString(); }
};
// Header mode: day names and numbers ("W"/"E" for a weekend); otherwise the
// pupil's codes ("." present, "/" no lessons, "0" unjustified, "E", "M",
// "-" copied, "*" on a weekend) with the justification numbers collected
// into the observation. Days after `aujourdhui` stay out.
TColonnesRegistre FillRegisterColumns(const TGrilleMoisAbsences *codes, bool enTete, TDateTime dateDuMois,
                                      TDateTime aujourdhui);

// ---------------------------------------------------------------- periods of the cards

struct TPeriodesAbsentes
{
    QSet<int> Periodes;
    bool JourneeComplete = false;
    bool MatinComplet = false;
    bool ApresMidiComplet = false;
};
// The absent periods of a loaded day: mode 0 unjustified, 1 under a valid
// justification of type 0, 2 of type 1; a whole half-day leaves the set.
TPeriodesAbsentes GetAbsentPeriodSet(TAbsences &absences, int mode, TDateTime date);
// The unjustified late arrivals of a loaded day.
QSet<int> GetLatePeriodSet(TAbsences &absences, TDateTime date);
// "1re heure, 3e heure": half 1 the morning's periods, 2 the afternoon's, 3 both.
QString FormatPeriodSet(const QSet<int> &periodes, int demiJour, const TReglesAbsences &regles);

// The sheet's codes of a day, periods 1 to 11: "O" absent, "R" late, a
// model's code, "-" otherwise; empty past the day's periods. Trouve is false
// when the register holds no row that day.
struct TCodesJour
{
    bool Trouve = false;
    QString Remarque;
    std::array<QString, 11> Codes;
};
TCodesJour GetDayCodes(TAbsences &absences, TDateTime date);

// ---------------------------------------------------------------- enrolled pupils

// The pupils of the year with a study row in that class code and sub-class,
// by enrolment date, then name, then first name; pupils the year did not
// load are left out.
QList<TEleve *> ElevesClasseParInscription(TEcole &ecole, const QString &classeCode,
                                           const QString &sousClasse);
