/*
 * Shows the year's accepted outings that leave today or later in a grid, with a detail panel
 * beside it, and prints those that leave within a period. ChargerPlanning builds the grid and
 * stores an activity identifier in the first cell of a data row; AfficherDetail and
 * PreparePlanning look the activity up again through it. The report takes its texts from the
 * grid's cells, so a load has to come before a print. SetEcole supplies the year and must be
 * followed by a load or a show event. Year changes and print requests arrive as messages in
 * customEvent, and the last functions dock the window and register its commands.
 */
#include "childcare/ui/Frm_ActiviePedagogiquePlanning.h"

#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "documents/ui/TRapport.h"
#include "model/school/Class_User.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kPlanTag = 0;
// Item data role that holds the activity identifier, set on column 0 of the data rows and on no
// other cell.
constexpr int kPlanRoleActivite = Qt::UserRole;
const QColor kPlanGrisFonce(0x40, 0x40, 0x40);  // 4210752
const QColor kPlanFondImpair(0xEE, 0xEE, 0xEE); // 15658734
// The decimal beside each colour has blue in its high byte: 16513274 is 0xFBF8FA, so blue is FB,
// green F8 and red FA. QColor takes red first, hence the reversed order here.
const QColor kPlanFondPair(0xFA, 0xF8, 0xFB);   // 16513274

// The page of the engine: the school, the year, the title and the period,
// one line an outing, the printing time at the foot.
const char kPlanModeleCalendrier[] = R"json({
 "name": "Calendrier",
 "title": "Planning des activités",
 "pages": [{
  "paper": "A4", "orientation": "landscape", "margins": 30,
  "bands": [
   {"type": "pageHeader", "name": "EnTete", "height": 112, "views": [
    {"type": "memo", "name": "NomEcole", "x": 0, "y": 0, "width": 500, "height": 16, "text": "[NomEcole]",
     "font": {"family": "Segoe UI", "size": 10, "bold": true}},
    {"type": "memo", "name": "Annee", "x": 500, "y": 0, "width": 282, "height": 16,
     "text": "Année Scolaire [AnneeScolaire]", "font": {"family": "Segoe UI", "size": 10}, "align": "right"},
    {"type": "memo", "name": "Titre", "x": 0, "y": 26, "width": 782, "height": 24, "text": "Planning des activités",
     "font": {"family": "Segoe UI", "size": 16, "bold": true}, "align": "center"},
    {"type": "memo", "name": "Periode", "x": 0, "y": 54, "width": 782, "height": 18, "text": "[Periode]",
     "font": {"family": "Segoe UI", "size": 11}, "align": "center"},
    {"type": "memo", "name": "TDate", "x": 0, "y": 88, "width": 110, "height": 16, "text": "Date",
     "font": {"family": "Segoe UI", "size": 9, "bold": true}},
    {"type": "memo", "name": "THeure", "x": 110, "y": 88, "width": 90, "height": 16, "text": "Horaire",
     "font": {"family": "Segoe UI", "size": 9, "bold": true}, "align": "center"},
    {"type": "memo", "name": "TClasses", "x": 200, "y": 88, "width": 120, "height": 16, "text": "Classe(s)",
     "font": {"family": "Segoe UI", "size": 9, "bold": true}, "align": "center"},
    {"type": "memo", "name": "TActivite", "x": 320, "y": 88, "width": 190, "height": 16, "text": "Activité",
     "font": {"family": "Segoe UI", "size": 9, "bold": true}},
    {"type": "memo", "name": "TOrganisateur", "x": 510, "y": 88, "width": 130, "height": 16,
     "text": "Organisateur", "font": {"family": "Segoe UI", "size": 9, "bold": true}},
    {"type": "memo", "name": "TEncadrant", "x": 640, "y": 88, "width": 142, "height": 16, "text": "Encadrant(s)",
     "font": {"family": "Segoe UI", "size": 9, "bold": true}},
    {"type": "line", "name": "Filet", "x": 0, "y": 106, "width": 782, "height": 0, "lineWidth": 1}]},
   {"type": "masterData", "name": "MasterData", "dataset": "MasterDataSet", "height": 32, "views": [
    {"type": "memo", "name": "Date", "x": 0, "y": 2, "width": 110, "height": 28, "text": "[Date]",
     "font": {"family": "Segoe UI", "size": 9}, "stretch": true},
    {"type": "memo", "name": "Heure", "x": 110, "y": 2, "width": 90, "height": 28, "text": "[Heure]",
     "font": {"family": "Segoe UI", "size": 9}, "align": "center", "stretch": true},
    {"type": "memo", "name": "Classes", "x": 200, "y": 2, "width": 120, "height": 28, "text": "[Classes]",
     "font": {"family": "Segoe UI", "size": 9}, "align": "center", "stretch": true},
    {"type": "memo", "name": "Activite", "x": 320, "y": 2, "width": 190, "height": 28, "text": "[Activite]",
     "font": {"family": "Segoe UI", "size": 9}, "stretch": true},
    {"type": "memo", "name": "Organisateur", "x": 510, "y": 2, "width": 130, "height": 28,
     "text": "[Organisateur]", "font": {"family": "Segoe UI", "size": 9}, "stretch": true},
    {"type": "memo", "name": "Encadrant", "x": 640, "y": 2, "width": 142, "height": 28, "text": "[Encadrant]",
     "font": {"family": "Segoe UI", "size": 9}, "stretch": true}]},
   {"type": "pageFooter", "name": "PiedPage", "height": 20, "views": [
    {"type": "memo", "name": "Edition", "x": 0, "y": 2, "width": 782, "height": 16,
     "text": "Edition du [DateHeureJour]", "font": {"family": "Segoe UI", "size": 8}, "align": "right"}]}
  ]}]
})json";

