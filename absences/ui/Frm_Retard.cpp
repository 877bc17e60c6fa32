/*
 * Shows the late arrivals of a period in a tree, either one row per late arrival or one row per
 * pupil with a count, beside a panel on the selected pupil. The two dates and the menu ticks drive
 * Charge, which picks LoadDetail or LoadTotal; both empty the view, refresh the pupils due a
 * sanction, then build the rows. Rows keep a pupil's id, and later steps look the pupil up in
 * m_ecole, so SetEcole has to come before FormShow. m_chargement silences selection and date
 * handlers while the code itself changes the widgets. Messages from the main window start printing
 * or a reload for another year.
 */
#include "absences/ui/Frm_Retard.h"

#include "absences/Retards.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QActionGroup>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kTagRetard = 0;
constexpr int kLargeurDetailRetard = 182;
// Stored on ColTick in both views. It holds the ELEVE_ID and not a pointer, so selection, report
// and sanction refresh each search the current m_ecole again.
constexpr int kRoleEleveRetard = Qt::UserRole + 11;
// Stored on ColDu, true where the row carries the sanction mark, so the state can be read without
// comparing icons.
constexpr int kRoleDuRetard = Qt::UserRole + 12;

// Values are the tree's column indexes, 0 to 9. A column added or moved here must also be moved in
// the header labels and in the widths of the constructor.
enum ColonneRetard {
    ColTick = 0,
    ColJustifie,
    ColDu,
    ColNom,
    ColClasse,
    ColDate,
    ColPeriode,
    ColHeure,
    ColTel1,
    ColTel2,
};

// The window's three marks: justified (0), unjustified (1), sanction due (2).
QIcon ImageRetard(int index)
{
    // A new pixmap has undefined contents, hence the transparent fill before drawing.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor couleurs[] = {QColor(0x2e, 0x9e, 0x44), QColor(0xd0, 0x32, 0x2b), QColor(0xf0, 0x9a, 0x1a)};
    // The index is used unchecked, so callers must pass 0, 1 or 2.
    g.setBrush(couleurs[index]);
    g.setPen(Qt::NoPen);
    if (index == 2) {
        const QPointF triangle[] = {{8, 1}, {15, 15}, {1, 15}};
        g.drawPolygon(triangle, 3);
        g.setPen(QPen(Qt::white, 2));
        g.drawLine(QPointF(8, 6), QPointF(8, 10));
        g.drawPoint(QPointF(8, 13));
    } else {
        g.drawEllipse(QRectF(2, 2, 12, 12));
    }
    return QIcon(p);
}

// Drops the time of day: the date pickers work on whole days.
QDate VersQDateRetard(TDateTime d)
{
    return d.ToDate();
}

// The result has no time part, so a bound built from a picker stands at midnight of that day.
TDateTime DeQDateRetard(const QDate &d)
{
    return TDateTime::EncodeDate(d.year(), d.month(), d.day());
}

// Creates the button, adds it at the end of the bar and returns it for the caller to keep. The
// order of the calls is therefore the order on screen.
QToolButton *BoutonRetard(QWidget *parent, QHBoxLayout *barre, const char *nom, const QString &texte,
                          const QString &bulle)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setToolTip(bulle);
    barre->addWidget(b);
    return b;
}

// The time is the fractional part of the value: 0.34375 of a day is 8.25 hours and gives "08:15".
// A value with no fraction counts as no time noted and gives an empty text, so exactly midnight is
// shown blank too.
QString TexteHeureRetard(TDateTime heure)
{
    const double fraction = heure.Value() - std::floor(heure.Value());
    if (fraction <= 0)
        return QString();
    return heure.ToTime().toString(QStringLiteral("hh:mm"));
}

