/*
 * Fills two read-only grids, one for the first school days of the year and one for the last, with
 * figures counted by VerificateurPresences. Both go through Remplit, which lets a single filling
 * run at a time. The first grid is filled by a timer once the window is shown, or directly when a
 * year-changed message arrives; the second is filled when its tab is selected. A request for the
 * first grid that arrives during a filling is kept in m_aRefaire and served when that filling
 * ends.
 */
#include "statistics/ui/Frm_StatistiquesVerificateur.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "statistics/PopulationVerificateur.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QTableWidget *SvGrille(QWidget *parent, const char *nom)
{
    // The column count comes from the same EnTetes() list as the headings, so the two cannot
    // disagree.
    auto *g = new QTableWidget(VerificateurPresences::kJours, int(VerificateurPresences::EnTetes().size()), parent);
    g->setObjectName(QLatin1String(nom));
    g->setHorizontalHeaderLabels(VerificateurPresences::EnTetes());
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->setVisible(false);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    return g;
}

} // namespace

TFrmStatistiquesVerificateur::TFrmStatistiquesVerificateur(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmStatistiquesVerificateur"));
    setWindowTitle(QStringLiteral("Statistiques vérificateurs"));
    auto *l = new QVBoxLayout(this);
    lblAnnee = new QLabel(this);
    lblAnnee->setObjectName(QStringLiteral("lblAnnee"));
    QFont f = lblAnnee->font();
    f.setBold(true);
    lblAnnee->setFont(f);
    l->addWidget(lblAnnee);

    pgcOnglets = new QTabWidget(this);
    pgcOnglets->setObjectName(QStringLiteral("pgcOnglets"));
    tabDebut = new QWidget(pgcOnglets);
    tabFin = new QWidget(pgcOnglets);
    grdDebut = SvGrille(tabDebut, "grdDebut");
    grdFin = SvGrille(tabFin, "grdFin");
    (new QVBoxLayout(tabDebut))->addWidget(grdDebut);
    (new QVBoxLayout(tabFin))->addWidget(grdFin);
    pgcOnglets->addTab(tabDebut, VerificateurPresences::TitreDebut());
    pgcOnglets->addTab(tabFin, VerificateurPresences::TitreFin());
    l->addWidget(pgcOnglets, 1);

    tmrChargement = new QTimer(this);
    tmrChargement->setObjectName(QStringLiteral("tmrChargement"));
    tmrChargement->setInterval(500);
    // A QTimer repeats unless told otherwise: without the stop the grid would be counted again
    // every 500 ms.
    connect(tmrChargement, &QTimer::timeout, this, [this] {
        tmrChargement->stop();
        RemplitDebut();
    });
    // Connected after the two addTab calls, because adding the first tab already changes the
    // current one. Going back to the first tab counts nothing again.
    connect(pgcOnglets, &QTabWidget::currentChanged, this, [this](int index) {
        if (pgcOnglets->widget(index) == tabFin)
            RemplitFin();
    });
    RegisterMessageReceiver(this);
}

TFrmStatistiquesVerificateur::~TFrmStatistiquesVerificateur() = default;

void TFrmStatistiquesVerificateur::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
    lblAnnee->setText(ecole ? VerificateurPresences::LibelleAnnee(*ecole) : QString());
}

void TFrmStatistiquesVerificateur::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Starting a running timer restarts its delay, so two shows within 500 ms still give one
    // filling.
    tmrChargement->start();
}

void TFrmStatistiquesVerificateur::RemplitDebut()
{
    Remplit(false);
}

void TFrmStatistiquesVerificateur::RemplitFin()
{
    Remplit(true);
}

void TFrmStatistiquesVerificateur::Remplit(bool fin)
{
    if (!m_ecole)
        return;
    if (m_enCours) {
        // Only a refused request for the first grid is remembered; a later refusal for the last
        // one leaves the flag as it was.
        m_aRefaire = m_aRefaire || !fin;
        return;
    }
    // The counting lets messages through: neither the timer nor another tab
    // may start a second filling meanwhile.
    m_enCours = true;
    tmrChargement->stop();
    pgcOnglets->tabBar()->setEnabled(false);
    QTableWidget *grille = fin ? grdFin : grdDebut;
    // Removes the old cells but keeps the headings, so a day without figures stays blank instead
    // of showing the previous count.
    grille->clearContents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString erreur;
    try {
        const VerificateurPresences::TOnglet onglet =
            fin ? VerificateurPresences::OngletFin(*m_ecole) : VerificateurPresences::OngletDebut(*m_ecole);
        for (int r = 0; r < VerificateurPresences::kJours; ++r) {
            if (!onglet[size_t(r)])
                continue;
            const QStringList cellules = onglet[size_t(r)]->Cellules();
            for (int c = 0; c < cellules.size(); ++c) {
                auto *item = new QTableWidgetItem(cellules[c]);
                if (c > 0)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                // The grid owns the item from here and deletes it at the next clearContents().
                grille->setItem(r, c, item);
            }
        }
    } catch (const Exception &e) {
        // Held back until the cursor, the tab bar and m_enCours are restored, so the box does not
        // open under the wait cursor with fillings still refused.
        erreur = e.Message();
    }
    QApplication::restoreOverrideCursor();
    pgcOnglets->tabBar()->setEnabled(true);
    m_enCours = false;
    if (!erreur.isEmpty())
        ShowError(erreur);
    if (m_aRefaire) {
        // Cleared before the call, since the new filling can itself be interrupted and set the
        // flag again.
        m_aRefaire = false;
        RemplitDebut();
    }
}

void TFrmStatistiquesVerificateur::customEvent(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case MSG_ANNEE_CHANGEE: {
        // Outside the main window there is no school to read, and the grids stay as they are.
        auto *main = qobject_cast<TFrmMain *>(window());
        if (!main)
            return;
        SetEcole(main->Ecole());
        RemplitDebut();
        return;
    }
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        // Nothing to print from this window.
        return;
    default:
        QWidget::customEvent(event);
    }
}