// Drops the time of day, so that two moments of one day compare equal. Departure days and period
// bounds go through it before they are compared; otherwise an outing at 08:30 would fall after a
// period ending that same day at midnight.
TDateTime PlanJour(TDateTime d)
{
    return TDateTime::FromDate(d.ToDate());
}

// The pupils of the outing found in the year, participants or at study, in
// collection order.
QList<TEleve *> PlanEleves(TEcole &ecole, int activiteId, bool etude)
{
    // A participation line whose pupil cannot be found is skipped, so the result may be shorter
    // than the number of lines. The pointers in it are never null, which PlanClasse and
    // PlanListeEleves rely on since they do not check.
    QList<TActiviteEleve *> lignes;
    if (etude)
        ecole.GetAllActiviteEleve()->GetEtudes(activiteId, lignes);
    else
        ecole.GetAllActiviteEleve()->GetParticipants(activiteId, lignes);
    QList<TEleve *> eleves;
    for (const TActiviteEleve *l : lignes)
        if (TEleve *e = ecole.GetEleveById(l->ELEVE_ID))
            eleves.append(e);
    return eleves;
}

// A pupil without a class gives an empty label rather than an error. The pupil itself must not be
// null.
QString PlanClasse(const TEleve *e)
{
    return e->Classe ? e->Classe->GetLibelle() : QString();
}

// The organiser is either a teacher, when ORGANISATEUR_ID is not 0, or a user found by code. The
// identifier wins: with one set, the code is not looked at, even if the teacher is no longer
// found.
QString PlanOrganisateur(TEcole &ecole, const TActivite &a, std::unique_ptr<TAllUsers> &users)
{
    if (a.ORGANISATEUR_ID != 0) {
        const TProfesseur *p =
            ecole.GetProfesseurs() ? ecole.GetProfesseurs()->FindById(a.ORGANISATEUR_ID) : nullptr;
        // A teacher gone from the year: named as the fee window does.
        return p ? p->GetDisplayName() : QStringLiteral("Professeur supprimé");
    }
    // The user list is built on the first organiser who needs it and kept in the caller's pointer,
    // so a whole grid fill builds it once at most, and not at all when teachers organise
    // everything.
    if (!users)
        users = std::make_unique<TAllUsers>();
    const TQuioUser *u = users->FindByCode(a.ORGANISATEUR_CODE);
    // An unknown code leaves the cell empty.
    return u ? u->GetFullName() : QString();
}

QTableWidgetItem *PlanCellule(const QString &texte,
                              Qt::Alignment alignement = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *c = new QTableWidgetItem(texte);
    c->setTextAlignment(alignement);
    // The flags leave out ItemIsEditable, so the cell can be selected but not typed in. The new
    // item has no owner until the caller passes it to setItem.
    c->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return c;
}

