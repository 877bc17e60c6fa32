#pragma once

// What the absence statistics window computes, without the window: the
// month and interval bounds, the letter thresholds and their letter sets,
// the criteria of the irregular-absence lists and their school-wide rows.

#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TEcole;
class TEleve;
class TDocumentsEleve;

// ---- Months of "Total Périodique"

// "Septembre" to "Juin", the entries of cbMois.
QStringList MoisStatistiques();

struct TBornesPeriode
{
    TDateTime debut;
    TDateTime fin;
};

// The month of cbMois (0 September ... 9 June) of the school year starting
// in `anneeScolaire`: September to December in that calendar year, January
// to June in the next one; it ends on its real last day (29 February in a
// leap year).
TBornesPeriode BornesMoisStatistiques(int indexMois, int anneeScolaire);

// The half-days of the pupil's register over the bounds (no ABSENCE_INIT).
struct TTotauxPeriode
{
    int total = 0;
    int nonJustifies = 0;
    int justifies = 0;
};
TTotauxPeriode TotauxPeriodeEleve(TEleve &eleve, TBornesPeriode bornes);

// The yearly summary's figures (justified = total minus unjustified).
struct TRecapitulatifAnnuel
{
    int absNonJustifiees = 0;
    int absJustifiees = 0;
    int absTotal = 0;
    int retNonJustifies = 0;
    int retJustifies = 0;
    int retTotal = 0;
    int absencesInitiales = 0;
    int compteurAbs = -1; // -1: the school does not number per pupil
};
TRecapitulatifAnnuel RecapitulatifAnnuelEleve(TEleve &eleve);

// ---- Letter thresholds

// The three thresholds NB_J_LETR1..3 of the global parameters.
struct TSeuilLettre
{
    int valeur = 0;
    QString texte; // "9 demi-jours d'absences non justifiées"
    int minimum = 0;
    int maximum = 0; // excluded
};
// Entry i covers [threshold i, threshold i + 1), the last one [threshold 3, 999).
QList<TSeuilLettre> SeuilsLettres(int seuil1, int seuil2, int seuil3);
QList<TSeuilLettre> SeuilsLettres();

// The page-printed letters of a threshold entry (0 to 2): labels offered
// and the codes of the letter templates, in the same order.
struct TLettreSeuil
{
    QString libelle;
    QString code;
};
QList<TLettreSeuil> LettresSeuil(int indexSeuil);

// A Word model as the threshold's letters read it.
struct TModeleLettreAbsence
{
    int id = 0;
    QString libelle;
    int famille = 0;
    int sousFamille = 0;
    bool obsolete = false;
};
// Family 11, not obsolete, sub-family = the threshold's number (index + 1),
// in the order given (the models' label order).
QList<TModeleLettreAbsence> ModelesLettresSeuil(const QList<TModeleLettreAbsence> &modeles, int indexSeuil);

// The report list of the print offer: the list, then the Word models'
// labels with ABS_WORD, else "Toutes les lettres" and the letters' labels.
QStringList RapportsSeuil(const TSeuilLettre &seuil, int indexSeuil, bool absWord,
                          const QList<TModeleLettreAbsence> &modelesSeuil);

// The codes a letter entry (6028 index >= 1, page printer) prints: entry 1
// every code of the set, entry k >= 2 the code at k - 2; always five slots.
QStringList CodesLettresChoisies(int indexSeuil, int indexRapport);
// The #PARAM# value text: NB_J_LETR1's VALEUR when "LTR_PMS_" is among
// the codes of threshold 1, NB_J_LETR2's under threshold 2, else empty.
QString TexteValeurLettres(int indexSeuil, const QStringList &codes, const QString &valeurLetr1,
                           const QString &valeurLetr2);

// The date of the threshold's letter in the pupil's log ("dd/mm/yyyy"):
// the first Word model of the threshold found, else the older letter
// ("Lettre d'absence " + threshold value, or "Lettre PMS" / "Lettre CAJ"
// for the first two); empty when none.
QString DateCourrierSeuil(TDocumentsEleve &documents, int indexSeuil,
                          const QList<TModeleLettreAbsence> &modelesSeuil, const QList<TSeuilLettre> &seuils);
// The same for every pupil of the year at once (one statement over the
// year's log): ELEVE_ID -> date, pupils without a letter left out.
QHash<int, QString> DatesCourrierSeuil(int anneeScolaire, int indexSeuil,
                                       const QList<TModeleLettreAbsence> &modelesSeuil,
                                       const QList<TSeuilLettre> &seuils);

// ---- Irregular absences

enum class TConditionDemiJours {
    SuperieurOuEgal, // "est supérieur ou égal à"
    Egal,            // "s'élève à"
    Inferieur,       // "est inférieur à"
    Superieur,       // "est supérieur à"
    Entre,           // "est situé entre"
};
QStringList TextesConditions();

// A typed value read as a number: 0 (or `defaut`) when it is not one.
int NombreSaisi(const QString &texte, int defaut = 0);

// [minimum, maximum) of the half-day list for the condition and A, B.
struct TBornesDemiJours
{
    int minimum = 0;
    int maximum = 0;
};
TBornesDemiJours BornesDemiJours(TConditionDemiJours condition, int a, int b);

// One pupil of a school-wide list, with its total as the statement gave it.
struct TLigneStatistique
{
    TEleve *eleve = nullptr;
    QString total;
};
// The pupils of the year among the statement's identifiers (unknown ones
// dropped).
QList<TLigneStatistique> ElevesDesIdentifiants(const TEcole &ecole, const QStringList &ids,
                                               const QStringList &totaux);

// The threshold list of the whole year: one statement.
QList<TLigneStatistique> ElevesSeuil(TEcole &ecole, const TSeuilLettre &seuil);
// The half-day list over the period: one statement.
QList<TLigneStatistique> ElevesDemiJours(TEcole &ecole, TBornesDemiJours bornes, TDateTime du, TDateTime au);
// Pupils with days of at least `heures` absent periods (only the unjustified
// ones when asked), their number of such days: one statement; nothing in a
// closed year.
QList<TLigneStatistique> ElevesHeuresJour(TEcole &ecole, int heures, bool injustifiesSeuls, TDateTime du,
                                          TDateTime au);

// The print subtitle's criterion: the half-day condition ("est situé entre 3 et 5 demi jour(s)")
// or the hours (" 6 heure(s)").
QString CritereDemiJours(TConditionDemiJours condition, const QString &a, const QString &b);
QString CritereHeures(const QString &valeur);

// Whole-number reading of what the user typed in a counter field: nothing
// when the text is not a whole number (blanks around it allowed).
std::optional<int> EntierSaisi(const QString &texte);
