/*
 * Drives the user management window through its own widgets against a test database, then compares
 * the stored rows, the technical log and the message boxes with what is expected. A test inserts
 * its accounts, starts a session with LogIn and only then builds the window, because the session
 * is global state that decides who may do what. Where messages matter, a Boxes object is created
 * before the window, so that questions get scripted answers. The tests act through Select, field
 * edits and Click, and read the outcome back with Row, LogLines and VerifyLogin rather than
 * relying on the window's own display.
 */
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/UserCodes.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Utilisateurs.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>

namespace frmutilisateurstest {

// The three passwords have 15, 13 and 12 characters, above the minimum of 10 that the window
// enforces, so a refusal in a test using them has another cause.
const QString kMdpAdmin = QStringLiteral("Direction-2026!");
const QString kMdpSecr = QStringLiteral("Bureau.2026?A");
const QString kMdpSecr2 = QStringLiteral("Autre*Mdp-77");
// Only a fragment of the message: it is looked for with contains, while the three texts below are
// compared whole.
const QString kDernier =
    QStringLiteral("est le dernier utilisateur qui a tous les modules et le droit de modification");
const QString kProtege = QStringLiteral(
    "Cet utilisateur est nécessaire au bon fonctionnement du système et ne peut donc pas être supprimé!");
// The line break is \n followed by \r, in that order; the comparison is exact, so swapping them
// would fail the duplicate cases.
const QString kDoublon =
    QStringLiteral("Il existe déjà un enregistrement similaire.\n\rVeuillez vérifier que vous "
                   "n'avez pas introduit deux codes identiques.");
const QString kConfirmation = QStringLiteral("Confirmez-vous la suppression définitive cette information ?");

// Answers every box: OK, and the scripted answers to the questions (Non once
// the script is spent).
class Boxes : public ScopedMessageResponder
{
public:
    explicit Boxes(QList<MessageAnswer> questions = {}) : m_questions(std::move(questions)) {}
    MessageAnswer Answer(const MessageRequest &box) override
    {
        // Recorded before the answer is chosen, so plain notices and questions both appear in
        // shown, in the order they came up.
        shown.append(box);
        if (box.buttons == MessageButtons::Ok)
            return MessageAnswer::Ok;
        // Answers are used up from the front. Falling back to No means that an unexpected extra
        // confirmation cannot delete a row by accident.
        return m_questions.isEmpty() ? MessageAnswer::No : m_questions.takeFirst();
    }
    QStringList Texts() const
    {
        QStringList t;
        for (const MessageRequest &b : shown)
            t << b.text;
        return t;
    }
    // Public so that a test can clear it between two steps and check the second step's messages
    // alone.
    QList<MessageRequest> shown;

private:
    QList<MessageAnswer> m_questions;
};

// A copy of the columns the tests compare, detached from the query. When the row is missing,
// exists stays false and the other members keep their defaults, so check exists before relying on
// them.
struct Stored
{
    bool exists = false;
    QString nom, prenom, fonction, modification, site, motPasse;
    qint64 autorisation = 0;
};

class FrmUtilisateurs : public ::testing::Test
{
protected:
    // The key file is redirected to the temporary folder before the data module is created, so
    // nothing done with passwords later can use a key outside the test. The keys folder already
    // exists here, since members are built before the constructor body runs.
    FrmUtilisateurs()
    {
        RegisterDemoSchema();
        Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
        env = std::make_unique<TestDataModule>();
    }
    // Undoes the constructor in reverse: the database module goes first, while the key file
    // setting is still in place, and the temporary folder is removed afterwards with the members.
    ~FrmUtilisateurs() override
    {
        env.reset();
        Secrets::SetSchoolKeyFile(QString());
    }
    TDatabase &Db() { return *DataModule1->DBItm; }

    // Starts a session from a hand-made login result, without checking a password. Tests that care
    // about the password call VerifyLogin and pass its result to StartSession instead.
    static void LogIn(const QString &code)
    {
        TLoginResult login;
        login.Kind = TLoginKind::Utilisateur;
        login.Code = code;
        StartSession(login);
    }
    // 32766 is bits 1 to 14 set and bit 0 clear (32768 - 2), one bit for each module, and "1"
    // grants the change right. An empty motPasse gives an administrator who has no password. Tests
    // call this again for a code that may still exist, and count on getting the row back in this
    // state.
    void AddAdmin(const QString &code, const QString &motPasse = HashOf(kMdpAdmin))
    {
        InsertUser(Db(), {code, motPasse, 32766, QStringLiteral("1")});
    }

