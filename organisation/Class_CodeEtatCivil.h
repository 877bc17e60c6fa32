#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// A civil state (a row of LISTE_CODE_ETAT_CIVIL).
class TCodeEtatCivil : public TBaseObject
{
public:
    int CODE_ETAT_CIVIL = 0;
    QString LIBELLE;
};

// The civil states, in the order the server returns them; empty where the
// staff project's tables were never created.
class TCodesEtatsCivils : public TDistributor
{
public:
    TCodesEtatsCivils();

    TCodeEtatCivil *GetCode(int index) const { return static_cast<TCodeEtatCivil *>(Items[index]); }

protected:
    // A reference list of every user's, no module's.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
