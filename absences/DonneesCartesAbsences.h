#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TAbsences;
class TCarteAbsence;
class TEcole;
class TEleve;
struct TContexteImpressionAbsences;

// What the absence cards, the individual sheets and the recapitulation print,
// as plain report trees: the window layer hands them to the report builder.

// One record of a report tree: its caption, its "name=value" lines (empty
// values kept, the builder drops them) and its children.
struct TNoeudRapportAbsences
{
    QString Libelle;
    QStringList Variables;
    std::vector<TNoeudRapportAbsences> Enfants;

    QString Valeur(const QString &nom) const;
    bool Possede(const QString &nom) const;
    void Pose(const QString &nom, const QString &valeur);
};

// ---------------------------------------------------------------- cards

// "qu'" before a first name starting with one of the capitals A E H I O U Y,
// else "que " (a blank first name, an accented or small first letter).
QString AccordQue(const QString &prenom);
// "0" for a minor or a pupil whose letters go to the responsable, else "1".
QString IsMajeur(int age, bool courrierResponsable);
// The second letter goes to the second responsable of a minor (under 18)
// whose address asks for it.
bool SecondeLettreCarte(int age, int flagCourrierResponsable2);
// The card's complementary text, "[MadameMonsieur]" replaced by the form of
// address: "Madame, Monsieur" for a minor or a pupil whose letters go to the
// responsable, else "Mademoiselle" (sex "F") or "Monsieur" ("M"); another sex
// code leaves the marker.
QString TexteComplCarte(const QString &texte, int age, bool courrierResponsable, const QString &sexe);
QString TexteComplSecondeLettre(const QString &texte);
// The second responsable's country: FR, LU, DE and CH are named, any other
// code gives the empty text.
QString PaysSecondResponsable(const QString &codePays);
// The document log's name of a card.
QString NomDocumentCarte(TDateTime debut, TDateTime fin);

// A group of a letter ("Absences" or "Retard") with its days, over the dates
// from `debut` to `fin` (the first always examined). No value when no day of
// the range has a register row; a group without day node otherwise.
std::optional<TNoeudRapportAbsences> GroupeCarte(TAbsences &absences, bool retards, TDateTime debut,
                                                 TDateTime fin);

// The texts the letter's template prints, worked out from the letter's
// values (the engine has no script): added to every letter, group and day node.
void AjouteTextesCarte(TNoeudRapportAbsences &lettre, const QStringList &variablesRapport);

struct TCartesAbsences
{
    std::vector<TNoeudRapportAbsences> Lettres; // top-level nodes, in order
    QList<TEleve *> Journal;                    // one entry a letter, to log once printed
    QStringList Variables;                      // report-wide
    QString NomDocument;                        // the log's name of the letters
};

// Every letter of the pupils, in their order: the main letter, then the
// second responsable's when due. Each pupil's registers are released after
// his letters unless the grid shows them.
TCartesAbsences ConstruitCartesAbsence(const TContexteImpressionAbsences &contexte,
                                       const QList<TEleve *> &eleves, bool retards, TDateTime debut,
                                       TDateTime fin, const TCarteAbsence &textes);

// ---------------------------------------------------------------- sheets

// "Janvier" to "Décembre".
QString LibelleMoisFiche(int mois);

// The detail of one pupil: the pupil's node with the year's totals, a month
// node for every month of the period with a marked day, each marked day's
// codes; a "néant" month and line when nothing is marked.
TNoeudRapportAbsences FicheDetail(TEcole &ecole, TEleve &eleve, TDateTime debut, TDateTime fin);
// The detail's report-wide values.
QStringList VariablesFicheDetail(TEcole &ecole, TEleve &eleve, TDateTime debut, TDateTime fin);

// The legend's lines: the unjustified absences and late arrivals, then two
// models a line (type 2 left out; FLG_OBSOLETE ones too when asked).
// `premierCode` is the grid's: "A" in the newer grid, "O" in the older.
std::vector<TNoeudRapportAbsences> LignesLegende(TEcole &ecole, TEleve &eleve, const QString &premierCode,
                                                 bool sansObsoletes);
QStringList VariablesFicheLegende(TEcole &ecole, TEleve &eleve);

// ---------------------------------------------------------------- recapitulation

// One node a run of pupils of the same class, each pupil with the five
// counters of the period; null entries skipped. Every pupil's registers are
// released.
std::vector<TNoeudRapportAbsences> RecapitulatifClasses(const QList<TEleve *> &eleves, TDateTime debut,
                                                        TDateTime fin);
QStringList VariablesRecapitulatif(TEcole &ecole, TDateTime debut, TDateTime fin);

// The reports' titles.
inline constexpr char kTitreCarteAbsence[] = "Carte d'absence";
inline constexpr char kTitreFicheAbsence[] = "Fiche individuelle d'absentéisme";
inline constexpr char kTitreRecapitulatifAbsences[] = "Récapitulatif des absences";
