#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// The FTP server of the scanning app and of the drop boxes (SCAN_FTP_A, _U,
// _P). Host: "name", "name:port" or "ftps://name[:port]" (implicit TLS, 990 by
// default), "ftp://name[:port]" (explicit TLS, AUTH TLS). TLS is required and
// the server's certificate checked against the system's authorities or the
// file of "Deploiement/FichierCA"; plain FTP only when the school allows it
// (`plainAutorise`), written to the trace at each connection.
struct TConfigFtpScans
{
    QString hote;
    QString utilisateur;
    QString motDePasse; // never logged
    bool plainAutorise = false;
};

// The school's setting that allows plain FTP ("1" in PARAM row SCAN_FTP_C)
// and the settings of the scan server.
bool FtpClairAutorise();
TConfigFtpScans ConfigFtpScans();

// A synchronous FTP client over libcurl: the operations of the scan
// exchanges, each on the current folder. Every call answers true or false;
// DerniereErreur gives the French reason of the last failure.
class TClientFtpScans
{
public:
    explicit TClientFtpScans(TConfigFtpScans config);
    ~TClientFtpScans();
    TClientFtpScans(const TClientFtpScans &) = delete;
    TClientFtpScans &operator=(const TClientFtpScans &) = delete;

    // Logs in at the login folder.
    bool Connecte();
    bool EstConnecte() const { return m_connecte; }
    // One folder below the current one; false (folder unchanged) when it
    // cannot be entered.
    bool ChangeDossier(const QString &dossier);
    bool CreeDossier(const QString &dossier);
    // The names of the current folder (NLST).
    bool Liste(QStringList &noms);
    bool Telecharge(const QString &nom, const QString &fichierLocal);
    bool Envoie(const QString &fichierLocal, const QString &nom);
    bool Supprime(const QString &nom);
    void Quitte();
    QString DerniereErreur() const { return m_erreur; }

private:
    struct Impl;
    void Prepare(const QByteArray &url, char *erreur);
    bool Execute(const QByteArray &url, const QStringList &commandes, bool liste, QByteArray *corps);
    QByteArray Url(const QString &nom = QString()) const;
    QString CheminDistant(const QString &nom) const;
    std::unique_ptr<Impl> m_impl;
    TConfigFtpScans m_config;
    QStringList m_dossiers; // below the login folder
    bool m_connecte = false;
    QString m_erreur;
};

// A remote name that can be used as one path component (no separator, no
// "." or "..", no control character).
bool NomDistantSur(const QString &nom);
