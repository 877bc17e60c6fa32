/*
 * Shows a class's absences in a grid of one day by periods and, in some variants, a grid of one
 * week by half-days, and turns clicks, keys and menu choices into recordings. Window messages from
 * the main window choose the class and pupil; OnClassSelected then fills the visible grid, whose
 * cells carry raw pointers to the pupil (column 0) and to the excuse (other columns). The later
 * methods go back through those pointers and the current cell to know what to record, erase or
 * show. An entry takes its tool from the button bar and its date from dtDateJour or the week
 * column, passes through the free recording functions, and ends with a redraw of that pupil's row
 * and panels. InitForSchool must supply the year before FormShow builds the tools, and the
 * pointers must be dropped before the year they belong to goes away.
 */
#include "absences/ui/GrilleAbsencesForm.h"

#include "absences/Class_EntreeSortie.h"
#include "absences/ui/Frm_DetailJustificatif.h"
#include "absences/ui/Frm_InfoAbsence2.h"
#include "absences/ui/ImpressionGrillesAbsences.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/ListRoutines.h"
#include "core/ui/StringGrid.h"
#include "model/school/Class_Conge.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBrowser>
#include <QTime>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// ResetGrid uses the first colour for column titles and day headings, the second for the
// background of the pupil column, in both grids.
const QColor kCouleurEntete(0xCC, 0xCC, 0xFF);
const QColor kCouleurEleves(0xEE, 0xEE, 0xFE);

QFrame *PanneauGrille(QWidget *parent, const char *nom)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QLatin1String(nom));
    return p;
}

QTextBrowser *ListeHtml(QWidget *parent, const char *nom)
{
    auto *t = new QTextBrowser(parent);
    t->setObjectName(QLatin1String(nom));
    // With links not opened, a click on an anchor just emits anchorClicked; otherwise the browser
    // would try to load the target and replace the list.
    t->setOpenLinks(false);
    return t;
}

void RemplitListeHtml(QTextBrowser *liste, const QStringList &items)
{
    // The items are joined with nothing between them, so each must bring its own markup for line
    // breaks or blocks.
    liste->setHtml(items.join(QString()));
}

// The pencil over the week grid, drawn once: the program ships no cursor files.
QCursor CurseurCrayon()
{
    // Built on the first call, because a QPixmap needs a running QGuiApplication; a namespace
    // constant would be built too early.
    static const QCursor crayon = [] {
        QPixmap p(32, 32);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the bottom left and the x axis then points up to the right. The body
        // ends at x = 28, which lands near (22, 10), so the whole pencil stays inside the 32 x 32
        // pixmap with its tip at (2, 30).
        g.translate(2, 30);
        g.rotate(-45);
        g.setPen(QPen(Qt::black, 1));
        g.setBrush(QColor(0xF0, 0xC0, 0x40));
        g.drawRect(QRectF(6, -3, 22, 6));
        g.setBrush(QColor(0xF0, 0xD0, 0xB0));
        g.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(6, -3), QPointF(6, 3)}));
        g.setBrush(Qt::black);
        g.drawEllipse(QPointF(1, 0), 1, 1);
        // The hot spot (1, 30) sits beside the drawn tip, so a click lands where the pencil
        // points; it must move with the translation above.
        return QCursor(p, 1, 30);
    }();
    return crayon;
}

QLabel *EtiquetteGrille(QWidget *parent, const char *nom, const QString &texte = {})
{
    auto *l = new QLabel(texte, parent);
    l->setObjectName(QLatin1String(nom));
    return l;
}

} // namespace

// m_variante is derived from grille in the initialiser list because ConstruitFenetre reads it to
// decide which pages and tabs exist. The date is set last, since dtDateJour is created there.
TGrilleAbsencesForm::TGrilleAbsencesForm(TGrilleAbsences grille, QWidget *parent)
    : QWidget(parent), m_grille(grille), m_variante(Variante(grille))
{
    setWindowTitle(QStringLiteral("Grille des Absences"));
    ConstruitFenetre();
    dtDateJour->setDate(Clock::Today().ToDate());
}

// Gives back the absences loaded for the class still displayed; ReleaseClasse does nothing once
// the main window shows another year.
TGrilleAbsencesForm::~TGrilleAbsencesForm()
{
    ReleaseClasse();
}