void PlanListeEleves(QTreeWidget *liste, const QList<TEleve *> &eleves)
{
    // Clearing deletes the former lines; the new ones belong to the tree, which they receive as
    // parent. Numbering starts again at 1 for each outing.
    liste->clear();
    int n = 0;
    for (const TEleve *e : eleves)
        new QTreeWidgetItem(liste, {QString::number(++n), PlanClasse(e), e->GetNomPrenom()});
}

} // namespace

// Lays out the grid and the detail panel in the proportion 3 to 2. The panel starts hidden and
// appears once AfficherDetail has an activity to show. No data is read here.
TFrmActiviePedagogiquePlanning::TFrmActiviePedagogiquePlanning(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Planning des activités"));
    auto *layout = new QHBoxLayout(this);
    // The order of these six columns is a contract: ChargerPlanning fills them by number, and
    // PreparePlanning pairs the same numbers with the names of the report's variables. A column
    // moved here must move in both.
    grdEvaluation = new QTableWidget(0, 6, this);
    grdEvaluation->setHorizontalHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Horaire"), QStringLiteral("Classe(s)"),
         QStringLiteral("Activité"), QStringLiteral("Organisateur"), QStringLiteral("Encadrant(s)")});
    grdEvaluation->setFont(QFont(QStringLiteral("Segoe UI")));
    grdEvaluation->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEvaluation->setSelectionMode(QAbstractItemView::SingleSelection);
    grdEvaluation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdEvaluation->verticalHeader()->hide();
    // Scrolling by item makes the scroll bar's value a row number. The wheel handling in
    // eventFilter adds or subtracts 1 and counts on that being one row, not one pixel.
    grdEvaluation->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Wheel events reach the viewport of a scroll area first, so the filter has to sit there and
    // not on the table.
    grdEvaluation->viewport()->installEventFilter(this);
    layout->addWidget(grdEvaluation, 3);

    panDetail = new QWidget(this);
    auto *detail = new QVBoxLayout(panDetail);
    lblTitre = new QLabel(panDetail);
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(14);
    lblTitre->setFont(titre);
    detail->addWidget(lblTitre);
    auto *form = new QFormLayout;
    lblDate = new QLabel(panDetail);
    lblLieuDepart = new QLabel(panDetail);
    lblHeureDepart = new QLabel(panDetail);
    lblLieuRetour = new QLabel(panDetail);
    lblHeureRetour = new QLabel(panDetail);
    form->addRow(QStringLiteral("Date de l'activité :"), lblDate);
    form->addRow(QStringLiteral("Lieu de départ :"), lblLieuDepart);
    form->addRow(QStringLiteral("Heure de départ :"), lblHeureDepart);
    form->addRow(QStringLiteral("Lieu de retour :"), lblLieuRetour);
    form->addRow(QStringLiteral("Heure de retour :"), lblHeureRetour);
    detail->addLayout(form);
    lblEleveParticipants = new QLabel(panDetail);
    lblEleveParticipants->setStyleSheet(QStringLiteral("color: green; text-decoration: underline"));
    lblEleveEtude = new QLabel(panDetail);
    lblEleveEtude->setStyleSheet(QStringLiteral("color: red; text-decoration: underline"));
    FPUrlLabel1 = new QLabel(QStringLiteral("Lieu de l'activité"), panDetail);
    FPUrlLabel1->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
    // A QLabel has no click signal. The filter on these three labels turns a mouse release into a
    // call of the matching Click method.
    for (QLabel *lien : {lblEleveParticipants, lblEleveEtude, FPUrlLabel1}) {
        lien->setCursor(Qt::PointingHandCursor);
        lien->installEventFilter(this);
        detail->addWidget(lien);
    }

    pcDetail = new QTabWidget(panDetail);
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("DetailGeneral"));
    auto *lieu = new QFormLayout(general);
    lblAdresse = new QLabel(general);
    lblLocalite = new QLabel(general);
    lblTelephone = new QLabel(general);
    lblMail = new QLabel(general);
    lieu->addRow(QStringLiteral("Adresse :"), lblAdresse);
    lieu->addRow(QStringLiteral("Localité :"), lblLocalite);
    lieu->addRow(QStringLiteral("Téléphone :"), lblTelephone);
    lieu->addRow(QStringLiteral("Mail :"), lblMail);
    pcDetail->addTab(general, QStringLiteral("DetailGeneral"));
    // Builds one page with a pupil list and writes the new tree into the member passed by
    // reference. Pages get their index from the order of addTab: 0 for the place, 1 for the
    // participants, 2 for the pupils at study. The Click methods use these numbers, so a page
    // added in between would shift them.
    auto page = [this](const QString &nom, const QString &titreListe, QTreeWidget *&liste) {
        auto *w = new QWidget;
        w->setObjectName(nom);
        auto *l = new QVBoxLayout(w);
        l->addWidget(new QLabel(titreListe, w));
        liste = new QTreeWidget(w);
        liste->setRootIsDecorated(false);
        liste->setHeaderLabels(
            {QStringLiteral("N°"), QStringLiteral("Classe"), QStringLiteral("Nom de l'élève")});
        l->addWidget(liste);
        pcDetail->addTab(w, nom);
    };
    page(QStringLiteral("ElevesParticipants"), QStringLiteral("Eleves participants :"), lvParticipants);
    page(QStringLiteral("ElevesEtudes"), QStringLiteral("Eleves à l'étude :"), lvEtudes);
    // With the tab bar hidden, the three link labels take over the choice of page.
    pcDetail->tabBar()->hide();
    detail->addWidget(pcDetail, 1);
    layout->addWidget(panDetail, 2);
    panDetail->hide();

    // The detail follows clicks only; code that changes the rows has to call AfficherDetail
    // itself, as showEvent does.
    connect(grdEvaluation, &QTableWidget::cellClicked, this, [this](int row, int) { AfficherDetail(row); });
    // From here on the window receives the application's messages, which customEvent sorts out.
    RegisterMessageReceiver(this);
}

