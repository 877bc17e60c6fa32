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
};

CommSettings ReadCommSettings();

// One line in the trace, when one is configured. Callers never pass a
// password, a message body or a card datum.
void CommTrace(const CommSettings &settings, const QString &line);
