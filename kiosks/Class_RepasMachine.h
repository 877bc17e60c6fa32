#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// One kiosk computer (a row of REPAS_MACHINE). Only what the staff and pupil
// windows and the meal settings need is carried; a save leaves the other
// columns as they are.
class TRepasMachine : public TBaseObject
{
public:
    QString ADRESSE_MAC;
    QString NOM_MACHINE;
    QString USER_WINDOWS; // empty: any user of the computer
    QString SURNOM_MACHINE;
    QString LOCALISATION;
    QString VERSION_QUIO; // the program version the kiosk last ran
    int TYPE_BORNE = 0;   // 1 reservation kiosk, 2 touch till
    int RESTAURANT_ID = 0;
    // The reservation kiosk's settings, kept in the meal settings.
    bool ONLY_SANDWICH = false;
    bool MULTI_SUPPLEMENT = false;
    bool ACTIVE_BOUTON_WINDOWS = false;
    bool MULTI_REPAS_RESERVATION = false;
    int TAILLE_BTN_SUPP = 0; // 0: the kiosk's own size
    // The touch till's: the first two are kept in the meal settings, the
    // others only shown there and never written back.
    bool SCAN_ANDROID = false;
    bool AFFICHE_BOUTON_COMMANDE_JOUR = false;
    bool MULTIPLE_REPAS = false;
    bool PUSH_BTN_MULTI_REPAS = false;
    bool ACHAT_PERSONNE_EXTERNE = false;
    bool MODE_RESEAU = false;
    bool MULTI_RECEPTION_RESERVATION = false;
    // Reload requests: the staff, or the pupils, changed since the kiosk read them.
    bool FLG_NEW_PERSONNEL = false;
    bool FLG_NEW_ELEVE = false;
};

// The kiosk computers, in the order the server returns them.
class TRepasMachines : public TDistributor
{
public:
    TRepasMachines();

    TRepasMachine *GetMachine(int index) const { return static_cast<TRepasMachine *>(Items[index]); }
    TRepasMachine *AddMachine(TRepasMachine *machine);

    // Asks every kiosk to read the staff again: one statement over every row
    // (those another workstation added since the load included), and the
    // items follow. Part of the staff record's save: needs its rights.
    void MarqueNouveauPersonnel();

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The machines are meal settings; the kiosk clearing its own reload
    // requests runs without a session.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Repas};
    }
};
