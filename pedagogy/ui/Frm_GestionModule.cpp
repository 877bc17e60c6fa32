/*
 * Edits the titles and weights of modules, picked by class and subject in a tree, on a school year
 * that the form loads for itself. FormShow creates that year in read-only mode and FillTree hangs
 * subject nodes under their classes; selecting a node makes ShowModules fill the grid, whose rows
 * keep pointers to the modules. Typing and pasting go through StoreRow into the year in memory,
 * while the copy from the previous year works on it directly, and Enregistrer or FormClose saves
 * it. Toolbar messages arrive through customEvent and switch between reading and editing. Tree and
 * grid point into the year, so they are emptied before it is replaced or destroyed.
 */
#include "pedagogy/ui/Frm_GestionModule.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/ui/ListRoutines.h"
#include "core/ui/StringGrid.h"
#include "documents/ui/TRapport.h"
#include "model/school/Class_MatieresModules.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "pedagogy/ModulesMatieres.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Windows colour 16764108 ($FFCCCC, blue first): light blue.
const QColor kBleuClairModules(0xCC, 0xCC, 0xFF);
// Key of the subject pointer on child nodes. FillTree sets it on subjects alone, so
// NodeMatiereClasse can tell them from class nodes.
constexpr int kRoleMatiereClasse = Qt::UserRole + 7;

// Gives the module that ShowModules attached to the number cell of this row, or null when the cell
// carries none. Reading the pointer avoids searching by the displayed number.
TMatiereModule *ModuleDeLigne(const TStringGrid *grille, int ligne)
{
    return static_cast<TMatiereModule *>(
        grille->cellData(ligne, TFrmGestionModule::kColNumero, Qt::UserRole).value<void *>());
}

} // namespace

TFrmGestionModule::TFrmGestionModule(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmGestionModule"));
    setWindowTitle(QStringLiteral("Gestion des modules"));

    lblTitreArbre = new QLabel(QStringLiteral("Liste des grilles "), this);
    lblTitreArbre->setObjectName(QStringLiteral("lblTitreArbre"));
    treeGrilleQualifiante = new QTreeWidget(this);
    treeGrilleQualifiante->setObjectName(QStringLiteral("treeGrilleQualifiante"));
    treeGrilleQualifiante->setHeaderHidden(true);
    treeGrilleQualifiante->setEditTriggers(QAbstractItemView::NoEditTriggers);

    Panel7 = new QFrame(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    // The filter sees presses that reach the panel itself, such as those on the empty part of the
    // bar; eventFilter turns them into a save.
    Panel7->installEventFilter(this);
    btnColler = new QPushButton(QStringLiteral("Coller"), Panel7);
    btnColler->setObjectName(QStringLiteral("btnColler"));
    btnColler->setToolTip(QStringLiteral("Coller à partir d'Excel"));
    PNGButton1 = new QPushButton(QStringLiteral("Recopie Année-1"), Panel7);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    PNGButton1->setToolTip(QStringLiteral("Recopie de l'année précédente"));
    auto *barre = new QHBoxLayout(Panel7);
    barre->addWidget(btnColler);
    barre->addWidget(PNGButton1);
    barre->addStretch();

    Panel6 = new QFrame(this);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    // While reading, the grid is disabled, and Qt passes mouse presses on a disabled widget on to
    // its parent. The panel thus receives them and can explain how to start editing.
    Panel6->installEventFilter(this);
    grdEpreuve = new TStringGrid(Panel6);
    grdEpreuve->setObjectName(QStringLiteral("grdEpreuve"));
    grdEpreuve->verticalHeader()->hide();
    auto *cadre = new QVBoxLayout(Panel6);
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->addWidget(grdEpreuve);

    ListViewErreur = new QTreeWidget(this);
    ListViewErreur->setObjectName(QStringLiteral("ListViewErreur"));
    ListViewErreur->setColumnCount(2);
    ListViewErreur->setHeaderLabels({QStringLiteral("Détail"), QString()});
    ListViewErreur->setColumnWidth(0, 600);
    ListViewErreur->setRootIsDecorated(false);
    // The list stays hidden here: it gathers the anomaly lines that ImprimeAnomalies hands to the
    // report as columns.
    ListViewErreur->hide();

    auto *gauche = new QVBoxLayout;
    gauche->addWidget(lblTitreArbre);
    gauche->addWidget(treeGrilleQualifiante);
    auto *droite = new QVBoxLayout;
    droite->addWidget(Panel7);
    droite->addWidget(Panel6, 1);
    droite->addWidget(ListViewErreur);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(gauche, 1);
    layout->addLayout(droite, 2);

    // The number identifies the module, so its column is drawn bold on white and refuses editing;
    // the other two columns keep the grid's defaults.
    grdEpreuve->setCellAttributesCallback([](int, int colonne, TCellAttributes &a) {
        if (colonne == kColNumero) {
            a.font.setBold(true);
            a.background = Qt::white;
            a.readOnly = true;
        }
    });
    // Returning false refuses the typed text. The mode is tested here as well as through the
    // disabled grid, so an edit committed after the return to reading is not stored.
    grdEpreuve->setCommitHandler([this](int ligne, int colonne, QString &texte) {
        if (m_lectureSeule || colonne == kColNumero)
            return false;
        // The text has to be in the cell before StoreRow runs, because StoreRow reads the title
        // and the weight back from the grid.
        grdEpreuve->setCellTextQuietly(ligne, colonne, texte);
        StoreRow(ligne);
        return true;
    });
    // The lambda takes only the new item from the signal; it is null when the tree is cleared, and
    // treeGrilleQualifianteChange then does nothing.
    connect(treeGrilleQualifiante, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *noeud) { treeGrilleQualifianteChange(noeud); });
    connect(btnColler, &QPushButton::clicked, this, &TFrmGestionModule::btnCollerClick);
    connect(PNGButton1, &QPushButton::clicked, this, &TFrmGestionModule::PNGButton1Click);
}

