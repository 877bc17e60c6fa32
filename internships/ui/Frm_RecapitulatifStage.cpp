/*
 * Lists internships in a tree on one of two tabs, grouped by pupil, class or employer, and turns
 * the shown nodes into a planning list that printing and the Excel export read. Construit is the
 * hub: a change of view, tab or year goes through it, and it rebuilds m_noeuds and refills the
 * current tab's tree. On the year tab it also refreshes m_planning, except in the employer view.
 * On the running tab m_planning is derived from m_noeuds by RebuildPlanningEnCours just before it
 * is needed. The year object is borrowed from the main window and has to be set before FormShow.
 */
#include "internships/ui/Frm_RecapitulatifStage.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "internships/ui/Frm_RechercheEmployeur.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>
#include <vector>

namespace {

// Column 0 of a class row keeps its TClasse pointer under this role; Remplit writes it and
// PrintClasses casts it back.
constexpr int kRsRoleClasse = Qt::UserRole + 1;
constexpr int kRsTagRecap = 0;
const QString kRsTitre = QStringLiteral("Planification des stages en entreprise");
const QString kRsTitreComposite = QStringLiteral("Liste des élèves en stage");
const QString kRsAucuneClasse =
    QStringLiteral("Veuillez cocher une ou plusieurs classes dans la liste des élèves trié par classe.");
// Position i here goes with column i of a planning line, title i and width i in RsModele. The same
// names serve for the [field] marks of the template and the name=value records, so a renamed field
// changes in both.
const char *const kRsChamps[] = {"Eleve",     "Entreprise", "Coordonnees", "Tuteur",
                                 "TelTuteur", "MailTuteur", "Visite",      "Professeur"};

template <typename T> T *RsNomme(T *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

// The tree is created without a parent; adding it to PgStage gives it its owner.
QTreeWidget *RsGrille(const char *nom)
{
    auto *g = RsNomme(new QTreeWidget, nom);
    g->setColumnCount(5);
    g->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"),
                        QStringLiteral("Employeur"), QStringLiteral("Date de Début"),
                        QStringLiteral("Date de Fin")});
    g->setColumnWidth(0, 240);
    g->setColumnWidth(2, 180);
    return g;
}

// The template of the planning list; with `classe`, a class section's
// heading lines.
QByteArray RsModele(int numero, bool classe)
{
    TLetterhead entete;
    entete.Nom = QStringLiteral("[NomEcole]");
    entete.Logo = false;
    TDocumentLayout d(classe ? QStringLiteral("RepClasseFromDCTree")
                             : QStringLiteral("RepDynamicFromListview"),
                      kRsTitre, true);
    d.List(entete, QStringLiteral("Année scolaire [AnneeScolaire]"));
    if (classe)
        d.Subtitle(QStringLiteral("[Classe] - [Section]    Maître de stage : [MaitreStage]"));
    // The titles, the widths and kRsChamps are read side by side by index, so at least eight
    // titles are needed and a new column has to be added to all three.
    const QStringList titres = TitresPlanningStages();
    const double largeurs[] = {40, 40, 50, 35, 28, 40, 25, 25};
    QList<TLayoutColumn> colonnes;
    for (int i = 0; i < 8; ++i)
        colonnes.append({titres[i], QLatin1Char('[') + QString::fromLatin1(kRsChamps[i]) + QLatin1Char(']'),
                         largeurs[i]});
    // The data set's name carries the number: 2 gives MasterDataSet2. Callers pass the same number
    // to CreateNumbered, which has to agree with the template.
    d.Table(QString(), QString(), QStringLiteral("MasterDataSet") + QString::number(numero), colonnes, 10);
    return d.Json();
}

// A pupil's record: every field set, a blank one as a space (the builder
// stops on a field it does not find).
QStringList RsChamps(const TLignePlanning &l)
{
    QStringList r;
    for (int i = 0; i < 8; ++i) {
        // value(i) gives an empty string past the end, so a line with fewer than eight columns
        // still yields eight fields. An empty visit becomes "Visite= ".
        const QString v = l.Colonnes.value(i);
        r << QString::fromLatin1(kRsChamps[i]) + QLatin1Char('=') + (v.isEmpty() ? QStringLiteral(" ") : v);
    }
    return r;
}

// Walks the planning depth first and gathers the pupils' lines, dropping headings but still
// entering their children. The result points into the given lists, which must stay alive and
// unmodified while it is used.
void RsEleves(const QList<TLignePlanning> &lignes, QList<const TLignePlanning *> &r)
{
    for (const TLignePlanning &l : lignes) {
        if (l.Eleve)
            r << &l;
        RsEleves(l.Enfants, r);
    }
}

