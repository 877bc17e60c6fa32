/*
 * Loads and saves the connection profile of a database alias through QSettings, and turns a failed
 * connection into one French line naming the cause. Reading and writing use the same group and key
 * names, so a key renamed on one side must be renamed on the other. The failure side branches on
 * the profile's kind, then tests what the disk or the network shows before falling back on the
 * stage reached and finally on the driver's own text. The first test that matches gives the
 * answer, so the order of the tests is part of the result. The PostgreSQL path can block its
 * caller, since the name lookup and the port probe are synchronous.
 */
#include "core/ConnectionSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpSocket>

namespace {
// Compared with an upper-cased alias, so this text must itself stay in upper case or the default
// database would no longer be recognised.
const QString kDefaultAlias = QStringLiteral("QUIO");
// Long enough for a server across a slow network; the connection has already
// failed, so this wait only delays the explanation.
constexpr int kPortProbeMs = 3000;

// Upper-casing makes "quio" and "QUIO" share one group; both loading and saving go through here,
// so they agree on the spelling.
QString Group(const QString &alias)
{
    return QStringLiteral("Connexions/") + alias.toUpper();
}

// A hand-written "Options=a,b" reaches QSettings as a list: the commas belong
// to the options (options='-c search_path=a,b').
QString SettingsText(const QVariant &value)
{
    // toString() on a list of several items gives an empty string, so the list has to be joined
    // again with the commas that QSettings split on.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString CauseQuoted(const QString &name)
{
    return QStringLiteral("« ") + name + QStringLiteral(" »");
}

QString CauseLine(const QString &text)
{
    return QStringLiteral("Cause : ") + text;
}

bool CauseMessageHas(const QString &message, std::initializer_list<const char *> fragments)
{
    // One matching fragment is enough. The fragments are decoded as UTF-8 because the French ones
    // contain accents and guillemets.
    for (const char *f : fragments)
        if (message.contains(QString::fromUtf8(f), Qt::CaseInsensitive))
            return true;
    return false;
}

// Explains a SQLite failure by going from the folder to the file, then to its content, its write
// access and the stage. Each test relies on the earlier ones having passed: the header is read
// only once the file is known to exist and to be readable.
QString SqliteCause(const TConnectionProfile &p, TConnectStage stage, const QString &message)
{
    if (p.path.isEmpty())
        return CauseLine(QStringLiteral("le profil de connexion n'indique aucun fichier de base de données."));
    // For "/data/quio.db" the folder examined is "/data". A relative path is resolved against the
    // current directory, so the message then shows a full folder name.
    const QFileInfo file(p.path);
    const QFileInfo folder(file.absolutePath());
    // Tested before the file, because a missing folder also makes the file missing and the folder
    // is the more useful thing to name.
    if (!folder.exists())
        return CauseLine(QStringLiteral("le dossier %1 n'existe pas.").arg(CauseQuoted(folder.filePath())));
    if (file.isDir())
        return CauseLine(QStringLiteral("%1 est un dossier, pas un fichier de base de données.")
                             .arg(CauseQuoted(file.filePath())));
    if (!file.exists()) {
        // A read-only folder explains a missing file only when the connection was meant to create
        // it; otherwise the absence itself is the cause.
        if (p.createIfMissing && !folder.isWritable())
            return CauseLine(QStringLiteral("le dossier %1 est en lecture seule : la base de données ne peut "
                                            "pas y être créée.")
                                 .arg(CauseQuoted(folder.filePath())));
        return CauseLine(QStringLiteral("le fichier %1 n'existe pas.").arg(CauseQuoted(file.filePath())));
    }
    if (!file.isReadable())
        return CauseLine(QStringLiteral("le fichier %1 n'est pas lisible (droits d'accès).")
                             .arg(CauseQuoted(file.filePath())));
    QFile f(p.path);
    // A SQLite file starts with 16 bytes: the 15 visible characters and a zero byte, which the
    // explicit length of 16 keeps in the comparison. An empty file is let through, since SQLite
    // accepts it as a new database. If the file can't be opened here, the test is skipped and the
    // later ones decide.
    if (f.size() > 0 && f.open(QIODevice::ReadOnly) && f.read(16) != QByteArray("SQLite format 3", 16))
        return CauseLine(QStringLiteral("le fichier %1 n'est pas une base de données QUIO (fichier endommagé "
                                        "ou d'un autre programme).")
                             .arg(CauseQuoted(file.filePath())));
    // SQLite writes its journal beside the file.
    if (!folder.isWritable())
        return CauseLine(QStringLiteral("le dossier %1 est en lecture seule : QUIO ne peut pas y modifier la "
                                        "base de données.")
                             .arg(CauseQuoted(folder.filePath())));
    if (!file.isWritable())
        return CauseLine(QStringLiteral("le fichier %1 est en lecture seule.").arg(CauseQuoted(file.filePath())));
    // The stage is looked at only after the access rights, so an upgrade stopped by a read-only
    // file is reported as read-only rather than as a failed upgrade.
    if (stage == TConnectStage::Upgrade)
        return CauseLine(QStringLiteral("le fichier %1 est ouvert, mais la mise à jour de ses tables a échoué.")
                             .arg(CauseQuoted(file.filePath())));
    if (stage == TConnectStage::Parameters)
        return CauseLine(QStringLiteral("le fichier %1 est ouvert, mais la lecture des paramètres (PARAM) a "
                                        "échoué.")
                             .arg(CauseQuoted(file.filePath())));
    // simplified() folds line breaks and runs of spaces so the cause stays on one line. Passing
    // both values to a single arg() keeps a "%1" inside the path or the message from being
    // replaced in turn.
    return CauseLine(QStringLiteral("le fichier %1 n'a pas pu être ouvert : %2")
                         .arg(CauseQuoted(file.filePath()), message.simplified()));
}

// What the name server and the port say, before reading the server's message:
// those texts depend on the server's language. Empty when both answer.
QString PostgresReachCause(const TConnectionProfile &p)
{
    // A service file or a list of hosts: libpq alone knows where it went.
    if (p.host.contains(QLatin1Char(',')) || (p.host.isEmpty() && !p.service.isEmpty()))
        return QString();
    // A port of 0 or below means none was given and becomes 5432, the usual PostgreSQL port.
    const quint16 port = static_cast<quint16>(p.port > 0 ? p.port : 5432);
    // libpq takes a host that begins with a slash as the folder of a Unix socket, so neither case
    // here goes through the name server or a TCP port.
    if (p.host.isEmpty() || p.host.startsWith(QLatin1Char('/'))) {
        const QString folder = p.host.isEmpty() ? QStringLiteral("/var/run/postgresql") : p.host;
        // With no host and port 5432 this gives "/var/run/postgresql/.s.PGSQL.5432". Only the
        // presence of that file is checked; no connection is tried on it.
        const QString socket = QDir(folder).filePath(QStringLiteral(".s.PGSQL.%1").arg(port));
        if (!QFileInfo::exists(socket))
            return CauseLine(QStringLiteral("aucun serveur PostgreSQL n'écoute sur cette machine (le fichier de "
                                            "communication %1 est absent).")
                                 .arg(CauseQuoted(socket)));
        return QString();
    }
    QHostAddress address;
    // A numeric address parses here and skips the name lookup; only real names are sent to the
    // name server, which blocks until it replies.
    if (!address.setAddress(p.host)) {
        const QHostInfo info = QHostInfo::fromName(p.host);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            return CauseLine(QStringLiteral("le nom du serveur %1 est inconnu (le service de noms ne le trouve "
                                            "pas).")
                                 .arg(CauseQuoted(p.host)));
    }
    QTcpSocket socket;
    socket.connectToHost(p.host, port);
    // Works without an event loop, at the price of blocking for up to 3 seconds. An open port
    // proves only that something listens there, so the empty result sends the caller on to the
    // server's message.
    if (socket.waitForConnected(kPortProbeMs)) {
        socket.abort();
        return QString();
    }
    // A refusal means the machine replied but nothing accepts on that port. Other errors,
    // including the timeout, fall to the vaguer text below.
    if (socket.error() == QAbstractSocket::ConnectionRefusedError)
        return CauseLine(QStringLiteral("le serveur %1 refuse les connexions sur le port %2 (PostgreSQL arrêté "
                                        "ou port fermé).")
                             .arg(CauseQuoted(p.host))
                             .arg(port));
    return CauseLine(QStringLiteral("le serveur %1 ne répond pas sur le port %2 (machine éteinte, réseau ou "
                                    "pare-feu).")
                         .arg(CauseQuoted(p.host))
                         .arg(port));
}

// Explains a PostgreSQL failure from the network first, then from fragments of the message, then
// from the stage. Specific fragments come before general ones, so moving a test can change the
// cause shown.
QString PostgresCause(const TConnectionProfile &p, const QString &login, TConnectStage stage,
                      const QString &message)
{
    const QString server = CauseQuoted(p.host.isEmpty() ? QStringLiteral("localhost") : p.host);
    // At the later stages the session was already open, so probing the host again would only cost
    // time.
    if (stage == TConnectStage::Open) {
        const QString reach = PostgresReachCause(p);
        if (!reach.isEmpty())
            return reach;
    }
    // The server's texts, in English or in French (its lc_messages).
    if (CauseMessageHas(message, {"does not exist", "n'existe pas"})) {
        // The fragments stop right after the opening quote, so any role name matches. A message
        // such as 'relation "x" does not exist' fits neither this test nor the database one and
        // goes on to the tests below. The login passed in is shown in preference to the profile's
        // user.
        if (CauseMessageHas(message, {"role \"", "rôle «"}))
            return CauseLine(QStringLiteral("l'utilisateur %1 n'existe pas sur le serveur %2.")
                                 .arg(CauseQuoted(login.isEmpty() ? p.user : login), server));
        if (CauseMessageHas(message, {"database \"", "base de données «"}))
            return CauseLine(QStringLiteral("la base de données %1 n'existe pas sur le serveur %2.")
                                 .arg(CauseQuoted(p.database), server));
    }
    if (CauseMessageHas(message, {"password authentication failed", "no password supplied",
                             "authentification par mot de passe", "aucun mot de passe"}))
        return CauseLine(QStringLiteral("le mot de passe de l'utilisateur %1 est absent ou refusé (fichier "
                                        "~/.pgpass, fichier de service ou PGPASSWORD).")
                             .arg(CauseQuoted(login.isEmpty() ? p.user : login)));
    // Must come before the SSL tests: PostgreSQL's pg_hba.conf refusal can itself mention SSL, and
    // would otherwise be reported as a certificate problem.
    if (CauseMessageHas(message, {"pg_hba.conf"}))
        return CauseLine(QStringLiteral("le serveur %1 n'autorise pas cette machine ou cet utilisateur "
                                        "(pg_hba.conf).")
                             .arg(server));
    // Must precede the next test, whose bare "SSL" fragment would match this message too.
    if (CauseMessageHas(message, {"does not support SSL", "ne supporte pas SSL"}))
        return CauseLine(QStringLiteral("le serveur %1 n'accepte pas les connexions chiffrées (SSL) que le "
                                        "profil exige (Options : sslmode).")
                             .arg(server));
    if (CauseMessageHas(message, {"certificate", "certificat", "SSL"}))
        return CauseLine(QStringLiteral("la connexion chiffrée au serveur %1 a échoué (certificat : voir "
                                        "sslmode et sslrootcert dans Options) : %2")
                             .arg(server, message.simplified()));
    if (CauseMessageHas(message, {"permission denied", "droit refusé"}))
        return CauseLine(QStringLiteral("l'utilisateur %1 n'a pas les droits nécessaires sur la base %2.")
                             .arg(CauseQuoted(login.isEmpty() ? p.user : login), CauseQuoted(p.database)));
    if (stage == TConnectStage::Upgrade)
        return CauseLine(QStringLiteral("la base %1 est ouverte, mais la mise à jour de ses tables a échoué.")
                             .arg(CauseQuoted(p.database)));
    if (stage == TConnectStage::Parameters)
        return CauseLine(QStringLiteral("la base %1 est ouverte, mais la lecture des paramètres (PARAM) a "
                                        "échoué.")
                             .arg(CauseQuoted(p.database)));
    // Nothing matched, so the server's text is shown as it came, reduced to one line.
    return CauseLine(QStringLiteral("le serveur %1 a refusé la connexion : %2").arg(server, message.simplified()));
}
} // namespace

// Only builds the path and creates nothing. The folder depends on the organisation and application
// names given to Qt, so these must be set before the call.
QString DefaultDatabaseFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("quio.db"));
}

