/*
 * Shows one page of a prepared report in a scroll area and sends the report to a printer or a PDF.
 * Navigation, the zoom combo, resizing and showing all end in UpdateZoom, which works out the zoom
 * from the current page and the free room and hands both to the page widget. Page changes go
 * through GoToPage, which keeps the index in range before UpdatePage uses it. For printing, the
 * dialog edits the window's own printer, then PrintOn picks the pages and prints them on a
 * separate job printer.
 */
#include "platform/report/ui/Frm_ReportPreview.h"

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ui/ReportPrinting.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Grey around the page, as on a desk.
constexpr int kPreviewGap = 12;
constexpr int kPreviewMinPercent = 10;
constexpr int kPreviewMaxPercent = 800;
// Combo entries that are not percentages.
constexpr int kZoomFitWidth = -1;
// Both values are negative, so findData can never take them for a percentage, which is at least
// kPreviewMinPercent.
constexpr int kZoomWholePage = -2;

} // namespace

// ---------------------------------------------------------------- page view

TReportPageView::TReportPageView(QWidget *parent) : QWidget(parent)
{
    // Qt no longer erases the background before a paint, which avoids flicker; paintEvent must
    // therefore fill the whole widget itself, even without a page.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSizeF TReportPageView::FullSize(const TReportPage &page) const
{
    // Report units cancel out: an A4 width of 210 mm is 210 / 25.4 = 8.27 inches, about 794 pixels
    // on a screen of 96 logical dpi.
    const double unitsPerInch = 25.4 * kReportUnitsPerMm;
    return QSizeF(page.size.width() / unitsPerInch * logicalDpiX(),
                  page.size.height() / unitsPerInch * logicalDpiY());
}

void TReportPageView::SetPage(const TReportPage *page, double zoom)
{
    // The page is kept by pointer, not copied: it must stay alive and in place until the next
    // SetPage, as paintEvent reads it at any repaint.
    m_page = page;
    m_zoom = zoom;
    const QSizeF size = page ? FullSize(*page) * zoom : QSizeF(0, 0);
    // At least 1 x 1 pixel, also for a null page, whose size is 0 x 0.
    setFixedSize(std::max(1, int(std::lround(size.width()))), std::max(1, int(std::lround(size.height()))));
    update();
}

void TReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_page)
        return;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The same factor sized the widget in SetPage, so the drawing and the paper grow together.
    painter.scale(m_zoom, m_zoom);
    DrawReportPage(painter, *m_page);
}

// ---------------------------------------------------------------- window

