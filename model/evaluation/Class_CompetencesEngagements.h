#pragma once

#include "core/TBaseClasse.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TCompetencePIA;
class TCompetencesPIA;

// A commitment label given twice to one PIA competence.
class ECompetenceEngagementExist : public Exception
{
public:
    using Exception::Exception;
};

// A commitment a pupil may take on a PIA competence (COMPETENCES_ENGAGEMENTS).
class TCompetenceEngagement : public TBaseObject
{
public:
    int COMPETENCE_ID = -1; // -1 while its competence is not stored yet
    QString LIBELLE;
    TCompetencePIA *Competence = nullptr; // not owned; null when not in the catalogue
};

// Labels with their commitment, as the lists of a competence show them.
using TEngagementLines = QList<QPair<QString, TCompetenceEngagement *>>;

// The school's commitment catalogue, over its PIA competence catalogue. The
// report cards' settings: the change right and the report cards' module.
class TCompetenceEngagements : public TDistributor
{
public:
    explicit TCompetenceEngagements(TCompetencesPIA *competencesPIA);

    TCompetencesPIA *const CompetencesPIA; // not owned

    TCompetenceEngagement *GetItem(int index) const
    {
        return static_cast<TCompetenceEngagement *>(Items[index]);
    }
    // Refused with ECompetenceEngagementExist, the commitment staying the
    // caller's, when another commitment of the competence bears the label
    // (trimmed, case ignored); otherwise listed (new or modified) and attached
    // to the competence. The caller sets COMPETENCE_ID beforehand.
    TCompetenceEngagement *Add(TCompetenceEngagement *engagement, TCompetencePIA *competence);
    void Delete(TCompetenceEngagement *engagement) { TDistributor::Delete(engagement); }
    void ListeParCompetence(const TCompetencePIA *competence, TEngagementLines &liste) const;
    int CountByCompetence(const TCompetencePIA *competence) const;
    // After the competences were saved: the commitments of a competence that
    // got its identifier take it, then everything is saved.
    bool SaveEngagements();
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// A PIA competence evaluated for a subject in a period
// (EVALUATION_COMPETENCE_PIA).
class TEvaluationCompetencePIA : public TBaseObject
{
public:
    int PERIODE_NUM = 0;
    int MATIERE_ID = 0;
    int COMPETENCE_ID = 0;
    QString EVALUATION; // "A", "CA", "NA" or empty
};

// The PIA evaluations of one pupil in one school year. Teachers write them
// (a teacher has no change right): the save asks none.
class TEvaluationsCompetencesPIA : public TDistributor
{
public:
    TEvaluationsCompetencesPIA(int eleveId, int annee);

    const int EleveId;
    const int Annee;

    // The periods searched for the latest evaluation, from the last.
    static constexpr int kDernierePeriodePIA = 6;

    TEvaluationCompetencePIA *GetItem(int index) const
    {
        return static_cast<TEvaluationCompetencePIA *>(Items[index]);
    }
    TEvaluationCompetencePIA *Find(int periodeNum, int matiereId, const TCompetencePIA *competence) const;
    // The evaluation set (listed, not saved); null and nothing changed for no
    // competence.
    TEvaluationCompetencePIA *SetEvaluation(int periodeNum, int matiereId, const TCompetencePIA *competence,
                                            const QString &evaluation);
    QString GetEvaluation(int periodeNum, int matiereId, const TCompetencePIA *competence) const;
    QString GetDerniereEvaluation(int matiereId, const TCompetencePIA *competence) const;
    QString GetDerniereEvaluationItem(int matiereId, const TCompetencePIA *competence,
                                      TEvaluationCompetencePIA *&item) const;
    int DernierePeriode() const;
    // Each subject once, in the list's order.
    int ListeMatieresNA(int periodeNum, QStringList &liste) const;
    int CountNA(int periodeNum, int matiereId) const;
    // Repeats kept.
    int ListeCompetencesNA(int periodeNum, int matiereId, QStringList &liste) const;
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// The two commitments a pupil took on one PIA evaluation (ENGAGEMENTS_ELEVE).
class TEngagementEleve : public TBaseObject
{
public:
    int EVALUATION_COMPETENCE_PIA_ID = 0;
    QString ENGAGEMENT1;
    QString ENGAGEMENT2;
    // The row's own school year; a new row takes its list's.
    int ANNEE_SCOLAIRE = 0;
};

// The commitments of one pupil, of every school year. Teachers write them:
// the save asks no right.
class TEngagementsEleve : public TDistributor
{
public:
    TEngagementsEleve(int eleveId, int annee);

    const int EleveId;
    const int Annee;

    TEngagementEleve *GetItem(int index) const { return static_cast<TEngagementEleve *>(Items[index]); }
    TEngagementEleve *Add(TEngagementEleve *engagement);
    TEngagementEleve *FindByEvaluation(const TEvaluationCompetencePIA *evaluation) const;
    int NombreEngagements(const TEvaluationCompetencePIA *evaluation) const;
    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

// The tables of these lists and their counters.
void RegisterEngagementsSchema();
