/*
 * Shows the pages held by a page printer one at a time, with zoom, paging and printing. Code that
 * composes a document calls BeginPrintJob, writes its pages and calls EndPrintJob; the dialog is
 * then shown, and done empties the printer for the next job. The current page and the zoom mode
 * live in the printer, not in the widgets, so the code here changes the printer first and then
 * calls Refresh and UpdatePageLabel to bring the display in line. In the view m_printer is the
 * page printer, while in the dialog m_printer is the QPrinter that receives the output.
 */
#include "platform/report/ui/Frm_Apercu.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "platform/report/ui/ReportPrinting.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include <cmath>

// ---------------------------------------------------------------- view

TPagePrinterView::TPagePrinterView(QWidget *parent) : QScrollArea(parent), m_page(new TReportPageView)
{
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    // The area behind the page is painted with the Dark role, so recolouring that role in this
    // widget's own palette turns the surround grey.
    QPalette grey = palette();
    grey.setColor(QPalette::Dark, Qt::gray);
    setPalette(grey);
    // The scroll area takes ownership of the page widget, which was created without a parent.
    setWidget(m_page);
    m_page->setObjectName(QStringLiteral("pgApercu"));
    m_page->installEventFilter(this);
    m_printer.SetDefaultFont(QFont(QStringLiteral("Courier New"), 10));
    m_printer.SetMarginTop(0.5);
    m_printer.SetMarginBottom(0.5);
    m_printer.SetMarginLeft(0.25);
    m_printer.SetMarginRight(0.25);
    m_printer.SetZoomPercent(50);
    Refresh();
}

// Has to be called after a change of page, zoom or content, since it is what passes the printer's
// state to the page widget. Pages count from 1, so page 3 is Pages()[2]; a current page outside 1
// to PageCount gives null, and no page is shown.
void TPagePrinterView::Refresh()
{
    const int current = m_printer.CurrentPage();
    const TReportPage *page =
        current >= 1 && current <= m_printer.PageCount() ? &m_printer.Pages()[size_t(current - 1)] : nullptr;
    // The room without scroll bars, less a margin of grey: a fitted page
    // must not bring the bars that would narrow it.
    QSizeF room = QSizeF(maximumViewportSize()) - QSizeF(16, 16);
    // A page fitted to the width is usually taller than the window and brings the vertical bar.
    // Its width is taken off beforehand, or the bar would cover part of the page and bring a
    // horizontal one too.
    if (m_printer.ZoomMode() == TPrnZoomMode::PageWidth)
        room.rwidth() -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A window smaller than the 16 units of margin would give a negative room, so each side is
    // raised to at least 1. The clamp then keeps the scale between 5 % and 1000 %.
    const double zoom = std::clamp(m_printer.ZoomFactor(room.expandedTo(QSizeF(1, 1)), m_page->logicalDpiX()),
                                   0.05, 10.0);
    // Kept for PrnClick, which needs the real scale of a fitted page: a zoom of 0.437 is stored as
    // 44.
    m_shownPercent = int(std::lround(zoom * 100));
    m_page->SetPage(page, zoom);
}

// Turns a left button release on the page into PageClicked. The event is passed on and not
// consumed, so the page widget still gets it.
bool TPagePrinterView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        Q_EMIT PageClicked();
    return QScrollArea::eventFilter(watched, event);
}

void TPagePrinterView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Only fitted modes depend on the room; a fixed percentage stays the same at any window size.
    if (m_printer.ZoomMode() != TPrnZoomMode::Percent)
        Refresh();
}

// ---------------------------------------------------------------- window