    // Reads the row straight from the table, so it shows what was really saved and not what the
    // window displays. The code is passed as typed: ask for SDUBOIS, not sdubois.
    Stored Row(const QString &code)
    {
        TQuery q(&Db());
        q.SQL().Add(
            QStringLiteral("SELECT NOM, PRENOM, FONCTION, FLG_MODIFICATION, CODE_IMPLANTATION, MOTPASSE, "
                           "AUTORISATION FROM UTILISATEUR WHERE USER_CODE = :sCode"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.Open();
        Stored s;
        if (q.Eof())
            return s;
        s.exists = true;
        s.nom = q.Fields(0).AsString();
        s.prenom = q.Fields(1).AsString();
        s.fonction = q.Fields(2).AsString();
        s.modification = q.Fields(3).AsString();
        s.site = q.Fields(4).AsString();
        s.motPasse = q.Fields(5).AsString();
        s.autorisation = q.Fields(6).AsLargeInt();
        return s;
    }
    static int Count(const QString &sql) { return FirstValue(sql).toInt(); }
    // Sorted by the log's own id, which lets a test compare the whole sequence of writes and not
    // just their presence.
    static QStringList LogLines()
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT MESSAGE FROM LOG_TECHNIQUE ORDER BY LOG_TECHNIQUE_ID"));
        q.Open();
        QStringList lines;
        for (; !q.Eof(); q.Next())
            lines << q.Fields(0).AsString();
        return lines;
    }

    // Column 0 holds the code and the comparison is case-sensitive. The item belongs to the tree,
    // so callers must not delete it; nullptr means that the code is not listed.
    static QTreeWidgetItem *Item(TFrmUtilisateurs &frm, const QString &code)
    {
        for (int i = 0; i < frm.lvUtilisateurs->topLevelItemCount(); ++i)
            if (frm.lvUtilisateurs->topLevelItem(i)->text(0) == code)
                return frm.lvUtilisateurs->topLevelItem(i);
        return nullptr;
    }
    // Makes the item current, then checks that the window really shows that user before any field
    // is edited. A failed ASSERT leaves only this helper, not the calling test, and it is also why
    // the return type must be void.
    static void Select(TFrmUtilisateurs &frm, const QString &code)
    {
        QTreeWidgetItem *item = Item(frm, code);
        ASSERT_NE(item, nullptr) << code.toStdString();
        frm.lvUtilisateurs->setCurrentItem(item);
        ASSERT_EQ(frm.CodeAffiche(), code);
    }
    // QPushButton::click does nothing on a disabled button, so the checks that follow a click must
    // look at its effects.
    static void Click(QPushButton *b) { b->click(); }

    // Declared first and therefore destroyed last, after the key folder and the data module are
    // gone.
    GlobalsSnapshot globals;
    QTemporaryDir keys;
    std::unique_ptr<TestDataModule> env;
};

// Hidden tabs stay in the bar and are still counted by count(), hence the test on each index. The
// order is that of the bar.
QStringList VisibleTabs(const TFrmMain &frm)
{
    QStringList tabs;
    for (int i = 0; i < frm.tabModules->count(); ++i)
        if (frm.tabModules->isTabVisible(i))
            tabs << frm.tabModules->tabText(i);
    return tabs;
}

// False for a hidden action and also for a name that does not exist. A test that expects false
// should check separately that the action can be found, or a misspelt name would pass.
bool ActionVisible(const TFrmMain &frm, const char *name)
{
    const auto *action = frm.findChild<QAction *>(QString::fromLatin1(name));
    return action && action->isVisible();
}

TEST_F(FrmUtilisateurs, ASecretaryIsCreatedLogsInWithHerModulesChangesPasswordAndIsDeleted)
{
    const SchoolFixtureResult school = BuildSchoolFixture({10, 0, 2024});
    // The main window built further down works on the current school year, so it is set to the
    // year the fixture filled.
    GlobalParams.ANNEE = school.year;
    AddAdmin(QStringLiteral("DIRECTION"));
    LogIn(QStringLiteral("DIRECTION"));
    {
        Boxes boxes;
        TFrmUtilisateurs frm;
        Click(frm.btnNouveau);
        EXPECT_TRUE(frm.edtCode->isEnabled());
        // Typed in lower case on purpose: the row is read back as SDUBOIS, which shows that the
        // code is put in capitals when saved.
        frm.edtCode->setText(QStringLiteral("sdubois"));
        frm.edtNom->setText(QStringLiteral("Dubois"));
        frm.edtPrenom->setText(QStringLiteral("Anne"));
        frm.edtFonction->setText(QStringLiteral("Secrétaire"));
        frm.cmbImplantation->setCurrentIndex(frm.cmbImplantation->findData(school.fundamentalSite));
        // The index in cbDroits is the bit number in AUTORISATION. Ticking 1 and 10 must store 2 +
        // 1024 = 1026, shown in the list as "Absences, Repas".
        frm.cbDroits[1]->click();
        frm.cbDroits[10]->click();
        frm.edtMotPasse->setText(kMdpSecr);
        frm.edtConfirmation->setText(kMdpSecr);
        Click(frm.btnEnregistrer);
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        const Stored s = Row(QStringLiteral("SDUBOIS"));
        ASSERT_TRUE(s.exists);
        EXPECT_EQ(s.autorisation, (1 << 1) | (1 << 10));
        // The change right was not ticked, and a new user does not get it by default.
        EXPECT_EQ(s.modification, QStringLiteral("0"));
        EXPECT_EQ(s.site, school.fundamentalSite);
        EXPECT_EQ(s.fonction, QStringLiteral("Secrétaire"));
        EXPECT_TRUE(Secrets::VerifyPassword(kMdpSecr, s.motPasse));
        QTreeWidgetItem *item = Item(frm, QStringLiteral("SDUBOIS"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(1), QStringLiteral("Dubois Anne"));
        EXPECT_EQ(item->text(3), QStringLiteral("Absences, Repas"));
        // After the save the window stays on the user just created, under the stored form of the
        // code.
        EXPECT_EQ(frm.CodeAffiche(), QStringLiteral("SDUBOIS"));
    }

    // Goes through the real login, with the code in lower case, so it proves that the password
    // saved by the window opens a session.
    TLoginResult secretaire = VerifyLogin(QStringLiteral("sdubois"), kMdpSecr);
    ASSERT_EQ(secretaire.Kind, TLoginKind::Utilisateur);
    StartSession(secretaire);
    EXPECT_TRUE(CurrentUser.RestreintImplantation);
    EXPECT_FALSE(PeutGererUtilisateurs(CurrentUser));
    {
        TFrmMain main(secretaire);
        // Signalétique appears although no ticked module corresponds to it; the other two tabs
        // follow from bits 1 and 10.
        EXPECT_EQ(VisibleTabs(main), (QStringList{QStringLiteral("Signalétique"), QStringLiteral("Absences"),
                                                  QStringLiteral("Repas")}));
        // Proves that the action exists, so that the next check can only mean that it is hidden.
        EXPECT_NE(main.findChild<QAction *>(QStringLiteral("mnuUtilisateurs")), nullptr);
        EXPECT_FALSE(ActionVisible(main, "mnuUtilisateurs"));
        EXPECT_FALSE(ActionVisible(main, "mnuParametresEcole"));
    }

    LogIn(QStringLiteral("DIRECTION"));
    {
        // Both answers are for the two deletion attempts. The saves in between must ask nothing,
        // otherwise they would use up the No and the first deletion would go through.
        Boxes boxes({MessageAnswer::No, MessageAnswer::Yes});
        TFrmUtilisateurs frm;
        Select(frm, QStringLiteral("SDUBOIS"));
        // The stored hash is never loaded into the field. Empty therefore means "unchanged", which
        // the second save below relies on.
        EXPECT_TRUE(frm.edtMotPasse->text().isEmpty());
        frm.edtMotPasse->setText(kMdpSecr2);
        frm.edtConfirmation->setText(kMdpSecr2);
        Click(frm.btnEnregistrer);
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(frm.edtMotPasse->text().isEmpty());
        // Both halves are needed: the old password must stop working and the new one must work.
        EXPECT_EQ(VerifyLogin(QStringLiteral("SDUBOIS"), kMdpSecr).Kind, TLoginKind::Refuse);
        EXPECT_EQ(VerifyLogin(QStringLiteral("SDUBOIS"), kMdpSecr2).Kind, TLoginKind::Utilisateur);
        // An empty password field keeps it.
        Select(frm, QStringLiteral("SDUBOIS"));
        frm.edtFonction->setText(QStringLiteral("Économe"));
        Click(frm.btnEnregistrer);
        EXPECT_EQ(Row(QStringLiteral("SDUBOIS")).fonction, QStringLiteral("Économe"));
        EXPECT_EQ(VerifyLogin(QStringLiteral("SDUBOIS"), kMdpSecr2).Kind, TLoginKind::Utilisateur);

        // Non keeps her; Oui deletes her.
        Select(frm, QStringLiteral("SDUBOIS"));
        Click(frm.btnSupprimer);
        EXPECT_TRUE(Row(QStringLiteral("SDUBOIS")).exists);
        Click(frm.btnSupprimer);
        EXPECT_FALSE(Row(QStringLiteral("SDUBOIS")).exists);
        EXPECT_EQ(Item(frm, QStringLiteral("SDUBOIS")), nullptr);
        EXPECT_EQ(boxes.Texts(), (QStringList{kConfirmation, kConfirmation}));
    }

    // One line per write, naming who, never the password nor its hash.
    const QStringList lines = LogLines().filter(QStringLiteral("SDUBOIS"));
    // The deletion answered with Non leaves no line, nor do the logins. The change of FONCTION is
    // logged by column name, without its value.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Utilisateur SDUBOIS créé."),
                                  QStringLiteral("Utilisateur SDUBOIS : mot de passe changé."),
                                  QStringLiteral("Utilisateur SDUBOIS modifié (champs FONCTION)."),
                                  QStringLiteral("Utilisateur SDUBOIS supprimé.")}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE WHERE MESSAGE LIKE '%SDUBOIS%' AND "
                                   "NOM_USER = 'DIRECTION'")),
              4);
    // "pbkdf2$" is how a stored hash begins, so finding it would reveal a logged hash. None of the
    // three strings contains % or _, so LIKE matches them literally.
    for (const QString &secret : {kMdpSecr, kMdpSecr2, QStringLiteral("pbkdf2$")})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE WHERE MESSAGE LIKE '%") + secret +
                        QStringLiteral("%'")),
                  0);
}

