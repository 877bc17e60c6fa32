#pragma once

#include "core/ConnectionSettings.h"
#include "core/base/TDateTime.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class QTemporaryDir;
class TIdentifierBlocks;

// The database module: the main connection "dbitm", the documents database,
// the shared queries, the counters and the server clock.
class TDataModule1
{
public:
    // mainDatabase: the connection to use for "dbitm" (tests hand in their own);
    // by default one is made from the alias's workstation profile.
    explicit TDataModule1(std::unique_ptr<TDatabase> mainDatabase = nullptr);
    ~TDataModule1();

    int UseAlternativeLogin = 0;
    bool BothLoginsRefused = false;
    // The alias chosen on the command line ("QUIO", "QUIO2"...).
    QString DatabaseAlias = QStringLiteral("QUIO");
    // The first two command-line parameters, as given; Connect reads the
    // kiosk switches from them.
    QStringList CommandLineSwitches;
    // The login tried after a refusal of the first one (from the alias's profile).
    QString AlternativeUser;

    TDatabase *DBItm = nullptr;
    TDatabase *DBDocuments = nullptr;

    TQuery qryCounters;
    TQuery qryCompteurFonc;
    TQuery QryGetDateHeure;
    TQuery TblParam;
    TQuery TblUtilisateur;
    TQuery QryUtilisateur;
    TQuery QRY_GENERIC;
    TQuery TBLGRILLE;
    TQuery TBLCLASSE;

    void DataModule1Create();
    void PrepareConnection();
    void Disconnect();
    bool Connect();
    void SetLoginParams(int alternative);
    void ConnectDbDocuments();
    bool PingServer();
    // The same test without holding the caller: `reponse` gets the answer from
    // the calling thread's event loop, within `delaiMs`, and never once
    // `contexte` is gone. The kiosk's network watch asks it every few
    // seconds and must not freeze its window meanwhile.
    void PingServerAsync(QObject *contexte, std::function<void(bool)> reponse, int delaiMs = 1500);
    static void PingServerAsync(const TConnectionProfile &profil, QObject *contexte,
                                std::function<void(bool)> reponse, int delaiMs = 1500);
    // The database upgrade (core/DatabaseUpgrade), then the parameters read
    // again; `full` also runs every seed and stores every layout. What failed
    // is shown in one box and the result is false. The user code is not used.
    bool RunUpdateScripts(bool full, const QString &userCode);
    // The attribution book's tables, when its project is on (the module of
    // the school organisation).
    void RunCarnetAttributionScript();
    // PRJ_CARNET set to "1", the book's tables created, GlobalParams told.
    // Nothing when the setting has no row.
    void EnableCarnetAttribution();

    int NextCounter(const QString &name);
    // The first of `count` identifiers of a table counter drawn at once, for
    // the writers of many rows; only inside the caller's transaction (the
    // counter's row stays locked until its end). Raises when the counter is
    // missing or would pass its largest value.
    int NextCounters(const QString &name, int count);
    int NextGlobalCounter(const QString &name);
    TDateTime GetServerDateTime();
    TDateTime GetServerDate();

    // The school's parameters into GlobalParams (after each connection and
    // each change of a setting).
    void LoadParameters();

    // Small services on the module's queries.
    void SetParameter(const QString &code, const QString &value);
    void ReloadParameters();
    void TouchPhotoTimestamp();
    QString GetSchoolParameter(int id);
    void SetSchoolParameter(int id, const QString &value);
    void SaveSchoolImage(int id, const QImage &image);
    // False (image untouched) when there is no such picture.
    bool LoadSchoolImage(int id, QImage &image);
    // The stored bytes as they are; empty when there is no such picture.
    QByteArray LoadSchoolImageGraphic(int id);
    void DeleteSchoolImage(int id);
    // The school's logo and signature (pictures 2 and 3) into GlobalParams.
    void LoadSchoolPictures();
    int StorePiaDocument(int studentId, int documentType, const QString &fileName);
    QString ExtractPiaDocument(int piaId);
    void DeletePiaDocument(int piaId);
    void GetSchoolYears(QStringList &list);
    int FindParentLogin(const QString &login, const QString &password);
    QString GetUserFullName(const QString &userCode);
    void LoadRegistrySettings();
    void SetKioskTerminalMode(bool off);
    void SetDebugMode(bool on);
    void ShowBulkCopyNotice();

    // Rules of the module's datasets.
    // The first required field left empty is named in a message; then
    // `focusField` (when given) gets its column name, so that the window
    // that edits the row can focus the control bound to it.
    bool CheckRequiredFields(TQuery &dataset, const std::function<void(const QString &fieldName)> &focusField = {});
    bool ShowDuplicateKeyError(const QString &errorText);
    bool ShowDuplicateKeyError(const EDatabaseError &error);
    void TBLGRILLEBeforePost(TQuery &dataset);
    void TblUtilisateurBeforeDelete(TQuery &dataset);
    void TblUtilisateurBeforeEdit(TQuery &dataset);
    void TblUtilisateurCalcFields(TQuery &dataset);
    void TBLCLASSECalcFields(TQuery &dataset);

    // The login the next open uses: the profile's user, or its alternative.
    const QString &LoginUser() const { return m_loginUser; }

    // True when this module's Connect created the embedded database file: the
    // only database that may receive the demo school.
    bool DatabaseCreatedThisStart() const;
    // Closes the connection and removes the file that Connect created, so that
    // the next start creates it again; nothing when it created none.
    void RemoveCreatedDatabase();
    // A connection that DBItm named for a while is going away: what was
    // drawn on it goes with it.
    void ForgetConnection(const TDatabase &db);
    // The driver's text of the last failed Connect, and the French line naming
    // its cause (for the modes that report a failure themselves).
    const QString &LastConnectionError() const { return m_lastError; }
    QString LastConnectionFailureCause() const;

private:
    bool SwitchGiven(const QString &sw) const;
    int Draw(TQuery &query, const QString &name, bool global);
    // The table counters drawn inside a transaction of DBItm.
    TIdentifierBlocks &CounterBlocks();
    // The documents database, connected on first use.
    TDatabase &Documents();
    // QRY_GENERIC on `sql` with the id bound as :iId.
    TQuery &GenericById(const QString &sql, int id, bool live);

    std::unique_ptr<TDatabase> m_main;
    std::unique_ptr<TDatabase> m_documents;
    bool m_ownProfile = true;
    QString m_loginUser;
    QString m_createdFile;
    QString m_lastError;
    QString m_lastCause;
    TConnectStage m_lastStage = TConnectStage::Open;
    // Private folder of the documents extracted for viewing.
    std::unique_ptr<QTemporaryDir> m_extractDir;
    std::unique_ptr<TIdentifierBlocks> m_counterBlocks;
};

// The program's one database module.
extern TDataModule1 *DataModule1;

TDateTime ServerDateTime();
// SHA-256 digest of a whole file; empty when it cannot be read.
QByteArray FileSha256(const QString &fileName);
