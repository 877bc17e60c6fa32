#pragma once

#include "reportcard/RapportComposite.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QStackedWidget;
class QToolButton;
class TFrmReportPreview;

// The preview of a report-card print run: the composite of the run's
// prepared reports, shown through the program's report preview, with the
// print, printer set-up, zoom and page buttons. One instance a run.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *owner = nullptr);
    ~TForm2() override;

    // The run's prepared reports (InitPages, AddReport, LibererPages).
    TCompositionBulletins &Pages() { return m_pages; }
    // Prepares the composite and shows it in the preview panel; false with
    // the preparation's error shown.
    bool AfficheComposite(TCompositeReport &composite);
    // Maximised and modal, until closed.
    int Montre();
    TFrmReportPreview *Apercu() const { return m_apercu; }

    // Stands in for the modal show (tests).
    static std::function<int(TForm2 &)> &CrochetAffichage();

    QToolButton *btnFermer;
    QToolButton *ToolButton1;
    QToolButton *ToolButton10;
    QComboBox *cbZoom;
    QToolButton *btnPagePrecedente;
    QToolButton *btnPageSuivante;
    QStackedWidget *frPreview1;
    QLabel *lblVide;

public Q_SLOTS:
    void ToolButton1Click();
    void ToolButton10Click();

private:
    void ZoomChange(int index);
    TCompositionBulletins m_pages;
    TCompositeReport *m_composite = nullptr;
    TFrmReportPreview *m_apercu = nullptr;
};
