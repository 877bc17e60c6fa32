/*
 * Lists the remediations found between two dates as a tree of checkable nodes and prints the
 * ticked ones. ConstruitListe is the centre: FormShow and both date fields lead to it, and it
 * refills m_arbre, the data, and tvRemediation, its view. Items are created in the order of the
 * nodes, so ticks are later matched to nodes by position and the two trees must keep the same
 * shape. Ticks made by the user stay in the widget until ArbreCoche merges them into a copy of
 * m_arbre for Imprime. SetEcole has to come before FormShow, or the list stays empty.
 */
#include "pedagogy/ui/Frm_Recapitulatif_Remediation.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "shell/Frm_State.h"
#include "shell/WindowMessages.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The node an item shows: its path of child indexes from the top.
constexpr int kRoleCheminRecap = Qt::UserRole + 1;

// Recursive: a null parent makes top-level items, and the children of a node go under the item
// just made. The path is passed by value, so a call extends its own copy: the second child of the
// first top node gets {0, 1}.
void AjouteItemsRecap(QTreeWidget *arbre, QTreeWidgetItem *parent, const QList<TNoeudRecap> &noeuds,
                      QList<int> chemin)
{
    for (int i = 0; i < noeuds.size(); ++i) {
        const TNoeudRecap &n = noeuds.at(i);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(arbre);
        item->setText(0, n.Texte);
        item->setText(1, n.Classe);
        item->setText(2, n.Remarques);
        QList<int> c = chemin;
        c << i;
        item->setData(0, kRoleCheminRecap, QVariant::fromValue(c));
        // A node that is not checkable gets no check state at all. The select buttons and the
        // click handler rely on this when they test CheckStateRole with isValid().
        if (n.Cochable)
            item->setCheckState(0, n.Coche ? Qt::Checked : Qt::Unchecked);
        AjouteItemsRecap(arbre, item, n.Enfants, c);
    }
}

// Walks items and nodes side by side, pairing them by index and stopping at the shorter of the
// two. A node without a box keeps its Coche value, but its children are still visited.
void LitCochesRecap(const QTreeWidgetItem *item, QList<TNoeudRecap> &noeuds)
{
    for (int i = 0; i < item->childCount() && i < noeuds.size(); ++i) {
        const QTreeWidgetItem *enfant = item->child(i);
        TNoeudRecap &n = noeuds[i];
        if (n.Cochable)
            n.Coche = enfant->checkState(0) == Qt::Checked;
        LitCochesRecap(enfant, n.Enfants);
    }
}

// clone() copies an item with its whole subtree, so one loop over the first level is enough. The
// target takes ownership of the copies.
void CopieItemRecap(const QTreeWidgetItem *source, QTreeWidgetItem *cible)
{
    for (int i = 0; i < source->childCount(); ++i) {
        QTreeWidgetItem *copie = source->child(i)->clone();
        cible->addChild(copie);
    }
}

} // namespace

