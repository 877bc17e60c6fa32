/*
 * Fetches signed update programs, starts them as detached processes, sends a usage report and sets
 * up the two daily server jobs. An update passes through a fixed order: the URL is tested, the
 * file is downloaded into the private folder, its signature is fetched and verified, and the pair
 * is verified again from disk just before the start. A pair that fails either check is deleted.
 * The server path writes its outcomes to the technical log, while the desktop path shows them in a
 * box. The start goes through a process-wide replaceable starter, and the verification key is read
 * from the settings at each check.
 */
#include "core/ServerMaintenance.h"

#include "core/Class_LogTechnique.h"
#include "core/Class_UpdateChecker.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/HttpCalls.h"
#include "core/ServerTasks.h"
#include "core/TBaseClasse.h"
#include "core/WorkstationSettings.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Messages.h"
#include "core/base/SystemActions.h"
#include "core/base/TraceLogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The header declares these constants extern, which gives them external linkage here; a plain
// const at namespace scope would otherwise be private to this unit.
const QString kUtilisateurServeur = QStringLiteral("SERVEUR QUIO");
// One name serves for the published URL, the local file and the process that InstallServerUpdater
// stops, so changing it changes all three together.
const QString kFichierMiseAJourServeur = QStringLiteral("Quio-UpdateServeur.exe");
const QString kFichierMiseAJourPoste = QStringLiteral("QUIO-Upgrade.exe");

namespace {
// A download's failure, raised or answered, is one answer: not there.
bool DownloadToPrivateFolder(const QString &url, const QString &local)
{
    try {
        return DownloadFile(url, local, DownloadProgress(), 0);
    } catch (const std::exception &) {
        return false;
    }
}


const QString kCleMiseAJourSetting = QStringLiteral("Deploiement/CleMiseAJour");
const QString kSansCle = QStringLiteral(
    "Aucune clé de vérification des mises à jour n'est définie : la mise à jour n'est pas installée.");
const QString kSignatureInvalide = QStringLiteral(
    "La signature du fichier de mise à jour n'est pas valide : la mise à jour n'est pas installée.");
const QString kSignatureAbsente = QStringLiteral(
    "La signature du fichier de mise à jour est introuvable : la mise à jour n'est pas installée.");
const QString kSansServeur = QStringLiteral("Aucun serveur de mise à jour n'est défini (Deploiement/ServeurMiseAJour) "
                                            ": la mise à jour n'est pas installée.");

// An empty function means the real start. The reference lets ScopedProgramStarter save and replace
// the value; being a local static, it is built on first use.
TProgramStarter &MaintenanceStarter()
{
    static TProgramStarter starter;
    return starter;
}

int MaintenanceStart(const QString &program, const QStringList &arguments)
{
    return MaintenanceStarter() ? MaintenanceStarter()(program, arguments) : StartDetachedProgram(program, arguments);
}

// The action codes used here are 0 for progress and notices, 1 for the download or start of the
// updater, 2 once it has started and 3 after the usage report. Write takes the version before the
// user, the reverse of this function's order; both are strings, so a swap would compile unnoticed.
void MaintenanceLog(quint8 action, const QString &message, const QString &user, const QString &version)
{
    CreateGlobalLogTechnique().Write(1, action, message, GetComputerNameStr(), version, user, 0);
}

// A missing row and an empty value both come back as an empty text, so callers cannot tell them
// apart. The code is bound as a parameter, not pasted into the SQL.
QString MaintenanceParam(const QString &code)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("VALEUR")).AsString();
}

// For what cannot go to the technical log; a log that cannot be written
// either must not turn a tolerated failure into an escaping one.
void MaintenanceNote(const QString &text)
{
    try {
        WriteExceptionLog(text);
    } catch (const std::exception &) {
    }
}

// The suffix is added to the whole name, giving "QUIO-Upgrade.exe.sig", as the published
// signature's URL is built from the file's URL.
QString MaintenanceSignatureFile(const QString &path)
{
    return path + QStringLiteral(".sig");
}

// The two go together, so that a signature never stays behind to be paired with a later file.
// Removing a file that does not exist merely returns false, so this can be called at any stage.
void MaintenanceDiscard(const QString &path)
{
    QFile::remove(path);
    QFile::remove(MaintenanceSignatureFile(path));
}

