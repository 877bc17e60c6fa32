/*
 * Drives the print preview window as a user would: the tests build small reports with made-up
 * rows, trigger the window's actions, and read back its labels, sizes, messages and the PDF files
 * written. Two report classes supply templates with known page counts, so that texts such as "1 /
 * 4" can be expected literally. Dialogs are modal and block the action that opens them, so a
 * handler has to be in place before that action is triggered. The preview and print handlers
 * belong to the process, not to one report, so the tests that depend on them clear them first.
 */
#include "core/base/Messages.h"
#include "core/base/tests/TestCases.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "platform/report/ui/ReportWindows.h"
#include "tests/support/main/PdfPages.h"
#include "tests/support/main/ui/EnglishTexts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

// `rows` numbered lines, 9 to a small page, under a page header that names
// the page: "Ligne 1".."Ligne n", "Page 1 / 3".
class PagedLines : public TReport
{
public:
    explicit PagedLines(int rows, const QString &title = QStringLiteral("Lignes"))
    {
        SetTitle(title);
        // Each page has 220 - 2 x 10 = 200 units between its margins; the header takes 20 and
        // leaves 180, which is 9 rows of 20. The page counts expected below rest on this: 5 rows
        // make 1 page, 12 make 2, 20 make 3 and 30 make 4.
        EXPECT_TRUE(LoadFromBytes(R"({"pages": [{"width": 300, "height": 220, "margins": 10, "bands": [
            {"type": "pageHeader", "height": 20, "views": [
                {"type": "memo", "x": 0, "y": 0, "width": 200, "height": 20, "text": "Page [PAGE#] / [TOTALPAGES]"}]},
            {"type": "masterData", "dataset": "Lignes", "height": 20, "views": [
                {"type": "memo", "x": 0, "y": 0, "width": 200, "height": 20, "text": "Ligne [LINE#]"}]}]}]})",
                                  QStringLiteral("lignes")))
            << ErrorText().toStdString();
        // The name is the one the masterData band gives as its dataset, which ties the row count
        // to the band. The rows need no value callback, since their text uses only LINE#.
        AddDataset(QStringLiteral("Lignes")).SetRecordCount(rows);
    }
};