// Sets up the widgets first and connects the signals last. No list is built here, since the school
// is not known yet; FormShow does that.
TFrmRecapitulatifRemediation::TFrmRecapitulatifRemediation(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecapitulatifRemediation"));
    setWindowTitle(QStringLiteral("Récapitulatif des remédiations"));
    auto *racine = new QVBoxLayout(this);
    pcRecap = new QTabWidget(this);
    pcRecap->setObjectName(QStringLiteral("pcRecap"));
    racine->addWidget(pcRecap);
    auto *onglet = new QWidget(pcRecap);
    pcRecap->addTab(onglet, QStringLiteral("Remédiations en cours"));
    auto *colonne = new QVBoxLayout(onglet);

    auto *barre = new QHBoxLayout;
    barre->addWidget(
        new QLabel(QStringLiteral("Liste des remédiations pour les conseils de classe du"), onglet));
    dtpDateDebut = new QDateEdit(onglet);
    dtpDateDebut->setObjectName(QStringLiteral("dtpDateDebut"));
    dtpDateDebut->setCalendarPopup(true);
    dtpDateDebut->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    barre->addWidget(dtpDateDebut);
    barre->addWidget(new QLabel(QStringLiteral("au"), onglet));
    dtpDateFin = new QDateEdit(onglet);
    dtpDateFin->setObjectName(QStringLiteral("dtpDateFin"));
    dtpDateFin->setCalendarPopup(true);
    dtpDateFin->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    barre->addWidget(dtpDateFin);
    barre->addStretch(1);
    sbtnSelectAll = new QToolButton(onglet);
    sbtnSelectAll->setObjectName(QStringLiteral("sbtnSelectAll"));
    sbtnSelectAll->setText(QStringLiteral("Tous sélectionner"));
    sbtnSelectNone = new QToolButton(onglet);
    sbtnSelectNone->setObjectName(QStringLiteral("sbtnSelectNone"));
    sbtnSelectNone->setText(QStringLiteral("Ne rien sélectionner"));
    barre->addWidget(sbtnSelectAll);
    barre->addWidget(sbtnSelectNone);
    colonne->addLayout(barre);

    const QStringList titres = {QStringLiteral("Remédiations + Nom élève"), QStringLiteral("Classe"),
                                QStringLiteral("Remarques")};
    tvRemediation = new QTreeWidget(onglet);
    tvRemediation->setObjectName(QStringLiteral("tvRemediation"));
    tvRemediation->setHeaderLabels(titres);
    tvRemediation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvRemediation->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvRemediation->header()->resizeSection(0, 280);
    tvRemediation->header()->resizeSection(1, 90);
    colonne->addWidget(tvRemediation, 1);
    // Stays hidden: it holds a second copy of the list, filled by CopieVersImpression.
    tvPrint = new QTreeWidget(onglet);
    tvPrint->setObjectName(QStringLiteral("tvPrint"));
    tvPrint->setHeaderLabels(titres);
    tvPrint->hide();

    // A date picked in the calendar or typed rebuilds the list.
    connect(dtpDateDebut, &QDateEdit::dateChanged, this, &TFrmRecapitulatifRemediation::dtpDateDebutCloseUp);
    connect(dtpDateFin, &QDateEdit::dateChanged, this, &TFrmRecapitulatifRemediation::dtpDateFinCloseUp);
    connect(sbtnSelectAll, &QToolButton::clicked, this, &TFrmRecapitulatifRemediation::sbtnSelectAllClick);
    connect(sbtnSelectNone, &QToolButton::clicked, this, &TFrmRecapitulatifRemediation::sbtnSelectNoneClick);
    // itemChanged is sent for text as well as ticks, and for changes made by code as well as by
    // the user. The boxes are in column 0, so other columns are ignored, and code that changes
    // many items blocks the signal.
    connect(tvRemediation, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int colonne) {
        if (colonne == 0)
            tvRemediationCheckClick(item);
    });
}

TFrmRecapitulatifRemediation::~TFrmRecapitulatifRemediation() = default;

// Starts with both dates on today, so the first list covers a single day.
void TFrmRecapitulatifRemediation::FormShow()
{
    const QDate aujourdhui = Clock::Today().ToDate();
    {
        // Without the blockers, a setDate that changes the date would send dateChanged and build
        // the list, up to three times in all instead of once.
        const QSignalBlocker a(dtpDateDebut), b(dtpDateFin);
        dtpDateDebut->setDate(aujourdhui);
        dtpDateFin->setDate(aujourdhui);
    }
    ConstruitListe();
}

// Empties the data and both views together, so no item is left without its node. FormShow fills
// them again.
void TFrmRecapitulatifRemediation::FormClose()
{
    tvRemediation->clear();
    tvPrint->clear();
    m_arbre.clear();
}

void TFrmRecapitulatifRemediation::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TFrmRecapitulatifRemediation::dtpDateDebutCloseUp()
{
    ConstruitListe();
}