// Builds a profile from the alias's settings group. An unknown or missing driver name is treated
// as SQLite, so an alias that was not configured gives a SQLite profile with an empty path, unless
// it is the default one.
TAliasProfile ProfileForAlias(const QString &alias)
{
    TAliasProfile out;
    QSettings settings;
    settings.beginGroup(Group(alias));
    const QString driver = settings.value(QStringLiteral("Pilote")).toString().toUpper();
    if (driver == QLatin1String("POSTGRESQL")) {
        out.profile.kind = SqlDialect::Kind::PostgreSQL;
        out.profile.host = settings.value(QStringLiteral("Serveur")).toString();
        // The default applies only when the key is absent. Text that is not a number gives 0,
        // which the port probe reads as 5432.
        out.profile.port = settings.value(QStringLiteral("Port"), 5432).toInt();
        // A key saved as empty stays empty; "quio" is used only when the key does not exist.
        out.profile.database = settings.value(QStringLiteral("Base"), QStringLiteral("quio")).toString();
        out.profile.user = settings.value(QStringLiteral("Utilisateur")).toString();
        out.profile.service = settings.value(QStringLiteral("Service")).toString();
        out.profile.options = SettingsText(settings.value(QStringLiteral("Options"))).trimmed();
        out.alternativeUser = settings.value(QStringLiteral("UtilisateurAlternatif")).toString();
    } else {
        out.profile.kind = SqlDialect::Kind::SQLite;
        out.profile.path = settings.value(QStringLiteral("Fichier")).toString();
        // Only the default alias may fall back on the embedded file, and only there is creation
        // requested. Another alias without a file keeps its empty path, which SqliteCause reports.
        if (out.profile.path.isEmpty() && alias.toUpper() == kDefaultAlias) {
            out.profile.path = DefaultDatabaseFile();
            out.profile.createIfMissing = true;
        }
    }
    return out;
}

