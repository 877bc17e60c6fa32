/*
 * Sends a statistics file to a remote server by one of three routes and, for the Age route, marks
 * the matching tasks afterwards. Settings and PARAM rows are gathered into a server description,
 * from which the factory builds either the program's FTP client route or the communication library
 * route. Both check the settings, then the local file, before any connection, and leave their
 * failure texts in the shared base class. Callers read those texts after a false return.
 */
#include "statistics/EnvoiStatistiques.h"

#include "absences/ClientFtpScans.h"
#include "core/CommLibrary.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/Taches.h"
#include "core/base/Clock.h"
#include "platform/TQuery.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {
// The communication library's route: implicit TLS.
constexpr int kEnvoiPortImplicite = 990;

// An empty detail adds nothing, so the message does not end on a bare label.
QString EnvoiDetail(const QString &detail)
{
    return detail.isEmpty() ? QString() : QStringLiteral("\r\n\r\nDétail : ") + detail;
}

// An unset key gives an empty string, which ReglagesComplets later refuses for a server name.
QString EnvoiReglage(const QString &cle)
{
    return QSettings().value(cle).toString().trimmed();
}

// The program's FTP client: TLS required, plain FTP never offered a login.
class TEnvoiFtp : public TEnvoiStatistiques
{
public:
    TEnvoiFtp(TServeurStatistiques serveur, TRouteStatistiques route)
        : TEnvoiStatistiques(std::move(serveur)), m_route(route)
    {
    }

    bool Envoie(const QString &fichierLocal) override
    {
        // The route picks the setting names quoted in the refusal as well as the connection
        // message, so the user is told which entry to fill in.
        const bool age = m_route == TRouteStatistiques::Age;
        if (!ReglagesComplets(age ? kReglageServeurAge : kReglageServeurStatistiquesEditeur,
                              age ? kParamAgeUtilisateur : kParamStatUtilisateur,
                              age ? kParamAgeMotDePasse : kParamStatMotDePasse))
            return false;
        const QFileInfo info(fichierLocal);
        if (!info.isFile()) {
            const QString texte = QStringLiteral("Le fichier à envoyer est introuvable : ") + fichierLocal;
            Echec(texte, texte);
            return false;
        }
        TConfigFtpScans config;
        config.hote = m_serveur.hote;
        config.utilisateur = m_serveur.utilisateur;
        config.motDePasse = m_serveur.motDePasse;
        config.plainAutorise = false;
        TClientFtpScans ftp(config);
        if (!ftp.Connecte()) {
            Echec(EnvoiMessages::ConnexionCourt, (age ? EnvoiMessages::ConnexionAge : EnvoiMessages::Connexion) +
                                                     EnvoiDetail(ftp.DerniereErreur()));
            return false;
        }
        // With no folder the change is skipped and the file goes to the login's starting folder.
        if (!m_serveur.dossier.isEmpty() && !ftp.ChangeDossier(m_serveur.dossier)) {
            Echec(EnvoiMessages::CwdCourt,
                  EnvoiMessages::CwdCourt + EnvoiMessages::SuiteLongue + EnvoiDetail(ftp.DerniereErreur()));
            // The client's last error was read above, before the session is closed, so the detail
            // belongs to the failed step.
            ftp.Quitte();
            return false;
        }
        // Only the bare file name is given for the remote side; the local path stays here.
        if (!ftp.Envoie(fichierLocal, info.fileName())) {
            Echec(EnvoiMessages::PutCourt,
                  EnvoiMessages::PutCourt + EnvoiMessages::SuiteLongue + EnvoiDetail(ftp.DerniereErreur()));
            ftp.Quitte();
            return false;
        }
        ftp.Quitte();
        return true;
    }

private:
    TRouteStatistiques m_route;
};

// The communication library's FTPS upload, from a workstation.
class TEnvoiComm : public TEnvoiStatistiques
{
public:
    explicit TEnvoiComm(TServeurStatistiques serveur) : TEnvoiStatistiques(std::move(serveur)) {}