TEST_F(FrmUtilisateurs, TheSystemAccountsKeepTheirCodeAndRowButGetAPassword)
{
    AddAdmin(QStringLiteral("DIRECTION"));
    LogIn(QStringLiteral("DIRECTION"));
    for (const QString &code : {TechnicalUserCode(), FundamentalUserCode()}) {
        SCOPED_TRACE(code.toStdString());
        // These rows are not inserted by the test: they have to be present in the database
        // already, and both facts are checked before the refusal is tested.
        ASSERT_TRUE(IsProtectedUser(code));
        ASSERT_TRUE(Row(code).exists);
        // The answer would be Yes, yet the only box is the refusal: the protection comes before
        // any request for confirmation, so confirming cannot get past it.
        Boxes boxes({MessageAnswer::Yes});
        TFrmUtilisateurs frm;
        Select(frm, code);
        EXPECT_FALSE(frm.edtCode->isEnabled());
        Click(frm.btnSupprimer);
        EXPECT_EQ(boxes.Texts(), QStringList{kProtege});
        EXPECT_TRUE(Row(code).exists);

        // Their other fields and their password are set here.
        boxes.shown.clear();
        Select(frm, code);
        frm.edtFonction->setText(QStringLiteral("Compte système"));
        frm.edtMotPasse->setText(kMdpSecr);
        frm.edtConfirmation->setText(kMdpSecr);
        Click(frm.btnEnregistrer);
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Row(code).fonction, QStringLiteral("Compte système"));
        EXPECT_TRUE(Secrets::VerifyPassword(kMdpSecr, Row(code).motPasse));
        // The login lets them in like any office user, under the code as stored.
        const TLoginResult r = VerifyLogin(code.toLower(), kMdpSecr);
        EXPECT_EQ(r.Kind, TLoginKind::Utilisateur);
        EXPECT_EQ(r.Code, code);
    }
}

