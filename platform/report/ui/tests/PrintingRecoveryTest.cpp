/*
 * Checks that a print which fails, or finds no printer, leaves the windows, their printers and the
 * modal state usable for what the user does next. Failures are provoked with a PDF path inside a
 * folder that is never created, then the same window or settings are used again with a good path.
 * Message boxes and save dialogs are answered by scoped objects declared before the action that
 * opens them. The last test runs real nested modal loops instead, driven by zero-delay timers and
 * guarded by a watchdog.
 */
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "platform/report/ui/ReportPrinting.h"
#include "platform/report/ui/ReportWindows.h"
#include "tests/support/main/PdfPages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// The title is what the failure message and the PDF offer quote, and the numbered line lets a test
// recognise a given page in the text of the PDF.
void Compose(TPagePrinter &prn, int pages)
{
    prn.SetTitle(QStringLiteral("Registre de fréquentation"));
    prn.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            prn.NewPage();
        prn.WriteLine(QStringLiteral("Page %1 du registre").arg(page));
    }
    prn.EndDoc();
}

// A list of `rows` lines, 9 to a small page.
class Lines : public TReport
{
public:
    explicit Lines(int rows)
    {
        SetTitle(QStringLiteral("Liste des présences"));
        // An EXPECT and not an ASSERT, because the latter returns from the function, which a
        // constructor does not allow. The error text is added to explain a refused layout.
        EXPECT_TRUE(LoadFromBytes(R"({"pages": [{"width": 300, "height": 220, "margins": 10, "bands": [
            {"type": "masterData", "dataset": "Lignes", "height": 20, "views": [
                {"type": "memo", "x": 0, "y": 0, "width": 200, "height": 20, "text": "Ligne [LINE#]"}]}]}]})",
                                  QStringLiteral("lignes")))
            << ErrorText().toStdString();
        // The name must match the dataset of the band above. A record count alone is enough to
        // repeat the band, as its text uses the line number and no field.
        AddDataset(QStringLiteral("Lignes")).SetRecordCount(rows);
    }
};

// The text of the PDF as pdftotext writes it to its standard output, or a fixed marker when the
// tool is not installed. The wait is limited to 20 seconds, after which whatever was received is
// returned.
QString PdfText(const QString &path)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return QStringLiteral("(pdftotext absent)");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Without pdftotext the answer is true, so such a machine passes over the text check instead of
// failing it.
bool PdfSays(const QString &path, const QString &text)
{
    const QString shown = PdfText(path);
    return shown == QStringLiteral("(pdftotext absent)") || shown.contains(text);
}

// Answers the PDF save dialog with `path` (every other dialog is refused)
// and counts the dialogs met.
struct SaveDialogAnswer
{
    // The handler keeps a pointer to this object for its counter, so the object must stay where it
    // was built. The counter is declared first, hence ready before the handler is installed and
    // still there when it is removed.
    explicit SaveDialogAnswer(QString path)
        : handler([this, path](QDialog &dialog) {
              ++dialogs;
              auto *files = qobject_cast<QFileDialog *>(&dialog);
              if (!files)
                  return int(QDialog::Rejected);
              files->selectFile(path);
              // QFileDialog makes accept() protected while QDialog has it public. The cast gives
              // access, and the virtual call still runs the file dialog's own version.
              static_cast<QDialog *>(files)->accept();
              return files->result();
          })
    {
    }
    int dialogs = 0;
    ScopedModalHandler handler;
};

} // namespace

// The user's case: the kept preview printed nowhere, then to a PDF file.
// The window's printer is never the one painted on, so the failed job
// spoils nothing.
TEST(PrintRecovery, AFailedPrintLeavesTheKeptPreviewReadyForThePrintAndThePdfAfterIt)
{
    QTemporaryDir dir;
    TFrmApercu f;
    Compose(f.PagePrinter(), 2);
    f.show();
    const QString bad = dir.filePath(QStringLiteral("absent/registre.pdf"));
    const QString good = dir.filePath(QStringLiteral("registre.pdf"));
    const QString saved = dir.filePath(QStringLiteral("registre-enregistre.pdf"));
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        f.Printer().setOutputFormat(QPrinter::PdfFormat);
        f.Printer().setOutputFileName(bad);
        f.ToolButton1->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, "L'impression de « Registre de fréquentation » a échoué.");
        EXPECT_FALSE(f.Printed());
    }
    EXPECT_NE(f.Printer().printerState(), QPrinter::Active);
    // From here on no box is expected, so this responder is given no answer and its list has to
    // stay empty.
    ScriptedMessageResponder none;
    f.Printer().setOutputFileName(good);
    EXPECT_EQ(f.Printer().outputFileName(), good);
    f.ToolButton1->click();
    EXPECT_TRUE(none.Shown().isEmpty()) << none.Shown().value(0).text.toStdString();
    EXPECT_TRUE(f.Printed());
    EXPECT_EQ(PdfFilePageCount(good), 2);
    EXPECT_TRUE(PdfSays(good, QStringLiteral("Page 2 du registre")));
    // And the save as PDF of the same process.
    SaveDialogAnswer answer(saved);
    ASSERT_TRUE(SaveReportAsPdf(f.PagePrinter(), &f));
    EXPECT_EQ(PdfFilePageCount(saved), 2);
    f.close();
}