TFrmReportPreview::TFrmReportPreview(TReportDocument &document, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      tbOutils(new QToolBar(this)), lblPage(new QLabel(this)), cbZoom(new QComboBox(this)),
      scrPage(new QScrollArea(this)), pgPage(new TReportPageView), sbEtat(new QStatusBar(this)),
      m_document(document), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("FrmReportPreview"));
    setWindowTitle(QStringLiteral("Aperçu avant impression - %1").arg(document.JobTitle()));

    QStyle *s = style();
    tbOutils->setObjectName(QStringLiteral("tbOutils"));
    tbOutils->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Adds to the end of the toolbar, so the order of the calls is the order on screen.
    // SP_CustomBase serves here as "no icon".
    auto makeAction = [&](const char *name, const QString &text, QStyle::StandardPixmap icon,
                         const QKeySequence &key) {
        QAction *action = icon == QStyle::SP_CustomBase ? tbOutils->addAction(text)
                                                        : tbOutils->addAction(s->standardIcon(icon), text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        return action;
    };
    actPremiere = makeAction("actPremiere", QStringLiteral("Première page"), QStyle::SP_MediaSkipBackward,
                            QKeySequence(Qt::CTRL | Qt::Key_Home));
    actPrecedente = makeAction("actPrecedente", QStringLiteral("Page précédente"), QStyle::SP_ArrowBack,
                              QKeySequence(Qt::Key_PageUp));
    lblPage->setObjectName(QStringLiteral("lblPage"));
    // Wide enough for four-digit numbers, so that the buttons after it do not move while paging.
    lblPage->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000 / 0000")));
    lblPage->setAlignment(Qt::AlignCenter);
    tbOutils->addWidget(lblPage);
    actSuivante = makeAction("actSuivante", QStringLiteral("Page suivante"), QStyle::SP_ArrowForward,
                            QKeySequence(Qt::Key_PageDown));
    actDerniere = makeAction("actDerniere", QStringLiteral("Dernière page"), QStyle::SP_MediaSkipForward,
                            QKeySequence(Qt::CTRL | Qt::Key_End));
    // Navigation buttons show their icon only; the text is the tooltip.
    for (QAction *action : {actPremiere, actPrecedente, actSuivante, actDerniere})
        if (QWidget *button = tbOutils->widgetForAction(action))
            static_cast<QToolButton *>(button)->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbOutils->addSeparator();

    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setToolTip(QStringLiteral("Zoom"));
    // The combo is filled before its signal is connected below, so the first entry becoming
    // current does not run cbZoomChange. That entry agrees with the initial m_zoomMode, FitWidth.
    cbZoom->addItem(QStringLiteral("Pleine largeur"), kZoomFitWidth);
    cbZoom->addItem(QStringLiteral("Page entière"), kZoomWholePage);
    for (int percent : {25, 50, 75, 100, 125, 150, 200, 400})
        cbZoom->addItem(QStringLiteral("%1 %").arg(percent), percent);
    tbOutils->addWidget(cbZoom);
    tbOutils->addSeparator();

    actImprimer = makeAction("actImprimer", QStringLiteral("Imprimer..."), QStyle::SP_CustomBase,
                            QKeySequence::Print);
    actConfiguration = makeAction("actConfiguration", QStringLiteral("Configuration de l'imprimante..."),
                                 QStyle::SP_CustomBase, QKeySequence());
    actPdf = makeAction("actPdf", QStringLiteral("Enregistrer en PDF..."), QStyle::SP_DialogSaveButton,
                       QKeySequence::Save);
    tbOutils->addSeparator();
    actFermer = makeAction("actFermer", QStringLiteral("Fermer"), QStyle::SP_DialogCloseButton, QKeySequence());

    scrPage->setObjectName(QStringLiteral("scrPage"));
    scrPage->setAlignment(Qt::AlignCenter);
    scrPage->setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership of pgPage, which was made without a parent. It does not
    // resize it: the size set by SetPage counts.
    scrPage->setWidget(pgPage);
    pgPage->setObjectName(QStringLiteral("pgPage"));
    sbEtat->setObjectName(QStringLiteral("sbEtat"));
    sbEtat->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbOutils);
    layout->addWidget(scrPage, 1);
    layout->addWidget(sbEtat);

    connect(actPremiere, &QAction::triggered, this, [this] { GoToPage(0); });
    connect(actPrecedente, &QAction::triggered, this, [this] { GoToPage(m_pageIndex - 1); });
    connect(actSuivante, &QAction::triggered, this, [this] { GoToPage(m_pageIndex + 1); });
    connect(actDerniere, &QAction::triggered, this, [this] { GoToPage(PageCount() - 1); });
    connect(actImprimer, &QAction::triggered, this, &TFrmReportPreview::actImprimerClick);
    connect(actConfiguration, &QAction::triggered, this, &TFrmReportPreview::actConfigurationClick);
    connect(actPdf, &QAction::triggered, this, &TFrmReportPreview::actPdfClick);
    connect(actFermer, &QAction::triggered, this, &QDialog::accept);
    connect(cbZoom, &QComboBox::currentIndexChanged, this, &TFrmReportPreview::cbZoomChange);

    // Decided once, here: a document whose pages are composed after the window is made leaves
    // these three disabled.
    const bool any = PageCount() > 0;
    actImprimer->setEnabled(any);
    actConfiguration->setEnabled(any);
    actPdf->setEnabled(any);

    // Most of the screen: a list page is read at full width.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On 1920 x 1040 this gives 1440 x 936. On 1024 x 768, three quarters would be 768 wide,
        // so the minimum of 800 applies; the outer min keeps the window within the screen.
        resize(std::min(area.width(), std::max(800, area.width() * 3 / 4)),
               std::min(area.height(), std::max(600, area.height() * 9 / 10)));
    } else {
        resize(900, 700);
    }
    UpdatePage();
}

int TFrmReportPreview::PageCount() const
{
    return int(m_document.Pages().size());
}

void TFrmReportPreview::GoToPage(int index)
{
    // The inner max matters for an empty document: the upper bound would be -1, and std::clamp
    // needs it not to be below the lower one. The index is then 0.
    m_pageIndex = std::clamp(index, 0, std::max(0, PageCount() - 1));
    UpdatePage();
}