TFrmActiviePedagogiquePlanning::~TFrmActiviePedagogiquePlanning() = default;

// Only stores the pointer, which this window does not own. The grid keeps its former rows until
// ChargerPlanning runs, so a caller that changes the year of a visible window must reload it too.
void TFrmActiviePedagogiquePlanning::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

void TFrmActiviePedagogiquePlanning::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ChargerPlanning();
    // With no current row, the first one is shown. If the grid holds only the line saying that
    // nothing is planned, no activity is found and the panel stays hidden, as the load left it.
    AfficherDetail(grdEvaluation->currentRow() < 0 ? 0 : grdEvaluation->currentRow());
}

int TFrmActiviePedagogiquePlanning::ActiviteDeLigne(int row) const
{
    // A row outside the grid has no item, and an item without the role gives an invalid value that
    // converts to 0. Both cases thus end in 0 without a separate test.
    const QTableWidgetItem *c = grdEvaluation->item(row, 0);
    return c ? c->data(kPlanRoleActivite).toInt() : 0;
}

void TFrmActiviePedagogiquePlanning::ChargerPlanning()
{
    // Emptying comes before the test on the year, so that losing the year also clears what was
    // shown.
    grdEvaluation->setRowCount(0);
    panDetail->hide();
    if (!m_ecole)
        return;
    QList<TActivite *> planifiees;
    try {
        const TDateTime aujourdhui = Clock::Today();
        TAllActivite *activites = m_ecole->GetAllActivite();
        for (int i = 0; i < activites->Count(); ++i) {
            TActivite *a = activites->GetItem(i);
            // The test looks at the departure day, not at the return. An outing from the 3rd to
            // the 5th is listed up to and including the 3rd, and is gone from the list on the 4th.
            if (a->IsAcceptee() && !a->FLG_REFUS && PlanJour(a->DATE_DEPART) >= aujourdhui)
                planifiees.append(a);
        }
        // A stable sort keeps outings with the same start in the order of the collection, so their
        // rows do not swap places from one load to the next.
        std::stable_sort(planifiees.begin(), planifiees.end(), [](const TActivite *x, const TActivite *y) {
            return x->GetDebut() < y->GetDebut();
        });
    } catch (const Exception &e) {
        // A failed read leaves an empty grid, without the line that says nothing is planned: the
        // two situations must stay distinct.
        ShowError(e.Message());
        return;
    }
    // The message is split over two cells, the first aligned right and the second left, so that it
    // reads as one phrase across the column border. The row carries no identifier and has no items
    // in columns 2 to 5, so code that reads cells must check the identifier first.
    if (planifiees.isEmpty()) {
        grdEvaluation->setRowCount(1);
        grdEvaluation->setItem(
            0, 0, PlanCellule(QStringLiteral("Aucune activité"), Qt::AlignRight | Qt::AlignVCenter));
        grdEvaluation->setItem(0, 1, PlanCellule(QStringLiteral("planifiée")));
        return;
    }
    grdEvaluation->setRowCount(int(planifiees.size()));
    // Lives for the whole loop, so that the rows share one user list.
    std::unique_ptr<TAllUsers> users;
    for (int row = 0; row < planifiees.size(); ++row) {
        const TActivite *a = planifiees[row];
        // Each label enters once, then the list is sorted: participants from 2B, 1A and 2B give
        // "1A, 2B". Pupils at study are not asked for, so their classes do not appear.
        QStringList classes;
        for (const TEleve *e : PlanEleves(*m_ecole, a->Id, false))
            if (const QString c = PlanClasse(e); !classes.contains(c))
                classes.append(c);
        classes.sort();
        QString date, horaire;
        // Days are compared, not moments, so an outing that returns the same evening takes the
        // short form. One that ends on another day shows both dates, with departure and return
        // times on two lines.
        if (PlanJour(a->GetDateFin()) != PlanJour(a->DATE_DEPART)) {
            date = QStringLiteral("Du ") + FormatDayMonthLong(a->DATE_DEPART) + QStringLiteral(" au ") +
                   FormatDayMonthLong(a->GetDateFin());
            horaire = QStringLiteral("Départ ") + FormatTimeShort(a->HEURE_DEPART) +
                      QStringLiteral("\nRetour ") + FormatTimeShort(a->HEURE_RETOUR);
        } else {
            // French weekday names are one word.
            date = FormatDayMonth(a->DATE_DEPART).section(QLatin1Char(' '), 0, 0) + QLatin1Char('\n') +
                   FormatDayMonthLong(a->DATE_DEPART);
            horaire =
                FormatTimeShort(a->HEURE_DEPART) + QStringLiteral(" - ") + FormatTimeShort(a->HEURE_RETOUR);
        }
        QTableWidgetItem *premiere = PlanCellule(date);
        // The identifier is stored rather than the pointer, which would dangle once the year's
        // activities are released and read again.
        premiere->setData(kPlanRoleActivite, a->Id);
        grdEvaluation->setItem(row, 0, premiere);
        grdEvaluation->setItem(row, 1, PlanCellule(horaire, Qt::AlignCenter));
        grdEvaluation->setItem(row, 2, PlanCellule(classes.join(QStringLiteral(", ")), Qt::AlignCenter));
        grdEvaluation->setItem(row, 3, PlanCellule(a->NOM_ACTIVITE));
        grdEvaluation->setItem(row, 4, PlanCellule(PlanOrganisateur(*m_ecole, *a, users)));
        grdEvaluation->setItem(row, 5, PlanCellule(a->GetEncadrants()));
        grdEvaluation->item(row, 3)->setForeground(kPlanGrisFonce);
        grdEvaluation->item(row, 5)->setForeground(kPlanGrisFonce);
        // Rows count from 1 under the header: the first data row is odd.
        const QColor fond = (row % 2 == 0) ? kPlanFondImpair : kPlanFondPair;
        // The background is set last because it needs the items of all the columns; item() would
        // return null for a cell not yet filled.
        for (int c = 0; c < grdEvaluation->columnCount(); ++c)
            grdEvaluation->item(row, c)->setBackground(fond);
    }
    // Done once the texts are in, since date and time cells may hold two lines and the default
    // height fits one.
    grdEvaluation->resizeRowsToContents();
}

