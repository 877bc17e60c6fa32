#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>

class TDatabase;

// The weekly after-school activities. The global TActivite is the school
// outing: these items keep a namespace of their own.
namespace garderie {

// One row of ACTIVITES; Id is ACTIVITE_ID.
class TActivite : public TBaseObject
{
public:
    QString LIBELLE;
    TDateTime HEURE_DEBUT; // times of day
    TDateTime HEURE_FIN;
    TDateTime DATE_DEBUT;  // first and last day it runs
    TDateTime DATE_FIN;
};

} // namespace garderie

// The weekly activities of one school year.
class TActivites : public TDistributor
{
public:
    explicit TActivites(int anneeScolaire, TDatabase *db = nullptr);

    const int AnneeScolaire;

    garderie::TActivite *GetItem(int index) const { return static_cast<garderie::TActivite *>(Items[index]); }
    // Null when absent.
    garderie::TActivite *FindById(int id) const;
    garderie::TActivite *Add(garderie::TActivite *item);
    void Delete(garderie::TActivite *item);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Garderie};
    }
};