// This body runs before m_ecole is released and before QWidget deletes the child widgets, so the
// pointers are dropped while the year still exists.
TFrmGestionModule::~TFrmGestionModule()
{
    // The tree and the grid point into the year.
    treeGrilleQualifiante->clear();
    grdEpreuve->clearCells();
}

void TFrmGestionModule::FormShow()
{
    // Nodes and cells are emptied before the reset, since they hold pointers into the year about
    // to be destroyed.
    treeGrilleQualifiante->clear();
    grdEpreuve->clearCells();
    m_ecole.reset();
    QString filtre;
    std::optional<QStringList> sites;
    // The site filter and site list come from the year open in the main window; without one, the
    // filter stays empty and the list unset.
    if (TFrmMain *main = TFrmMain::Instance(); main && main->Ecole()) {
        filtre = main->Ecole()->CodeImplantationFiltre;
        sites = main->Ecole()->ListeImplantations;
    }
    // The form owns this instance, separate from the main window's, so edits stay here until they
    // are saved.
    m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, filtre, true, TDateTime(),
                                       sites, false);
    EntreLectureSeule(true);
    // The grid stays hidden until a node is selected, when ShowModules lays out its columns and
    // shows it.
    grdEpreuve->hide();
    FillTree();
}

TMatiereClasse *TFrmGestionModule::NodeMatiereClasse(const QTreeWidgetItem *noeud)
{
    return noeud ? static_cast<TMatiereClasse *>(noeud->data(0, kRoleMatiereClasse).value<void *>())
                 : nullptr;
}

void TFrmGestionModule::FillTree()
{
    // Blocked so that building and pruning the tree does not trigger ShowModules for a node that
    // is about to move or vanish.
    const QSignalBlocker bloque(treeGrilleQualifiante);
    treeGrilleQualifiante->clear();
    FillTreeNTClasses(m_ecole.get(), treeGrilleQualifiante, false, false, true);
    // Walking backwards keeps the indexes valid while nodes are removed: with three classes,
    // removing index 1 moves index 2 down to 1, a node already handled.
    for (int i = treeGrilleQualifiante->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *noeudClasse = treeGrilleQualifiante->topLevelItem(i);
        const QList<TNoeudModule> matieres = MatieresAvecModules(*m_ecole, NodeClasse(noeudClasse));
        for (const TNoeudModule &m : matieres) {
            auto *enfant = new QTreeWidgetItem(noeudClasse, {m.Texte});
            enfant->setData(0, kRoleMatiereClasse, QVariant::fromValue<void *>(m.MatiereClasse));
        }
        // A class left without subjects is of no use here. takeTopLevelItem hands ownership of the
        // node to the caller, hence the delete.
        if (noeudClasse->childCount() == 0)
            delete treeGrilleQualifiante->takeTopLevelItem(i);
    }
    treeGrilleQualifiante->expandAll();
}

void TFrmGestionModule::treeGrilleQualifianteChange(QTreeWidgetItem *noeud)
{
    if (noeud)
        ShowModules();
}

