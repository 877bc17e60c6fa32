#include "DllCommunication/CommSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::unique_ptr<QSettings> OpenCommSettingsStore()
{
    const QByteArray file = qgetenv("QUIO_COMM_SETTINGS");
    if (!file.isEmpty())
        return std::make_unique<QSettings>(QString::fromLocal8Bit(file), QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Valdurix"), QStringLiteral("QuioCommunication"));
}

int PositiveSeconds(const QSettings &s, const QString &key, int fallback)
{
    bool ok = false;
    const int v = s.value(key).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}
} // namespace

CommSettings ReadCommSettings()
{
    const std::unique_ptr<QSettings> s = OpenCommSettingsStore();
    CommSettings c;
    // ---- Mail, FTPS and conversions
    c.caFile = s->value(QStringLiteral("Tls/CaFile")).toString();
    c.tlsNoVerify = s->value(QStringLiteral("Tls/NoVerify"), false).toBool();
    c.connectTimeout = PositiveSeconds(*s, QStringLiteral("Reseau/DelaiConnexion"), c.connectTimeout);
    c.transferTimeout = PositiveSeconds(*s, QStringLiteral("Reseau/DelaiTotal"), c.transferTimeout);
    c.traceFile = s->value(QStringLiteral("Trace/Fichier")).toString();
    c.traceProtocol = s->value(QStringLiteral("Trace/Protocole"), false).toBool();

    // ---- Identity cards and phone
    const QString module = s->value(QStringLiteral("Eid/Module")).toString().trimmed();
    if (!module.isEmpty())
        c.eidModule = module;
    const QString model = s->value(QStringLiteral("Telephone/Modele")).toString().trimmed();
    if (!model.isEmpty())
        c.phoneModel = model;
    QStringList storages;
    // An INI list comes back as a string list, a plain value as one text.
    for (const QString &part : s->value(QStringLiteral("Telephone/Stockages")).toStringList())
        for (const QString &piece : part.split(QLatin1Char(',')))
            if (!piece.trimmed().isEmpty())
                storages.append(piece.trimmed());
    if (!storages.isEmpty())
        c.phoneStorages = storages;

    // ---- SMS gateways, Spryng, delivery reports, meal service
    const auto text = [&](const char *key, QString &target) {
        const QString v = s->value(QLatin1String(key)).toString().trimmed();
        if (!v.isEmpty())
            target = v;
    };
    text("Sms/HoteOVH", c.ovhHost);
    text("Sms/HoteExtraPro", c.extraProHost);
    text("Spryng/Hote", c.spryngHost);
    text("Spryng/HoteRelais", c.relayHost);
    text("Repas/HotePhotos", c.photoHost);
    text("Spryng/CleAcces", c.relayAccessKey);
    text("Spryng/JetonMaitre", c.spryngMasterToken);
    text("Repas/CleApi", c.mealApiKey);
    text("Repas/TestInternet", c.internetProbe);
    c.plainHttpAllowed = s->value(QStringLiteral("Reseau/HttpClairPermis"), false).toBool();
    return c;
}

QString CommPrivateTraceFolder()
{
    QString state = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/QuioCommunication");
}

namespace {
// A link in the folder's path is followed only when the user or root made it.
bool CommTrustedPath(const QByteArray &folder)
{
    for (qsizetype i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder.at(i) != '/')
            continue;
        struct stat st;
        if (::lstat(folder.left(i).constData(), &st) != 0)
            return errno == ENOENT;
        if (S_ISLNK(st.st_mode) && st.st_uid != 0 && st.st_uid != ::geteuid())
            return false;
    }
    return true;
}

// Missing levels are made 0700.
bool CommMakeFolders(const QByteArray &folder)
{
    struct stat st;
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (errno != ENOENT)
        return false;
    const qsizetype slash = folder.lastIndexOf('/');
    if (slash > 0 && !CommMakeFolders(folder.left(slash)))
        return false;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

// A folder new files may be made in: ours, and nobody else writes in it.
bool CommUsableFolder(const QByteArray &folder, bool makePrivate)
{
    if (!CommTrustedPath(folder) || !CommMakeFolders(folder))
        return false;
    struct stat st;
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 022) != 0)
        return false;
    // The library's own folder is kept owner-only whatever made it.
    return !makePrivate || (st.st_mode & 077) == 0 || ::chmod(folder.constData(), 0700) == 0;
}

// A trace file already there is used only when it is a plain file of ours,
// with no other name: neither a link nor a file planted by someone else is
// ever written through.
int CommOpenExistingTrace(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
        ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

int CommCreateTrace(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY |
                                                O_CLOEXEC,
                          0600);
    if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The configured file when it is the user's own or can be made in a folder
// only the user writes; a bare or relative name, or a new file in a shared
// folder (/tmp), goes to the private folder instead, under its name.
int CommOpenTrace(const QString &configured)
{
    const QString privateFolder = CommPrivateTraceFolder();
    const QString wanted = QDir::cleanPath(QDir::isAbsolutePath(configured)
                                               ? configured
                                               : privateFolder + QLatin1Char('/') + configured);
    const QByteArray path = QFile::encodeName(wanted);
    int fd = CommOpenExistingTrace(path);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    const QString folder = QFileInfo(wanted).path();
    if (CommUsableFolder(QFile::encodeName(folder), folder == privateFolder)) {
        fd = CommCreateTrace(path);
        if (fd >= 0 || errno != EEXIST)
            return fd;
        return CommOpenExistingTrace(path);
    }
    if (folder == privateFolder || !CommUsableFolder(QFile::encodeName(privateFolder), true))
        return -1;
    const QByteArray moved = QFile::encodeName(privateFolder + QLatin1Char('/') + QFileInfo(wanted).fileName());
    fd = CommOpenExistingTrace(moved);
    if (fd < 0 && errno == ENOENT)
        fd = CommCreateTrace(moved);
    return fd;
}
} // namespace

void CommTrace(const CommSettings &settings, const QString &line)
{
    if (settings.traceFile.isEmpty())
        return;
    const int fd = CommOpenTrace(settings.traceFile);
    if (fd < 0)
        return;
    const QByteArray bytes =
        QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' ' + line.toUtf8() + '\n';
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
}