void TFrmReportPreview::SetZoomMode(TZoomMode mode, int percent)
{
    m_zoomMode = mode;
    // The percentage is kept when a fit mode is chosen, and the argument is ignored then.
    if (mode == TZoomMode::Percent)
        m_percent = std::clamp(percent, kPreviewMinPercent, kPreviewMaxPercent);
    // The combo follows, without coming back here.
    const int data = mode == TZoomMode::FitWidth    ? kZoomFitWidth
                     : mode == TZoomMode::WholePage ? kZoomWholePage
                                                    : m_percent;
    // Only a percentage can be missing, since both fit entries are in the list from the start.
    // SetZoomMode(Percent, 130) adds "130 %" at the end, and a later call with 130 finds it again.
    int index = cbZoom->findData(data);
    if (index < 0) {
        cbZoom->addItem(QStringLiteral("%1 %").arg(m_percent), m_percent);
        index = cbZoom->count() - 1;
    }
    {
        // Without the block, setCurrentIndex would call cbZoomChange, which calls SetZoomMode
        // again.
        const QSignalBlocker block(cbZoom);
        cbZoom->setCurrentIndex(index);
    }
    UpdateZoom();
}

void TFrmReportPreview::cbZoomChange(int index)
{
    const int data = cbZoom->itemData(index).toInt();
    if (data == kZoomFitWidth)
        SetZoomMode(TZoomMode::FitWidth);
    else if (data == kZoomWholePage)
        SetZoomMode(TZoomMode::WholePage);
    else
        SetZoomMode(TZoomMode::Percent, data);
}

void TFrmReportPreview::UpdatePage()
{
    const int count = PageCount();
    // An empty document reads "0 / 0". The tests below then disable all four buttons, as the index
    // is 0 and count - 1 is -1.
    lblPage->setText(QStringLiteral("%1 / %2").arg(count ? m_pageIndex + 1 : 0).arg(count));
    actPremiere->setEnabled(m_pageIndex > 0);
    actPrecedente->setEnabled(m_pageIndex > 0);
    actSuivante->setEnabled(m_pageIndex < count - 1);
    actDerniere->setEnabled(m_pageIndex < count - 1);
    // Pages may differ in size, so a fit mode needs a new zoom for each; the call also hands the
    // new page to the view.
    UpdateZoom();
    // A new page is read from its top.
    scrPage->verticalScrollBar()->setValue(0);
}

void TFrmReportPreview::UpdateZoom()
{
    // The index needs no check here: it starts at 0 and changes only through GoToPage, which
    // clamps it.
    const TReportPage *page = PageCount() ? &m_document.Pages()[size_t(m_pageIndex)] : nullptr;
    if (!page) {
        m_zoom = m_percent / 100.0;
        pgPage->SetPage(nullptr, m_zoom);
        return;
    }
    const QSizeF full = pgPage->FullSize(*page);
    // The room without scroll bars: those of the previous zoom must not
    // narrow the next one.
    const QSize room = scrPage->maximumViewportSize() - QSize(2 * kPreviewGap, 2 * kPreviewGap);
    switch (m_zoomMode) {
    case TZoomMode::Percent:
        m_zoom = m_percent / 100.0;
        break;
    case TZoomMode::WholePage:
        // The tighter side decides: a page of 794 x 1123 in a room of 1000 x 700 gives min(1.26,
        // 0.62), so 0.62.
        m_zoom = std::min(room.width() / full.width(), room.height() / full.height());
        break;
    case TZoomMode::FitWidth: {
        // A page taller than the window brings a vertical scroll bar, which
        // takes its width from the room.
        double zoom = room.width() / full.width();
        // With the same page and room, 1000 / 794 = 1.26 makes the page 1414 high, more than 700.
        // A scroll bar of 16 pixels leaves 984, and the zoom becomes 1.24.
        if (full.height() * zoom > room.height())
            zoom = (room.width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)) / full.width();
        m_zoom = zoom;
        break;
    }
    }
    // Also catches a window so small that the room is zero or negative: the zoom stops at 10 % and
    // the page scrolls instead.
    m_zoom = std::clamp(m_zoom, kPreviewMinPercent / 100.0, kPreviewMaxPercent / 100.0);
    pgPage->SetPage(page, m_zoom);
}

void TFrmReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The fit modes depend on the window's size; a fixed percentage comes out the same.
    UpdateZoom();
}

void TFrmReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The constructor's zoom was worked out before the window was laid out and shown, so it is
    // done again with the real room.
    UpdateZoom();
}

bool TFrmReportPreview::PrintOn(QPrinter &printer)
{
    // Set before NewJobPrinter, which copies the name to the job.
    printer.setDocName(m_document.JobTitle());
    int first = 0, last = PageCount() - 1;
    if (PageCount() == 0) {
        // Not prepared yet: PrintTo prepares it, whole.
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_pageIndex;
    } else if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The printer counts pages from 1, the document from 0. Pages 3 to 5 of 10 become 2 to 4;
        // a start of 12 is brought back to 9, the last page. Without an end page, the range runs
        // to the end of the document.
        first = std::clamp(printer.fromPage() - 1, 0, last);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() - 1 : last, first, last);
    }
    // `printer` keeps the choices; a job that fails spoils only its own.
    const std::unique_ptr<QPrinter> job = NewJobPrinter(printer);
    bool ok = false;
    // Also true for an empty document, where last is -1, and for the current page of a one-page
    // document: both go out whole through PrintTo.
    if (first == 0 && last >= PageCount() - 1) {
        ok = m_document.PrintTo(*job);
    } else {
        // Part of the document: still a print job of it.
        const auto &pages = m_document.Pages();
        // The end iterator is exclusive, hence last + 1. PaintReportPages receives the pages
        // alone, so the document is told of the print here.
        ok = PaintReportPages(*job, std::vector<TReportPage>(pages.begin() + first, pages.begin() + last + 1));
        if (ok)
            m_document.MarkPrinted();
    }
    if (!ok) {
        // The document may have no error text, as when only part of it was printed; a general
        // message then names the job.
        const QString error = m_document.ErrorText();
        ShowError(error.isEmpty() ? QStringLiteral("L'impression de « %1 » a échoué.").arg(m_document.JobTitle())
                                  : error);
        return false;
    }
    m_printedHere = true;
    // `printer` can be read for the message, since the job took its format, file name and printer
    // name from it.
    sbEtat->showMessage(printer.outputFormat() == QPrinter::PdfFormat
                            ? QStringLiteral("Document imprimé dans le fichier « %1 ».").arg(printer.outputFileName())
                            : QStringLiteral("Document envoyé à l'imprimante « %1 ».").arg(printer.printerName()));
    return true;
}

void TFrmReportPreview::actImprimerClick()
{
    if (PageCount() == 0)
        return;
    // Qt's dialog would only offer a PDF without saying why.
    if (QPrinterInfo::availablePrinterNames().isEmpty() && !HasPrintDestination(m_printer)) {
        OfferPdf();
        return;
    }
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimer"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintCurrentPage);
    // Bounds for the page range, counted from 1 as PrintOn expects.
    dialog.setMinMax(1, PageCount());
    if (ShowModal(dialog) != QDialog::Accepted)
        return;
    // Checked again, because an accepted dialog can still leave no printer or file name.
    if (!HasPrintDestination(m_printer)) {
        OfferPdf();
        return;
    }
    PrintOn(m_printer);
}

void TFrmReportPreview::OfferPdf()
{
    QString path;
    // Nothing is reported when the user declines or the save fails. m_printedHere stays as it was,
    // since only PrintOn sets it.
    if (OfferPdfInsteadOfPrint(m_document, this, &path))
        sbEtat->showMessage(QStringLiteral("Document enregistré dans « %1 ».").arg(path));
}

void TFrmReportPreview::actConfigurationClick()
{
    // Pages carry their own paper and orientation: what is left to set up is
    // the printer and its options, kept for the next print.
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Configuration de l'imprimante"));
    // No page range or current page here, unlike in actImprimerClick: those are chosen at each
    // print.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies);
    if (ShowModal(dialog) == QDialog::Accepted)
        sbEtat->showMessage(QStringLiteral("Imprimante choisie : « %1 ».")
                                .arg(m_printer.outputFormat() == QPrinter::PdfFormat
                                         ? QStringLiteral("fichier PDF")
                                         : m_printer.printerName()));
}

void TFrmReportPreview::actPdfClick()
{
    if (PageCount() == 0)
        return;
    QString path;
    // Cancelling and a failed export both return false; SaveReportAsPdf has then shown any error
    // itself.
    if (SaveReportAsPdf(m_document, this, &path))
        sbEtat->showMessage(QStringLiteral("Document enregistré dans « %1 ».").arg(path));
}
