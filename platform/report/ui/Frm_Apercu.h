#pragma once

#include "platform/report/PagePrinter.h"

#include <QDialog>
#include <QPrinter>
#include <QScrollArea>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QToolButton;
class TReportPageView;

// The page printer on screen: its current page at its zoom, on grey. A
// click on the page is reported, the window decides what it does.
class TPagePrinterView : public QScrollArea
{
    Q_OBJECT

public:
    explicit TPagePrinterView(QWidget *parent = nullptr);

    TPagePrinter &Printer() { return m_printer; }
    TReportPageView *PageView() const { return m_page; }
    // Draws the current page again at the printer's zoom.
    void Refresh();
    // The zoom the page is shown at, in percent of its real size.
    int ShownPercent() const { return m_shownPercent; }

Q_SIGNALS:
    void PageClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TPagePrinter m_printer;
    TReportPageView *m_page;
    int m_shownPercent = 100;
};

// The preview of what was composed on the page printer `Prn` (letters,
// registers, cards): zoom, pages, printer set-up and print. Made once and
// kept: the caller composes on Prn->Printer() and shows it, modal or not.
class TFrmApercu : public QDialog
{
    Q_OBJECT

public:
    // The zoom entries that are not percentages.
    static constexpr int kZoomPageWidth = 99998;
    static constexpr int kZoomWholePage = 99999;

    explicit TFrmApercu(QWidget *parent = nullptr);

    TPagePrinter &PagePrinter() { return Prn->Printer(); }
    // The printer ToolButton10 sets up; ToolButton1 prints on a copy of it
    // (NewJobPrinter), so that a failed job leaves it ready for the next.
    QPrinter &Printer() { return m_printer; }

    // True once a print job of the shown pages ended; cleared when shown.
    bool Printed() const { return m_printed; }
    // When set, showing the window fits the page's width.
    bool FitWidthOnShow = true;

    void UpdatePageLabel();

    // A print made of several calls: portrait when orientationCode is 1,
    // else landscape; millimetres when unitCode is 1, else inches; one
    // copy, side margins 0.8; the document begun. The end ends it, puts the
    // side margins back to 0.2, drops OnNewPage, returns to inches and
    // refreshes the page label.
    void BeginPrintJob(int orientationCode, int unitCode);
    void EndPrintJob();

    // Work to do once the pages composed so far were printed (a pupil's
    // document log): run, in order, when a print job of them ends; dropped
    // when the window closes, printed or not, and when the pages are begun
    // again (they are no longer the ones the work was for).
    void AfterPrinted(std::function<void()> action);

    TPagePrinterView *Prn;
    QToolButton *btnAnnuler;
    QToolButton *ToolButton1;
    QToolButton *ToolButton10;
    QLabel *lblZoom;
    QComboBox *cmbZoom;
    QToolButton *btnPagePrecedente;
    QToolButton *btnPageSuivante;
    QLabel *Edit1;

public Q_SLOTS:
    void ToolButton1Click();
    void ToolButton10Click();
    void cmbZoomChange(int index);
    void btnPagePrecedenteClick();
    void btnPageSuivanteClick();
    void PrnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    void done(int result) override;

private:
    void FillZoomList();
    void SelectZoom(int value);
    bool HandleKey(int key);
    void ShowCurrentPage();

    QPrinter m_printer;
    bool m_printed = false;
    std::vector<std::pair<int, std::function<void()>>> m_afterPrinted; // with the page printer's document
};

// The program's one preview of the page printer, made after the login and
// kept for the program's life (null before, and in tests that make none).
TFrmApercu *FrmApercu();
void SetFrmApercu(TFrmApercu *window);
