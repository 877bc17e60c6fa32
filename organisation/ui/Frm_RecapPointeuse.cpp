/*
 * Lists the clockings of a period in a two-level tree, one root per staff member, and shows the
 * worked time of the selected member below it. SetEcole must come before FormShow, which loads the
 * year's clockings, sets both dates to today, fills the type list and calls ChargeArbre. The load
 * handles pending events after each row it adds, so closing the window can interrupt it;
 * m_fermeture carries that signal. Sorting is done by hand: an event filter on the header records
 * the column on press, and on release flips the direction and reorders the tree.
 */
#include "organisation/ui/Frm_RecapPointeuse.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "organisation/Class_PersonnelPointeuse.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kRecapPersonnel = Qt::UserRole; // the member a row carries
constexpr int kRecapEtat = Qt::UserRole + 1;  // state image
constexpr int kRecapTypeId = Qt::UserRole;    // group id of a cmbPersonnelType entry

// The row filter and the detail panel both convert the picked dates here, so they work on the same
// kind of day value.
TDateTime RecapJour(const QDateEdit *edit)
{
    return TDateTime::FromDate(edit->date());
}

// Sets the number ImageEtat returns and the visible icon together, so the two can't disagree.
// Marking a row twice does no harm.
void RecapMarqueOuverte(QTreeWidgetItem *item)
{
    item->setData(0, kRecapEtat, TFrmRecapPointeuse::kImagePaireOuverte);
    item->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
}
} // namespace

TFrmRecapPointeuse::TFrmRecapPointeuse(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecapPointeuse"));
    setWindowTitle(QStringLiteral("Récapitulatif des pointages"));

    auto *barre = new QHBoxLayout;
    barre->addWidget(new QLabel(QStringLiteral("Récapitulatif du:"), this));
    dtpDebut = new QDateEdit(this);
    dtpDebut->setObjectName(QStringLiteral("dtpDebut"));
    dtpDebut->setCalendarPopup(true);
    dtpDebut->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    barre->addWidget(dtpDebut);
    barre->addWidget(new QLabel(QStringLiteral("au"), this));
    dtpFin = new QDateEdit(this);
    dtpFin->setObjectName(QStringLiteral("dtpFin"));
    dtpFin->setCalendarPopup(true);
    dtpFin->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    barre->addWidget(dtpFin);
    cmbPersonnelType = new QComboBox(this);
    cmbPersonnelType->setObjectName(QStringLiteral("cmbPersonnelType"));
    cmbPersonnelType->setMinimumWidth(200);
    barre->addWidget(cmbPersonnelType);
    btnRefresh = new QPushButton(QStringLiteral("Actualiser la liste"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    barre->addWidget(btnRefresh);
    barre->addStretch(1);

    pcRecap = new QTabWidget(this);
    pcRecap->setObjectName(QStringLiteral("pcRecap"));
    auto *onglet = new QWidget(pcRecap);
    auto *ongletLayout = new QVBoxLayout(onglet);
    tvRecap = new QTreeWidget(onglet);
    tvRecap->setObjectName(QStringLiteral("tvRecap"));
    tvRecap->setColumnCount(colNombre);
    tvRecap->setHeaderLabels({QStringLiteral("Nom et prénom"), QStringLiteral("Type personnel"),
                              QStringLiteral("Date pointage"), QStringLiteral("Heure début"),
                              QStringLiteral("Heure fin"), QStringLiteral("Total du jour"), QString()});
    // One width per column, in column order, matching the seven header labels above.
    const int largeurs[colNombre] = {220, 160, 170, 90, 90, 100, 0};
    for (int c = 0; c < colNombre; ++c)
        tvRecap->setColumnWidth(c, largeurs[c]);
    // The hidden column holds the short date that sorting parses; the visible date column shows
    // another format.
    tvRecap->setColumnHidden(colDateCachee, true);
    // Qt's own sorting would compare cells as displayed and reorder rows during the load; Trie
    // sets the order instead.
    tvRecap->setSortingEnabled(false);
    tvRecap->header()->setSectionsClickable(true);
    // Mouse events of a header are delivered to its viewport, so a filter installed on the header
    // itself would miss them.
    tvRecap->header()->viewport()->installEventFilter(this);
    ongletLayout->addWidget(tvRecap);

    pnlDetail = new QWidget(onglet);
    pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
    auto *detail = new QVBoxLayout(pnlDetail);
    auto *ligneTotal = new QHBoxLayout;
    lblTotalTitre = new QLabel(QStringLiteral("Total de temps :"), pnlDetail);
    lblTotal = new QLabel(pnlDetail);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    QFont gras = lblTotal->font();
    gras.setBold(true);
    lblTotal->setFont(gras);
    ligneTotal->addWidget(lblTotalTitre);
    ligneTotal->addWidget(lblTotal);
    ligneTotal->addStretch(1);
    detail->addLayout(ligneTotal);
    lblNom = new QLabel(pnlDetail);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    lblNom->setAlignment(Qt::AlignCenter);
    lblPeriode = new QLabel(pnlDetail);
    lblPeriode->setObjectName(QStringLiteral("lblPeriode"));
    lblPeriode->setAlignment(Qt::AlignCenter);
    detail->addWidget(lblNom);
    detail->addWidget(lblPeriode);
    ongletLayout->addWidget(pnlDetail);
    pcRecap->addTab(onglet, QStringLiteral("Récapitulatif"));

    auto *principal = new QVBoxLayout(this);
    principal->addLayout(barre);
    principal->addWidget(pcRecap, 1);

    // The signals are connected once the widgets are built, so nothing done during construction
    // reaches the slots.
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmRecapPointeuse::btnRefreshClick);
    connect(cmbPersonnelType, &QComboBox::currentIndexChanged, this,
            &TFrmRecapPointeuse::cmbPersonnelTypeChange);
    connect(tvRecap, &QTreeWidget::currentItemChanged, this, &TFrmRecapPointeuse::tvRecapChange);
    connect(dtpDebut, &QDateEdit::dateChanged, this, &TFrmRecapPointeuse::dtpDebutChange);
    connect(dtpFin, &QDateEdit::dateChanged, this, &TFrmRecapPointeuse::dtpFinChange);
}

TFrmRecapPointeuse::~TFrmRecapPointeuse() = default;

// The pointer is kept, so the school must outlive its use here. With null, the type list offers
// just "Tout le monde" and the tree stays empty.
void TFrmRecapPointeuse::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// The pointer was stored as void * and must be read back as exactly that type before the cast. A
// null item, or one without data, gives null.
TPersonnel *TFrmRecapPointeuse::PersonnelDe(const QTreeWidgetItem *item)
{
    return item ? static_cast<TPersonnel *>(item->data(0, kRecapPersonnel).value<void *>()) : nullptr;
}

// Returns 0 for a null item and for a row that was not flagged.
int TFrmRecapPointeuse::ImageEtat(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kRecapEtat).toInt() : 0;
}

