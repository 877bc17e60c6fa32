// The school's logo chosen in the parameters window is printed at once by a
// letter on the school's letterhead: its PDF holds one more picture.

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "documents/DocumentsSchema.h"
#include "documents/tests/PdfText.h"
#include "documents/ui/Frm_DocUser.h"
#include "documents/ui/TRapport.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Param.h"
#include "shell/tests/ChoixFichier.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Being the first base, it registers the schema before the member env is constructed.
struct LogoImprimeFirst
{
    LogoImprimeFirst() { RegisterDocumentsSchema(); }
};

class LogoImprime : private LogoImprimeFirst, public ::testing::Test
{
protected:
    // The members already exist when this body runs, so the fixed time applies from here on, not
    // to their construction.
    LogoImprime() { Clock::SetFixed(TDateTime::EncodeDateTime(2026, 3, 2, 9, 0, 0)); }
    ~LogoImprime() override { Clock::Reset(); }

    // The pictures of the letter's PDF, as the preview would print it now.
    int ImagesImprimees(TFrmDocUser &lettres, const QString &nom)
    {
        // A new report is prepared at each call, so the count reflects the logo held at that
        // moment. A null report gives -1, which the caller tells apart from a letter with 0
        // pictures.
        std::unique_ptr<TRapport2> rapport = lettres.PrepareApercu();
        EXPECT_NE(rapport, nullptr);
        if (!rapport)
            return -1;
        const QString chemin = dir.filePath(nom);
        EXPECT_TRUE(rapport->Report().ExportPdf(chemin)) << rapport->Report().ErrorText().toStdString();
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Matches "/Subtype/Image" as well as "/Subtype /Image"; the word boundary rejects longer
        // names that merely begin with Image.
        static const QRegularExpression image(QStringLiteral("/Subtype\\s*/Image\\b"));
        int n = 0;
        for (const pdftext::PdfObject &o : pdftext::Objects(f.readAll()))
            n += QString::fromLatin1(o.dictionary).contains(image) ? 1 : 0;
        return n;
    }

    TestDataModule env;
    GlobalsSnapshot globals;
    QTemporaryDir dir;
};

TEST_F(LogoImprime, TheChosenLogoIsPrintedOnTheLetterhead)
{
    TFrmDocUser lettres;
    lettres.show();
    QApplication::processEvents();
    QTreeWidgetItem *enTete = lettres.NoeudDocument(114);
    ASSERT_NE(enTete, nullptr);
    lettres.tvDocuments->setCurrentItem(enTete);
    // Without the letterhead, or with a logo already set, the comparison below would mean nothing.
    ASSERT_TRUE(lettres.cbEnTete->isChecked());
    ASSERT_TRUE(GlobalParams.Logo.isNull());
    // A baseline instead of an assumed 0, as the letter may contain other pictures.
    const int sans = ImagesImprimees(lettres, QStringLiteral("sans-logo.pdf"));
    ASSERT_GE(sans, 0);

    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x60, 0xA0));
    ASSERT_TRUE(image.save(logo, "PNG"));
    TFrmParam parametres;
    ASSERT_EQ(CliqueChoisissant(parametres.btnChoisirLogo, logo), QStringList());
    // The letters window has stayed open and nothing was saved in between: choosing the file must
    // be enough.
    EXPECT_EQ(ImagesImprimees(lettres, QStringLiteral("avec-logo.pdf")), sans + 1);

    // Answers the question raised by the removal, after which the count must return to the
    // baseline.
    ScriptedMessageResponder oui{MessageAnswer::Yes};
    parametres.btnSupprimerLogo->click();
    EXPECT_EQ(ImagesImprimees(lettres, QStringLiteral("logo-retire.pdf")), sans);
}

} // namespace