void TFrmActiviePedagogiquePlanning::AfficherDetail(int row)
{
    if (!m_ecole)
        return;
    // The activity is looked up afresh on each call. Nothing in the panel changes before it is
    // found, so a row without one keeps the previous details.
    const TActivite *a = m_ecole->GetAllActivite()->FindById(ActiviteDeLigne(row));
    if (!a)
        return;
    lblTitre->setText(a->NOM_ACTIVITE);
    lblDate->setText(FormatDateFull(a->DATE_DEPART));
    lblLieuDepart->setText(a->LIEU_DEPART);
    lblHeureDepart->setText(FormatTimeShort(a->HEURE_DEPART));
    lblLieuRetour->setText(a->LIEU_RETOUR);
    lblHeureRetour->setText(FormatTimeShort(a->HEURE_RETOUR));
    lblAdresse->setText(a->ADRESSE + QLatin1Char(' ') + a->NUMERO);
    lblLocalite->setText(a->CODE_POSTAL + QLatin1Char(' ') + a->LOCALITE);
    lblTelephone->setText(a->TELEPHONE);
    lblMail->setText(a->MAIL);
    const QList<TEleve *> participants = PlanEleves(*m_ecole, a->Id, false);
    const QList<TEleve *> etudes = PlanEleves(*m_ecole, a->Id, true);
    // The counts come from the lists shown below them, hence from the pupils actually found, so a
    // label and its list agree.
    const int p = int(participants.size());
    const int s = int(etudes.size());
    lblEleveParticipants->setText(
        QString::number(p) + QLatin1Char(' ') +
        ChooseSingularPlural(p, QStringLiteral("élève participant"), QStringLiteral("élèves participants")));
    lblEleveEtude->setText(
        QString::number(s) + QLatin1Char(' ') +
        ChooseSingularPlural(s, QStringLiteral("élève à l'étude"), QStringLiteral("élèves à l'étude")));
    PlanListeEleves(lvParticipants, participants);
    PlanListeEleves(lvEtudes, etudes);
    // Needed for the call from showEvent, where no click has selected the row. The page chosen
    // through the links is left as it is, so a user comparing pupil lists stays on them from one
    // outing to the next.
    grdEvaluation->selectRow(row);
    panDetail->show();
}

