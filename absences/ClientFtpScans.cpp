/*
 * Synchronous FTP exchanges for the scan folder, built on one libcurl easy handle. Connecte must
 * succeed first: it validates the host, fixes the URL base and proves the login with a listing,
 * and the other transfer methods refuse to work until it has. The current folder exists only as
 * the list m_dossiers, from which Url builds encoded URLs and CheminDistant builds plain paths for
 * raw commands. Each exchange starts with Prepare, which resets the handle and sets login,
 * timeouts and TLS again. Listings and commands pass through Execute, while downloads and uploads
 * run their own transfer with a local file as source or target.
 */
#include "absences/ClientFtpScans.h"

#include "core/GlobalRecords.h"
#include "core/base/TraceLogs.h"
#include "platform/TDatabase.h"
#include "core/TBaseClasse.h"

#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QUrl>

#include <curl/curl.h>

namespace {

// Gathers a listing in memory. libcurl treats a return value other than the size received as a
// write error, so the full size is returned.
size_t EcritTamponFtp(char *data, size_t size, size_t n, void *user)
{
    static_cast<QByteArray *>(user)->append(data, static_cast<qsizetype>(size * n));
    return size * n;
}

// Writes a download block by block. A short or failed write returns 0, which makes libcurl stop
// the transfer with an error instead of going on with a truncated file.
size_t EcritFichierFtp(char *data, size_t size, size_t n, void *user)
{
    auto *f = static_cast<QSaveFile *>(user);
    return f->write(data, static_cast<qint64>(size * n)) == static_cast<qint64>(size * n) ? size * n : 0;
}

// Feeds an upload. Returning 0 tells libcurl that the file is finished, so a read error (-1) has
// to become the abort code rather than be cast to a huge size.
size_t LitFichierFtp(char *data, size_t size, size_t n, void *user)
{
    const qint64 lu = static_cast<QFile *>(user)->read(data, static_cast<qint64>(size * n));
    return lu < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(lu);
}

} // namespace

// Names end up in raw MKD and DELE lines as well as in URLs. A CR or LF would end the command
// early and a slash would address another folder: "a/b" is refused, "scan 1.pdf" passes.
bool NomDistantSur(const QString &nom)
{
    if (nom.isEmpty() || nom == QLatin1String(".") || nom == QLatin1String(".."))
        return false;
    for (QChar c : nom)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

bool FtpClairAutorise()
{
    // Any database failure counts as "not allowed", as does a missing row, so an unreadable
    // setting leaves TLS mandatory.
    try {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(QStringLiteral("SCAN_FTP_C"));
        q.Open();
        return !q.Eof() && q.Fields(0).AsString().trimmed() == QLatin1String("1");
    } catch (...) {
        return false;
    }
}

TConfigFtpScans ConfigFtpScans()
{
    TConfigFtpScans c;
    // Only the host is trimmed; spaces in the user name or password may be significant and stay.
    c.hote = GlobalParams.SCAN_FTP_A.trimmed();
    c.utilisateur = GlobalParams.SCAN_FTP_U;
    c.motDePasse = GlobalParams.SCAN_FTP_P;
    c.plainAutorise = FtpClairAutorise();
    return c;
}

// Keeps the libcurl types out of the header. base and implicite are set by Connecte before the
// first transfer, since Url and Prepare read them.
struct TClientFtpScans::Impl
{
    CURL *curl = nullptr;
    QByteArray base; // scheme://host:port
    bool implicite = false;
    ~Impl()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

TClientFtpScans::TClientFtpScans(TConfigFtpScans config) : m_impl(std::make_unique<Impl>()), m_config(std::move(config))
{
}

// Defined here because unique_ptr can delete Impl only where the type is complete.
TClientFtpScans::~TClientFtpScans() = default;

// Each component is percent-encoded separately so that the slashes between them survive: folder "A
// b" and name "x#1.pdf" give base/A%20b/x%231.pdf. Without a name the URL ends with a slash, which
// libcurl takes as a folder to list.
QByteArray TClientFtpScans::Url(const QString &nom) const
{
    QByteArray chemin = "/";
    for (const QString &d : m_dossiers)
        chemin += QUrl::toPercentEncoding(d) + '/';
    if (!nom.isEmpty())
        chemin += QUrl::toPercentEncoding(nom);
    return m_impl->base + chemin;
}

void TClientFtpScans::Prepare(const QByteArray &url, char *erreur)
{
    CURL *h = m_impl->curl;
    // The reset drops the options of the previous operation (upload, quoted commands, no body) but
    // keeps the open connection for reuse. Options set before Prepare are therefore lost; callers
    // add theirs afterwards.
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erreur);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // libcurl keeps its own copies of the texts.
    curl_easy_setopt(h, CURLOPT_USERNAME, m_config.utilisateur.toUtf8().constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, m_config.motDePasse.toUtf8().constData());
    // Seconds: 20 to connect, then at most 600 for the whole operation, transfer included.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 600L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Sends the folder path in a single CWD instead of one per component.
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L); // image mode
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     long(!m_config.plainAutorise || m_impl->implicite ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    // With no file configured, libcurl keeps its default authorities.
    const QByteArray ca = QFile::encodeName(QSettings().value(QStringLiteral("Deploiement/FichierCA")).toString());
    if (!ca.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
}

QString TClientFtpScans::CheminDistant(const QString &nom) const
{
    // Quoted commands run in the login folder (see Execute).
    return (m_dossiers + QStringList{nom}).join(QLatin1Char('/'));
}

// With liste, fetches the names, and a null corps merely checks that the folder can be reached.
// Without liste and with a null corps, only the quoted commands matter and no data is transferred.
bool TClientFtpScans::Execute(const QByteArray &url, const QStringList &commandes, bool liste, QByteArray *corps)
{
    CURL *h = m_impl->curl;
    char erreur[CURL_ERROR_SIZE] = {};
    Prepare(url, erreur);
    curl_slist *quote = nullptr;
    QList<QByteArray> textes;
    for (const QString &c : commandes) {
        textes.append(c.toUtf8());
        quote = curl_slist_append(quote, textes.last().constData());
    }
    if (quote) {
        curl_easy_setopt(h, CURLOPT_QUOTE, quote);
        // A reused connection keeps the folder of its last transfer: a
        // fresh one runs the commands in the login folder.
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    }
    QByteArray tampon;
    if (liste) {
        curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, EcritTamponFtp);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &tampon);
    } else if (!corps) {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    }
    const CURLcode code = curl_easy_perform(h);
    // libcurl refers to this list without copying it, so it can be freed only after the transfer.
    if (quote)
        curl_slist_free_all(quote);
    // The buffer holds the detailed reason when libcurl wrote one; otherwise the general text of
    // the code is used.
    if (code != CURLE_OK) {
        m_erreur = QStringLiteral("Échec de l'échange FTP : ") +
                   (erreur[0] ? QString::fromUtf8(erreur) : QString::fromUtf8(curl_easy_strerror(code)));
        return false;
    }
    if (liste && corps)
        *corps = tampon;
    m_erreur.clear();
    return true;
}