void TFrmRecapPointeuse::FormShow()
{
    // Must be reset before the load; left true by an earlier close, it would stop ChargeArbre
    // after its first row.
    m_fermeture = false;
    pnlDetail->hide();
    // Replaces the clockings of an earlier showing, so each showing starts from a new object for
    // the current year.
    m_pointages = std::make_unique<TPersonnelsPointeuses>(GlobalParams.ANNEE);
    const QDate aujourdhui = Clock::Today().ToDate();
    dtpDebut->setDate(aujourdhui);
    dtpFin->setDate(aujourdhui);
    m_typeFiltre = 0;
    // Adding the first entry to an empty combo box changes its current index and emits the signal.
    // The flag keeps that from starting a load before the list is complete; the single load
    // follows at the end.
    m_remplissageTypes = true;
    cmbPersonnelType->clear();
    cmbPersonnelType->addItem(QStringLiteral("Tout le monde"), 0);
    if (TPersonnelsTypes *types = m_ecole ? m_ecole->GetPersonnelsTypes() : nullptr)
        for (int i = 0; i < types->Count(); ++i)
            cmbPersonnelType->addItem(types->GetItem(i)->LIBELLE, types->GetItem(i)->Id);
    cmbPersonnelType->setCurrentIndex(0);
    m_remplissageTypes = false;
    ChargeArbre();
}

void TFrmRecapPointeuse::FormClose()
{
    // An ongoing load sees this between two rows and stops.
    m_fermeture = true;
    // Frees the clockings even while a load is running: after handling events, ChargeArbre tests
    // m_fermeture before it touches them again.
    m_pointages.reset();
}

void TFrmRecapPointeuse::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TFrmRecapPointeuse::btnRefreshClick()
{
    ChargeArbre();
}

void TFrmRecapPointeuse::cmbPersonnelTypeChange()
{
    if (m_remplissageTypes)
        return;
    // kRecapTypeId is Qt::UserRole, the role under which addItem stores its data. The entry "Tout
    // le monde" holds 0, which ChargeArbre takes as no filter.
    m_typeFiltre = cmbPersonnelType->currentData(kRecapTypeId).toInt();
    ChargeArbre();
}

