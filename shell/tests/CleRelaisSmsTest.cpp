// The SMS delivery-report relay's key, typed on the SMS page of the school's
// parameters: stored enciphered, and what the receipts need to reach the
// relay; erased, the receipts name the field to fill again. A database made
// before the field gets its row from the schema check.

#include "core/tests/comm/FakeComm.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/SmsSending.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "platform/Schema.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Param.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

const QString kCompte = QStringLiteral("ecole-8810");
const QString kCleApi = QStringLiteral("cle-api-31");
const QString kCleRelais = QStringLiteral("9a41f0c2d7e35b8c9a41f0c2d7e35b8c");

class CleRelaisSms : public ::testing::Test
{
protected:
    CleRelaisSms()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({4, 0, 2024});
        Secrets::SetSchoolKeyFile(cles.filePath(QStringLiteral("ecole.key")));
        InsertUser(*DataModule1->DBItm,
                   {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 32767, QStringLiteral("1")});
        TLoginResult login;
        login.Kind = TLoginKind::Utilisateur;
        login.Code = QStringLiteral("SECRETAIRE");
        StartSession(login);
        fake.Use();
    }
    ~CleRelaisSms() override { Secrets::SetSchoolKeyFile(QString()); }

    // Typed and saved through the window, as the secretary does.
    void Enregistre(const std::function<void(TFrmParam &)> &saisie)
    {
        ScriptedMessageResponder aucuneBoite;
        TFrmParam frm;
        saisie(frm);
        QTest::mouseClick(frm.btnEnregistrer, Qt::LeftButton);
        EXPECT_EQ(frm.result(), QDialog::Accepted);
        EXPECT_TRUE(aucuneBoite.Shown().isEmpty());
        // The save reloads the settings; the API key lives outside PARAM.
        GlobalParams.SMS_CPTCLI = kCompte;
        GlobalParams.CleSmsNouveauModule = kCleApi;
    }

    QList<FakeCall> AppelsRelais()
    {
        QList<FakeCall> appels;
        for (const FakeCall &c : fake.TakeCalls())
            if (c.call == QLatin1String("GetSmsAccuseSpryng"))
                appels.append(c);
        return appels;
    }

    GlobalsSnapshot globals;
    QTemporaryDir cles;
    std::unique_ptr<TestDataModule> env;
    FakeCommFolder fake;
};

TEST_F(CleRelaisSms, TypedOnTheSmsPageItReachesTheRelayEnciphered)
{
    QString libelle;
    {
        TFrmParam frm;
        auto *ed = qobject_cast<QLineEdit *>(frm.ControleDe(QStringLiteral("SMS_RELAIS")));
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->echoMode(), QLineEdit::Password);
        int page = -1;
        for (int i = 0; i < frm.pgcParametres->count(); ++i)
            if (frm.pgcParametres->tabText(i) == QStringLiteral("SMS"))
                page = i;
        ASSERT_GE(page, 0);
        EXPECT_TRUE(frm.pgcParametres->widget(page)->isAncestorOf(ed));
        auto *etiquette = frm.findChild<QLabel *>(QStringLiteral("lblSMS_RELAIS"));
        ASSERT_NE(etiquette, nullptr);
        libelle = etiquette->text();
        EXPECT_EQ(libelle, QStringLiteral("Clé du relais des accusés de réception"));
    }
    // A database made before the field: the check of its schema adds the row
    // the save updates.
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'SMS_RELAIS'"));
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM QUIO_SCHEMA WHERE MODULE = 'core-param'"));
    Schema::Ensure(*DataModule1->DBItm);

    GlobalParams.SMS_CPTCLI = kCompte;
    GlobalParams.CleSmsNouveauModule = kCleApi;
    const QString fichier = cles.filePath(QStringLiteral("accuses.xml"));
    fake.Script("GetSmsAccuseSpryng", 1, QStringLiteral("4 accusés"));

    // Each step as the window leaves it, then what the receipts do with it.
    struct Etape
    {
        const char *nom;
        std::function<void(TFrmParam &)> saisie;
        bool relaisAtteint;
    };
    const Etape etapes[] = {
        {"jamais saisie", nullptr, false},
        {"saisie",
         [](TFrmParam &frm) {
             auto *ed = qobject_cast<QLineEdit *>(frm.ControleDe(QStringLiteral("SMS_RELAIS")));
             ed->setFocus();
             QTest::keyClicks(ed, kCleRelais);
         },
         true},
        {"autre réglage changé",
         [](TFrmParam &frm) { frm.edSmsAcroEcole->setText(QStringLiteral("ATHENEE")); }, true},
        {"effacée",
         [](TFrmParam &frm) {
             QTest::mouseClick(frm.findChild<QToolButton *>(QStringLiteral("btnEffacerSMS_RELAIS")),
                               Qt::LeftButton);
         },
         false},
    };
    for (const Etape &e : etapes) {
        if (e.saisie)
            Enregistre(e.saisie);
        const QString stocke =
            FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'SMS_RELAIS'")).toString();
        EXPECT_FALSE(stocke.contains(kCleRelais.left(12))) << e.nom;
        EXPECT_EQ(Secrets::IsEncrypted(stocke), e.relaisAtteint) << e.nom;

        QString reponse;
        EXPECT_EQ(GetSmsReceipts(fichier, reponse, TDateTime(45600.5)), e.relaisAtteint) << e.nom;
        const QList<FakeCall> appels = AppelsRelais();
        if (e.relaisAtteint) {
            EXPECT_EQ(reponse, QStringLiteral("4 accusés")) << e.nom;
            ASSERT_EQ(appels.size(), 1) << e.nom;
            EXPECT_EQ(appels[0].args, (QStringList{kCompte, kCleRelais, fichier, QStringLiteral("45600.5")}))
                << e.nom;
        } else {
            EXPECT_TRUE(appels.isEmpty()) << e.nom;
            // The refusal sends the user to the field the window shows.
            EXPECT_TRUE(reponse.contains(QStringLiteral("page SMS, « ") + libelle + QStringLiteral(" »")))
                << e.nom << ": " << reponse.toStdString();
        }
    }
}

} // namespace
