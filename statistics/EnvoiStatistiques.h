#pragma once

#include <QList>
#include <QString>
#include <memory>

// Uploads of the statistics files. Three routes:
// - ReseauInteractif: the network file from a workstation, through the
//   communication library's FTPS (implicit TLS, port 990) to the
//   administration's managed-file-transfer server, folder "IN";
// - ReseauServeur: the same file sent by the unattended server (-STATWBE) to
//   the maker's statistics server, in the login's home folder;
// - Age: the administration statistics file to the administration's FTP
//   server, folder "COLQuio".
// The two last go through the program's FTP client with TLS required and the
// server's certificate checked (Deploiement/FichierCA for a school's own
// authority). A route with a setting missing sends nothing and says which.
enum class TRouteStatistiques { ReseauInteractif, ReseauServeur, Age };

// The deployment settings of the servers (QSettings keys), empty by default.
inline const QString kReglageServeurStatistiques = QStringLiteral("Deploiement/ServeurStatistiques");
inline const QString kReglageServeurStatistiquesEditeur = QStringLiteral("Deploiement/ServeurStatistiquesEditeur");
inline const QString kReglageServeurAge = QStringLiteral("Deploiement/ServeurAge");

// The PARAM codes of the logins (the passwords are secrets, enciphered under
// the school key) and of the network's 11-digit sender identifier.
inline const QString kParamStatUtilisateur = QStringLiteral("STAT_FTP_U");
inline const QString kParamStatMotDePasse = QStringLiteral("STAT_FTP_P");
inline const QString kParamAgeUtilisateur = QStringLiteral("AGE_FTP_U");
inline const QString kParamAgeMotDePasse = QStringLiteral("AGE_FTP_P");
inline const QString kParamIdentifiantEmetteur = QStringLiteral("STAT_EMETT");

// The stored values of those codes (passwords deciphered; raises
// Secrets::ESecretError when this workstation cannot). Empty when unset.
QString ParamStatistiques(const QString &code);
// Writes one of them (a password enciphered first); made when missing.
void SetParamStatistiques(const QString &code, const QString &value);
// The sender identifier when it is 11 digits; empty otherwise.
QString IdentifiantEmetteur();

// Where and as whom a route sends.
struct TServeurStatistiques
{
    QString hote;        // "name[:port]", "ftps://..." implicit TLS, "ftp://..." explicit TLS
    int port = 0;        // the communication library's route only (990)
    QString dossier;     // remote folder; empty: the login's home folder
    QString utilisateur;
    QString motDePasse;  // never logged
};

// The settings of a route as stored.
TServeurStatistiques ServeurStatistiques(TRouteStatistiques route);

// One route. Envoie answers true only once the server confirmed the store;
// otherwise Erreur() gives the French text to show (which step failed and
// why) and ErreurJournal() the shorter one for the technical log.
class TEnvoiStatistiques
{
public:
    virtual ~TEnvoiStatistiques();
    // Whether the route can be used on this workstation (the communication
    // library's version; a warning box otherwise). True for the others.
    virtual bool Disponible() { return true; }
    virtual bool Envoie(const QString &fichierLocal) = 0;
    QString Erreur() const { return m_erreur; }
    QString ErreurJournal() const { return m_erreurJournal; }

protected:
    explicit TEnvoiStatistiques(TServeurStatistiques serveur) : m_serveur(std::move(serveur)) {}
    // False with the message of the first missing setting.
    bool ReglagesComplets(const QString &reglageServeur, const QString &codeUtilisateur,
                          const QString &codeMotDePasse);
    void Echec(const QString &journal, const QString &texte);
    TServeurStatistiques m_serveur;
    QString m_erreur;
    QString m_erreurJournal;
};

// The route with its stored settings; `serveur` replaces them (tests).
std::unique_ptr<TEnvoiStatistiques> CreeEnvoiStatistiques(TRouteStatistiques route);
std::unique_ptr<TEnvoiStatistiques> CreeEnvoiStatistiques(TRouteStatistiques route, const TServeurStatistiques &serveur);

// After a confirmed AGE sending of the school year beginning in
// `anneeEnvoyee`: its tasks marked done today (core/Taches.h). Raises
// EDistributor.
void MarqueTachesAge(int anneeEnvoyee, int anneeProgramme);
// Sends the AGE file through `route` and, only once the server confirmed
// the store, marks its tasks. False with route.Erreur() otherwise.
bool EnvoieStatistiquesAge(TEnvoiStatistiques &route, const QString &fichierLocal, int anneeEnvoyee,
                           int anneeProgramme);

// The French messages of the routes.
namespace EnvoiMessages {
inline const QString ConnexionCourt = QStringLiteral("Une erreur s'est produite lors de la connexion au serveur FTP");
inline const QString Connexion =
    QStringLiteral("Une erreur s'est produite lors de la connexion au serveur FTP, veuillez recommencer la procédure.");
inline const QString CwdCourt = QStringLiteral("Une erreur s'est produite pendant l'exécution de la commande CWD");
inline const QString PutCourt = QStringLiteral("Une erreur s'est produite pendant l'exécution de la commande PUT");
inline const QString SuiteLongue =
    QStringLiteral("\r\nQuittez QUIO et recommencez l'opération.\r\nSi le problème se reproduit veuillez effectuer "
                   "l'opération à partir d'un autre ordinateur.\r\nSi le problème subsiste, veuillez avertir le "
                   "support QUIO.");
inline const QString ConnexionAge = QStringLiteral(
    "Une erreur s'est produite lors de la connexion au serveur de l'ETNIC, veuillez recommencer la procédure.");
inline const QString DeposeAge = QStringLiteral("Les données ont été déposées sur le serveur de l'ETNIC.");
inline const QString EnvoiImpossible = QStringLiteral("Le fichier ne peut être envoyé depuis cet ordinateur.");
} // namespace EnvoiMessages
