#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// A pupil's internship grade of one period and criterion (EVALUATION_STAGE).
class TEvaluationStage : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int ANNEE_SCOLAIRE = 0;
    int PERIODE_NUM = 0;
    int TYPE_EVALUATION_ID = 0; // the criterion, 1 to 7
    QString COTE;               // "TB", "B", "S", "F" or "I"
};

// The internship grades of one pupil and school year.
class TEvaluationsStages : public TDistributor
{
public:
    TEvaluationsStages(int eleveId, int anneeScolaire);

    const int EleveId;
    const int AnneeScolaire;

    TEvaluationStage *GetItem(int index) const { return static_cast<TEvaluationStage *>(Items[index]); }
    // The grade takes the list's pupil and year.
    TEvaluationStage *Add(TEvaluationStage *evaluation);
    // The grade of that period and criterion; null when none.
    TEvaluationStage *Find(int periodeNum, int typeEvaluation) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};
