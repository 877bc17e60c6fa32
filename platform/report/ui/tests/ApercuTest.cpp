/*
 * Drives the print preview window as a user would, through its buttons, zoom list, keys and mouse,
 * and checks what its page printer, page view and labels hold afterwards. Helpers compose pages
 * into the window's own page printer before it is shown, since showing fits the zoom to the page,
 * and closing empties that printer again. Printing goes to PDF files in temporary folders, so a
 * result is read from the file, the Printed flag and the callbacks given to AfterPrinted. Message
 * boxes and dialogs are answered by scoped objects, which must exist before the click that opens
 * the box.
 */
#include "core/base/Messages.h"
#include "core/base/tests/TestCases.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/report/PagePrinter.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "tests/support/main/PdfPages.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// `pages` pages, each of a heading naming it and a few lines.
void ComposePages(TPagePrinter &prn, int pages)
{
    prn.SetTitle(QStringLiteral("Pages d'essai"));
    prn.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        // The document already has its first page after BeginDoc, so a break is asked for from the
        // second on: 3 pages take two NewPage calls.
        if (page > 1)
            prn.NewPage();
        prn.WriteLine(QStringLiteral("Page %1").arg(page));
        for (int line = 1; line <= 5; ++line)
            prn.WriteLine(QStringLiteral("Ligne %1 de la page %2").arg(line).arg(page));
    }
    prn.EndDoc();
}

// A letter to a family over two pages, as the letters compose it.
void ComposeLetter(TPagePrinter &prn)
{
    // Title, margins and line spacing are set before BeginDoc, so the first page is laid out with
    // them.
    prn.SetTitle(QStringLiteral("Lettre élèves irréguliers"));
    prn.SetMarginLeft(0.8);
    prn.SetMarginRight(0.8);
    prn.SetLineSpacing(lsSingleAndAHalf);
    prn.BeginDoc();
    QFont body(QStringLiteral("Times New Roman"), 12);
    prn.Canvas().SetFont(body);
    prn.WriteLine(QStringLiteral("Ecole communale des Tilleuls"), TPrnAlign::Left);
    prn.WriteLine(QStringLiteral("rue des Ecoles 12, 5000 Namur"), TPrnAlign::Left);
    prn.WriteLine(QString());
    prn.WriteLine(QStringLiteral("Madame, Monsieur DUPONT Paul"), TPrnAlign::Right);
    prn.WriteLine(QStringLiteral("Avenue des Lilas 4"), TPrnAlign::Right);
    prn.WriteLine(QStringLiteral("5100 Jambes"), TPrnAlign::Right);
    prn.WriteLine(QString());
    QFont bold = body;
    bold.setBold(true);
    prn.Canvas().SetFont(bold);
    prn.WriteLine(QStringLiteral("Objet : absences injustifiées de DUPONT Léa (3e B)"));
    prn.Canvas().SetFont(body);
    prn.WriteLine(QString());
    prn.WriteLine(QStringLiteral("Madame, Monsieur,"));
    // The repeated paragraph has to stay within the first page: ScreenshotOfALetter expects
    // exactly two pages, and the NewPage below already accounts for the second.
    for (int i = 0; i < 3; ++i)
        prn.WriteLine(QStringLiteral(
            "Nous constatons que votre enfant a été absente sans justification à plusieurs reprises ce "
            "trimestre. Nous vous rappelons que la fréquentation scolaire est obligatoire et vous prions de "
            "prendre contact avec le secrétariat afin d'en parler."));
    prn.WriteLine(QString());
    prn.WriteLine(QStringLiteral("Veuillez agréer, Madame, Monsieur, nos salutations distinguées."));
    prn.WriteLine(QStringLiteral("La direction"), TPrnAlign::Right);
    prn.NewPage();
    prn.Canvas().SetFont(bold);
    prn.WriteLine(QStringLiteral("Relevé des absences"), TPrnAlign::Center);
    prn.Canvas().SetFont(body);
    // Every third day, padded to two digits: day 1 gives 03/10/2026 and day 6 gives 18/10/2026.
    for (int day = 1; day <= 6; ++day)
        prn.WriteLine(QStringLiteral("%1/10/2026 : absence du matin non justifiée").arg(day * 3, 2, 10, QLatin1Char('0')));
    prn.EndDoc();
}

