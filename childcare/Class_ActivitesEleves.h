#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

class TDatabase;
class TActivites;

namespace garderie {

class TActivite;

// One row of ACTIVITES_ELEVES (a pupil enrolled in a weekly activity on some
// weekdays); Id is ACTIVITE_ELEVE_ID.
class TActiviteEleve : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int ACTIVITE_ID = 0;
    bool FLG_LUNDI = false;
    bool FLG_MARDI = false;
    bool FLG_MERCREDI = false;
    bool FLG_JEUDI = false;
    bool FLG_VENDREDI = false;
    // Resolved at load among the year's activities; null for another year's.
    TActivite *Activite = nullptr;

    // The flag of an ISO weekday; false on Saturday and Sunday.
    bool ParticipeLe(int jourIso) const;
};

} // namespace garderie

// Every enrolment row, of every year (the table has no year), resolved
// against the activities it was made with, which must outlive it.
class TActivitesEleves : public TDistributor
{
public:
    TActivitesEleves(int anneeScolaire, TActivites *activites, TDatabase *db = nullptr);

    const int AnneeScolaire;

    garderie::TActiviteEleve *GetItem(int index) const
    {
        return static_cast<garderie::TActiviteEleve *>(Items[index]);
    }
    // Null when absent.
    garderie::TActiviteEleve *FindById(int id) const;
    // Resolves the activity of the item; then the framework's Add.
    garderie::TActiviteEleve *Add(garderie::TActiviteEleve *item);
    void Delete(garderie::TActiviteEleve *item);

    // The first enrolment (load order) of the pupil whose activity is one of
    // the year's, runs that day and is ticked for its weekday; null (and the
    // activity null) when none, always on Saturday and Sunday.
    garderie::TActiviteEleve *FindForDay(int eleveId, garderie::TActivite *&activite, TDateTime date) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Garderie};
    }

private:
    TActivites *m_activites;
};