// `ok` tells only whether the file could be opened: an empty file gives true and an empty array.
// That is why callers test the signature for emptiness as well.
QByteArray MaintenanceReadAll(const QString &path, bool &ok)
{
    QFile f(path);
    ok = f.open(QIODevice::ReadOnly);
    return ok ? f.readAll() : QByteArray();
}

// The file just downloaded from `url` against the signature published beside
// it. A refused file goes; an accepted one keeps its signature beside it (so
// that the start checks it again) and becomes executable by its owner.
bool MaintenanceCheckDownload(const QString &url, const QString &path, QString &refusal)
{
    // The bytes verified are read back from the disk, not taken from the transfer, so a file
    // damaged while being saved is refused too.
    bool read = false;
    const QByteArray data = MaintenanceReadAll(path, read);
    QByteArray signature;
    int status = 0;
    // Fetched the way the file was, through the system's proxy settings.
    if (!read || !HttpGetFresh(url + QStringLiteral(".sig"), QByteArrayLiteral("QUIO"), signature, status) ||
        signature.isEmpty()) {
        // A downloaded file that cannot be read back is reported as an invalid signature; a
        // signature that cannot be fetched, or is empty, as a missing one.
        refusal = read ? kSignatureAbsente : kSignatureInvalide;
        MaintenanceDiscard(path);
        return false;
    }
    if (!VerifyUpdateSignature(data, signature, refusal)) {
        MaintenanceDiscard(path);
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place at commit, so an interrupted write
    // leaves no half signature under the final name. The owner's right to execute comes last in
    // the chain: the program cannot be run through it before its signature has been both verified
    // and stored.
    QSaveFile sig(MaintenanceSignatureFile(path));
    if (!sig.open(QIODevice::WriteOnly) || sig.write(signature) != signature.size() ||
        !sig.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !sig.commit() ||
        !QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        refusal = QStringLiteral("Le fichier de mise à jour « %1 » n'a pas pu être préparé : la mise à jour n'est "
                                 "pas installée.")
                      .arg(path);
        MaintenanceDiscard(path);
        return false;
    }
    return true;
}

// Right before a start: the file against the signature kept beside it, with
// the key of now. A missing file is left to the start, which names it.
bool MaintenanceCheckBeforeStart(const QString &path, QString &refusal)
{
    if (!QFileInfo::exists(path))
        return true;
    // Both files are read again because time, or a restart of the program, may lie between
    // download and start. A file without its kept signature is refused, even if an earlier run had
    // accepted it.
    bool read = false;
    bool signed_ = false;
    const QByteArray data = MaintenanceReadAll(path, read);
    const QByteArray signature = MaintenanceReadAll(MaintenanceSignatureFile(path), signed_);
    if (!read || !signed_ || signature.isEmpty()) {
        refusal = kSignatureAbsente;
        return false;
    }
    return VerifyUpdateSignature(data, signature, refusal);
}

// The download of the server updater, each outcome logged (1, 1).
bool MaintenanceDownloadServerUpdater(const QString &user, const QString &version)
{
    // Each step returns at its first failure after logging it, so one call leaves one row.
    // UrlExists comes before the download so that a file that was not published is logged
    // differently from a transfer that broke off.
    const QString file = kFichierMiseAJourServeur;
    const QString url = UpdateServerUrl(QStringLiteral("/update/") + file);
    if (url.isEmpty()) {
        MaintenanceLog(1, QStringLiteral("ERREUR : ") + kSansServeur, user, version);
        return false;
    }
    if (!UrlExists(url)) {
        MaintenanceLog(1, QStringLiteral("ERREUR : Fichier ") + file + QStringLiteral(" non présent sur le serveur"),
                       user, version);
        return false;
    }
    const QString local = QDir(PrivateDownloadFolder()).filePath(file);
    if (!DownloadToPrivateFolder(url, local)) {
        MaintenanceLog(1, QStringLiteral("ERREUR : Téléchargement ") + file + QStringLiteral(" échoué"), user,
                       version);
        return false;
    }
    QString refusal;
    if (!MaintenanceCheckDownload(url, local, refusal)) {
        MaintenanceLog(1, refusal, user, version);
        return false;
    }
    // Success is logged only here, after the signature check, so this row means a verified file is
    // in the private folder.
    MaintenanceLog(1, QStringLiteral("Téléchargement ") + file + QStringLiteral(" effectué"), user, version);
    return true;
}

// A refused file is deleted with its signature and must be downloaded again. A file that passes
// but cannot be started stays in place, so that a later call can try it again.
bool MaintenanceStartServerUpdater(const QString &folder, const QString &user, const QString &version)
{
    const QString path = QDir(folder).filePath(kFichierMiseAJourServeur);
    QString refusal;
    if (!MaintenanceCheckBeforeStart(path, refusal)) {
        MaintenanceDiscard(path);
        MaintenanceLog(1, refusal, user, version);
        return false;
    }
    if (MaintenanceStart(path, {QStringLiteral("/verysilent")}) != 0) {
        MaintenanceLog(1, QStringLiteral("ERREUR : Impossible d'exécuter ") + path, user, version);
        return false;
    }
    return true;
}

// Text for messages only: the host when there is one, else the service, else "?". With a blank
// host and the service "ecole" it gives "service ecole".
QString MaintenanceDatabaseHost(const TConnectionProfile &profile)
{
    if (!profile.host.trimmed().isEmpty())
        return profile.host.trimmed();
    return profile.service.trimmed().isEmpty() ? QStringLiteral("?")
                                               : QStringLiteral("service ") + profile.service.trimmed();
}

} // namespace

