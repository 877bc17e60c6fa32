#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct TConnectionProfile;
struct TServerTaskTarget;

// The unattended upkeep of the server workstation and the desktop upgrade:
// usage report, published server version, signed downloads, the daily jobs.
// Free functions: they need the connected data module only through the
// technical log and PARAM.

// The role the unattended modes log under.
extern const QString kUtilisateurServeur; // "SERVEUR QUIO"
// The names the update server publishes its programs under.
extern const QString kFichierMiseAJourServeur; // "Quio-UpdateServeur.exe"
extern const QString kFichierMiseAJourPoste;   // "QUIO-Upgrade.exe"

// The usage report to the update server (folder: a text of the caller's, the
// program's version when blank). Its answer and its failure are ignored.
void SendUsageReport(const QString &folder);

// At login, when the technical log is still empty (the database's first run):
// the two daily jobs, then the server updater; run as root, neither, and the
// technical log says how to install them. Failures are logged, never raised
// nor shown: a login is not refused for them.
void InstallServerOnFirstRun(const QString &userCode);

// The two daily jobs for the database of `profile`: written into the crontab
// of `target` when the database runs on this machine and the program does
// not run as root; otherwise technical-log rows telling where and how to add
// them. A failure is logged, never raised, nor shown.
void InstallServerJobs(const TServerTaskTarget &target, const TConnectionProfile &profile, const QString &fase,
                       const QString &user);

// The version published at "/version_serveur.txt" is newer than the program's.
bool IsServerUpdateAvailable();
// Downloads and checks the server updater into the private download folder;
// logs (1, 1) what happened. True when a checked file is there.
bool DownloadServerUpdater(const QString &user);
// Starts folder/Quio-UpdateServeur.exe "/verysilent" once its signature
// checks again; logs (1, 1) when it cannot.
bool StartServerUpdater(const QString &folder);
// The server installation: stop a running updater of ours, download, start
// it, then the usage report; each step in the technical log (rows carry
// `version`).
void InstallServerUpdater(const QString &version, const QString &user);
// The unattended update check (-MAJSERVEUR) on a connected module.
int RunServerUpdateCheck();

// The desktop upgrade. Each says what went wrong in a French box.
bool DownloadUpgrade(QString &path);
void SaveServerName(const QString &name);
bool StartUpgrade(const QString &path);

// The public key named by the workstation setting "Deploiement/CleMiseAJour"
// (a PEM file: Ed25519, or RSA or EC keys with SHA-256) checks `signature`
// over `data`. Otherwise false, and `refusal` gets the French reason.
bool VerifyUpdateSignature(const QByteArray &data, const QByteArray &signature, QString &refusal);

// Starts a program detached from this one, without a shell: 0 when started,
// else the system's error number. Tests install their own.
using TProgramStarter = std::function<int(const QString &program, const QStringList &arguments)>;
int StartDetachedProgram(const QString &program, const QStringList &arguments);

class ScopedProgramStarter
{
public:
    explicit ScopedProgramStarter(TProgramStarter starter);
    ~ScopedProgramStarter();
    ScopedProgramStarter(const ScopedProgramStarter &) = delete;
    ScopedProgramStarter &operator=(const ScopedProgramStarter &) = delete;

private:
    TProgramStarter m_previous;
};
