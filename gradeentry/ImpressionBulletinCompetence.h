#pragma once

// The print data of the competence report cards: for one period, each
// pupil's Name=Value variables, built from plain values so that a test or a
// benchmark calls it without a window. The evaluations of many pupils are
// read together, one statement per table.


#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class TBulletinEleve;
class TEcole;
class TEleve;
class TModeleBulletin;

namespace ImpressionBulletinCompetence {

using TVariables = QList<QPair<QString, QString>>;

// The report names of the print offer (6027): none in teacher mode, the four
// period cards outside deliberation, else the deliberation documents (with
// " (2e session)" where it applies when `session` is 2).
QStringList NomsRapports(bool modeProfesseur, bool deliberation, int session);

// One line of the printed period.
struct TLigneImpression
{
    QString Libelle;
    QString Professeurs;
    int TypeMatiereClasse = 0; // 0: MAT/PRO, 1: ACT/ACTPRO, else the MAT series
    QString Cote3;             // formatted global evaluation
    QString Remarques;
    int MatiereId = 0;
    // The class sub-subject chosen by the pupil (language 1-3, religion)
    // for a group subject; 0 otherwise.
    int MatiereLieeId = 0;
};

// One pupil's card for the printed period.
struct TCarteImpression
{
    int EleveId = 0;
    QString Nom;
    QString Prenom;
    QString Classe;
    std::optional<QString> Titulaire;
    QString AnneeScolaire;
    QString NomPeriode;
    QString CommentaireTitulaire;
    int PeriodeNum = 0;
    double CoteTotale = 0; // its whole part is the maximum of "RES"
    QString ClasseCode;    // the evaluations' class and the competences' study code
    QString SousClasse;
    QList<TLigneImpression> Lignes;
    int AbsencesJustifiees = 0;
    int AbsencesNonJustifiees = 0;
    int Retards = 0;
};

// The teachers' evaluations, the pupils' results and levels, and the number
// of competences per study code and subject.
class TEvaluationsImpression
{
public:
    struct TEvaluation
    {
        int Id = 0;
        int MatiereId = 0;
        int PeriodeNum = 0; // 0: every period (competences only)
        int PointMax = 0;
        std::uint8_t Type = 1; // 1 competences, 2 points, 3 both
        QString ClasseCode;
        QString SousClasse;
    };

    void AjouteEvaluation(const TEvaluation &evaluation);
    void AjouteResultat(int eleveId, int evaluationId, const QString &points);
    // A level row of a result (level 0 counts as a row, not as a level).
    void AjouteNiveau(int eleveId, int evaluationId, int competenceId, int niveau);
    void AjouteCompetence(const QString &codeEtude, int matiereId);

    // The year's evaluations of those classes, the pupils' results and
    // levels (1,000 pupils a statement), and the competences of the study
    // codes (retired ones with `obsoletes`).
    static TEvaluationsImpression Lit(int annee, const QList<int> &eleves, const QStringList &codesClasse,
                                      bool obsoletes);

    // One subject's figures for the pupil and period, in one pass.
    struct TChiffres
    {
        // Evaluations of the period (exactly), and those with a result:
        // points other than "NC" or a level row.
        int Encodees = 0;
        int Total = 0;
        // The mark on the maximum from the points; empty without any.
        QString Cote;
        // Competence evaluations (competences or both) of the period or of
        // period 0: whether any, levels 1-4 and distinct competences with a
        // level.
        bool AvecCompetences = false;
        int Niveaux[4] = {0, 0, 0, 0};
        int Evaluees = 0;
    };
    TChiffres Chiffres(const TCarteImpression &carte, int matiereId, double maximum) const;
    int NombreCompetences(const QString &codeEtude, int matiereId) const;

private:
    struct TResultat
    {
        QString Points;
        bool Niveaux = false; // any level row
        int Compte[4] = {0, 0, 0, 0};
        QList<int> Evaluees; // competences with a level, distinct
    };
    const TResultat *Resultat(int eleveId, int evaluationId) const;

    QList<TEvaluation> m_evaluations;
    QHash<QString, QList<int>> m_parGroupe; // class, sub-class, subject -> indexes
    QHash<qint64, TResultat> m_resultats;   // pupil, evaluation
    QHash<QString, int> m_competences;      // study code, subject -> count
};

// The variables of one card (9.128's table).
TVariables VariablesBulletin(const TCarteImpression &carte, const TEvaluationsImpression &evaluations);

// The card of the pupil for that period from the model objects; none when
// the card has no period of that number. Absences are counted between the
// period's dates.
std::optional<TCarteImpression> CarteImpression(TEleve *eleve, TBulletinEleve *bulletin, int periode,
                                                TEcole *ecole);

struct TBulletinImprime
{
    TModeleBulletin *Modele = nullptr;
    QString NomAffiche; // the root node's text
    TVariables Variables;
};

struct TDemandeImpression
{
    TEcole *Ecole = nullptr;
    QList<TEleve *> Eleves;
    int Periode = 1;
    const TEleve *EleveAffiche = nullptr; // his cached cards are kept
    // (position, last position, display name), before each pupil.
    std::function<void(int, int, const QString &)> Progression;
};

struct TResultatImpression
{
    QList<TBulletinImprime> Bulletins; // in the pupils' order
    QList<TModeleBulletin *> Modeles;  // with a layout, in the order met
    QStringList SansPeriode;           // display names
    QStringList SansBulletin;
};

// Every pupil's variables; a pupil whose model has no layout is left out
// without a word, one without card or without that period is named.
TResultatImpression ComposeBulletins(const TDemandeImpression &demande);

// The note shown after the preview; empty when nobody was left out.
QString NoteElevesOmis(const TResultatImpression &resultat, int periode);

} // namespace ImpressionBulletinCompetence