    // Envoie does not repeat this check, so a caller has to ask before sending.
    bool Disponible() override { return CheckCommLibraryVersion(kCommVersionStatisticsUpload); }

    bool Envoie(const QString &fichierLocal) override
    {
        if (!ReglagesComplets(kReglageServeurStatistiques, kParamStatUtilisateur, kParamStatMotDePasse))
            return false;
        const QFileInfo info(fichierLocal);
        if (!info.isFile()) {
            const QString texte = QStringLiteral("Le fichier à envoyer est introuvable : ") + fichierLocal;
            Echec(texte, texte);
            return false;
        }
        QString hote = m_serveur.hote;
        // A port of 0 or less means unset and falls back to 990.
        int port = m_serveur.port > 0 ? m_serveur.port : kEnvoiPortImplicite;
        // "name:port" in the setting wins over the route's port.
        static const QRegularExpression avecPort(QStringLiteral("^(.+):(\\d{1,5})$"));
        // "srv:2121" becomes host "srv" and port 2121; without such an ending both values stay as
        // they were.
        if (const auto m = avecPort.match(hote); m.hasMatch()) {
            hote = m.captured(1);
            port = m.captured(2).toInt();
        }
        QLibrary *handle = LoadCommLibrary();
        if (!handle) {
            Echec(CommLibraryNotLoadedText(), CommLibraryNotLoadedText());
            return false;
        }
        // Folder and file name are passed separately, the folder with its closing separator.
        const QString dossierLocal = QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/'));
        const QString reponse = FtpsPutFileViaComm(handle, hote, m_serveur.utilisateur, m_serveur.motDePasse,
                                                   dossierLocal, info.fileName(), m_serveur.dossier, port);
        // Unloaded before the answer is examined, so success and failure both release the handle.
        UnloadCommLibrary(handle);
        if (reponse == QLatin1String("OK"))
            return true;
        // An empty answer would leave the user without a reason, so a general text replaces it.
        const QString texte = reponse.isEmpty() ? EnvoiMessages::EnvoiImpossible : reponse;
        Echec(texte, texte);
        return false;
    }
};
} // namespace

// A missing row reads as empty. Secrets are not trimmed after deciphering, since spaces may belong
// to a password; other values are.
QString ParamStatistiques(const QString &code)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    const QString stored = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    q.Close();
    return Secrets::IsSecretParamCode(code) ? Secrets::Decrypt(stored) : stored.trimmed();
}

void SetParamStatistiques(const QString &code, const QString &value)
{
    // Enciphered first: a refused key leaves the stored value as it was.
    const QString stored = Secrets::IsSecretParamCode(code) ? Secrets::Encrypt(value) : value.trimmed();
    // The insert only makes sure the row exists and leaves a present one untouched; the update
    // below then sets the value in both cases.
    TQueryInternal ajout;
    ajout.SQL().Add(QStringLiteral("INSERT INTO PARAM (CODE_PARAM) VALUES (:sCode) ON CONFLICT (CODE_PARAM) DO NOTHING"));
    ajout.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    ajout.ExecSQL();
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sValeur")).SetAsString(stored);
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.ExecSQL();
}

// Ten digits, or eleven with a letter among them, give an empty string, so callers need only test
// for emptiness.
QString IdentifiantEmetteur()
{
    static const QRegularExpression onzeChiffres(QStringLiteral("^\\d{11}$"));
    const QString valeur = ParamStatistiques(kParamIdentifiantEmetteur);
    return onzeChiffres.match(valeur).hasMatch() ? valeur : QString();
}

