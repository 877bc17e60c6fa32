#pragma once

#include <QString>
#include <QStringList>

// The library's own settings, read afresh at each call (the exports keep no
// state): QSettings of "Valdurix"/"QuioCommunication", or the INI file named
// by QUIO_COMM_SETTINGS (tests). Nothing secret is kept here.
struct CommSettings
{
    // ---- Mail, FTPS and conversions
    // Certificates trusted for SMTP and FTPS besides none: empty uses the
    // system's CAs ("Tls/CaFile").
    QString caFile;
    // The explicit opt-out of certificate checks ("Tls/NoVerify"); written
    // to the trace at each use.
    bool tlsNoVerify = false;
    // Seconds ("Reseau/DelaiConnexion", "Reseau/DelaiTotal").
    int connectTimeout = 30;
    int transferTimeout = 300;
    // The trace: a file lines are appended to ("Trace/Fichier"; empty: none)
    // and whether the protocol dialogue goes there too ("Trace/Protocole").
    // It holds pupils' names: see CommTrace for where and how it is opened.
    QString traceFile;
    bool traceProtocol = false;

    // ---- Identity cards and phone
    // The PKCS#11 module read by dlopen ("Eid/Module"): a bare name is looked
    // up by the system's loader, a path is taken as it is.
    QString eidModule = QStringLiteral("opensc-pkcs11.so");
    // The scanning phone's model and the storages searched for its
    // Documents/KestraScan folder, in order ("Telephone/Modele",
    // "Telephone/Stockages", a comma-separated list).
    QString phoneModel = QStringLiteral("EA630");
    QStringList phoneStorages = {QStringLiteral("s10001"), QStringLiteral("s20001"), QStringLiteral("s30001")};

    // ---- SMS gateways, Spryng, delivery reports, meal service
    // Hosts as scheme://host[:port] ("Sms/HoteOVH", "Sms/HoteExtraPro",
    // "Spryng/Hote", "Spryng/HoteRelais", "Repas/HotePhotos"). A plain http://
    // host is refused unless "Reseau/HttpClairPermis" is set, and then traced.
    QString ovhHost = QStringLiteral("https://www.ovh.com");
    QString extraProHost = QStringLiteral("https://www.sms-extrapro.com");
    QString spryngHost = QStringLiteral("https://rest.spryngsms.com");
    QString relayHost = QStringLiteral("https://sms.lumeval.be");
    QString photoHost = QStringLiteral("https://api.lumeval.be");
    bool plainHttpAllowed = false;
    // Keys handed over by the maker at installation, never built in
    // ("Spryng/CleAcces", "Spryng/JetonMaitre", "Repas/CleApi").
    QString relayAccessKey;
    QString spryngMasterToken;
    QString mealApiKey;
    // host:port opened by LMVCheckInternetTCP ("Repas/TestInternet").
    QString internetProbe = QStringLiteral("1.1.1.1:80");
};

CommSettings ReadCommSettings();

// One line in the trace, when one is configured. Callers never pass a
// password, a message body or a card datum. The file is owner-only (0600);
// an existing one is written only when it is a plain file of the user's,
// never through a link. A new one is made only in a folder nobody else can
// write (missing folders made 0700); a bare or relative name, or a new file
// asked for in a shared folder such as /tmp, goes to the private folder.
void CommTrace(const CommSettings &settings, const QString &line);

// $XDG_STATE_HOME/QuioCommunication (~/.local/state/... without it), 0700.
QString CommPrivateTraceFolder();