// Builds the widgets first and connects them at the end, so the handlers don't run on half-built
// pages. The Qt parents own the widgets; the members are plain pointers to them.
void TGrilleAbsencesForm::ConstruitFenetre()
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    lblTitre = EtiquetteGrille(this, "lblTitre", QStringLiteral("Grille des Absences"));
    col->addWidget(lblTitre);

    PanTop = PanneauGrille(this, "PanTop");
    auto *haut = new QHBoxLayout(PanTop);
    PanLeft = PanneauGrille(PanTop, "PanLeft");
    auto *gauche = new QHBoxLayout(PanLeft);
    btnMoins = new QToolButton(PanLeft);
    btnMoins->setObjectName(QStringLiteral("btnMoins"));
    btnMoins->setText(QStringLiteral("<"));
    btnPlus = new QToolButton(PanLeft);
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnPlus->setText(QStringLiteral(">"));
    dtDateJour = new QDateEdit(PanLeft);
    dtDateJour->setObjectName(QStringLiteral("dtDateJour"));
    dtDateJour->setCalendarPopup(true);
    dtDateJour->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    gauche->addWidget(btnMoins);
    gauche->addWidget(dtDateJour);
    gauche->addWidget(btnPlus);
    haut->addWidget(PanLeft);
    ScrollBox1 = new QScrollArea(PanTop);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFixedHeight(30);
    ScrollBox1->setWidget(new QWidget);
    ScrollBox1->widget()->setObjectName(QStringLiteral("BarreOutils"));
    // The tool buttons are placed by hand in this widget, which has no layout.
    // ConstruitBarreOutils sets its size, and the area scrolls when the bar is wider than the
    // view.
    ScrollBox1->setWidgetResizable(false);
    haut->addWidget(ScrollBox1, 1);
    groupeOutils = new QButtonGroup(this);
    // One tool at most is checked, which GetCurrentTool relies on. In an exclusive group Qt also
    // refuses to uncheck the checked button directly; another one has to be checked instead.
    groupeOutils->setExclusive(true);
    // The pencil over the week grid while a code or the eraser is the tool.
    connect(groupeOutils, &QButtonGroup::buttonClicked, this, [this] {
        if (grdSemaine)
            grdSemaine->viewport()->setCursor(
                GetCurrentTool().genre == TOutilSaisie::Fleche ? QCursor(Qt::ArrowCursor) : CurseurCrayon());
    });
    PanDetailAbsence = PanneauGrille(PanTop, "PanDetailAbsence");
    auto *det = new QHBoxLayout(PanDetailAbsence);
    btnAffichePresence = new QToolButton(PanDetailAbsence);
    btnAffichePresence->setObjectName(QStringLiteral("btnAffichePresence"));
    btnAffichePresence->setCheckable(true);
    btnAffichePresence->setText(QStringLiteral("P"));
    btnAffichePresence->setToolTip(QStringLiteral("Affiche le détail des présences"));
    det->addWidget(btnAffichePresence);
    haut->addWidget(PanDetailAbsence);
    PanDateJustificatif = PanneauGrille(PanTop, "PanDateJustificatif");
    auto *dj = new QHBoxLayout(PanDateJustificatif);
    cmbDateJustificatifs = new QComboBox(PanDateJustificatif);
    cmbDateJustificatifs->setObjectName(QStringLiteral("cmbDateJustificatifs"));
    cmbDateJustificatifs->addItems(
        {QStringLiteral("Les 7 derniers jours"), QStringLiteral("Les 30 derniers jours"),
         QStringLiteral("Les 90 derniers jours "), QStringLiteral("Toute l'année")});
    dj->addWidget(cmbDateJustificatifs);
    haut->addWidget(PanDateJustificatif);
    col->addWidget(PanTop);
    // Stays hidden until a class is selected or InitForSchool turns on teacher mode.
    PanTop->hide();

    Panel2 = PanneauGrille(this, "Panel2");
    auto *corps = new QVBoxLayout(Panel2);
    corps->setContentsMargins(0, 0, 0, 0);
    Notebook1 = new QStackedWidget(Panel2);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    corps->addWidget(Notebook1, 1);

    // Day page: the grid and, beside it, the detail and the summary.
    TabJour = new QWidget;
    TabJour->setObjectName(QStringLiteral("TabJour"));
    auto *jour = new QHBoxLayout(TabJour);
    GrdAbsence = new TStringGrid(TabJour);
    GrdAbsence->setObjectName(QStringLiteral("GrdAbsence"));
    GrdAbsence->verticalHeader()->setDefaultSectionSize(20);
    GrdAbsence->verticalHeader()->hide();
    GrdAbsence->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdAbsence->setSelectionMode(QAbstractItemView::SingleSelection);
    // This policy makes the grid emit customContextMenuRequested, which opens popPeriode below.
    GrdAbsence->setContextMenuPolicy(Qt::CustomContextMenu);
    jour->addWidget(GrdAbsence, 1);
    PanInfo = PanneauGrille(TabJour, "PanInfo");
    auto *info = new QVBoxLayout(PanInfo);
    PanDetail = PanneauGrille(PanInfo, "PanDetail");
    auto *pd = new QVBoxLayout(PanDetail);
    pd->addWidget(new QLabel(QStringLiteral("  Détail")));
    HtmlLstJustif = ListeHtml(PanDetail, "HtmlLstJustif");
    pd->addWidget(HtmlLstJustif);
    info->addWidget(PanDetail, 1);
    PanRecapitulatif = PanneauGrille(PanInfo, "PanRecapitulatif");
    auto *pr = new QVBoxLayout(PanRecapitulatif);
    auto *titreRecap = new QHBoxLayout;
    titreRecap->addWidget(new QLabel(QStringLiteral("  Récapitulatif")), 1);
    SpeedButton1 = new QToolButton(PanRecapitulatif);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("^"));
    titreRecap->addWidget(SpeedButton1);
    pr->addLayout(titreRecap);
    HtmLstRecap = ListeHtml(PanRecapitulatif, "HtmLstRecap");
    pr->addWidget(HtmLstRecap);
    // SpeedButton1Click compares the height with this same 90 to know whether the panel is open,
    // so the two values must change together.
    PanRecapitulatif->setFixedHeight(90);
    info->addWidget(PanRecapitulatif);
    PanInfo->setFixedWidth(240);
    jour->addWidget(PanInfo);
    PanDetail->hide();
    Notebook1->addWidget(TabJour);

    // Pages are shown with setCurrentWidget, so their order in the notebook is free. The order of
    // the tabs is not: the code tests tab numbers.
    if (m_variante.semaine)
        Notebook1->addWidget(ConstruitPageSemaine());

    TabDetail = new QWidget;
    TabDetail->setObjectName(QStringLiteral("TabDetail"));
    auto *hist = new QHBoxLayout(TabDetail);
    HtmLstDetail = ListeHtml(TabDetail, "HtmLstDetail");
    hist->addWidget(HtmLstDetail, 2);
    HtmlLstJustif2 = ListeHtml(TabDetail, "HtmlLstJustif2");
    hist->addWidget(HtmlLstJustif2, 1);
    Notebook1->addWidget(TabDetail);

    TabMesJustificatifs = new QWidget;
    TabMesJustificatifs->setObjectName(m_variante.semaine ? QStringLiteral("TabMesJustificatifs")
                                                          : QStringLiteral("PanMesJustificatifs"));
    auto *mes = new QVBoxLayout(TabMesJustificatifs);
    ListView1 = new QTreeWidget(TabMesJustificatifs);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setHeaderLabels({QStringLiteral("Numéro"), QStringLiteral("Nom de l'élève"),
                                QStringLiteral("Classe"), QStringLiteral("Justificatif"),
                                QStringLiteral("Remarques")});
    ListView1->setColumnWidth(1, 150);
    ListView1->setColumnWidth(2, 150);
    ListView1->setColumnWidth(3, m_variante.semaine ? 320 : 240);
    ListView1->setColumnWidth(4, 210);
    mes->addWidget(ListView1);
    Notebook1->addWidget(TabMesJustificatifs);

    // With the week the tabs are 0 day, 1 week, 2 history, 3 own excuses; without it they are 0, 1
    // and 2. m_variante.ongletHistorique must name the history tab in this order, and the excuses
    // tab is taken to be the one after it.
    TabVue = new QTabBar(Panel2);
    TabVue->setObjectName(QStringLiteral("TabVue"));
    TabVue->addTab(QStringLiteral(" Aperçu quotidien "));
    if (m_variante.semaine)
        TabVue->addTab(QStringLiteral(" Aperçu semaine "));
    TabVue->addTab(QStringLiteral(" Détail des absences "));
    TabVue->addTab(QStringLiteral(" Mes justificatifs "));
    corps->addWidget(TabVue);
    col->addWidget(Panel2, 1);

    popPeriode = new QMenu(this);
    popPeriode->setObjectName(QStringLiteral("popPeriode"));
    Matin1 = popPeriode->addAction(QStringLiteral("&Matin"));
    Matin1->setObjectName(QStringLiteral("Matin1"));
    ApresMidi1 = popPeriode->addAction(QStringLiteral("&Apres Midi"));
    ApresMidi1->setObjectName(QStringLiteral("ApresMidi1"));
    Journe1 = popPeriode->addAction(QStringLiteral("&Journée"));
    Journe1->setObjectName(QStringLiteral("Journe1"));
    duau1 = popPeriode->addAction(QStringLiteral("&Du ... au ..."));
    duau1->setObjectName(QStringLiteral("duau1"));
    sepJustificatif = popPeriode->addSeparator();
    Modifierlejustificatif1 = popPeriode->addAction(QStringLiteral("Modifier le justificatif"));
    Modifierlejustificatif1->setObjectName(QStringLiteral("Modifierlejustificatif1"));

    // Returns true after warning the user, so the caller stops. A missing school counts as not
    // being a past year.
    const auto refusePassee = [this] {
        if (m_ecole && m_ecole->AnneePassee) {
            ShowWarning(QStringLiteral("Impossible de mettre une absence dans une année antérieure"));
            return true;
        }
        return false;
    };
    // The filter sees the key before the table does, which lets a code letter choose a tool rather
    // than start the table's own keyboard search.
    GrdAbsence->installEventFilter(this);
    connect(Matin1, &QAction::triggered, this,
            [this] { RecordAbsence(kSelMatin, 0, DateAffichee(), DateAffichee()); });
    connect(ApresMidi1, &QAction::triggered, this,
            [this] { RecordAbsence(kSelApresMidi, 0, DateAffichee(), DateAffichee()); });
    connect(Journe1, &QAction::triggered, this,
            [this] { RecordAbsence(kSelJour, 0, DateAffichee(), DateAffichee()); });
    // Unlike the three entries above, which pass the shown day twice, this one passes the
    // following day as the end: with 12 March shown, dateTo is 13 March and dateFrom 12 March.
    // RecordWeekCell does the same for an excuse model.
    connect(duau1, &QAction::triggered, this,
            [this] { RecordAbsence(kSelJour, 0, DateAffichee() + 1, DateAffichee()); });
    connect(Modifierlejustificatif1, &QAction::triggered, this, [this, refusePassee] {
        if (!refusePassee())
            btnDetailJustificatif2Click();
    });
    // The captions depend on the tool checked at that moment, so they are rewritten each time the
    // menu opens.
    connect(popPeriode, &QMenu::aboutToShow, this, &TGrilleAbsencesForm::popPeriodePopup);
    connect(GrdAbsence, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The cell under the pointer becomes the current one before the menu opens, because the
        // menu actions work on the current cell. A right click on a name or on empty space leaves
        // the current cell where it was.
        const QModelIndex i = GrdAbsence->indexAt(pos);
        if (i.isValid() && i.column() >= 1)
            GrdAbsence->setCurrentCell(i.row(), i.column());
        popPeriode->popup(GrdAbsence->viewport()->mapToGlobal(pos));
    });
    connect(btnMoins, &QToolButton::clicked, this, &TGrilleAbsencesForm::btnMoinsClick);
    connect(btnPlus, &QToolButton::clicked, this, &TGrilleAbsencesForm::btnPlusClick);
    // A date change from the arrows, the calendar or the code goes through this signal, which
    // refills the grid. Setting the date already shown emits nothing.
    connect(dtDateJour, &QDateEdit::dateChanged, this, &TGrilleAbsencesForm::dtDateJourChange);
    connect(TabVue, &QTabBar::currentChanged, this, &TGrilleAbsencesForm::TabVueClick);
    connect(GrdAbsence, &QAbstractItemView::doubleClicked, this, &TGrilleAbsencesForm::GrdAbsenceDblClick);
    connect(GrdAbsence, &QAbstractItemView::clicked, this, [this] {
        if (TEleve *e = EleveDeLigne(GrdAbsence, GrdAbsence->currentRow()))
            SelectStudentInTree(e);
    });
    connect(GrdAbsence->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TGrilleAbsencesForm::GrdAbsenceFixedCellClick);
    // Listens to the selection model rather than to clicks, so moves by keyboard and by
    // setCurrentCell update the detail panel too.
    connect(GrdAbsence->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TGrilleAbsencesForm::GrdAbsenceSelectCell);
    connect(HtmLstDetail, &QTextBrowser::anchorClicked, this, &TGrilleAbsencesForm::HtmLstDetailAnchorClick);
    connect(btnAffichePresence, &QToolButton::clicked, this, &TGrilleAbsencesForm::btnAffichePresenceClick);
    connect(cmbDateJustificatifs, &QComboBox::activated, this,
            &TGrilleAbsencesForm::cmbDateJustificatifsChange);
    connect(SpeedButton1, &QToolButton::clicked, this, &TGrilleAbsencesForm::SpeedButton1Click);

    // Column 0 keeps the colours given by ResetGrid. For the others the column number is the
    // period number, so column 3 looks up period 3 of the shown day; h stays null when the pupil
    // has no record for that day.
    GrdAbsence->setCellAttributesCallback([this](int row, int column, TCellAttributes &a) {
        if (column < 1)
            return;
        a.font.setBold(true);
        TEleve *e = EleveDeLigne(GrdAbsence, row);
        const THeureAbsence *h = nullptr;
        if (e)
            if (TJourAbsence *d = e->GetAbsences()->FindDay(DateAffichee()))
                h = d->GetItem(column);
        const TCouleursCellule c =
            CouleursCellule(GrdAbsence->cellText(row, column), h,
                            static_cast<const TJustificatifAbsence *>(CellObject(GrdAbsence, row, column)),
                            m_grille, JourGris(DateAffichee()));
        a.foreground = c.texte;
        // An invalid background means that no colour was chosen, and the cell keeps its default
        // one.
        if (c.fond.isValid())
            a.background = c.fond;
    });
    if (m_variante.semaine)
        GrdAbsence->setCellImageCallback([this](int row, int column) -> QIcon {
            // Marks the pupils found by LoadEntrees with an arrow in the name column. The set is
            // filled in the week variant alone, hence the condition on installing the callback.
            TEleve *e = column == 0 ? EleveDeLigne(GrdAbsence, row) : nullptr;
            if (e && m_elevesEntres.contains(e->ELEVE_ID))
                return style()->standardIcon(QStyle::SP_ArrowRight);
            return {};
        });
}