// Reads a report layout from the application's resources: "ListeRetard" becomes
// ":/absences/retards/ListeRetard.json". A resource that can't be opened gives an empty array and
// no error.
QByteArray ModeleRetard(const QString &nom)
{
    QFile f(QStringLiteral(":/absences/retards/") + nom + QStringLiteral(".json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Builds the widgets, connects them and leaves an empty view. Nothing is loaded here: the year
// arrives through SetEcole and the dates through FormShow.
TFrmRetard::TFrmRetard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frm_Retard"));
    setWindowTitle(QStringLiteral("Gestionnaire des Arrivées Tardives"));
    auto *racine = new QHBoxLayout(this);
    auto *gauche = new QVBoxLayout;
    racine->addLayout(gauche, 1);

    lblTitre = new QLabel(QStringLiteral("Gestionnaire des Arrivées Tardives"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont grand = lblTitre->font();
    grand.setBold(true);
    grand.setPointSize(grand.pointSize() + 4);
    lblTitre->setFont(grand);
    gauche->addWidget(lblTitre);

    auto *barre = new QHBoxLayout;
    barre->addWidget(new QLabel(QStringLiteral("Liste des arrivées tardives du:"), this));
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    barre->addWidget(DateTimePicker1);
    barre->addWidget(new QLabel(QStringLiteral("au"), this));
    DateTimePicker2 = new QDateEdit(this);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    barre->addWidget(DateTimePicker2);
    for (QDateEdit *d : {DateTimePicker1, DateTimePicker2}) {
        // Must be set before the connections below, since calendarWidget() returns null for an
        // edit without a calendar popup.
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    barre->addSpacing(12);
    btnSelectNone = BoutonRetard(this, barre, "btnSelectNone", QStringLiteral("Aucun"),
                                 QStringLiteral("Ne rien sélectionner"));
    btnSelectAll = BoutonRetard(this, barre, "btnSelectAll", QStringLiteral("Tous"),
                                QStringLiteral("Tout sélectionner"));
    btnAffichage =
        BoutonRetard(this, barre, "btnAffichage", QStringLiteral("Affichage"), QStringLiteral("Affichage"));
    btnFiltre =
        BoutonRetard(this, barre, "btnFiltre", QStringLiteral("Filtre"), QStringLiteral("Filtrer la liste"));
    barre->addStretch();
    gauche->addLayout(barre);

    popMenuAffichage = new QMenu(this);
    popMenuAffichage->setObjectName(QStringLiteral("popMenuAffichage"));
    mnuAffichageDetail =
        popMenuAffichage->addAction(QStringLiteral("Détail des retards de la période choisie"));
    mnuAffichageDetail->setObjectName(QStringLiteral("mnuAffichageDetail"));
    mnuAffichageTotal =
        popMenuAffichage->addAction(QStringLiteral("Total des retards de la période choisie"));
    mnuAffichageTotal->setObjectName(QStringLiteral("mnuAffichageTotal"));
    // The exclusive group keeps one of the two views ticked at a time, which lets VueTotal test a
    // single action.
    auto *groupe = new QActionGroup(this);
    groupe->setExclusive(true);
    for (QAction *a : {mnuAffichageDetail, mnuAffichageTotal}) {
        a->setCheckable(true);
        groupe->addAction(a);
    }
    // Detail is the view at the start, so the first Charge goes to LoadDetail.
    mnuAffichageDetail->setChecked(true);

    popMenuFiltre = new QMenu(this);
    popMenuFiltre->setObjectName(QStringLiteral("popMenuFiltre"));
    mnuJustifie = popMenuFiltre->addAction(QStringLiteral("Cacher les retards justifiés"));
    mnuJustifie->setObjectName(QStringLiteral("mnuJustifie"));
    mnuInjustifie = popMenuFiltre->addAction(QStringLiteral("Cacher les retards injustifiés"));
    mnuInjustifie->setObjectName(QStringLiteral("mnuInjustifie"));
    // The filters stay outside the exclusive group: both may be ticked together, or neither.
    mnuJustifie->setCheckable(true);
    mnuInjustifie->setCheckable(true);

    tgRetard = new QTreeWidget(this);
    tgRetard->setObjectName(QStringLiteral("tgRetard"));
    tgRetard->setRootIsDecorated(false);
    tgRetard->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tgRetard->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One selected row at most, because the panel shows one pupil. The ticks of the first column
    // are separate from this selection.
    tgRetard->setSelectionMode(QAbstractItemView::SingleSelection);
    tgRetard->setHeaderLabels({QString(), QString(), QString(), QStringLiteral("Nom Prénom"),
                               QStringLiteral("Classe"), QStringLiteral("Date"), QStringLiteral("Période"),
                               QStringLiteral("Heure"), QStringLiteral("Tel. Responsable 1"),
                               QStringLiteral("Tel. Responsable 2")});
    // One width per column, in the order of ColonneRetard. The loop bound has to follow the size
    // of this table.
    const int largeurs[] = {24, 24, 24, 200, 90, 80, 60, 55, 120, 120};
    for (int c = 0; c < 10; ++c)
        tgRetard->setColumnWidth(c, largeurs[c]);
    gauche->addWidget(tgRetard, 1);

    auto *comptes = new QHBoxLayout;
    imgRetardJustifie = new QLabel(this);
    imgRetardJustifie->setObjectName(QStringLiteral("imgRetardJustifie"));
    imgRetardJustifie->setPixmap(ImageRetard(0).pixmap(16, 16));
    lblRetardJustifie = new QLabel(this);
    lblRetardJustifie->setObjectName(QStringLiteral("lblRetardJustifie"));
    imgRetardInjustifie = new QLabel(this);
    imgRetardInjustifie->setObjectName(QStringLiteral("imgRetardInjustifie"));
    imgRetardInjustifie->setPixmap(ImageRetard(1).pixmap(16, 16));
    lblRetardInjustifie = new QLabel(this);
    lblRetardInjustifie->setObjectName(QStringLiteral("lblRetardInjustifie"));
    comptes->addWidget(imgRetardJustifie);
    comptes->addWidget(lblRetardJustifie);
    comptes->addSpacing(20);
    comptes->addWidget(imgRetardInjustifie);
    comptes->addWidget(lblRetardInjustifie);
    comptes->addStretch();
    gauche->addLayout(comptes);

    PanDetail = new QFrame(this);
    PanDetail->setObjectName(QStringLiteral("PanDetail"));
    PanDetail->setFrameShape(QFrame::StyledPanel);
    PanDetail->setFixedWidth(kLargeurDetailRetard);
    auto *detail = new QVBoxLayout(PanDetail);
    auto *tete = new QHBoxLayout;
    auto *lblDetails = new QLabel(QStringLiteral("Détails"), PanDetail);
    lblDetails->setObjectName(QStringLiteral("lblDetails"));
    btnSizePanel = new QToolButton(PanDetail);
    btnSizePanel->setObjectName(QStringLiteral("btnSizePanel"));
    btnSizePanel->setText(QStringLiteral(">>"));
    tete->addWidget(lblDetails);
    tete->addStretch();
    tete->addWidget(btnSizePanel);
    detail->addLayout(tete);

    PanInfoEleve = new QFrame(PanDetail);
    PanInfoEleve->setObjectName(QStringLiteral("PanInfoEleve"));
    auto *info = new QVBoxLayout(PanInfoEleve);
    ImagePhoto = new QLabel(QStringLiteral("Pas de photo"), PanInfoEleve);
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    ImagePhoto->setFixedSize(110, 130);
    ImagePhoto->setAlignment(Qt::AlignCenter);
    ImagePhoto->setFrameShape(QFrame::Box);
    info->addWidget(ImagePhoto, 0, Qt::AlignHCenter);
    lblNomEleve = new QLabel(PanInfoEleve);
    lblNomEleve->setObjectName(QStringLiteral("lblNomEleve"));
    QFont gras = lblNomEleve->font();
    gras.setBold(true);
    lblNomEleve->setFont(gras);
    lblPrenom = new QLabel(PanInfoEleve);
    lblPrenom->setObjectName(QStringLiteral("lblPrenom"));
    lblClasse = new QLabel(PanInfoEleve);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    info->addWidget(lblNomEleve);
    info->addWidget(lblPrenom);
    info->addWidget(lblClasse);
    detail->addWidget(PanInfoEleve);

    PanRetardSanction = new QFrame(PanDetail);
    PanRetardSanction->setObjectName(QStringLiteral("PanRetardSanction"));
    auto *sanction = new QVBoxLayout(PanRetardSanction);
    lblTotRetard = new QLabel(PanRetardSanction);
    lblTotRetard->setObjectName(QStringLiteral("lblTotRetard"));
    btnAttribuerSanction = new QPushButton(QStringLiteral("Attribuer une sanction"), PanRetardSanction);
    btnAttribuerSanction->setObjectName(QStringLiteral("btnAttribuerSanction"));
    sanction->addWidget(lblTotRetard);
    sanction->addWidget(btnAttribuerSanction);
    detail->addWidget(PanRetardSanction);
    detail->addStretch();
    racine->addWidget(PanDetail);

    // Shared by the edits and their calendars. A picked day reloads at once, and leaving the field
    // may reload again with the same dates, which only rebuilds the same list.
    auto recharge = [this] {
        if (!m_chargement)
            DateTimePicker1CloseUp();
    };
    for (QDateEdit *d : {DateTimePicker1, DateTimePicker2}) {
        connect(d, &QDateEdit::editingFinished, this, recharge);
        // A day picked in the calendar closes it without ending the editing.
        if (QCalendarWidget *cal = d->calendarWidget())
            connect(cal, &QCalendarWidget::clicked, this, recharge);
    }
    connect(btnSelectAll, &QToolButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnSelectNone, &QToolButton::clicked, this, [this] { btnSelectNoneClick(); });
    connect(btnFiltre, &QToolButton::clicked, this, [this] { btnFiltreClick(); });
    connect(btnAffichage, &QToolButton::clicked, this, [this] { btnAffichageClick(); });
    // Qt ticks the item itself before `triggered`.
    connect(mnuJustifie, &QAction::triggered, this, [this] { Charge(); });
    connect(mnuInjustifie, &QAction::triggered, this, [this] { Charge(); });
    connect(mnuAffichageDetail, &QAction::triggered, this, [this] { LoadDetail(); });
    connect(mnuAffichageTotal, &QAction::triggered, this, [this] { LoadTotal(); });
    connect(btnSizePanel, &QToolButton::clicked, this, [this] { btnSizePanelClick(); });
    // This signal also comes when rows are removed, so ViderVue and closeEvent raise m_chargement
    // around their clear().
    connect(tgRetard, &QTreeWidget::itemSelectionChanged, this, [this] { tgRetardSelectionChanged(); });
    connect(btnAttribuerSanction, &QPushButton::clicked, this, [this] { btnAttribuerSanctionClick(); });
    // Needs the tree, the labels and both panels, so it comes after they are all created.
    ViderVue();
    // Registered last, once every widget a message may touch exists. The destructor undoes it, so
    // no message is sent to a destroyed form.
    RegisterMessageReceiver(this);
}

TFrmRetard::~TFrmRetard()
{
    UnregisterMessageReceiver(this);
}

// Replaces the TRetard along with the year. With a null year m_retard is null too, and both loads
// then stop at an emptied list.
void TFrmRetard::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
    // The list reads the year it shows.
    m_retard = ecole ? std::make_unique<TRetard>(ecole) : nullptr;
}

TDateTime TFrmRetard::Debut() const
{
    return DeQDateRetard(DateTimePicker1->date());
}

TDateTime TFrmRetard::Fin() const
{
    return DeQDateRetard(DateTimePicker2->date());
}

// The menu tick is the only record of the current view, which is why both loads set it themselves.
bool TFrmRetard::VueTotal() const
{
    return mnuAffichageTotal->isChecked();
}

// Puts both dates on today, so the form opens on the late arrivals of that one day. The year has
// to be set before, as the last step loads the list.
void TFrmRetard::FormShow()
{
    // Holds back the date handler while both edits change, so the list is loaded once, by the
    // Charge below, and not with one new and one old date.
    m_chargement = true;
    const QDate aujourdhui = VersQDateRetard(DateOnly(Clock::Now()));
    DateTimePicker1->setDate(aujourdhui);
    DateTimePicker2->setDate(aujourdhui);
    m_chargement = false;
    PanDetail->setFixedWidth(kLargeurDetailRetard);
    // The next load fills it again if it finds rows.
    m_elevesDus.clear();
    Charge();
}

// Common entry after a change of dates, filters or year: it reloads whichever view is ticked.
void TFrmRetard::Charge()
{
    if (VueTotal())
        LoadTotal();
    else
        LoadDetail();
}

void TFrmRetard::DateTimePicker1CloseUp()
{
    Charge();
}

// Hides the panels as well, since the selection they describe goes away with the rows.
void TFrmRetard::ViderVue()
{
    PanInfoEleve->hide();
    PanRetardSanction->hide();
    lblRetardJustifie->clear();
    lblRetardInjustifie->clear();
    // The flag ends at false whatever it was before, so a load must raise it after calling this
    // method, not earlier.
    m_chargement = true;
    tgRetard->clear();
    m_chargement = false;
}

// Icons and texts go together. The counts are shown only after a successful detail load; the total
// view keeps them hidden.
void TFrmRetard::AfficheComptes(bool visible)
{
    for (QLabel *l : {imgRetardJustifie, lblRetardJustifie, imgRetardInjustifie, lblRetardInjustifie})
        l->setVisible(visible);
}

// Builds one row per late arrival between the two dates, with the ticked filters applied by
// ChargeDetailRetards. It first undoes what LoadTotal did to the columns.
void TFrmRetard::LoadDetail()
{
    tgRetard->setColumnHidden(ColDate, false);
    tgRetard->setColumnHidden(ColHeure, false);
    tgRetard->headerItem()->setText(ColPeriode, QStringLiteral("Période"));
    // setChecked does not emit triggered, so this can't start the load again. It unticks the total
    // action through the group, which keeps VueTotal right when the method is called directly.
    mnuAffichageDetail->setChecked(true);
    ViderVue();
    AfficheComptes(false);
    if (!m_retard)
        return;
    const TDetailRetards d =
        ChargeDetailRetards(*m_retard, Debut(), Fin(), mnuJustifie->isChecked(), mnuInjustifie->isChecked());
    // The list stays empty and the counts stay hidden.
    if (!d.Valide)
        return;
    // Must precede the rows, because each one looks its pupil up in m_elevesDus. The tree is empty
    // here, so the loop over rows inside it has nothing to do.
    RefreshSanctionsDues();
    // Keeps tgRetardSelectionChanged quiet while rows are added.
    m_chargement = true;
    // Drawn once and shared by the rows instead of being painted again for each one.
    const QIcon justifie = ImageRetard(0), injustifie = ImageRetard(1), du = ImageRetard(2);
    for (const TLigneRetard *l : d.Lignes) {
        auto *n = new QTreeWidgetItem(tgRetard);
        n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
        n->setCheckState(ColTick, Qt::Unchecked);
        n->setData(ColTick, kRoleEleveRetard, l->EleveId);
        n->setIcon(ColJustifie, l->Justifie ? justifie : injustifie);
        // The same number as the image index: 0 for justified, 1 for unjustified.
        n->setData(ColJustifie, Qt::UserRole, l->Justifie ? 0 : 1);
        const bool estDu = m_elevesDus.contains(l->Eleve);
        if (estDu)
            n->setIcon(ColDu, du);
        // Written for rows that are not due as well, so the role has a value everywhere.
        n->setData(ColDu, kRoleDuRetard, estDu);
        n->setText(ColNom, l->Eleve->GetNomPrenom());
        n->setText(ColClasse, l->Classe);
        n->setText(ColDate, l->Date.ToDate().toString(QStringLiteral("dd/MM/yyyy")));
        // In this view the column holds the period's number; LoadTotal reuses it for a count.
        n->setText(ColPeriode, QString::number(l->Periode));
        n->setText(ColHeure, TexteHeureRetard(l->HeureRetard));
        n->setText(ColTel1, l->TelResp1);
        n->setText(ColTel2, l->TelResp2);
    }
    m_chargement = false;
    lblRetardJustifie->setText(TexteRetardsJustifies(d.Justifies));
    lblRetardInjustifie->setText(TexteRetardsInjustifies(d.Injustifies));
    AfficheComptes(true);
}

// Builds one row per pupil. The date and time columns make no sense for a sum and are hidden, and
// the period column is retitled to carry the number of late arrivals: a pupil with 4 shows "4"
// under "Tot NJ".
void TFrmRetard::LoadTotal()
{
    ViderVue();
    AfficheComptes(false);
    tgRetard->setColumnHidden(ColDate, true);
    tgRetard->setColumnHidden(ColHeure, true);
    tgRetard->headerItem()->setText(ColPeriode, QStringLiteral("Tot NJ"));
    mnuAffichageTotal->setChecked(true);
    if (!m_retard)
        return;
    const std::vector<TTotalRetard> totaux = ChargeTotalRetards(*m_retard, Debut(), Fin());
    if (totaux.empty())
        return;
    // As in LoadDetail, before the rows that read the result.
    RefreshSanctionsDues();
    m_chargement = true;
    const QIcon du = ImageRetard(2);
    for (const TTotalRetard &t : totaux) {
        auto *n = new QTreeWidgetItem(tgRetard);
        n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
        n->setCheckState(ColTick, Qt::Unchecked);
        n->setData(ColTick, kRoleEleveRetard, t.Eleve->ELEVE_ID);
        const bool estDu = m_elevesDus.contains(t.Eleve);
        if (estDu)
            n->setIcon(ColDu, du);
        n->setData(ColDu, kRoleDuRetard, estDu);
        n->setText(ColNom, t.Eleve->GetNomPrenom());
        // A pupil may have no class; the cell is then left empty.
        n->setText(ColClasse, t.Eleve->Classe ? t.Eleve->Classe->GetLibelle() : QString());
        n->setText(ColPeriode, QString::number(t.Nombre));
        n->setText(ColTel1, t.TelResp1);
        n->setText(ColTel2, t.TelResp2);
    }
    m_chargement = false;
}

// Rebuilds the list of pupils who reached the sanction level set by RET_SANCT, then removes the
// mark from displayed rows whose pupil is no longer in it. It puts no new mark on existing rows:
// those are set while a load builds them.
void TFrmRetard::RefreshSanctionsDues()
{
    m_elevesDus.clear();
    if (m_ecole)
        m_ecole->GetElevesNiveauRetard(m_elevesDus, GlobalParams.RET_SANCT);
    for (QTreeWidgetItemIterator it(tgRetard); *it; ++it) {
        // An id that is no longer found gives null, which is not among the due pupils, so that row
        // loses its mark too.
        TEleve *e = m_ecole ? m_ecole->GetEleveById((*it)->data(ColTick, kRoleEleveRetard).toInt()) : nullptr;
        if (!m_elevesDus.contains(e)) {
            (*it)->setIcon(ColDu, QIcon());
            (*it)->setData(ColDu, kRoleDuRetard, false);
        }
    }
}

// Qt can keep a current item that is not selected, so both are checked. The result is null without
// a selection, without a year, or when the id is unknown.
TEleve *TFrmRetard::GetSelectedEleve() const
{
    QTreeWidgetItem *n = tgRetard->currentItem();
    if (!n || !n->isSelected() || !m_ecole)
        return nullptr;
    return m_ecole->GetEleveById(n->data(ColTick, kRoleEleveRetard).toInt());
}

int TFrmRetard::NiveauRetard(int nombre) const
{
    // The leading :: is needed: inside the class the plain name finds this one-argument method and
    // hides the free function.
    return ::NiveauRetard(nombre, GlobalParams.RET_SANCT);
}

void TFrmRetard::tgRetardSelectionChanged()
{
    if (m_chargement)
        return;
    // With nothing selected the panel keeps the last pupil shown; ViderVue is what hides it.
    if (TEleve *e = GetSelectedEleve())
        ShowEleve(e);
}

// Fills the panel and stores the pupil's count in m_nbRetards, which btnAttribuerSanctionClick
// uses later. Any change that selects a pupil without passing here would leave the previous
// pupil's count in place.
void TFrmRetard::ShowEleve(TEleve *eleve)
{
    if (!eleve)
        return;
    PanInfoEleve->show();
    PanRetardSanction->show();
    lblNomEleve->setText(eleve->GetNomMajuscule());
    lblPrenom->setText(eleve->PRENOM);
    lblClasse->setText(eleve->Classe ? eleve->Classe->GetLibelle() : QString());
    QImage photo;
    // The photo is fitted inside the 110 by 130 frame with its proportions kept: a 300 by 300
    // picture becomes 110 by 110. Setting the text in the other branch replaces the photo of the
    // pupil shown before.
    if (eleve->GetPhoto(photo) && !photo.isNull())
        ImagePhoto->setPixmap(QPixmap::fromImage(
            photo.scaled(ImagePhoto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    else
        ImagePhoto->setText(QStringLiteral("Pas de photo"));
    // Counts the unjustified late arrivals of the year, not just those of the chosen period.
    m_nbRetards = CountRetardsInjustifiesAnnee(*eleve);
    lblTotRetard->setText(TexteTotalRetards(m_nbRetards));
    // The button is offered to a pupil who is due. With RET_SANCT at 0 it is also offered to
    // anyone selected in the total view.
    btnAttribuerSanction->setVisible(m_elevesDus.contains(eleve) ||
                                     (GlobalParams.RET_SANCT == 0 && VueTotal()));
}

// Prepares the request from the selected pupil and the period, then hands it to the registered
// sanction function. Each step that fails or is refused ends the method with the list unchanged.
void TFrmRetard::btnAttribuerSanctionClick()
{
    TEleve *eleve = GetSelectedEleve();
    if (!eleve || !m_ecole)
        return;
    TDemandeFaitRetard demande;
    if (!PrepareFaitRetard(*m_ecole, *eleve, GlobalParams.RET_SANCT, m_nbRetards, Debut(), Fin(), m_codeUser,
                           demande))
        return;
    const TAttributionSanctionRetard &attribue = AttributionSanctionRetard();
    // The function object may be empty, and calling an empty one would throw, so this is tested
    // first.
    if (!attribue) {
        ShowInfo(QStringLiteral("L'attribution d'une sanction n'est pas disponible."));
        return;
    }
    if (!attribue(demande))
        return;
    // Done only after a sanction was given: the pupil may have left the due list, and the marks
    // must follow.
    RefreshSanctionsDues();
    // Hidden even if the pupil is still due; selecting a row again runs ShowEleve, which decides
    // anew.
    btnAttribuerSanction->hide();
}

// Ticks the first column only, so the selected row and the panel don't change.
void TFrmRetard::btnSelectAllClick()
{
    for (QTreeWidgetItemIterator it(tgRetard); *it; ++it)
        (*it)->setCheckState(ColTick, Qt::Checked);
}

void TFrmRetard::btnSelectNoneClick()
{
    for (QTreeWidgetItemIterator it(tgRetard); *it; ++it)
        (*it)->setCheckState(ColTick, Qt::Unchecked);
}

// Opens the menu 20 pixels in from the button's left edge and 50 below its bottom: for a button 24
// high, at (20, 74) in its own coordinates, turned into screen coordinates. popup() returns at
// once, and the choice comes through the triggered signals.
void TFrmRetard::PopupAt(QMenu *menu, QWidget *button)
{
    menu->popup(button->mapToGlobal(QPoint(20, button->height() + 50)));
}

void TFrmRetard::btnFiltreClick()
{
    PopupAt(popMenuFiltre, btnFiltre);
}

void TFrmRetard::btnAffichageClick()
{
    PopupAt(popMenuAffichage, btnAffichage);
}

// For calls from code, where nothing has flipped the tick yet. setChecked doesn't emit triggered,
// so the list is loaded once. The menu must not be connected to this method, or the tick would be
// flipped twice.
void TFrmRetard::mnuJustifieClick()
{
    mnuJustifie->setChecked(!mnuJustifie->isChecked());
    Charge();
}

void TFrmRetard::mnuInjustifieClick()
{
    mnuInjustifie->setChecked(!mnuInjustifie->isChecked());
    Charge();
}

// No tick to flip here, unlike the filter methods: the load ticks its own action.
void TFrmRetard::mnuAffichageDetailClick()
{
    LoadDetail();
}

void TFrmRetard::mnuAffichageTotalClick()
{
    LoadTotal();
}

// The button's text is the state: ">>" means open. Closing leaves a strip 30 wide so that the
// button can still be reached.
void TFrmRetard::btnSizePanelClick()
{
    if (btnSizePanel->text() == QLatin1String(">>")) {
        PanDetail->setFixedWidth(30);
        btnSizePanel->setText(QStringLiteral("<<"));
    } else {
        PanDetail->setFixedWidth(kLargeurDetailRetard);
        btnSizePanel->setText(QStringLiteral(">>"));
    }
}

// Takes dates, periods, times and phone numbers from the cells, so the report follows the list as
// displayed. Names and class come from the pupil, looked up again by id.
void TFrmRetard::FillReport(TRapport2 &rapport) const
{
    for (int i = 0; i < tgRetard->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tgRetard->topLevelItem(i);
        TEleve *e = m_ecole ? m_ecole->GetEleveById(item->data(ColTick, kRoleEleveRetard).toInt()) : nullptr;
        // A row whose pupil can't be found is left out, so the report may have fewer nodes than
        // the tree has rows.
        if (!e)
            continue;
        TRapportNode *n = rapport.AddNode(nullptr, e->GetNomPrenom());
        n->SetVariable(QStringLiteral("nomeleve"), e->GetNomMajuscule());
        n->SetVariable(QStringLiteral("prenomeleve"), e->PRENOM);
        n->SetVariable(QStringLiteral("Classe"), e->Classe ? e->Classe->GetLibelle() : QString());
        // LoadTotal writes no date or time, so these are empty in the total view, and "Periode"
        // then carries the count.
        n->SetVariable(QStringLiteral("DateRetard"), item->text(ColDate));
        n->SetVariable(QStringLiteral("Periode"), item->text(ColPeriode));
        n->SetVariable(QStringLiteral("Heure"), item->text(ColHeure));
        n->SetVariable(QStringLiteral("TelResp1"), item->text(ColTel1));
        n->SetVariable(QStringLiteral("TelResp2"), item->text(ColTel2));
    }
    const TDateTime maintenant = Clock::Now();
    rapport.SetVariable(QStringLiteral("NomRapport"),
                        TitreListeRetards(VueTotal(), mnuJustifie->isChecked(), mnuInjustifie->isChecked()));
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    rapport.SetVariable(QStringLiteral("DateDebut"), FormatDateFull(Debut()));
    rapport.SetVariable(QStringLiteral("DateFin"), FormatDateFull(Fin()));
    rapport.SetVariable(QStringLiteral("DateJour"),
                        FormatDateFull(maintenant) + QLatin1Char(' ') +
                            maintenant.ToTime().toString(QStringLiteral("hh:mm")));
    rapport.SetVariable(QStringLiteral("AnneeScolaire"),
                        m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
}

// Returns null when there is nothing to print, either because the tree is empty or because no
// row's pupil was found. Otherwise the caller owns the report.
std::unique_ptr<TRapport2> TFrmRetard::PrepareRapport() const
{
    if (tgRetard->topLevelItemCount() == 0)
        return nullptr;
    // Each view has its own layout, matching what the period column means in it.
    const QString modele = VueTotal() ? QStringLiteral("ListeTotalRetard") : QStringLiteral("ListeRetard");
    auto rapport = std::make_unique<TRapport2>(
        TitreListeRetards(VueTotal(), mnuJustifie->isChecked(), mnuInjustifie->isChecked()),
        ModeleRetard(modele));
    FillReport(*rapport);
    if (rapport->NodeCount() == 0)
        return nullptr;
    return rapport;
}

void TFrmRetard::Print()
{
    std::unique_ptr<TRapport2> rapport = PrepareRapport();
    if (!rapport) {
        ShowInfo(QStringLiteral("Aucune information à imprimer."));
        return;
    }
    rapport->ShowReport();
}

void TFrmRetard::customEvent(QEvent *event)
{
    // Tests the object's class before its number, as other custom events could carry the same type
    // value. Those go on to QWidget.
    if (!dynamic_cast<TWindowMessage *>(event))
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_IMPRESSION:
        Print();
        break;
    case MSG_ANNEE_CHANGEE:
        // The main window freed the previous year: the list reads the new one.
        m_elevesDus.clear();
        if (auto *main = qobject_cast<TFrmMain *>(window()))
            SetEcole(main->Ecole());
        // Comes after SetEcole so that the rows are built from the new year; the dates stay as the
        // user left them.
        Charge();
        break;
    default:
        break;
    }
}

// Lets go of everything tied to the year. With m_retard gone, a load requested after closing stops
// at an empty list.
void TFrmRetard::closeEvent(QCloseEvent *event)
{
    m_chargement = true;
    tgRetard->clear();
    m_chargement = false;
    m_elevesDus.clear();
    m_retard.reset();
    event->accept();
}

namespace {

// Docks the form in the main window and prepares it in the order it needs: year, user code, then
// FormShow, which loads the list.
void DockeRetards(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmRetard(parent); }, kTagRetard))
        return;
    // The cast gives null if the docked form is of another class, and nothing is set up then.
    auto *form = qobject_cast<TFrmRetard *>(main.DockedForm());
    if (!form)
        return;
    form->SetEcole(main.Ecole());
    form->SetCodeUser(main.CodeUtilisateur());
    form->FormShow();
    form->show();
}

} // namespace

void InstallRetardCommand()
{
    TModuleCommand c;
    // The command is attached by the position of "Absences" in ModulesDroits, so it follows that
    // list if its order changes. A name not in the list would give -1.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    c.ObjectName = QStringLiteral("btnRecapitulatifRetard");
    c.Caption = QStringLiteral("Gestionnaire des Arrivées Tardives");
    // Captures nothing and receives the main window at each call, so it stays valid after this
    // function returns.
    c.Action = [](TFrmMain &main) { DockeRetards(main); };
    RegisterModuleCommand(std::move(c));
}