// ---------------------------------------------------------------- signature

bool VerifyUpdateSignature(const QByteArray &data, const QByteArray &signature, QString &refusal)
{
    // Read at each call, so a new key file applies to the next check without a restart. Without
    // the setting, every update is refused.
    const QString keyFile = QSettings().value(kCleMiseAJourSetting).toString().trimmed();
    if (keyFile.isEmpty()) {
        refusal = kSansCle;
        return false;
    }
    const QString unreadable = QStringLiteral("La clé de vérification des mises à jour « %1 » ne peut pas être "
                                              "lue : la mise à jour n'est pas installée.")
                                   .arg(keyFile);
    // A file that cannot be opened and one that holds no PEM public key end in the same refusal:
    // each leaves `key` null.
    bool read = false;
    const QByteArray pem = MaintenanceReadAll(keyFile, read);
    // The BIO reads straight from the buffer of `pem` without copying it, so `pem` must live until
    // BIO_free. Freeing a null BIO does nothing, hence no test below.
    BIO *bio = read ? BIO_new_mem_buf(pem.constData(), int(pem.size())) : nullptr;
    EVP_PKEY *key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key) {
        // OpenSSL keeps its errors in a queue per thread. Left there, they could be taken for the
        // failure of a later, unrelated OpenSSL call.
        ERR_clear_error();
        refusal = unreadable;
        return false;
    }
    const int type = EVP_PKEY_get_base_id(key);
    // Ed25519 and Ed448 hash inside the signature; the others sign SHA-256.
    const bool pure = type == EVP_PKEY_ED25519 || type == EVP_PKEY_ED448;
    // Key types outside these two groups are not tried at all; they end in the refusal for an
    // unusable key, not the one for a bad signature.
    const bool digested = type == EVP_PKEY_RSA || type == EVP_PKEY_RSA_PSS || type == EVP_PKEY_EC;
    bool ok = false;
    if (pure || digested) {
        // OpenSSL returns 1 for a valid signature and zero or a negative number otherwise, so each
        // result is compared with 1 and not merely tested for non-zero. A context that could not
        // be allocated leaves `ok` false, which counts as a refusal.
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, pure ? nullptr : EVP_sha256(), nullptr, key) == 1 &&
             EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                              size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
                              size_t(data.size())) == 1;
        EVP_MD_CTX_free(ctx);
    }
    // The key and the error queue are released before any of the returns below, so no path leaks
    // them. `type`, read earlier, does not depend on the key any more.
    EVP_PKEY_free(key);
    ERR_clear_error();
    if (!pure && !digested) {
        refusal = unreadable;
        return false;
    }
    if (!ok)
        refusal = kSignatureInvalide;
    return ok;
}

