#pragma once

#include "model/evaluation/Class_Competences.h"
#include "model/school/Classe_MatieresClasse.h"

// The competences given to a class subject (declared with the class subject,
// which holds them, and defined here with the catalogues they point into).

template <class TComp> class TCompetenceAttribuee : public TBaseObject
{
public:
    TComp *Competence = nullptr; // nil when the catalogue lacks it
    int POS = 0;                 // 1-based order
    int COMPETENCE_ID = -1;      // as stored, written back when Competence is nil
};

class TMatiereClasseCompetence : public TCompetenceAttribuee<TCompetence>
{
};

class TMatiereClasseCompetencePIA : public TCompetenceAttribuee<TCompetencePIA>
{
};

// The ordered competences of a class subject; the two lists differ only by
// their table and catalogue.
template <class TItem, class TComp, class EExist> class TCompetencesAttribuees : public TDistributor
{
public:
    TMatiereClasse *MatiereClasse; // the owner

    TItem *GetItem(int index) const { return static_cast<TItem *>(Items[index]); }
    TItem *Add(TItem *item);
    bool Contains(const TComp *competence) const;
    TItem *AddCompetence(TComp *competence, int position);
    void RemoveCompetence(const TComp *competence);
    TComp *GetCompetence(int index) const;
    int GetPosition(const TComp *competence) const;
    void Renumeroter();
    void MoveUp(const TComp *competence);
    void MoveDown(const TComp *competence);
    bool Save() override;

protected:
    struct Table
    {
        const char *table;
        const char *key;
        const char *counter;
    };
    TCompetencesAttribuees(TMatiereClasse *matiereClasse, const Table &table);
    // The competence of that identifier in the owning list's catalogue.
    virtual TComp *Lookup(int id) const = 0;

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }

private:
    int IndexOf(const TComp *competence) const;
    void Deplace(const TComp *competence, int step);
    Table m_table;
    TItemsRetires m_retires;
};

class TMatiereClasseCompetences
    : public TCompetencesAttribuees<TMatiereClasseCompetence, TCompetence, EMatiereClasseCompetenceExist>
{
public:
    explicit TMatiereClasseCompetences(TMatiereClasse *matiereClasse);

protected:
    TCompetence *Lookup(int id) const override;
};

class TMatiereClasseCompetencesPIA
    : public TCompetencesAttribuees<TMatiereClasseCompetencePIA, TCompetencePIA,
                                    EMatiereClasseCompetencePIAExist>
{
public:
    explicit TMatiereClasseCompetencesPIA(TMatiereClasse *matiereClasse);

protected:
    TCompetencePIA *Lookup(int id) const override;
};