TServeurStatistiques ServeurStatistiques(TRouteStatistiques route)
{
    // Whatever a case leaves out keeps its default: port 0 and an empty folder.
    TServeurStatistiques s;
    switch (route) {
    case TRouteStatistiques::ReseauInteractif:
        s.hote = EnvoiReglage(kReglageServeurStatistiques);
        s.port = kEnvoiPortImplicite;
        s.dossier = QStringLiteral("IN");
        break;
    case TRouteStatistiques::ReseauServeur:
        s.hote = EnvoiReglage(kReglageServeurStatistiquesEditeur);
        break;
    case TRouteStatistiques::Age:
        s.hote = EnvoiReglage(kReglageServeurAge);
        s.dossier = QStringLiteral("COLQuio");
        break;
    }
    // The two network routes share one login; only Age has its own.
    const bool age = route == TRouteStatistiques::Age;
    s.utilisateur = ParamStatistiques(age ? kParamAgeUtilisateur : kParamStatUtilisateur);
    s.motDePasse = ParamStatistiques(age ? kParamAgeMotDePasse : kParamStatMotDePasse);
    return s;
}

TEnvoiStatistiques::~TEnvoiStatistiques() = default;

// Tests host, user and password in that order and reports the first one missing. The password is
// not trimmed, so one made of spaces counts as set.
bool TEnvoiStatistiques::ReglagesComplets(const QString &reglageServeur, const QString &codeUtilisateur,
                                          const QString &codeMotDePasse)
{
    QString texte;
    if (m_serveur.hote.trimmed().isEmpty())
        texte = QStringLiteral("Aucun serveur n'est configuré pour cet envoi des statistiques (réglage de "
                               "déploiement %1). Aucune donnée n'a été envoyée.")
                    .arg(reglageServeur);
    else if (m_serveur.utilisateur.trimmed().isEmpty())
        texte = QStringLiteral("L'identifiant de connexion au serveur des statistiques n'est pas encodé (paramètre "
                               "%1). Aucune donnée n'a été envoyée.")
                    .arg(codeUtilisateur);
    else if (m_serveur.motDePasse.isEmpty())
        texte = QStringLiteral("Le mot de passe du serveur des statistiques n'est pas encodé (paramètre %1). Aucune "
                               "donnée n'a été envoyée.")
                    .arg(codeMotDePasse);
    if (texte.isEmpty())
        return true;
    Echec(texte, texte);
    return false;
}

// Nothing clears these texts on a later success, so they mean something only after a false return.
void TEnvoiStatistiques::Echec(const QString &journal, const QString &texte)
{
    m_erreurJournal = journal;
    m_erreur = texte;
}

std::unique_ptr<TEnvoiStatistiques> CreeEnvoiStatistiques(TRouteStatistiques route)
{
    // Reads the stored login at once, so an error while deciphering the password comes out here,
    // before a route exists.
    return CreeEnvoiStatistiques(route, ServeurStatistiques(route));
}

std::unique_ptr<TEnvoiStatistiques> CreeEnvoiStatistiques(TRouteStatistiques route, const TServeurStatistiques &serveur)
{
    if (route == TRouteStatistiques::ReseauInteractif)
        return std::make_unique<TEnvoiComm>(serveur);
    return std::make_unique<TEnvoiFtp>(serveur, route);
}

void MarqueTachesAge(int anneeEnvoyee, int anneeProgramme)
{
    const QList<int> ids = TachesStatistiquesAge(anneeEnvoyee, anneeProgramme);
    // No matching task, so the task store is not opened at all.
    if (ids.isEmpty())
        return;
    TTaches taches;
    for (int id : ids)
        taches.MarqueEffectuee(id, Clock::Today());
}

bool EnvoieStatistiquesAge(TEnvoiStatistiques &route, const QString &fichierLocal, int anneeEnvoyee,
                           int anneeProgramme)
{
    if (!route.Envoie(fichierLocal))
        return false;
    // Runs after the upload, so an exception raised here reaches the caller although the file has
    // already been stored; it does not mean the sending failed.
    MarqueTachesAge(anneeEnvoyee, anneeProgramme);
    return true;
}