TEST(PrintRecovery, AFailedJobOfTheReportPreviewLeavesItsPrinterReady)
{
    QTemporaryDir dir;
    Lines report(20);
    ASSERT_TRUE(report.Prepare());
    // A page 220 high with margins of 10 leaves 200, room for ten bands of 20, so 20 rows fill two
    // pages.
    ASSERT_EQ(report.Pages().size(), 2u);
    TFrmReportPreview f(report);
    f.show();
    QPrinter &printer = f.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The failure has to come first: the two jobs after it show that the same printer object still
    // works, and does so more than once.
    const struct {
        const char *what;
        QString file;
        bool printed;
    } jobs[] = {
        {"dossier absent", dir.filePath(QStringLiteral("absent/liste.pdf")), false},
        {"fichier", dir.filePath(QStringLiteral("liste.pdf")), true},
        {"encore après", dir.filePath(QStringLiteral("liste-2.pdf")), true},
    };
    for (const auto &job : jobs) {
        SCOPED_TRACE(job.what);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        printer.setOutputFileName(job.file);
        EXPECT_EQ(f.PrintOn(printer), job.printed);
        EXPECT_EQ(boxes.Shown().isEmpty(), job.printed);
        EXPECT_EQ(QFile::exists(job.file), job.printed);
        if (job.printed)
            EXPECT_EQ(PdfFilePageCount(job.file), int(report.Pages().size()));
        EXPECT_NE(printer.printerState(), QPrinter::Active);
    }
    // The direct print takes its own printer each time too.
    QPrinter settings(QPrinter::HighResolution);
    settings.setOutputFormat(QPrinter::PdfFormat);
    settings.setOutputFileName(dir.filePath(QStringLiteral("absent/direct.pdf")));
    EXPECT_FALSE(PrintReportOnPrinter(report, settings));
    settings.setOutputFileName(dir.filePath(QStringLiteral("direct.pdf")));
    EXPECT_TRUE(PrintReportOnPrinter(report, settings));
    EXPECT_EQ(PdfFilePageCount(dir.filePath(QStringLiteral("direct.pdf"))), int(report.Pages().size()));
    f.close();
}

TEST(PrintRecovery, WithoutAPrinterImprimerSaysSoAndOffersThePdf)
{
    // The offer is made only where no printer exists, so with one installed these entries would
    // take another path.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    // Needed by the direct print below, which has no window and reaches the printing code through
    // the installed handler.
    InstallReportWindows();
    QTemporaryDir dir;
    const QString question = QStringLiteral("Aucune imprimante n'est installée sur ce poste.\n"
                                            "« %1 » n'a pas été imprimé. Voulez-vous l'enregistrer en PDF ?");
    const struct {
        const char *what;
        // Runs one way of printing with the given answer and returns the text of the first message
        // box, which the loop compares with the question.
        std::function<QString(const QString &path, MessageAnswer)> print; // the job title
    } entries[] = {
        {"aperçu des lettres",
         [](const QString &path, MessageAnswer answer) {
             TFrmApercu f;
             Compose(f.PagePrinter(), 2);
             f.show();
             ScriptedMessageResponder boxes{answer};
             SaveDialogAnswer save(path);
             f.ToolButton1->click();
             EXPECT_FALSE(f.Printed());
             EXPECT_EQ(save.dialogs, answer == MessageAnswer::Yes ? 1 : 0);
             f.close();
             return boxes.Shown().value(0).text;
         }},
        {"aperçu des rapports",
         [](const QString &path, MessageAnswer answer) {
             Lines report(12);
             EXPECT_TRUE(report.Prepare());
             TFrmReportPreview f(report);
             f.show();
             ScriptedMessageResponder boxes{answer};
             SaveDialogAnswer save(path);
             f.actImprimer->trigger();
             // Straight to the offer: no print dialog that has nowhere to print.
             EXPECT_EQ(save.dialogs, answer == MessageAnswer::Yes ? 1 : 0);
             EXPECT_FALSE(report.Printed());
             f.close();
             return boxes.Shown().value(0).text;
         }},
        {"impression directe",
         [](const QString &path, MessageAnswer answer) {
             Lines report(12);
             ScriptedMessageResponder boxes{answer};
             SaveDialogAnswer save(path);
             // False even when the PDF gets written: saving the file does not count as having
             // printed. The report is not prepared beforehand, so this path has to do it itself.
             EXPECT_FALSE(report.Print());
             EXPECT_FALSE(report.Printed());
             return boxes.Shown().value(0).text;
         }},
    };
    for (const auto &entry : entries) {
        for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
            const bool yes = answer == MessageAnswer::Yes;
            SCOPED_TRACE(std::string(entry.what) + (yes ? " oui" : " non"));
            // The flag is formatted as 1 or 0, so each answer has its own file and one written for
            // \"oui\" cannot be found by the \"non\" run.
            const QString path = dir.filePath(QStringLiteral("%1-%2.pdf").arg(entry.what).arg(yes));
            const QString asked = entry.print(path, answer);
            EXPECT_TRUE(asked == question.arg(QStringLiteral("Registre de fréquentation")) ||
                        asked == question.arg(QStringLiteral("Liste des présences")))
                << asked.toStdString();
            EXPECT_EQ(QFile::exists(path), yes);
            if (yes)
                EXPECT_GE(PdfFilePageCount(path), 1);
        }
    }
}