// Rebuilds the grid from scratch for the current node. A class node gives no subject, so the
// columns appear with no rows.
void TFrmGestionModule::ShowModules()
{
    grdEpreuve->clearColumns();
    grdEpreuve->setRowCount(0);
    grdEpreuve->addColumn(QStringLiteral("NUMERO"), QStringLiteral("Numéro"), 50);
    grdEpreuve->addColumn(QStringLiteral("INTITULE"), QStringLiteral("Intitulé de l'unité"), 480);
    grdEpreuve->addColumn(QStringLiteral("PONDERATION"), QStringLiteral("Pondération"), 80);
    for (int c = kColNumero; c <= kColPonderation; ++c)
        grdEpreuve->setColumnTitleColour(c, kBleuClairModules);
    grdEpreuve->setColumnReadOnly(kColNumero, true);
    grdEpreuve->setColumnAlignment(kColNumero, Qt::AlignCenter);
    grdEpreuve->setColumnAlignment(kColPonderation, Qt::AlignCenter);
    TMatiereClasse *mc = NodeMatiereClasse(treeGrilleQualifiante->currentItem());
    if (mc && m_ecole) {
        const QList<TMatiereModule *> modules = ModulesDeMatiere(*m_ecole->GetMatieresModules(), mc);
        grdEpreuve->setRowCount(int(modules.size()));
        for (int i = 0; i < modules.size(); ++i) {
            TMatiereModule *module = modules.at(i);
            grdEpreuve->setCellText(i, kColNumero, QString::number(module->NUM_MODULE));
            // The row keeps the module itself, so that StoreRow can write back to it through
            // ModuleDeLigne.
            grdEpreuve->setCellData(i, kColNumero, Qt::UserRole, QVariant::fromValue<void *>(module));
            grdEpreuve->setCellText(i, kColIntitule, module->LIBELLE);
            grdEpreuve->setCellText(i, kColPonderation, QString::number(module->PONDERATION));
        }
    }
    grdEpreuve->show();
}

// Sends one row's title and weight to the free function of the same name. The leading :: is
// needed, because inside the class the plain name finds this method. A row outside the grid, or no
// year loaded, is ignored.
void TFrmGestionModule::StoreRow(int ligne)
{
    if (!m_ecole || ligne < 0 || ligne >= grdEpreuve->rowCount())
        return;
    ::StoreRow(*m_ecole->GetMatieresModules(), ModuleDeLigne(grdEpreuve, ligne),
               grdEpreuve->cellText(ligne, kColIntitule), grdEpreuve->cellText(ligne, kColPonderation));
}

void TFrmGestionModule::btnCollerClick()
{
    if (m_lectureSeule)
        return;
    // The paste fills cells of the grid; the loop then stores each row, whether or not the paste
    // touched it, so the modules match what is displayed.
    PasteClipboardIntoGrid(grdEpreuve);
    for (int ligne = 0; ligne < grdEpreuve->rowCount(); ++ligne)
        StoreRow(ligne);
}

void TFrmGestionModule::ColleTexte(const QString &texte)
{
    // The test is repeated here because this method can be called directly, without the button
    // that reading mode disables.
    if (m_lectureSeule)
        return;
    PasteTextIntoGrid(grdEpreuve, texte);
    for (int ligne = 0; ligne < grdEpreuve->rowCount(); ++ligne)
        StoreRow(ligne);
}

void TFrmGestionModule::PNGButton1Click()
{
    if (!m_ecole)
        return;
    // The source year is one less than the loaded one, with 2024 giving 2023, for the same filter
    // and sites. It is a local object and lives until the end of the method, beyond the copy that
    // reads it.
    TEcole precedente(QStringLiteral("0"), m_ecole->AnneeScolaire - 1, m_ecole->CodeImplantationFiltre, false,
                      TDateTime(), m_ecole->ListeImplantations, true);
    QList<QPair<TClasse *, TMatiereClasse *>> noeuds;
    QTreeWidgetItem *courant = treeGrilleQualifiante->currentItem();
    // The walk covers class and subject nodes alike, but only a subject yields a pointer. Its
    // parent is the class node, which supplies the other half of the pair.
    for (QTreeWidgetItemIterator it(treeGrilleQualifiante); *it; ++it)
        if (TMatiereClasse *mc = NodeMatiereClasse(*it))
            noeuds.append({NodeClasse((*it)->parent()), mc});
    // m_anomalies grows from one copy to the next, so its former size marks where the new lines
    // begin. With 3 already there and 2 added, the loop below lists indexes 3 and 4 and repeats
    // none.
    const int avant = int(m_anomalies.size());
    try {
        RecopieAnneePrecedente(*m_ecole, precedente, noeuds, m_anomalies);
    } catch (const Exception &e) {
        // After a failure the method goes on, so the anomalies noted before the exception are
        // still listed and the grid is refreshed.
        ShowError(e.Message());
    }
    for (int i = avant; i < m_anomalies.size(); ++i)
        new QTreeWidgetItem(ListViewErreur, {m_anomalies.at(i), QStringLiteral(" ")});
    // The current class subject shows what was copied.
    if (courant && NodeMatiereClasse(courant))
        ShowModules();
    if (!m_anomalies.isEmpty() &&
        AskConfirmation(QStringLiteral("Des erreurs ont été rencontrées. Voulez-vous imprimer le rapport ?")))
        ImprimeAnomalies();
}

