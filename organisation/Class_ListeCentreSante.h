#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// A health centre (a row of LISTE_CENTRE_SANTE).
class TCentreSante : public TBaseObject
{
public:
    QString NOM;
    QString ADRESSE;
    int LOCALITE_ID = 0; // a row of LISTE_LOCALITE
    QString EMAIL;
    QString TELEPHONE;
};

// The health centres, in the order the server returns them; empty where the
// staff project's tables were never created.
class TCentresSantes : public TDistributor
{
public:
    TCentresSantes();

    TCentreSante *GetCentre(int index) const { return static_cast<TCentreSante *>(Items[index]); }

protected:
    // A reference list of every user's, no module's.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