QWidget *TGrilleAbsencesForm::ConstruitPageSemaine()
{
    // The members assigned in this method exist in the week variant alone; that is why other
    // methods test grdSemaine or PanInfoEleve before using them.
    TabSemaine = new QWidget;
    TabSemaine->setObjectName(QStringLiteral("TabSemaine"));
    auto *ligne = new QHBoxLayout(TabSemaine);
    grdSemaine = new TStringGrid(TabSemaine);
    grdSemaine->setObjectName(QStringLiteral("grdSemaine"));
    grdSemaine->verticalHeader()->setDefaultSectionSize(20);
    grdSemaine->verticalHeader()->hide();
    grdSemaine->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSemaine->setSelectionMode(QAbstractItemView::SingleSelection);
    ligne->addWidget(grdSemaine, 1);

    PanDetailSemaine = PanneauGrille(TabSemaine, "PanDetailSemaine");
    // btnSizePanelClick restores this same width when the panel is opened again.
    PanDetailSemaine->setFixedWidth(182);
    auto *carte = new QVBoxLayout(PanDetailSemaine);
    auto *titre = new QHBoxLayout;
    titre->addWidget(new QLabel(QStringLiteral("Détails")), 1);
    btnSizePanel = new QToolButton(PanDetailSemaine);
    btnSizePanel->setObjectName(QStringLiteral("btnSizePanel"));
    btnSizePanel->setText(QStringLiteral(">>"));
    titre->addWidget(btnSizePanel);
    carte->addLayout(titre);
    PanInfoEleve = PanneauGrille(PanDetailSemaine, "PanInfoEleve");
    auto *ie = new QVBoxLayout(PanInfoEleve);
    ImagePhoto = EtiquetteGrille(PanInfoEleve, "ImagePhoto", QStringLiteral("Pas de photo"));
    ImagePhoto->setFixedSize(96, 120);
    ImagePhoto->setAlignment(Qt::AlignCenter);
    lblNomEleve = EtiquetteGrille(PanInfoEleve, "lblNomEleve");
    lblPrenom = EtiquetteGrille(PanInfoEleve, "lblPrenom");
    lblClasse = EtiquetteGrille(PanInfoEleve, "lblClasse");
    for (QWidget *w : std::initializer_list<QWidget *>{ImagePhoto, lblNomEleve, lblPrenom, lblClasse})
        ie->addWidget(w);
    carte->addWidget(PanInfoEleve);
    PanAbsences = PanneauGrille(PanDetailSemaine, "PanAbsences");
    auto *pa = new QVBoxLayout(PanAbsences);
    lblInjustifie = EtiquetteGrille(PanAbsences, "lblInjustifie");
    lblInjustifie->setStyleSheet(QStringLiteral("color: red"));
    lblJustifie = EtiquetteGrille(PanAbsences, "lblJustifie");
    lblJustifie->setStyleSheet(QStringLiteral("color: green"));
    pa->addWidget(lblInjustifie);
    pa->addWidget(lblJustifie);
    carte->addWidget(PanAbsences);
    PanJustificatif = PanneauGrille(PanDetailSemaine, "PanJustificatif");
    auto *pj = new QVBoxLayout(PanJustificatif);
    lblTitreJustificatif =
        EtiquetteGrille(PanJustificatif, "lblTitreJustificatif", QStringLiteral("Justificatif n°"));
    lblNumJustificatif = EtiquetteGrille(PanJustificatif, "lblNumJustificatif");
    lblTypeJustif = EtiquetteGrille(PanJustificatif, "lblTypeJustif");
    lblEncodePar = EtiquetteGrille(PanJustificatif, "lblEncodePar");
    lblRemarques = EtiquetteGrille(PanJustificatif, "lblRemarques");
    lblRemarques->setWordWrap(true);
    btnModifieJustificatif = new QPushButton(QStringLiteral("Modifier"), PanJustificatif);
    btnModifieJustificatif->setObjectName(QStringLiteral("btnModifieJustificatif"));
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblTitreJustificatif, lblNumJustificatif, lblTypeJustif,
                                          lblEncodePar, lblRemarques, btnModifieJustificatif})
        pj->addWidget(w);
    carte->addWidget(PanJustificatif);
    carte->addStretch();
    // grdSemaineSelectCell shows this card when the current cell has an excuse to display.
    PanJustificatif->hide();
    ligne->addWidget(PanDetailSemaine);

    grdSemaine->installEventFilter(this);
    connect(grdSemaine->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TGrilleAbsencesForm::grdSemaineFixedCellClick);
    connect(grdSemaine, &QAbstractItemView::clicked, this, &TGrilleAbsencesForm::grdSemaineMouseUp);
    connect(grdSemaine->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TGrilleAbsencesForm::grdSemaineSelectCell);
    connect(btnModifieJustificatif, &QPushButton::clicked, this,
            &TGrilleAbsencesForm::btnModifieJustificatifClick);
    connect(btnSizePanel, &QToolButton::clicked, this, &TGrilleAbsencesForm::btnSizePanelClick);
    // Two columns make a day, so (column - 1) / 2 gives its index: columns 5 and 6 both give 2,
    // the third day. Column 6, that day's afternoon, is also greyed when GlobalParams.MERCRED_PM
    // is set. No period record is passed, since a cell covers a half-day; the colour comes from
    // the text and the excuse.
    grdSemaine->setCellAttributesCallback([this](int row, int column, TCellAttributes &a) {
        if (column < 1 || column > 10)
            return;
        a.font.setBold(true);
        const TDateTime date = m_semaine[(column - 1) / 2];
        const TCouleursCellule c =
            CouleursCellule(grdSemaine->cellText(row, column), nullptr,
                            static_cast<const TJustificatifAbsence *>(CellObject(grdSemaine, row, column)),
                            m_grille, JourGris(date) || (column == 6 && GlobalParams.MERCRED_PM));
        a.foreground = c.texte;
        if (c.fond.isValid())
            a.background = c.fond;
    });
    return TabSemaine;
}

// ---------------------------------------------------------------- year, tools

void TGrilleAbsencesForm::InitForSchool(TEcole *ecole, bool teacherMode)
{
    // Both members must be set before the tab changes below, because setCurrentIndex can run
    // TabVueClick at once, and that method reads the school and the mode.
    m_ecole = ecole;
    m_teacherMode = teacherMode;
    // Teacher mode leaves the history page alone on view: its tab is selected, then the tab bar,
    // the title and the summary are hidden so that the user can't leave it. Nothing here undoes
    // this when the mode is false.
    if (teacherMode) {
        PanTop->show();
        TabVue->setCurrentIndex(m_variante.ongletHistorique);
        TabVue->hide();
        PanRecapitulatif->hide();
        lblTitre->hide();
        SpeedButton1->hide();
    }
}

void TGrilleAbsencesForm::FormShow()
{
    // Prepares the window for display. Without a school it stops after the message, leaving the
    // tools and the tabs untouched.
    m_entrees.reset();
    m_dialogueOuvert = false;
    if (!m_ecole) {
        ShowMessage(QStringLiteral("ATTENTION: Structure TEcole non initialisée !"));
        return;
    }
    // The first tab loses its caption and the week tab is opened. When EcoleHeureRetard is true,
    // TabVueClick also sends a click on the first tab back to the week.
    if (m_variante.semaine && (GlobalParams.PRJ_ABS_FO || EcoleHeureRetard())) {
        TabVue->setTabText(0, QString());
        TabVue->setCurrentIndex(1);
    }
    // The buttons must exist before ApplyTab, which may check one of them.
    ConstruitBarreOutils();
    // No entry of the combo has index -1, so the choice loaded last is forgotten and the list of
    // excuses isn't taken for up to date.
    m_dernierChoix = -1;
    cmbDateJustificatifs->setCurrentIndex(0);
    // Called directly because QTabBar emits currentChanged only when the index really changes, and
    // the right tab may already be current.
    ApplyTab();
    PanLeft->setVisible(!m_teacherMode);
}

void TGrilleAbsencesForm::ClearDay()
{
    // Rebuilds the tool buttons from the models of the current school; it touches no grid and no
    // record. OnYearChanged relies on it to replace the model pointers of the old year.
    ConstruitBarreOutils();
}