// Each case starts with DIRECTION as a full administrator who tries to give up a right or delete
// their own account. This is refused unless another administrator remains who can actually log in,
// so an account without a password does not count.
TEST_F(FrmUtilisateurs, TheLastAdministratorCannotBeRemoved)
{
    enum class Geste { RetireModule, RetireModification, Supprime };
    const struct
    {
        const char *name;
        Geste geste;
        // The other administrator: none, one without a password, one who can log in.
        int second;
        bool refused;
    } cases[] = {
        {"own module", Geste::RetireModule, 0, true},
        {"own change right", Geste::RetireModification, 0, true},
        {"self deletion", Geste::Supprime, 0, true},
        {"self deletion, other without password", Geste::Supprime, 1, true},
        {"own module, other admin", Geste::RetireModule, 2, false},
        {"own change right, other admin", Geste::RetireModification, 2, false},
        {"self deletion, other admin", Geste::Supprime, 2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AddAdmin(QStringLiteral("DIRECTION"));
        // ADJOINT may be left over from the previous case and would then count as a second
        // administrator, so it is removed before the case decides whether to add it.
        TQueryInternal d;
        d.SQL().Add(QStringLiteral("DELETE FROM UTILISATEUR WHERE USER_CODE = 'ADJOINT'"));
        d.ExecSQL();
        if (c.second > 0)
            AddAdmin(QStringLiteral("ADJOINT"), c.second == 2 ? HashOf(kMdpAdmin) : QString());
        LogIn(QStringLiteral("DIRECTION"));
        ASSERT_TRUE(PeutGererUtilisateurs(CurrentUser));

        // Used by the deletion cases when they reach the confirmation. The refusal is searched for
        // in all the texts joined together, so the check does not depend on whether the question
        // came first.
        Boxes boxes({MessageAnswer::Yes});
        TFrmUtilisateurs frm;
        Select(frm, QStringLiteral("DIRECTION"));
        // All fourteen boxes and the change right are ticked at this point, so one click takes the
        // right away. Saving without bit 5 leaves 32766 - 32 = 32734.
        if (c.geste == Geste::RetireModule)
            frm.cbDroits[5]->click();
        else if (c.geste == Geste::RetireModification)
            frm.cbModification->click();
        Click(c.geste == Geste::Supprime ? frm.btnSupprimer : frm.btnEnregistrer);

        const Stored s = Row(QStringLiteral("DIRECTION"));
        const bool dernier = boxes.Texts().join(QLatin1Char('|')).contains(kDernier);
        EXPECT_EQ(dernier, c.refused) << boxes.Texts().join(QLatin1Char('|')).toStdString();
        // A refusal must leave both the row and the running session as they were.
        if (c.refused) {
            EXPECT_TRUE(s.exists);
            EXPECT_EQ(s.autorisation, 32766);
            EXPECT_EQ(s.modification, QStringLiteral("1"));
            EXPECT_TRUE(PeutGererUtilisateurs(CurrentUser));
        } else {
            EXPECT_EQ(s.exists, c.geste != Geste::Supprime);
            if (c.geste == Geste::RetireModule)
                EXPECT_EQ(s.autorisation, 32766 & ~(1 << 5));
            if (c.geste == Geste::RetireModification)
                EXPECT_EQ(s.modification, QStringLiteral("0"));
            // The session follows its own row at once.
            EXPECT_FALSE(PeutGererUtilisateurs(CurrentUser));
        }
    }
}

// Each case has one thing wrong and expects exactly one message. ACCUEIL is the existing user that
// serves for the edits and the duplicates, and DIRECTION doubles as the target of a rename.
TEST_F(FrmUtilisateurs, BadInputIsRefusedWithItsMessageAndNothingWritten)
{
    AddAdmin(QStringLiteral("DIRECTION"));
    InsertUser(Db(), {QStringLiteral("ACCUEIL"), HashOf(kMdpSecr), 2, QStringLiteral("1")});
    LogIn(QStringLiteral("DIRECTION"));
    const auto obligatoire = [](const char *label) -> QString {
        return QStringLiteral("Une valeur pour le champs \"") + QString::fromUtf8(label) +
               QStringLiteral("\" est obligatoire !");
    };
    // The table below keeps a bare pointer into this buffer, so it must live as long as the loop;
    // a temporary would leave the pointer dangling.
    const QByteArray masque = HiddenUserCode().toUtf8();
    // A single space as the name counts as missing. A password is required for a new user but
    // optional on edit, where the length rule still applies once something is typed: "Ab1-" has 4
    // characters and is refused.
    const struct
    {
        const char *name;
        const char *edited; // empty: a new user
        const char *code, *nom, *prenom;
        QString motPasse, confirmation;
        QString message;
    } cases[] = {
        {"no code", "", "", "Martin", "Luc", kMdpSecr, kMdpSecr, obligatoire("Code identité")},
        {"no name", "", "LMARTIN", " ", "Luc", kMdpSecr, kMdpSecr, obligatoire("Nom")},
        {"no first name", "", "LMARTIN", "Martin", "", kMdpSecr, kMdpSecr, obligatoire("Prénom")},
        {"new without password", "", "LMARTIN", "Martin", "Luc", "", "", obligatoire("Mot de passe")},
        {"typed differently", "", "LMARTIN", "Martin", "Luc", kMdpSecr, kMdpSecr2,
         QStringLiteral("Les deux mots de passe introduits ne sont pas identiques.")},
        {"too short", "", "LMARTIN", "Martin", "Luc", QStringLiteral("Ab1-"), QStringLiteral("Ab1-"),
         QStringLiteral("Le mot de passe doit compter au moins 10 caractères.")},
        {"too short on edit", "ACCUEIL", "ACCUEIL", "Nom ACCUEIL", "Prénom", QStringLiteral("Ab1-"),
         QStringLiteral("Ab1-"), QStringLiteral("Le mot de passe doit compter au moins 10 caractères.")},
        {"duplicate", "", "ACCUEIL", "Martin", "Luc", kMdpSecr, kMdpSecr, kDoublon},
        {"duplicate in another case", "", "accueil", "Martin", "Luc", kMdpSecr, kMdpSecr, kDoublon},
        {"renamed onto another in another case", "ACCUEIL", "direction", "Nom ACCUEIL", "Prénom", "", "",
         kDoublon},
        {"reserved", "", masque.constData(), "Martin", "Luc", kMdpSecr, kMdpSecr,
         QStringLiteral("Le code « %1 » est réservé aux comptes du système.").arg(HiddenUserCode())},
        {"accented code", "", "LMARTÎN", "Martin", "Luc", kMdpSecr, kMdpSecr,
         QStringLiteral("Le code utilisateur ne peut contenir que des lettres sans accent, des chiffres, des "
                        "points, des tirets et des soulignés.")},
    };
    // Gives "users/log lines", so an added row or a logged write changes the text. An update that
    // logged nothing would not show here, which is why ACCUEIL's own columns are compared as well.
    const auto snapshot = []() -> QString {
        return FirstValue(QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR")).toString() + QLatin1Char('/') +
               FirstValue(QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE")).toString();
    };
    // Taken after the inserts and the login, so that only what the cases do can make a difference.
    const QString before = snapshot();
    const Stored accueil = Row(QStringLiteral("ACCUEIL"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        TFrmUtilisateurs frm;
        if (*c.edited)
            Select(frm, QString::fromUtf8(c.edited));
        else
            Click(frm.btnNouveau);
        frm.edtCode->setText(QString::fromUtf8(c.code));
        frm.edtNom->setText(QString::fromUtf8(c.nom));
        frm.edtPrenom->setText(QString::fromUtf8(c.prenom));
        // For a new user this ticks the module; for ACCUEIL, whose value is 2, it unticks the only
        // one. If a refused edit were saved all the same, AUTORISATION would fall to 0 and the
        // comparison below would catch it.
        frm.cbDroits[1]->click();
        frm.edtMotPasse->setText(c.motPasse);
        frm.edtConfirmation->setText(c.confirmation);
        Click(frm.btnEnregistrer);
        EXPECT_EQ(boxes.Texts(), QStringList{c.message});
        EXPECT_EQ(snapshot(), before);
        const Stored s = Row(QStringLiteral("ACCUEIL"));
        EXPECT_EQ(s.autorisation, accueil.autorisation);
        EXPECT_EQ(s.motPasse, accueil.motPasse);
        EXPECT_FALSE(Row(QStringLiteral("LMARTIN")).exists);
        // The typed text stays for correction, the passwords are retyped.
        EXPECT_EQ(frm.edtNom->text(), QString::fromUtf8(c.nom));
        EXPECT_TRUE(frm.edtMotPasse->text().isEmpty());
    }
}

// Checks the right at three levels for each account: the rule itself, the menu entry, and the
// function that opens the window.
TEST_F(FrmUtilisateurs, OnlyWhoHoldsEveryModuleAndTheChangeRightOpensTheWindow)
{
    const SchoolFixtureResult school = BuildSchoolFixture({10, 0, 2024});
    GlobalParams.ANNEE = school.year;
    // Bit 0 makes no difference: 32766 and 32767 both open. Clearing bit 14 gives 16382, and that
    // one missing module is enough to refuse, as is a missing change right.
    const struct
    {
        const char *name;
        QVariant autorisation;
        QVariant modification;
        bool opens;
    } cases[] = {
        {"every module and change", 32766, QStringLiteral("1"), true},
        {"every module, bit 0 too", 32767, QStringLiteral("1"), true},
        {"every module, no change", 32766, QStringLiteral("0"), false},
        {"thirteen modules and change", 32766 & ~(1 << 14), QStringLiteral("1"), false},
        {"two modules and change", (1 << 1) | (1 << 10), QStringLiteral("1"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same code is written again for every case, so StartSession has to read the rights
        // afresh each time.
        InsertUser(Db(), {QStringLiteral("ESSAI"), HashOf(kMdpAdmin), c.autorisation, c.modification});
        TLoginResult login;
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("ESSAI");
        StartSession(login);
        EXPECT_EQ(PeutGererUtilisateurs(CurrentUser), c.opens);
        TFrmMain main(login);
        EXPECT_EQ(ActionVisible(main, "mnuUtilisateurs"), c.opens);

        QStringList opened;
        // Takes the place of the modal loop, which would otherwise wait for a user. It notes the
        // title and returns Rejected, so opened stays empty when no dialog was run.
        ScopedModalHandler modal([&](QDialog &d) {
            opened << d.windowTitle();
            return int(QDialog::Rejected);
        });
        Boxes boxes;
        // Called directly, without the menu entry: a hidden entry is not the only barrier, the
        // function refuses by itself and says so in one box.
        OuvreUtilisateurs(&main);
        EXPECT_EQ(opened, c.opens ? QStringList{QStringLiteral("Gestion des utilisateurs")} : QStringList{});
        EXPECT_EQ(boxes.shown.size(), c.opens ? 0 : 1);
    }
    // A teacher never sees it.
    InsertTeacher(Db(), 41, QStringLiteral("prof"), HashOf(kMdpAdmin), QStringLiteral("Prof"),
                  QStringLiteral("Paul"), 1);
    // A teacher's session is started from a real login result, since LogIn can only build office
    // users.
    const TLoginResult prof = VerifyLogin(QStringLiteral("prof"), kMdpAdmin);
    ASSERT_EQ(prof.Kind, TLoginKind::Professeur);
    StartSession(prof);
    TFrmMain main(prof);
    EXPECT_FALSE(ActionVisible(main, "mnuUtilisateurs"));
}

// Nothing is saved here: the test looks at how stored rights are displayed and how the boxes act
// on each other.
TEST_F(FrmUtilisateurs, TheListNamesTheModulesAndTheTickSetsThemAll)
{
    AddAdmin(QStringLiteral("DIRECTION"));
    InsertUser(Db(), {QStringLiteral("DEUX"), HashOf(kMdpSecr), 6, QStringLiteral("1")});
    InsertUser(Db(), {QStringLiteral("PRESQUE"), HashOf(kMdpSecr), 32767, QStringLiteral("1")});
    LogIn(QStringLiteral("DIRECTION"));
    TFrmUtilisateurs frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Gestion des utilisateurs"));
    // DEUX has 6 = 2 + 4, bits 1 and 2. The short text "Tous les modules" goes with exactly 32766;
    // with bit 0 also set, 32767, the modules are listed one by one, although the tick still
    // counts all fourteen as held.
    const struct
    {
        const char *code;
        const char *liste;
        bool tous;
    } cases[] = {
        {"DEUX", "Absences, Bulletins", false},
        {"DIRECTION", "Tous les modules", true},
        {"PRESQUE",
         "Absences, Bulletins, Certificats, Discipline, Etablissement, Prêt du livre, Stage, Direction, "
         "Frais Scolaire, Repas, Lumeval, Personnel, Garderie, Activité",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        QTreeWidgetItem *item = Item(frm, QString::fromLatin1(c.code));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(3), QString::fromUtf8(c.liste));
        Select(frm, QString::fromLatin1(c.code));
        EXPECT_EQ(frm.cbTousModules->isChecked(), c.tous);
    }
    // The fourteen modules in the order of the rights list.
    for (int bit = 1; bit <= 14; ++bit)
        EXPECT_EQ(frm.findChild<QCheckBox *>(QStringLiteral("cbDroit%1").arg(bit))->text(),
                  ModulesDroits[bit]);

    // Starts from a partial selection: the first click must complete it, and the second must clear
    // everything, including the two modules DEUX already had.
    Select(frm, QStringLiteral("DEUX"));
    frm.cbTousModules->click();
    for (int bit = 1; bit <= 14; ++bit)
        EXPECT_TRUE(frm.cbDroits[bit]->isChecked()) << bit;
    frm.cbTousModules->click();
    for (int bit = 1; bit <= 14; ++bit)
        EXPECT_FALSE(frm.cbDroits[bit]->isChecked()) << bit;
    // Every module ticked one by one ticks it as well.
    for (int bit = 1; bit <= 14; ++bit)
        frm.cbDroits[bit]->click();
    EXPECT_TRUE(frm.cbTousModules->isChecked());
}

// Another workstation writes the row while the window shows it.
TEST_F(FrmUtilisateurs, AnotherWorkstationsChangeIsNeverOverwritten)
{
    // The window compares the row with what it loaded. The same field changed to another value is
    // refused; changed to the same value, nothing is lost and the save passes. A change to MAIL
    // survives because the save touches only FONCTION. A deletion is refused after a change to the
    // row, even when confirmed.
    const struct
    {
        const char *name;
        const char *autrePoste; // the other workstation's statement
        bool supprime;          // the window deletes instead of changing FONCTION
        const char *fonction;   // FONCTION afterwards
        const char *mail;       // MAIL afterwards
        bool refused;
    } cases[] = {
        {"same field", "UPDATE UTILISATEUR SET FONCTION = 'Comptable' WHERE USER_CODE = 'ACCUEIL'", false,
         "Comptable", "", true},
        {"same field, same value",
         "UPDATE UTILISATEUR SET FONCTION = 'Éducateur' WHERE USER_CODE = 'ACCUEIL'", false, "Éducateur", "",
         false},
        {"another field", "UPDATE UTILISATEUR SET MAIL = 'accueil@ecole.be' WHERE USER_CODE = 'ACCUEIL'",
         false, "Éducateur", "accueil@ecole.be", false},
        {"deletion after a change",
         "UPDATE UTILISATEUR SET FONCTION = 'Comptable' WHERE USER_CODE = 'ACCUEIL'", true, "Comptable", "",
         true},
    };
    AddAdmin(QStringLiteral("DIRECTION"));
    LogIn(QStringLiteral("DIRECTION"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the row back for each case, so that one case's FONCTION or MAIL does not carry over
        // into the next.
        InsertUser(Db(), {QStringLiteral("ACCUEIL"), HashOf(kMdpSecr), 2, QStringLiteral("1")});
        Boxes boxes({MessageAnswer::Yes});
        TFrmUtilisateurs frm;
        Select(frm, QStringLiteral("ACCUEIL"));
        // Must run after Select: the window has loaded the old values by then, and this is what
        // creates the conflict.
        TQueryInternal autre;
        autre.SQL().Add(QString::fromUtf8(c.autrePoste));
        autre.ExecSQL();
        if (c.supprime) {
            Click(frm.btnSupprimer);
        } else {
            frm.edtFonction->setText(QStringLiteral("Éducateur"));
            Click(frm.btnEnregistrer);
        }
        const Stored s = Row(QStringLiteral("ACCUEIL"));
        ASSERT_TRUE(s.exists);
        EXPECT_EQ(s.fonction, QString::fromUtf8(c.fonction));
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT MAIL FROM UTILISATEUR WHERE USER_CODE = 'ACCUEIL'")).toString(),
            QString::fromUtf8(c.mail));
        const QStringList texts = boxes.Texts();
        // A deletion first asks for confirmation, and that question is not a refusal, so it is
        // dropped before counting.
        const QStringList refusals = c.supprime ? texts.mid(1) : texts;
        EXPECT_EQ(refusals.size(), c.refused ? 1 : 0) << texts.join(QLatin1Char('|')).toStdString();
        // The message must name the field in conflict. value(0) gives an empty string when there
        // was no refusal, so the test fails without an index error.
        if (c.refused && !c.supprime)
            EXPECT_TRUE(refusals.value(0).contains(QStringLiteral("Fonction")))
                << refusals.value(0).toStdString();
    }
}

// Produces a picture of the window for viewing. The only checks are that it could be written and
// is not empty; its content is not compared.
TEST_F(FrmUtilisateurs, Screenshot)
{
    const SchoolFixtureResult school = BuildSchoolFixture({10, 0, 2024});
    AddAdmin(QStringLiteral("DIRECTION"));
    InsertUser(Db(), {QStringLiteral("SDUBOIS"), HashOf(kMdpSecr), (1 << 1) | (1 << 10), QStringLiteral("1"),
                      QVariant(), school.fundamentalSite});
    // InsertUser makes up names from the code, as in "Nom ACCUEIL"; these give the picture
    // realistic ones. It has to run before the window loads its list.
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("UPDATE UTILISATEUR SET NOM = 'Dubois', PRENOM = 'Anne', FONCTION = 'Secrétaire' "
                       "WHERE USER_CODE = 'SDUBOIS'"));
    q.ExecSQL();
    LogIn(QStringLiteral("DIRECTION"));
    TFrmUtilisateurs frm;
    Select(frm, QStringLiteral("SDUBOIS"));
    frm.show();
    // Lets the pending show and layout events run, so that the window is complete when it is
    // grabbed.
    QCoreApplication::processEvents();
    // Beside the test executable, in the build folder.
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("utilisateurs.png"));
    // Removes the picture of an earlier run, which could otherwise satisfy the size check.
    QFile::remove(path);
    ASSERT_TRUE(frm.grab().save(path, "PNG"));
    EXPECT_GT(QFile(path).size(), 0);
}

} // namespace frmutilisateurstest