// Picking a date does not reload the tree; btnRefreshClick does, so both dates can be set before
// one load.
void TFrmRecapPointeuse::dtpDebutChange() {}
void TFrmRecapPointeuse::dtpFinChange() {}

// Makes a single pass over the clockings. A member's first accepted clocking becomes the root and
// shows its own times; later ones become its children. Three clockings of one member thus give one
// root with two children, not a separate heading with three.
void TFrmRecapPointeuse::ChargeArbre()
{
    pnlDetail->hide();
    // Cleared before the early returns, so a load that can't run leaves an empty tree rather than
    // old rows.
    tvRecap->clear();
    if (!m_pointages || !m_ecole)
        return;
    TPersonnels *personnels = m_ecole->GetPersonnels();
    TPersonnelsTypes *types = m_ecole->GetPersonnelsTypes();
    if (!personnels)
        return;
    const double debut = RecapJour(dtpDebut).Value();
    const double fin = RecapJour(dtpFin).Value();
    // The member's first row, found once instead of by a walk of the tree.
    QHash<const TPersonnel *, QTreeWidgetItem *> racines;
    // Handling events may delete the form itself; this pointer then turns null, which a plain this
    // would not show.
    QPointer<TFrmRecapPointeuse> vivant(this);
    for (int i = 0; m_pointages && i < m_pointages->Count(); ++i) {
        const TPersonnelPointeuse *p = m_pointages->GetItem(i);
        const double jour = p->DATE_POINTAGE.Value();
        // Both ends are included, so equal dates select one day. A start after the end selects
        // nothing.
        if (jour < debut || jour > fin)
            continue;
        // A clocking whose member is not found in the staff list is skipped.
        TPersonnel *membre = personnels->GetById(p->PERSONNEL_ID);
        if (!membre)
            continue;
        if (m_typeFiltre != 0 && membre->TypePersonnel != m_typeFiltre)
            continue;
        QTreeWidgetItem *racine = racines.value(membre, nullptr);
        auto *ligne = racine ? new QTreeWidgetItem(racine) : new QTreeWidgetItem(tvRecap);
        // Children carry the member too, so selecting any row of a group leads to the same
        // details.
        ligne->setData(0, kRecapPersonnel, QVariant::fromValue<void *>(membre));
        if (!racine) {
            racines.insert(membre, ligne);
            ligne->setText(colNom, membre->Nom + QLatin1Char(' ') + membre->Prenom);
            // Name and type are written on the root alone. An unknown type leaves the cell blank.
            const TPersonnelType *type = types ? types->FindById(membre->TypePersonnel) : nullptr;
            ligne->setText(colType, type ? type->LIBELLE : QString());
        }
        ligne->setText(colDate, FormatDayMonth(p->DATE_POINTAGE));
        ligne->setText(colDateCachee, FormatDateShort(p->DATE_POINTAGE));
        if (!p->TIME_DEBUT.IsZero())
            ligne->setText(colDebut, FormatTimeShort(p->TIME_DEBUT));
        if (!p->TIME_FIN.IsZero())
            ligne->setText(colFin, FormatTimeShort(p->TIME_FIN));
        if (!p->IsCounted()) {
            // Open, or closed without a start: no total, the row and its root flagged.
            RecapMarqueOuverte(ligne);
            if (racine)
                RecapMarqueOuverte(racine);
        } else {
            // The total is asked for by member and day, not by clocking, so two counted rows of
            // one member on the same day show the same figure.
            ligne->setText(colTotal, FormatDureeTravail(m_pointages->SumWorkedTime(
                                         membre->Id, p->DATE_POINTAGE, p->DATE_POINTAGE)));
        }
        QCoreApplication::processEvents();
        // The order of the tests matters: m_fermeture is a member and can't be read once the form
        // is gone. Returning here also avoids the clockings FormClose has freed.
        if (!vivant || m_fermeture)
            return;
    }
    tvRecap->expandAll();
}

