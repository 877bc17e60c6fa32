/*
 * Shows the sanctions of a period and family in a grid, where the user validates the ticked rows
 * or postpones or aggravates the current one. LoadSanctions fills m_liste and builds one node per
 * line, and each node keeps only its index into that list, so grid and list are always replaced
 * together. Each action ends by reloading, so the grid shows what is now recorded. m_chargement is
 * raised while the code itself changes widgets, to keep their signals from starting a reload or a
 * tick cascade. Printing, mailing and a change of year arrive as messages in customEvent.
 */
#include "discipline/ui/Frm_GestionSanction4.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/ListRoutines.h"
#include "discipline/Class_Discipline.h"
#include "discipline/DisciplineEcole.h"
#include "discipline/SanctionSaisie.h"
#include "discipline/ui/Frm_Agravation2.h"
#include "discipline/ui/Frm_RepportSanction.h"
#include "discipline/ui/TitreFenetre.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Holds the row's index in m_liste.Lignes. Site nodes do not carry it, which is how LigneDuNoeud
// tells them from sanction rows.
constexpr int kRoleLigneGestion = Qt::UserRole + 7;
constexpr int kTagGestionSanction = 0;

// Empty until SetPlanningPrinter fills it; PrintPlanning then tells the user that printing is not
// available.
TPlanningPrinter &PlanningPrinterGestion()
{
    static TPlanningPrinter p;
    return p;
}

// Empty until SetDocGestionPrinter fills it; PrintDocDiscipline then uses the window's own
// ImprimeLettresGestion.
TDocGestionPrinter &DocPrinterGestion()
{
    static TDocGestionPrinter p;
    return p;
}

QToolButton *BoutonGestion(QWidget *parent, QHBoxLayout *barre, const char *nom, const QString &texte,
                           const QString &bulle)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setToolTip(bulle);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    barre->addWidget(b);
    return b;
}

QDate VersQDate(TDateTime d)
{
    return d.ToDate();
}

TDateTime DeQDate(const QDate &d)
{
    return TDateTime::EncodeDate(d.year(), d.month(), d.day());
}

} // namespace

void SetPlanningPrinter(TPlanningPrinter printer)
{
    PlanningPrinterGestion() = std::move(printer);
}

void SetDocGestionPrinter(TDocGestionPrinter printer)
{
    DocPrinterGestion() = std::move(printer);
}