// The builders and their trees stay alive while the preview shows them.
struct TRsImpression
{
    // Declared before the reports because members are destroyed in reverse order: the reports go
    // first, and the trees they read go after them.
    std::vector<std::unique_ptr<QTreeWidget>> Arbres;
    std::vector<std::unique_ptr<TRapportListe>> Rapports;
};

// Ties the wait cursor to a scope, so that it is restored on an exception too. The print methods
// close that scope before showing the report, or the preview would open under the wait cursor.
struct TRsCurseur
{
    TRsCurseur() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TRsCurseur() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFrmRecapitulatifStage::TFrmRecapitulatifStage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRecapitulatifStage"));
    setWindowTitle(QStringLiteral("Récapitulatif des stages"));
    // Taken once, when the window is made; the running tab and the workbook both use this value
    // rather than the clock, so they agree with each other.
    Aujourdhui = Clock::Today();
    auto *principal = new QVBoxLayout(this);
    auto *barre = new QHBoxLayout;
    auto bouton = [&](const char *nom, const QString &texte, const QString &bulle) {
        auto *b = RsNomme(new QToolButton, nom);
        b->setText(texte);
        b->setToolTip(bulle);
        barre->addWidget(b);
        return b;
    };
    sbtnEleve = bouton("sbtnEleve", QStringLiteral("Élève"), QStringLiteral("Trier par nom d'élève"));
    sbtnClasse = bouton("sbtnClasse", QStringLiteral("Classe"), QStringLiteral("Trier par classe"));
    sbtnEmployeur =
        bouton("sbtnEmployeur", QStringLiteral("Employeur"), QStringLiteral("Trier par employeur"));
    btnExcel =
        bouton("btnExcel", QStringLiteral("Excel"), QStringLiteral("Ouvrir Excel et copier les données"));
    sbtnSelectAll = bouton("sbtnSelectAll", QStringLiteral("Tous"), QStringLiteral("Tous sélectionner"));
    sbtnSelectNone =
        bouton("sbtnSelectNone", QStringLiteral("Aucun"), QStringLiteral("Ne rien sélectionner"));
    // These two have the same captions as the pair above but act on the year tab's tree. Construit
    // shows at most one pair, and only in the class view.
    btnAllCheck = bouton("btnAllCheck", QStringLiteral("Tous"), QStringLiteral("Tous sélectionner"));
    btnAllUncheck = bouton("btnAllUncheck", QStringLiteral("Aucun"), QStringLiteral("Ne rien sélectionner"));
    // A click toggles a checkable button by itself; Construit then sets all three from m_vue, so
    // clicking the one already pressed leaves it pressed.
    for (QToolButton *b : {sbtnEleve, sbtnClasse, sbtnEmployeur})
        b->setCheckable(true);
    barre->addStretch();
    principal->addLayout(barre);
    PgStage = RsNomme(new QTabWidget, "PgStage");
    lstStage = RsGrille("lstStage");
    tvStageAnnee = RsGrille("tvStageAnnee");
    PgStage->addTab(lstStage, QStringLiteral("Stages en cours"));
    PgStage->addTab(tvStageAnnee, QStringLiteral("Stage de l'année"));
    principal->addWidget(PgStage);
    // Owned by the window but in no layout, and hidden: it only mirrors m_planning. Its nine
    // columns are the eight planning titles plus STAGE_ID.
    LstPrint = RsNomme(new QTreeWidget(this), "LstPrint");
    LstPrint->setColumnCount(9);
    QStringList titres = TitresPlanningStages();
    titres << QStringLiteral("STAGE_ID");
    LstPrint->setHeaderLabels(titres);
    LstPrint->hide();

