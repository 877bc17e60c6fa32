#pragma once

// The platform as the synchronisation tests meet it: an HTTPS server on
// 127.0.0.1, its certificate signed by the tests' own authority, that answers
// the execution service per action as scripted, keeps every upload and serves
// the files of /data/xml/. Each test starts its own on a free port; WEB_URL
// then holds "127.0.0.1:<port>", the name the certificate carries, so the
// peer is verified as on a school's site.

#include "core/base/TextRoutines.h"
#include "core/tests/http/LocalServers.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace fakeplatform {

struct Reponse
{
    int Status = 200;
    QByteArray Corps;
    int DelaiMs = 0;    // before answering (the client may give up first)
    bool Coupe = false; // the body is cut at half its announced length
};

// A platform reply as the execution service writes it.
inline QByteArray Statut(int code, const QByteArray &record = {})
{
    QByteArray r = "<result status_code = \"" + QByteArray::number(code) + "\"";
    if (!record.isNull())
        r += " record = \"" + record + "\"";
    return r + " />";
}

struct RequeteRecue
{
    QByteArray Methode;
    QByteArray Chemin; // without the query
    QByteArray Cible;  // as sent, query included
    QByteArray Entetes;
    QByteArray Corps;
    QHash<QString, QString> Query; // decoded as Windows-1252

    QString Action() const { return Query.value(QStringLiteral("action")); }
    QByteArray Entete(const QByteArray &nom) const
    {
        for (const QByteArray &ligne : Entetes.split('\n')) {
            const int c = ligne.indexOf(':');
            if (c > 0 && ligne.left(c).trimmed().toLower() == nom.toLower())
                return ligne.mid(c + 1).trimmed();
        }
        return {};
    }
};

class TFaussePlateforme
{
public:
    explicit TFaussePlateforme(const TestPki &pki)
    {
        std::signal(SIGPIPE, SIG_IGN);
        m_ctx = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_file(m_ctx, pki.CertFile().toLocal8Bit().constData(), SSL_FILETYPE_PEM) !=
                1 ||
            SSL_CTX_use_PrivateKey_file(m_ctx, pki.KeyFile().toLocal8Bit().constData(), SSL_FILETYPE_PEM) !=
                1)
            throw std::runtime_error("cannot load the server certificate");
        m_listen = localservers::ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TFaussePlateforme()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        SSL_CTX_free(m_ctx);
    }
    TFaussePlateforme(const TFaussePlateforme &) = delete;
    TFaussePlateforme &operator=(const TFaussePlateforme &) = delete;

    QString WebUrl() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    quint16 Port() const { return m_port; }

    // The year "getanneescolaire" names; 0: a reply without it.
    void Annee(int annee)
    {
        Repond(QStringLiteral("getanneescolaire"),
               {200, annee ? Statut(200, QByteArray::number(annee)) : Statut(200)});
    }
    // The execution service's answer to `action`, every time.
    void Repond(const QString &action, Reponse r)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_actions[action] = {std::move(r)};
    }
    // Answers in turn, the last one kept.
    void RepondSuite(const QString &action, std::vector<Reponse> suite)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_actions[action] = std::deque<Reponse>(suite.begin(), suite.end());
    }
    // Any other path: "/", "/xml/upload_handler.php", "/data/xml/points.xml"...
    void Chemin(const QByteArray &chemin, Reponse r)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_chemins[chemin] = std::move(r);
    }
    void Fichier(const QString &nom, const QByteArray &contenu, int status = 200)
    {
        Chemin("/data/xml/" + nom.toLatin1(), {status, contenu});
    }

    std::vector<RequeteRecue> Journal() const
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_journal;
    }
    // "action opt value" of each request to the execution service, in order.
    // Connections opened while a delayed answer was being held back.
    int OuverturesPendantDelai() const { return m_ouverturesPendantDelai; }
    QStringList Actions() const
    {
        QStringList out;
        for (const RequeteRecue &r : Journal())
            if (r.Chemin == "/api/private/webexecute.php")
                out << QStringLiteral("%1 %2 %3")
                           .arg(r.Action(), r.Query.value(QStringLiteral("opt")),
                                r.Query.value(QStringLiteral("value")));
        return out;
    }
    // Bodies received by the upload handler.
    std::vector<RequeteRecue> Televersements() const
    {
        std::vector<RequeteRecue> out;
        for (const RequeteRecue &r : Journal())
            if (r.Chemin == "/xml/upload_handler.php")
                out.push_back(r);
        return out;
    }
    void EffaceJournal()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_journal.clear();
    }