void SaveProfileForAlias(const QString &alias, const TAliasProfile &p)
{
    QSettings settings;
    // Clears the whole group first, so an alias moved from PostgreSQL to SQLite does not keep its
    // old server keys.
    settings.remove(Group(alias));
    settings.beginGroup(Group(alias));
    if (p.profile.kind == SqlDialect::Kind::PostgreSQL) {
        settings.setValue(QStringLiteral("Pilote"), QStringLiteral("POSTGRESQL"));
        settings.setValue(QStringLiteral("Serveur"), p.profile.host);
        settings.setValue(QStringLiteral("Port"), p.profile.port);
        settings.setValue(QStringLiteral("Base"), p.profile.database);
        settings.setValue(QStringLiteral("Utilisateur"), p.profile.user);
        settings.setValue(QStringLiteral("UtilisateurAlternatif"), p.alternativeUser);
        settings.setValue(QStringLiteral("Service"), p.profile.service);
        settings.setValue(QStringLiteral("Options"), p.profile.options);
    } else {
        settings.setValue(QStringLiteral("Pilote"), QStringLiteral("SQLITE"));
        // An empty path is written as empty; for the default alias the next load turns it back
        // into the embedded file.
        settings.setValue(QStringLiteral("Fichier"), p.profile.path);
    }
}

// Chooses the explanation by driver. The login matters only for PostgreSQL, since a SQLite file
// has no roles.
QString ConnectionFailureCause(const TConnectionProfile &profile, const QString &login, TConnectStage stage,
                               const QString &message)
{
    if (profile.kind == SqlDialect::Kind::SQLite)
        return SqliteCause(profile, stage, message);
    return PostgresCause(profile, login, stage, message);
}