// ---------------------------------------------------------------- starting programs

int StartDetachedProgram(const QString &program, const QStringList &arguments)
{
    // Everything the children need is made before fork: after it, in a
    // threaded process, only async-signal-safe calls are allowed.
    std::vector<QByteArray> words;
    // The path goes through the encoding of file names and the arguments through the local one.
    // The first word is both the file to execute and the program's argv[0]; execv does not search
    // PATH.
    words.push_back(QFile::encodeName(program));
    for (const QString &a : arguments)
        words.push_back(a.toLocal8Bit());
    // These pointers lead into the buffers of `words`, which must not grow or change from here
    // until the exec. The null at the end is how execv finds the end of the list.
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    // The pipe carries the result of the exec back. Both ends are close-on-exec: a successful exec
    // closes the writing end and the parent reads end of file, while a failed step writes its
    // errno first.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved before the closes, which may overwrite errno.
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return e;
    }
    if (child == 0) {
        // The grandchild belongs to no one here: nothing to wait for, no zombie.
        ::close(report[0]);
        // The second fork lets the first child exit at once. The program is thereby adopted by the
        // system, and the wait in the parent is short however long the program runs.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::setsid();
            // The program gets none of ours (database sockets, files) past
            // the standard three; the report pipe closes at the exec already.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            ::execv(argv[0], argv.data());
            // errno is taken before the write can change it. The children leave through _exit, so
            // that the parent's exit handlers do not run and its buffered output is not flushed a
            // second time.
            const int e = errno;
            (void)!::write(report[1], &e, sizeof e);
            ::_exit(127);
        }
        // Without this report the parent would read end of file and take a failed second fork for
        // a started program.
        if (grandchild < 0) {
            const int e = errno;
            (void)!::write(report[1], &e, sizeof e);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    // The parent has just closed its own writing end; otherwise the read below would never see the
    // end of the pipe. The wait collects the first child and is repeated when a signal interrupts
    // it.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes at the exec (close-on-exec) or carries its error.
    int error = 0;
    ssize_t n;
    do
        n = ::read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // When the program does not exist, execv fails with ENOENT, which is 2 on Linux: the read gets
    // a whole int and 2 is returned. After a successful exec it gets 0 bytes and 0 is returned. An
    // error reported as zero becomes EIO, so that it is not taken for success. Zero says only that
    // the program was launched, not how it ended.
    return n == ssize_t(sizeof error) ? (error != 0 ? error : EIO) : 0;
}

// The previous starter is saved in the initialiser list, before the body replaces it. Nested
// scopes must therefore end in reverse order, as local variables do.
ScopedProgramStarter::ScopedProgramStarter(TProgramStarter starter) : m_previous(MaintenanceStarter())
{
    MaintenanceStarter() = std::move(starter);
}

ScopedProgramStarter::~ScopedProgramStarter()
{
    MaintenanceStarter() = std::move(m_previous);
}

// ---------------------------------------------------------------- usage report

void SendUsageReport(const QString &folder)
{
    try {
        // An empty address means that no update server is set: nothing is sent.
        const QString base = UpdateServerUrl(QStringLiteral("/suivi.php"));
        if (base.isEmpty())
            return;
        QString code = MaintenanceParam(QStringLiteral("FASE")).trimmed();
        // Leading zeros are dropped: "00123" is sent as "123". "000" and a missing code both end
        // up empty and are sent as "0".
        while (code.startsWith(QLatin1Char('0')))
            code.remove(0, 1);
        if (code.isEmpty())
            code = QStringLiteral("0");
        const QString content = MaintenanceParam(QStringLiteral("NOM_OFFIC"));
        const QString repertoire = folder.trimmed().isEmpty() ? GetProgramVersion() : folder;
        // The values travel in the query string, each one encoded, and the body of the POST is
        // empty. An unencoded "&" or "=" in the school's name would cut the text short or add a
        // parameter.
        const QString url = base + QStringLiteral("?code=") + QString::fromLatin1(UrlEncodeElement(code)) +
                            QStringLiteral("&contenu=") + QString::fromLatin1(UrlEncodeElement(content)) +
                            QStringLiteral("&repertoire=") + QString::fromLatin1(UrlEncodeElement(repertoire));
        QByteArray answer;
        int status = 0;
        HttpPostForm(url, QByteArray(), answer, status);
    } catch (const std::exception &e) {
        // Writing the trace can raise as well, and an exception leaving this handler would reach
        // the caller, hence the inner try.
        try {
            WriteTraceLog(QStringLiteral("Rapport d'utilisation non envoyé : ") + QString::fromUtf8(e.what()));
        } catch (const std::exception &) {
        }
    } catch (...) {
    }
}

