// The teachers' Windows accounts window on the demo school, against a fake
// agent of the school's server.
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/ReportFields.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/tests/FakeAgentAnnuaire.h"
#include "organisation/ui/Frm_Connecteur.h"
#include "organisation/ui/tests/PagesDocument.h"
#include "platform/TQuery.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

// Drives the teachers' Windows accounts form through its click handlers while a scripted fake
// agent listens on a local port. The fixture registers the schema, fills the database with one
// teacher of each kind, then builds the school and the form on top of it. A test points the form
// at the agent, ticks rows, calls a handler and compares four outcomes: the bytes the agent
// received, the text of the two lists, the rows in PROFESSEUR and the message boxes shown. The
// access sheet tests need no agent and inspect the prepared report instead. Ticks, settings and
// GlobalParams last for the whole test, so table-driven tests reset them at the start of each
// case.
struct ConnecteurSchemaFirst
{
    // Base classes are constructed in declaration order and before members, so listing this one
    // first registers the schema before the fixture's body creates the TestDataModule.
    ConnecteurSchemaFirst() { RegisterDemoSchema(); }
};

// The accent is the single Latin-1 byte E9, not the two bytes of UTF-8: the agent's text is one
// byte per character in both directions, and the expected requests below are written the same way.
const QByteArray kConnecteurBienvenue = "Client connect\xE9";