bool TClientFtpScans::Connecte()
{
    // State is cleared before any check, so a failed reconnection leaves the client disconnected
    // and back at the login folder.
    m_connecte = false;
    m_dossiers.clear();
    if (m_config.hote.isEmpty()) {
        m_erreur = QStringLiteral("Aucun serveur FTP n'est défini");
        return false;
    }
    QString hote = m_config.hote;
    QByteArray schema = "ftps://";
    m_impl->implicite = true;
    if (hote.startsWith(QLatin1String("ftps://"), Qt::CaseInsensitive)) {
        hote = hote.mid(7);
    } else if (hote.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) {
        hote = hote.mid(6);
        schema = "ftp://";
        m_impl->implicite = false;
    } else if (m_config.plainAutorise) {
        schema = "ftp://";
        m_impl->implicite = false;
    }
    while (hote.endsWith(QLatin1Char('/')))
        hote.chop(1);
    // After the trailing slashes are gone, a remaining slash would add a path to every URL, and an
    // "@" would be read as credentials. "srv:2121/" becomes "srv:2121" and is accepted.
    if (hote.isEmpty() || hote.contains(QLatin1Char('/')) || hote.contains(QLatin1Char('@'))) {
        m_erreur = QStringLiteral("Le serveur FTP indiqué n'est pas valide : ") + m_config.hote;
        return false;
    }
    m_impl->base = schema + hote.toUtf8();
    if (!m_impl->curl)
        m_impl->curl = curl_easy_init();
    if (!m_impl->curl) {
        m_erreur = QStringLiteral("Le client FTP n'a pas pu être créé");
        return false;
    }
    if (m_config.plainAutorise && !m_impl->implicite)
        WriteTraceLog(QStringLiteral("FTP des scanners : connexion à %1 sans chiffrement obligatoire (autorisé par "
                                     "l'école)")
                          .arg(hote));
    // Listing the login folder forces the connection, TLS and login to happen now; the names are
    // discarded.
    m_connecte = Execute(Url(), {}, true, nullptr);
    return m_connecte;
}