// Counts the pixels darker than mid-grey, as a rough measure of how much text was drawn: a grey of
// 127 counts, 128 does not. Blank paper counts nothing, so a page that failed to paint stands out.
int ApercuDarkPixels(const QImage &image)
{
    int dark = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (qGray(rgb.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

// A window holding composed pages, on screen for the life of the object. FitWidthOnShow is set
// before show() because it is read at that moment, and the pending events are processed so that
// sizes are final when a test measures them. The destructor body closes the window while the form
// still exists, since members are destroyed after it.
struct ShownApercu
{
    explicit ShownApercu(int pages, bool fitWidth = true)
    {
        ComposePages(form.PagePrinter(), pages);
        form.FitWidthOnShow = fitWidth;
        form.show();
        QApplication::processEvents();
    }
    ~ShownApercu() { form.close(); }
    TFrmApercu form;
};

// The page widget is resized with the zoom, so its width in pixels tells which zoom is really
// applied, independently of the mode the page printer reports.
int PageWidthShown(TFrmApercu &f)
{
    return f.Prn->PageView()->width();
}

} // namespace

// Pins the object names, captions and defaults of a window that was never shown nor given pages.
// The lookups go by object name, so renaming a widget fails here even though the code still
// compiles.
TEST(Apercu, ObjectNamesCaptionsHintsAndSize)
{
    TFrmApercu f;
    EXPECT_EQ(f.windowTitle(), "Aperçu de l'impression");
    EXPECT_EQ(f.size(), QSize(630, 433));
    const struct { const char *name; QString hint; } buttons[] = {
        {"btnAnnuler", "Fermer la fenêtre"},
        {"ToolButton1", "Imprimer"},
        {"ToolButton10", "Paramètres de l'imprimante"},
        {"btnPagePrecedente", "Page Précédente"},
        {"btnPageSuivante", "Page Suivante"},
    };
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.name);
        auto *button = f.findChild<QToolButton *>(QLatin1String(b.name));
        // Asserted rather than expected, because the next line dereferences the button.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), b.hint);
    }
    ASSERT_NE(f.findChild<TPagePrinterView *>("Prn"), nullptr);
    ASSERT_NE(f.findChild<QComboBox *>("cmbZoom"), nullptr);
    auto *edit1 = f.findChild<QLabel *>("Edit1");
    ASSERT_NE(edit1, nullptr);
    EXPECT_TRUE(edit1->font().bold());
    EXPECT_EQ(f.lblZoom->text(), "Zoom:");
    // The page printer's layout before any print.
    TPagePrinter &prn = f.PagePrinter();
    EXPECT_EQ(prn.DefaultFont().family(), "Courier New");
    EXPECT_EQ(prn.DefaultFont().pointSize(), 10);
    EXPECT_DOUBLE_EQ(prn.MarginTop(), 0.5);
    EXPECT_DOUBLE_EQ(prn.MarginBottom(), 0.5);
    EXPECT_DOUBLE_EQ(prn.MarginLeft(), 0.25);
    EXPECT_DOUBLE_EQ(prn.MarginRight(), 0.25);
    EXPECT_EQ(prn.ZoomPercent(), 50);
    EXPECT_TRUE(f.FitWidthOnShow);
    EXPECT_FALSE(f.Printed());
}

