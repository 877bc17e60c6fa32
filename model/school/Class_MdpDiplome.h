#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>

// The diploma reference lists (Class_ListesDiplomes) come after this unit: a
// staff member's diplomas know their items only by name.
class TDiplomeVariant;
class TDiplomeComplementaire;

// How a staff member's diplomas reach the diploma reference lists. The
// TListesDiplomes is one; the calls are virtual so that the diplomas need
// neither the lists' classes nor their code.
class TReferencesDiplomes
{
public:
    virtual ~TReferencesDiplomes() = default;
    // Null when the list has no such item.
    virtual TDiplomeVariant *FindDiplomeVariant(int id) = 0;
    virtual TDiplomeComplementaire *FindDiplomeComplementaire(int id) = 0;
    virtual int IdDiplomeVariant(const TDiplomeVariant &diplome) const = 0;
    virtual int IdDiplomeComplementaire(const TDiplomeComplementaire &diplome) const = 0;
};

// One diploma of a staff member (a row of MDP_DIPLOMES).
class TMdpDiplome : public TBaseObject
{
public:
    int PERSONNEL_ID = 0;
    // Not owned; null when the stored identifier is not in the reference lists.
    TDiplomeVariant *Diplome = nullptr;
    TDiplomeComplementaire *DiplomeComplementaire = nullptr;
    int TITRE_PEDAGOGIQUE_ID = 0;
    TDateTime DATE_OBTENTION;
    int ETABLISSEMENT_ID = 0;
    QString DIPLOME_LANGUE;
    QString OPTION_PHILOSOPHIQUE;
    QString NOTES;

private:
    friend class TMdpDiplomes;
    // The references as loaded: a reference found at load and cleared since
    // is written NULL, one that was not found keeps its stored identifier.
    TDiplomeVariant *m_diplomeLu = nullptr;
    TDiplomeComplementaire *m_complementaireLu = nullptr;
};

// The diplomas of one staff member.
class TMdpDiplomes : public TDistributor
{
public:
    // `listes` is not owned and outlives the list (the year's, see
    // TEcole::GetListesDiplomes).
    TMdpDiplomes(int personnelId, TReferencesDiplomes *listes);

    const int PersonnelId;

    TMdpDiplome *GetItem(int index) const { return static_cast<TMdpDiplome *>(Items[index]); }
    TMdpDiplome *Add(TMdpDiplome *diplome);

protected:
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Personnel};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    TReferencesDiplomes *m_listes;
};