TFrmApercu::TFrmApercu(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      Prn(new TPagePrinterView(this)), btnAnnuler(new QToolButton(this)), ToolButton1(new QToolButton(this)),
      ToolButton10(new QToolButton(this)), lblZoom(new QLabel(QStringLiteral("Zoom:"), this)),
      cmbZoom(new QComboBox(this)), btnPagePrecedente(new QToolButton(this)),
      btnPageSuivante(new QToolButton(this)), Edit1(new QLabel(this)), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("FrmApercu"));
    setWindowTitle(QStringLiteral("Aperçu de l'impression"));
    Prn->setObjectName(QStringLiteral("Prn"));

    QStyle *s = style();
    auto button = [&](QToolButton *b, const char *name, const QString &hint, QStyle::StandardPixmap icon,
                      const QString &text) {
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setText(text);
        b->setIcon(s->standardIcon(icon));
        // A button without text shows its icon alone, and its tool tip is then what explains it.
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        b->setFocusPolicy(Qt::NoFocus);
    };
    button(btnAnnuler, "btnAnnuler", QStringLiteral("Fermer la fenêtre"), QStyle::SP_DialogCloseButton,
           QStringLiteral("Fermer"));
    button(ToolButton1, "ToolButton1", QStringLiteral("Imprimer"), QStyle::SP_FileIcon, QStringLiteral("Imprimer"));
    button(ToolButton10, "ToolButton10", QStringLiteral("Paramètres de l'imprimante"), QStyle::SP_FileDialogDetailedView,
           QString());
    button(btnPagePrecedente, "btnPagePrecedente", QStringLiteral("Page Précédente"), QStyle::SP_ArrowBack,
           QString());
    button(btnPageSuivante, "btnPageSuivante", QStringLiteral("Page Suivante"), QStyle::SP_ArrowForward, QString());
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblZoom->setBuddy(cmbZoom);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->setFocusPolicy(Qt::NoFocus);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFrameShape(QFrame::Panel);
    Edit1->setFrameShadow(QFrame::Sunken);
    Edit1->setAlignment(Qt::AlignCenter);
    QFont bold = Edit1->font();
    bold.setBold(true);
    Edit1->setFont(bold);
    // Wide enough for four digits on each side, so the buttons beside the label do not move as the
    // numbers grow.
    Edit1->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("0000/0000")) + 12);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    bar->addWidget(btnAnnuler);
    bar->addWidget(ToolButton1);
    bar->addWidget(ToolButton10);
    bar->addSpacing(12);
    bar->addWidget(lblZoom);
    bar->addWidget(cmbZoom);
    bar->addSpacing(12);
    bar->addWidget(btnPagePrecedente);
    bar->addWidget(Edit1);
    bar->addWidget(btnPageSuivante);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(Prn, 1);

    connect(btnAnnuler, &QToolButton::clicked, this, &QDialog::close);
    connect(ToolButton1, &QToolButton::clicked, this, &TFrmApercu::ToolButton1Click);
    connect(ToolButton10, &QToolButton::clicked, this, &TFrmApercu::ToolButton10Click);
    // activated is emitted when the user picks an entry, not when setCurrentIndex is called. Code
    // that selects a zoom itself must therefore call cmbZoomChange afterwards, as PrnClick and
    // showEvent do.
    connect(cmbZoom, &QComboBox::activated, this, &TFrmApercu::cmbZoomChange);
    connect(btnPagePrecedente, &QToolButton::clicked, this, &TFrmApercu::btnPagePrecedenteClick);
    connect(btnPageSuivante, &QToolButton::clicked, this, &TFrmApercu::btnPageSuivanteClick);
    connect(Prn, &TPagePrinterView::PageClicked, this, &TFrmApercu::PrnClick);

    // The page keys work wherever the focus is: the scroll area and the
    // combo would take them otherwise.
    Prn->installEventFilter(this);
    Prn->viewport()->installEventFilter(this);

    resize(630, 433);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    UpdatePageLabel();
}

// Filled at the first show and kept: the count check stops a second show from adding the entries
// again. Each entry carries its percentage, or one of the two fit codes, as item data.
void TFrmApercu::FillZoomList()
{
    if (cmbZoom->count() > 0)
        return;
    for (int percent : {200, 150, 100, 75, 50, 25, 10})
        cmbZoom->addItem(QStringLiteral("%1%").arg(percent), percent);
    cmbZoom->addItem(QStringLiteral("Largeur page"), kZoomPageWidth);
    cmbZoom->addItem(QStringLiteral("Page entière"), kZoomWholePage);
}

// Moves the selection only and leaves the zoom as it is. A value that is not in the list changes
// nothing.
void TFrmApercu::SelectZoom(int value)
{
    const int index = cmbZoom->findData(value);
    if (index >= 0)
        cmbZoom->setCurrentIndex(index);
}