// The class list of the screenshot: an A4 page of a title, column heads and
// pupils, a page footer; 50 pupils take two pages.
class PreviewClassList : public TReport
{
public:
    // The columns are 60, 240, 200 and 148 wide, 648 in all, the width of the title and the footer
    // too. Heads and rows repeat the same x and width, so a column has to be changed in both
    // bands.
    PreviewClassList()
    {
        SetTitle(QStringLiteral("Liste de classe 6e A"));
        EXPECT_TRUE(LoadFromBytes(R"({"pages": [{"paper": "A4", "margins": 54, "bands": [
            {"type": "pageHeader", "height": 80, "views": [
                {"type": "memo", "x": 0, "y": 0, "width": 648, "height": 30, "text": "Liste de classe - 6e A",
                 "font": {"size": 16, "bold": true}, "align": "center"},
                {"type": "memo", "x": 0, "y": 50, "width": 60, "height": 22, "text": "N°", "fill": "#dde4ee",
                 "frame": {"sides": "all"}, "font": {"bold": true}},
                {"type": "memo", "x": 60, "y": 50, "width": 240, "height": 22, "text": "Nom", "fill": "#dde4ee",
                 "frame": {"sides": "all"}, "font": {"bold": true}},
                {"type": "memo", "x": 300, "y": 50, "width": 200, "height": 22, "text": "Prénom", "fill": "#dde4ee",
                 "frame": {"sides": "all"}, "font": {"bold": true}},
                {"type": "memo", "x": 500, "y": 50, "width": 148, "height": 22, "text": "Né(e) le", "fill": "#dde4ee",
                 "frame": {"sides": "all"}, "font": {"bold": true}}]},
            {"type": "masterData", "dataset": "Eleves", "height": 22, "views": [
                {"type": "memo", "x": 0, "y": 0, "width": 60, "height": 22, "text": "[LINE#]", "frame": {"sides": "all"}, "align": "right"},
                {"type": "memo", "x": 60, "y": 0, "width": 240, "height": 22, "text": "[Nom]", "frame": {"sides": "all"}},
                {"type": "memo", "x": 300, "y": 0, "width": 200, "height": 22, "text": "[Prenom]", "frame": {"sides": "all"}},
                {"type": "memo", "x": 500, "y": 0, "width": 148, "height": 22, "text": "[Naissance]", "frame": {"sides": "all"}}]},
            {"type": "pageFooter", "height": 24, "views": [
                {"type": "memo", "x": 0, "y": 4, "width": 648, "height": 20, "text": "Page [PAGE#] / [TOTALPAGES]", "align": "right"}]}]}]})",
                                  QStringLiteral("liste-classe")))
            << ErrorText().toStdString();
        TReportUserDataset &pupils = AddDataset(QStringLiteral("Eleves"));
        pupils.SetRecordCount(50);
        // Static because the callback below runs after this constructor has returned; it can also
        // use them without capturing them.
        static const char *const names[] = {"Arnaud", "Bertin", "Carpentier", "Delmas", "Estève",
                                            "Fabre", "Garnier", "Hébert", "Imbert", "Joly"};
        static const char *const firstNames[] = {"Léa", "Hugo", "Chloé", "Louis", "Manon", "Jules", "Inès"};
        // The values follow from the record number alone, so each run draws the same list. Record
        // 23 gives "DELMAS 3" (23 % 10 = 3, 23 / 10 + 1 = 3), "Chloé" (23 % 7 = 2) and
        // "24/12/2014". Days stop at 28, so the date exists in any month.
        OnGetValue = [&pupils](const QString &name, TReportValue &value) {
            const int r = pupils.RecNo();
            if (name == QLatin1String("Nom"))
                value.Set(QString::fromUtf8(names[r % 10]).toUpper() + QStringLiteral(" %1").arg(r / 10 + 1));
            else if (name == QLatin1String("Prenom"))
                value.Set(QString::fromUtf8(firstNames[r % 7]));
            else if (name == QLatin1String("Naissance"))
                value.Set(QStringLiteral("%1/%2/2014").arg(r % 28 + 1, 2, 10, QLatin1Char('0')).arg(r % 12 + 1, 2, 10, QLatin1Char('0')));
        };
    }
};

