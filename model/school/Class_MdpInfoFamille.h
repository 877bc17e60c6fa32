#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>
#include <array>
#include <cstdint>

// The kinds of relative, by TYPE_CATEGORIE_PARENTE.
inline const std::array<const char *, 4> TypesCategorieParente = {"Conjoint", "Enfant", "Autre", "Autre + 65ans"};
// The family allowance, by TYPE_ALLOCATION_FAMILIALE.
inline const std::array<const char *, 3> TypesAllocationFamiliale = {"Non", "Oui", "Oui conjoint"};

// One relative of a staff member (a row of MDP_INFO_FAMILLE), for the
// member's administrative file.
class TInfoFamille : public TBaseObject
{
public:
    QString NOM;
    QString PRENOM;
    std::uint8_t TYPE_CATEGORIE_PARENTE = 0; // index in TypesCategorieParente
    QString LIEN_PARENTE;
    TDateTime DATE_NAISSANCE;
    QString LIEU_NAISSANCE;
    QString ADRESSE;
    QString NUMERO;
    QString BOITE;
    int LOCALITE_ID = 0;
    bool FLG_HANDICAPE = false;
    bool FLG_A_CHARGE = false;
    std::uint8_t TYPE_ALLOCATION_FAMILIALE = 0; // index in TypesAllocationFamiliale
};

// The family of one staff member.
class TInfosFamilles : public TDistributor
{
public:
    explicit TInfosFamilles(int personnelId);

    const int PersonnelId;

    TInfoFamille *GetItem(int index) const { return static_cast<TInfoFamille *>(Items[index]); }
    TInfoFamille *Add(TInfoFamille *parent);

protected:
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Personnel};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