TFrmGestionSanction4::TFrmGestionSanction4(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frm_GestionSanction4"));
    setWindowTitle(QStringLiteral("Gestionnaire de Sanctions"));
    auto *racine = new QVBoxLayout(this);

    lblTitre = AjouteTitreFenetre(this, racine, QStringLiteral("Gestionnaire de Sanctions"));

    auto *filtres = new QWidget(this);
    auto *lf = new QHBoxLayout(filtres);
    lf->setContentsMargins(0, 0, 0, 0);
    lf->addWidget(new QLabel(QStringLiteral("Liste des sanctions du:"), filtres));
    DateTimePicker1 = new QDateEdit(filtres);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    lf->addWidget(DateTimePicker1);
    lf->addWidget(new QLabel(QStringLiteral("au"), filtres));
    DateTimePicker2 = new QDateEdit(filtres);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setCalendarPopup(true);
    DateTimePicker2->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    lf->addWidget(DateTimePicker2);
    lf->addWidget(new QLabel(QStringLiteral("Famille de Sanction:"), filtres));
    cmbFamilleSanction = new QComboBox(filtres);
    cmbFamilleSanction->setObjectName(QStringLiteral("cmbFamilleSanction"));
    cmbFamilleSanction->addItems(
        {QStringLiteral("Retenue"), QStringLiteral("Renvoi"), QStringLiteral("Punition")});
    lf->addWidget(cmbFamilleSanction);
    btnToutesLesSanctions =
        BoutonGestion(filtres, lf, "btnToutesLesSanctions", QStringLiteral("Toutes les sanctions"),
                      QStringLiteral("Afficher toutes les sanctions"));
    // The button keeps its pressed state, and LoadSanctions reads it at each load. Its click
    // therefore only has to trigger a reload, whether it goes down or up.
    btnToutesLesSanctions->setCheckable(true);
    lf->addStretch();
    racine->addWidget(filtres);

    auto *barre = new QWidget(this);
    auto *lb = new QHBoxLayout(barre);
    lb->setContentsMargins(0, 0, 0, 0);
    btnAgravSanc = BoutonGestion(barre, lb, "btnAgravSanc", QStringLiteral("Aggraver"),
                                 QStringLiteral("Aggravation d'une sanction"));
    btnRepport = BoutonGestion(barre, lb, "btnRepport", QStringLiteral("Reporter"),
                               QStringLiteral("Report d'une sanction"));
    SpeedButton1 = BoutonGestion(barre, lb, "SpeedButton1", QStringLiteral("Valider"), QString());
    btnSelectAll =
        BoutonGestion(barre, lb, "btnSelectAll", QStringLiteral("Tous"), QStringLiteral("Tous sélectionner"));
    btnSelectNone = BoutonGestion(barre, lb, "btnSelectNone", QStringLiteral("Aucun"),
                                  QStringLiteral("Ne rien sélectionner"));
    lb->addStretch();
    racine->addWidget(barre);

    DCTreeGrid1 = new QTreeWidget(this);
    DCTreeGrid1->setObjectName(QStringLiteral("DCTreeGrid1"));
    DCTreeGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DCTreeGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DCTreeGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    const QStringList titres{
        QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"),   QStringLiteral("Sanction"),
        QStringLiteral("Date"),           QStringLiteral("Début"),    QStringLiteral("Fin"),
        QStringLiteral("Intervenant"),    QStringLiteral("Remarque"), QStringLiteral("*")};
    DCTreeGrid1->setHeaderLabels(titres);
    // One width per title, in the same order; the loop's 9 must follow if a column is added. The
    // indexes 7 and 8 used here and in LoadSanctions depend on this order too.
    const int largeurs[] = {180, 100, 199, 70, 50, 50, 120, 150, 33};
    for (int c = 0; c < 9; ++c)
        DCTreeGrid1->setColumnWidth(c, largeurs[c]);
    DCTreeGrid1->setColumnHidden(7, true);
    // The letter column's caption is the Wingdings envelope.
    QFont wingdings(QStringLiteral("Wingdings"));
    DCTreeGrid1->headerItem()->setFont(8, wingdings);
    racine->addWidget(DCTreeGrid1, 1);

    // Hidden from the start and left out of the layout, so it takes no room in the window.
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->hide();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    racine->addWidget(StatusBar1);

    // The test matters for the family list, whose signal also fires when FormShow sets its index
    // by code.
    auto recharge = [this] {
        if (!m_chargement)
            LoadSanctions();
    };
    // editingFinished waits for Enter or the loss of focus, so a date being typed does not reload
    // the grid at every digit.
    connect(DateTimePicker1, &QDateEdit::editingFinished, this, recharge);
    connect(DateTimePicker2, &QDateEdit::editingFinished, this, recharge);
    // A day picked in the calendar closes it without ending the editing.
    for (QDateEdit *d : {DateTimePicker1, DateTimePicker2})
        if (QCalendarWidget *cal = d->calendarWidget())
            connect(cal, &QCalendarWidget::clicked, this, recharge);
    connect(cmbFamilleSanction, &QComboBox::currentIndexChanged, this, recharge);
    connect(btnToutesLesSanctions, &QToolButton::clicked, this, recharge);
    // itemChanged fires for text, icons and flags as well as ticks. The boxes are in column 0, and
    // changes made while loading or ticking in bulk are ignored.
    connect(DCTreeGrid1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *n, int colonne) {
        if (colonne == 0 && !m_chargement)
            DCTreeGrid1CheckClick(n);
    });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(btnRepport, &QToolButton::clicked, this, [this] { btnRepportClick(); });
    connect(btnAgravSanc, &QToolButton::clicked, this, [this] { btnAgravSancClick(); });
    connect(btnSelectAll, &QToolButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnSelectNone, &QToolButton::clicked, this, [this] { btnSelectNoneClick(); });
    // Puts the window among the receivers of the shell's messages; the destructor must take it out
    // again, or messages would be sent to a deleted window.
    RegisterMessageReceiver(this);
}

TFrmGestionSanction4::~TFrmGestionSanction4()
{
    UnregisterMessageReceiver(this);
}

// Sets the filters to the first family and to today alone, then loads once. The flag keeps the
// change of family from loading before the dates are set. SetEcole must have been called,
// otherwise the grid stays empty.
void TFrmGestionSanction4::FormShow()
{
    m_types = std::make_unique<TTypeSanction>();
    m_types->Charge();
    m_chargement = true;
    cmbFamilleSanction->setCurrentIndex(0);
    const QDate aujourdhui = VersQDate(DateOnly(Clock::Now()));
    DateTimePicker1->setDate(aujourdhui);
    DateTimePicker2->setDate(aujourdhui);
    m_chargement = false;
    LoadSanctions();
}