void TFrmRecapitulatifRemediation::dtpDateFinCloseUp()
{
    ConstruitListe();
}

// Empties everything first, so that a missing school or a failed search leaves an empty list and
// not the rows of the former dates.
void TFrmRecapitulatifRemediation::ConstruitListe()
{
    tvRemediation->clear();
    tvPrint->clear();
    m_arbre.clear();
    if (!m_ecole)
        return;
    // Created at the first progress step that is painted, so a search that reports no progress
    // opens no window.
    std::unique_ptr<TFrmState> etat;
    // Lets through positions 1, 51, 101 and so on, plus the last one: with a maximum of 120 the
    // window is updated at 1, 51, 101 and 120. Reaching the maximum also closes it. The lambda
    // holds etat by reference, so it is valid only during this call.
    auto progression = [this, &etat](int position, int maximum, const QString &nom) {
        // Painting each row would cost more than reading it.
        if (position != maximum && position % 50 != 1)
            return;
        if (!etat) {
            etat = std::make_unique<TFrmState>(this);
            etat->setWindowTitle(QStringLiteral("Recherche des élèves"));
            etat->SetMessages(QStringLiteral("Création de la liste des élèves"),
                              QStringLiteral("Veuillez patienter..."));
            etat->show();
        }
        etat->SetProgress(position, maximum, nom);
        if (position >= maximum)
            etat.reset();
    };
    try {
        m_arbre = ConstruitRecapitulatif(*m_ecole, TDateTime::FromDate(dtpDateDebut->date()),
                                         TDateTime::FromDate(dtpDateFin->date()), progression);
    } catch (const Exception &e) {
        // The progress window is closed before the message is shown, as an exception can arrive
        // before the last position has closed it.
        etat.reset();
        ShowError(e.Message());
        return;
    }
    // Filling the tree sets ticks and texts, which would send itemChanged and run the click
    // handler on rows still being built. Only the signals of the widget are blocked; its model
    // still updates the display.
    const QSignalBlocker bloque(tvRemediation);
    AjouteItemsRecap(tvRemediation, nullptr, m_arbre, {});
    // Copied before the loop below flattens the remarks. m_arbre is not touched by that loop
    // either, and the report is built from its nodes.
    CopieVersImpression();
    // Remarks are shown on one line; the printout keeps their breaks.
    QTreeWidgetItemIterator it(tvRemediation);
    for (; *it; ++it) {
        QString remarque = (*it)->text(2);
        // The pair goes first so that it gives one space: "a\r\nb" becomes "a b", where replacing
        // the single characters first would leave two.
        remarque.replace(QLatin1String("\r\n"), QLatin1String(" "))
            .replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        (*it)->setText(2, remarque);
    }
    tvRemediation->expandAll();
}

// Clears the copy before refilling it, or the rows would pile up at the next call. The ticks of
// the moment are copied too.
void TFrmRecapitulatifRemediation::CopieVersImpression()
{
    tvPrint->clear();
    CopieItemRecap(tvRemediation->invisibleRootItem(), tvPrint->invisibleRootItem());
}

// The iterator reaches the items of every level by itself, so the signal is blocked: the handler
// that passes a tick down to the children has nothing to add.
void TFrmRecapitulatifRemediation::sbtnSelectAllClick()
{
    const QSignalBlocker bloque(tvRemediation);
    QTreeWidgetItemIterator it(tvRemediation);
    for (; *it; ++it)
        if ((*it)->flags() & Qt::ItemIsUserCheckable && (*it)->data(0, Qt::CheckStateRole).isValid())
            (*it)->setCheckState(0, Qt::Checked);
}

// Rows without a box are skipped, since setCheckState would give them one.
void TFrmRecapitulatifRemediation::sbtnSelectNoneClick()
{
    const QSignalBlocker bloque(tvRemediation);
    QTreeWidgetItemIterator it(tvRemediation);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::CheckStateRole).isValid())
            (*it)->setCheckState(0, Qt::Unchecked);
}

