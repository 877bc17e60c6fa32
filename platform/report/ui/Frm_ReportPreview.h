#pragma once

#include <QDialog>
#include <QPrinter>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QStatusBar;
class QToolBar;
struct TReportPage;
class TReportDocument;

// One prepared page drawn at a zoom, paper white; the widget is exactly the
// page's size at that zoom.
class TReportPageView : public QWidget
{
public:
    explicit TReportPageView(QWidget *parent = nullptr);

    void SetPage(const TReportPage *page, double zoom);
    const TReportPage *Page() const { return m_page; }
    double Zoom() const { return m_zoom; }
    // The page's size in pixels of this widget at 100 %.
    QSizeF FullSize(const TReportPage &page) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TReportPage *m_page = nullptr;
    double m_zoom = 1;
};

// The print preview of a prepared document: one page at a time, page
// navigation, zoom, printing through the print dialog, printer set-up and
// saving as PDF. Modal (run through ShowModal), since the document belongs
// to the caller, who waits for the window to close.
class TFrmReportPreview : public QDialog
{
    Q_OBJECT

public:
    enum class TZoomMode { FitWidth, WholePage, Percent };

    explicit TFrmReportPreview(TReportDocument &document, QWidget *parent = nullptr);

    TReportDocument &Document() { return m_document; }

    // 0-based; GoToPage clamps to the pages there are.
    int PageIndex() const { return m_pageIndex; }
    int PageCount() const;
    void GoToPage(int index);

    TZoomMode ZoomMode() const { return m_zoomMode; }
    // 1 draws the page at its real size (the screen's logical resolution).
    double ZoomFactor() const { return m_zoom; }
    void SetZoomMode(TZoomMode mode, int percent = 100);

    // The printer the print dialog and the set-up edit; it keeps the
    // choices from one print to the next while the window is open. Jobs
    // print on a copy of it (NewJobPrinter), never on it.
    QPrinter &Printer() { return m_printer; }
    // True once a print job of this window has ended.
    bool PrintedHere() const { return m_printedHere; }

    // Prints the pages the printer's range asks for (all, a range, the
    // current page) under the document's job title, on a job printer made
    // from `printer`; false with the error shown when it failed.
    bool PrintOn(QPrinter &printer);

    QToolBar *tbOutils;
    QAction *actPremiere;
    QAction *actPrecedente;
    QAction *actSuivante;
    QAction *actDerniere;
    QLabel *lblPage;
    QComboBox *cbZoom;
    QAction *actImprimer;
    QAction *actConfiguration;
    QAction *actPdf;
    QAction *actFermer;
    QScrollArea *scrPage;
    TReportPageView *pgPage;
    QStatusBar *sbEtat;

public Q_SLOTS:
    void actImprimerClick();
    void actConfigurationClick();
    void actPdfClick();
    void cbZoomChange(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Nowhere to print: says so and offers the PDF.
    void OfferPdf();
    void UpdateZoom();
    void UpdatePage();

    TReportDocument &m_document;
    QPrinter m_printer;
    int m_pageIndex = 0;
    TZoomMode m_zoomMode = TZoomMode::FitWidth;
    int m_percent = 100;
    double m_zoom = 1;
    bool m_printedHere = false;
};