private:
    static QString Decode(const QByteArray &encode)
    {
        const QByteArray octets = QByteArray::fromPercentEncoding(QByteArray(encode).replace('+', ' '));
        QString s;
        for (const char c : octets)
            s += Cp1252Char(static_cast<unsigned char>(c));
        return s;
    }

    Reponse Choisit(const RequeteRecue &r)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        if (r.Chemin == "/api/private/webexecute.php") {
            const auto a = m_actions.find(r.Action());
            if (a != m_actions.end() && !a->second.empty()) {
                Reponse rep = a->second.front();
                if (a->second.size() > 1)
                    a->second.pop_front();
                return rep;
            }
            if (r.Action() == QLatin1String("checkversion"))
                return {200, Statut(200, "4.0.0.0")};
            return {200, Statut(200)};
        }
        const auto c = m_chemins.find(r.Chemin);
        if (c != m_chemins.end())
            return c->second;
        // The host answers at its root; the handlers take what they get.
        if (r.Chemin == "/" || r.Chemin == "/xml/upload_handler.php" ||
            r.Chemin == "/import_url_handler.php" || r.Chemin == "/statut-synchro.php" ||
            r.Chemin == "/commentaire-titulaire.php")
            return {200, {}};
        return {404, "<html>introuvable</html>"};
    }

    static bool Lit(SSL *ssl, QByteArray &tampon)
    {
        char bloc[16384];
        const int n = SSL_read(ssl, bloc, sizeof bloc);
        if (n <= 0)
            return false;
        tampon.append(bloc, n);
        return true;
    }

    void Serve()
    {
        while (!m_stop) {
            const int fd = localservers::AcceptUntil(m_listen, m_stop);
            if (fd < 0)
                continue;
            SSL *ssl = SSL_new(m_ctx);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) == 1)
                Repond(ssl, fd);
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ::close(fd);
        }
    }

    void Repond(SSL *ssl, int fd)
    {
        QByteArray data;
        while (data.indexOf("\r\n\r\n") < 0)
            if (!Lit(ssl, data))
                return;
        const int fin = data.indexOf("\r\n\r\n");
        const QByteArray tete = data.left(fin);
        const int eol = tete.indexOf("\r\n");
        const QList<QByteArray> premiere = tete.left(eol < 0 ? tete.size() : eol).split(' ');
        RequeteRecue r;
        r.Methode = premiere.value(0);
        r.Cible = premiere.value(1);
        r.Entetes = eol < 0 ? QByteArray() : tete.mid(eol + 2);
        r.Corps = data.mid(fin + 4);
        const qsizetype longueur = r.Entete("Content-Length").toLongLong();
        while (r.Corps.size() < longueur)
            if (!Lit(ssl, r.Corps))
                return;
        const int q = r.Cible.indexOf('?');
        r.Chemin = q < 0 ? r.Cible : r.Cible.left(q);
        if (q >= 0)
            for (const QByteArray &paire : r.Cible.mid(q + 1).split('&')) {
                const int egal = paire.indexOf('=');
                r.Query.insert(Decode(egal < 0 ? paire : paire.left(egal)),
                               egal < 0 ? QString() : Decode(paire.mid(egal + 1)));
            }
        const Reponse rep = Choisit(r);
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_journal.push_back(r);
        }
        if (rep.DelaiMs > 0) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, rep.DelaiMs);
            // One client at a time is served: a connection already waiting
            // here was opened while this slow answer was still due.
            pollfd attente{m_listen, POLLIN, 0};
            if (::poll(&attente, 1, 0) > 0)
                ++m_ouverturesPendantDelai;
        }
        QByteArray reponse = "HTTP/1.1 " + QByteArray::number(rep.Status) + " X\r\nConnection: close\r\n" +
                             "Content-Length: " + QByteArray::number(rep.Corps.size()) + "\r\n\r\n";
        if (r.Methode != "HEAD")
            reponse += rep.Coupe ? rep.Corps.left(rep.Corps.size() / 2) : rep.Corps;
        SSL_write(ssl, reponse.constData(), int(reponse.size()));
    }

    SSL_CTX *m_ctx = nullptr;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_ouverturesPendantDelai{0};
    mutable std::mutex m_mutex;
    std::map<QString, std::deque<Reponse>> m_actions;
    std::map<QByteArray, Reponse> m_chemins;
    std::vector<RequeteRecue> m_journal;
    std::thread m_thread;
};

} // namespace fakeplatform