void TGrilleAbsencesForm::ConstruitBarreOutils()
{
    // The buttons hold raw pointers to the school's models, so they are destroyed and recreated
    // rather than updated. btnFleche and btnDelete are reset too, because variants without these
    // two tools don't assign them again.
    for (QToolButton *b : m_outils) {
        groupeOutils->removeButton(b);
        delete b;
    }
    m_outils.clear();
    btnFleche = btnDelete = nullptr;
    m_codes.clear();
    QWidget *barre = ScrollBox1->widget();
    // Creates a tool and enters it in both the exclusive group and m_outils; BoutonOutil and
    // MajOutilsRecap search the second list.
    const auto bouton = [&](const QString &nom, const QString &texte, const QString &aide, int tag,
                            const QColor &couleur, int gauche) {
        auto *b = new QToolButton(barre);
        b->setObjectName(nom);
        b->setText(texte);
        b->setToolTip(aide);
        b->setProperty("tag", tag);
        b->setCheckable(true);
        b->setGeometry(gauche, 4, 20, 20);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        if (couleur.isValid())
            b->setStyleSheet(QStringLiteral("color: %1").arg(couleur.name()));
        groupeOutils->addButton(b);
        m_outils.push_back(b);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        b->show();
        return b;
    };
    // Counts the slots already used, to place the model buttons. With arrow and eraser it reaches
    // 4 after R, so the first model starts at 23 * 4 + 10 = 102, just after R, which spans 79 to
    // 99. Without them it reaches 2 and the first model starts at 56.
    int index = 0;
    if (m_variante.flecheEtGomme) {
        btnFleche = bouton(QStringLiteral("btnFleche"), QStringLiteral("↖"), QStringLiteral("Consulter"),
                           9999, {}, 0);
        btnDelete = bouton(QStringLiteral("btnDelete"), QStringLiteral("⌫"),
                           QStringLiteral("Effacer un pointage"), 9999, {}, 28);
        index = 2;
    }
    QToolButton *absent = bouton(QStringLiteral("btnAbsent"), QStringLiteral("O"), QStringLiteral("Absent"),
                                 1, QColor(0xFF, 0, 0), m_variante.flecheEtGomme ? 56 : 0);
    bouton(QStringLiteral("btnRetard"), QStringLiteral("R"), QStringLiteral("Retard"), 2, QColor(0x80, 0, 0),
           m_variante.flecheEtGomme ? 79 : 23);
    // m_codes lists in capitals the letters that BasculeOutilTape accepts from the keyboard; the
    // models add theirs below.
    m_codes << QStringLiteral("O") << QStringLiteral("R");
    index += 2;
    if (m_ecole)
        for (TModeleJustificatif *m : ModelesBarreOutils(*m_ecole->GetModeleJustificatifs(), m_grille)) {
            QToolButton *b = bouton(QStringLiteral("btnModele%1").arg(m->Id), m->Code, m->Libelle, 0,
                                    CouleurModele(m->Couleur), 23 * index + 10);
            // The model travels as a void pointer and must be read back with the same type. The
            // fixed buttons lack this property, and reading it there gives null, which is how the
            // two kinds are told apart.
            b->setProperty("modele", QVariant::fromValue<void *>(m));
            m_codes << m->Code.toUpper();
            ++index;
        }
    // Leaves room for the last button: with arrow, eraser and three models, index is 7 and the
    // width 201, while the last button ends at 168.
    barre->resize(23 * index + 40, 28);
    // On the week tab a single click records, so the arrow is preselected there when it exists;
    // elsewhere the starting tool is Absent.
    const bool semaine = m_variante.semaine && TabVue->currentIndex() == 1;
    (semaine && btnFleche ? btnFleche : absent)->setChecked(true);
}

TOutilSaisie TGrilleAbsencesForm::GetCurrentTool() const
{
    // With no button checked the default TOutilSaisie is returned. The arrow and the eraser are
    // recognised by pointer first, because their tag is neither 1 nor 2 and the last branch would
    // read them as Absent.
    TOutilSaisie outil;
    QAbstractButton *b = groupeOutils->checkedButton();
    if (!b)
        return outil;
    if (b == btnFleche)
        outil.genre = TOutilSaisie::Fleche;
    else if (b == btnDelete)
        outil.genre = TOutilSaisie::Gomme;
    else if (auto *m = static_cast<TModeleJustificatif *>(b->property("modele").value<void *>())) {
        outil.genre = TOutilSaisie::Modele;
        outil.modele = m;
    } else
        outil.genre = b->property("tag").toInt() == 2 ? TOutilSaisie::Retard : TOutilSaisie::Absent;
    return outil;
}