// The page numbers here and in the next two methods follow the order in which the constructor
// added the pages.
void TFrmActiviePedagogiquePlanning::lblEleveParticipantsClick()
{
    pcDetail->setCurrentIndex(1);
}

void TFrmActiviePedagogiquePlanning::lblEleveEtudeClick()
{
    pcDetail->setCurrentIndex(2);
}

void TFrmActiviePedagogiquePlanning::FPUrlLabel1Click()
{
    pcDetail->setCurrentIndex(0);
}

bool TFrmActiviePedagogiquePlanning::eventFilter(QObject *watched, QEvent *event)
{
    // The release is not consumed: control goes on to the base class and the label still gets its
    // event.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblEleveParticipants)
            lblEleveParticipantsClick();
        else if (watched == lblEleveEtude)
            lblEleveEtudeClick();
        else if (watched == FPUrlLabel1)
            FPUrlLabel1Click();
    }
    if (watched == grdEvaluation->viewport() && event->type() == QEvent::Wheel) {
        // One row a notch, never above the first.
        const auto *roue = static_cast<QWheelEvent *>(event);
        QScrollBar *barre = grdEvaluation->verticalScrollBar();
        // A negative delta means the wheel turns towards the user, which moves down: from row 4 to
        // 5. Turning up at row 0 gives -1, which max brings back to 0; at the bottom the scroll
        // bar itself limits the value.
        barre->setValue(std::max(0, barre->value() + (roue->angleDelta().y() < 0 ? 1 : -1)));
        // Consuming the event keeps the table from scrolling a second time by its own step.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the report from the rows on screen, not from the collection, so it prints the same texts
// in the same order. The activity is fetched only to test its departure day.
std::unique_ptr<TRapport2> TFrmActiviePedagogiquePlanning::PreparePlanning(TDateTime debut,
                                                                           TDateTime fin) const
{
    if (!m_ecole)
        return nullptr;
    auto rapport = std::make_unique<TRapport2>(QStringLiteral("Rapport1"), QByteArray(kPlanModeleCalendrier));
    const TDateTime premier = PlanJour(debut);
    const TDateTime dernier = PlanJour(fin);
    for (int row = 0; row < grdEvaluation->rowCount(); ++row) {
        const TActivite *a = m_ecole->GetAllActivite()->FindById(ActiviteDeLigne(row));
        // Both bounds are included. Rows whose activity is not found are skipped as well, which
        // keeps the two-cell message row from reaching the loop below.
        if (!a || PlanJour(a->DATE_DEPART) < premier || PlanJour(a->DATE_DEPART) > dernier)
            continue;
        // The node is named after the grid row, counted from 1. When the period keeps only the
        // third and fourth rows, the names are "3" and "4".
        TRapportNode *n = rapport->AddNode(nullptr, QString::number(row + 1));
        // These names must match the bracketed fields of the template's data band, and their order
        // must match the grid's columns.
        const char *noms[] = {"Date", "Heure", "Classes", "Activite", "Organisateur", "Encadrant"};
        for (int c = 0; c < 6; ++c)
            n->SetVariable(QString::fromLatin1(noms[c]), grdEvaluation->item(row, c)->text());
    }
    // Null tells ImprimerPlanning to show its message instead of an empty page.
    if (rapport->NodeCount() == 0)
        return nullptr;
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    // Read once, so that the date and the time printed belong to the same moment even around
    // midnight.
    const TDateTime maintenant = Clock::Now();
    rapport->SetVariable(QStringLiteral("DateHeureJour"),
                         FormatDateShort(maintenant) + QLatin1Char(' ') + FormatTimeShort(maintenant));
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), m_ecole->GetLibelleAnneeScolaire());
    rapport->SetVariable(QStringLiteral("DateDebut"), FormatDayMonth(premier));
    rapport->SetVariable(QStringLiteral("DateFin"), FormatDayMonth(dernier));
    // A period of one day prints that day alone; otherwise it prints both bounds in the form "Du
    // ... au ...".
    rapport->SetVariable(QStringLiteral("Periode"),
                         premier == dernier ? FormatDayMonth(premier)
                                            : QStringLiteral("Du ") + FormatDayMonth(premier) +
                                                  QStringLiteral(" au ") + FormatDayMonth(dernier));
    return rapport;
}