// ---------------------------------------------------------------- server tasks

void InstallServerJobs(const TServerTaskTarget &target, const TConnectionProfile &profile, const QString &fase,
                       const QString &user)
{
    const QString version = GetProgramVersion();
    // When the technical log cannot be written, the message goes to the exception log together
    // with the reason, so it is not lost and the installation goes on.
    const auto logged = [&](const QString &message) {
        try {
            MaintenanceLog(0, message, user, version);
        } catch (const std::exception &logError) {
            MaintenanceNote(message + QStringLiteral(" / ") + QString::fromUtf8(logError.what()));
        }
    };
    try {
        // The place of the database is tested before root: on another machine's database the rows
        // describe what to plan over there, whoever runs the program here. The crontab is touched
        // only in the last case.
        if (!IsDatabaseOnThisMachine(profile)) {
            for (const TServerJob *job : {&ServerUpdateJob(), &StatisticsJob()})
                logged(ManualServerJobText(target, *job, fase, MaintenanceDatabaseHost(profile)));
        } else if (target.AsRoot) {
            // Root's jobs would run without the school's settings: the
            // administrator installs them for the right account.
            for (const QString &row : RootServerJobsRows(target, fase, SudoAccount()))
                logged(row);
        } else {
            ScheduleServerJobs(target, fase);
        }
    } catch (const std::exception &e) {
        // ScheduleServerJobs raises for a path that no cron line can hold and for a crontab
        // command that fails; both end here as one row.
        logged(QStringLiteral("ERREUR : Tâches du serveur non installées : ") + QString::fromUtf8(e.what()));
    }
}

// Without an update server the answer is no, and no request is made.
bool IsServerUpdateAvailable()
{
    const QString url = UpdateServerUrl(QStringLiteral("/version_serveur.txt"));
    if (url.isEmpty())
        return false;
    TUpdateChecker checker(url, GetProgramVersion());
    return checker.IsUpdateAvailable();
}

bool DownloadServerUpdater(const QString &user)
{
    return MaintenanceDownloadServerUpdater(user, GetProgramVersion());
}

// The rows go under the server's role whoever calls, unlike the download, which takes its user
// from the caller.
bool StartServerUpdater(const QString &folder)
{
    return MaintenanceStartServerUpdater(folder, kUtilisateurServeur, GetProgramVersion());
}

// A running updater is stopped before the download, which goes to a file of the same name. The
// start is tried only after a checked download, and row 2 is written only when both succeeded;
// their failures have already been logged by the helpers. The usage report and row 3 follow in
// either case.
void InstallServerUpdater(const QString &version, const QString &user)
{
    MaintenanceLog(0, QStringLiteral("Création du log"), user, version);
    KillProcessByName(kFichierMiseAJourServeur);
    if (MaintenanceDownloadServerUpdater(user, version) &&
        MaintenanceStartServerUpdater(PrivateDownloadFolder(), user, version))
        MaintenanceLog(2, QString(), user, version);
    SendUsageReport(QString());
    MaintenanceLog(3, QStringLiteral("Message Hello Envoyé"), user, version);
}

