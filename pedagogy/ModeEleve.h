#pragma once

// What a pupil sees of his individual learning plan when he logs in: the
// subjects where competences are to be worked on in the latest evaluated
// period, his two commitments on each, the history of every period and the
// list he prints. The window only shows what these build.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TCompetencePIA;
class TEcole;
class TEleve;
class TEvaluationCompetencePIA;
class TMatiere;

namespace ModeEleve {

// Years before AN_NEWPIA speak of competences "non maîtrisées", later ones
// of competences "à travailler".
bool AncienneDisposition(int anneeScolaire);
// PERIOD_PIA, 3 when missing.
int NombrePeriodesPIA();

QString TitreListe(bool ancienne);
// "1re", "2e" ... "7e"; empty for 0 and beyond 7.
QString LibellePeriode(int periode);
// "(" + period label + " pér.)"
QString LignePeriode(int periode);
// The subject panel's count: "1 compétence", "2 compétences".
QString CompteCompetences(int n);
// The subject detail's sentence.
QString PhraseCompte(bool ancienne, int n);
QString PhraseHistoriqueVide(bool ancienne);
// "aucun engagement", "1 engagement", "2 engagements".
QString CompteEngagements(int n);

struct TMatiereEleve
{
    TMatiere *Matiere = nullptr;
    QString Libelle;
    int Nombre = 0; // competences to work on in the period
};

struct TCompetenceEleve
{
    TCompetencePIA *Competence = nullptr;
    QString Lien;        // the first 80 characters of the label
    int Engagements = 0; // commitments taken on its evaluation
};

// The latest period holding any evaluation code, 0 when none.
int DernierePeriode(TEleve *eleve);
// Subjects of ListeMatieresNA(periode) that exist, in that order.
QList<TMatiereEleve> Matieres(TEcole *ecole, TEleve *eleve, int periode);
// Competences of ListeCompetencesNA(periode, subject) that exist.
QList<TCompetenceEleve> Competences(TEcole *ecole, TEleve *eleve, int periode, int matiereId);

// The proposals of a competence, an empty entry first.
QStringList Propositions(TEcole *ecole, const TCompetencePIA *competence);
// The commitments stored on the evaluation (periode, subject, competence);
// empty texts when none.
QPair<QString, QString> Engagements(TEleve *eleve, int periode, int matiereId,
                                    const TCompetencePIA *competence);

// Which commitment changed as the pupil stored them.
struct TMarques
{
    bool Engagement1 = false;
    bool Engagement2 = false;
};
// Both texts as typed into the evaluation's commitment row (new when none),
// saved at once. Nothing without the evaluation (periode, subject,
// competence). A refused save raises as the collection does.
std::optional<TMarques> EnregistreEngagements(TEleve *eleve, int periode, int matiereId,
                                              const TCompetencePIA *competence, const QString &engagement1,
                                              const QString &engagement2);

// The history list, one mini-HTML item a line; the empty sentence when the
// pupil has nothing to work on, or no report card.
QStringList Historique(TEcole *ecole, TEleve *eleve, bool ancienne, int nombrePeriodes);

// The printed list's data tree.
struct TNoeudEngagement
{
    QString Engagement;
};
struct TNoeudCompetenceImpression
{
    QString NomCompetence;
    QString PhraseCompl; // empty when its evaluation is missing
    QList<TNoeudEngagement> Engagements;
};
struct TNoeudMatiereImpression
{
    QString NomMatiere;
    QList<TNoeudCompetenceImpression> Competences;
};
struct TImpressionEngagements
{
    QString NomEcole;
    QString AnneeScolaire;
    QString NomEleve;
    QString Classe;
    QString Periode;
    QList<TNoeudMatiereImpression> Matieres;
};
// "aucun engagement n'a été defini.", "tu as pris l'engagement suivant:",
// "tu as pris les engagements suivants:".
QString PhraseComplement(int n);
TImpressionEngagements DonneesImpression(TEcole *ecole, TEleve *eleve, int periode);
inline const QString &AucuneInformation()
{
    static const QString s = QStringLiteral("Aucune information à imprimer");
    return s;
}

} // namespace ModeEleve