void TFrmApercu::cmbZoomChange(int index)
{
    const int value = cmbZoom->itemData(index).toInt();
    // The two fit codes are tested before the general case, so that neither can be taken for a
    // percentage.
    if (value == kZoomPageWidth)
        PagePrinter().ZoomToPageWidth();
    else if (value == kZoomWholePage)
        PagePrinter().ZoomToWholePage();
    else if (value > 0)
        PagePrinter().SetZoomPercent(value);
    Prn->Refresh();
}

void TFrmApercu::PrnClick()
{
    // A fitted page is judged by the size it is shown at.
    const int percent =
        PagePrinter().ZoomMode() == TPrnZoomMode::Percent ? PagePrinter().ZoomPercent() : Prn->ShownPercent();
    // A click switches between the two fits. A page shown at 90 % goes to the whole page; one
    // shown at 40 % goes to the page width.
    SelectZoom(percent >= 50 ? kZoomWholePage : kZoomPageWidth);
    cmbZoomChange(cmbZoom->currentIndex());
}

void TFrmApercu::showEvent(QShowEvent *event)
{
    // Cleared at each show, so the flag tells of printing done since then and not in an earlier
    // preview.
    m_printed = false;
    // Comes before SelectZoom, which finds nothing in an empty list.
    FillZoomList();
    if (FitWidthOnShow) {
        // The list says what is shown.
        SelectZoom(kZoomPageWidth);
    } else {
        SelectZoom(kZoomWholePage);
    }
    QDialog::showEvent(event);
    // Selecting an entry in code does not emit activated, so the zoom is applied by hand here.
    cmbZoomChange(cmbZoom->currentIndex());
    ShowCurrentPage();
}

void TFrmApercu::ShowCurrentPage()
{
    Prn->Refresh();
    UpdatePageLabel();
}

void TFrmApercu::UpdatePageLabel()
{
    Edit1->setText(QStringLiteral("%1/%2").arg(PagePrinter().CurrentPage()).arg(PagePrinter().PageCount()));
}

void TFrmApercu::btnPagePrecedenteClick()
{
    // No limit is checked here: on page 1 this asks for page 0, and the display then follows
    // whatever page GoToPage leaves current.
    PagePrinter().GoToPage(PagePrinter().CurrentPage() - 1);
    ShowCurrentPage();
}

void TFrmApercu::btnPageSuivanteClick()
{
    PagePrinter().GoToPage(PagePrinter().CurrentPage() + 1);
    ShowCurrentPage();
}

// Returns true for the four paging keys even when the page stays the same, so that callers swallow
// them; false leaves the key to the normal handling.
bool TFrmApercu::HandleKey(int key)
{
    TPagePrinter &prn = PagePrinter();
    switch (key) {
    case Qt::Key_PageDown:
        prn.GoToPage(prn.CurrentPage() + 1);
        break;
    case Qt::Key_PageUp:
        prn.GoToPage(prn.CurrentPage() - 1);
        break;
    case Qt::Key_Home:
        prn.GoToPage(1);
        break;
    case Qt::Key_End:
        prn.GoToPage(prn.PageCount());
        break;
    default:
        return false;
    }
    ShowCurrentPage();
    return true;
}

void TFrmApercu::keyPressEvent(QKeyEvent *event)
{
    // Only bare keys turn pages. Combinations such as Ctrl+Home go on to QDialog, as does Escape,
    // which closes the window.
    if (event->modifiers() == Qt::NoModifier && HandleKey(event->key()))
        return;
    QDialog::keyPressEvent(event);
}