// The demo school and teachers of each kind (ids 9001...; names sort first).
class ConnecteurFixture : private ConnecteurSchemaFirst, public ::testing::Test
{
protected:
    // The order matters: key file, database, demo school, global parameters, teachers, then the
    // TEcole and the form that work on those rows. Moving the inserts below the form would leave
    // its lists without the AAA teachers.
    ConnecteurFixture()
    {
        // Set before the teacher table is built, because the row of 9005 calls Secrets::Encrypt
        // while the table is being initialised.
        Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        // Makes the demo school's year the current one; the preconditions test shifts it by one
        // year to get the refusal.
        GlobalParams.ANNEE = school.year;
        GlobalParams.RDP_DOC = 1;
        GlobalParams.NOM_ECOLE = QStringLiteral("Athénée des Deux Rives");
        // Each row stands for one case. 9001 can be given an account, 9002 has no password, 9008
        // has a ";" in it. 9005 to 9007 already have a login, with an enciphered, a missing and a
        // clear password. 9003, 9004 and 9009 (a hyphen and DUO, obsolete, a slash in the name)
        // are expected in neither list.
        const struct
        {
            int id;
            const char *nom, *prenom, *login;
            QString motDePasse;
            bool obsolete;
        } profs[] = {
            {9001, "AAAJANSSENS", "Anne", "", QStringLiteral("motdepas"), false},
            {9002, "AAAPEETERS", "Paul", "", QString(), false},
            {9003, "AAA-DUO", "Equipe", "", QStringLiteral("x"), false},
            {9004, "AAAANCIEN", "Ivo", "", QStringLiteral("x"), true},
            {9005, "AAAMARTIN", "Marc", "mmartin", Secrets::Encrypt(QStringLiteral("été2026")), false},
            {9006, "AAALAMBERT", "Léa", "llambert", QString(), false},
            {9007, "AAAWOUTERS", "Wim", "wwouters", QStringLiteral("zzzzzzzz"), false},
            {9008, "AAAVIDAL", "Eva", "", QStringLiteral("ab;cdefg"), false},
            {9009, "AAAGROUPE/B", "Eva", "", QStringLiteral("x"), false},
        };
        for (const auto &p : profs) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(
                QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, CODE_TITRE, MOT_PASSE, "
                               "CODE_LOGIN, OBSOLETE) VALUES (:id, :nom, :prenom, 1, :mdp, :login, :obs)"));
            q.ParamByName(QStringLiteral("id")).SetAsInteger(p.id);
            // The names are narrow literals with accents, such as Léa, so they are decoded as
            // UTF-8 explicitly.
            q.ParamByName(QStringLiteral("nom")).SetAsString(QString::fromUtf8(p.nom));
            q.ParamByName(QStringLiteral("prenom")).SetAsString(QString::fromUtf8(p.prenom));
            q.ParamByName(QStringLiteral("mdp")).SetAsString(p.motDePasse);
            q.ParamByName(QStringLiteral("login")).SetAsString(QString::fromUtf8(p.login));
            q.ParamByName(QStringLiteral("obs")).SetAsString(p.obsolete ? QStringLiteral("1") : QString());
            q.ExecSQL();
        }
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        form = std::make_unique<TFrmConnecteur>();
        // The form receives a plain pointer and the fixture keeps ownership, so the TEcole must
        // live longer than the form.
        form->SetEcole(ecole.get());
        form->resize(760, 480);
        // Called by hand because the window itself is not shown; the list test reads both lists
        // straight after this.
        form->FormShow();
    }
    ~ConnecteurFixture() override
    {
        // The form goes first since it holds the pointer to ecole, and the database goes after
        // both. The members would otherwise be destroyed only once this body has ended, after the
        // key path had been reset.
        form.reset();
        ecole.reset();
        env.reset();
        Secrets::SetSchoolKeyFile(QString());
    }

    // Texts of a column for the fixture's teachers (names beginning AAA).
    static QStringList Colonne(const QTreeWidget *list, int column)
    {
        QStringList texts;
        // The filter reads column 0 whichever column is returned, so the demo school's own
        // teachers are left out. Texts keep the order of the rows, which means comparisons also
        // check the sorting.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).startsWith(QLatin1String("AAA")))
                texts << list->topLevelItem(i)->text(column);
        return texts;
    }
    // Matches the full text of column 0, surname and first name together, such as "AAAMARTIN
    // Marc", and gives null when the teacher is not in that list.
    static QTreeWidgetItem *Item(const QTreeWidget *list, const QString &name)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name)
                return list->topLevelItem(i);
        return nullptr;
    }
    // Adds ticks without removing those already set, so a test that loops over cases unticks the
    // list first. The names must be present in the list given, as the row found is used directly.
    static void Coche(QTreeWidget *list, const QStringList &names)
    {
        for (const QString &n : names)
            Item(list, n)->setCheckState(0, Qt::Checked);
    }
    // Chooses between the two families of commands. Without the directory fields the form sends
    // CreateLocalUser and ChangeLocalUserPwd; with them it sends CreateADUser and ChangeADUserPwd,
    // followed by these four values.
    void Agent(quint16 port, bool annuaire)
    {
        TAgentAnnuaireReglages r;
        r.Hote = QStringLiteral("127.0.0.1");
        r.Port = port;
        if (annuaire) {
            r.Domaine = QStringLiteral("ecole.local");
            r.UniteUtilisateurs = QStringLiteral("OU=Profs");
            r.Groupe = QStringLiteral("Profs");
            r.UniteGroupe = QStringLiteral("OU=G");
        }
        r.DelaiMs = 2000;
        r.ClairPermis = true;
        form->SetReglages(r);
    }
    // Reads the database rather than the form, so it proves that a code was saved and not merely
    // displayed.
    static QString Login(int id)
    {
        return FirstValue(
                   QStringLiteral("SELECT CODE_LOGIN FROM PROFESSEUR WHERE PROFESSEUR_ID = %1").arg(id))
            .toString();
    }
    static QStringList Textes(const ScriptedMessageResponder &boxes)
    {
        QStringList t;
        for (const auto &b : boxes.Shown())
            t << b.text;
        return t;
    }

    // Declared first and therefore destroyed last: the directory holding the key file outlives the
    // database and the form.
    QTemporaryDir keys;
    // Constructed before the fixture's body writes to GlobalParams, and destroyed after the
    // database module.
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmConnecteur> form;
};

// The login alone decides the list: AAALAMBERT has no password but does have a login, so she is
// listed with access, while AAAJANSSENS has a password and no login and is listed without.
TEST_F(ConnecteurFixture, ListsTeachersByAccessAndEnablesTheTabsButton)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Connecteur Microsoft Windows Serveur"));
    EXPECT_EQ(Colonne(form->lstProfSansAcces, 0),
              (QStringList{QStringLiteral("AAAJANSSENS Anne"), QStringLiteral("AAAPEETERS Paul"),
                           QStringLiteral("AAAVIDAL Eva")}));
    EXPECT_EQ(Colonne(form->lstProfAvecAccess, 0),
              (QStringList{QStringLiteral("AAALAMBERT Léa"), QStringLiteral("AAAMARTIN Marc"),
                           QStringLiteral("AAAWOUTERS Wim")}));
    EXPECT_EQ(
        Colonne(form->lstProfAvecAccess, 1),
        (QStringList{QStringLiteral("llambert"), QStringLiteral("mmartin"), QStringLiteral("wwouters")}));
    EXPECT_EQ(form->btnSynchoMotdePasse->toolTip(),
              QStringLiteral("Synchronise les mots de passe Windows avec ceux d'QUIO"));
    // Each tab enables one button and disables the other: creation for teachers without access,
    // synchronisation for those with it.
    const struct
    {
        QWidget *tab;
        bool creer, synchro;
    } cases[] = {{form->tsAvecAcces, false, true}, {form->tsSansAcces, true, false}};
    for (const auto &c : cases) {
        form->pageProfesseurs->setCurrentWidget(c.tab);
        EXPECT_EQ(form->btnCreerAccess->isEnabled(), c.creer);
        EXPECT_EQ(form->btnSynchoMotdePasse->isEnabled(), c.synchro);
    }
}

