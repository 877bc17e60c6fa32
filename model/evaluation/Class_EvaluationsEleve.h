#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class TBulletinEleveMatiere;
class TEleve;
class TEvaluationEleve;
class TEvaluationsEleve;

// Competence levels of a result (RESULTAT).
enum : std::uint8_t {
    kNiveauAucun = 0,
    kNiveauMaitrise = 1,
    kNiveauAcquis = 2,
    kNiveauEnVoie = 3,
    kNiveauNonAcquis = 4,
};

// The level a student reached in one subject competence of an evaluation
// (EVALUATION_ELEVE_COMPETENCE).
// A teacher's mark in half-point steps: a fraction below a quarter goes
// down, one below three quarters to the half, the rest (and any fraction of
// a negative mark) up.
float ArrondiDemiPoint(float b);

class TEvaluationEleveCompetence : public TBaseObject
{
public:
    int CompetenceMatiereId = 0;
    std::uint8_t Resultat = kNiveauAucun;
    TDateTime DateModif; // the server's time of the last write
};

// The levels of one result. Rows are written under the result's identifier
// at the time of the write: a caller saves a new result first.
class TEvaluationEleveCompetences : public TDistributor
{
public:
    explicit TEvaluationEleveCompetences(TEvaluationEleve *resultat);

    TEvaluationEleve *const Resultat; // not owned

    TEvaluationEleveCompetence *GetItem(int index) const
    {
        return static_cast<TEvaluationEleveCompetence *>(Items[index]);
    }
    TEvaluationEleveCompetence *Add(TEvaluationEleveCompetence *item);
    void Delete(TEvaluationEleveCompetence *item);
    TEvaluationEleveCompetence *FindByCompetence(int competenceMatiereId) const;
    // Entries at levels 1 to 4; level 0 counts nowhere.
    void Compte(int &niveau1, int &niveau2, int &niveau3, int &niveau4) const;
    // Adds the competences (decimal text) with a level that the list lacks;
    // returns the list's count.
    int ListeCompetencesEvaluees(QStringList &liste) const;
    // The list of a new result reads nothing; its query opens at its first
    // save, under the identifier the result then has.
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// A student's result for one teacher's evaluation (EVALUATION_ELEVE).
class TEvaluationEleve : public TBaseObject
{
public:
    TEvaluationEleve();
    ~TEvaluationEleve() override;
    TEvaluationEleve(const TEvaluationEleve &) = delete;
    TEvaluationEleve &operator=(const TEvaluationEleve &) = delete;

    QString Points; // as typed; "NC" and empty: not encoded
    int EvaluationMatiereId = 0;
    TDateTime DateModif;
    TEvaluationsEleve *Liste = nullptr; // the pupil's results holding it; not owned

    // Refuses, in a teacher's session, a write of this result or its levels
    // when its evaluation's period is closed in the pupil's model.
    void ExigePeriodeOuverte() const;

    // Read on first use (one query).
    TEvaluationEleveCompetences *GetCompetences();
    // Deletes the competence's level, if any, and saves the levels at once.
    void RetireCompetence(int competenceMatiereId);

private:
    std::unique_ptr<TEvaluationEleveCompetences> m_competences;
};

// One student's results of the school year of his year object. The results
// do not save their levels: a caller that gives levels to a new result saves
// the results, then the levels. Teachers write them: no right is asked.
class TEvaluationsEleve : public TDistributor
{
public:
    explicit TEvaluationsEleve(TEleve *eleve);

    TEleve *const Eleve; // not owned
    const int EleveId;
    const int Annee;

    TEvaluationEleve *GetItem(int index) const { return static_cast<TEvaluationEleve *>(Items[index]); }
    TEvaluationEleve *Add(TEvaluationEleve *resultat);
    TEvaluationEleve *FindByEvaluation(int evaluationMatiereId) const;
    // A teacher's session writes no result of a period closed in the pupil's
    // model (EPeriodeVerrouillee, nothing written).
    bool Save() override;

    // Over the evaluations of the student's class and sub-class
    // (TEleve::GetEvaluationsMatiere).
    // Evaluations of the subject and period, any kind and teacher, and
    // those the student has a result for: a level, or points other than
    // "NC" and empty.
    void CompteEvaluations(int matiereId, int periodeNum, int &encodees, int &total);
    // The student's levels over the competence evaluations of the line's
    // subject (period 0 included), the chosen sub-subject's when the group
    // subject has none.
    void CompteResultatsCompetences(const TBulletinEleveMatiere *ligne, int periodeNum, int &niveau1,
                                    int &niveau2, int &niveau3, int &niveau4);
    // Distinct competences given a level over the subject's competence
    // evaluations (period 0 included), without sub-subject.
    int NbCompetencesEvaluees(int matiereId, int periodeNum);
    // The period mark on `maximum` from the points of the period's
    // evaluations: to the half point below a quarter, to the next half up to
    // three quarters, else the next whole; failed when the unrounded mark is
    // below half the maximum. Empty and not failed without any points.
    void CalculeCote(const TBulletinEleveMatiere *ligne, int periodeNum, double maximum, bool &echec,
                     QString &cote);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
