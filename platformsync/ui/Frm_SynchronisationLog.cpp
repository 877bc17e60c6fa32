/*
 * Lists the synchronisation log in a seven-column tree. OuvreLog opens the log from a starting
 * date, Remplit turns its lines into rows, and a click on a header reorders the rows already shown
 * without reading the log again. Each show refills the list and resets the sort state; closing
 * drops the log, which Remplit reopens when needed. A window message reopens and refills at any
 * time.
 */
#include "platformsync/ui/Frm_SynchronisationLog.h"

#include "model/school/ui/ImagesPartagees.h"
#include "platformsync/SynchroLog.h"
#include "shell/WindowMessages.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// One width per column, in the order of the header labels; the constructor's loop reads seven of
// them.
constexpr int kHistoriqueLargeurs[] = {150, 170, 150, 300, 125, 125, 125};
// Only the first four columns reorder the rows.
constexpr int kHistoriqueColonnesTriees = 4;
constexpr int kHistoriqueJours = 90;
} // namespace

TFrmSynchronisationLog::TFrmSynchronisationLog(QWidget *parent)
    : QWidget(parent), Image1(new QLabel(this)), lstLog(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FrmSynchronisationLog"));
    setWindowTitle(QStringLiteral("Historique des synchronisations"));
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setText(QStringLiteral("Historique des synchronisations"));
    QFont titre = Image1->font();
    titre.setPointSizeF(titre.pointSizeF() * 1.5);
    titre.setBold(true);
    Image1->setFont(titre);

    lstLog->setObjectName(QStringLiteral("lstLog"));
    lstLog->setColumnCount(7);
    lstLog->setHeaderLabels({QStringLiteral("Date et heure"), QStringLiteral("Module"),
                             QStringLiteral("Evenement"), QStringLiteral("Remarque"),
                             QStringLiteral("Nom de l'utilisateur"), QStringLiteral("Version d'Quio"),
                             QStringLiteral("Nom de l'ordinateur")});
    for (int i = 0; i < 7; ++i)
        lstLog->setColumnWidth(i, kHistoriqueLargeurs[i]);
    lstLog->setRootIsDecorated(false);
    lstLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own sorting stays off: lstLogColumnClick orders the rows, and both together would fight
    // over them.
    lstLog->setSortingEnabled(false);
    lstLog->header()->setSectionsClickable(true);
    connect(lstLog->header(), &QHeaderView::sectionClicked, this, &TFrmSynchronisationLog::lstLogColumnClick);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Image1);
    layout->addWidget(lstLog);

    OuvreLog();
    // From here on window messages reach customEvent.
    RegisterMessageReceiver(this);
}

TFrmSynchronisationLog::~TFrmSynchronisationLog() = default;

int TFrmSynchronisationLog::ImageStatut(int statut)
{
    // 0 gives image 12, the values 4, 6 and 7 give 13, and anything else, unknown values included,
    // gives 14.
    switch (statut) {
    case 0:
        return 12;
    case 4:
    case 6:
    case 7:
        return 13;
    default:
        return 14;
    }
}

QString TFrmSynchronisationLog::TexteStatut(int statut)
{
    // Only the low seven bits choose the name: 132 (0x84) is named like 4.
    return NomStatutSynchro(statut & 0x7F);
}

void TFrmSynchronisationLog::OuvreLog()
{
    // The starting date is fixed at opening, so a log kept open past midnight still starts from
    // the earlier day. Assigning frees the previous log.
    m_log =
        std::make_unique<TSynchroLog>(TDateTime::FromDate(QDate::currentDate().addDays(-kHistoriqueJours)));
}

void TFrmSynchronisationLog::Remplit()
{
    // closeEvent released the log, so a window shown again has to reopen it.
    if (!m_log)
        OuvreLog();
    lstLog->clear();
    const QList<QIcon> &images = imgQuio16();
    QList<QTreeWidgetItem *> items;
    for (const TLigneSynchroLog &l : m_log->GetLignes()) {
        auto *item = new QTreeWidgetItem({l.DateTexte, l.NomModule, TexteStatut(l.Statut), l.Message,
                                          l.NomUtilisateur, l.Version, l.NomPc});
        const int image = ImageStatut(l.Statut);
        item->setIcon(0, images.value(image));
        // Keeps the image number with the row, as an icon cannot be asked for it.
        item->setData(0, Qt::UserRole, image);
        items << item;
    }
    lstLog->addTopLevelItems(items);
}

void TFrmSynchronisationLog::lstLogColumnClick(int colonne)
{
    // A second click on the same column reverses the order; another column starts descending.
    // After a show the state is column 0 descending, so a first click on the date sorts ascending.
    m_descendant = colonne == m_colonneTri ? !m_descendant : true;
    m_colonneTri = colonne;
    if (colonne >= kHistoriqueColonnesTriees)
        return;
    QList<QTreeWidgetItem *> items;
    // takeTopLevelItem hands over ownership without deleting, so icons and data survive the move;
    // clear() would destroy the rows.
    while (lstLog->topLevelItemCount() > 0)
        items << lstLog->takeTopLevelItem(0);
    // The displayed texts, dates included, as the user's locale compares them.
    const bool descendant = m_descendant;
    // Stable, so equal rows keep their order: sorting by date, then by module, leaves the dates
    // ordered within each module.
    std::stable_sort(items.begin(), items.end(),
                     [colonne, descendant](QTreeWidgetItem *a, QTreeWidgetItem *b) {
                         const int c = QString::localeAwareCompare(a->text(colonne), b->text(colonne));
                         return descendant ? c > 0 : c < 0;
                     });
    lstLog->addTopLevelItems(items);
}

void TFrmSynchronisationLog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_colonneTri = 0;
    m_descendant = true;
    Remplit();
}

void TFrmSynchronisationLog::closeEvent(QCloseEvent *event)
{
    m_log.reset();
    QWidget::closeEvent(event);
}

void TFrmSynchronisationLog::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_BULLETINS_MODIFIES)) {
        // Reopens before filling, which also moves the starting date to today's.
        OuvreLog();
        Remplit();
        return;
    }
    QWidget::customEvent(event);
}