// Acts on top-level rows only. Setting a child sends itemChanged again and comes back here, where
// m_cocheEnCours ends the call at once: a type with three pupils causes three such short calls.
// Ticking or unticking a child leaves its parent as it is.
void TFrmRecapitulatifRemediation::tvRemediationCheckClick(QTreeWidgetItem *item)
{
    if (m_cocheEnCours || !item || item->parent() || !item->data(0, Qt::CheckStateRole).isValid())
        return;
    // A type's box gives its state to its direct children only.
    m_cocheEnCours = true;
    const Qt::CheckState etat = item->checkState(0);
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->data(0, Qt::CheckStateRole).isValid())
            item->child(i)->setCheckState(0, etat);
    m_cocheEnCours = false;
}

// Works on a copy, so m_arbre keeps the ticks it was built with. The top level is read here and
// the levels below by LitCochesRecap, with the same pairing by position.
QList<TNoeudRecap> TFrmRecapitulatifRemediation::ArbreCoche() const
{
    QList<TNoeudRecap> arbre = m_arbre;
    const QTreeWidgetItem *racine = tvRemediation->invisibleRootItem();
    for (int i = 0; i < racine->childCount() && i < arbre.size(); ++i) {
        TNoeudRecap &n = arbre[i];
        if (n.Cochable)
            n.Coche = racine->child(i)->checkState(0) == Qt::Checked;
        LitCochesRecap(racine->child(i), n.Enfants);
    }
    return arbre;
}

// Reads the ticks, stops with a warning if there are none, then turns the nodes into a tree for
// the report. Otherwise the result is that of ShowReport.
bool TFrmRecapitulatifRemediation::Imprime()
{
    const QList<TNoeudRecap> arbre = ArbreCoche();
    if (!AuMoinsUnCoche(arbre)) {
        ShowWarning(QStringLiteral("Veuillez cocher une ou plusieurs cases dans la liste des remédiations."));
        return false;
    }
    CopieVersImpression();
    // Declared before rapport, which receives its address: locals are destroyed in reverse order,
    // so the data outlives the report.
    QTreeWidget donnees;
    const QList<TNoeudDocument> noeuds = DonneesImpressionRecap(arbre);
    // A std::function because the lambda has to call itself, which it does through the captured
    // reference. The item made for a node becomes the parent of its Enfants.
    std::function<void(QTreeWidgetItem *, const QList<TNoeudDocument> &)> ajoute =
        [&donnees, &ajoute](QTreeWidgetItem *parent, const QList<TNoeudDocument> &liste) {
            for (const TNoeudDocument &n : liste)
                ajoute(AddReportItem(&donnees, parent, n.Texte, n.Champs), n.Enfants);
        };
    ajoute(nullptr, noeuds);
    TRapport rapport(QStringLiteral("Récapitulatif des remédiations"),
                     ModelePedagogie(QStringLiteral("RepRecapRemediation")), &donnees);
    rapport.Report().SetTitle(QStringLiteral("Récapitulatif des remédiations"));
    rapport.SetVariable(QStringLiteral("AnneeScolaire"),
                        m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    rapport.SetVariable(QStringLiteral("NomEcoleOfficiel"), GlobalParams.NOM_ECOLE);
    rapport.SetVariable(QStringLiteral("DATEDEBUT"),
                        FormatDateShort(TDateTime::FromDate(dtpDateDebut->date())));
    rapport.SetVariable(QStringLiteral("DATEFIN"), FormatDateShort(TDateTime::FromDate(dtpDateFin->date())));
    return rapport.ShowReport();
}

// The cast gives null for events of another class, which go on to the base class. The result of
// Imprime is not needed, as it shows its own warning.
void TFrmRecapitulatifRemediation::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (message && message->Message() == MSG_IMPRESSION) {
        Imprime();
        return;
    }
    QWidget::customEvent(event);
}
