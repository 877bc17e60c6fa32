/*
 * Checks that the parameters window's two test buttons work on what is typed in the form rather
 * than on what is stored. The fixture stores two passwords under a temporary school key, replaces
 * the SMS call with a recorder and installs the button hooks, so a form built afterwards has both
 * buttons. The SMS test clicks through the number dialog and compares the recorded call; the mail
 * test reads the settings straight from the form. What the fixture changes outside its own members
 * is undone in its destructor, so the set-up order matters.
 */
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "documents/SmsRoutes.h"
#include "documents/ui/Frm_Test_Envoi.h"
#include "documents/ui/ParamTests.h"
#include "shell/Frm_Param.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

namespace paramtestbuttons {

// Being the first base class, this is constructed before the fixture's members, so both schemas
// are registered by the time the data module member is built. Moving the calls into the fixture's
// constructor body would run them too late for that.
struct SchemasFirst
{
    SchemasFirst()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
    }
};

// The parameters window's test buttons hand over the values being typed; a
// secret left untouched stands for the stored one, deciphered in memory.
class ParamTestButtons : private SchemasFirst, public ::testing::Test
{
protected:
    ParamTestButtons()
    {
        // The key file has to be set before the passwords are stored: the SMS test expects the
        // stored value to begin with "enc:".
        Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
        DataModule1->SetParameter(QStringLiteral("SMS_PASCLI"), QStringLiteral("mdp-stocke"));
        DataModule1->SetParameter(QStringLiteral("SMTP_PASS"), QStringLiteral("smtp-stocke"));
        QSettings().setValue(QStringLiteral("Deploiement/CompteSmsOvh"), QStringLiteral("sms-quio-1"));
        // Stands in for the SMS service: keeps five of the arguments, joined with '|', and answers
        // with a success. The lambda writes to a member through this, so it must not stay
        // installed after the fixture is gone.
        SetAppelOvhForTests([this](bool, const QString &compte, const QString &login, const QString &mdp,
                                   const QString &exp, const QString &num, const QString &, QString &reponse) {
            ovh << QStringList{compte, login, mdp, exp, num}.join(u'|');
            reponse = QStringLiteral("OK\n1\n55");
            return 0;
        });
        // Copied before the buttons are installed; the other way round, the destructor would put
        // back the test's own hooks.
        hooksAvant = ParamHooks();
        InstallParamTestButtons();
    }
    ~ParamTestButtons() override
    {
        ParamHooks() = hooksAvant;
        SetAppelOvhForTests({});
        QSettings().remove(QStringLiteral("Deploiement"));
        Secrets::SetSchoolKeyFile(QString());
    }

    // Declared first, hence destroyed last, after the data module and the other members.
    GlobalsSnapshot globals;
    TestDataModule env;
    QTemporaryDir keys;
    TParamHooks hooksAvant;
    QStringList ovh;
};

TEST_F(ParamTestButtons, TheTypedSmsAccountGoesToTheTest)
{
    GlobalParams.SMS_SENDER = 4;
    GlobalParams.NouveauModuleSmsActif = false;
    // The stored text as it is in the table, kept to compare with after the clicks.
    const QString storedCipher =
        FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'SMS_PASCLI'")).toString();
    ASSERT_TRUE(storedCipher.startsWith(QStringLiteral("enc:")));
    TFrmParam frm;
    // isHidden and not isVisible: the form is not shown here, and a child of an unshown window is
    // not visible whatever its own state.
    ASSERT_FALSE(frm.btnTestSms->isHidden());
    ASSERT_FALSE(frm.btnTestMail->isHidden());
    frm.edSmsAcroEcole->setText(QStringLiteral("ARV"));
    frm.edSmsCodeUtilisateur->setText(QStringLiteral("login-saisi"));
    frm.edSmsCptClient->setText(QStringLiteral("compte-saisi"));
    // Answers the dialog that the button opens. The cast to a reference throws if another dialog
    // comes up, so a wrong window cannot pass unnoticed.
    ScopedModalHandler numero([](QDialog &d) {
        auto &w = dynamic_cast<TFrmTestEnvoi &>(d);
        w.edNumMail->setText(QStringLiteral("0475/12.34.56"));
        w.btnEnvoi->click();
        return d.result();
    });
    const struct
    {
        const char *tape; // empty: the field left untouched
        const char *mdp;
    } cases[] = {{"", "mdp-stocke"}, {"mdp-saisi", "mdp-saisi"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mdp);
        frm.edSmsPassword->setText(QLatin1String(c.tape));
        // Emptied for each case, so that the comparison below also proves that one click makes
        // exactly one call.
        ovh.clear();
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        frm.btnTestSms->click();
        // The account comes from the settings, the login and the client account from the form. The
        // number loses its separators and its leading 0 becomes 0032: 0475/12.34.56 gives
        // 0032475123456.
        EXPECT_EQ(ovh, QStringList{QStringLiteral("sms-quio-1|login-saisi|") + QLatin1String(c.mdp) +
                                   QStringLiteral("|compte-saisi|0032475123456")});
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, kSmsTestEnvoye);
    }
    // A test writes nothing.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'SMS_PASCLI'")).toString(),
              storedCipher);
    // The login was typed as well, yet its parameter is still empty.
    EXPECT_TRUE(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'SMS_LOGCLI'"))
                    .toString()
                    .isEmpty());
}

TEST_F(ParamTestButtons, TheTypedMailSettingsGoToTheTest)
{
    TFrmParam frm;
    // The surrounding spaces are deliberate: the server name is expected back without them.
    frm.edSMTP->setText(QStringLiteral(" smtp.ecole.be "));
    frm.edSmtpPort->setText(QStringLiteral("587"));
    frm.chkSmtpTls->setChecked(true);
    frm.edSmtpUser->setText(QStringLiteral("secretariat"));
    frm.edLibelleExpediteur->setText(QStringLiteral("Ecole des Tilleuls"));
    frm.edEmailReponse->setText(QStringLiteral("direction@ecole.be"));
    frm.edEmailEcole->setText(QStringLiteral("absences@ecole.be"));
    const struct
    {
        const char *tape;
        const char *mdp;
    } cases[] = {{"", "smtp-stocke"}, {"autre-mdp", "autre-mdp"}};
    // Only the password changes between the cases; the other fields are checked again to show that
    // they do not depend on it.
    for (const auto &c : cases) {
        frm.edSmtpPassword->setText(QLatin1String(c.tape));
        const TParametresMailTest p = SaisieMailDe(frm);
        EXPECT_EQ(p.Serveur, QStringLiteral("smtp.ecole.be"));
        EXPECT_EQ(p.Port, 587);
        EXPECT_TRUE(p.Tls);
        EXPECT_EQ(p.Utilisateur, QStringLiteral("secretariat"));
        EXPECT_EQ(p.MotDePasse, QLatin1String(c.mdp));
        EXPECT_EQ(p.NomExpediteur, QStringLiteral("Ecole des Tilleuls"));
        EXPECT_EQ(p.AdresseReponse, QStringLiteral("direction@ecole.be"));
        EXPECT_EQ(p.AdresseEcole, QStringLiteral("absences@ecole.be"));
    }
}

} // namespace paramtestbuttons