QToolButton *TGrilleAbsencesForm::BoutonOutil(const QString &caption) const
{
    // The comparison is exact, including case. The fixed buttons were added first, so they win
    // over a model that has the same caption. The result is null when nothing matches.
    for (QToolButton *b : m_outils)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// ---------------------------------------------------------------- state helpers

TDateTime TGrilleAbsencesForm::DateAffichee() const
{
    // The date editor is the single place where the shown date is kept; the form has no copy to
    // keep in step.
    return TDateTime::FromDate(dtDateJour->date());
}

void TGrilleAbsencesForm::SetDateAffichee(TDateTime date)
{
    // Goes through the editor's signal, so a new date refills the grid before this call returns.
    dtDateJour->setDate(date.ToDate());
}

QString TGrilleAbsencesForm::CodeUtilisateur() const
{
    // The main window's user takes precedence; the code stored in the school serves when there is
    // no main window, and an empty string when there is neither.
    if (TFrmMain *main = TFrmMain::Instance())
        return main->CodeUtilisateur();
    return m_ecole ? m_ecole->CodeUtilisateur : QString();
}

bool TGrilleAbsencesForm::AnneeAffichee() const
{
    // Tells whether this form's school is still the one the main window shows. Without a main
    // window the answer is yes.
    TFrmMain *main = TFrmMain::Instance();
    return !main || main->Ecole() == m_ecole;
}

TStringGrid *TGrilleAbsencesForm::GrilleCourante() const
{
    // Null on the history and excuse tabs, which callers use to mean that there is no cell to work
    // on. Without the week page, tab 1 is the history and gives null as well.
    if (TabVue->currentIndex() == 0)
        return GrdAbsence;
    if (m_variante.semaine && TabVue->currentIndex() == 1)
        return grdSemaine;
    return nullptr;
}

TEleve *TGrilleAbsencesForm::EleveDeLigne(const TStringGrid *grid, int row) const
{
    // FillClass stores the pupil as the object of column 0. The range test also covers
    // currentRow() being -1 when no cell is current.
    if (!grid || row < 0 || row >= grid->rowCount())
        return nullptr;
    return static_cast<TEleve *>(const_cast<void *>(CellObject(grid, row, 0)));
}

int TGrilleAbsencesForm::LigneEleve(const TStringGrid *grid, const TEleve *eleve) const
{
    // Pupils are compared by address. A null grid or pupil skips the loop and gives -1, so callers
    // may pass grdSemaine even when there is no week page.
    for (int r = 0; grid && eleve && r < grid->rowCount(); ++r)
        if (CellObject(grid, r, 0) == eleve)
            return r;
    return -1;
}

TDateTime TGrilleAbsencesForm::GetWeekCellDate() const
{
    if (!grdSemaine)
        return {};
    // Column 7, for instance, gives (7 - 1) / 2 = 3, the fourth day of the week shown. The name
    // column, the absence of a current cell and a form without the week give a zero date, which
    // RecordWeekCell tests.
    const int c = grdSemaine->currentColumn();
    return c >= 1 && c <= 10 ? m_semaine[(c - 1) / 2] : TDateTime();
}

bool TGrilleAbsencesForm::JourGris(TDateTime date) const
{
    if (!m_ecole)
        return false;
    // The old grid asks for the holidays of a level, 1 for a class that EstFondamental accepts and
    // 0 for the others; the other grids ask for non-school days whatever the class.
    TConges *conges = m_ecole->GetConges();
    if (m_grille == TGrilleAbsences::Ancienne)
        return conges->IsJourCongeNiveau(EstFondamental(m_classe) ? 1 : 0, date);
    return conges->IsJourNonScolaire(date);
}

TContexteSaisie TGrilleAbsencesForm::Contexte(TOrigineSaisie origine) const
{
    // Built afresh for each entry, so that it carries the tool checked at that moment. The
    // callbacks keep a raw pointer to this form as parent of their dialogs, so a context must not
    // outlive the form.
    TContexteSaisie ctx;
    ctx.ecole = m_ecole;
    ctx.userCode = CodeUtilisateur();
    ctx.grille = m_grille;
    ctx.origine = origine;
    ctx.outil = GetCurrentTool();
    QWidget *self = const_cast<TGrilleAbsencesForm *>(this);
    const TGrilleAbsences grille = m_grille;
    ctx.dialogue = [self, grille](const TDemandeJustificatif &d) {
        return DemandeJustificatif(grille, d, self);
    };
    // The callback exists just for the week variant in a school where EcoleHeureRetard is true;
    // otherwise the member stays empty. It proposes the current time and returns false on cancel
    // as well as on a text that LitHeureRetard rejects.
    if (m_variante.semaine && EcoleHeureRetard())
        ctx.heureRetard = [self](TDateTime &heure) {
            QInputDialog dlg(self);
            dlg.setWindowTitle(QStringLiteral("Retard"));
            dlg.setLabelText(QStringLiteral("Veuillez entrer l'heure du retard"));
            dlg.setTextValue(QTime::currentTime().toString(QStringLiteral("hh:mm")));
            if (ShowModal(dlg) != QDialog::Accepted)
                return false;
            if (LitHeureRetard(dlg.textValue(), heure))
                return true;
            ShowWarning(QStringLiteral("L'heure du retard doit s'écrire hh:mm."));
            return false;
        };
    return ctx;
}

TJustificatifAbsence *TGrilleAbsencesForm::GetCellJustification() const
{
    TStringGrid *g = GrilleCourante();
    if (!g)
        return nullptr;
    // Reads the object that the last refresh stored in the current cell, so it follows whichever
    // grid is visible. A cell without an excuse gives null, and so do the tabs without a grid.
    return static_cast<TJustificatifAbsence *>(
        const_cast<void *>(CellObject(g, g->currentRow(), g->currentColumn())));
}

// ---------------------------------------------------------------- filling

void TGrilleAbsencesForm::ResetGrid()
{
    // Shared by both grids. Columns and rows are dropped before the pupil column is added, which
    // gives that column index 0; the rest of the code counts on this number.
    const auto commun = [](TStringGrid *g) {
        g->clearColumns();
        g->setRowCount(0);
        g->setFont(QFont(QStringLiteral("Tahoma")));
        QPalette p = g->palette();
        p.setColor(QPalette::Highlight, QColor(0xFF, 0xFF, 0xCC));
        p.setColor(QPalette::HighlightedText, Qt::black);
        g->setPalette(p);
        const int c = g->addColumn(QStringLiteral("eleve"), QString(), 180);
        g->setColumnTitleColour(c, kCouleurEntete);
        g->setColumnBackground(c, kCouleurEleves);
        g->setColumnTitleRaised(c, true);
    };
    TStringGrid *g = GrilleCourante();
    if (g == GrdAbsence) {
        g->beginUpdate();
        commun(g);
        // Periods start at 1 and follow the pupil column, so a column's index equals its period
        // number.
        for (int p = 1; p <= GlobalParams.TOTPERIODE; ++p) {
            const int c = g->addColumn(QStringLiteral("periode"), QString::number(p), 21);
            g->setColumnTitleRaised(c, true);
            g->setColumnAlignment(c, Qt::AlignCenter);
            g->setColumnTitleAlignment(c, Qt::AlignCenter);
            g->setColumnTitleColour(c, kCouleurEntete);
        }
        g->endUpdate();
    } else if (g == grdSemaine) {
        // The five dates must be computed before the grid is filled: LignesSemaine, the colour
        // callback and GetWeekCellDate all read m_semaine.
        m_semaine = DatesSemaine(DateAffichee());
        g->beginUpdate();
        commun(g);
        for (int j = 0; j < 5; ++j) {
            // Day j gets columns 2j + 1 for the morning and 2j + 2 for the afternoon, attached to
            // one heading: for j = 3 they are columns 7 and 8. Hence odd columns mean morning
            // throughout the form.
            const int h = g->addHeading(EnteteJourSemaine(m_semaine[j]), kCouleurEntete, true);
            for (const QString &t : {QStringLiteral("AM"), QStringLiteral("PM")}) {
                const int c = g->addColumn(QStringLiteral("demijour"), t, 40);
                g->setColumnTitleRaised(c, true);
                g->setColumnAlignment(c, Qt::AlignCenter);
                g->setColumnTitleAlignment(c, Qt::AlignCenter);
                g->setColumnTitleColour(c, kCouleurEntete);
                g->attachColumn(c, h);
            }
        }
        g->endUpdate();
        g->horizontalHeader()->setMinimumHeight(80);
    }
}

void TGrilleAbsencesForm::FillClass()
{
    // Fills just the grid of the current tab. The hidden grid may be out of date, which is why
    // TabVueClick fills again on each change to a grid tab.
    TStringGrid *g = GrilleCourante();
    if (!g || !m_classe)
        return;
    ResetGrid();
    g->setHeaderText(0, m_classe->GetLibelle());
    // Pupils marked as having left are listed only while the main window's menu entry is checked;
    // without a main window they are left out.
    const bool sortis = TFrmMain::Instance() && TFrmMain::Instance()->mnuEleveSortis->isChecked();
    QList<TEleve *> eleves;
    for (int i = 0; i < m_classe->NbEleves(); ++i)
        if (TEleve *e = m_classe->GetEleve(i); !e->FlgSortie || sortis)
            eleves << e;
    g->beginUpdate();
    g->setRowCount(int(eleves.size()));
    for (int r = 0; r < eleves.size(); ++r) {
        TEleve *e = eleves[r];
        g->setCellText(r, 0, e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM);
        // The row finds its pupil again through this pointer, which the grid doesn't own. Rows
        // must be dropped when the pupils go away.
        SetCellObject(g, r, 0, e);
    }
    if (g == grdSemaine) {
        // The rows come back in the order of eleves, so the row number serves both lists, and
        // half-day c is at index c - 1.
        const std::vector<TLigneSemaine> lignes = LignesSemaine(eleves, m_semaine);
        for (int r = 0; r < eleves.size(); ++r)
            for (int c = 1; c <= 10; ++c) {
                g->setCellText(r, c, lignes[r][c - 1].texte);
                SetCellObject(g, r, c, lignes[r][c - 1].justificatif);
            }
    } else {
        // The class's day in one statement, not one a pupil.
        PrechargeAbsencesEleves(eleves, DateAffichee(), DateAffichee());
        for (TEleve *e : eleves)
            RefreshDayRow(e);
    }
    g->endUpdate();
    // Starts on the first period or half-day rather than on the name. This can move the current
    // cell, so callers that have a pupil put it back on that pupil's row.
    if (g->rowCount() > 0)
        g->setCurrentCell(0, 1);
    // The summary belonged to a pupil of the previous filling; a caller that keeps its pupil has
    // to call ShowRecap afterwards.
    HtmLstRecap->clear();
    if (g == grdSemaine)
        ShowWeekDetail();
}

void TGrilleAbsencesForm::RefreshRow(TEleve *eleve)
{
    // Refreshes the visible grid alone; the other one catches up when its tab is opened.
    TStringGrid *g = GrilleCourante();
    if (g == GrdAbsence)
        RefreshDayRow(eleve);
    else if (g == grdSemaine)
        RefreshWeekRow(eleve);
}

void TGrilleAbsencesForm::RefreshDayRow(TEleve *eleve)
{
    // A pupil who isn't listed, for example one who has left and is filtered out, is silently
    // ignored.
    const int r = LigneEleve(GrdAbsence, eleve);
    if (r < 0)
        return;
    TJourAbsence *d = eleve->GetAbsences()->GetDay(DateAffichee());
    for (int p = 1; p < GrdAbsence->columnCount(); ++p) {
        const THeureAbsence *h = d ? d->GetItem(p) : nullptr;
        // Text and excuse pointer are rewritten together, with null where there is no record. The
        // colours and GetCellJustification read that pointer, so a stale one would outlive the
        // excuse it names.
        GrdAbsence->setCellText(r, p, TexteCellule(h, m_grille));
        SetCellObject(GrdAbsence, r, p, h ? h->Justificatif : nullptr);
    }
}

void TGrilleAbsencesForm::RefreshWeekRow(TEleve *eleve)
{
    const int r = LigneEleve(grdSemaine, eleve);
    if (r < 0)
        return;
    // All ten half-days are worked out again, since one entry may cover more than the cell that
    // was clicked.
    const TLigneSemaine ligne = LigneSemaine(*eleve->GetAbsences(), m_semaine);
    for (int c = 1; c <= 10; ++c) {
        grdSemaine->setCellText(r, c, ligne[c - 1].texte);
        SetCellObject(grdSemaine, r, c, ligne[c - 1].justificatif);
    }
}

void TGrilleAbsencesForm::ReleaseClasse()
{
    // Frees the loaded absences of the class, and must run before m_classe is replaced or cleared.
    // The year test comes first because the pupils of a year no longer shown may be gone already,
    // and m_classe would then point nowhere.
    if (m_classe && AnneeAffichee())
        for (int i = 0; i < m_classe->NbEleves(); ++i)
            m_classe->GetEleve(i)->ReleaseAbsences();
}

void TGrilleAbsencesForm::LoadEntrees()
{
    // Collects the pupils who have an entry on the shown day, for the arrows in the day grid.
    // Identifiers that the school doesn't know are skipped, and the set stays empty without the
    // week variant or a school.
    m_elevesEntres.clear();
    if (!m_variante.semaine || !m_ecole)
        return;
    m_entrees = std::make_unique<TEntreeSortie>(GlobalParams.TOTPERIODE, DateAffichee());
    QStringList ids;
    m_entrees->ListEntrees(ids);
    for (const QString &id : ids)
        if (m_ecole->GetEleveById(id.toInt()))
            m_elevesEntres << id.toInt();
}

// ---------------------------------------------------------------- selection

void TGrilleAbsencesForm::PostDockRequest()
{
    // Posted rather than sent, so the main window handles it after the current message is
    // finished. Qt takes ownership of the event and deletes it.
    if (TFrmMain *main = TFrmMain::Instance())
        QCoreApplication::postEvent(
            main, new TWindowMessage(MSG_ANCRER_GRILLE_ABSENCES, TWindowMessage::FromPointer(this), 0));
}

void TGrilleAbsencesForm::OnClassSelected(TClasse *classe)
{
    if (!AnneeAffichee() || !classe)
        return;
    // The pupil and the panels are cleared even when the class turns out to be the same, because a
    // class chosen on its own has no pupil attached.
    m_eleve = nullptr;
    HtmlLstJustif->clear();
    PanDetail->hide();
    HtmLstRecap->clear();
    HtmLstDetail->clear();
    PanTop->show();
    Panel2->show();
    const bool sortis = TFrmMain::Instance() && TFrmMain::Instance()->mnuEleveSortis->isChecked();
    // The grid is kept when neither the class nor the display of departed pupils has changed.
    // Toggling that menu entry and selecting the same class again therefore does refill it.
    if (classe == m_classe && sortis == m_sortisAffiches)
        return;
    ReleaseClasse();
    const bool fondamental = EstFondamental(classe);
    // Without PRJ_ABS_FO any class suits either variant. With it, the week variant takes the
    // classes that EstFondamental accepts and the other variant takes the rest.
    const bool convient = m_variante.semaine ? (!GlobalParams.PRJ_ABS_FO || fondamental)
                                             : !(GlobalParams.PRJ_ABS_FO && fondamental);
    if (!convient) {
        // Forgetting the class lets a later selection of it pass the test above instead of being
        // taken for already displayed.
        m_classe = nullptr;
        PostDockRequest();
        return;
    }
    // Must come after ReleaseClasse, which works on the old class, and before FillClass, which
    // reads the new one.
    m_classe = classe;
    m_sortisAffiches = sortis;
    FillClass();
    LoadEntrees();
}

void TGrilleAbsencesForm::OnStudentSelected(TEleve *eleve, TClasse *classe)
{
    // Cleared first so that the cell handlers triggered while the class is filled see no pupil. It
    // is set again further down, once the class is accepted.
    m_eleve = nullptr;
    if (!eleve || !classe)
        return;
    OnClassSelected(classe);
    if (!AnneeAffichee())
        return;
    const bool fondamental = EstFondamental(eleve->Classe);
    // Same sharing between the two variants as in OnClassSelected, but tested on the pupil's own
    // class: the week form asks for docking when that class isn't fondamental, the other form when
    // it is.
    if (GlobalParams.PRJ_ABS_FO && fondamental != m_variante.semaine) {
        PostDockRequest();
        return;
    }
    m_eleve = eleve;
    // Both grids are tried, and -1 covers the missing or unfilled one. Taking at least column 1
    // keeps the period already chosen, but avoids the name column and the -1 of an empty
    // selection.
    for (TStringGrid *g : {GrdAbsence, grdSemaine}) {
        const int r = LigneEleve(g, eleve);
        if (r >= 0)
            g->setCurrentCell(r, std::max(1, g->currentColumn()));
    }
    ShowRecap(eleve);
    if (grdSemaine)
        ShowWeekDetail();
    if (TabVue->currentIndex() == m_variante.ongletHistorique)
        ShowAbsenceHistory(eleve);
    // Called explicitly because setCurrentCell emits nothing when that cell was already current,
    // and the panel was cleared by OnClassSelected.
    GrdAbsenceSelectCell();
    PanTop->show();
    Panel2->show();
}

void TGrilleAbsencesForm::OnYearChanged()
{
    PanTop->hide();
    if (!m_variante.semaine)
        Panel2->hide();
    // The registers of a year the main window no longer shows are freed with it.
    ReleaseClasse();
    m_classe = nullptr;
    m_eleve = nullptr;
    m_entrees.reset();
    m_elevesEntres.clear();
    // The rows hold pointers to the old year's pupils, so they go along with the class.
    GrdAbsence->setRowCount(0);
    if (grdSemaine)
        grdSemaine->setRowCount(0);
    // No pointer of the old year is kept: the window takes the year shown now.
    if (TFrmMain *main = TFrmMain::Instance(); main && main->Ecole() != m_ecole) {
        // Comes after ReleaseClasse, whose year test compares the main window with the old
        // m_ecole. ClearDay must follow, to replace the tool buttons that still point to the old
        // year's models.
        InitForSchool(main->Ecole(), m_teacherMode);
        ClearDay();
    }
}

void TGrilleAbsencesForm::OnSiteSelected()
{
    PanTop->hide();
    if (!m_variante.semaine)
        Panel2->hide();
}

void TGrilleAbsencesForm::SelectStudentInTree(TEleve *eleve)
{
    TFrmMain *main = TFrmMain::Instance();
    if (!main || !eleve)
        return;
    // Walks the tree down to the first node that carries this pupil. The main window's handler is
    // called even when that node was already current, as setCurrentItem would have signalled
    // nothing in that case.
    for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
        if (NodeEleve(*it) == eleve) {
            if (main->tvArbreItm->currentItem() != *it)
                main->tvArbreItm->setCurrentItem(*it);
            main->tvArbreItmChange(*it);
            return;
        }
}

void TGrilleAbsencesForm::OnPrintRequest()
{
    OffreImpressionGrille(*this);
}

void TGrilleAbsencesForm::OnPrintReport(const TPrintChoiceMessage &choix)
{
    ImprimeChoixGrille(*this, choix);
}

void TGrilleAbsencesForm::customEvent(QEvent *event)
{
    // Print events are offered first and stop here when handled. Of the rest, what isn't a
    // TWindowMessage goes to the base class, and a message of another type is dropped.
    if (RouteImpression(
            event, [this] { OnPrintRequest(); },
            [this](const TPrintChoiceMessage &choix) { OnPrintReport(choix); }))
        return;
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        OnStudentSelected(m->WParamAs<TEleve>(), m->LParamAs<TClasse>());
        break;
    case MSG_CLASSE_SELECTIONNEE:
        // A class message carries no pupil. The reset is made here as well because OnClassSelected
        // returns before its own reset when the year isn't shown or the class is null.
        m_eleve = nullptr;
        OnClassSelected(m->LParamAs<TClasse>());
        break;
    case MSG_TOUCHE:
        OnMainKey(static_cast<int>(m->WParam));
        break;
    case MSG_ANNEE_CHANGEE:
        OnYearChanged();
        break;
    case MSG_IMPLANTATION_SELECTIONNEE:
        OnSiteSelected();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- recording

void TGrilleAbsencesForm::RecordAbsence(int mode, int periode, TDateTime dateTo, TDateTime dateFrom)
{
    // Entry point of the menu, the keys and the double click. It does nothing on the history and
    // excuse tabs. The origin is the day even on the week tab, where the visible grid supplies
    // just the pupil.
    const int onglet = TabVue->currentIndex();
    if (onglet != 0 && !(m_variante.semaine && onglet == 1))
        return;
    EnregistreSaisie(TOrigineSaisie::Jour, mode, periode, dateTo, dateFrom, DateAffichee());
}

void TGrilleAbsencesForm::EnregistreSaisie(TOrigineSaisie origine, int mode, int periode, TDateTime dateTo,
                                           TDateTime dateFrom, TDateTime jour)
{
    // Common path of the single-pupil entries. The pupil is that of the visible grid's current
    // row, and without one nothing is recorded.
    TStringGrid *g = GrilleCourante();
    TEleve *e = g ? EleveDeLigne(g, g->currentRow()) : nullptr;
    if (!e)
        return;
    const bool semaine = origine == TOrigineSaisie::Semaine;
    // While a week entry may have a dialog open, grdSemaineSelectCell does nothing. The flag must
    // be lowered before the refresh below, or that call would be ignored too.
    m_dialogueOuvert = semaine;
    // The leading :: selects the free function; the member of the same name would hide it.
    const TResultatSaisie r = ::RecordAbsence(Contexte(origine), e, mode, periode, dateTo, dateFrom, jour);
    m_dialogueOuvert = false;
    // After an error the display is refreshed as well, so that it shows what the registers hold
    // now. With another result the display is left alone.
    if (r == TResultatSaisie::Enregistre || r == TResultatSaisie::Erreur) {
        RefreshRow(e);
        ShowRecap(e);
        GrdAbsenceSelectCell();
        grdSemaineSelectCell();
    }
}

void TGrilleAbsencesForm::RecordForClass(int mode, int periode)
{
    // The class is read from the rows, so departed pupils hidden from the grid receive no entry.
    // Just the rows reported as recorded are redrawn.
    std::vector<TEleve *> eleves;
    for (int r = 0; r < GrdAbsence->rowCount(); ++r)
        if (TEleve *e = EleveDeLigne(GrdAbsence, r))
            eleves.push_back(e);
    const TResultatClasse res =
        ::RecordForClass(Contexte(TOrigineSaisie::Jour), eleves, mode, periode, DateAffichee());
    for (TEleve *e : res.enregistres)
        RefreshDayRow(e);
}

void TGrilleAbsencesForm::RecordHalfDayForClass(int demiJour, TDateTime date)
{
    // Same principle as RecordForClass, on the rows of the week grid and for the day of the header
    // that was clicked.
    std::vector<TEleve *> eleves;
    for (int r = 0; r < grdSemaine->rowCount(); ++r)
        if (TEleve *e = EleveDeLigne(grdSemaine, r))
            eleves.push_back(e);
    const TResultatClasse res =
        ::RecordHalfDayForClass(Contexte(TOrigineSaisie::Semaine), eleves, demiJour, date);
    for (TEleve *e : res.enregistres)
        RefreshWeekRow(e);
}

void TGrilleAbsencesForm::RecordWeekCell()
{
    if (m_ecole && m_ecole->AnneePassee) {
        ShowWarning(QStringLiteral("Impossible de mettre une absence dans une année antérieure"));
        return;
    }
    // The column gives both the day and the half: column 7 is odd, so it is the morning of the
    // fourth day. The name column and a zero date are refused before anything is recorded.
    const int c = grdSemaine->currentColumn();
    const TDateTime date = GetWeekCellDate();
    if (c < 1 || c > 10 || date.IsZero())
        return;
    const int demiJour = c % 2 ? kSelMatin : kSelApresMidi;
    const TOutilSaisie outil = GetCurrentTool();
    if (outil.genre == TOutilSaisie::Gomme)
        EraseCell();
    else if (outil.genre == TOutilSaisie::Modele)
        EnregistreSaisie(TOrigineSaisie::Semaine, kSelJour, demiJour, date + 1, date, date);
    else if (outil.Enregistre())
        EnregistreSaisie(TOrigineSaisie::Semaine, demiJour, demiJour, date, date, date);
}

void TGrilleAbsencesForm::EraseCell()
{
    TStringGrid *g = GrilleCourante();
    if (!g)
        return;
    TEleve *e = EleveDeLigne(g, g->currentRow());
    const int c = g->currentColumn();
    const bool semaine = g == grdSemaine;
    if (!e || c < 1)
        return;
    // The target changes meaning with the grid. Column 3 of the day grid erases period 3 of the
    // shown date; column 3 of the week grid erases the morning of the second day.
    const TDateTime date = semaine ? GetWeekCellDate() : DateAffichee();
    const int cible = semaine ? (c % 2 ? kSelMatin : kSelApresMidi) : c;
    const TResultatSaisie r =
        ::EraseCell(Contexte(semaine ? TOrigineSaisie::Semaine : TOrigineSaisie::Jour), e, cible, date);
    if (r == TResultatSaisie::Enregistre || r == TResultatSaisie::Erreur) {
        RefreshRow(e);
        ShowRecap(e);
        GrdAbsenceSelectCell();
        if (semaine)
            grdSemaineSelectCell();
    }
}

void TGrilleAbsencesForm::OnMainKey(int key)
{
    // The keys forwarded by the main window are ignored in teacher mode, which shows the history
    // without any entry.
    if (m_teacherMode)
        return;
    const TActionTouche a = ActionTouche(key);
    const TDateTime d = DateAffichee();
    switch (a.genre) {
    // Mode and period follow the action: a key that stands for one period passes its number, while
    // the day and half-day modes pass 0.
    case TActionTouche::Journee:
        return RecordAbsence(kSelJour, 0, d, d);
    case TActionTouche::Periode:
        return RecordAbsence(kSelPeriode, a.periode, d, d);
    case TActionTouche::Matin:
        return RecordAbsence(kSelMatin, 0, d, d);
    case TActionTouche::ApresMidi:
        return RecordAbsence(kSelApresMidi, 0, d, d);
    case TActionTouche::Plus:
        return btnPlusClick();
    case TActionTouche::Moins:
        return btnMoinsClick();
    case TActionTouche::Effacer:
        return EraseCell();
    case TActionTouche::Outil:
        if (QToolButton *b = BoutonOutil(QString(a.caractere)))
            b->setChecked(!b->isChecked());
        return;
    }
}

bool TGrilleAbsencesForm::BasculeOutilTape(const QKeyEvent *event)
{
    // The text is put in capitals, so o and O choose the same tool. Keys without text, such as the
    // arrows, fail the length test, and a code of several letters can't be typed.
    const QString t = event->text().toUpper();
    if (t.size() != 1 || !m_codes.contains(t))
        return false;
    // Checking a tool unchecks the previous one. Typing the letter of the tool already checked
    // leaves it checked, because the exclusive group refuses to be left without one.
    if (QToolButton *b = BoutonOutil(t))
        b->setChecked(!b->isChecked());
    return true;
}

void TGrilleAbsencesForm::keyPressEvent(QKeyEvent *event)
{
    // A key that chose a tool stops here; the rest keep the widget's normal behaviour.
    if (!BasculeOutilTape(event))
        QWidget::keyPressEvent(event);
}

// A code letter typed in a grid chooses the tool instead of searching a row.
bool TGrilleAbsencesForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && BasculeOutilTape(static_cast<QKeyEvent *>(event)))
        return true;
    // The arrow keys released in the day grid select the pupil in the tree.
    if (watched == GrdAbsence && event->type() == QEvent::KeyRelease) {
        // On release the grid has already moved its current row, so the pupil read here is the new
        // one; on the press it would still be the previous one.
        const int k = static_cast<QKeyEvent *>(event)->key();
        if (k == Qt::Key_Up || k == Qt::Key_Down)
            if (TEleve *e = EleveDeLigne(GrdAbsence, GrdAbsence->currentRow()))
                SelectStudentInTree(e);
    }
    return QWidget::eventFilter(watched, event);
}