// Each case breaks one condition and leaves the earlier ones satisfied, so the single box shown
// identifies the check that stopped the work. The handlers are called directly, which runs them
// whichever tab is current.
TEST_F(ConnecteurFixture, PreconditionsStopBeforeAnyConnection)
{
    FakeAgentAnnuaire agent(kConnecteurBienvenue, {}, 300);
    const struct
    {
        const char *nom;
        // An offset added to the school's year: -1 makes the previous year current, 0 keeps the
        // right one.
        int annee;
        bool hote, coche;
        bool synchro;
        QString box;
    } cases[] = {
        {"autre année", -1, true, true, false,
         QStringLiteral("La création des accès n'est possible que pour l'année scolaire en cours.\r\n"
                        "Veuillez sélectionner l'année en cours.")},
        {"pas d'adresse", 0, false, true, false,
         QStringLiteral("L'adresse du serveur d'annuaire n'est pas définie dans QUIO.")},
        {"rien coché", 0, true, false, false,
         QStringLiteral("Veuillez sélectionner un ou plusieurs professeurs dans la liste.")},
        {"rien coché, synchro", 0, true, false, true,
         QStringLiteral("Veuillez sélectionner un ou plusieurs professeurs possédant déjà un accès.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        GlobalParams.ANNEE = school.year + c.annee;
        Agent(c.hote ? agent.Port() : 0, false);
        // Replaces the settings just made with default ones, so the host is missing as well as the
        // port.
        if (!c.hote)
            form->SetReglages({});
        // Both lists are cleared because the form is shared by the cases and would keep the ticks
        // of the previous one.
        form->btnSelectNoneClick();
        form->btnAllUnCheckAccesClick();
        if (c.coche)
            form->btnSelectAllClick();
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        c.synchro ? form->btnSynchoMotdePasseClick() : form->btnCreerAccessClick();
        EXPECT_EQ(Textes(boxes), QStringList{c.box});
    }
    // Counted once over the four cases. Three of them had this agent's real port configured, so a
    // check made too late would show up as a connection.
    EXPECT_EQ(agent.Connexions(), 0);
}

// Walked from the last: a refused ";" and a missing password send nothing;
// the account created moves to the other list with the code sent.
TEST_F(ConnecteurFixture, CreatesAccountsForTickedTeachers)
{
    // One scripted reply is enough for three ticked teachers, since only 9001 reaches the agent. A
    // reply line is the teacher's id, a semicolon and the result.
    FakeAgentAnnuaire agent(kConnecteurBienvenue, {{"9001;OK"}});
    Agent(agent.Port(), false);
    Coche(form->lstProfSansAcces, {QStringLiteral("AAAJANSSENS Anne"), QStringLiteral("AAAPEETERS Paul"),
                                   QStringLiteral("AAAVIDAL Eva")});
    ScriptedMessageResponder boxes;
    // Messages run between teachers: a second click then must start nothing.
    bool actifPendant = true;
    // The zero timer cannot fire here; it waits until events are processed, which happens inside
    // the click below. The nested click therefore arrives while the first run is still busy.
    QTimer::singleShot(0, form.get(), [&] {
        actifPendant = form->btnCreerAccess->isEnabled();
        form->btnCreerAccessClick();
    });
    form->btnCreerAccessClick();
    // The flag starts as true, so this fails both when the button stayed enabled and when the
    // timer never ran.
    EXPECT_FALSE(actifPendant);
    EXPECT_EQ(agent.Connexions(), 1);
    EXPECT_TRUE(boxes.Shown().isEmpty());
    // The form makes up the code, so the test does not predict it: it reads the saved one and
    // requires the same value in the request and in the list.
    const QString code = Login(9001);
    ASSERT_FALSE(code.isEmpty());
    // Fields are joined by semicolons in the order command, id, code, password. That is why
    // "ab;cdefg" has to be refused: it would be read as two fields.
    EXPECT_EQ(agent.Recus(), QList<QByteArray>{"CreateLocalUser;9001;" + code.toLatin1() + ";motdepas"});
    // Two rows are left, since AAAJANSSENS has moved. Column 1 of this list holds the reason for
    // each failure, in list order: AAAPEETERS, then AAAVIDAL.
    EXPECT_EQ(Colonne(form->lstProfSansAcces, 1),
              (QStringList{QStringLiteral("Le mot de passe n'a pas été défini"),
                           QStringLiteral("Refusé : une valeur contient le caractère « ; ».")}));
    QTreeWidgetItem *cree = Item(form->lstProfAvecAccess, QStringLiteral("AAAJANSSENS Anne"));
    ASSERT_TRUE(cree);
    EXPECT_EQ(cree->text(1), code);
    EXPECT_EQ(cree->checkState(0), Qt::Checked);
    // Saved with its code, the password is stored enciphered.
    const QString stocke =
        FirstValue(QStringLiteral("SELECT MOT_PASSE FROM PROFESSEUR WHERE PROFESSEUR_ID = 9001")).toString();
    // The row was inserted with the clear text "motdepas", so this shows that saving the code also
    // rewrote the password.
    EXPECT_TRUE(Secrets::IsEncrypted(stocke));
    EXPECT_EQ(Secrets::Decrypt(stocke), QStringLiteral("motdepas"));
    // A teacher for whom nothing was sent must not keep a code, or the form would list them as
    // having access.
    EXPECT_TRUE(Login(9002).isEmpty());
    EXPECT_TRUE(Login(9008).isEmpty());
    EXPECT_TRUE(form->lblStatus->text().isEmpty());
    EXPECT_TRUE(form->btnCreerAccess->isEnabled());
}

// The enciphered password goes out in clear; the account the directory does
// not know is created; a line for a teacher not listed changes nothing.
TEST_F(ConnecteurFixture, SynchronisesPasswordsCreatingUnknownDirectoryAccounts)
{
    // Replies are used in the order of the requests. The first says that the code is unknown,
    // which leads to a creation request answered by the second. The third packs three lines: only
    // 9007 concerns a row of this list, as 9001 has no access yet and 4242 does not exist.
    FakeAgentAnnuaire agent(kConnecteurBienvenue, {{"9005;Ce code utilisateur n'existe pas"},
                                                   {"9005;OK"},
                                                   {"9007;Mot de passe trop court\r\n9001;OK\r\n4242;OK"}});
    Agent(agent.Port(), true);
    Coche(form->lstProfAvecAccess, {QStringLiteral("AAAMARTIN Marc"), QStringLiteral("AAAWOUTERS Wim")});
    ScriptedMessageResponder boxes;
    form->pageProfesseurs->setCurrentWidget(form->tsAvecAcces);
    form->btnSynchoMotdePasseClick();
    EXPECT_TRUE(boxes.Shown().isEmpty());
    // The directory values set by Agent, in the order they are sent: domain, users' unit, group,
    // group's unit.
    const QByteArray dir = ";ecole.local;OU=Profs;Profs;OU=G";
    // The literal is split after \xE9 because a hex escape takes in all the hex digits that
    // follow: written in one piece, "2026" would become part of the escape. The bytes sent are E9,
    // t, E9, then 2026, the deciphered "été2026".
    EXPECT_EQ(agent.Recus(), (QList<QByteArray>{"ChangeADUserPwd;9005;mmartin;\xE9t\xE9"
                                                "2026" +
                                                    dir,
                                                "CreateADUser;9005;mmartin;\xE9t\xE9"
                                                "2026" +
                                                    dir,
                                                "ChangeADUserPwd;9007;wwouters;zzzzzzzz" + dir}));
    // Column 2 holds the result. AAALAMBERT was not ticked and stays empty, AAAMARTIN shows the
    // answer to the creation rather than the first error, and AAAWOUTERS shows the agent's own
    // text.
    EXPECT_EQ(Colonne(form->lstProfAvecAccess, 2),
              (QStringList{QString(), QStringLiteral("OK"), QStringLiteral("Mot de passe trop court")}));
}

// Calls the single-teacher method without ticking a row. The reason is the part of the reply after
// the id, decoded from Latin-1, and the local command carries no directory fields.
TEST_F(ConnecteurFixture, ChangeMotDePasseReportsTheAgentsAnswer)
{
    FakeAgentAnnuaire agent(kConnecteurBienvenue, {{"9005;Compte d\xE9sactiv\xE9"}});
    Agent(agent.Port(), false);
    QString raison;
    EXPECT_FALSE(form->ChangeMotDePasse(ecole->GetProfesseurs()->FindById(9005), &raison));
    EXPECT_EQ(raison, QStringLiteral("Compte désactivé"));
    EXPECT_EQ(agent.Recus(), QList<QByteArray>{"ChangeLocalUserPwd;9005;mmartin;\xE9t\xE9"
                                               "2026"});
}

TEST_F(ConnecteurFixture, AccessSheetsAskAboutTeachersWithoutPassword)
{
    // The count is 1 because, of the three teachers ticked, only AAALAMBERT has no password.
    const QString question = QStringLiteral(
        "Il y a 1 professeur sans mot de passse.\r\nAucun accès n'a été créé pour celui-ci sur la "
        "plateforme.\r\nDonc, aucun document ne sera imprimé pour ce dernier.\r\nSouhaitez-vous "
        "imprimer un document pour les autres professeurs ?");
    // The outcome depends on how many ticked teachers lack a password: a refusal when nobody is
    // ticked or the only one has none, a question when others can still be printed.
    const struct
    {
        const char *nom;
        QStringList coches;
        QList<MessageAnswer> reponses;
        QStringList boxes;
        QStringList fiches; // node texts, none when nothing is printed
    } cases[] = {
        {"aucun",
         {},
         {MessageAnswer::Ok},
         {QStringLiteral("Veuillez sélectionner un ou plusieurs professeurs ayant un accès dans la liste.")},
         {}},
        {"un seul sans mot de passe",
         {QStringLiteral("AAALAMBERT Léa")},
         {MessageAnswer::Ok},
         {QStringLiteral(
             "Ce compte professeur ne possède aucun mot de passe.\r\nUn mot de passe doit être défini "
             "afin d'avoir accès à la plateforme.")},
         {}},
        {"trois, refusé",
         {QStringLiteral("AAALAMBERT Léa"), QStringLiteral("AAAMARTIN Marc"),
          QStringLiteral("AAAWOUTERS Wim")},
         {MessageAnswer::No},
         {question},
         {}},
        {"trois, accepté",
         {QStringLiteral("AAALAMBERT Léa"), QStringLiteral("AAAMARTIN Marc"),
          QStringLiteral("AAAWOUTERS Wim")},
         {MessageAnswer::Yes},
         {question},
         {QStringLiteral("AAAMARTIN Marc"), QStringLiteral("AAAWOUTERS Wim")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        form->btnAllUnCheckAccesClick();
        Coche(form->lstProfAvecAccess, c.coches);
        ScriptedMessageResponder boxes(std::initializer_list<MessageAnswer>{});
        for (MessageAnswer a : c.reponses)
            boxes.Script(a);
        // Null means that nothing is to be printed. Otherwise the rows of the report are in the
        // tree returned by DonneesFiches, one node for each teacher kept.
        auto rapport = form->PrepareFiches();
        EXPECT_EQ(Textes(boxes), c.boxes);
        EXPECT_EQ(rapport != nullptr, !c.fiches.isEmpty());
        if (!rapport)
            continue;
        QStringList noeuds;
        for (QTreeWidgetItem *item : ReportItemsPreOrder(form->DonneesFiches()))
            noeuds << item->text(0);
        EXPECT_EQ(noeuds, c.fiches);
        // Only the accepted case gets this far, and AAALAMBERT is left out of it, so the first
        // node is AAAMARTIN.
        const QStringList martin = ReportItemFields(form->DonneesFiches()->topLevelItem(0));
        // The sheet must carry the password in clear although the database holds it enciphered.
        EXPECT_EQ(ReportFieldValue(martin, QStringLiteral("MotPasseProf")), QStringLiteral("été2026"));
        EXPECT_EQ(ReportFieldValue(martin, QStringLiteral("LoginProf")), QStringLiteral("mmartin"));
        // The fixture inserts each teacher with CODE_TITRE 1, and the field gives it back as text.
        EXPECT_EQ(ReportFieldValue(martin, QStringLiteral("TitreProfesseur")), QStringLiteral("1"));
        EXPECT_TRUE(rapport->Variables().contains(QStringLiteral("NomEcole=Athénée des Deux Rives")));
        EXPECT_EQ(rapport->Name(), QStringLiteral("Document d'accès à la plateforme internet"));
    }
}

// A letter a teacher, for the demo school: letterhead, title, the teacher's
// name, user code and password, the date, all within the margins.
TEST_F(ConnecteurFixture, AccessSheetsAreLetters)
{
    // The parts are stored separately and put together on the page: postcode and town give "5000
    // Namur", and the town is used again before the date.
    GlobalParams.ADRS_ECOLE = QStringLiteral("Rue des Deux Rives,12");
    GlobalParams.CP_ECOLE = QStringLiteral("5000");
    GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
    GlobalParams.TEL_ECOLE = QStringLiteral("081/12.34.56");
    const QString titre = QStringLiteral("Document d'accès à la plateforme internet");
    const struct
    {
        const char *nom;
        int rdpDoc;
        QStringList enPlus;
    } cases[] = {
        {"feuille standard", 1, {}},
        {"feuille pour clé USB", 2, {QStringLiteral("Insérez la clé USB")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        // Must be set before PrepareFiches: value 2 gives the sheet that also mentions the USB
        // key.
        GlobalParams.RDP_DOC = c.rdpDoc;
        form->btnAllUnCheckAccesClick();
        Coche(form->lstProfAvecAccess, {QStringLiteral("AAAMARTIN Marc"), QStringLiteral("AAAWOUTERS Wim")});
        // Both teachers have a password, so no question is asked and no scripted answer is needed.
        auto rapport = form->PrepareFiches();
        ASSERT_NE(rapport, nullptr);
        // The pages exist only after Prepare has succeeded, hence the assertion before they are
        // read.
        ASSERT_TRUE(rapport->Report().Prepare()) << rapport->Report().ErrorText().toStdString();
        const auto &pages = rapport->Report().Pages();
        // One page for each teacher. The loop below uses the page number as an index into the tree
        // and the names, so a different count ends the test here.
        ASSERT_EQ(pages.size(), 2u);
        const QStringList noeuds{QStringLiteral("AAAMARTIN Marc"), QStringLiteral("AAAWOUTERS Wim")};
        for (size_t p = 0; p < pages.size(); ++p) {
            const QString texte = pagesdocument::TextePage(pages[p]);
            const QStringList f = ReportItemFields(form->DonneesFiches()->topLevelItem(int(p)));
            QStringList attendus{titre,
                                 QStringLiteral("Athénée des Deux Rives"),
                                 QStringLiteral("Rue des Deux Rives,12"),
                                 QStringLiteral("5000 Namur"),
                                 QStringLiteral("081/12.34.56"),
                                 ReportFieldValue(f, QStringLiteral("PrenomProfesseur")) + QLatin1Char(' ') +
                                     ReportFieldValue(f, QStringLiteral("NomProfesseur")),
                                 QStringLiteral("Code utilisateur : ") + ReportFieldValue(f, QStringLiteral("LoginProf")),
                                 QStringLiteral("Mot de passe : ") + ReportFieldValue(f, QStringLiteral("MotPasseProf")),
                                 QStringLiteral("Namur, le ") + ReportFieldValue(f, QStringLiteral("DateJourLong")),
                                 ecole->GetLibelleAnneeScolaire()};
            attendus << c.enPlus;
            EXPECT_EQ(form->DonneesFiches()->topLevelItem(int(p))->text(0), noeuds[int(p)]);
            for (const QString &a : attendus)
                EXPECT_TRUE(texte.contains(a)) << a.toStdString() << "\n" << texte.toStdString();
            // Found exactly once, the title shows that two letters have not run together on one
            // page.
            EXPECT_EQ(texte.count(titre), 1);
            // None of the expected values contains "[", so a bracketed field name left unreplaced
            // would be caught here.
            EXPECT_FALSE(texte.contains(QLatin1Char('['))) << texte.toStdString();
        }
        EXPECT_TRUE(pagesdocument::HorsMarges(pages).isEmpty())
            << pagesdocument::HorsMarges(pages).join(QLatin1Char('\n')).toStdString();
    }
}

// Saves a picture of the form for people to look at; the test checks that the file was written,
// not what it shows.
TEST_F(ConnecteurFixture, Screenshot)
{
    form->pageProfesseurs->setCurrentWidget(form->tsAvecAcces);
    Item(form->lstProfAvecAccess, QStringLiteral("AAAMARTIN Marc"))->setCheckState(0, Qt::Checked);
    form->show();
    const QString folder = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // mkpath also succeeds when the folder already exists, so repeated runs overwrite the same
    // picture.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(form->grab().save(folder + QStringLiteral("/connecteur.png")));
}

} // namespace
