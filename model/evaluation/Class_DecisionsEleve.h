#pragma once

#include "core/TBaseClasse.h"

#include <QString>

#include <cstdint>

// Moments of a decision in phased special education (TYPE_MOMENT).
enum : std::uint8_t {
    kMomentPhase1A = 1,
    kMomentPhase1B = 2,
    kMomentPhase2 = 3,
    kMomentPhase3 = 4,
};

// Prolongation of the phase (TYPE_PROLONGATION): 0 not given.
enum : std::uint8_t {
    kProlongationOui = 1,
    kProlongationNon = 2,
};

// The class council's decision at the end of a phase (DECISION_SPECIALISE).
class TDecisionEleve : public TBaseObject
{
public:
    // What the columns hold; a longer text is cut at the save, here as in
    // the row.
    static constexpr int kLongueurCommentaire = 750;
    static constexpr int kLongueurDecisionQualification = 255;

    int TYPE_MOMENT = 0;
    QString COMMENTAIRE;
    int TYPE_PROLONGATION = 0;
    QString DECISION_QUALIFICATION; // the qualification jury's
};

// The decisions of one student in one school year. Year-end decisions of the
// deliberation: the change right and the report cards' module.
class TDecisionsEleve : public TDistributor
{
public:
    TDecisionsEleve(int eleveId, int annee);

    const int EleveId;
    const int Annee;

    TDecisionEleve *GetItem(int index) const { return static_cast<TDecisionEleve *>(Items[index]); }
    TDecisionEleve *Add(TDecisionEleve *decision);
    // The first decision of that moment; null when none. One per moment is
    // expected, not enforced.
    TDecisionEleve *FindByMoment(int typeMoment) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};