    connect(sbtnEleve, &QToolButton::clicked, this, [this] { SetVue(TVueStages::Eleve); });
    connect(sbtnClasse, &QToolButton::clicked, this, [this] { SetVue(TVueStages::Classe); });
    connect(sbtnEmployeur, &QToolButton::clicked, this, [this] { SetVue(TVueStages::Employeur); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { ExportExcel(); });
    connect(sbtnSelectAll, &QToolButton::clicked, this, [this] { CocheClasses(lstStage, true); });
    connect(sbtnSelectNone, &QToolButton::clicked, this, [this] { CocheClasses(lstStage, false); });
    connect(btnAllCheck, &QToolButton::clicked, this, [this] { CocheClasses(tvStageAnnee, true); });
    connect(btnAllUncheck, &QToolButton::clicked, this, [this] { CocheClasses(tvStageAnnee, false); });
    // Connected after the tabs are added, since adding the first tab emits currentChanged and
    // would run PgStageChange during construction.
    connect(PgStage, &QTabWidget::currentChanged, this, [this](int index) { PgStageChange(index); });
}

TFrmRecapitulatifStage::~TFrmRecapitulatifStage() = default;

// The tree follows m_onglet and not the tab widget, so m_onglet has to be set before Construit or
// PrintClasses asks for it.
QTreeWidget *TFrmRecapitulatifStage::Grille() const
{
    return m_onglet == TOngletStages::EnCours ? lstStage : tvStageAnnee;
}

void TFrmRecapitulatifStage::FormShow()
{
    m_vue = TVueStages::Eleve;
    m_onglet = TOngletStages::EnCours;
    // Without the blocker, coming back from the year tab would make setCurrentIndex call
    // PgStageChange and build the list twice.
    const QSignalBlocker bloque(PgStage);
    PgStage->setCurrentIndex(0);
    Construit();
    // Construit leaves the planning alone on the running tab, so it is built here, from the nodes
    // just made.
    RebuildPlanningEnCours();
}

void TFrmRecapitulatifStage::SetVue(TVueStages vue)
{
    m_vue = vue;
    Construit();
}

void TFrmRecapitulatifStage::PgStageChange(int index)
{
    // Any index other than 1, including the -1 of an empty tab widget, counts as the running tab.
    m_onglet = index == 1 ? TOngletStages::Annee : TOngletStages::EnCours;
    Construit();
}

// Brings the buttons, the nodes and the current tree in line with m_vue and m_onglet. The buttons
// are set even without a year; the rest then stays as it was.
void TFrmRecapitulatifStage::Construit()
{
    sbtnEleve->setChecked(m_vue == TVueStages::Eleve);
    sbtnClasse->setChecked(m_vue == TVueStages::Classe);
    sbtnEmployeur->setChecked(m_vue == TVueStages::Employeur);
    const bool parClasse = m_vue == TVueStages::Classe;
    for (QToolButton *b : {sbtnSelectAll, sbtnSelectNone})
        b->setVisible(parClasse && m_onglet == TOngletStages::EnCours);
    for (QToolButton *b : {btnAllCheck, btnAllUncheck})
        b->setVisible(parClasse && m_onglet == TOngletStages::Annee);
    if (!m_ecole)
        return;
    // The running tab's lines depend on the date alone, while the year tab's come from the year
    // object.
    const QList<TLigneSourceStage> lignes =
        m_onglet == TOngletStages::EnCours ? LignesStagesEnCours(Aujourdhui) : LignesStagesAnnee(*m_ecole);
    m_noeuds = ConstruitVueStages(*m_ecole, m_vue, lignes);
    Remplit(Grille(), m_noeuds);
    // Employer nodes are not turned into a planning here: m_planning keeps its former content in
    // that view, which is why ExportExcel builds its own.
    if (m_onglet == TOngletStages::Annee && m_vue != TVueStages::Employeur) {
        m_planning = ConstruitPlanning(m_noeuds, true);
        RemplitPlanning();
    }
}

void TFrmRecapitulatifStage::Remplit(QTreeWidget *grille, const QList<TNoeudStage> &noeuds)
{
    grille->clear();
    // Indexed by the numeric value of m_vue, so the captions have to stay in the order of the
    // TVueStages values.
    const QStringList captions = {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe - Nom de l'élève"),
                                  QStringLiteral("Employeurs - Nom de l'élève")};
    grille->headerItem()->setText(0, captions[int(m_vue)]);
    // The column that the grouping already shows in the first column is hidden: the class in the
    // class view, the employer in the employer view.
    grille->setColumnHidden(1, m_vue == TVueStages::Classe);
    grille->setColumnHidden(2, m_vue == TVueStages::Employeur);
    grille->setRootIsDecorated(m_vue != TVueStages::Eleve);
    for (const TNoeudStage &n : noeuds) {
        auto *item = new QTreeWidgetItem(grille, n.Colonnes);
        // Only class nodes get a box. Since each fill creates new items, the ticks are lost when
        // the view, tab or year changes.
        if (n.Classe) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            item->setData(0, kRsRoleClasse, QVariant::fromValue(static_cast<void *>(n.Classe)));
        }
        for (const TNoeudStage &e : n.Enfants)
            new QTreeWidgetItem(item, e.Colonnes);
    }
    grille->expandAll();
    if (grille->topLevelItemCount() > 0)
        grille->setCurrentItem(grille->topLevelItem(0));
}

