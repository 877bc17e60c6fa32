/*
 * Fills a three-column tree with the pupils returned by ListUnpaidLibrary and prints that tree as
 * a list report. Showing the window rebuilds the list through FormActivate, and so does the event
 * announcing a new school year, which first replaces the school pointer. The print event takes its
 * rows from the tree itself, so the paper shows what was last loaded. The school is only borrowed:
 * Init has to hand it over before the window is shown for the first list to have rows.
 */
#include "fees/ui/Frm_RecapitulatifPaiementBiblio.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapportListe.h"
#include "fees/VuesPaiement.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrmRecapitulatifPaiementBiblio::TFrmRecapitulatifPaiementBiblio(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecapitulatifPaiementBiblio"));
    setWindowTitle(QStringLiteral("Récapitulatif des paiements"));
    lblRecapImpaye =
        new QLabel(QStringLiteral("Recherche des élèves en cours. Veuillez patienter ..."), this);
    lblRecapImpaye->setObjectName(QStringLiteral("lblRecapImpaye"));
    QFont gras = lblRecapImpaye->font();
    gras.setBold(true);
    lblRecapImpaye->setFont(gras);
    lblRecapImpaye->setStyleSheet(QStringLiteral("color: blue;"));
    pageRecap = new QTabWidget(this);
    pageRecap->setObjectName(QStringLiteral("pageRecap"));
    LstImpaye = new QTreeWidget;
    LstImpaye->setObjectName(QStringLiteral("LstImpaye"));
    LstImpaye->setColumnCount(3);
    LstImpaye->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"),
                                QStringLiteral("Remarque relative au paiement")});
    LstImpaye->setColumnWidth(0, 250);
    LstImpaye->setColumnWidth(1, 175);
    LstImpaye->setColumnWidth(2, 280);
    LstImpaye->setRootIsDecorated(false);
    LstImpaye->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstImpaye->setSelectionBehavior(QAbstractItemView::SelectRows);
    pageRecap->addTab(LstImpaye, QStringLiteral("Liste des élèves non en ordre de paiement"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblRecapImpaye);
    layout->addWidget(pageRecap, 1);
}

void TFrmRecapitulatifPaiementBiblio::Init(TEcole *ecole)
{
    // Only the pointer is kept and nothing is loaded here; the rows come with the next
    // FormActivate.
    m_ecole = ecole;
}

void TFrmRecapitulatifPaiementBiblio::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormActivate();
}

void TFrmRecapitulatifPaiementBiblio::FormActivate()
{
    lblRecapImpaye->setText(QStringLiteral("Recherche des élèves en cours. Veuillez patienter ..."));
    // repaint() draws at once, whereas update() would wait for the event loop, which the search
    // below keeps busy. Without it the waiting text would not be seen.
    repaint();
    LstImpaye->clear();
    if (!m_ecole)
        return;
    QList<TLigneBiblio> lignes;
    try {
        lignes = ListUnpaidLibrary(*m_ecole);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    for (const TLigneBiblio &l : lignes) {
        auto *item = new QTreeWidgetItem(LstImpaye, {l.Nom, l.Classe, l.Remarque});
        // The pupil travels with the row as a plain void pointer, so it has to be read back as
        // void * and cast. The row does not own the pupil.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(l.Eleve)));
    }
    // The waiting text gives way to the summary only once the rows are in; it is built from their
    // number.
    lblRecapImpaye->setText(TexteRecapBiblio(int(lignes.size())));
}

void TFrmRecapitulatifPaiementBiblio::ImprimeListe()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard gives the cursor back on each way out, including the early return when the layout
    // cannot be opened.
    const auto restaure = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    QFile f(QStringLiteral(":/documents/modeles/RepDynamicFromListview.json"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    // Declared before the report that receives its address, so it is destroyed after it.
    QTreeWidget cache;
    try {
        TRapportListe rapport(QStringLiteral("Liste des élèves non en ordre de paiement"), f.readAll(),
                              &cache);
        rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
        rapport.SetVariable(QStringLiteral("AnneeScolaire"),
                            m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
        rapport.SetVariable(QStringLiteral("NomRapportSSTitre"), SousTitreRecapBiblio(Clock::Now()));
        rapport.SetColumnsFromListView(LstImpaye);
        rapport.ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmRecapitulatifPaiementBiblio::customEvent(QEvent *event)
{
    // The main window's new year: the old one is freed.
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // window() is the top-level widget, which is the main window only while this form is
        // docked in it. Otherwise the cast gives null and FormActivate leaves the list empty.
        auto *main = qobject_cast<TFrmMain *>(window());
        m_ecole = main ? main->Ecole() : nullptr;
        FormActivate();
        return;
    }
    if (static_cast<int>(event->type()) != MSG_IMPRESSION) {
        QWidget::customEvent(event);
        return;
    }
    // A hidden form ignores the print event, so only a list on screen is printed.
    if (isVisible())
        ImprimeListe();
}
