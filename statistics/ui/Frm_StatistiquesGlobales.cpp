/*
 * Fills a chart with two bar series, one value of each per school year, once the window has
 * appeared. The constructor builds an empty chart; the first show posts a deferred message, and
 * handling it runs the computation, which appends and repaints one year at a time. Both series
 * share the left axis but have separate hidden bottom axes, whose shifted ranges place the bars.
 * The school must be set before that message is handled, otherwise nothing is drawn.
 */
#include "statistics/ui/Frm_StatistiquesGlobales.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "shell/WindowMessages.h"
#include "statistics/PopulationVerificateur.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QColor SgCouleur(unsigned rgb)
{
    return QColor::fromRgb(QRgb(rgb));
}

} // namespace

TFrmStatistiquesGlobales::TFrmStatistiquesGlobales(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmStatistiquesGlobales"));
    setWindowTitle(QStringLiteral("Statistiques Globales"));
    auto *l = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Statistiques Globales"), this);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titre->setFont(f);
    l->addWidget(titre);

    chart = new QChart;
    chart->setTitle(PopulationEcole::TitreGraphique());
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);

    serieReguliers = new QBarSet(PopulationEcole::NomSerieReguliers());
    serieReguliers->setColor(SgCouleur(PopulationEcole::kCouleurReguliers));
    serieRadies = new QBarSet(PopulationEcole::NomSerieRadies());
    serieRadies->setColor(SgCouleur(PopulationEcole::kCouleurRadies));

    // This axis is attached to no series: it just carries the year labels, so ConstruitGraphique
    // has to keep its range in step with the two hidden axes.
    axeBas = new QCategoryAxis;
    axeBas->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    axeBas->setGridLineVisible(false);
    chart->addAxis(axeBas, Qt::AlignBottom);
    axeGauche = new QValueAxis;
    axeGauche->setLabelFormat(QStringLiteral("%d"));
    axeGauche->setRange(0, 1);
    chart->addAxis(axeGauche, Qt::AlignLeft);

    // Order matters: the series and the axis must both belong to the chart before attachAxis can
    // link them. The new axis goes back through the reference so that ConstruitGraphique can shift
    // it later.
    auto ajouteSerie = [this](QBarSet *set, QValueAxis *&axe) {
        set->setLabelColor(Qt::black);
        auto *serie = new QBarSeries;
        serie->append(set);
        serie->setLabelsVisible(true);
        serie->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        chart->addSeries(serie);
        axe = new QValueAxis;
        axe->setVisible(false);
        chart->addAxis(axe, Qt::AlignBottom);
        serie->attachAxis(axe);
        serie->attachAxis(axeGauche);
    };
    ajouteSerie(serieReguliers, m_axeReguliers);
    ajouteSerie(serieRadies, m_axeRadies);

    chtStatistiques = new QChartView(chart, this);
    chtStatistiques->setObjectName(QStringLiteral("chtStatistiques"));
    chtStatistiques->setRenderHint(QPainter::Antialiasing);
    l->addWidget(chtStatistiques, 1);
    RegisterMessageReceiver(this);
}

TFrmStatistiquesGlobales::~TFrmStatistiquesGlobales() = default;

void TFrmStatistiquesGlobales::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_montre)
        return;
    // Built once, when the window is on screen.
    m_montre = true;
    QCoreApplication::postEvent(this, new TWindowMessage(MSG_CHARGEMENT_DIFFERE));
}

void TFrmStatistiquesGlobales::customEvent(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case MSG_CHARGEMENT_DIFFERE:
        ConstruitGraphique();
        return;
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        // Nothing to print from this window.
        return;
    default:
        QWidget::customEvent(event);
    }
}

// Rescales the left axis to the bars appended so far; with none, or all at zero, it falls back to
// 0 to 1. A highest bar of 200 asks for 0 to 220 before rounding.
void TFrmStatistiquesGlobales::AjusteAxeGauche()
{
    qreal haut = 0;
    for (QBarSet *set : {serieReguliers, serieRadies})
        for (int i = 0; i < set->count(); ++i)
            haut = std::max(haut, set->at(i));
    // Room above the highest bar for its mark.
    axeGauche->setRange(0, haut > 0 ? haut * 1.1 : 1);
    // Rounding to tidy ticks may move both ends of the range, so the minimum is put back to zero
    // afterwards.
    axeGauche->applyNiceNumbers();
    axeGauche->setMin(0);
}

void TFrmStatistiquesGlobales::ConstruitGraphique()
{
    if (m_construit || m_enCours || !m_ecole)
        return;
    // Set before processEvents, which may dispatch an event that calls this method again.
    m_enCours = true;
    QApplication::processEvents();
    const QList<int> annees = PopulationEcole::AnneesPresentes();
    const PopulationEcole::TMiseEnPage m = PopulationEcole::MiseEnPage(int(annees.size()));
    const qreal debut = -0.5, fin = m.MaxAxeBas + 0.5;
    axeBas->setStartValue(debut);
    axeBas->setRange(debut, fin);
    // An offset is a share of the bar's own width. Qt lays the bar series of
    // one chart side by side, each in half the slot, the first a quarter to
    // the left: the width and the hidden axes undo that.
    const qreal largeur = m.Largeur / 100.0;
    // With a zero offset, a visible range of -0.5 to 4.5 becomes -0.75 to 4.25 here, so a bar that
    // Qt centres at -0.25 lands exactly above label 0.
    const qreal decalageReguliers = largeur * m.DecalageReguliers / 100.0 + 0.25;
    const qreal decalageRadies = largeur * m.DecalageRadies / 100.0 - 0.25;
    m_axeReguliers->setRange(debut - decalageReguliers, fin - decalageReguliers);
    m_axeRadies->setRange(debut - decalageRadies, fin - decalageRadies);
    // The two series share the bar width, hence the factor 2: a Largeur of 40 sets 0.8, which
    // leaves 0.4 for each. The cast relies on the chart holding QBarSeries objects alone.
    for (QAbstractSeries *s : chart->series())
        static_cast<QBarSeries *>(s)->setBarWidth(2 * largeur);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        int rang = 0;
        PopulationEcole::Barres(*m_ecole, GlobalParams.ANNEE, [&](const PopulationEcole::TBarres &b) {
            serieReguliers->append(b.Reguliers);
            serieRadies->append(b.Radies);
            // A category starts where the previous one ended, so year 0 covers -0.5 to 0.5 and its
            // label is centred under bar 0.
            axeBas->append(b.Libelle, rang + 0.5);
            ++rang;
            AjusteAxeGauche();
            chtStatistiques->viewport()->repaint();
        });
    } catch (const Exception &e) {
        QApplication::restoreOverrideCursor();
        m_enCours = false;
        ShowError(e.Message());
        return;
    }
    QApplication::restoreOverrideCursor();
    m_enCours = false;
    m_construit = true;
}
