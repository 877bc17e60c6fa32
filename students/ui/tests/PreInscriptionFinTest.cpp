// "Terminer" of the pre-enrolment's printing operation prints what is ticked,
// and with nothing ticked says so and stays open: no empty preview.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "documents/CardsSchema.h"
#include "platform/TQuery.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/WizardPages.h"
#include "students/ui/DocumentsInscription.h"
#include "students/ui/Frm_AssistantPreInscription.h"
#include "students/ui/PreInscription_Pages.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <memory>

namespace {

// Works on the connection held by DataModule1, so the test data module must exist before the first
// call.
void ExecFin(const QString &sql)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ExecSQL();
}

// Replaces the report preview with a recorder, so a test can tell which documents "Terminer" would
// print without opening a window.
class PreInscriptionFin : public ::testing::Test
{
protected:
    // Order matters: the schemas are registered before the data module is created, and the extra
    // tables are added once its database exists. GlobalParams is saved before the year is changed.
    // That year, 2024, is the one used for the school and for the wizard.
    PreInscriptionFin()
    {
        RegisterDemoSchema();
        RegisterCardsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({10, 0, 2024});
        ExecFin(QStringLiteral("CREATE TABLE DOCUMENT_USER (DOCUMENT_USER_ID INTEGER PRIMARY KEY, "
                               "LIBELLE VARCHAR(250), TYPE_DOC INTEGER, CONTENU TEXT, FLG_EN_TETE INTEGER, "
                               "FLG_ADRESSE INTEGER, TYPE_ENVOI INTEGER, FLG_VIREMENT INTEGER)"));
        ExecFin(QStringLiteral("CREATE TABLE DOCUMENTS (CODE_DOC VARCHAR(10) PRIMARY KEY, "
                               "DESCRIPTION VARCHAR(100), CONTENU TEXT, FLG_ADRESSE INTEGER)"));
        sauve = GlobalParams;
        GlobalParams.ANNEE = 2024;
        InstallDocumentsInscription();
        // Adds one entry per preview, holding the template names of a composite report. A document
        // of another kind still adds an empty list, so no preview goes unnoticed.
        SetReportPreviewHandler([this](TReportDocument &doc) {
            QStringList n;
            if (auto *composite = dynamic_cast<TCompositeReport *>(&doc))
                for (TReport *r : composite->Reports())
                    n << r->Template().name;
            apercus << n;
            return true;
        });
    }
    // The handlers and GlobalParams are shared by the whole process, and the preview handler
    // captures this fixture, so all are reset here.
    ~PreInscriptionFin() override
    {
        SetReportPreviewHandler(nullptr);
        TFrmAssistantPreInscription::SetImpression(nullptr);
        TPagePreInscriptionCarte::SetApercuCarte(nullptr);
        GlobalParams = sauve;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TQuioGlobalParams sauve;
    QList<QStringList> apercus;
};

TEST_F(PreInscriptionFin, PrintingWithNothingTickedSaysSoAndStaysOpen)
{
    TFrmAssistantPreInscription wizard;
    wizard.Initialise(school.studentIds.value(0), 2024);
    wizard.FormShow();
    wizard.rbImprimerClick();
    // Advances page by page to the official documents. A refused Next fails the test and names the
    // page, which also keeps the loop from running forever.
    while (wizard.wmWizard1->CurrentName() != QLatin1String("wmDocumentsOfficiels"))
        ASSERT_TRUE(wizard.wmWizard1->Next()) << wizard.wmWizard1->CurrentName().toStdString();
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        wizard.wmWizard1->btnTerminer->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, kAucunDocumentPreInscription);
    }
    EXPECT_TRUE(apercus.isEmpty());
    // The wizard must not have been accepted, and it must still be on the same page so the user
    // can tick something.
    EXPECT_NE(wizard.result(), int(QDialog::Accepted));
    EXPECT_EQ(wizard.wmWizard1->CurrentName(), QStringLiteral("wmDocumentsOfficiels"));

    auto *officiels = dynamic_cast<TPagePreInscriptionDocumentsOfficiels *>(
        wizard.Page(QStringLiteral("wmDocumentsOfficiels")));
    ASSERT_NE(officiels, nullptr);
    officiels->cbDocumentChoixLangue->setChecked(true);
    // No answer is scripted: with one document ticked, finishing must show no box.
    ScriptedMessageResponder boxes;
    wizard.wmWizard1->btnTerminer->click();
    EXPECT_TRUE(boxes.Shown().isEmpty());
    // One preview holding only the ticked document, which also confirms that the first click
    // recorded nothing.
    EXPECT_EQ(apercus, QList<QStringList>{QStringList{QStringLiteral("ChoixLangue")}});
    EXPECT_EQ(wizard.result(), int(QDialog::Accepted));
}

} // namespace
