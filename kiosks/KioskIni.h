#pragma once

#include "kiosks/Class_RepasMachine.h"

#include <QString>
#include <QStringList>
#include <functional>

// The settings file that the three kiosk generations share:
// "ParametreRepas.ini" in the kiosk folder, name=value lines without
// sections, Windows-1252, CR LF.

// The kiosk folder (GetAppDataFolder()) and the settings file in it.
QString KioskFolder();
QString KioskIniPath();

// Who reads the file: each generation reads its own keys in its own order.
enum class KioskProfile {
    MealKiosk,       // the current meal kiosk (-CU)
    CardScanKiosk,   // the first-generation card-scan kiosk (-CUOLD)
    OrderingTerminal // the ordering terminal (-CO)
};

// The name=value lines themselves. Names compare without case, the first
// matching line wins; an empty value counts as absent. Errors throw
// Exception with a French text.
class KioskIniFile
{
public:
    explicit KioskIniFile(QString path = KioskIniPath());

    const QString &Path() const { return m_path; }
    bool Exists() const;
    // Reads the whole file; a missing file gives no lines.
    void Load();
    // Written to a temporary file of the same folder, then renamed.
    void Save() const;

    bool Has(const QString &key) const;
    QString ReadString(const QString &key, const QString &absent = QString()) const;
    // Signed 32-bit decimal; a value that is not one throws, an absent key
    // gives `absent`.
    int ReadInteger(const QString &key, int absent) const;
    // Required: absent throws as well.
    int ReadRequiredInteger(const QString &key) const;
    // On only for exactly "1".
    bool ReadFlag(const QString &key, bool absent) const;

    // Replaces the value where its line stands, else appends a line; an
    // empty value removes the line.
    void WriteString(const QString &key, const QString &value);
    void WriteInteger(const QString &key, int value);

    const QStringList &Lines() const { return m_lines; }

private:
    int IndexOf(const QString &key) const;

    QString m_path;
    QStringList m_lines;
};

// Every key of the file. Fields start at 0, off or empty ("keeps its value"
// means a read of an absent key leaves the field as it was).
struct KioskSettings
{
    // Meal kiosk and card-scan kiosk.
    int Mode = 0;
    int TypeRepas = 0; // the card-scan kiosk starts from -1
    QString LibelleRepas;
    int RepasMultipleDefaut = 0;
    bool MultipleRepas = false;
    bool AfficheBoutonCommandeDuJour = false;
    // Meal kiosk.
    int AnneeScolaire = 0;
    int NumeroDoc = 1;
    int AffichageRepas = 0;
    int GroupeID = 0;
    int BorneID = 0;
    bool PushButtonMultiRepas = false;
    bool MultiReceptionReservation = false;
    bool NotShowImageMultiReception = false;
    bool AchatDirectPersonneExterne = false;
    bool ModeEnReseau = false;
    bool ScanAndroid = false;
    bool AffichageRestaurant = false;
    bool ActiveCapsLock = false;
    // The service numbers offered, as written; empty: every service.
    QStringList LimitationService;
    // The meal types chosen; in mode 0 the one entry TypeRepas.
    QList<int> RepasChoisis;
    // Unlock code (0: no code pad) and the four order options; from the
    // school's settings while online, from the file after an offline start.
    int Code_Secu = 0;
    int OptionExterneBorne = 1;
    int OptionInterneBorne = 1;
    int OptionFacturerBorne = 1;
    int OptionPersonnelBorne = 1;
    // Card-scan kiosk.
    bool ConnexionTerminal = false;
    QString Code_Implantation;
    // Ordering terminal.
    bool OnlySandwich = false;
    int ModeBorneCommande = 0;
    bool MultiRepasReservation = false;
    bool MultiSupplement = false;
    bool DesactiveDateSandwich = false;
    bool ActiveBoutonWindows = false;
    bool ActiveDesactivationRepasSelonSolde = false;
    bool ActiveFacture = false;
    bool ActiveTraceur = false;
    int SecondeAffichageSolde = 0;
    int SecondeTimeOut = 0;
    int SecondeRefreshEcole = 0;
};

// "Une erreur s'est produite pendant l'ouverture du fichier ini." + line
// break + "Le code d'erreur est :" + the error's own text.
QString KioskIniErrorText(const QString &error);

// One kiosk's settings and the operations on its file. Each operation runs
// in one guard: an error stops it at once, shows the warning (ShowWarning,
// which the window layer answers with a box and tests script), keeps the
// settings read before it, saves nothing and returns false. The terminal
// ends the program on false; the kiosks go on.
class KioskIni
{
public:
    explicit KioskIni(KioskProfile profile, QString path = KioskIniPath());

    KioskProfile Profile() const { return m_profile; }
    const QString &Path() const { return m_path; }

    KioskSettings Settings;
    // The kiosk started without the database: the code and options come from
    // the file, and no machine row is registered.
    bool Offline = false;
    // This computer as it registers (tests set their own).
    TPosteBorne Poste = PosteCourant();
    // The machine row registered by the last ReadSettings; 0 before.
    int MachineId = 0;

    // When the file is missing: Mode "0", TypeRepas "-1", LibelleRepas
    // "Inconnu", DatePhoto now, RepasMultipleDefaut "0". An existing file is
    // left alone.
    bool CreateSettingsFile();
    // The profile's keys in its order, then (kiosks) the code and options,
    // then the machine registration, then the file saved unchanged. The
    // terminal reads the file only when the database holds no machine row
    // for this computer and user, and then creates that row from it; with a
    // row it takes the row's values.
    bool ReadSettings();
    // Meal kiosk: Mode, TypeRepas, GroupeID, AffichageRepas, AnneeScolaire
    // (the current school year), LibelleRepas; while online also Code_Secu
    // and the four options, so that an offline start is locked and ordered
    // as the online one. Card-scan kiosk: Mode, TypeRepas, LibelleRepas,
    // DatePhoto and, online, the code and options.
    bool WriteSettings();
    // DerniereDateAllumage = today, once the data cache is built.
    bool WriteStartDate();

    // The text of the last error, empty after a success.
    const QString &LastError() const { return m_lastError; }

private:
    bool Guard(const std::function<void()> &operation);
    void ReadMealKiosk(const KioskIniFile &file);
    void ReadCardScan(const KioskIniFile &file);
    void ReadTerminalFile(const KioskIniFile &file);
    void ReadCodeAndOptions(const KioskIniFile &file);
    void TakeSchoolCodeAndOptions();
    void WriteCodeAndOptions(KioskIniFile &file) const;

    KioskProfile m_profile;
    QString m_path;
    QString m_lastError;
};