TEST(Apercu, ZoomListHasItsNineEntriesAndTheTwoFittedValues)
{
    ShownApercu shown(2, false);
    TFrmApercu &f = shown.form;
    // The order is part of the contract: cmbZoomChange takes the position in this list, so 2 is
    // 100%, 4 is 50%, 7 the page width and 8 the whole page. Inserting an entry shifts the indexes
    // used throughout these tests.
    const struct { QString label; int value; } entries[] = {
        {"200%", 200}, {"150%", 150}, {"100%", 100}, {"75%", 75}, {"50%", 50},
        {"25%", 25},   {"10%", 10},   {"Largeur page", 99998},    {"Page entière", 99999},
    };
    // Stops the test on a wrong count, so the loop below does not compare entries that are
    // missing.
    ASSERT_EQ(f.cmbZoom->count(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(f.cmbZoom->itemText(i), entries[i].label);
        EXPECT_EQ(f.cmbZoom->itemData(i).toInt(), entries[i].value);
    }
    // Shown without FitWidthOnShow: "Page entière", the whole page in view.
    EXPECT_EQ(f.cmbZoom->currentText(), "Page entière");
    EXPECT_EQ(f.PagePrinter().ZoomMode(), TPrnZoomMode::WholePage);
    const QSize room = f.Prn->viewport()->size();
    EXPECT_LE(f.Prn->PageView()->height(), room.height());
    EXPECT_LE(f.Prn->PageView()->width(), room.width());
    // Kept as the reference for the next step: fitting the width must give a page wider than this
    // one.
    const int whole = PageWidthShown(f);

    f.cmbZoomChange(7); // Largeur page
    EXPECT_EQ(f.PagePrinter().ZoomMode(), TPrnZoomMode::PageWidth);
    const int across = PageWidthShown(f);
    EXPECT_GT(across, whole);
    // The width of the view, give or take the grey around and a scroll bar.
    EXPECT_LE(across, f.Prn->maximumViewportSize().width());
    // maximumViewportSize is the room there would be without scroll bars, so the bounds do not
    // depend on one being shown. For a room of 600 pixels the page must be 541 to 600 wide.
    EXPECT_GT(across, f.Prn->maximumViewportSize().width() - 60);

    // A percentage sets ZoomPercent; 100 % is twice 50 %.
    f.cmbZoomChange(2);
    EXPECT_EQ(f.PagePrinter().ZoomMode(), TPrnZoomMode::Percent);
    EXPECT_EQ(f.PagePrinter().ZoomPercent(), 100);
    const int hundred = PageWidthShown(f);
    f.cmbZoomChange(4);
    EXPECT_EQ(f.PagePrinter().ZoomPercent(), 50);
    // Two pixels of slack absorb rounding: a page 793 wide at 100% may be 396 or 397 at 50%, which
    // doubles to 792 or 794.
    EXPECT_NEAR(PageWidthShown(f) * 2, hundred, 2);
    // Refilling on a second show keeps nine entries.
    f.close();
    // Closing dropped the pages, so one is composed again before the second show.
    ComposePages(f.PagePrinter(), 1);
    f.show();
    EXPECT_EQ(f.cmbZoom->count(), 9);
}

// Each value gets a window of its own, because the flag matters at the moment of showing. Both the
// zoom mode and the text of the list are checked, as they could drift apart.
TEST(Apercu, FitWidthOnShowFitsThePageWidthWhenShown)
{
    for (bool fit : {true, false}) {
        SCOPED_TRACE(fit);
        ShownApercu shown(1, fit);
        EXPECT_EQ(shown.form.PagePrinter().ZoomMode(), fit ? TPrnZoomMode::PageWidth : TPrnZoomMode::WholePage);
        EXPECT_EQ(shown.form.cmbZoom->currentText(), fit ? "Largeur page" : "Page entière");
    }
}

TEST(Apercu, AClickOnThePageTogglesWholePageAndPageWidth)
{
    ShownApercu shown(1, false);
    TFrmApercu &f = shown.form;
    // Below 50% a click enlarges to the page width, and from 50% up it goes back to the whole
    // page. The limit itself belongs to the upper side: 25% leads to the width, 50% to the whole
    // page.
    const struct { int comboIndex; QString after; } cases[] = {
        {6, "Largeur page"}, // 10 %
        {5, "Largeur page"}, // 25 %
        {4, "Page entière"}, // 50 %
        {2, "Page entière"}, // 100 %
        // Fitted zooms are judged by the size shown: the whole A4 page in
        // 630 x 433 is well under 50 %, its width well over.
        {8, "Largeur page"},
        {7, "Page entière"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comboIndex);
        f.cmbZoom->setCurrentIndex(c.comboIndex);
        // Setting the index moves the text of the list; this call then applies the entry, so the
        // click starts from the intended zoom whatever a change made from code triggers by itself.
        f.cmbZoomChange(c.comboIndex);
        // Checks the premise of the two fitted cases. If the window or the page changed size, the
        // failure shows up here instead of looking like a wrong toggle.
        if (c.comboIndex == 8)
            ASSERT_LT(f.Prn->ShownPercent(), 50);
        if (c.comboIndex == 7)
            ASSERT_GE(f.Prn->ShownPercent(), 50);
        // A point near the corner still lies on the page when it is shrunk to 10%.
        QTest::mouseClick(f.Prn->PageView(), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(f.cmbZoom->currentText(), c.after);
        EXPECT_EQ(f.PagePrinter().ZoomMode(),
                  c.after == "Page entière" ? TPrnZoomMode::WholePage : TPrnZoomMode::PageWidth);
    }
}

// Page moves have to stop at both ends and work wherever the key lands, so the keys are sent in
// turn to the window, to the view and to its viewport.
TEST(Apercu, NavigationButtonsAndKeysMoveThePageAndTheLabel)
{
    ShownApercu shown(3);
    TFrmApercu &f = shown.form;
    EXPECT_EQ(f.Edit1->text(), "1/3");
    // Kept as an address, to check at the end that returning to page 1 shows the very same page
    // object.
    const TReportPage *first = f.Prn->PageView()->Page();
    // The steps build on each other: each label assumes the page the previous step left, so one
    // cannot be moved or removed without recomputing those after it.
    const struct { const char *what; std::function<void()> act; QString label; } steps[] = {
        {"précédente en page 1", [&] { f.btnPagePrecedente->click(); }, "1/3"},
        {"suivante", [&] { f.btnPageSuivante->click(); }, "2/3"},
        {"suivante", [&] { f.btnPageSuivante->click(); }, "3/3"},
        {"suivante en dernière page", [&] { f.btnPageSuivante->click(); }, "3/3"},
        {"précédente", [&] { f.btnPagePrecedente->click(); }, "2/3"},
        {"Home", [&] { QTest::keyClick(&f, Qt::Key_Home); }, "1/3"},
        {"End sur la page", [&] { QTest::keyClick(f.Prn->viewport(), Qt::Key_End); }, "3/3"},
        {"PageUp sur la zone", [&] { QTest::keyClick(f.Prn, Qt::Key_PageUp); }, "2/3"},
        {"PageDown", [&] { QTest::keyClick(&f, Qt::Key_PageDown); }, "3/3"},
        {"PageDown en dernière page", [&] { QTest::keyClick(&f, Qt::Key_PageDown); }, "3/3"},
        {"Home", [&] { QTest::keyClick(f.Prn, Qt::Key_Home); }, "1/3"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(f.Edit1->text(), s.label);
        // The first character of the label is the page number, \"2/3\" giving 2, which holds up to
        // nine pages. Page numbers start at 1 and Pages() at 0, hence the minus one further down.
        EXPECT_EQ(f.PagePrinter().CurrentPage(), s.label.left(1).toInt());
        // The view shows the current page.
        EXPECT_EQ(f.Prn->PageView()->Page(), &f.PagePrinter().Pages()[size_t(f.PagePrinter().CurrentPage() - 1)]);
    }
    EXPECT_EQ(f.Prn->PageView()->Page(), first);
}

// Follows one window through composing, printing or not, closing and showing again. The flag must
// outlive the closing, while the pages, the orientation and the pending callbacks must not.
TEST(Apercu, PrintingOnAPdfPrinterSetsPrintedAndClosingClearsThePages)
{
    QTemporaryDir dir;
    const struct { const char *what; bool print; int copies; } cases[] = {
        {"imprimé", true, 1},
        {"imprimé en deux exemplaires", true, 2},
        {"fermé sans imprimer", false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFrmApercu f;
        ComposePages(f.PagePrinter(), 2);
        f.PagePrinter().SetCopies(c.copies);
        // Anything but the default, so that the return to portrait on closing can be observed.
        f.PagePrinter().SetOrientation(poLandscape);
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(c.what));
        f.Printer().setOutputFormat(QPrinter::PdfFormat);
        f.Printer().setOutputFileName(path);
        int logged = 0;
        // Registered after the pages are composed, because starting a new document drops the
        // callbacks of the one it replaces.
        f.AfterPrinted([&logged] { ++logged; });
        f.show();
        EXPECT_FALSE(f.Printed());
        if (c.print)
            f.ToolButton1->click();
        EXPECT_EQ(f.Printed(), c.print);
        // Once for the job, whatever the copies.
        EXPECT_EQ(logged, c.print ? 1 : 0);
        EXPECT_EQ(QFile::exists(path), c.print);
        if (c.print) {
            // Two pages even when two copies are asked for: the copies do not multiply the pages
            // in the file.
            EXPECT_EQ(PdfFilePageCount(path), 2);
            EXPECT_EQ(f.Printer().docName(), "Pages d'essai");
        }
        f.btnAnnuler->click();
        EXPECT_FALSE(f.isVisible());
        // Read after closing; the next print starts empty and in portrait.
        EXPECT_EQ(f.Printed(), c.print);
        EXPECT_EQ(f.PagePrinter().PageCount(), 0);
        EXPECT_EQ(f.PagePrinter().Orientation(), poPortrait);
        EXPECT_EQ(f.Edit1->text(), "0/0");
        // Shown again, the flag starts cleared; the closed print's work is gone.
        ComposePages(f.PagePrinter(), 1);
        f.show();
        EXPECT_FALSE(f.Printed());
        // The first print was closed unprinted, so its callback should be gone. Printing the new
        // page must therefore leave the counter at 0.
        if (!c.print) {
            f.ToolButton1->click();
            EXPECT_EQ(logged, 0);
        }
        f.close();
    }
}

// A callback belongs to the pages it was registered for. Starting a job discards the earlier one,
// while those added during the job all run, in the order they were given, once its pages are
// printed.
TEST(Apercu, WorkForReplacedPagesIsDroppedWorkForPagesContinuedIsKept)
{
    QTemporaryDir dir;
    TFrmApercu f;
    f.Printer().setOutputFormat(QPrinter::PdfFormat);
    f.Printer().setOutputFileName(dir.filePath(QStringLiteral("x.pdf")));
    QStringList done;
    ComposePages(f.PagePrinter(), 1);
    f.AfterPrinted([&done] { done << QStringLiteral("remplacée"); });
    // Begun again: the first pages are gone.
    f.BeginPrintJob(1, 0);
    f.AfterPrinted([&done] { done << QStringLiteral("première"); });
    // Written on within the same job: still the pages the work was for.
    f.PagePrinter().WriteLine(QStringLiteral("suite"));
    f.AfterPrinted([&done] { done << QStringLiteral("suite"); });
    f.EndPrintJob();
    f.show();
    f.ToolButton1->click();
    EXPECT_EQ(done, (QStringList{QStringLiteral("première"), QStringLiteral("suite")}));
    f.close();
}

TEST(Apercu, APrintJobSetsOrientationUnitAndMarginsAndItsEndPutsThemBack)
{
    // Orientation 1 is portrait and 2 landscape; unit 1 is millimetres and 0 inches. The two rows
    // cover both values of each.
    const struct { int orientation, unit; TPrnOrientation expectedOrientation; TPrnMeasureUnit expectedUnit; } cases[] = {
        {1, 1, poPortrait, muMillimeters},
        {2, 0, poLandscape, muInches},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation);
        TFrmApercu f;
        TPagePrinter &prn = f.PagePrinter();
        // Starts from a count other than 1, so the later check shows that beginning a job resets
        // it.
        prn.SetCopies(3);
        int newPages = 0;
        f.BeginPrintJob(c.orientation, c.unit);
        // Attached once the job has begun, so the first page is not counted: two pages give one
        // call. Ending the job detaches the handler, which holds a reference to a local variable
        // here.
        prn.OnNewPage = [&newPages](TPagePrinter &, int) { ++newPages; };
        EXPECT_TRUE(prn.IsComposing());
        EXPECT_EQ(prn.Orientation(), c.expectedOrientation);
        EXPECT_EQ(prn.MeasureUnit(), c.expectedUnit);
        EXPECT_EQ(prn.Copies(), 1);
        EXPECT_EQ(prn.MarginLeft(), 0.8);
        EXPECT_EQ(prn.MarginRight(), 0.8);
        prn.WriteLine(QStringLiteral("ligne"));
        prn.NewPage();
        f.EndPrintJob();
        EXPECT_FALSE(prn.IsComposing());
        EXPECT_EQ(newPages, 1);
        EXPECT_FALSE(prn.OnNewPage);
        EXPECT_EQ(prn.MeasureUnit(), muInches);
        EXPECT_EQ(prn.MarginLeft(), 0.2);
        EXPECT_EQ(prn.MarginRight(), 0.2);
        EXPECT_EQ(f.Edit1->text(), "1/2");
    }
}

TEST(Apercu, APrintThatFailsSaysWhyAndLeavesPrintedCleared)
{
    QTemporaryDir dir;
    // The two failures differ in what the user sees: a file in a folder that does not exist brings
    // up an error box, whereas a window without pages prints nothing and stays silent.
    const struct { const char *what; int pages; QString file; int boxes; } cases[] = {
        {"fichier impossible", 2, dir.filePath(QStringLiteral("absent/dossier/x.pdf")), 1},
        {"rien de composé", 0, dir.filePath(QStringLiteral("vide.pdf")), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TFrmApercu f;
        if (c.pages)
            ComposePages(f.PagePrinter(), c.pages);
        f.Printer().setOutputFormat(QPrinter::PdfFormat);
        f.Printer().setOutputFileName(c.file);
        f.show();
        // In place before the click, so the error box gets its answer instead of waiting for a
        // user.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        f.ToolButton1->click();
        EXPECT_FALSE(f.Printed());
        EXPECT_FALSE(QFile::exists(c.file));
        // Asserted, as the first box is read by index just below.
        ASSERT_EQ(boxes.Shown().size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
            EXPECT_EQ(boxes.Shown()[0].text, "L'impression de « Pages d'essai » a échoué.");
        }
        f.close();
    }
}

TEST(Apercu, PrinterSetUpOpensThePrintDialogAndPrintsNothing)
{
    QTemporaryDir dir;
    ShownApercu shown(2);
    TFrmApercu &f = shown.form;
    const QString path = dir.filePath(QStringLiteral("reglage.pdf"));
    f.Printer().setOutputFormat(QPrinter::PdfFormat);
    f.Printer().setOutputFileName(path);
    QString seen;
    {
        // Stands in for the user for the length of this block. The title is recorded only if the
        // dialog really is a print dialog, so another dialog with the same caption would fail the
        // comparison below.
        ScopedModalHandler answer([&](QDialog &dialog) {
            seen = qobject_cast<QPrintDialog *>(&dialog) ? dialog.windowTitle() : QString();
            dialog.accept();
            return dialog.result();
        });
        f.ToolButton10->click();
    }
    EXPECT_EQ(seen, "Paramètres de l'imprimante");
    EXPECT_FALSE(f.Printed());
    EXPECT_FALSE(QFile::exists(path));
    // Accepting the dialog must leave the destination alone, otherwise the next print would go
    // somewhere else.
    EXPECT_EQ(f.Printer().outputFileName(), path);
}

TEST(Apercu, ScreenshotOfALetter)
{
    TFrmApercu f;
    ComposeLetter(f.PagePrinter());
    ASSERT_EQ(f.PagePrinter().PageCount(), 2);
    f.show();
    QApplication::processEvents();
    ASSERT_EQ(f.Edit1->text(), "1/2");
    const QImage first = f.Prn->PageView()->grab().toImage();
    // QStringLiteral needs a literal, so the macro has to expand to a quoted path.
    const QString dirPath = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dirPath));
    const QString path = QDir(dirPath).filePath(QStringLiteral("apercu-lettre.png"));
    // Removes the picture of an earlier run, so the checks below cannot pass on an old file.
    QFile::remove(path);
    ASSERT_TRUE(f.grab().save(path, "PNG"));
    // Equal sizes assume a device pixel ratio of 1, since a grab is made in device pixels.
    EXPECT_EQ(QImage(path).size(), f.size());
    // The first page is full of text and the second has a title and six lines, hence the lower
    // limit of 100 for that one.
    EXPECT_GT(ApercuDarkPixels(first), 1000);
    f.btnPageSuivante->click();
    QApplication::processEvents();
    const QImage second = f.Prn->PageView()->grab().toImage();
    EXPECT_GT(ApercuDarkPixels(second), 100);
    EXPECT_NE(first, second);
    f.close();
}
