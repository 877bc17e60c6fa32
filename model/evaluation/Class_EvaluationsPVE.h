#pragma once

#include "core/TBaseClasse.h"

#include <QList>
#include <QString>
#include <memory>

// One entry of the company-pathway grid (EVALUATION_PVE_OBG): an indicator
// rated for an orientation, a grid option and a year of study.
class TEvaluationPVEGrille : public TBaseObject
{
public:
    QString TYPE_ETUDE;  // "P", "TQ" or "ALT45"
    QString NUM_OPTION;  // the grid's option code
    int ANNEE_ETUDE = 0; // 456: the years 4, 5 and 6 together
    int INDICATEUR_ID = 0;
};

// The school's company-pathway grid. An orientation, option and indicator
// occur once, whatever the year of study (the table's unique index says so
// too, for two workstations adding at once).
class TEvaluationsPVEGrilles : public TDistributor
{
public:
    TEvaluationsPVEGrilles();

    TEvaluationPVEGrille *GetItem(int index) const
    {
        return static_cast<TEvaluationPVEGrille *>(Items[index]);
    }
    // Takes the entry over; a repeated one is freed and nullptr returned.
    TEvaluationPVEGrille *Add(TEvaluationPVEGrille *entree);
    // The entries of that orientation and option, compared exactly, in
    // collection order. Clears the list.
    void GetListe(const QString &typeEtude, const QString &option,
                  QList<TEvaluationPVEGrille *> &liste) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// A criterion of the UAA reference (UAA_CRITERE).
class TUAACritere : public TBaseObject
{
public:
    int LISTE_UAA_ID = 0;
    int NUMERO = 0;
    QString LIBELLE;
};

class TUUAsCriteres : public TDistributor
{
public:
    TUUAsCriteres();
    TUAACritere *GetItem(int index) const { return static_cast<TUAACritere *>(Items[index]); }
    TUAACritere *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// An indicator of a criterion (INDICATEUR); the school's own have no number.
class TIndicateur : public TBaseObject
{
public:
    int UAA_CRITERE_ID = 0;
    QString NUMERO;
    QString LIBELLE;
    bool FLG_CUSTOM = false;
};

class TUUAsIndicateurs : public TDistributor
{
public:
    TUUAsIndicateurs();
    TIndicateur *GetItem(int index) const { return static_cast<TIndicateur *>(Items[index]); }
    TIndicateur *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }
};

// The UAA reference: its criteria, loaded at creation, and their indicators,
// loaded on first use.
class TListeUAA
{
public:
    TListeUAA();
    ~TListeUAA();
    TListeUAA(const TListeUAA &) = delete;
    TListeUAA &operator=(const TListeUAA &) = delete;

    TUUAsCriteres *GetCriteres() const { return m_criteres.get(); }
    TUUAsIndicateurs *GetIndicateurs();

private:
    std::unique_ptr<TUUAsCriteres> m_criteres;
    std::unique_ptr<TUUAsIndicateurs> m_indicateurs;
};
