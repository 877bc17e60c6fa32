/*
 * Shows the meals and amounts of a period as bold groups of checkable rows, and prints the checked
 * ones. Initialise gives the year and the dates; BuildRecap then rebuilds the whole tree, at each
 * showing, date entry or change of year. New rows start unchecked, so a selection lasts only until
 * the next BuildRecap. m_propagation is raised while the code itself changes the tree, so that the
 * itemChanged handler answers the user's ticks only.
 */
#include "meals/ui/Frm_RecapGlobalRepas.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "documents/ui/TRapport.h"
#include "meals/CompteRepas.h"
#include "meals/RecapsRepas.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

constexpr int kTagRecapGlobalRepas = 0;

} // namespace

TFrmRecapGlobalRepas::TFrmRecapGlobalRepas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecapGlobalRepas"));
    setWindowTitle(QStringLiteral("Statistique Globale des repas"));
    dtpDebut = new QDateEdit(this);
    dtpDebut->setObjectName(QStringLiteral("dtpDebut"));
    dtpFin = new QDateEdit(this);
    dtpFin->setObjectName(QStringLiteral("dtpFin"));
    for (QDateEdit *d : {dtpDebut, dtpFin}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // Sent on Enter or when the field loses the focus, not by setDate. Each one rebuilds the
        // tree and so clears the ticks.
        connect(d, &QDateEdit::editingFinished, this, &TFrmRecapGlobalRepas::BuildRecap);
    }
    btnSelectAll = new QPushButton(QStringLiteral("Tous sélectionner"), this);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectNone = new QPushButton(QStringLiteral("Ne rien sélectionner"), this);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    connect(btnSelectAll, &QPushButton::clicked, this, &TFrmRecapGlobalRepas::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TFrmRecapGlobalRepas::btnSelectNoneClick);

    tvGlobal = new QTreeWidget(this);
    tvGlobal->setObjectName(QStringLiteral("tvGlobal"));
    tvGlobal->setColumnCount(3);
    tvGlobal->setHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("Quantité"), QStringLiteral("Total")});
    // The printed columns take these widths: they fit the page.
    tvGlobal->setColumnWidth(0, 420);
    // The three widths make 420 + 90 + 110 = 620.
    tvGlobal->setColumnWidth(1, 90);
    tvGlobal->setColumnWidth(2, 110);
    // Otherwise the last column would grow with the window and lose its 110.
    tvGlobal->header()->setStretchLastSection(false);
    // Bars the editing of the texts only; the check boxes still answer clicks.
    tvGlobal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // itemChanged is sent for a change of text, font or alignment as well as for a tick, hence the
    // tests at the head of the handler.
    connect(tvGlobal, &QTreeWidget::itemChanged, this, &TFrmRecapGlobalRepas::tvGlobalCheckClick);

    auto *haut = new QHBoxLayout;
    haut->addWidget(new QLabel(QStringLiteral("Récapitulatif du:"), this));
    haut->addWidget(dtpDebut);
    haut->addWidget(new QLabel(QStringLiteral("au"), this));
    haut->addWidget(dtpFin);
    haut->addStretch(1);
    haut->addWidget(btnSelectAll);
    haut->addWidget(btnSelectNone);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(haut);
    layout->addWidget(tvGlobal, 1);
}

void TFrmRecapGlobalRepas::Initialise(TEcole *ecole)
{
    // The pointer is borrowed and may be null. Setting the dates builds nothing: the caller runs
    // BuildRecap, or the showing of the window does.
    m_ecole = ecole;
    const QDate aujourdhui = Clock::Today().ToDate();
    dtpDebut->setDate(aujourdhui);
    dtpFin->setDate(aujourdhui);
}

void TFrmRecapGlobalRepas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    BuildRecap();
}