void TFrmActiviePedagogiquePlanning::ImprimerPlanning(TDateTime debut, TDateTime fin)
{
    try {
        std::unique_ptr<TRapport2> rapport = PreparePlanning(debut, fin);
        if (!rapport) {
            ShowMessage(QStringLiteral("Aucune information à imprimer"));
            return;
        }
        rapport->ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Announces what this window can print. ChoosePeriod asks for a period, whose bounds come back as
// From and To in the choice that customEvent passes to ImprimerPlanning.
void TFrmActiviePedagogiquePlanning::OffreImpression()
{
    TPrintOfferMessage offre;
    offre.Reports = {QStringLiteral("Planning des activités")};
    offre.ChoosePeriod = true;
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmActiviePedagogiquePlanning::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // The year is taken again from the main window. When the window is not inside one, it
        // becomes null and the load merely empties the grid.
        auto *main = qobject_cast<TFrmMain *>(window());
        SetEcole(main ? main->Ecole() : nullptr);
        ChargerPlanning();
        return;
    }
    // Hidden windows receive the print message too and must not answer it.
    if (!isVisible() && event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION))
        return;
    // The two callbacks serve the request for an offer and the user's choice; a true result means
    // that the event has been dealt with.
    if (RouteImpression(
            event, [this] { OffreImpression(); },
            [this](const TPrintChoiceMessage &choix) { ImprimerPlanning(choix.From, choix.To); }))
        return;
    QWidget::customEvent(event);
}

void DockeActiviePedagogiquePlanning(TFrmMain &main)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmActiviePedagogiquePlanning(parent); }, kPlanTag);
    // The docked form may be absent or of another type, in which case nothing more is done.
    auto *form = qobject_cast<TFrmActiviePedagogiquePlanning *>(main.DockedForm());
    if (!form)
        return;
    // The year must be set before show(), because showEvent loads the grid. A form already visible
    // gets no new show event, hence the explicit load in that case.
    form->SetEcole(main.Ecole());
    if (form->isVisible())
        form->ChargerPlanning();
    form->show();
}

void InstallActiviePedagogiquePlanningCommand()
{
    // The same command goes into two modules. The object names differ so that each button can be
    // told apart, while caption and action are shared.
    for (const int module : {int(ModulesDroits.indexOf(QStringLiteral("Activité"))), kModuleProfesseur}) {
        TModuleCommand c;
        c.Module = module;
        c.ObjectName = module == kModuleProfesseur ? QStringLiteral("btnPlanningActiviteProf")
                                                   : QStringLiteral("btnPlanningActivite");
        c.Caption = QStringLiteral("Planning des activités");
        c.Hint = QStringLiteral("Planning des activités");
        c.Action = [](TFrmMain &main) { DockeActiviePedagogiquePlanning(main); };
        // A function rather than a value, so the setting is read when the visibility is asked for,
        // not when the command is registered.
        c.Visible = [](const TFrmMain &) { return GlobalParams.PRJ_ACTIVI; };
        RegisterModuleCommand(std::move(c));
    }
}
