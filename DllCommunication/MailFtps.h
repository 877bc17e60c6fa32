#pragma once

#include <QString>

// SMTP and FTPS over libcurl. The peer's certificate is always checked
// (chain and host name) against the system's CAs or the configured CA file;
// only the explicit setting Tls/NoVerify turns that off, and the trace says so.

struct MailRequest
{
    QString server;
    QString userName;
    QString password;
    int port = 0;      // 0 or less: 25
    int security = 0;  // 1 STARTTLS, 2 TLS from the first byte, other: none
    QString subject;
    QString fromName;
    QString fromAddress;
    QString recipients;    // "To"
    QString bccRecipients; // envelope only
    QString textBody;
    QString htmlBody;
    QString attachment; // a path, or empty
};

// 0 sent; 1 with *error "SMTP.Open : ..." (connection, TLS, authentication)
// or "SMTP.Send : ..." (the message or its addresses).
int SendMailMessage(const MailRequest &request, QString *error);

// "OK" or "Erreur : ...". The local path is localFolder immediately followed
// by fileName: no separator is added.
QString FtpsPutFile(const QString &server, const QString &userName, const QString &password,
                    const QString &localFolder, const QString &fileName, const QString &remoteFolder, int port);