// Runs when the current row changes, by click, by keyboard or by Trie restoring it. Without a
// member or loaded clockings, the panel is left as it is.
void TFrmRecapPointeuse::tvRecapChange()
{
    QTreeWidgetItem *item = tvRecap->currentItem();
    TPersonnel *membre = PersonnelDe(item);
    if (!membre || !m_pointages)
        return;
    pnlDetail->show();
    const TDateTime debut = RecapJour(dtpDebut);
    const TDateTime fin = RecapJour(dtpFin);
    lblTotal->setText(FormatDureeTravail(m_pointages->SumWorkedTime(membre->Id, debut, fin)));
    lblNom->setText(membre->Nom + QLatin1Char(' ') + membre->Prenom);
    // Equal dates give the "Le" form with one date, different ones "Du ... au ...". The QString
    // conversions give both branches the same type, which string concatenation may not do by
    // itself.
    lblPeriode->setText(debut.Value() != fin.Value()
                            ? QString(QStringLiteral("Du ") + FormatDateShort(debut) +
                                      QStringLiteral(" au ") + FormatDateShort(fin))
                            : QString(QStringLiteral("Le ") + FormatDateShort(debut)));
}

// Dates are parsed back to numbers, since as text 02/03 would come before 15/01. Text that can't
// be parsed counts as a default TDateTime. Other columns, times and totals included, are compared
// as text.
int TFrmRecapPointeuse::tvRecapCompare(const QTreeWidgetItem *a, const QTreeWidgetItem *b) const
{
    if (m_colonneTri == colDateCachee)
        return CompareFloatOrder(m_ascendant, StrToDateDefault(a->text(colDateCachee), TDateTime()).Value(),
                                 StrToDateDefault(b->text(colDateCachee), TDateTime()).Value());
    return CompareTextOrder(m_ascendant, a->text(m_colonneTri), b->text(m_colonneTri));
}

// Just records the column; the sort waits for the release. A press on the visible date is
// redirected to the hidden one, which tvRecapCompare knows how to parse.
void TFrmRecapPointeuse::tvRecapMouseDown(int x, int y)
{
    int colonne = TreeGridHeaderColumnAt(tvRecap, x, y);
    if (colonne == colDate)
        colonne = colDateCachee;
    m_colonneTri = colonne;
}

void TFrmRecapPointeuse::tvRecapMouseUp()
{
    // The direction flips at each release, whichever column was pressed, so a change of column
    // does not reset it.
    m_ascendant = !m_ascendant;
    Trie();
}

void TFrmRecapPointeuse::Trie()
{
    // "Nom et prénom" is not sortable: the rows stay in load order.
    if (m_colonneTri == colNom)
        return;
    // Sorts one level and returns it. The sort is stable, so equal rows keep their previous order.
    auto trieNiveau = [this](QList<QTreeWidgetItem *> items) {
        std::stable_sort(
            items.begin(), items.end(),
            [this](const QTreeWidgetItem *a, const QTreeWidgetItem *b) { return tvRecapCompare(a, b) < 0; });
        return items;
    };
    // Rows are moved, not deleted, so this pointer stays valid while they are out of the tree.
    QTreeWidgetItem *courant = tvRecap->currentItem();
    QList<QTreeWidgetItem *> racines;
    // Taking a row out passes its ownership to this code, so every one must be put back below.
    // Children are sorted within their root, and roots by their own cells.
    while (tvRecap->topLevelItemCount() > 0)
        racines << tvRecap->takeTopLevelItem(0);
    for (QTreeWidgetItem *racine : racines) {
        QList<QTreeWidgetItem *> enfants = racine->takeChildren();
        racine->addChildren(trieNiveau(enfants));
    }
    tvRecap->addTopLevelItems(trieNiveau(racines));
    // Removed rows lose their expanded state and the current row, so both are restored after the
    // insertion.
    tvRecap->expandAll();
    if (courant)
        tvRecap->setCurrentItem(courant);
}

bool TFrmRecapPointeuse::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvRecap->header()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *souris = static_cast<QMouseEvent *>(event);
            const QPoint p = souris->position().toPoint();
            // Adds the scroll offset to get a position in the whole header: with 100 pixels
            // scrolled away, a press at 50 becomes 150.
            tvRecapMouseDown(p.x() + tvRecap->header()->offset(), p.y());
            // Returning true consumes the event, so the header's own handling of presses and
            // releases does not run.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            tvRecapMouseUp();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterRecapPointeuseCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Personnel")));
    command.ObjectName = QStringLiteral("btnModulePointage");
    command.Caption = QStringLiteral("Module de pointage");
    // Read through a function, so the setting is looked up when visibility is asked for, not at
    // registration.
    command.Visible = [](const TFrmMain &) { return GlobalParams.POINTEUSE; };
    command.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmRecapPointeuse(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmRecapPointeuse *>(main.DockedForm());
        if (!form)
            return;
        // Must precede FormShow, which reads the staff types and loads the tree from this school.
        form->SetEcole(main.Ecole());
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
