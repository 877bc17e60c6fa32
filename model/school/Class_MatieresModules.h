#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// One module of a class subject divided for modular evaluation.
class TMatiereModule : public TBaseObject
{
public:
    int MATIERESCLASSEID = 0;
    int NUM_MODULE = 0;
    QString LIBELLE;
    int PONDERATION = 0;
};

// The subject modules of one school year.
class TMatieresModules : public TDistributor
{
public:
    explicit TMatieresModules(int year);

    int ANNEESCOLAIRE;

    TMatiereModule *GetItem(int index) const { return static_cast<TMatiereModule *>(Items[index]); }
    TMatiereModule *Add(TMatiereModule *module)
    {
        TDistributor::Add(module);
        return module;
    }
    TMatiereModule *FindByMatiereClasse(int classSubjectId, int moduleNumber) const;

protected:
    // Edited in the report cards' administration windows.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