void TFrmGestionModule::ImprimeAnomalies()
{
    // The report layout is a resource built into the program; if it cannot be opened, no report is
    // shown.
    QFile modele(QStringLiteral(":/pedagogy/modeles/RepPortraitDynamicFromListview.json"));
    if (!modele.open(QIODevice::ReadOnly))
        return;
    // The report receives the address of this empty tree. Declared first, the tree is destroyed
    // last and outlives the report.
    QTreeWidget arbre;
    TRapport rapport(QStringLiteral("Rapport des anomalies détectées"), modele.readAll(), &arbre);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"), m_ecole->GetLibelleAnneeScolaire());
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport.SetColumnsFromListView(ListViewErreur);
    rapport.ShowReport();
}

void TFrmGestionModule::Panel7Click()
{
    Enregistrer();
}

void TFrmGestionModule::Panel6MouseDown()
{
    if (m_lectureSeule)
        ShowInfo(QStringLiteral(
            "Afin de modifier le détail des modules. Veuillez cliquer sur le bouton \"Modifier "
            "une Information\""));
}

// Switches grid, paste button and m_lectureSeule together, so that what the user sees agrees with
// what the handlers test. The cell background takes the button colour while reading and white
// while editing.
void TFrmGestionModule::EntreLectureSeule(bool lectureSeule)
{
    m_lectureSeule = lectureSeule;
    grdEpreuve->setEnabled(!lectureSeule);
    btnColler->setEnabled(!lectureSeule);
    QPalette palette = grdEpreuve->palette();
    palette.setColor(QPalette::Base, lectureSeule ? palette.color(QPalette::Button) : QColor(Qt::white));
    grdEpreuve->setPalette(palette);
}

void TFrmGestionModule::Modifier()
{
    EntreLectureSeule(false);
}

// Saves, then goes back to reading. If saving fails, the form stays in its current mode with the
// changes still in memory, so the user can try again.
void TFrmGestionModule::Enregistrer()
{
    if (!m_ecole)
        return;
    try {
        m_ecole->GetMatieresModules()->Save();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    EntreLectureSeule(true);
}

// Lets the window close when nothing has changed, when the user declines to save or when saving
// succeeds. A failed save returns false, and closeEvent then keeps the window open with its
// changes.
bool TFrmGestionModule::FormClose()
{
    if (!m_ecole || !m_ecole->GetMatieresModules()->IsModified())
        return true;
    if (!AskConfirmation(QStringLiteral("Voulez-vous sauvegarder vos modifications ?")))
        return true;
    try {
        m_ecole->GetMatieresModules()->Save();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

void TFrmGestionModule::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

// The press is acted on but not consumed: the base result is returned, so the panel still handles
// the event as usual.
bool TFrmGestionModule::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Panel7)
            Panel7Click();
        else if (watched == Panel6)
            Panel6MouseDown();
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmGestionModule::customEvent(QEvent *event)
{
    // The toolbar's requests come as posted or sent events of type TWindowMessage. Events of other
    // types, and messages without a case here, go to the base class.
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_MODIFIER:
        Modifier();
        break;
    case MSG_ENREGISTRER:
        Enregistrer();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void RegisterGestionModuleCommand()
{
    TModuleCommand command;
    // The tab is given by its position in ModulesDroits, so the text must match an entry there;
    // indexOf returns -1 otherwise.
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    command.ObjectName = QStringLiteral("btnGestionModule");
    command.Caption = QStringLiteral("Gestion des modules");
    command.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmGestionModule(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmGestionModule *>(main.DockedForm());
        if (!form)
            return;
        // The constructor loads no data: m_ecole is null until this call, and the other methods
        // test for that.
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
