#pragma once

#include "core/TBaseClasse.h"

#include <QHash>
#include <QList>
#include <QString>

class TDatabase;
class TAllActivite;

// A pupil of an outing (a row of ACTIVITE_ELEVE): a participant, or with
// FLG_ETUDE a pupil kept at study meanwhile. Id is ACTIVITE_ELEVE_ID.
class TActiviteEleve : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int ACTIVITE_ID = 0;
    bool FLG_ETUDE = false;
};

// The pupils of the outings from the year's first activity on: later years'
// rows come too, so select by ACTIVITE_ID, never by position.
class TAllActiviteEleve : public TDistributor
{
public:
    // `activites`, the year's, tells a teacher's own rows from the others.
    explicit TAllActiviteEleve(int annee, TDatabase *db = nullptr, const TAllActivite *activites = nullptr);

    const int Annee;
    // The year's smallest ACTIVITE_ID, 0 without any.
    int PremiereActivite() const { return m_premiere; }

    TActiviteEleve *GetItem(int index) const { return static_cast<TActiviteEleve *>(Items[index]); }
    TActiviteEleve *Add(TActiviteEleve *item);
    void Delete(TActiviteEleve *item);

    // The participants (not at study) of the activity. Clears the list;
    // returns its count.
    int GetParticipants(int activiteId, QList<TActiviteEleve *> &liste) const;
    // The pupils at study during the activity. Clears the list; returns its count.
    int GetEtudes(int activiteId, QList<TActiviteEleve *> &liste) const;
    // Every row under its activity, in collection order: one walk for the
    // windows that show many activities.
    QHash<int, QList<TActiviteEleve *>> GroupeParActivite() const;
    // Null when absent.
    TActiviteEleve *Find(int eleveId, int activiteId, bool etude) const;
    // The year's other activities (not `activiteId`, 0 for an unsaved one)
    // where one of the pupils takes part, appended as identifiers in text.
    // Always returns false.
    bool GetAutresActivites(int activiteId, const QList<int> &eleves, QStringList *resultat) const;
    // Deletes the activity's rows; the caller saves.
    void SupprimeActivite(int activiteId);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    int PremiereActiviteDeLAnnee() const;
    const TAllActivite *m_activites;
    int m_premiere = 0;
};