bool TClientFtpScans::ChangeDossier(const QString &dossier)
{
    if (!m_connecte || !NomDistantSur(dossier)) {
        m_erreur = QStringLiteral("Dossier distant refusé : ") + dossier;
        return false;
    }
    // Added before the test because Url reads m_dossiers, and removed again if the listing fails.
    m_dossiers.append(dossier);
    if (Execute(Url(), {}, true, nullptr))
        return true;
    m_dossiers.removeLast();
    return false;
}

bool TClientFtpScans::CreeDossier(const QString &dossier)
{
    if (!m_connecte || !NomDistantSur(dossier)) {
        m_erreur = QStringLiteral("Dossier distant refusé : ") + dossier;
        return false;
    }
    // The URL points at the login folder while the command carries the whole relative path. The
    // current folder does not change; entering the new one takes a ChangeDossier.
    return Execute(m_impl->base + '/', {QStringLiteral("MKD ") + CheminDistant(dossier)}, false, nullptr);
}

bool TClientFtpScans::Liste(QStringList &noms)
{
    noms.clear();
    if (!m_connecte)
        return false;
    QByteArray corps;
    if (!Execute(Url(), {}, true, &corps))
        return false;
    // Trimming removes the CR left by CRLF line ends. A name without a slash gives lastIndexOf -1,
    // so mid(0) keeps it whole.
    for (QByteArray ligne : corps.split('\n')) {
        ligne = ligne.trimmed();
        if (ligne.isEmpty())
            continue;
        QString nom = QString::fromUtf8(ligne);
        // Some servers answer with the folder in front of each name.
        nom = nom.mid(nom.lastIndexOf(QLatin1Char('/')) + 1);
        if (nom != QLatin1String(".") && nom != QLatin1String(".."))
            noms.append(nom);
    }
    return true;
}

bool TClientFtpScans::Telecharge(const QString &nom, const QString &fichierLocal)
{
    if (!m_connecte || !NomDistantSur(nom)) {
        m_erreur = QStringLiteral("Nom de fichier distant refusé : ") + nom;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed
    // download leaves an earlier local file intact.
    QSaveFile f(fichierLocal);
    if (!f.open(QIODevice::WriteOnly)) {
        m_erreur = QStringLiteral("Le fichier local ne peut être créé : ") + fichierLocal;
        return false;
    }
    CURL *h = m_impl->curl;
    const QByteArray url = Url(nom);
    char erreur[CURL_ERROR_SIZE] = {};
    Prepare(url, erreur);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, EcritFichierFtp);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &f);
    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        f.cancelWriting();
        m_erreur = QStringLiteral("Échec du téléchargement FTP : ") +
                   (erreur[0] ? QString::fromUtf8(erreur) : QString::fromUtf8(curl_easy_strerror(code)));
        return false;
    }
    return f.commit();
}

bool TClientFtpScans::Envoie(const QString &fichierLocal, const QString &nom)
{
    if (!m_connecte || !NomDistantSur(nom)) {
        m_erreur = QStringLiteral("Nom de fichier distant refusé : ") + nom;
        return false;
    }
    QFile f(fichierLocal);
    if (!f.open(QIODevice::ReadOnly)) {
        m_erreur = QStringLiteral("Le fichier local ne peut être lu : ") + fichierLocal;
        return false;
    }
    CURL *h = m_impl->curl;
    const QByteArray url = Url(nom);
    char erreur[CURL_ERROR_SIZE] = {};
    Prepare(url, erreur);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, LitFichierFtp);
    curl_easy_setopt(h, CURLOPT_READDATA, &f);
    // Announcing the size lets libcurl report an upload whose length turns out different.
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(f.size()));
    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        m_erreur = QStringLiteral("Échec de l'envoi FTP : ") +
                   (erreur[0] ? QString::fromUtf8(erreur) : QString::fromUtf8(curl_easy_strerror(code)));
        return false;
    }
    return true;
}

bool TClientFtpScans::Supprime(const QString &nom)
{
    if (!m_connecte || !NomDistantSur(nom)) {
        m_erreur = QStringLiteral("Nom de fichier distant refusé : ") + nom;
        return false;
    }
    return Execute(m_impl->base + '/', {QStringLiteral("DELE ") + CheminDistant(nom)}, false, nullptr);
}

// Closes the connection and forgets the folder. Connecte may be called again and then creates a
// new handle.
void TClientFtpScans::Quitte()
{
    if (m_impl->curl) {
        curl_easy_cleanup(m_impl->curl);
        m_impl->curl = nullptr;
    }
    m_connecte = false;
    m_dossiers.clear();
}
