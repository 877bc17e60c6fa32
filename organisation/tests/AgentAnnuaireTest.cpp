/*
 * Drives the directory agent's client against a fake agent on the local host, which gives a
 * greeting and scripted replies and records the bytes it receives. Most tests follow the same
 * path: settings from a helper, a command built as text, a session that connects, sends and
 * closes, then a comparison of the replies and the recorded bytes. The later tests go through the
 * calls that do this in one step, for synchronising and changing a password, and check what is
 * refused before or during the connection. The fake is built before the settings, because they
 * need its port.
 */
#include "organisation/AgentAnnuaire.h"

#include "core/GlobalRecords.h"
#include "model/school/Classe_Professeurs.h"
#include "organisation/tests/FakeAgentAnnuaire.h"
#include "tests/support/main/TestPki.h"

#include <gtest/gtest.h>

namespace {

// The agent speaks Windows-1252.
const QByteArray kAgentBienvenue = "Bienvenue. Client connect\xE9";

// With annuaire false the four directory fields stay empty, and the tests then expect the Local
// form of a command; with true they expect the AD form, which carries those four values at its
// end.
TAgentAnnuaireReglages AgentReglagesTest(quint16 port, bool annuaire, int delaiMs = 2000)
{
    TAgentAnnuaireReglages r;
    r.Hote = QStringLiteral("127.0.0.1");
    r.Port = port;
    if (annuaire) {
        r.Domaine = QStringLiteral("ecole.local");
        r.UniteUtilisateurs = QStringLiteral("OU=Profs");
        r.Groupe = QStringLiteral("Enseignants");
        r.UniteGroupe = QStringLiteral("OU=Groupes");
    }
    r.DelaiMs = delaiMs;
    // The fakes mostly listen on a plain port, and without this consent Connecte throws before any
    // connection is opened.
    r.ClairPermis = true;
    return r;
}

// The euro sign tells the encodings apart: Windows-1252 has it as the single byte 80, Latin-1
// lacks it and UTF-8 needs three bytes. So "été€" must arrive as E9 74 E9 80.
TEST(AgentAnnuaire, SendsEachCommandVariantAsWindows1252Bytes)
{
    const struct
    {
        TAgentAction action;
        bool annuaire;
        QByteArray attendu;
    } cases[] = {
        {TAgentAction::Creation, true,
         "CreateADUser;42;dupont1;\xE9t\xE9\x80;ecole.local;OU=Profs;Enseignants;OU=Groupes"},
        {TAgentAction::Creation, false, "CreateLocalUser;42;dupont1;\xE9t\xE9\x80"},
        {TAgentAction::ChangementMotDePasse, true,
         "ChangeADUserPwd;42;dupont1;\xE9t\xE9\x80;ecole.local;OU=Profs;Enseignants;OU=Groupes"},
        {TAgentAction::ChangementMotDePasse, false, "ChangeLocalUserPwd;42;dupont1;\xE9t\xE9\x80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attendu.toStdString());
        FakeAgentAnnuaire agent(kAgentBienvenue, {{"42;OK"}});
        const auto reglages = AgentReglagesTest(agent.Port(), c.annuaire);
        // Starts non-empty so that the check below proves that AgentCommande clears the reason on
        // success, rather than leaving it untouched.
        QString raison = QStringLiteral("x");
        const QString commande =
            AgentCommande(c.action, reglages, 42, QStringLiteral("dupont1"), QStringLiteral("été€"), raison);
        EXPECT_TRUE(raison.isEmpty());
        TAgentSession session(reglages);
        session.Connecte();
        ASSERT_TRUE(session.Accepte());
        EXPECT_EQ(session.Envoie(commande), QStringLiteral("42;OK"));
        session.Ferme();
        // Compares the whole list, so a second, unexpected command would fail the test as well as
        // a wrong byte.
        EXPECT_EQ(agent.Recus(), QList<QByteArray>{c.attendu});
    }
}

// The semicolon separates the fields of a command, so one inside a value would shift those after
// it. For "Łódź" the message names Ł, the first character that Windows-1252 lacks; ó would pass,
// and ź, lacking too, is not mentioned.
TEST(AgentAnnuaire, RefusesValuesTheAgentWouldSplitOrGarble)
{
    const struct
    {
        QString code, motDePasse, domaine, raison;
    } cases[] = {
        {QStringLiteral("dupont1"),
         QStringLiteral("ab;cd"),
         {},
         QStringLiteral("Refusé : une valeur contient le caractère « ; ».")},
        {QStringLiteral("dupont;1"),
         QStringLiteral("abcd"),
         {},
         QStringLiteral("Refusé : une valeur contient le caractère « ; ».")},
        {QStringLiteral("dupont1"), QStringLiteral("abcd"), QStringLiteral("ecole;local"),
         QStringLiteral("Refusé : une valeur contient le caractère « ; ».")},
        {QStringLiteral("dupont1"),
         QStringLiteral("Łódź"),
         {},
         QStringLiteral("Refusé : le caractère « Ł » ne peut pas être transmis au serveur Windows.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raison.toStdString());
        // No agent is started and port 1 is not contacted: the refusal comes from building the
        // text alone, shown by an empty command and a reason.
        auto reglages = AgentReglagesTest(1, false);
        reglages.Domaine = c.domaine;
        QString raison;
        EXPECT_TRUE(
            AgentCommande(TAgentAction::Creation, reglages, 7, c.code, c.motDePasse, raison).isEmpty());
        EXPECT_EQ(raison, c.raison);
    }
}

// A reply has no dependable end: the last line may lack its line break, and a piece may stop
// inside a status. "12;O" followed by "K" must still read as OK, and the long reply, 3010 bytes in
// two pieces, must come back whole.
TEST(AgentAnnuaire, ReadsTheWholeReplyWhateverItsShape)
{
    const QByteArray longStatut(3000, 'x');
    const struct
    {
        const char *nom;
        FakeAgentAnnuaire::Reponse reponse;
        // Expected pairs of identifier and status. In the case of unknown identifiers, "abc" reads
        // as 0, "seul" and the empty line are dropped for want of a semicolon, and "14;OK;suite"
        // keeps just its second field as the status.
        QList<std::pair<int, QString>> lignes;
    } cases[] = {
        {"une ligne", {"12;OK"}, {{12, QStringLiteral("OK")}}},
        {"deux lignes",
         {"12;OK\r\n13;Mot de passe trop court\r\n"},
         {{12, QStringLiteral("OK")}, {13, QStringLiteral("Mot de passe trop court")}}},
        {"en morceaux",
         {"12;O", "K\r\n13;Compte verrouill", "\xE9"},
         {{12, QStringLiteral("OK")}, {13, QStringLiteral("Compte verrouillé")}}},
        {"longue",
         {"12;" + longStatut.left(1000), longStatut.mid(1000) + "\r\n13;OK"},
         {{12, QString::fromLatin1(longStatut)}, {13, QStringLiteral("OK")}}},
        {"identifiants inconnus",
         {"abc;OK\r\nseul\r\n\r\n14;OK;suite"},
         {{0, QStringLiteral("OK")}, {14, QStringLiteral("OK")}}},
        {"silence", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        FakeAgentAnnuaire agent(kAgentBienvenue, {c.reponse});
        TAgentSession session(AgentReglagesTest(agent.Port(), false, 600));
        session.Connecte();
        QList<std::pair<int, QString>> lignes;
        // The command is the same for each case, as the scripted reply alone decides the lines
        // read.
        for (const auto &l : AgentLignesReponse(session.Envoie(QStringLiteral("ChangeLocalUserPwd;12;a;b"))))
            lignes.append({l.ProfesseurId, l.Statut});
        session.Ferme();
        EXPECT_EQ(lignes, c.lignes);
    }
}

// An unknown account leads to a second command, the creation, with directory settings but not with
// local ones. A successful creation adds its status after the first one.
TEST(AgentAnnuaire, SynchronisingAnUnknownDirectoryAccountCreatesIt)
{
    const struct
    {
        const char *nom;
        bool annuaire;
        QList<FakeAgentAnnuaire::Reponse> reponses;
        // Commands the agent must receive, which can exceed the statuses returned: when the
        // creation is refused, two are sent, but "Groupe introuvable" is not among the statuses.
        int commandes;
        QStringList statuts;
    } cases[] = {
        {"connu", true, {{"5;OK"}}, 1, {QStringLiteral("OK")}},
        {"inconnu puis créé",
         true,
         {{"5;Ce code utilisateur n'existe pas"}, {"5;OK"}},
         2,
         {QStringLiteral("Ce code utilisateur n'existe pas"), QStringLiteral("OK")}},
        {"inconnu, création refusée",
         true,
         {{"5;Ce code utilisateur n'existe pas"}, {"5;Groupe introuvable"}},
         2,
         {QStringLiteral("Ce code utilisateur n'existe pas")}},
        {"local inconnu: pas de création",
         false,
         {{"5;Ce code utilisateur n'existe pas"}},
         1,
         {QStringLiteral("Ce code utilisateur n'existe pas")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        FakeAgentAnnuaire agent(kAgentBienvenue, c.reponses);
        const auto reglages = AgentReglagesTest(agent.Port(), c.annuaire);
        TAgentSession session(reglages);
        session.Connecte();
        QString raison;
        QStringList statuts;
        for (const auto &l : AgentSynchronise(session, reglages, 5, QStringLiteral("durand"),
                                              QStringLiteral("secret"), raison))
            statuts << l.Statut;
        session.Ferme();
        EXPECT_EQ(statuts, c.statuts);
        const auto recus = agent.Recus();
        // Stops the test on a wrong count, since the next check reads the second element and would
        // go out of range on a shorter list.
        ASSERT_EQ(recus.size(), c.commandes);
        if (c.commandes == 2)
            EXPECT_EQ(recus[1], "CreateADUser;5;durand;secret;ecole.local;OU=Profs;Enseignants;OU=Groupes");
    }
}

TEST(AgentAnnuaire, ChangeMotDePasseChecksGreetingAndReply)
{
    // The year taken as current: the case with 2025 is refused against it. The value stays set
    // after this test; the next one passes the global itself, so it works with any year.
    GlobalParams.ANNEE = 2026;
    TProfesseur prof;
    prof.Id = 9;
    prof.CODE_LOGIN = QStringLiteral("martin");
    prof.MOT_PASSE = QStringLiteral("abcdefgh");
    const struct
    {
        const char *nom;
        QByteArray greeting;
        QList<FakeAgentAnnuaire::Reponse> reponses;
        QString motDePasse;
        int annee;
        bool ok;
        QString raison;
        // Tells refusals made beforehand from those made by the exchange. The semicolon and the
        // other year give 0, as they are found before connecting; a bad greeting gives 1, as it
        // can be read only once connected. "8;OK" is a failure despite its OK, because the reply
        // must name professor 9.
        int connexions;
    } cases[] = {
        {"accepté", kAgentBienvenue, {{"9;OK"}}, QStringLiteral("abcdefgh"), 2026, true, {}, 1},
        {"refusé par l'agent",
         kAgentBienvenue,
         {{"9;Acc\xE8s refus\xE9"}},
         QStringLiteral("abcdefgh"),
         2026,
         false,
         QStringLiteral("Accès refusé"),
         1},
        {"autre professeur",
         kAgentBienvenue,
         {{"8;OK"}},
         QStringLiteral("abcdefgh"),
         2026,
         false,
         QStringLiteral("Réponse inattendue du serveur Windows : 8;OK"),
         1},
        {"silence",
         kAgentBienvenue,
         {{}},
         QStringLiteral("abcdefgh"),
         2026,
         false,
         QStringLiteral("Le serveur Windows n'a pas répondu."),
         1},
        {"mauvais accueil",
         "Serveur occup\xE9",
         {{"9;OK"}},
         QStringLiteral("abcdefgh"),
         2026,
         false,
         QStringLiteral(
             "Une erreur s'est produite lors de la connexion au serveur Windows.\r\nServeur occupé"),
         1},
        {"point-virgule",
         kAgentBienvenue,
         {},
         QStringLiteral("ab;cdefg"),
         2026,
         false,
         QStringLiteral("Refusé : une valeur contient le caractère « ; »."),
         0},
        {"autre année",
         kAgentBienvenue,
         {},
         QStringLiteral("abcdefgh"),
         2025,
         false,
         QStringLiteral("La création des accès n'est possible que pour l'année scolaire en cours.\r\n"
                        "Veuillez sélectionner l'année en cours."),
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        FakeAgentAnnuaire agent(c.greeting, c.reponses, c.connexions ? 5000 : 300);
        prof.MOT_PASSE = c.motDePasse;
        QString raison;
        EXPECT_EQ(AgentChangeMotDePasse(prof, c.annee, AgentReglagesTest(agent.Port(), false, 600), raison), c.ok);
        EXPECT_EQ(raison, c.raison);
        EXPECT_EQ(agent.Connexions(), c.connexions);
        // value(0) gives an empty array when nothing was received, so a missing command fails the
        // comparison instead of reading out of range.
        if (c.connexions && c.greeting == kAgentBienvenue)
            EXPECT_EQ(agent.Recus().value(0), "ChangeLocalUserPwd;9;martin;abcdefgh");
        // The name is a plain character pointer; wrapping it compares the text and not the
        // addresses.
        if (QByteArray(c.nom) == "mauvais accueil")
            EXPECT_TRUE(agent.Recus().isEmpty()); // nothing sent to an agent that did not accept
    }

    // Default settings have no host. prof still holds the last case's valid password and 2026 is
    // the current year, so neither of those checks can be what refuses here.
    TAgentAnnuaireReglages sansHote;
    QString raison;
    EXPECT_FALSE(AgentChangeMotDePasse(prof, 2026, sansHote, raison));
    EXPECT_EQ(raison, QStringLiteral("L'adresse du serveur d'annuaire n'est pas définie dans QUIO."));
}

// A plain port is used only when the installation allows it: otherwise the
// password never leaves, not even the connection is opened.
TEST(AgentAnnuaire, PlainPortNeedsTheInstallationsConsent)
{
    TProfesseur prof;
    prof.Id = 9;
    prof.CODE_LOGIN = QStringLiteral("martin");
    prof.MOT_PASSE = QStringLiteral("abcdefgh");
    for (const bool permis : {false, true}) {
        SCOPED_TRACE(permis);
        FakeAgentAnnuaire agent(kAgentBienvenue, {{"9;OK"}}, permis ? 5000 : 300);
        TAgentAnnuaireReglages reglages = AgentReglagesTest(agent.Port(), false, 600);
        reglages.ClairPermis = permis;
        QString raison;
        EXPECT_EQ(AgentChangeMotDePasse(prof, GlobalParams.ANNEE, reglages, raison), permis);
        EXPECT_EQ(raison, permis ? QString() : kAgentClairRefuse);
        EXPECT_EQ(agent.Connexions(), permis ? 1 : 0);
        // The session refuses by itself too: it throws, where AgentChangeMotDePasse returns false
        // with a reason. Code that opens its own session is thus held to the same rule.
        TAgentSession session(reglages);
        if (!permis)
            EXPECT_THROW(session.Connecte(), Exception);
    }
}

// Set up for TLS, the agent is reached only when its certificate is signed
// by the given authority (or the system's); otherwise nothing is sent.
TEST(AgentAnnuaire, TlsPortVerifiesTheAgentsCertificate)
{
    TestPki pki;
    // A second, unrelated authority: its file is valid but did not sign the certificate the fake
    // agent presents.
    TestPki autre;
    const struct
    {
        const char *nom;
        QString ca;
        bool joint;
    } cases[] = {
        {"its authority", pki.CaFile(), true},
        {"another authority", autre.CaFile(), false},
        {"the system's only", QString(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        FakeAgentAnnuaire agent(kAgentBienvenue, {{"42;OK"}}, 5000, 1,
                                FakeAgentAnnuaire::Tls{pki.CertFile(), pki.KeyFile()});
        // The plain port is 1 and the fake's port goes into PortTls, so the accepted case can
        // reach the agent only through the TLS port.
        TAgentAnnuaireReglages reglages = AgentReglagesTest(1, false);
        reglages.PortTls = agent.Port();
        reglages.FichierCA = c.ca;
        QString raison;
        const QString commande = AgentCommande(TAgentAction::ChangementMotDePasse, reglages, 42,
                                               QStringLiteral("dupont1"), QStringLiteral("abc"), raison);
        TAgentSession session(reglages);
        if (c.joint) {
            session.Connecte();
            ASSERT_TRUE(session.Accepte());
            EXPECT_EQ(session.Envoie(commande), QStringLiteral("42;OK"));
            session.Ferme();
            EXPECT_EQ(agent.Recus(), QList<QByteArray>{"ChangeLocalUserPwd;42;dupont1;abc"});
        } else {
            EXPECT_THROW(session.Connecte(), ENetworkError);
            // A failed check of the certificate leaves the session not accepted, and the agent has
            // received no command.
            EXPECT_FALSE(session.Accepte());
            EXPECT_TRUE(agent.Recus().isEmpty());
        }
    }
}

} // namespace
