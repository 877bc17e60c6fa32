#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class TProfesseur;
class TextSocket;

// The agent that the school's Windows server runs to create teachers' accounts
// and change their passwords. Existing agents fix the exchange: a greeting,
// then one text per command (fields joined by ";", no terminator, Windows-1252
// bytes), each answered by lines "teacher id;status", status "OK" on success.
constexpr quint16 kAgentAnnuairePort = 25204;

struct TAgentAnnuaireReglages
{
    QString Hote; // WIN_SRV_IP; empty: the connector is not configured
    quint16 Port = kAgentAnnuairePort;
    QString Domaine; // WIN_DOMAIN; not empty: directory commands
    QString UniteUtilisateurs;
    QString Groupe;
    QString UniteGroupe;
    int DelaiMs = 20000;
    // A port where the agent speaks TLS (0: plain, the default), and the
    // authority that signed its certificate (besides the system's).
    quint16 PortTls = 0;
    QString FichierCA;
    // Passwords travel in clear only when the installation says so
    // ("Deploiement/AgentAnnuaireClairPermis"); each such exchange is logged.
    bool ClairPermis = false;

    // From the school's settings.
    static TAgentAnnuaireReglages FromParametres();
};

extern const QString kAgentClairRefuse;

enum class TAgentAction { Creation, ChangementMotDePasse };

// The command's text, fields as given. Refuses (empty result, French reason)
// a value holding ";" or a character that Windows-1252 cannot carry: the agent
// would split or garble it.
QString AgentCommande(TAgentAction action, const TAgentAnnuaireReglages &reglages, int professeurId,
                      const QString &codeUtilisateur, const QString &motDePasse, QString &raison);

QByteArray AgentEncode(const QString &text); // every character must have a code
QString AgentDecode(const QByteArray &bytes);

struct TAgentReponseLigne
{
    int ProfesseurId = 0;
    QString Statut;
};
// Lines of one field or less are dropped; an id that is not a number reads 0.
QList<TAgentReponseLigne> AgentLignesReponse(const QString &reponse);

// One connection for a whole operation.
class TAgentSession
{
public:
    explicit TAgentSession(const TAgentAnnuaireReglages &reglages);
    ~TAgentSession();
    // Raises ENetworkError when the server cannot be reached, Exception
    // (kAgentClairRefuse) for a plain port the installation has not allowed.
    QString Connecte();
    bool Accepte() const { return m_greeting.contains(QStringLiteral("Client connecté")); }
    // The reply; empty when the agent stays silent until the time-out.
    QString Envoie(const QString &commande);
    void Ferme();

private:
    TAgentAnnuaireReglages m_reglages;
    std::unique_ptr<TextSocket> m_socket;
    QString m_greeting;
};

// One teacher's password re-sent on an open session: the change, and for a
// directory account the server does not know, its creation, whose reply
// ";OK" adds a line "id;OK". The reply's lines, for the rows they name; none
// when a value is refused (`raison` then says why) or the agent is silent.
QList<TAgentReponseLigne> AgentSynchronise(TAgentSession &session, const TAgentAnnuaireReglages &reglages,
                                           int professeurId, const QString &codeUtilisateur,
                                           const QString &motDePasse, QString &raison);

// The teacher's password in clear: stored enciphered under the school key,
// older rows in clear. Raises Secrets::ESecretError when it cannot be read.
QString MotDePasseProfesseurEnClair(const TProfesseur &teacher);

// Tells the agent one teacher's new password. False with a French reason when
// the year is not the current one, the connector is not configured, a value
// is refused, the server cannot be reached, refuses the client or does not
// answer "OK" for this teacher.
bool AgentChangeMotDePasse(const TProfesseur &teacher, int anneeEcole, const TAgentAnnuaireReglages &reglages,
                           QString &raison);
