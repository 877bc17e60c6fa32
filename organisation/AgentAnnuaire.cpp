/*
 * Sends teachers' passwords to an agent on the school's Windows server, as text commands with
 * fields separated by semicolons, and reads its status lines. Settings come from the global
 * parameters and QSettings. AgentCommande builds and checks a command, TAgentSession carries it in
 * Windows-1252, and AgentLignesReponse splits the answer into pairs of teacher and status. A
 * session must be connected before it sends; otherwise the reply is empty. An empty domain selects
 * local accounts instead of directory accounts throughout.
 */
#include "organisation/AgentAnnuaire.h"

#include "core/GlobalRecords.h"
#include "core/HttpCalls.h"
#include "core/Secrets.h"
#include "core/base/Exception.h"
#include "core/base/TextRoutines.h"
#include "core/base/TraceLogs.h"
#include "model/school/Classe_Professeurs.h"

#include <QSettings>
#include <QStringList>

TAgentAnnuaireReglages TAgentAnnuaireReglages::FromParametres()
{
    TAgentAnnuaireReglages r;
    r.Hote = GlobalParams.WIN_SRV_IP.trimmed();
    r.Domaine = GlobalParams.WIN_DOMAIN;
    r.UniteUtilisateurs = GlobalParams.WIN_USR_OU;
    r.Groupe = GlobalParams.WIN_GRP;
    r.UniteGroupe = GlobalParams.WIN_GRP_OU;
    // An installation's own: the agents in schools speak plain text unless
    // set up for TLS.
    QSettings reglages;
    // A missing or non-numeric setting reads as 0. A value out of range also becomes 0, since the
    // cast alone would turn 70000 into port 4464. Zero means no TLS, and Connecte then refuses to
    // go on unless ClairPermis is set.
    const int port = reglages.value(QStringLiteral("Deploiement/AgentAnnuairePortTLS")).toInt();
    r.PortTls = port > 0 && port <= 65535 ? quint16(port) : 0;
    r.FichierCA = reglages.value(QStringLiteral("Deploiement/AgentAnnuaireCA")).toString().trimmed();
    r.ClairPermis = reglages.value(QStringLiteral("Deploiement/AgentAnnuaireClairPermis"), false).toBool();
    return r;
}

const QString kAgentClairRefuse = QStringLiteral(
    "Les mots de passe ne sont pas envoyés en clair au serveur Windows : configurez le port TLS de l'agent "
    "(Deploiement/AgentAnnuairePortTLS), ou autorisez l'échange en clair (Deploiement/AgentAnnuaireClairPermis).");

// Returns the command, or an empty text with the cause in raison. For teacher 12 with login jd and
// password abc, and no domain, a change gives "ChangeLocalUserPwd;12;jd;abc"; with a domain, four
// more fields follow. On success raison is cleared, so callers can tell a refusal by either value.
QString AgentCommande(TAgentAction action, const TAgentAnnuaireReglages &reglages, int professeurId,
                      const QString &codeUtilisateur, const QString &motDePasse, QString &raison)
{
    const bool annuaire = !reglages.Domaine.isEmpty();
    QStringList fields{codeUtilisateur, motDePasse};
    if (annuaire)
        fields << reglages.Domaine << reglages.UniteUtilisateurs << reglages.Groupe << reglages.UniteGroupe;
    // The protocol has no escaping: a semicolon inside a password would shift every field after
    // it. Characters outside Windows-1252 are refused as well, because AgentEncode has no way to
    // report them.
    for (const QString &value : fields) {
        if (value.contains(QLatin1Char(';'))) {
            raison = QStringLiteral("Refusé : une valeur contient le caractère « ; ».");
            return {};
        }
        for (const QChar c : value)
            if (Cp1252Code(c) < 0) {
                raison = QStringLiteral(
                             "Refusé : le caractère « %1 » ne peut pas être transmis au serveur Windows.")
                             .arg(c);
                return {};
            }
    }
    QString name;
    if (action == TAgentAction::Creation)
        name = annuaire ? QStringLiteral("CreateADUser") : QStringLiteral("CreateLocalUser");
    else
        name = annuaire ? QStringLiteral("ChangeADUserPwd") : QStringLiteral("ChangeLocalUserPwd");
    fields.prepend(QString::number(professeurId));
    fields.prepend(name);
    raison.clear();
    return fields.join(QLatin1Char(';'));
}

// One byte per character. Expects text already checked by AgentCommande, since a negative code is
// not tested here.
QByteArray AgentEncode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(char(Cp1252Code(c)));
    return bytes;
}

QString AgentDecode(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes)
        text.append(Cp1252Char(uchar(b)));
    return text;
}

// Keeps only lines with at least one semicolon: "12;OK" gives teacher 12 with status OK, while a
// banner or blank line is dropped. An identifier that is not a number becomes 0, and fields after
// the second are ignored.
QList<TAgentReponseLigne> AgentLignesReponse(const QString &reponse)
{
    QList<TAgentReponseLigne> lines;
    const QStringList texts = QString(reponse)
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                  .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                  .split(QLatin1Char('\n'));
    for (const QString &text : texts) {
        const QStringList fields = text.split(QLatin1Char(';'));
        if (fields.size() <= 1)
            continue;
        bool ok = false;
        const int id = fields[0].trimmed().toInt(&ok);
        lines.append({ok ? id : 0, fields[1]});
    }
    return lines;
}

TAgentSession::TAgentSession(const TAgentAnnuaireReglages &reglages) : m_reglages(reglages) {}

TAgentSession::~TAgentSession()
{
    Ferme();
}