void TGrilleAbsencesForm::GrdAbsenceDblClick()
{
    // Accepts the period columns only. The past-year test comes before the eraser, so that erasing
    // is refused there as well as recording.
    const int c = GrdAbsence->currentColumn();
    if (c < 1 || c > GlobalParams.TOTPERIODE)
        return;
    if (m_ecole && m_ecole->AnneePassee) {
        ShowWarning(QStringLiteral("Impossible de mettre une absence dans une année antérieure"));
        return;
    }
    if (GetCurrentTool().genre == TOutilSaisie::Gomme)
        return EraseCell();
    RecordAbsence(kSelPeriode, c, DateAffichee(), DateAffichee());
}

void TGrilleAbsencesForm::GrdAbsenceFixedCellClick(int column)
{
    // The title of the pupil column records the whole day for the class, and a title from 1 to 10
    // records that period.
    if (column == 0)
        RecordForClass(kSelJour, 0);
    else if (column >= 1 && column <= 10)
        RecordForClass(kSelPeriode, column);
}

void TGrilleAbsencesForm::grdSemaineFixedCellClick(int column)
{
    if (column < 1 || column > 10)
        return;
    // Title 4, for example, is even and gives index 1: the afternoon of the second day.
    RecordHalfDayForClass(column % 2 ? kSelMatin : kSelApresMidi, m_semaine[(column - 1) / 2]);
}

