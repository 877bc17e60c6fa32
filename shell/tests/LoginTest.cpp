/*
 * Checks the way from a typed code and password to an open session. VerifyLogin sorts an account
 * into user, teacher, family or refusal, TFrmLogin puts that check behind a dialog, and
 * StartSession fills CurrentUser, GlobalVar and the connection rows. The Login fixture gives each
 * test a fresh data module and a key file path of its own, and LoginDialog adds a scripted user
 * who types into the real controls. Accounts have to be inserted before the login that reads them.
 * CurrentUser, GlobalParams and GlobalVar are shared globals, so a test sets the fields its result
 * depends on.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "shell/Frm_Login.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString kRefus = QStringLiteral("Code utilisateur ou mot de passe incorrect.");

class Login : public ::testing::Test
{
protected:
    Login()
    {
        RegisterDemoSchema();
        // The key path leads into this test's temporary directory and is set before the data
        // module exists, so the values enciphered by AddAccounts use that path.
        Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
        env = std::make_unique<TestDataModule>();
    }
    ~Login() override
    {
        // The data module goes while the key path still stands, then the path is reset, because
        // the temporary directory it leads into is removed right after this body, with the
        // members.
        env.reset();
        Secrets::SetSchoolKeyFile(QString());
    }
    // Goes through the global DataModule1, so the reference is good only while env is alive.
    TDatabase &Db() { return *DataModule1->DBItm; }

    // A user, teachers with each stored form of password, and a family.
    void AddAccounts()
    {
        InsertUser(Db(), {QStringLiteral("DUPONT"), HashOf(QStringLiteral("Secret-1"))});
        // A user whose code is also a teacher's login.
        InsertUser(Db(), {QStringLiteral("PMARTIN"), HashOf(QStringLiteral("Compte-Bureau"))});
        // The last number selects the title in the teacher's displayed name: 2 gives "Mme
        // Lambert", 1 gives "M Martin", and 0 gives no title but the full name, "Durand Jean".
        InsertTeacher(Db(), 11, QStringLiteral("mlambert"), HashOf(QStringLiteral("Prof-Hash")),
                      QStringLiteral("Lambert"), QStringLiteral("Anne"), 2);
        InsertTeacher(Db(), 12, QStringLiteral("jdurand"), Secrets::Encrypt(QStringLiteral("Prof-Chiffre")),
                      QStringLiteral("Durand"), QStringLiteral("Jean"), 0);
        InsertTeacher(Db(), 13, QStringLiteral("pmartin"), QStringLiteral("Prof-Clair"),
                      QStringLiteral("Martin"), QStringLiteral("Paul"), 1);
        // The final true marks a teacher who is refused even with the right password.
        InsertTeacher(Db(), 14, QStringLiteral("ancien"), QStringLiteral("Ancien-1"),
                      QStringLiteral("Ancien"), QStringLiteral("Pierre"), 1, true);
        // A null password must not match an empty one: the case table tries this login with "" and
        // expects a refusal.
        InsertTeacher(Db(), 15, QStringLiteral("sansmdp"), QVariant(), QStringLiteral("Sans"),
                      QStringLiteral("Motdepasse"), 0);
        InsertFamily(Db(), 77, QStringLiteral("famille.dupont"), Secrets::Encrypt(QStringLiteral("Fam-Pw")));
    }

    GlobalsSnapshot globals;
    QTemporaryDir keys;
    std::unique_ptr<TestDataModule> env;
};

TEST_F(Login, UsersThenTeachersThenFamilies)
{
    AddAccounts();
    const struct
    {
        const char *code;
        const char *password;
        TLoginKind kind;
        // The code as the row holds it, not as typed: "  dUpOnt " comes back as "DUPONT". It is
        // empty on a refusal, where both ids are -1.
        const char *storedCode;
        int professeurId;
        const char *nomProfesseur;
        int eleveId;
    } cases[] = {
        {"DUPONT", "Secret-1", TLoginKind::Utilisateur, "DUPONT", -1, "", -1},
        {"  dUpOnt ", "Secret-1", TLoginKind::Utilisateur, "DUPONT", -1, "", -1},
        {"DUPONT", "secret-1", TLoginKind::Refuse, "", -1, "", -1},
        {"DUPONT", "", TLoginKind::Refuse, "", -1, "", -1},
        {"INCONNU", "Secret-1", TLoginKind::Refuse, "", -1, "", -1},
        {"", "Secret-1", TLoginKind::Refuse, "", -1, "", -1},
        {"MLAMBERT", "Prof-Hash", TLoginKind::Professeur, "mlambert", 11, "Mme Lambert", -1},
        {"jdurand", "Prof-Chiffre", TLoginKind::Professeur, "jdurand", 12, "Durand Jean", -1},
        {"pmartin", "Prof-Clair", TLoginKind::Professeur, "pmartin", 13, "M Martin", -1},
        {"pmartin", "prof-clair", TLoginKind::Refuse, "", -1, "", -1},
        // The same code with the office account's password is the user.
        {"pmartin", "Compte-Bureau", TLoginKind::Utilisateur, "PMARTIN", -1, "", -1},
        {"ancien", "Ancien-1", TLoginKind::Refuse, "", -1, "", -1},
        {"sansmdp", "", TLoginKind::Refuse, "", -1, "", -1},
        {"famille.dupont", "Fam-Pw", TLoginKind::Famille, "famille.dupont", -1, "", 77},
        {"famille.dupont", "fam-pw", TLoginKind::Refuse, "", -1, "", -1},
        {"famille.dupont", "Fam-P", TLoginKind::Refuse, "", -1, "", -1},
        {"famille.dupont", "Fam-Pww", TLoginKind::Refuse, "", -1, "", -1},
        {"famille.dupont", "Fam-Pw ", TLoginKind::Refuse, "", -1, "", -1},
        {"famille.dupont", "", TLoginKind::Refuse, "", -1, "", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " / " + c.password);
        const TLoginResult r = VerifyLogin(QString::fromUtf8(c.code), QString::fromUtf8(c.password));
        EXPECT_EQ(r.Kind, c.kind);
        EXPECT_EQ(r.Code, QString::fromUtf8(c.storedCode));
        EXPECT_EQ(r.ProfesseurId, c.professeurId);
        EXPECT_EQ(r.NomProfesseur, QString::fromUtf8(c.nomProfesseur));
        EXPECT_EQ(r.EleveId, c.eleveId);
    }
    // The stored forms themselves are no passwords.
    const QString enciphered = Secrets::Encrypt(QStringLiteral("Prof-Chiffre"));
    // A teacher's clear password is accepted as stored, so the form of the stored value has to be
    // recognised before anything is compared. Otherwise a hash or an enciphered text would pass as
    // its own password.
    EXPECT_EQ(VerifyLogin(QStringLiteral("mlambert"), HashOf(QStringLiteral("Prof-Hash"))).Kind,
              TLoginKind::Refuse);
    EXPECT_EQ(VerifyLogin(QStringLiteral("DUPONT"), HashOf(QStringLiteral("Secret-1"))).Kind,
              TLoginKind::Refuse);
    EXPECT_EQ(VerifyLogin(QStringLiteral("jdurand"), enciphered).Kind, TLoginKind::Refuse);
}

// A workstation without the school key cannot check enciphered passwords:
// an error that names the key file, not "wrong password".
TEST_F(Login, EncipheredPasswordsWithoutTheKeyAreAnErrorNamingTheFile)
{
    // The accounts are enciphered while the first key path is in force; only then is the path
    // moved to a file in a directory that was not created.
    AddAccounts();
    const QString missing = keys.filePath(QStringLiteral("absente/ecole.key"));
    Secrets::SetSchoolKeyFile(missing);
    for (const char *code : {"jdurand", "famille.dupont"}) {
        try {
            // This is the teacher's password, and the wrong one for the family. Both must still
            // throw, because without the key a right password cannot be told from a wrong one.
            VerifyLogin(QString::fromLatin1(code), QStringLiteral("Prof-Chiffre"));
            ADD_FAILURE() << code << ": no error";
        } catch (const Secrets::ESecretError &e) {
            EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(missing))) << e.Message().toStdString();
        }
    }
    // Hashed passwords need no key.
    EXPECT_EQ(VerifyLogin(QStringLiteral("DUPONT"), QStringLiteral("Secret-1")).Kind, TLoginKind::Utilisateur);
}

TEST_F(Login, UserClearPasswordsAreRefused)
{
    // The password typed is exactly the stored text. A teacher gets in that way, as "Prof-Clair"
    // does above, but a user row has to hold a hash.
    InsertUser(Db(), {QStringLiteral("ANCIEN"), QStringLiteral("EnClair")});
    EXPECT_EQ(VerifyLogin(QStringLiteral("ANCIEN"), QStringLiteral("EnClair")).Kind, TLoginKind::Refuse);
}

// The dialog, played by a scripted user.
struct Attempt
{
    QString code;
    QString password;
};

class LoginDialog : public Login
{
protected:
    // Types each attempt and presses OK while the dialog stays open.
    int Play(TFrmLogin &dialog, const QList<Attempt> &attempts, bool cancelAtEnd = false)
    {
        // ShowModal hands the dialog to this handler instead of waiting for a person. The lambda
        // captures by reference, which holds because the handler lives no longer than this call.
        ScopedModalHandler handler([&](QDialog &d) {
            auto *code = d.findChild<QLineEdit *>(QStringLiteral("edtCode"));
            auto *password = d.findChild<QLineEdit *>(QStringLiteral("edtMotPasse"));
            auto *ok = d.findChild<QPushButton *>(QStringLiteral("btnOK"));
            auto *cancel = d.findChild<QPushButton *>(QStringLiteral("btnAnnuler"));
            // -1 is neither Accepted (1) nor Rejected (0), so a renamed control fails the caller's
            // check on the result instead of crashing here.
            if (!code || !password || !ok || !cancel)
                return -1;
            for (const Attempt &a : attempts) {
                // An accepted login or the last allowed failure hides the dialog; the attempts
                // left over are then not typed.
                if (!d.isVisible())
                    break;
                // The fields are emptied first because keyClicks adds to the text left by the
                // previous attempt.
                code->clear();
                password->clear();
                QTest::keyClicks(code, a.code);
                QTest::keyClicks(password, a.password);
                QTest::mouseClick(ok, Qt::LeftButton);
            }
            if (cancelAtEnd && d.isVisible())
                QTest::mouseClick(cancel, Qt::LeftButton);
            return d.result();
        });
        return ShowModal(dialog);
    }
};

TEST_F(LoginDialog, ControlsAndTexts)
{
    TFrmLogin dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Identification"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lblCode"))->text(),
              QStringLiteral("Code utilisateur :"));
    EXPECT_EQ(dialog.findChild<QLabel *>(QStringLiteral("lblMotPasse"))->text(),
              QStringLiteral("Mot de passe :"));
    EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("edtMotPasse"))->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("btnOK"))->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("btnAnnuler"))->text(),
              QStringLiteral("Annuler"));
}

TEST_F(LoginDialog, AUserIsLetInWithoutAnyBox)
{
    InsertUser(Db(),
               {QStringLiteral("DUPONT"), HashOf(QStringLiteral("Secret-1")), 2048, QStringLiteral("1")});
    // Given no answers, since no message is expected; the empty list below confirms it.
    ScriptedMessageResponder boxes;
    TFrmLogin dialog;
    EXPECT_EQ(Play(dialog, {{QStringLiteral("dupont"), QStringLiteral("Secret-1")}}), QDialog::Accepted);
    EXPECT_TRUE(boxes.Shown().isEmpty());
    EXPECT_EQ(dialog.Resultat().Kind, TLoginKind::Utilisateur);
    // The code was typed as "dupont"; the session carries the spelling of the row.
    EXPECT_EQ(CurrentUser.NomUtilisateur, QStringLiteral("DUPONT"));
    EXPECT_TRUE(CurrentUser.DroitModification);
    EXPECT_TRUE(DataModule1->QryUtilisateur.Active());
    EXPECT_EQ(DataModule1->QryUtilisateur.FieldByName(QStringLiteral("USER_CODE")).AsString(),
              QStringLiteral("DUPONT"));
}

TEST_F(LoginDialog, UnknownCodeAndWrongPasswordGetTheSameAnswerAndThreeFailuresClose)
{
    InsertUser(Db(), {QStringLiteral("DUPONT"), HashOf(QStringLiteral("Secret-1"))});
    ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
    TFrmLogin dialog;
    const int result = Play(dialog, {{QStringLiteral("INCONNU"), QStringLiteral("Secret-1")},
                                     {QStringLiteral("DUPONT"), QStringLiteral("mauvais")},
                                     {QStringLiteral("INCONNU2"), QStringLiteral("x")},
                                     // Never reached: the dialog has closed.
                                     {QStringLiteral("DUPONT"), QStringLiteral("Secret-1")}});
    // The fourth attempt is valid and would have given Accepted, so Rejected together with a count
    // of 3 shows that the third failure closed the dialog.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dialog.Echecs(), 3);
    EXPECT_EQ(dialog.Resultat().Kind, TLoginKind::Refuse);
    EXPECT_TRUE(CurrentUser.NomUtilisateur.isEmpty());
    // Stops the test here if a box is missing, because the indexes below would run past the end of
    // the list.
    ASSERT_EQ(boxes.Shown().size(), 3);
    // The first box answers an unknown code, the second a known code with a wrong password. A
    // difference between them would tell a stranger which codes exist.
    EXPECT_EQ(boxes.Shown()[0], boxes.Shown()[1]);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(boxes.Shown()[0].text, kRefus);
    EXPECT_EQ(boxes.Shown()[2].text,
              kRefus + QStringLiteral("\r\nTrois tentatives ont échoué : QUIO va se fermer."));
}

TEST_F(LoginDialog, AnEmptyCodeIsAskedForAndNotCountedAndFailuresClearThePassword)
{
    InsertUser(Db(), {QStringLiteral("DUPONT"), HashOf(QStringLiteral("Secret-1"))});
    ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
    TFrmLogin dialog;
    // A code of three spaces counts as empty: it gets the warning and adds no failure, so Echecs
    // is 1 after both attempts. One failure leaves the dialog open, hence the cancel at the end.
    const int result = Play(dialog,
                            {{QStringLiteral("   "), QStringLiteral("Secret-1")},
                             {QStringLiteral("DUPONT"), QStringLiteral("faux")}},
                            true);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dialog.Echecs(), 1);
    // Play clears the fields only before typing, so after the last attempt it is the dialog that
    // emptied this one.
    EXPECT_TRUE(dialog.edtMotPasse->text().isEmpty());
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez introduire votre code utilisateur."));
    EXPECT_EQ(boxes.Shown()[1].text, kRefus);
}

TEST_F(LoginDialog, ATeacherAndAFamilyAfterAFailure)
{
    AddAccounts();
    {
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        TFrmLogin dialog;
        EXPECT_EQ(Play(dialog, {{QStringLiteral("mlambert"), QStringLiteral("faux")},
                                {QStringLiteral("MLambert"), QStringLiteral("Prof-Hash")}}),
                  QDialog::Accepted);
        // The failure stays counted after the login succeeds; success does not set the count back
        // to 0.
        EXPECT_EQ(dialog.Echecs(), 1);
        EXPECT_EQ(dialog.Resultat().ProfesseurId, 11);
        EXPECT_EQ(CurrentUser.NomUtilisateur, QStringLiteral("Mme Lambert"));
    }
    // The teacher's login left "Mme Lambert" here. A family login does not touch CurrentUser, so
    // without this reset the last check would see the old name.
    CurrentUser = TUser{};
    ScriptedMessageResponder boxes;
    TFrmLogin dialog;
    EXPECT_EQ(Play(dialog, {{QStringLiteral("famille.dupont"), QStringLiteral("Fam-Pw")}}),
              QDialog::Accepted);
    EXPECT_EQ(dialog.Resultat().Kind, TLoginKind::Famille);
    EXPECT_EQ(dialog.Resultat().EleveId, 77);
    // A family opens no session of the program's users.
    EXPECT_TRUE(CurrentUser.NomUtilisateur.isEmpty());
}

TEST_F(Login, SessionRightsFollowTheUserRow)
{
    // Sessions are started directly below, so the password "x" is never verified. A1 has every
    // right; its account differs from VIR_COMPTE only by a space.
    InsertUser(Db(), {QStringLiteral("A1"), QStringLiteral("x"), 2048, QStringLiteral("1"), 1,
                      QStringLiteral("IMP1"), QStringLiteral("BE12 3456"), 1});
    // 2047 sets every bit below 2048 but not 2048 itself, so DroitLumeval stays false. The blank
    // implantation restricts nothing, and the account matches VIR_COMPTE once spaces and case are
    // ignored.
    InsertUser(Db(), {QStringLiteral("A2"), QStringLiteral("x"), 2047, QStringLiteral("0"), 0,
                      QStringLiteral("   "), QStringLiteral(" be123456 ")});
    // 4097 is greater than 2048 but lacks that bit, so a comparison by size instead of a bit test
    // would wrongly grant DroitLumeval.
    InsertUser(Db(), {QStringLiteral("A3"), QStringLiteral("x"), 4096 | 1});
    InsertUser(Db(), {QStringLiteral("A4"), QStringLiteral("x"), 2048 | 4096 | 1, QStringLiteral("1")});
    GlobalParams.FLG_LIMITA = true;
    GlobalParams.VIR_COMPTE = QStringLiteral("BE123456");
    GlobalParams.REPA_COMPT = QStringLiteral("BE999");
    // Set although A2 to A4 are expected unrestricted: for a user the row's own implantation
    // decides, while the teacher test below shows this parameter deciding for teachers.
    GlobalParams.IMPLANTA = QStringLiteral("2");

    const struct
    {
        const char *code;
        bool lumeval, modification, distant, restreint, finance, frais;
        const char *compte;
    } cases[] = {
        {"A1", true, true, true, true, true, true, "BE12 3456"},
        {"A2", false, false, false, false, false, true, " be123456 "},
        {"A3", false, false, false, false, false, false, ""},
        {"A4", true, true, false, false, false, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // The sessions follow one another without a reset, so each must also withdraw what the one
        // before granted, as A2 does after A1.
        StartSession({.Kind = TLoginKind::Utilisateur, .Code = QString::fromLatin1(c.code)});
        EXPECT_EQ(CurrentUser.NomUtilisateur, QString::fromLatin1(c.code));
        EXPECT_EQ(CurrentUser.DroitLumeval, c.lumeval);
        EXPECT_EQ(CurrentUser.DroitModification, c.modification);
        EXPECT_EQ(CurrentUser.Distant, c.distant);
        EXPECT_EQ(CurrentUser.RestreintImplantation, c.restreint);
        EXPECT_EQ(CurrentUser.DroitFinance, c.finance);
        EXPECT_EQ(CurrentUser.CompteFraisUtilisateur, c.frais);
        // REPA_COMPT is "BE999", which none of the four accounts matches.
        EXPECT_FALSE(CurrentUser.CompteRepasUtilisateur);
        // Spaces and case are ignored for the comparison only; the account itself is kept as
        // stored.
        EXPECT_EQ(CurrentUser.NumCompte, QString::fromLatin1(c.compte));
        TQuery &q = DataModule1->QryUtilisateur;
        ASSERT_TRUE(q.Active());
        EXPECT_EQ(q.RecordCount(), 1);
        EXPECT_EQ(q.FieldByName(QStringLiteral("USER_CODE")).AsString(), QString::fromLatin1(c.code));
        EXPECT_EQ(q.ParamByName(QStringLiteral("sCodeUtilisateur")).AsString(), QString::fromLatin1(c.code));
    }
}

TEST_F(Login, ATeacherSessionHasNoUserRowEvenWhenAUserSharesTheCode)
{
    // This row carries rights under the teacher's login code. The checks below fail if the session
    // looks the user up by code without regard to the kind of login.
    InsertUser(Db(), {QStringLiteral("pmartin"), QStringLiteral("x"), 2048, QStringLiteral("1"), 1});
    GlobalParams.IMPLANTA = QStringLiteral("  ");
    GlobalParams.FLG_LIMITA = false;
    StartSession({TLoginKind::Professeur, QStringLiteral("pmartin"), 13, QStringLiteral("M Martin")});
    EXPECT_EQ(CurrentUser.NomUtilisateur, QStringLiteral("M Martin"));
    EXPECT_FALSE(CurrentUser.DroitModification);
    EXPECT_FALSE(CurrentUser.DroitLumeval);
    EXPECT_FALSE(CurrentUser.Distant);
    EXPECT_FALSE(CurrentUser.RestreintImplantation);
    // Nobody holds the finance right, so nobody is kept from it.
    EXPECT_TRUE(CurrentUser.DroitFinance);
    // With FLG_LIMITA off, all three account flags are true although a teacher has no account to
    // compare.
    EXPECT_TRUE(CurrentUser.CompteFraisUtilisateur && CurrentUser.CompteRepasUtilisateur &&
                CurrentUser.CompteGarderieUtilisateur);
    // The query is open but empty, so code that reads the user's row finds no record rather than a
    // closed query.
    ASSERT_TRUE(DataModule1->QryUtilisateur.Active());
    EXPECT_TRUE(DataModule1->QryUtilisateur.IsEmpty());

    GlobalParams.IMPLANTA = QStringLiteral("3");
    StartSession({TLoginKind::Professeur, QStringLiteral("pmartin"), 13, QStringLiteral("M Martin")});
    EXPECT_TRUE(CurrentUser.RestreintImplantation);
}

TEST_F(Login, ASessionStartsTheRunTimeVariablesAfresh)
{
    InsertUser(Db(), {QStringLiteral("A1"), QStringLiteral("x")});
    QImage logo(4, 3, QImage::Format_RGB32);
    logo.fill(Qt::red);
    GlobalParams.Logo = logo;
    // Leftovers of an earlier session, set by hand so that the checks can tell a real reset from
    // values that were empty all along.
    GlobalVar.InfoCommunication = {QStringLiteral("1.9.7.0"), true};
    GlobalVar.SmsVariante2 = true;
    StartSession({.Kind = TLoginKind::Utilisateur, .Code = QStringLiteral("A1")});
    EXPECT_EQ(GlobalVar.LogoImage, logo);
    EXPECT_TRUE(GlobalVar.InfoCommunication.Version.isEmpty());
    EXPECT_FALSE(GlobalVar.InfoCommunication.IsWindowsServer);
    EXPECT_FALSE(GlobalVar.SmsVariante2);

    // With the logo gone from the parameters, the second session must not keep the red image
    // copied by the first.
    GlobalParams.Logo = QImage();
    StartSession({.Kind = TLoginKind::Utilisateur, .Code = QStringLiteral("A1")});
    EXPECT_TRUE(GlobalVar.LogoImage.isNull());
}

// Each session is a USER_QUIO row under its login code; a session opened
// over another ends the other's row.
TEST_F(Login, ASessionRecordsItsConnectionAndMakesTheTechnicalLog)
{
    InsertUser(Db(), {QStringLiteral("A1"), QStringLiteral("x")});
    // Cleared so that the check in the loop proves that StartSession made the log.
    GlobalVar.LogTechnique = nullptr;
    const TLoginResult logins[] = {
        {.Kind = TLoginKind::Utilisateur, .Code = QStringLiteral("A1")},
        {TLoginKind::Professeur, QStringLiteral("pmartin"), 13, QStringLiteral("M Martin")},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        StartSession(logins[i]);
        EXPECT_EQ(CurrentUser.ConnexionId, i + 1);
        EXPECT_NE(GlobalVar.LogTechnique, nullptr);
    }
    TQuery q(&Db());
    q.SQL().Add(QStringLiteral("SELECT USER_ID, USER_CODE, DATE_FIN FROM USER_QUIO ORDER BY USER_ID"));
    q.Open();
    const struct
    {
        int id;
        const char *code;
        // True when DATE_FIN is filled. Opening the teacher's session ended row 1, while row 2 is
        // still running and has no end date.
        bool closed;
    } expected[] = {{1, "A1", true}, {2, "pmartin", false}};
    for (const auto &e : expected) {
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.Fields(0).AsInteger(), e.id);
        EXPECT_EQ(q.Fields(1).AsString(), QString::fromLatin1(e.code));
        EXPECT_EQ(!q.Fields(2).IsNull(), e.closed) << e.code;
        q.Next();
    }
    // Two logins leave exactly two rows: ending a session updates its row and adds none.
    EXPECT_TRUE(q.Eof());
}

} // namespace

TEST_F(Login, TheDemoAdministratorOpensASessionWithAllModules)
{
    CreateDemoAdministrator();
    // The code is given in lower case because codes match in any case, as "  dUpOnt " does above;
    // the password has to be exact.
    const TLoginResult ok = VerifyLogin(QString::fromLatin1(kDemoAdminCode).toLower(),
                                        QString::fromLatin1(kDemoAdminPassword));
    EXPECT_EQ(ok.Kind, TLoginKind::Utilisateur);
    EXPECT_EQ(VerifyLogin(QString::fromLatin1(kDemoAdminCode), QStringLiteral("autre")).Kind, TLoginKind::Refuse);
}