void TFrmRecapitulatifStage::RemplitPlanning()
{
    LstPrint->clear();
    // A std::function rather than a plain lambda variable, because the lambda calls itself through
    // the captured name to add the children at any depth.
    std::function<void(QTreeWidgetItem *, const QList<TLignePlanning> &)> ajoute =
        [&](QTreeWidgetItem *parent, const QList<TLignePlanning> &lignes) {
            for (const TLignePlanning &l : lignes) {
                QStringList cols = l.Colonnes;
                // An id of zero or less, as on a line that stands for no internship, leaves the
                // STAGE_ID cell blank.
                cols << (l.StageId > 0 ? QString::number(l.StageId) : QString());
                auto *item = parent ? new QTreeWidgetItem(parent, cols) : new QTreeWidgetItem(LstPrint, cols);
                ajoute(item, l.Enfants);
            }
        };
    ajoute(nullptr, m_planning);
}

// Reads m_noeuds, which hold whatever Construit last showed, so it is called only while the
// running tab is the current one. The tree on screen and its ticks are not touched.
void TFrmRecapitulatifStage::RebuildPlanningEnCours()
{
    m_planning = ConstruitPlanning(m_noeuds, false);
    RemplitPlanning();
}

void TFrmRecapitulatifStage::CocheClasses(QTreeWidget *grille, bool coche)
{
    for (int i = 0; i < grille->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = grille->topLevelItem(i);
        // Rows without a box are skipped; setting a check state on them would make a box appear.
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList TFrmRecapitulatifStage::VariablesRapport() const
{
    // The following year is derived from the first calendar year: 2024 gives "2025 - 2026".
    // Without a year object the base is 0, though the print methods return before that case.
    const int annee = m_ecole ? m_ecole->AnneeScolaire : 0;
    return {QStringLiteral("NomEcole=") + GlobalParams.NOM_ECOLE,
            QStringLiteral("AnneeScolaire=") + (m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString()),
            QStringLiteral("AnneeScolaireSuivante=%1 - %2").arg(annee + 1).arg(annee + 2)};
}

void TFrmRecapitulatifStage::Imprime()
{
    if (m_vue == TVueStages::Eleve)
        PrintListe();
    else if (m_vue == TVueStages::Classe)
        PrintClasses();
}

// Prints the pupils in one flat table, whatever the nesting of the planning. On the year tab it
// relies on the planning that Construit left.
void TFrmRecapitulatifStage::PrintListe()
{
    if (!m_ecole)
        return;
    auto impression = std::make_unique<TRsImpression>();
    {
        TRsCurseur sablier;
        if (m_onglet == TOngletStages::EnCours)
            RebuildPlanningEnCours();
        impression->Arbres.push_back(std::make_unique<QTreeWidget>());
        QTreeWidget *arbre = impression->Arbres.back().get();
        QList<const TLignePlanning *> eleves;
        RsEleves(m_planning, eleves);
        for (const TLignePlanning *l : eleves)
            AddReportItem(arbre, nullptr, l->Colonnes.value(0), RsChamps(*l));
        auto rapport = TRapportListe::CreateNumbered(kRsTitre, RsModele(1, false), arbre, 1);
        rapport->SetVariables(VariablesRapport());
        impression->Rapports.push_back(std::move(rapport));
    }
    // Shown outside the cursor's scope but while impression still holds the tree and the report
    // that the preview reads.
    impression->Rapports.back()->ShowReport();
}

void TFrmRecapitulatifStage::PrintClasses()
{
    if (!m_ecole)
        return;
    if (m_onglet == TOngletStages::EnCours)
        RebuildPlanningEnCours();
    // The ticks come from the tree on screen. They survive the rebuild above, which refills only
    // LstPrint.
    QSet<const TClasse *> cochees;
    QTreeWidget *grille = Grille();
    for (int i = 0; i < grille->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = grille->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            cochees << static_cast<const TClasse *>(item->data(0, kRsRoleClasse).value<void *>());
    }
    const QList<TSectionPlanning> sections = SectionsPlanning(*m_ecole, m_planning, cochees);
    // No ticked class, or none that gives a section, ends here with a warning and no empty report.
    if (sections.isEmpty()) {
        ShowWarning(kRsAucuneClasse);
        return;
    }
    auto impression = std::make_unique<TRsImpression>();
    // Declared after impression, so it is destroyed first: it holds pointers to reports that
    // impression owns.
    TCompositeReport composite(kRsTitreComposite);
    {
        TRsCurseur sablier;
        for (const TSectionPlanning &s : sections) {
            // Starts at 1 and grows with the reports already stored, so the third section gets 3.
            // Each section thereby has its own data set name within the composite.
            const int numero = int(impression->Rapports.size()) + 1;
            impression->Arbres.push_back(std::make_unique<QTreeWidget>());
            QTreeWidget *arbre = impression->Arbres.back().get();
            for (const TLignePlanning &l : s.Lignes)
                AddReportItem(arbre, nullptr, l.Colonnes.value(0), RsChamps(l));
            auto rapport = TRapportListe::CreateNumbered(kRsTitre, RsModele(numero, true), arbre, numero);
            QStringList variables = VariablesRapport();
            variables << QStringLiteral("Classe=") + s.Classe << QStringLiteral("Section=") + s.Section
                      << QStringLiteral("MaitreStage=") + s.MaitreStage;
            rapport->SetVariables(variables);
            // The composite receives a bare pointer. Moving the unique_ptr on the next line does
            // not move the report itself, so the pointer stays good.
            composite.Add(&rapport->Report());
            impression->Rapports.push_back(std::move(rapport));
        }
    }
    composite.ShowReport();
}

// Picks the planning by tab and view, then writes it. The running tab rebuilds it, the year tab
// reuses m_planning, and the employer view of the year goes through a pupil view made only for the
// export, leaving the screen unchanged.
bool TFrmRecapitulatifStage::ExportExcel()
{
    if (!m_ecole)
        return false;
    QList<TLignePlanning> planning;
    if (m_onglet == TOngletStages::EnCours) {
        RebuildPlanningEnCours();
        planning = m_planning;
    } else if (m_vue == TVueStages::Employeur) {
        // The shown list keeps no planning: the year's is built again.
        planning = ConstruitPlanning(
            ConstruitVueStages(*m_ecole, TVueStages::Eleve, LignesStagesAnnee(*m_ecole)), true);
    } else {
        planning = m_planning;
    }
    QString erreur;
    if (!ExporteStagesExcel(*m_ecole, planning, Aujourdhui, m_classeur, erreur)) {
        ShowError(erreur);
        return false;
    }
    return true;
}

void TFrmRecapitulatifStage::customEvent(QEvent *event)
{
    // Other custom events can reach the widget, so the type is checked by cast before the message
    // number is read.
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_IMPRESSION:
        // Printed at once: no report is offered to the print wizard.
        Imprime();
        return;
    case MSG_ANNEE_CHANGEE:
        // Once docked, the top-level window is the main one. If it is not, the year already held
        // is kept and only the lists are rebuilt.
        if (auto *main = qobject_cast<TFrmMain *>(window()))
            m_ecole = main->Ecole();
        // Has to come before the planning's rebuild, which reads the nodes made here.
        Construit();
        if (m_onglet == TOngletStages::EnCours)
            RebuildPlanningEnCours();
        return;
    default:
        QWidget::customEvent(event);
    }
}

void DockeRecapitulatifStages(TFrmMain &main)
{
    if (!main.Ecole())
        return;
    main.DockModuleForm([](QWidget *parent) { return new TFrmRecapitulatifStage(parent); }, kRsTagRecap);
    // The docked form is read back from the main window and its type checked; if another form is
    // docked there, nothing is set up.
    auto *form = qobject_cast<TFrmRecapitulatifStage *>(main.DockedForm());
    if (!form)
        return;
    // The year goes in before FormShow, because Construit stops early without one and the lists
    // would stay empty.
    form->SetEcole(main.Ecole());
    form->FormShow();
    form->show();
}

void InstallRechercheRecapStagesCommands()
{
    // The module's number is the position of "Stage" in ModulesDroits, so both commands follow
    // that list if its order changes.
    const int stages = int(ModulesDroits.indexOf(QStringLiteral("Stage")));
    TModuleCommand recherche;
    recherche.Module = stages;
    recherche.ObjectName = QStringLiteral("btnRechercheLieuStage");
    recherche.Caption = QStringLiteral("Rechercher un lieu de stage");
    recherche.Action = [](TFrmMain &main) { OuvreRechercheEmployeur(&main); };
    RegisterModuleCommand(std::move(recherche));

    TModuleCommand recap;
    recap.Module = stages;
    recap.ObjectName = QStringLiteral("btnRecapitulatifStages");
    recap.Caption = QStringLiteral("Récapitulatif des stages");
    recap.Action = [](TFrmMain &main) { DockeRecapitulatifStages(main); };
    RegisterModuleCommand(std::move(recap));
}
