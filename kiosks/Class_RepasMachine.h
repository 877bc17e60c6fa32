#pragma once

#include "core/TBaseClasse.h"

#include <QString>

class TDatabase;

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
    int TYPE_MACHINE = 0; // the hardware; nothing reads it
    int RESTAURANT_ID = 0;
    // The reservation kiosk's settings, kept in the meal settings.
    bool ONLY_SANDWICH = false;
    bool MULTI_SUPPLEMENT = false;
    bool ACTIVE_BOUTON_WINDOWS = false;
    bool MULTI_REPAS_RESERVATION = false;
    int TAILLE_BTN_SUPP = 0; // 0: the kiosk's own size
    // Written by the terminal from its settings file when it registers.
    int MODE_BORNE_COMMANDE = 0;
    int SECONDE_TIME_OUT = 0;
    int SECONDE_AFFICHAGE_SOLDE = 0;
    int SECONDE_REFRESH_ECOLE = 0;
    // Carried for the older kiosks; nothing reads them.
    int MODE_CAISSE = 0;
    int REPAS_MULTIPLE_DEFAUT = 0;
    int LIMITATION_SERVICE = 0;
    int NUM_DOC = 0;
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

// The values of REPAS_MACHINE.TYPE_BORNE.
inline constexpr int kTypeBorneIndefini = 0;
inline constexpr int kTypeBorneReservation = 1; // the ordering terminal
inline constexpr int kTypeBorneCaisse = 2;      // the meal kiosk

// This computer as a kiosk registers it: the first adapter's MAC address,
// the user, the computer name and the program version.
struct TPosteBorne
{
    QString ADRESSE_MAC;
    QString USER_WINDOWS;
    QString NOM_MACHINE;
    QString VERSION_QUIO;
};
TPosteBorne PosteCourant();

// The kiosk computers, in the order the server returns them.
class TRepasMachines : public TDistributor
{
public:
    TRepasMachines();

    TRepasMachine *GetMachine(int index) const { return static_cast<TRepasMachine *>(Items[index]); }
    TRepasMachine *AddMachine(TRepasMachine *machine);

    // The first item with this exact MAC address (case counts).
    TRepasMachine *FindByMac(const QString &mac) const;
    // The first item of this MAC address whose user is `user` or empty: a
    // row for any user of the computer that comes first is the one found.
    TRepasMachine *FindMachine(const QString &mac, const QString &user) const;

    // The kiosk's own registration, one statement under the unique
    // (ADRESSE_MAC, USER_WINDOWS): the row FindMachine would find (lowest
    // identifier first) gets the computer name, the version and `typeBorne`
    // (a row for any user keeps its empty user), else the row of this
    // address and user is made. With `reglages`, the terminal's settings
    // columns are written from it as well. Returns the row's identifier;
    // raises an Exception (EDatabaseError when the database fails).
    static int RegisterMachine(const TPosteBorne &poste, int typeBorne, const TRepasMachine *reglages = nullptr,
                               TDatabase *db = nullptr);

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
