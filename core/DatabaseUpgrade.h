#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDatabase;
class TDataRepository;

// What one run of the database upgrade hands to the subsystems' steps.
struct TUpgradeRun
{
    TDatabase &Db;
    // Writes single rows and runs scripts; its failures are the run's.
    TDataRepository &Repository;
    // The administrator's upgrade from the menu (or an old database's).
    bool Full = false;
    // A step's own failures (French lines), shown with the repository's.
    QStringList Failures;
};

// A subsystem's share of the upgrade, run after the tables are up to date, in
// the order of registration. What it raises is reported as a failure and the
// next steps still run.
using TUpgradeStep = std::function<void(TUpgradeRun &run)>;
// A second registration of the same name replaces the first.
void RegisterUpgradeStep(const QString &name, TUpgradeStep step);
void ClearUpgradeSteps();

// a.b.c.d read as a·10⁹ + b·10⁶ + c·10³ + d; -1 when the text has not that
// form (blanks around allowed).
qint64 DatabaseVersionNumber(const QString &text);

struct TUpgradeResult
{
    bool Full = false;           // a full upgrade ran (asked, or an old database)
    bool ServerInformed = false; // the update server heard "InitUpdateServer"
    QString VersionWritten;      // VERSIONDB written, empty when left as it was
    QStringList Failures;        // French lines; empty when everything passed
};
// Brings the main database (and the documents one, when connected) up to
// date: the tables of every module, the layouts, the subsystems' steps; a
// full upgrade then protects the secrets still in clear, as a start does
// (ProtectClearSecretsAfterUpgrade; ClearSecretsWarning then says what it
// could not). A malformed VERSIONDB stops it before any write. VERSIONDB takes
// the program's version only when nothing failed, and is never lowered.
TUpgradeResult UpgradeDatabase(TDatabase &db, TDatabase *documents, bool full);

// Whether the project setting `code` of PARAM is "1".
bool ProjectSwitchedOn(TDatabase &db, const QString &code);

// Run at each connection, after the tables: protects what an older database
// still holds in clear (Secrets::ProtectClearSecrets) and logs what it did.
// When this workstation cannot, it logs why on every start and answers the
// French warning for the administrator; empty otherwise. Never raises.
QString ProtectClearSecretsAtStart(TDatabase &db);
// The same after a full upgrade, which may have made room for them (wider
// columns); a problem this process's start logged already is not logged again.
QString ProtectClearSecretsAfterUpgrade(TDatabase &db);
// The answer of this process's last call of either.
QString ClearSecretsWarning();

// The report-card layouts: the template of that name and version, empty when
// the program carries none yet.
using TLayoutTemplateSource = std::function<QByteArray(const QString &templateName, const QString &version)>;
void SetLayoutTemplateSource(TLayoutTemplateSource source);

struct TLayoutTriple
{
    const char *Template;
    int ModelId;
    const char *Version;
};
// The templates of a full upgrade, in their order.
const std::vector<TLayoutTriple> &FullUpgradeLayouts();
