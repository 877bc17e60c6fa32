/*
 * Shows the money received between two dates as a tree of sections with a totals line below it,
 * and prints the same figures. Init takes a school year and its bank lines; each showing of the
 * window, and the refresh button, then runs Calcule, which fills m_recap and draws both trees from
 * it. Printing uses m_recap as last computed, so dates changed since then do not count until the
 * list is refreshed. Year changes and print requests arrive as messages in customEvent.
 */
#include "fees/ui/Frm_MouvementFrais.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "fees/Class_Extraits.h"
#include "fees/ui/ArbresRecapComptable.h"
#include "fees/ui/ImpressionCompte.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The cells follow the order of the column titles set in the constructor, so the two must change
// together. A section row passes the tree and no parent; a detail row passes its parent and no
// tree.
QTreeWidgetItem *LigneArbreRecap(QTreeWidgetItem *parent, QTreeWidget *arbre, const TLigneRecapComptable &l)
{
    const QStringList cellules{
        l.Libelle, MontantRecapComptable(l.Totaux.Liquide), MontantRecapComptable(l.Totaux.Virement),
        MontantRecapComptable(l.Totaux.Transfert), MontantRecapComptable(l.Totaux.Total)};
    return LigneArbreRecapComptable(parent, arbre, cellules);
}

} // namespace

TFrmMouvementFrais::TFrmMouvementFrais(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMouvementFrais"));
    setWindowTitle(QStringLiteral("Récapitulatif comptable"));
    const TPeriodeRecapComptable periode = CreePeriodeRecapComptable(this);
    dtpDebut = periode.Debut;
    dtpFin = periode.Fin;
    btnRefresh = new QPushButton(QStringLiteral("Actualiser la liste"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmMouvementFrais::btnRefreshClick);

    const QStringList colonnes{QStringLiteral("Libellé"), QStringLiteral("Total espèces"),
                               QStringLiteral("Total virement"), QStringLiteral("Tot. tran. mod."),
                               QStringLiteral("Total")};
    // The figures of tvTotaux are carried by its header labels, not by rows. It starts with
    // "Total" and four blanks, one per column of the main tree.
    const TArbresRecapComptable arbres = CreeArbresRecapComptable(
        this, colonnes, {QStringLiteral("Total"), QString(), QString(), QString(), QString()});
    tvRecap = arbres.Recap;
    tvTotaux = arbres.Totaux;

    QHBoxLayout *haut = periode.Ligne;
    haut->addWidget(btnRefresh);
    haut->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(haut);
    layout->addWidget(tvRecap, 1);
    layout->addWidget(tvTotaux);
}

TFrmMouvementFrais::~TFrmMouvementFrais() = default;

void TFrmMouvementFrais::Init(TEcole *ecole)
{
    // What belongs to the previous year goes before the null test, so a null school leaves an
    // empty window that Calcule and Imprime refuse to work on.
    tvRecap->clear();
    tvTotaux->setHeaderLabels({QStringLiteral("Total"), QString(), QString(), QString(), QString()});
    m_recap = {};
    m_ecole = ecole;
    m_extraits.reset();
    if (!ecole)
        return;
    // The bank lines are read once per year and reused by each Calcule; changing the dates does
    // not read them again.
    m_extraits = LignesBancairesRecapComptable(ecole->AnneeScolaire);
}

void TFrmMouvementFrais::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFrmMouvementFrais::FormShow()
{
    // Each showing puts both dates back to today, so a period chosen earlier is not kept.
    const QDate aujourdhui = Clock::Today().ToDate();
    dtpDebut->setDate(aujourdhui);
    dtpFin->setDate(aujourdhui);
    Calcule();
}

void TFrmMouvementFrais::btnRefreshClick()
{
    Calcule();
}

void TFrmMouvementFrais::Calcule()
{
    tvRecap->clear();
    if (!m_ecole || !m_extraits)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard gives the cursor back on every way out, including the return after an error.
    const auto restaure = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        m_recap = CalculeRecapComptable(*m_ecole, *m_extraits, TDateTime::FromDate(dtpDebut->date()),
                                        TDateTime::FromDate(dtpFin->date()));
    } catch (const Exception &e) {
        // An empty recap replaces the old one, so that a print after a failed calculation cannot
        // show the figures of an earlier period.
        m_recap = {};
        ShowError(e.Message());
        return;
    }
    for (const TSectionRecapLigne &s : m_recap.Sections) {
        QTreeWidgetItem *racine = LigneArbreRecap(nullptr, tvRecap, s.Ligne);
        if (s.BlancSurRouge)
            for (int c = 0; c < 5; ++c) {
                racine->setBackground(c, Qt::red);
                racine->setForeground(c, Qt::white);
            }
        // Just one level is drawn under a section: children of these rows would not appear.
        for (const TLigneRecapComptable &l : s.Ligne.Enfants)
            LigneArbreRecap(racine, nullptr, l);
    }
    const TTotauxRecap &t = m_recap.Totaux;
    tvTotaux->setHeaderLabels({QStringLiteral("Total"), MontantRecapComptable(t.Liquide),
                               MontantRecapComptable(t.Virement), MontantRecapComptable(t.Transfert),
                               MontantRecapComptable(t.Total)});
}

void TFrmMouvementFrais::OffreImpression()
{
    OffreImpressionRecapComptable(this);
}

// Report 0 is the summary and any other index the detailed recap. The date handed to the document
// is the day of printing, not a bound of the period.
void TFrmMouvementFrais::Imprime(int rapport)
{
    if (!m_ecole)
        return;
    const QString annee = m_ecole->GetLibelleAnneeScolaire();
    try {
        AfficheDocumentCompte(rapport == 0 ? DocumentRecapComptable(m_recap, annee, Clock::Today())
                                           : DocumentRecapComptableDetaille(m_recap, annee, Clock::Today()));
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmMouvementFrais::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // Outside the main window the cast gives null and Init empties the form. Init computes
        // nothing itself: the tree stays empty until the next showing or refresh.
        auto *main = qobject_cast<TFrmMain *>(window());
        Init(main ? main->Ecole() : nullptr);
        return;
    }
    // A hidden form drops the print request, while the year change above is taken even when
    // hidden.
    if (!isVisible() && (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION)))
        return;
    if (RouteImpression(
            event, [this] { OffreImpression(); },
            [this](const TPrintChoiceMessage &choix) { Imprime(choix.ReportIndex); }))
        return;
    QWidget::customEvent(event);
}