bool TFrmApercu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning true stops the key here; otherwise the scroll area would scroll as well as
        // change page.
        if (key->modifiers() == Qt::NoModifier && HandleKey(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmApercu::ToolButton1Click()
{
    TPagePrinter &prn = PagePrinter();
    if (prn.PageCount() == 0)
        return;
    if (!HasPrintDestination(m_printer)) {
        // A PDF is not a print: the work waiting for the print stays.
        OfferPdfInsteadOfPrint(prn, this);
        return;
    }
    // A file gets the pages once; a printer gets one job per copy.
    const int jobs = m_printer.outputFormat() == QPrinter::PdfFormat ? 1 : prn.Copies();
    // Three copies mean three separate jobs. If the second fails, the first has already gone out,
    // the loop ends, and neither m_printed nor the waiting actions are touched.
    for (int job = 0; job < jobs; ++job) {
        if (!PrintReportOnPrinter(prn, m_printer)) {
            // The printer's own message is preferred; the general one with the job title is used
            // when it has none.
            ShowError(prn.ErrorText().isEmpty()
                          ? QStringLiteral("L'impression de « %1 » a échoué.").arg(prn.JobTitle())
                          : prn.ErrorText());
            return;
        }
    }
    m_printed = true;
    // Taken first: an action may compose or close.
    const auto actions = std::exchange(m_afterPrinted, {});
    // Only actions registered for the document now in the printer run; those for another number
    // are dropped, as the list is already empty. Printing again in the same preview does not
    // repeat them. The number is read anew at each turn, so an action that starts another document
    // keeps the remaining ones from running.
    for (const auto &[document, action] : actions)
        if (document == prn.DocumentNumber())
            action();
}

void TFrmApercu::ToolButton10Click()
{
    // Works on the same QPrinter that ToolButton1Click prints to, so the settings chosen here
    // apply to the next print and last as long as the window object.
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Paramètres de l'imprimante"));
    // setOptions replaces the whole set of options, so an option not named here is switched off.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies);
    ShowModal(dialog);
}

// The Fermer button, the window's close box and Escape all end here through QDialog, which makes
// it the one place to clean up.
void TFrmApercu::done(int result)
{
    // The next print starts empty, in portrait.
    PagePrinter().SetOrientation(poPortrait);
    PagePrinter().Clear();
    // Actions still waiting belong to the document just cleared; closing without printing means
    // they never run.
    m_afterPrinted.clear();
    // Comes after Clear, so that the view no longer shows a page of the finished job.
    Prn->Refresh();
    UpdatePageLabel();
    QDialog::done(result);
}

// Sets up the printer and opens the document; the caller then writes the pages and calls
// EndPrintJob. Code 1 means portrait and millimetres; any other value gives landscape and inches.
void TFrmApercu::BeginPrintJob(int orientationCode, int unitCode)
{
    TPagePrinter &prn = PagePrinter();
    prn.SetOrientation(orientationCode == 1 ? poPortrait : poLandscape);
    // Copies go back to 1 for each job, so a caller who wants more has to set them after this
    // call.
    prn.SetCopies(1);
    prn.SetMarginLeft(0.8);
    prn.SetMarginRight(0.8);
    prn.SetMeasureUnit(unitCode == 1 ? muMillimeters : muInches);
    prn.BeginDoc();
}

// Closes the document and puts the margins and unit back to values that suit code not using
// BeginPrintJob. The orientation is left alone until done, since the preview still has to show and
// print these pages.
void TFrmApercu::EndPrintJob()
{
    TPagePrinter &prn = PagePrinter();
    prn.EndDoc();
    prn.SetMarginLeft(0.2);
    prn.SetMarginRight(0.2);
    // The handler belongs to the job that set it; left in place, it would be called for the pages
    // of the next one.
    prn.OnNewPage = nullptr;
    prn.SetMeasureUnit(muInches);
    Prn->Refresh();
    UpdatePageLabel();
}

// Ties the action to the document number current at the time of the call, so it must be registered
// while its own document is in the printer. It runs once, after a print that succeeds.
void TFrmApercu::AfterPrinted(std::function<void()> action)
{
    // An empty function is ignored, because calling one later would throw.
    if (action)
        m_afterPrinted.emplace_back(PagePrinter().DocumentNumber(), std::move(action));
}

namespace {
// Only a stored pointer: nothing here creates or deletes the window, and FrmApercu returns null
// until SetFrmApercu has been given one.
TFrmApercu *g_frmApercu = nullptr;
}

TFrmApercu *FrmApercu() { return g_frmApercu; }

void SetFrmApercu(TFrmApercu *window) { g_frmApercu = window; }
