#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <memory>

class TEleve;

// An internship employer or place of work (EMPLOYEURS).
class TEmployeur : public TBaseObject
{
public:
    QString NOM;
};

// The employers, by name.
class TEmployeurs : public TDistributor
{
public:
    TEmployeurs();
    TEmployeur *GetItem(int index) const { return static_cast<TEmployeur *>(Items[index]); }
    TEmployeur *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Stage};
    }
};

// One internship of a pupil (STAGE).
class TStage : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int ANNEE_SCOLAIRE = 0;
    int EMPLOYEUR_ID = 0;
    TDateTime DATE_DEBUT;
    TDateTime DATE_FIN;
    TDateTime DATE_RUPTURE; // 0: not broken off
    QString COMMENTAIRE_RUPTURE;
    const TEmployeur *Employeur = nullptr;

    // "dd/mm/yyyy"; empty when the internship was not broken off.
    QString GetDateRuptureTexte() const;
    bool IsRompu() const { return DATE_RUPTURE.Value() > 0; }
};

// A pupil's internships of every school year, latest start first. A row
// whose employer is not among the employers is left out.
class TStages : public TDistributor
{
public:
    TStages(int eleveId, std::shared_ptr<const TEmployeurs> employeurs);

    const int EleveId;

    TStage *GetItem(int index) const { return static_cast<TStage *>(Items[index]); }
    TStage *FindById(int id) const;

    // The internships of several pupils read in one statement and left in
    // each pupil's slot as TEleve::GetStages would, but read only: a window
    // that writes internships releases them first (TEleve::ReleaseStages).
    static void Precharge(const QList<TEleve *> &eleves);

protected:
    struct TPrecharge
    {
    };
    TStages(TPrecharge, int eleveId, std::shared_ptr<const TEmployeurs> employeurs);

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Stage};
    }

private:
    // Appends the current row of `q` when its employer is known.
    void AjouteLigne(TQuery &q);
    std::shared_ptr<const TEmployeurs> m_employeurs;
};