void TGrilleAbsencesForm::grdSemaineMouseUp()
{
    // The pupil is selected in the tree whatever the tool, so the arrow serves to consult without
    // recording.
    if (TEleve *e = EleveDeLigne(grdSemaine, grdSemaine->currentRow()))
        SelectStudentInTree(e);
    if (GetCurrentTool().genre != TOutilSaisie::Fleche) {
        RecordWeekCell();
        // Repeated here because an entry that was cancelled or refused doesn't refresh the excuse
        // card by itself.
        grdSemaineSelectCell();
    }
}

// ---------------------------------------------------------------- panels

void TGrilleAbsencesForm::GrdAbsenceSelectCell()
{
    const int r = GrdAbsence->currentRow(), c = GrdAbsence->currentColumn();
    HtmlLstJustif->clear();
    // The detail belongs to the day tab and needs a selected pupil, so a class just filled shows
    // none.
    if (!m_eleve || TabVue->currentIndex() != 0 || r < 0 || c < 1) {
        PanDetail->hide();
        return;
    }
    TEleve *e = EleveDeLigne(GrdAbsence, r);
    TJourAbsence *d = e ? e->GetAbsences()->FindDay(DateAffichee()) : nullptr;
    // The callback turns a teacher's number into a name, and gives an empty string when the number
    // is unknown or no list is loaded.
    const QStringList lignes = DetailCellule(d ? d->GetItem(c) : nullptr, [this](int id) -> QString {
        const TProfesseur *p = m_ecole && m_ecole->Professeurs ? m_ecole->Professeurs->FindById(id) : nullptr;
        return p ? p->GetFullName() : QString();
    });
    RemplitListeHtml(HtmlLstJustif, lignes);
    // An empty result hides the panel rather than leaving an empty frame.
    PanDetail->setVisible(!lignes.isEmpty());
}

void TGrilleAbsencesForm::grdSemaineSelectCell()
{
    if (!grdSemaine || m_dialogueOuvert)
        return;
    const TJustificatifAbsence *j = m_eleve ? GetCellJustification() : nullptr;
    // Column 0 holds the pupil in its object slot, so the column is tested before j is read as an
    // excuse. Models of type 2 show no card.
    if (j && grdSemaine->currentColumn() >= 1 && j->Modele && j->Modele->Type != 2) {
        lblNumJustificatif->setText(QString::number(j->Numero));
        lblTypeJustif->setText(j->Modele->Libelle);
        lblEncodePar->setText(j->UserCode);
        lblRemarques->setText(j->Remarques);
        PanJustificatif->show();
    } else
        PanJustificatif->hide();
    ShowWeekDetail();
}

void TGrilleAbsencesForm::ShowRecap(TEleve *eleve)
{
    HtmLstRecap->clear();
    if (!eleve)
        return;
    // The same computation feeds the text and the tools, so showing a pupil's summary also enables
    // or disables the model buttons.
    const TRecapEleve r = RecapEleve(eleve);
    RemplitListeHtml(HtmLstRecap, LignesRecap(r));
    MajOutilsRecap(r.sousMaximum);
}

void TGrilleAbsencesForm::MajOutilsRecap(bool sousMaximum)
{
    for (QToolButton *b : m_outils) {
        auto *m = static_cast<TModeleJustificatif *>(b->property("modele").value<void *>());
        // Only models of type 1 depend on the maximum; the fixed buttons have no model and are
        // skipped.
        if (!m || m->Type != 1)
            continue;
        // A checked button that is disabled would remain the current tool, so another is checked
        // first: the arrow where it exists, otherwise O. A later pupil below the maximum gets the
        // button enabled again, but not checked.
        if (!sousMaximum && b->isChecked())
            (btnFleche ? btnFleche : BoutonOutil(QStringLiteral("O")))->setChecked(true);
        b->setEnabled(sousMaximum);
    }
}

