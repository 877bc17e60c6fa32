#pragma once

#include "model/evaluation/VerrouPeriodes.h" // kMessagePeriodeAfficheeVerrouillee

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class TBulletinEleveMatiere;
class TCompetencesMatieres;
class TDatabase;
class TEleve;
class TEvaluationEleve;
class TEvaluationMatiere;
class TEvaluationsMatiere;

// The competence evaluation workspace (OLDBULPROF 4) without its window.

extern const QString kMessageAucunePeriodeEncodage;      // "Aucune période d'encodage n'est ouverte."
extern const QString kMessageCoteIncorrecte;             // the first points warning, two lines
extern const QString kMessageConfirmeSuppressionResultat;
// Only report cards of this calculation type are served here.
constexpr int kTypeTotalEvaluations = 14;

// "AA", "A", "PA", "DA" for levels 1 to 4; empty otherwise.
QString TitreNiveau(int niveau);
QString LegendeNiveau(int niveau); // "Maîtrisé" ...
const QStringList &TitresNiveaux();

// What a typed points cell becomes.
struct TSaisiePoints
{
    bool Accepte = false;
    QString Texte;        // what POINTS stores when accepted
    QString Avertissement; // the warning when refused (the cell is then emptied)
};
// "." becomes ","; "NC" and "A" (any case, trimmed) pass as typed; else a
// number from 0 to the maximum. An empty cell erases the points.
TSaisiePoints VerifiePoints(const QString &saisie, int pointMax);

// The lock of the displayed period for the pupil shown.
struct TVerrouCompetences
{
    bool Administratif = false; // opened with teacher 0 or less
    int PeriodeOuverte = 0;     // of the pupil's own model; 0 when none
    int PeriodeAffichee = 0;
    bool Permis() const
    {
        return Administratif || (PeriodeOuverte > 0 && PeriodeAffichee == PeriodeOuverte);
    }
};
// MODELEID and TYPE_TOTAL of the model of the pupil's grid; -1 when the grid
// has no report-card definition or model.
int ModeleEleve(TEleve &eleve);
int TypeTotalEleve(TEleve &eleve);
// The last open period of the pupil's model as stored now; 0 when none.
int PeriodeOuverteEleve(TEleve &eleve, TDatabase *db = nullptr);
// The same rule with the period read again from the database, before a write.
bool EcriturePermise(TEleve &eleve, bool administratif, int periodeAffichee, TDatabase *db = nullptr);

// The pupil's result of the evaluation, created and saved when absent. A
// result another workstation created meanwhile is read again and used.
TEvaluationEleve *ResultatPourEcriture(TEleve &eleve, int evaluationMatiereId);
// Stores accepted points and saves them at once.
void EnregistrePoints(TEleve &eleve, int evaluationMatiereId, const QString &points);
// Sets the competence's level (1 to 4) in the pupil's result, replacing the
// one it had, and saves at once.
void AppliqueNiveau(TEleve &eleve, int evaluationMatiereId, int competenceMatiereId, std::uint8_t niveau);
// Removes the competence's level; false when there was none.
bool RetireNiveau(TEleve &eleve, int evaluationMatiereId, int competenceMatiereId);
// The competence's level in the pupil's result (0 when none), read from the
// loaded results.
std::uint8_t NiveauEleve(TEleve &eleve, int evaluationMatiereId, int competenceMatiereId);

// The stored levels of the pupils' results of the year, by result
// (EVALUATION_ELEVE_ID) then competence: one statement for every 32 pupils,
// for showing a whole grid without reading result by result.
using TNiveauxResultats = QHash<int, QHash<int, std::uint8_t>>;
TNiveauxResultats NiveauxEleves(const QList<int> &eleveIds, int annee);

// The competences the evaluations cover, each once, as "NUMERO LIBELLE"
// (line breaks as blanks; a competence missing from the list shows its
// identifier), sorted by that text.
struct TLigneCompetence
{
    int CompetenceMatiereId = 0;
    QString Texte;
};
QList<TLigneCompetence> LignesCompetences(const QList<TEvaluationMatiere *> &evaluations,
                                          const TCompetencesMatieres *competences);

// Period maximum × points ÷ maxima, two decimals unless whole; empty when the
// maxima add up to 0.
QString PointsRamenes(double coteTotale, double points, double maxima);

// The figures of the detail panel's report-card block.
struct TDetailCompetences
{
    QString Points;        // over the period maximum; empty without points
    QString CoteTotale;    // the period maximum
    std::array<int, 4> Niveaux{}; // count of levels 1 to 4
    int Cote3 = 0;         // the global result, 0 to 4
    QString Remarques;
};
// Over the teacher's evaluations with points of the period, subject and the
// pupil's class and sub-class, and the pupil's levels over the period's
// competence evaluations of the line's subject.
TDetailCompetences DetailCompetences(TEleve &eleve, TEvaluationsMatiere &evaluations, int professeurId,
                                     int periodeNum, int matiereId, TBulletinEleveMatiere *ligne,
                                     double coteTotale);
