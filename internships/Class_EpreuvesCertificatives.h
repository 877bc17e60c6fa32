#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>

// A pupil's certifying-test result for a subject (EPREUVE_CERTIFICATIVE);
// test number 0 holds the final result.
class TEpreuveCertificative : public TBaseObject
{
public:
    int NUM_EPREUVE = 0;
    int MATIERE_ID = 0;
    QString RESULTAT; // "V", "VJ", "NV", "NVJ", "NE" or another text
    QString REMARQUE;
    TDateTime DATE_MODIFICATION; // 0: the time of the save
};

// The certifying tests of one pupil and school year.
class TEpreuvesCertificatives : public TDistributor
{
public:
    TEpreuvesCertificatives(int eleveId, int anneeScolaire);

    const int EleveId;
    const int AnneeScolaire;

    TEpreuveCertificative *GetItem(int index) const { return static_cast<TEpreuveCertificative *>(Items[index]); }
    TEpreuveCertificative *Add(TEpreuveCertificative *epreuve);
    // The first result of that subject and test number; null when none.
    TEpreuveCertificative *Find(int matiereId, int numEpreuve) const;
    bool HasMatiere(int matiereId) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};