void TGrilleAbsencesForm::ShowWeekDetail()
{
    if (!PanInfoEleve)
        return;
    PanInfoEleve->show();
    if (m_eleve) {
        lblNomEleve->setText(m_eleve->GetNomMajuscule());
        lblPrenom->setText(m_eleve->PRENOM);
        lblClasse->setText(m_eleve->Classe ? m_eleve->Classe->GetLibelle() : QString());
        QImage photo;
        // The photo is stretched to the label's 96 x 120 without keeping its proportions. QLabel
        // shows either a picture or a text, so setting one removes the other.
        if (m_eleve->GetPhoto(photo) && !photo.isNull())
            ImagePhoto->setPixmap(QPixmap::fromImage(
                photo.scaled(ImagePhoto->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
        else
            ImagePhoto->setText(QStringLiteral("Pas de photo"));
        const int n = m_eleve->CountUnjustifiedHalfDays();
        // The justified half-days are obtained by difference: 7 half-days absent, of which 2
        // unjustified, leave 5.
        const int m = m_eleve->CountAbsentHalfDays() - n;
        lblInjustifie->setText(TexteDemiJoursInjustifies(n));
        lblJustifie->setText(TexteDemiJoursJustifies(m));
    } else {
        lblNomEleve->clear();
        lblPrenom->clear();
        lblClasse->setText(m_classe ? m_classe->GetLibelle() : QString());
        ImagePhoto->setText(QStringLiteral("Pas de photo"));
        lblInjustifie->clear();
        lblJustifie->clear();
    }
}

void TGrilleAbsencesForm::ShowAbsenceHistory(TEleve *eleve)
{
    // Both lists are emptied first, so that without a pupil or a school nothing of the previous
    // pupil remains on the page.
    HtmLstDetail->clear();
    HtmlLstJustif2->clear();
    if (!eleve || !m_ecole)
        return;
    // Painting is suspended while the list is replaced, and must be turned on again afterwards or
    // the list would stay frozen.
    HtmLstDetail->setUpdatesEnabled(false);
    RemplitListeHtml(HtmLstDetail,
                     HistoriqueAbsences(*eleve->GetAbsences(), m_ecole->GetDateDebutAnnee(),
                                        m_ecole->GetDateFinAnnee(), m_variante.premierJourHistorique,
                                        btnAffichePresence->isChecked()));
    HtmLstDetail->setUpdatesEnabled(true);
}

void TGrilleAbsencesForm::HtmLstDetailAnchorClick(const QUrl &ancre)
{
    QTextBrowser *cible = m_variante.semaine ? HtmlLstJustif2 : HtmlLstJustif;
    cible->clear();
    if (!m_eleve)
        return;
    const TDateTime d = DateDepuisAncre(ancre.toString());
    RemplitListeHtml(cible, DetailJour(m_eleve->GetAbsences()->GetDay(d)));
    cible->parentWidget()->show();
    cible->show();
}

void TGrilleAbsencesForm::btnAffichePresenceClick()
{
    ShowAbsenceHistory(m_eleve);
}

void TGrilleAbsencesForm::LoadMyJustifications()
{
    const int choix = cmbDateJustificatifs->currentIndex();
    // The index loaded last is compared with the current one to decide whether a new search is
    // needed; FormShow resets it to -1.
    if (!RechargeMesJustificatifs(choix, m_dernierChoix) || !m_ecole)
        return;
    // Qt stacks override cursors, so each call needs one restore; both the normal path and the
    // exception path below do it.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ListView1->clear();
    // Giving the list as parent inserts the item and hands over its ownership, so the clear below
    // deletes this waiting row.
    auto *attente = new QTreeWidgetItem(ListView1);
    attente->setText(1, QStringLiteral("Recherche des justificatifs ..."));
    m_dernierChoix = choix;
    try {
        const std::vector<QStringList> rangs =
            LignesMesJustificatifs(*m_ecole, CodeUtilisateur(), choix, Clock::Today());
        ListView1->clear();
        for (const QStringList &r : rangs)
            new QTreeWidgetItem(ListView1, r);
    } catch (const Exception &e) {
        // Restored before the warning, otherwise the message box would appear under the wait
        // cursor.
        QGuiApplication::restoreOverrideCursor();
        ShowWarning(e.Message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

void TGrilleAbsencesForm::cmbDateJustificatifsChange()
{
    LoadMyJustifications();
    ListView1->setFocus();
}

void TGrilleAbsencesForm::SpeedButton1Click()
{
    // The current height serves as the state: 90 is open, and 27 leaves little more than the title
    // line.
    PanRecapitulatif->setFixedHeight(PanRecapitulatif->height() == 90 ? 27 : 90);
}

void TGrilleAbsencesForm::btnSizePanelClick()
{
    // The button's caption is the state here: >> means the panel is open and can be folded to 30
    // pixels.
    if (btnSizePanel->text() == QLatin1String(">>")) {
        PanDetailSemaine->setFixedWidth(30);
        btnSizePanel->setText(QStringLiteral("<<"));
    } else {
        PanDetailSemaine->setFixedWidth(182);
        btnSizePanel->setText(QStringLiteral(">>"));
    }
}

void TGrilleAbsencesForm::popPeriodePopup()
{
    const TOutilSaisie outil = GetCurrentTool();
    // With a model chosen, its label replaces the word Absent: a model labelled Maladie gives
    // "Maladie le matin".
    if (outil.genre == TOutilSaisie::Modele) {
        const QString l = outil.modele->Libelle;
        Matin1->setText(l + QStringLiteral(" le matin"));
        ApresMidi1->setText(l + QStringLiteral(" l'après midi"));
        Journe1->setText(l + QStringLiteral(" la journée"));
        duau1->setText(l + QStringLiteral(" du .. au .."));
    } else {
        Matin1->setText(QStringLiteral("Absent le matin"));
        ApresMidi1->setText(QStringLiteral("Absent l'après midi"));
        Journe1->setText(QStringLiteral("Absent la journée"));
        duau1->setText(QStringLiteral("Absent du .. au .."));
    }
    // The entry that edits an excuse and its separator appear only when the current cell holds
    // one.
    const bool justif = GetCellJustification() != nullptr;
    sepJustificatif->setVisible(justif);
    Modifierlejustificatif1->setVisible(justif);
}

void TGrilleAbsencesForm::btnDetailJustificatif2Click()
{
    TStringGrid *g = GrilleCourante();
    TEleve *e = g ? EleveDeLigne(g, g->currentRow()) : nullptr;
    // The right to modify is checked before the dialog opens, so the user doesn't fill it in for
    // nothing.
    if (!e || !CheckDroitModification(m_ecole, e, CodeUtilisateur()))
        return;
    TJustificatifAbsence *j = GetCellJustification();
    if (!j)
        return;
    TFrmDetailJustificatif dlg(m_ecole->GetModeleJustificatifs(), j, this);
    if (ShowModal(dlg) != QDialog::Accepted)
        return;
    // Lets pending events run, such as repainting the area the dialog covered, before the update
    // starts.
    QCoreApplication::processEvents();
    UpdateJustificationEleve(Contexte(TOrigineSaisie::Jour), e, j);
    // The refresh covers the row, the summary and both cell panels, because the same edit can be
    // started from either grid.
    RefreshRow(e);
    ShowRecap(e);
    GrdAbsenceSelectCell();
    grdSemaineSelectCell();
}

void TGrilleAbsencesForm::btnModifieJustificatifClick()
{
    // The week card's button follows the same path; the pupil and excuse come from the grid on
    // view.
    btnDetailJustificatif2Click();
}

// ---------------------------------------------------------------- dates and tabs

void TGrilleAbsencesForm::DeplaceDate(int sens)
{
    // One step is a week on the tabs other than the day when the week page exists, so sens = -1
    // asks DateNavigation for -7 days there and -1 on the day tab. Setting the date then triggers
    // the refill.
    const bool semaine = m_variante.semaine && TabVue->currentIndex() != 0;
    SetDateAffichee(DateNavigation(DateAffichee(), sens * (semaine ? 7 : 1)));
}

void TGrilleAbsencesForm::btnMoinsClick()
{
    DeplaceDate(-1);
}

void TGrilleAbsencesForm::btnPlusClick()
{
    DeplaceDate(1);
}

void TGrilleAbsencesForm::dtDateJourChange()
{
    // The refill puts the current cell back on the first row, so the selected pupil is looked up
    // and made current again.
    if (m_classe && GrilleCourante()) {
        FillClass();
        if (m_eleve) {
            TStringGrid *g = GrilleCourante();
            const int r = LigneEleve(g, m_eleve);
            if (r >= 0)
                g->setCurrentCell(r, std::max(1, g->currentColumn()));
        }
    }
    // The entries belong to one day, so they are read again even when no grid was refilled.
    LoadEntrees();
}

void TGrilleAbsencesForm::ApplyTab()
{
    TabVueClick(TabVue->currentIndex());
}

void TGrilleAbsencesForm::TabVueClick(int index)
{
    // The school that gives late arrivals their time has no day tab.
    if (index == 0 && m_variante.semaine && EcoleHeureRetard()) {
        // Changing the tab calls this method again with index 1 through the signal, so nothing
        // more must be done for index 0.
        TabVue->setCurrentIndex(1);
        return;
    }
    const bool semaine = m_variante.semaine;
    const int historique = m_variante.ongletHistorique;
    // The tabs that have a grid. They show the date and the tools, which are hidden on the two
    // others.
    const bool jourOuSemaine = index == 0 || (semaine && index == 1);
    PanLeft->setVisible(jourOuSemaine && !m_teacherMode);
    ScrollBox1->setVisible(jourOuSemaine);
    PanDetailAbsence->setVisible(index == historique);
    PanDateJustificatif->setVisible(index == historique + 1);
    const bool hint7 = semaine && index == 1;
    btnMoins->setToolTip(hint7 ? QStringLiteral("- 1 semaine") : QStringLiteral("- 1 jour"));
    btnPlus->setToolTip(hint7 ? QStringLiteral("+ 1 semaine") : QStringLiteral("+ 1 jour"));
    if (index == 0) {
        HtmlLstJustif->clear();
        Notebook1->setCurrentWidget(TabJour);
        // The arrow isn't kept on the day tab; Absent takes its place.
        if (btnFleche && btnFleche->isChecked())
            BoutonOutil(QStringLiteral("O"))->setChecked(true);
    } else if (semaine && index == 1) {
        Notebook1->setCurrentWidget(TabSemaine);
        QToolButton *absent = BoutonOutil(QStringLiteral("O"));
        // Absent becomes the arrow on arrival, so that the first click in the week consults rather
        // than records. Another tool chosen by the user is kept.
        if (absent && absent->isChecked() && btnFleche)
            btnFleche->setChecked(true);
        // setChecked doesn't emit buttonClicked, so the cursor has to be brought into line with
        // the tool here.
        grdSemaine->viewport()->setCursor(
            GetCurrentTool().genre == TOutilSaisie::Fleche ? QCursor(Qt::ArrowCursor) : CurseurCrayon());
    } else if (index == historique) {
        Notebook1->setCurrentWidget(TabDetail);
        ShowAbsenceHistory(m_eleve);
    } else {
        Notebook1->setCurrentWidget(TabMesJustificatifs);
        LoadMyJustifications();
    }
    if (jourOuSemaine) {
        FillClass();
        // Must follow FillClass, which empties the summary.
        ShowRecap(m_eleve);
        TStringGrid *g = GrilleCourante();
        const int r = LigneEleve(g, m_eleve);
        if (r >= 0) {
            g->setCurrentCell(r, std::max(1, g->currentColumn()));
            // Brings the pupil's row into view, since a class can be longer than the grid.
            g->scrollTo(g->model()->index(r, 0));
        }
        GrdAbsenceSelectCell();
    }
}

void TGrilleAbsencesForm::closeEvent(QCloseEvent *event)
{
    // The absences are released while m_classe still names the class; clearing it then keeps the
    // destructor from releasing them a second time.
    ReleaseClasse();
    m_classe = nullptr;
    m_entrees.reset();
    ListView1->clear();
    QWidget::closeEvent(event);
}