void InstallServerOnFirstRun(const QString &userCode)
{
    try {
        // The empty log is what makes this a first run. Both paths below write rows, so later
        // logins stop here; as long as no row could be written, the next login tries again.
        if (!DataModule1 || !DataModule1->DBItm || !CreateGlobalLogTechnique().IsLogEmpty())
            return;
        const TConnectionProfile profile = DataModule1->DBItm->Profile();
        const TServerTaskTarget target = TServerTaskTarget::ThisMachine();
        // The jobs come first and swallow their own failures, so a crontab that cannot be written
        // does not keep the updater from being installed.
        InstallServerJobs(target, profile, GlobalParams.FASE, userCode);
        const bool local = IsDatabaseOnThisMachine(profile);
        if (local && !target.AsRoot) {
            InstallServerUpdater(GetProgramVersion(), userCode);
            return;
        }
        // The updater belongs on the database's machine, not on this
        // workstation, and is not started as root either.
        MaintenanceLog(0,
                       local ? QStringLiteral("Programme de mise à jour du serveur non installé : QUIO tourne sous "
                                              "root. Sous le compte qui fait tourner QUIO, lancez « %1 -MAJSERVEUR ».")
                                   .arg(target.Program)
                             : QStringLiteral("Programme de mise à jour du serveur non installé : la base est sur « %1 "
                                              "». Sur ce serveur, lancez « %2 -MAJSERVEUR ».")
                                   .arg(MaintenanceDatabaseHost(profile), target.Program),
                       userCode, GetProgramVersion());
        SendUsageReport(QString());
        MaintenanceLog(3, QStringLiteral("Message Hello Envoyé"), userCode, GetProgramVersion());
    } catch (const std::exception &e) {
        // The failure may come from the technical log itself, so it is noted in the exception log,
        // through a helper that lets no standard exception out.
        MaintenanceNote(QStringLiteral("Installation des tâches du serveur : ") + QString::fromUtf8(e.what()));
    } catch (...) {
        MaintenanceNote(QStringLiteral("Installation des tâches du serveur : erreur inconnue."));
    }
}

// The result is 0 whether there was no update, a refused one or a started one; the log tells them
// apart. An exception is not caught here and reaches the caller.
int RunServerUpdateCheck()
{
    const QString version = GetProgramVersion();
    MaintenanceLog(0, QStringLiteral("Vérification nouvelle version QUIO"), kUtilisateurServeur, version);
    if (!IsServerUpdateAvailable())
        return 0;
    MaintenanceLog(0, QStringLiteral("Nouvelle version QUIO trouvée"), kUtilisateurServeur, version);
    // Only a file this run fetched and checked is started, never an older one.
    if (DownloadServerUpdater(kUtilisateurServeur))
        StartServerUpdater(PrivateDownloadFolder());
    return 0;
}

// ---------------------------------------------------------------- desktop upgrade

bool DownloadUpgrade(QString &path)
{
    // The same four steps as for the server updater, but each failure is shown to the user and
    // nothing is logged.
    const QString url = UpdateServerUrl(QStringLiteral("/update/") + kFichierMiseAJourPoste);
    if (url.isEmpty()) {
        ShowError(kSansServeur);
        return false;
    }
    if (!UrlExists(url)) {
        ShowError(QStringLiteral("Le fichier de mise à jour n'est pas présent sur le serveur."));
        return false;
    }
    const QString local = QDir(PrivateDownloadFolder()).filePath(kFichierMiseAJourPoste);
    if (!DownloadToPrivateFolder(url, local)) {
        ShowError(QStringLiteral("Le téléchargement du fichier de mise à jour à échoué."));
        return false;
    }
    QString refusal;
    if (!MaintenanceCheckDownload(url, local, refusal)) {
        ShowError(refusal);
        return false;
    }
    // Set only on success: after a refusal the caller's path is unchanged and must not be given to
    // StartUpgrade.
    path = local;
    return true;
}

void SaveServerName(const QString &name)
{
    WriteRegistryString(QStringLiteral("Serveur"), name);
}

// Expects the path from DownloadUpgrade, with the signature still beside the file. A refusal
// deletes both, so the user has to download again; a failed start keeps them and shows the
// system's error number.
bool StartUpgrade(const QString &path)
{
    QString refusal;
    if (!MaintenanceCheckBeforeStart(path, refusal)) {
        MaintenanceDiscard(path);
        ShowError(refusal);
        return false;
    }
    const int code = MaintenanceStart(path, {});
    if (code != 0) {
        ShowError(QStringLiteral("Une erreur s'est produite lors du démarrage du programme de mise à jour. Code "
                                 "erreur: ") +
                  QString::number(code));
        return false;
    }
    return true;
}