// Counts the pixels whose grey is under 128, in other words text and frame lines. The pale fill of
// the column heads, #dde4ee, has a grey of 227 and does not count, so a page with fills but no
// text scores low.
int DarkPixels(const QImage &image)
{
    int dark = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (qGray(rgb.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

// A shown preview of a prepared document, at a known size.
struct ShownPreview
{
    // The document has to outlive the preview, so the tests declare it first. Events are processed
    // here because the resize and the first layout must be done before a test reads a size.
    explicit ShownPreview(TReportDocument &document, QSize size = QSize(800, 600)) : form(document)
    {
        form.resize(size);
        form.show();
        QApplication::processEvents();
    }
    ~ShownPreview() { form.close(); }
    TFrmReportPreview form;
};

} // namespace

// Runs one window through a sequence of moves and checks the index, the label, the four actions
// and the page drawn after each of them.
TEST(ReportPreview, NavigationMovesAndClampsThePageAndGreysOutTheWayThatIsClosed)
{
    PagedLines report(30);   // 4 pages of 9, 9, 9, 3 lines
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    ASSERT_EQ(report.Pages().size(), 4u);
    ShownPreview preview(report);
    TFrmReportPreview &f = preview.form;
    EXPECT_EQ(f.windowTitle(), "Aperçu avant impression - Lignes");

    // The order matters: each step starts from the page the step before it left. "suivante à la
    // fin" tests the last page only because "dernière" came before it. The flags tell whether the
    // two backward and the two forward actions are enabled.
    const struct {
        const char *step;
        std::function<void()> act;
        int index;
        const char *label;
        bool back, forward;
    } steps[] = {
        {"ouverture", [] {}, 0, "1 / 4", false, true},
        {"précédente au début", [&] { f.actPrecedente->trigger(); }, 0, "1 / 4", false, true},
        {"suivante", [&] { f.actSuivante->trigger(); }, 1, "2 / 4", true, true},
        {"suivante", [&] { f.actSuivante->trigger(); }, 2, "3 / 4", true, true},
        {"dernière", [&] { f.actDerniere->trigger(); }, 3, "4 / 4", true, false},
        {"suivante à la fin", [&] { f.actSuivante->trigger(); }, 3, "4 / 4", true, false},
        {"précédente", [&] { f.actPrecedente->trigger(); }, 2, "3 / 4", true, true},
        {"première", [&] { f.actPremiere->trigger(); }, 0, "1 / 4", false, true},
        {"au-delà de la fin", [&] { f.GoToPage(99); }, 3, "4 / 4", true, false},
        {"avant le début", [&] { f.GoToPage(-5); }, 0, "1 / 4", false, true},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(f.PageIndex(), s.index);
        EXPECT_EQ(f.lblPage->text(), s.label);
        EXPECT_EQ(f.actPremiere->isEnabled(), s.back);
        EXPECT_EQ(f.actPrecedente->isEnabled(), s.back);
        EXPECT_EQ(f.actSuivante->isEnabled(), s.forward);
        EXPECT_EQ(f.actDerniere->isEnabled(), s.forward);
        // The view shows the page of that index.
        EXPECT_EQ(f.pgPage->Page(), &report.Pages()[size_t(s.index)]);
    }
}

// Checks percentages against the page's full size, and the two fitted modes against the room in
// the scroll area, then resizes the window to see which modes follow it.
TEST(ReportPreview, ZoomModesSizeThePageToTheWindowOrToThePercentage)
{
    PagedLines report(30);
    ASSERT_TRUE(report.Prepare());
    ShownPreview preview(report, QSize(700, 900));
    TFrmReportPreview &f = preview.form;
    // The size at 100 %, the base of the percentage checks below.
    const QSizeF full = f.pgPage->FullSize(report.Pages().front());
    ASSERT_GT(full.width(), 100);
    // Asked again at each use, since the viewport changes with the window and with the scroll
    // bars.
    auto room = [&] { return f.scrPage->viewport()->size(); };

    using Mode = TFrmReportPreview::TZoomMode;
    // A zoom is set in one of two ways: through the combo, where the entry alone decides and the
    // percent is unused, or through SetZoomMode when the combo text is null. 3 % is raised to 10 %
    // and 5000 % is cut to 800 %.
    const struct {
        const char *combo;       // the entry chosen, or null for SetZoomMode
        Mode mode;
        int percent;
        Mode expectedMode;
        double expectedZoom;     // < 0: depends on the window, checked below
    } cases[] = {
        {"50 %", Mode::Percent, 0, Mode::Percent, 0.5},
        {"200 %", Mode::Percent, 0, Mode::Percent, 2.0},
        {nullptr, Mode::Percent, 130, Mode::Percent, 1.3},
        {nullptr, Mode::Percent, 3, Mode::Percent, 0.1},       // clamped
        {nullptr, Mode::Percent, 5000, Mode::Percent, 8.0},    // clamped
        {"Pleine largeur", Mode::FitWidth, 0, Mode::FitWidth, -1},
        {"Page entière", Mode::WholePage, 0, Mode::WholePage, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.combo ? c.combo : std::to_string(c.percent).c_str());
        if (c.combo) {
            // findText gives -1 for a missing entry, and setCurrentIndex(-1) would only clear the
            // choice, so the index is asserted first.
            const int index = f.cbZoom->findText(QString::fromUtf8(c.combo));
            ASSERT_GE(index, 0);
            f.cbZoom->setCurrentIndex(index);
        } else {
            f.SetZoomMode(c.mode, c.percent);
        }
        QApplication::processEvents();
        EXPECT_EQ(f.ZoomMode(), c.expectedMode);
        const QSize shown = f.pgPage->size();
        if (c.expectedZoom > 0) {
            EXPECT_DOUBLE_EQ(f.ZoomFactor(), c.expectedZoom);
            // One pixel of tolerance, because a widget's size is a whole number and the scaled
            // page's need not be.
            EXPECT_NEAR(shown.width(), full.width() * c.expectedZoom, 1);
            EXPECT_NEAR(shown.height(), full.height() * c.expectedZoom, 1);
            // The combo shows the percentage in use.
            EXPECT_EQ(f.cbZoom->currentText(), QStringLiteral("%1 %").arg(qRound(c.expectedZoom * 100)));
        } else if (c.expectedMode == Mode::FitWidth) {
            // The page is wider than tall, the window taller than wide: the
            // page's width is the room's, less the gaps, with no scroll bar.
            EXPECT_NEAR(shown.width(), room().width() - 24, 1);
            EXPECT_LE(shown.height(), room().height());
        } else {
            // In whole page mode neither side may pass the room less its 24 pixels of gaps; the
            // extra pixel allows for rounding.
            EXPECT_LE(shown.width(), room().width() - 24 + 1);
            EXPECT_LE(shown.height(), room().height() - 24 + 1);
            // Staying inside is not enough, as a tiny page would do so too: at least one side must
            // fill its room.
            EXPECT_TRUE(std::abs(shown.width() - (room().width() - 24)) <= 1 ||
                        std::abs(shown.height() - (room().height() - 24)) <= 1);
        }
    }

    // Fitted modes follow the window; a percentage does not.
    f.SetZoomMode(Mode::FitWidth);
    // Kept to prove that the narrower window, 500 instead of 700, made the page shrink, and not
    // merely that the page fits.
    const int before = f.pgPage->width();
    f.resize(500, 900);
    QApplication::processEvents();
    EXPECT_LT(f.pgPage->width(), before);
    EXPECT_NEAR(f.pgPage->width(), room().width() - 24, 1);
    // At 100 % the page must keep its full width although the window grows from 500 to 900.
    f.SetZoomMode(Mode::Percent, 100);
    f.resize(900, 900);
    QApplication::processEvents();
    EXPECT_NEAR(f.pgPage->width(), full.width(), 1);
}

// Goes through the print dialog once accepted and once cancelled. Both cases must show the same
// dialog; only the accepted one may write a file and set the two printed flags.
TEST(ReportPreview, ImprimerPrintsThroughTheDialogOnAPdfPrinterAndMarksTheDocumentPrinted)
{
    QTemporaryDir dir;
    const struct {
        const char *what;
        bool accept;
        int pages;       // in the PDF; 0: no file
    } cases[] = {
        {"accepté", true, 4},
        {"annulé", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new report for each case, so that the printed flag of the accepted case cannot leak
        // into the cancelled one.
        PagedLines report(30, QStringLiteral("Liste des lignes"));
        ASSERT_TRUE(report.Prepare());
        ShownPreview preview(report);
        TFrmReportPreview &f = preview.form;
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(c.what));
        // The form's own printer is pointed at a file before the action is triggered, so nothing
        // reaches a real printer.
        f.Printer().setOutputFormat(QPrinter::PdfFormat);
        f.Printer().setOutputFileName(path);
        QString seen;
        int maxPage = 0;
        {
            // The handler is called while the trigger below is still waiting in the dialog. The
            // inner block ends its life before the results are checked.
            ScopedModalHandler answer([&](QDialog &dialog) {
                auto *print = qobject_cast<QPrintDialog *>(&dialog);
                seen = print ? dialog.windowTitle() : QStringLiteral("pas un dialogue d'impression");
                // The dialog's upper page limit must be the report's page count: 30 rows make 4.
                maxPage = print ? print->maxPage() : 0;
                if (c.accept)
                    dialog.accept();
                else
                    dialog.reject();
                return dialog.result();
            });
            f.actImprimer->trigger();
        }
        EXPECT_EQ(seen, "Imprimer");
        EXPECT_EQ(maxPage, 4);
        // The report and the form keep separate flags, and both must follow the answer given to
        // the dialog.
        EXPECT_EQ(report.Printed(), c.accept);
        EXPECT_EQ(f.PrintedHere(), c.accept);
        EXPECT_EQ(QFile::exists(path), c.accept);
        if (c.accept) {
            EXPECT_EQ(PdfFilePageCount(path), c.pages);
            EXPECT_EQ(f.Printer().docName(), "Liste des lignes");
            EXPECT_EQ(f.sbEtat->currentMessage(), QStringLiteral("Document imprimé dans le fichier « %1 ».").arg(path));
        }
    }
}

// The set-up opens the same dialog class as printing, under another title. Accepting it must
// change the printer only, so there is no file and no printed flag.
TEST(ReportPreview, PrinterSetUpKeepsTheChoiceAndPrintsNothing)
{
    QTemporaryDir dir;
    PagedLines report(30);
    ASSERT_TRUE(report.Prepare());
    ShownPreview preview(report);
    TFrmReportPreview &f = preview.form;
    f.Printer().setOutputFormat(QPrinter::PdfFormat);
    f.Printer().setOutputFileName(dir.filePath("reglage.pdf"));
    QString seen;
    {
        ScopedModalHandler answer([&](QDialog &dialog) {
            // Stays empty for a dialog of another class, which then fails the title check below.
            seen = qobject_cast<QPrintDialog *>(&dialog) ? dialog.windowTitle() : QString();
            dialog.accept();
            return dialog.result();
        });
        f.actConfiguration->trigger();
    }
    EXPECT_EQ(seen, "Configuration de l'imprimante");
    EXPECT_EQ(f.sbEtat->currentMessage(), "Imprimante choisie : « fichier PDF ».");
    EXPECT_FALSE(report.Printed());
    EXPECT_FALSE(QFile::exists(dir.filePath("reglage.pdf")));
    // The next print goes where the set-up chose.
    EXPECT_EQ(f.Printer().outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(f.Printer().outputFileName(), dir.filePath("reglage.pdf"));
}

// Prints through PrintOn with a printer made by the test, without a dialog, and counts the pages
// in the PDF.
TEST(ReportPreview, ThePrintRangeChoosesThePagesPrinted)
{
    QTemporaryDir dir;
    // The range counts pages from 1, while "current" is an index from 0 given to GoToPage. A
    // current of 2 therefore prints the third page alone.
    const struct {
        QPrinter::PrintRange range;
        int from, to, current;
        int pages;
    } cases[] = {
        {QPrinter::AllPages, 0, 0, 1, 4},
        {QPrinter::PageRange, 2, 3, 0, 2},
        {QPrinter::PageRange, 3, 9, 0, 2},    // past the end: up to the last page
        {QPrinter::PageRange, 4, 4, 0, 1},
        {QPrinter::CurrentPage, 0, 0, 2, 1},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        PagedLines report(30);
        ASSERT_TRUE(report.Prepare());
        // The window is not shown: PrintOn has to work without it.
        TFrmReportPreview f(report);
        f.GoToPage(c.current);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The counter gives each case its own file, so a page count cannot come from an earlier
        // case.
        const QString path = dir.filePath(QStringLiteral("plage%1.pdf").arg(n++));
        printer.setOutputFileName(path);
        printer.setPrintRange(c.range);
        // A first page of 0 leaves the range unset. The upper bound is cut to the report's 4 pages
        // here, so 3 to 9 reaches the printer as 3 to 4, two pages.
        if (c.from)
            printer.setFromTo(c.from, std::min(c.to, 4));
        ASSERT_TRUE(f.PrintOn(printer));
        EXPECT_TRUE(report.Printed());
        EXPECT_EQ(PdfFilePageCount(path), c.pages);
    }
}

// Saves once into an existing folder and once into one that is not there. The second must end in
// an error box naming the path, with no file.
TEST(ReportPreview, EnregistrerEnPdfWritesTheFileChosenOrSaysWhyNot)
{
    QTemporaryDir dir;
    const struct {
        const char *what;
        QString path;
        bool written;
    } cases[] = {
        {"dossier existant", dir.filePath("liste.pdf"), true},
        {"dossier absent", dir.filePath("absent/liste.pdf"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Twelve rows take two pages, 9 and 3. The title holds a colon and a slash so that the
        // proposed file name has something to replace.
        PagedLines report(12, QStringLiteral("Liste: 6e/A"));
        ASSERT_TRUE(report.Prepare());
        ShownPreview preview(report);
        QString title, proposed;
        QStringList qtTexts;
        // Declared before the action is triggered, because the failing case shows its error box
        // during the trigger.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        {
            ScopedModalHandler answer([&](QDialog &dialog) {
                auto *files = qobject_cast<QFileDialog *>(&dialog);
                if (!files)
                    return int(QDialog::Rejected);
                title = files->windowTitle();
                proposed = QFileInfo(files->selectedFiles().value(0)).fileName();
                // These are the object names Qt gives the widgets of its own file dialog. A native
                // dialog has no such children, and the list of texts would stay empty.
                for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
                    if (const auto *label = files->findChild<QLabel *>(QLatin1String(name)))
                        qtTexts << PlainShownText(label->text());
                if (const auto *buttons = files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
                    for (const QAbstractButton *b : buttons->buttons())
                        qtTexts << PlainShownText(b->text());
                files->selectFile(c.path);
                // accept is protected in QFileDialog but public in QDialog. The call through the
                // base still runs the file dialog's version, as accept is virtual.
                static_cast<QDialog *>(files)->accept();
                return files->result();
            });
            preview.form.actPdf->trigger();
        }
        EXPECT_EQ(title, "Enregistrer en PDF");
        // Qt's own texts of the dialog, in French like the rest.
        EXPECT_EQ(qtTexts, (QStringList{"Voir dans", "Nom de fichier", "Fichiers de type", "Enregistrer", "Annuler"}));
        // The job title, without the characters a file name cannot hold.
        EXPECT_EQ(proposed, "Liste_ 6e_A.pdf");
        EXPECT_EQ(QFile::exists(c.path), c.written);
        // A PDF is not a print.
        EXPECT_FALSE(report.Printed());
        if (c.written) {
            EXPECT_EQ(PdfFilePageCount(c.path), 2);
            EXPECT_TRUE(boxes.Shown().isEmpty());
        } else {
            // Asserted, not just expected: front() on an empty list is undefined.
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown().front().kind, MessageKind::Error);
            EXPECT_TRUE(boxes.Shown().front().text.startsWith(QStringLiteral("Le fichier PDF « %1 »").arg(c.path)))
                << boxes.Shown().front().text.toStdString();
        }
    }
}

// First without a handler, where ShowReport must fail with a message, then with the windows
// installed, where its result tells whether the report was printed.
TEST(ReportPreview, InstallReportWindowsMakesShowReportOpenThePreview)
{
    // Clears whatever an earlier test of the same process installed; without this the first half
    // would depend on the order of the tests.
    SetReportPreviewHandler({});
    {
        PagedLines report(5);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_FALSE(report.ShowReport());
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().front().text, "L'aperçu avant impression n'est pas disponible.");
    }

    InstallReportWindows();
    QTemporaryDir dir;
    const struct {
        const char *what;
        bool print;
    } cases[] = {{"fermé", false}, {"imprimé", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PagedLines report(20, QStringLiteral("Appel"));
        QString label, title;
        // One handler serves both windows. Triggering the print action from inside it opens the
        // print dialog, which calls the handler a second time before the first call has returned.
        ScopedModalHandler answer([&](QDialog &dialog) {
            if (qobject_cast<QPrintDialog *>(&dialog)) {
                dialog.accept();
                return dialog.result();
            }
            auto *preview = qobject_cast<TFrmReportPreview *>(&dialog);
            if (!preview)
                return int(QDialog::Rejected);
            label = preview->lblPage->text();
            title = preview->windowTitle();
            if (c.print) {
                // Has to come before the trigger: the nested print dialog is accepted at once and
                // the report then goes to this printer.
                preview->Printer().setOutputFormat(QPrinter::PdfFormat);
                preview->Printer().setOutputFileName(dir.filePath("appel.pdf"));
                preview->actImprimer->trigger();
            }
            preview->actFermer->trigger();
            return preview->result();
        });
        // ShowReport prepares the report itself.
        EXPECT_EQ(report.ShowReport(), c.print);
        // Twenty rows make three pages of 9, 9 and 2.
        EXPECT_EQ(label, "1 / 3");
        EXPECT_EQ(title, "Aperçu avant impression - Appel");
        EXPECT_EQ(report.Printed(), c.print);
    }
}

// A good template must open one window and no message; an unreadable one must give one message and
// no window.
TEST(ReportPreview, PreviewReportPreparesFirstAndOpensNothingWhenThatFails)
{
    const struct {
        const char *what;
        bool broken;
        const char *label;     // null: no window
    } cases[] = {{"à préparer", false, "1 / 2"}, {"modèle illisible", true, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PagedLines report(12);
        // Replaces the good template the constructor loaded. A lone brace is unfinished JSON, so
        // the preparation has to fail.
        if (c.broken)
            report.LoadFromBytes("{", QStringLiteral("cassé"));
        QString label;
        int windows = 0;
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        ScopedModalHandler answer([&](QDialog &dialog) {
            ++windows;
            if (auto *preview = qobject_cast<TFrmReportPreview *>(&dialog))
                label = preview->lblPage->text();
            return int(QDialog::Accepted);
        });
        // False in both cases: the window was answered with Accepted, but nothing was printed, and
        // it is printing that counts.
        EXPECT_FALSE(PreviewReport(report));
        EXPECT_EQ(windows, c.label ? 1 : 0);
        if (c.label) {
            EXPECT_EQ(label, c.label);
            EXPECT_TRUE(boxes.Shown().isEmpty());
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown().front().text,
                      "Le modèle de rapport « cassé » est illisible : JSON incorrect à la position 1.");
        }
    }
}

// Checks Print without a handler, then with the installed one on a machine that has no printer.
TEST(ReportPreview, InstallReportWindowsInstallsTheDirectPrint)
{
    SetReportPrintHandler({});
    PagedLines report(5, QStringLiteral("Appel"));
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_FALSE(report.Print());
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().front().text, "L'impression n'est pas disponible.");
    }
    InstallReportWindows();
    // Only the part below depends on the machine, so the check without a handler has already run
    // when the test is skipped.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer: a direct print would go to paper";
    // Without a printer the PDF is offered; declined, nothing is written.
    ScriptedMessageResponder boxes{MessageAnswer::No};
    int dialogs = 0;
    // Counts the dialogs instead of expecting one: after the answer No, neither a print nor a file
    // dialog may open.
    ScopedModalHandler none([&](QDialog &) { return ++dialogs, int(QDialog::Rejected); });
    EXPECT_FALSE(report.Print());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().front().kind, MessageKind::Question);
    EXPECT_EQ(boxes.Shown().front().text, "Aucune imprimante n'est installée sur ce poste.\n"
                                          "« Appel » n'a pas été imprimé. Voulez-vous l'enregistrer en PDF ?");
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(report.Printed());
}

// The preview on page 1 of a two-page class list, kept in the build folder.
TEST(ReportPreview, ScreenshotOfTheFirstPage)
{
    PreviewClassList report;
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    ASSERT_EQ(report.Pages().size(), 2u);
    ShownPreview preview(report, QSize(900, 700));
    TFrmReportPreview &f = preview.form;
    ASSERT_EQ(f.lblPage->text(), "1 / 2");

    // Only the page widget is grabbed, so the ink counted below is the page's and not that of the
    // tool bar or the status bar.
    const QImage first = f.pgPage->grab().toImage();
    const QString dirPath = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dirPath));
    const QString path = QDir(dirPath).filePath(QStringLiteral("report-preview.png"));
    // A picture from an earlier run must not stand in for one that could not be saved.
    QFile::remove(path);
    ASSERT_TRUE(f.grab().save(path, "PNG"));
    const QImage saved(path);
    // Pixels against widget units: the two agree when the screen's device pixel ratio is 1.
    EXPECT_EQ(saved.size(), f.size());

    // The page carries ink (the list's texts and frames), and page 2 is
    // another drawing.
    EXPECT_GT(DarkPixels(first), 2000);
    f.actSuivante->trigger();
    QApplication::processEvents();
    const QImage second = f.pgPage->grab().toImage();
    // The limit is far lower than for page 1, because the last page holds only the pupils left
    // over.
    EXPECT_GT(DarkPixels(second), 100);
    EXPECT_NE(first, second);
}