// Empties grid and list together. Every TLigneGestionSanction pointer obtained from LigneDuNoeud
// points into m_liste and is dead after this call, and so after any LoadSanctions.
void TFrmGestionSanction4::ViderGrille()
{
    m_chargement = true;
    DCTreeGrid1->clear();
    m_chargement = false;
    m_liste = TListeGestionSanctions();
}

// Rebuilds the grid from the current filters. Ticks and the current row are lost, as all nodes are
// new. Without a school it stops after the clearing, leaving an empty grid.
void TFrmGestionSanction4::LoadSanctions()
{
    ViderGrille();
    StatusBar1->clearMessage();
    if (!m_ecole)
        return;
    // The family is passed as the text shown in the combo box, so changing a caption there also
    // changes what the loader receives.
    m_liste =
        ChargeLignesSanctions(m_ecole, cmbFamilleSanction->currentText(), DeQDate(DateTimePicker1->date()),
                              DeQDate(DateTimePicker2->date()), btnToutesLesSanctions->isChecked());
    // Raised for the whole build, since each text, icon and tick set below would otherwise reach
    // the itemChanged handler.
    m_chargement = true;
    // Only a multi-site list has a level to fold; otherwise the rows sit at the root without
    // expansion arrows.
    DCTreeGrid1->setRootIsDecorated(m_liste.MultiSite);
    DCTreeGrid1->setItemsExpandable(m_liste.MultiSite);
    const QList<QIcon> &images = img16();
    int nombre = 0;
    for (int i = 0; i < m_liste.Lignes.size(); ++i) {
        const TLigneGestionSanction &l = m_liste.Lignes.at(i);
        QTreeWidgetItem *parent = nullptr;
        if (l.Site) {
            // A site's node is made when its first row turns up and found again by its object
            // afterwards. Rows for sites A, B, A thus give two nodes, with both A rows under the
            // first. A row without a site goes to the root.
            parent = FindTreeNodeByData(l.Site, DCTreeGrid1);
            if (!parent) {
                parent = new QTreeWidgetItem(DCTreeGrid1);
                parent->setText(0, l.Site->LIBELLE_COURT);
                QFont gras = parent->font(0);
                gras.setBold(true);
                parent->setFont(0, gras);
                // A box on the site's node lets the user tick all its rows at once, through
                // DCTreeGrid1CheckClick.
                parent->setFlags((parent->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
                parent->setCheckState(0, Qt::Unchecked);
                SetItemObject(parent, l.Site);
                parent->setExpanded(true);
            }
        }
        auto *n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(DCTreeGrid1);
        // Counts sanction rows only: 5 rows under 2 sites make 7 nodes, but the status bar gets 5.
        ++nombre;
        SetItemObject(n, l.Item);
        // The index stays right because m_liste is not changed between two loads. Sorting or
        // removing lines in it without rebuilding the grid would attach nodes to the wrong
        // sanction.
        n->setData(0, kRoleLigneGestion, i);
        n->setText(0, l.Eleve);
        n->setText(1, l.Classe);
        n->setText(2, l.Sanction);
        n->setText(3, l.Date);
        n->setText(4, l.Debut);
        n->setText(5, l.Fin);
        n->setText(6, l.Intervenant);
        if (l.Realise) {
            // Qt makes items checkable by default, so the flag has to be removed. CocheTout, the
            // site cascade and the validation all test it to pass over days already carried out.
            n->setFlags(n->flags() & ~Qt::ItemIsUserCheckable);
            n->setIcon(0, images.value(ImagesPartagees::kPeriodeOuverte));
        } else {
            n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
            // Setting a state is what makes the box appear; the flag alone shows nothing.
            n->setCheckState(0, Qt::Unchecked);
            if (l.Agravation)
                n->setIcon(0, images.value(ImagesPartagees::kAggravation));
        }
        if (l.Courrier)
            n->setIcon(8, images.value(ImagesPartagees::kCourrier));
    }
    m_chargement = false;
    StatusBar1->showMessage(TexteStatutGestion(nombre));
}

// Gives the sanction behind a node, or null for no node, a site node or an index outside the list.
// The pointer lives until the next load.
const TLigneGestionSanction *TFrmGestionSanction4::LigneDuNoeud(const QTreeWidgetItem *node) const
{
    if (!node)
        return nullptr;
    const QVariant v = node->data(0, kRoleLigneGestion);
    if (!v.isValid())
        return nullptr;
    const int i = v.toInt();
    return i >= 0 && i < m_liste.Lignes.size() ? &m_liste.Lignes.at(i) : nullptr;
}

// Copies the tick of a site's node to its rows. It leaves at once for a sanction row, so changing
// one row does not alter its site's box.
void TFrmGestionSanction4::DCTreeGrid1CheckClick(QTreeWidgetItem *node)
{
    if (!node || LigneDuNoeud(node) || !(node->flags() & Qt::ItemIsUserCheckable))
        return;
    const Qt::CheckState etat = node->checkState(0);
    // Without the flag, each child ticked here would come back to this method through itemChanged.
    m_chargement = true;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *enfant = node->child(i);
        if (enfant->flags() & Qt::ItemIsUserCheckable)
            enfant->setCheckState(0, etat);
    }
    m_chargement = false;
}

// Walks the whole tree, site nodes included, so their boxes agree with their rows. The flag is up
// because ticking a site would otherwise start its own cascade for each site.
void TFrmGestionSanction4::CocheTout(Qt::CheckState etat)
{
    m_chargement = true;
    // A day carried out has no box to tick.
    for (QTreeWidgetItemIterator it(DCTreeGrid1); *it; ++it)
        if ((*it)->flags() & Qt::ItemIsUserCheckable)
            (*it)->setCheckState(0, etat);
    m_chargement = false;
}

void TFrmGestionSanction4::btnSelectAllClick()
{
    CocheTout(Qt::Checked);
}

void TFrmGestionSanction4::btnSelectNoneClick()
{
    CocheTout(Qt::Unchecked);
}

// Validates all ticked rows in one call. Ticked site nodes are passed over, since LigneDuNoeud
// gives null for them and their rows are collected on their own.
void TFrmGestionSanction4::SpeedButton1Click()
{
    QList<const TLigneGestionSanction *> cochees;
    for (QTreeWidgetItemIterator it(DCTreeGrid1); *it; ++it)
        if (((*it)->flags() & Qt::ItemIsUserCheckable) && (*it)->checkState(0) == Qt::Checked)
            if (const TLigneGestionSanction *l = LigneDuNoeud(*it))
                cochees << l;
    if (cochees.isEmpty()) {
        ShowInfo(kMsgCocherEleves);
        return;
    }
    QStringList absents;
    try {
        ValideSanctionsCochees(m_ecole, cochees, m_codeUser, absents);
    } catch (const Exception &e) {
        // The grid is reloaded on failure too, so it shows the recorded state behind the error
        // message. From here on the pointers in cochees are dead.
        LoadSanctions();
        ShowError(e.Message());
        return;
    }
    LoadSanctions();
    // What the validation put in absents is reported only after the reload, so the user reads the
    // message over the up-to-date grid.
    if (!absents.isEmpty())
        ShowInfo(MessageSanctionsAbsentes(absents));
}

// Finds the fact behind the current row and loads a register limited to it. On success reg and
// eleveId are set and the caller must release the pupil's register once done. On null the user has
// already been told and nothing is left to release. A non-null result also means that m_ecole is
// set, which the callers rely on.
TFaitDiscipline *TFrmGestionSanction4::FaitDeLaLigneCourante(TRegistreDiscipline *&reg, int &eleveId)
{
    reg = nullptr;
    const TLigneGestionSanction *l = LigneDuNoeud(DCTreeGrid1->currentItem());
    if (!l) {
        ShowInfo(kMsgEleveEnSurbrillance);
        return nullptr;
    }
    eleveId = l->EleveId;
    TEleve *eleve = m_ecole ? m_ecole->GetEleveById(l->EleveId) : nullptr;
    TFaitDiscipline *fait = nullptr;
    if (eleve) {
        TRegistreDisciplineReduit *r = eleve->InitRegistreDisciplineReduit({QString::number(l->FaitId)});
        reg = r;
        fait = r->FindFaitById(l->FaitId);
    }
    // The row may be out of date: the fact, its sanction or its next planned day can have gone
    // since the grid was loaded. Callers may thus use GetSanction and GetHoraireSanctionNext
    // without testing them.
    if (!fait || !fait->GetSanction() || !fait->GetSanction()->GetHoraireSanctionNext()) {
        if (eleve)
            eleve->ReleaseRegistreDiscipline();
        // The message is built from the row before LoadSanctions, which replaces the list that l
        // points into.
        ShowInfo(MessageSanctionsAbsentes(
            {l->Eleve + QStringLiteral(" : ") + l->Sanction + QStringLiteral(" du ") + l->Date}));
        LoadSanctions();
        return nullptr;
    }
    return fait;
}

// Moves the sanction's next day to the date and hours chosen in the dialog. Cancelling and failing
// follow the same way out: release the register, then reload.
void TFrmGestionSanction4::btnRepportClick()
{
    TRegistreDiscipline *reg = nullptr;
    int eleveId = 0;
    TFaitDiscipline *fait = FaitDeLaLigneCourante(reg, eleveId);
    if (!fait)
        return;
    // The sanction's next planned day, whatever day the row shows.
    THoraireSanction *entree = fait->GetSanction()->GetHoraireSanctionNext();
    TFrmRepportSanction dlg(this);
    // The dialog opens on the present date and hours, so the user only changes what differs.
    dlg.SetDates(entree->DateSanction, entree->HeureDebut, entree->HeureFin);
    if (ShowModal(dlg) == QDialog::Accepted) {
        try {
            ReporteHoraire(*reg, fait, entree, dlg.DateRepport(), dlg.HeureDebut(), dlg.HeureFin());
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    // Released only now, because fait and entree came from this register. The pupil is looked up
    // again by number, since FaitDeLaLigneCourante hands back only that.
    if (TEleve *eleve = m_ecole->GetEleveById(eleveId))
        eleve->ReleaseRegistreDiscipline();
    LoadSanctions();
}

// Replaces the next day of the current row's sanction by a heavier measure entered in the dialog.
// It follows the same steps as btnRepportClick: fetch, ask, apply, release, reload.
void TFrmGestionSanction4::btnAgravSancClick()
{
    TRegistreDiscipline *reg = nullptr;
    int eleveId = 0;
    TFaitDiscipline *fait = FaitDeLaLigneCourante(reg, eleveId);
    if (!fait)
        return;
    TSanction *sanction = fait->GetSanction();
    THoraireSanction *entree = sanction->GetHoraireSanctionNext();
    // FormShow normally loads the types, but closeEvent drops them, so they are loaded here if
    // absent. The dialog takes them by reference and cannot do without.
    if (!m_types) {
        m_types = std::make_unique<TTypeSanction>();
        m_types->Charge();
    }
    {
        // The inner block destroys the dialog before the register is released below, as the dialog
        // was given the sanction and the day that come from it.
        TFrmAgravation2 dlg(this);
        dlg.InitAggravation(*m_types, {QStringLiteral("à domicile"), QStringLiteral("à l'école")}, sanction,
                            entree);
        if (ShowModal(dlg) == QDialog::Accepted) {
            try {
                // The new fact and sanction are fetched while the dialog still exists, and only
                // after it was accepted.
                AggraveSanction(*reg, fait, sanction, entree, dlg.PrendNouveauFait(),
                                dlg.PrendNouvelleSanction());
            } catch (const Exception &e) {
                ShowError(e.Message());
            }
        }
    }
    if (TEleve *eleve = m_ecole->GetEleveById(eleveId))
        eleve->ReleaseRegistreDiscipline();
    LoadSanctions();
}

void TFrmGestionSanction4::PrintDocDiscipline(int kind)
{
    if (DocPrinterGestion())
        DocPrinterGestion()(*this, kind);
    else
        ImprimeLettresGestion(kind);
}

// Gathers what the planning's printer needs: name, kind of tick, school, year and the grid itself.
// The printer gets the live widget, so it sees the rows and ticks as they stand.
void TFrmGestionSanction4::PrintPlanning(int kind)
{
    TPlanningGestion p;
    p.Nom = NomPlanningGestion(kind, DeQDate(DateTimePicker1->date()), DeQDate(DateTimePicker2->date()));
    p.TypeCheck = TypeCheckPlanning(kind);
    p.NomEcole = GlobalParams.NOM_ECOLE;
    // The main window's school comes first for the year's label; the form's own serves when the
    // form is not inside a TFrmMain.
    if (auto *main = qobject_cast<TFrmMain *>(window()); main && main->Ecole())
        p.AnneeScolaire = main->Ecole()->GetLibelleAnneeScolaire();
    else if (m_ecole)
        p.AnneeScolaire = m_ecole->GetLibelleAnneeScolaire();
    p.Grille = DCTreeGrid1;
    if (PlanningPrinterGestion())
        PlanningPrinterGestion()(p);
    else
        ShowInfo(QStringLiteral("L'impression du planning n'est pas disponible."));
}

// Answers the shell's print button by offering the titles that suit the current family. The user's
// choice comes back later as an index in customEvent, which hands it to OnPrintReport.
void TFrmGestionSanction4::OnPrintRequest()
{
    TPrintOfferMessage offre;
    offre.Reports = TitresImpressionGestion(cmbFamilleSanction->currentText());
    offre.SelectedId = 0;
    offre.Sender = this;
    SendToAllWindows(offre);
}

// The index counts in the titles that OnPrintRequest offered, so TitresImpressionGestion and
// ActionImpressionGestion must keep the same order for each family. An action of neither kind
// prints nothing.
void TFrmGestionSanction4::OnPrintReport(int index)
{
    const TActionImpressionGestion a = ActionImpressionGestion(cmbFamilleSanction->currentText(), index);
    if (a.genre == TActionImpressionGestion::Documents)
        PrintDocDiscipline(a.kind);
    else if (a.genre == TActionImpressionGestion::Planning)
        PrintPlanning(a.kind);
}

// Empties the grid first, because its nodes refer to objects of the old school, and only then
// takes the new one. The period becomes the one PeriodeAnneeGestion gives for the new year, not
// today as in FormShow.
void TFrmGestionSanction4::OnYearChanged()
{
    ViderGrille();
    if (auto *main = qobject_cast<TFrmMain *>(window()))
        m_ecole = main->Ecole();
    if (!m_ecole)
        return;
    TDateTime debut, fin;
    PeriodeAnneeGestion(m_ecole->AnneeScolaire, debut, fin);
    m_chargement = true;
    DateTimePicker1->setDate(VersQDate(debut));
    DateTimePicker2->setDate(VersQDate(fin));
    m_chargement = false;
    LoadSanctions();
}

void TFrmGestionSanction4::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    // Events that are not shell messages go to the base class. Shell messages not listed below are
    // dropped without effect.
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_IMPRESSION:
        OnPrintRequest();
        break;
    case MSG_CHOIX_IMPRESSION:
        // The choice can come as a typed message or as a plain one, whose index is then in WParam.
        if (auto *choix = TPrintChoiceMessage::FromEvent(event))
            OnPrintReport(choix->ReportIndex);
        else
            OnPrintReport(int(m->WParam));
        break;
    case MSG_ANNEE_CHANGEE:
        OnYearChanged();
        break;
    case MSG_COURRIEL:
        OnSendByMail();
        break;
    default:
        break;
    }
}

// The grid goes first, since its rows refer to discipline objects, and the school's registers are
// released after it. The types are dropped too; FormShow or btnAgravSancClick loads them again.
void TFrmGestionSanction4::closeEvent(QCloseEvent *event)
{
    ViderGrille();
    if (m_ecole)
        m_ecole->ReleaseRegistresDiscipline();
    m_types.reset();
    event->accept();
}

namespace {

// Docks the window and prepares it. If docking is refused or the docked form is of another class,
// nothing is touched.
void DockeGestionSanctions(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmGestionSanction4(parent); },
                             kTagGestionSanction))
        return;
    auto *form = qobject_cast<TFrmGestionSanction4 *>(main.DockedForm());
    if (!form)
        return;
    // School and user are set before FormShow, which loads the grid at once from the school. The
    // user code is passed on later, when ticked rows are validated.
    form->SetEcole(main.Ecole());
    form->SetCodeUser(main.CodeUtilisateur());
    // The letters can go by e-mail too: the print button offers both.
    if (GlobalParams.PRJ_DOCBIS && GlobalParams.PRJ_MAIL2)
        main.SetPrintButtonMode(3);
    form->FormShow();
    form->show();
}

} // namespace

// Adds the window's button to the "Discipline" module, found by its position in ModulesDroits. The
// window itself is created only when the command runs.
void InstallGestionSanction4Command()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Discipline")));
    c.ObjectName = QStringLiteral("btnGestionSanctions");
    c.Caption = QStringLiteral("Gestionnaire des Sanctions");
    c.Action = [](TFrmMain &main) { DockeGestionSanctions(main); };
    RegisterModuleCommand(std::move(c));
}
