#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TCompetenceMatiere;
class TEvaluationMatiere;

// A subject competence assessed by a teacher's evaluation
// (EVALUATION_MATIERE_COMPETENCE).
class TEvaluationMatiereCompetence : public TBaseObject
{
public:
    int CompetenceMatiereId = 0;
};

// The competences of one evaluation. Rows are written under the evaluation's
// identifier at the time of the write, so a new evaluation's competences
// land under the identifier its first save gives it.
class TEvaluationMatiereCompetences : public TDistributor
{
public:
    explicit TEvaluationMatiereCompetences(TEvaluationMatiere *evaluation);

    TEvaluationMatiere *const Evaluation; // not owned

    TEvaluationMatiereCompetence *GetItem(int index) const
    {
        return static_cast<TEvaluationMatiereCompetence *>(Items[index]);
    }
    TEvaluationMatiereCompetence *Add(TEvaluationMatiereCompetence *item);
    void Delete(TEvaluationMatiereCompetence *item);
    TEvaluationMatiereCompetence *FindByCompetence(int competenceMatiereId) const;
    // The list of a new evaluation reads nothing; its query opens at its
    // first save, under the identifier the evaluation then has.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// Kinds of evaluation (TYPE_EVALUATION).
enum : std::uint8_t {
    kEvaluationCompetences = 1,
    kEvaluationRessources = 2, // points, out of PointMax
    kEvaluationMixte = 3,
};

// A teacher's evaluation of a subject in a class, sub-class and period
// (EVALUATION_MATIERE).
class TEvaluationMatiere : public TBaseObject
{
public:
    TEvaluationMatiere();
    ~TEvaluationMatiere() override;
    TEvaluationMatiere(const TEvaluationMatiere &) = delete;
    TEvaluationMatiere &operator=(const TEvaluationMatiere &) = delete;

    int MatiereId = 0;
    int PeriodeNum = 0; // 0: every period of the year
    QString Libelle;
    TDateTime DateEvaluation;
    int PointMax = 0;
    QString ClasseCode;
    QString SousClasse;
    int EvaluationNum = 0; // 0 until Add numbers it
    std::uint8_t TypeEvaluation = kEvaluationCompetences;
    int ProfesseurId = 0;
    TDateTime DateModif; // the server's time of the last write
    // Display texts of the grade-entry window's dialog; never stored.
    QString LibelleClasse;
    QString LibelleMatiere;

    bool HasCompetencesPart() const
    {
        return TypeEvaluation == kEvaluationCompetences || TypeEvaluation == kEvaluationMixte;
    }
    bool HasPointsPart() const
    {
        return TypeEvaluation == kEvaluationRessources || TypeEvaluation == kEvaluationMixte;
    }

    // The competences assessed; a stored evaluation reads them on first use,
    // a new one has none until AddCompetence. Null for a new evaluation
    // without competence.
    TEvaluationMatiereCompetences *GetCompetences();
    // Whether the list was made (it is then saved after the evaluation).
    bool HasListeCompetences() const { return m_competences != nullptr; }

    void AddCompetence(const TCompetenceMatiere *competence);
    // Every entry of the competence; nothing when there is none.
    void RemoveCompetence(const TCompetenceMatiere *competence);
    bool HasCompetence(const TCompetenceMatiere *competence);
    // Adds each competence identifier (decimal text) the list lacks.
    void ListeCompetences(QStringList &liste, bool vider);

private:
    std::unique_ptr<TEvaluationMatiereCompetences> m_competences;
};

// The teachers' evaluations of one school year. Teachers write them in their
// grade-entry window (a teacher has no change right): no right is asked.
class TEvaluationsMatiere : public TDistributor
{
public:
    explicit TEvaluationsMatiere(int annee);

    const int Annee;

    TEvaluationMatiere *GetItem(int index) const { return static_cast<TEvaluationMatiere *>(Items[index]); }
    TEvaluationMatiere *FindById(int id) const;
    // Numbers a new evaluation (EvaluationNum 0) after the highest of its
    // teacher, period, class, sub-class and subject.
    TEvaluationMatiere *Add(TEvaluationMatiere *evaluation);
    // At the next Save the evaluation's row goes with its competence rows and
    // every student's result and levels for it.
    void Delete(TEvaluationMatiere *evaluation);
    // One transaction: the deletions with what hangs on them, the
    // evaluations, then their competences. On failure nothing is written and
    // the lists keep their identifiers and states.
    bool Save() override;

    // The lists below are in collection order; codes are compared exactly.
    // The teacher's evaluations of the period, subject, class and sub-class.
    int ListeEvaluations(int periodeNum, int matiereId, const QString &classeCode, const QString &sousClasse,
                         int professeurId, QList<TEvaluationMatiere *> &liste) const;
    // Evaluations with a competence part of the period or of period 0, any
    // teacher.
    int ListeEvaluationsCompetences(int periodeNum, int matiereId, const QString &classeCode,
                                    const QString &sousClasse, QList<TEvaluationMatiere *> &liste) const;
    // Identifiers (decimal text) of the period's evaluations, any kind and
    // teacher; period 0 is not included.
    int ListeIdsEvaluations(int periodeNum, int matiereId, const QString &classeCode,
                            const QString &sousClasse, QStringList &liste) const;
    // The same for the evaluations with points; returns the sum of their
    // maxima.
    int ListeIdsEvaluationsPoints(int periodeNum, int matiereId, const QString &classeCode,
                                  const QString &sousClasse, QStringList &liste) const;

protected:
    // The subclasses load once their own fields are set.
    struct SansChargement
    {
    };
    TEvaluationsMatiere(int annee, SansChargement) : Annee(annee) {}

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    void AfterSaveItem(int index) override;
};

// A teacher's own evaluations of the year.
class TEvaluationsMatiereProf : public TEvaluationsMatiere
{
public:
    TEvaluationsMatiereProf(int annee, int professeurId);

    const int ProfesseurId;

protected:
    void SetSQL() override;
};

// The evaluations of one class and sub-class of the year, every teacher's
// (the student's list, TEleve::GetEvaluationsMatiere).
class TEvaluationsMatiereEleve : public TEvaluationsMatiere
{
public:
    TEvaluationsMatiereEleve(int annee, const QString &classeCode, const QString &sousClasse);

    const QString ClasseCode;
    const QString SousClasse;

protected:
    void SetSQL() override;
};