QString TAgentSession::Connecte()
{
    // Decided before any socket is opened, so nothing leaves the machine when plain text is not
    // allowed. The log entry names the host and port only.
    if (!m_reglages.PortTls) {
        if (!m_reglages.ClairPermis)
            throw Exception(kAgentClairRefuse);
        try {
            WriteExceptionLog(QStringLiteral("Agent d'annuaire : échange en clair avec %1:%2 (autorisé par "
                                             "Deploiement/AgentAnnuaireClairPermis)")
                                  .arg(m_reglages.Hote)
                                  .arg(m_reglages.Port));
        } catch (const Exception &) {
            // An unwritable log does not stop the exchange the school allowed.
        }
    }
    QByteArray greeting;
    m_socket = m_reglages.PortTls
                   ? OpenTextSocketTls(m_reglages.Hote, m_reglages.PortTls, m_reglages.FichierCA, greeting,
                                       m_reglages.DelaiMs)
                   : OpenTextSocket(m_reglages.Hote, m_reglages.Port, greeting, m_reglages.DelaiMs);
    m_greeting = AgentDecode(greeting);
    return m_greeting;
}

// An empty result covers both a session that is not connected and a network failure; callers treat
// it as no answer. Other exceptions pass through.
QString TAgentSession::Envoie(const QString &commande)
{
    if (!m_socket)
        return {};
    QByteArray reply;
    try {
        SocketSendReceive(*m_socket, AgentEncode(commande), reply);
    } catch (const ENetworkError &) {
        // An agent that stays silent gives no status: the row keeps its own.
        return {};
    }
    return AgentDecode(reply);
}

// Can be called again without effect, which lets the destructor follow an explicit close.
void TAgentSession::Ferme()
{
    if (m_socket) {
        CloseTextSocket(*m_socket);
        m_socket.reset();
    }
}

// Tries a password change and, for directory accounts only, creates the account when the agent
// says it does not exist. The session must already be connected. An empty list with raison set
// means the command was refused before sending; with raison empty, the agent gave no usable line.
QList<TAgentReponseLigne> AgentSynchronise(TAgentSession &session, const TAgentAnnuaireReglages &reglages,
                                           int professeurId, const QString &codeUtilisateur,
                                           const QString &motDePasse, QString &raison)
{
    const QString change = AgentCommande(TAgentAction::ChangementMotDePasse, reglages, professeurId,
                                         codeUtilisateur, motDePasse, raison);
    if (change.isEmpty())
        return {};
    QList<TAgentReponseLigne> lines = AgentLignesReponse(session.Envoie(change));
    if (reglages.Domaine.isEmpty())
        return lines;
    // With several failures the last one decides whether creation is tried.
    QString lastFailure;
    for (const TAgentReponseLigne &line : lines)
        if (line.Statut != QLatin1String("OK"))
            lastFailure = line.Statut;
    if (lastFailure.contains(QStringLiteral("Ce code utilisateur n'existe pas"))) {
        // The same values have just passed the checks for the change, so this command cannot be
        // refused.
        const QString creation = AgentCommande(TAgentAction::Creation, reglages, professeurId,
                                               codeUtilisateur, motDePasse, raison);
        if (session.Envoie(creation).contains(QStringLiteral(";OK")))
            lines.append({professeurId, QStringLiteral("OK")});
    }
    return lines;
}

QString MotDePasseProfesseurEnClair(const TProfesseur &teacher)
{
    return Secrets::Decrypt(teacher.MOT_PASSE);
}

// Returns true only when the agent answers OK for this teacher; otherwise raison holds a message
// to show. Year, host, password and command are all checked first, so a refusal opens no
// connection.
bool AgentChangeMotDePasse(const TProfesseur &teacher, int anneeEcole, const TAgentAnnuaireReglages &reglages,
                           QString &raison)
{
    if (anneeEcole != GlobalParams.ANNEE) {
        raison = QStringLiteral("La création des accès n'est possible que pour l'année scolaire en cours.") +
                 CRLF + QStringLiteral("Veuillez sélectionner l'année en cours.");
        return false;
    }
    if (reglages.Hote.isEmpty()) {
        raison = QStringLiteral("L'adresse du serveur d'annuaire n'est pas définie dans QUIO.");
        return false;
    }
    QString motDePasse;
    try {
        motDePasse = MotDePasseProfesseurEnClair(teacher);
    } catch (const Secrets::ESecretError &e) {
        raison = e.Message();
        return false;
    }
    const QString commande = AgentCommande(TAgentAction::ChangementMotDePasse, reglages, teacher.Id,
                                           teacher.CODE_LOGIN, motDePasse, raison);
    if (commande.isEmpty())
        return false;
    TAgentSession session(reglages);
    try {
        const QString greeting = session.Connecte();
        if (!session.Accepte()) {
            raison = QStringLiteral("Une erreur s'est produite lors de la connexion au serveur Windows.") +
                     CRLF + greeting;
            return false;
        }
    } catch (const ENetworkError &e) {
        raison = QStringLiteral("Le serveur Windows ne peut pas être joint : ") + e.Message();
        return false;
    } catch (const Exception &e) {
        raison = e.Message();
        return false;
    }
    const QString reponse = session.Envoie(commande);
    session.Ferme();
    if (reponse.isEmpty()) {
        raison = QStringLiteral("Le serveur Windows n'a pas répondu.");
        return false;
    }
    // The first line bearing this teacher's identifier settles the result, and lines for others
    // are skipped. If none matches, the whole reply goes into raison.
    for (const TAgentReponseLigne &line : AgentLignesReponse(reponse))
        if (line.ProfesseurId == teacher.Id) {
            if (line.Statut.trimmed() == QLatin1String("OK")) {
                raison.clear();
                return true;
            }
            raison = line.Statut.trimmed();
            return false;
        }
    raison = QStringLiteral("Réponse inattendue du serveur Windows : ") + reponse.trimmed();
    return false;
}