// The old rows go first, so a null year leaves an empty tree and not the figures of the former
// one.
void TFrmRecapGlobalRepas::BuildRecap()
{
    m_propagation = true;
    tvGlobal->clear();
    m_propagation = false;
    if (!m_ecole)
        return;
    const QList<TGroupeRecapGlobalRepas> groupes = BuildRecapRepas(
        *m_ecole, TDateTime::FromDate(dtpDebut->date()), TDateTime::FromDate(dtpFin->date()));
    // The items already belong to the tree while they are being set up, so each flag, check state,
    // font and alignment would call the handler without this.
    m_propagation = true;
    for (const TGroupeRecapGlobalRepas &g : groupes) {
        auto *groupe = new QTreeWidgetItem(tvGlobal, {g.Libelle});
        groupe->setFlags(groupe->flags() | Qt::ItemIsUserCheckable);
        // The box is drawn only once a check state has been set, even if that state is Unchecked.
        groupe->setCheckState(0, Qt::Unchecked);
        QFont gras = groupe->font(0);
        gras.setBold(true);
        groupe->setFont(0, gras);
        for (const TLigneRecapGlobalRepas &l : g.Lignes) {
            // Quantity and total are stored as formatted text; the figures themselves are not kept
            // in the tree.
            auto *ligne = new QTreeWidgetItem(groupe, {l.Libelle, QuantiteRecapRepas(l.Nombre), FormatAmount(l.Total)});
            ligne->setFlags(ligne->flags() | Qt::ItemIsUserCheckable);
            ligne->setCheckState(0, Qt::Unchecked);
            ligne->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            ligne->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        }
        groupe->setExpanded(true);
    }
    m_propagation = false;
}

void TFrmRecapGlobalRepas::btnSelectAllClick()
{
    // CocheTousNoeuds deals with the whole tree, so the handler is kept from passing group states
    // down at the same time.
    m_propagation = true;
    CocheTousNoeuds(true, tvGlobal);
    m_propagation = false;
}

void TFrmRecapGlobalRepas::btnSelectNoneClick()
{
    m_propagation = true;
    CocheTousNoeuds(false, tvGlobal);
    m_propagation = false;
}

// Works downwards only. Ticking a group of three rows ticks all three; unticking one of them
// afterwards leaves the group ticked, because a row with a parent returns at once.
void TFrmRecapGlobalRepas::tvGlobalCheckClick(QTreeWidgetItem *item, int column)
{
    // A group row gives its state to its rows.
    if (m_propagation || column != 0 || item->parent())
        return;
    // Each child's setCheckState sends itemChanged again; with the flag up those calls end at the
    // first test.
    m_propagation = true;
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, item->checkState(0));
    m_propagation = false;
}

void TFrmRecapGlobalRepas::Imprime()
{
    bool coche = false;
    // Goes through groups and rows alike and stops at the first ticked one. With none ticked the
    // user is warned and no report is built.
    for (QTreeWidgetItemIterator it(tvGlobal); *it && !coche; ++it)
        coche = (*it)->checkState(0) == Qt::Checked;
    if (!coche) {
        ShowWarning(QStringLiteral("Aucune informations sélectionnée."));
        return;
    }
    if (!m_ecole)
        return;
    // A hidden tree of no size for the report to work in, apart from the one on screen. Declared
    // before the report, it is destroyed after it.
    QTreeWidget arbre(this);
    arbre.setFixedSize(0, 0);
    arbre.hide();
    TRapport rapport(QStringLiteral("Récapitulatif repas"), ModeleRecapGlobalRepas(), &arbre);
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"), m_ecole->GetLibelleAnneeScolaire());
    // The period is read from the date fields; it matches the rows because a finished date entry
    // rebuilds them.
    rapport.SetVariable(QStringLiteral("Periode"), PeriodeRecapRepas(TDateTime::FromDate(dtpDebut->date()),
                                                                    TDateTime::FromDate(dtpFin->date())));
    rapport.SetColumnsFromTreeGridChecked(tvGlobal, 0);
    rapport.ShowReport();
}

void TFrmRecapGlobalRepas::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // The main window released the year it had given: take the new one.
        auto *main = qobject_cast<TFrmMain *>(window());
        // Replaced even when the window is hidden, since the former year is gone. The dates stay
        // as chosen, unlike after Initialise; a hidden window rebuilds at its next showing.
        m_ecole = main ? main->Ecole() : nullptr;
        if (isVisible())
            BuildRecap();
        return;
    }
    // The message ends here in both cases, but only a visible window prints.
    if (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION)) {
        if (isVisible())
            Imprime();
        return;
    }
    QWidget::customEvent(event);
}

void InstallRecapGlobalRepasCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnRecapGlobalRepas");
    c.Caption = QStringLiteral("Statistique Globale des repas");
    c.Action = [](TFrmMain &main) {
        if (!VersionModuleRepasAcceptee())
            return;
        main.DockModuleForm([](QWidget *parent) { return new TFrmRecapGlobalRepas(parent); },
                            kTagRecapGlobalRepas);
        auto *form = qobject_cast<TFrmRecapGlobalRepas *>(main.DockedForm());
        if (!form)
            return;
        // The year has to be set before show(), whose event builds the tree. A window already
        // visible gets no such event and is rebuilt directly.
        form->Initialise(main.Ecole());
        if (form->isVisible())
            form->BuildRecap();
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