// A title bar's close button: the close event the window system sends to
// the window, not a button of ours.
void CloseByTitleBar(QWidget *window)
{
    // The native handle exists only once the window has been created on screen, so call this after
    // showing it. A failed assertion leaves this helper only, not the calling test.
    ASSERT_TRUE(window && window->windowHandle());
    QCloseEvent close;
    QCoreApplication::sendEvent(window->windowHandle(), &close);
}

// The print exchange with real modal loops: the main window's button opens
// a wizard, whose "Terminer" opens a preview (the kept one, or the report
// preview over the wizard); a print fails in it; both are closed by their
// title bar. The main window must take the next click.
TEST(PrintRecovery, ClosingPreviewAndWizardByTheTitleBarGivesTheMainWindowBack)
{
    QMainWindow main;
    auto *central = new QWidget(&main);
    auto *imprimer = new QPushButton(QStringLiteral("Imprimer"), central);
    auto *autre = new QPushButton(QStringLiteral("Autre"), central);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(imprimer);
    layout->addWidget(autre);
    main.setCentralWidget(central);
    main.resize(500, 300);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    TFrmApercu kept(&main);
    QDialog wizard(&main);
    wizard.setWindowTitle(QStringLiteral("Assistant d'impression"));
    auto *terminer = new QPushButton(QStringLiteral("Terminer"), &wizard);
    (new QVBoxLayout(&wizard))->addWidget(terminer);

    QTemporaryDir dir;
    Lines report(12);
    // Shared by the lambdas below through references: round 0 takes the kept preview with its
    // failing print, round 1 the report preview, which is closed without printing.
    int round = 0;
    QStringList steps;
    // Whatever goes wrong, no loop is left waiting for ever.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        steps << QStringLiteral("délai dépassé");
        // Hiding a modal dialog ends its loop, so going on until none is left unwinds all of the
        // nesting. The step added above makes the final comparison fail, so a rescue never passes
        // for a success.
        while (QWidget *modal = QApplication::activeModalWidget())
            modal->hide();
    });

    QObject::connect(terminer, &QPushButton::clicked, [&] {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        QDialog *preview = nullptr;
        std::unique_ptr<TFrmReportPreview> reportPreview;
        if (round == 0) {
            Compose(kept.PagePrinter(), 1);
            kept.Printer().setOutputFormat(QPrinter::PdfFormat);
            kept.Printer().setOutputFileName(dir.filePath(QStringLiteral("absent/x.pdf")));
            preview = &kept;
        } else {
            reportPreview = std::make_unique<TFrmReportPreview>(report, QApplication::activeWindow());
            preview = reportPreview.get();
        }
        // Queued before ShowModal, which does not return until the preview closes; the timer then
        // fires inside its loop. The pointer is captured by value, and as the timer's context it
        // cancels the call if the preview is gone.
        QTimer::singleShot(0, preview, [&, preview] {
            if (preview == &kept)
                kept.ToolButton1->click();
            steps << QStringLiteral("aperçu fermé");
            CloseByTitleBar(preview);
        });
        ShowModal(*preview);
        // Queued rather than done at once, so this click handler returns to the wizard's own loop
        // before the wizard is closed.
        QTimer::singleShot(0, &wizard, [&] {
            steps << QStringLiteral("assistant fermé");
            CloseByTitleBar(&wizard);
        });
    });
    int opened = 0, others = 0;
    QObject::connect(imprimer, &QPushButton::clicked, [&] {
        ++opened;
        QTimer::singleShot(0, &wizard, [&] { terminer->click(); });
        ShowModal(wizard);
    });
    QObject::connect(autre, &QPushButton::clicked, [&] { ++others; });

    // Prepared once outside the loop, since round 1 hands the report straight to the preview
    // window.
    ASSERT_TRUE(report.Prepare());
    for (round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        watchdog.start(10000);
        // The whole exchange runs inside this click: it returns after the preview and the wizard
        // have both closed, which is why the state can be checked right after it.
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, imprimer->mapTo(&main, imprimer->rect().center()));
        watchdog.stop();
        EXPECT_EQ(opened, round + 1);
        EXPECT_FALSE(kept.isVisible());
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(main.isEnabled());
        // Through the window system, where a blocked window drops the click.
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, autre->mapTo(&main, autre->rect().center()));
        EXPECT_EQ(others, round + 1);
    }
    // The exact list proves the order, preview before wizard, in both rounds, and that the
    // watchdog never had to step in.
    EXPECT_EQ(steps, (QStringList{"aperçu fermé", "assistant fermé", "aperçu fermé", "assistant fermé"}));
}
