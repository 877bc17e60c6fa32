/*
 * Builds the page that edits the courses of the grid chosen in the tree, in a table with a panel
 * of buttons and a context menu. Picking a tree node runs ChargeGrille, which rebuilds the
 * columns, the table rows and m_lignes from the list m_etat keeps for that grid. Table row 0 is a
 * title and table row r shows m_lignes[r - 1], so whatever adds rows must change both together. A
 * typed value goes from the delegate to grdAttributionCellEdited, which applies it to the course
 * and redraws the row from it. Rows typed but not yet in the list belong to m_enAttente and are
 * dropped at the next ChargeGrille. Remplit has to run first, since it reads the settings and
 * fills the tree that the other methods rely on.
 */
#include "organisation/ui/Attribution_Grilles.h"

#include "core/base/Messages.h"
#include "model/school/Class_Grille.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/AttributionEtat.h"
#include "organisation/ui/Frm_ChoixGrille.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kPageGrillesMatiereInconnue = QStringLiteral(
    "Cette matière n'est pas reprise dans la liste des matières.\n\rVoulez-vous l'ajouter ?");
const QString kPageGrillesProfesseurInconnu = QStringLiteral(
    "Ce professeur n'est pas repris dans la liste des professeurs.\n\rVoulez-vous l'ajouter ?");

// The "on"/"off" pictures of the flag columns.
QIcon PageGrillesImage(bool on)
{
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(90, 90, 90), 1));
    g.setBrush(Qt::white);
    g.drawRect(1, 1, 11, 11);
    // The frame is drawn in both states, so an unset flag still differs from a cell that carries
    // no picture at all.
    if (on) {
        g.setPen(QPen(QColor(0, 128, 0), 2));
        g.drawLine(3, 7, 6, 10);
        g.drawLine(6, 10, 11, 3);
    }
    return QIcon(p);
}

// The object name lets a button be found by name, independently of its French caption.
QPushButton *PageGrillesBouton(const QString &texte, const char *nom, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setObjectName(QString::fromLatin1(nom));
    return b;
}

// The menu owns the action it creates, so callers keep the pointer only to connect it or change
// its state. An empty key sequence, the default, leaves the action without a shortcut.
QAction *PageGrillesAction(QMenu *menu, const QString &texte, const char *nom, QKeySequence touche = {})
{
    QAction *a = menu->addAction(texte);
    a->setObjectName(QString::fromLatin1(nom));
    if (!touche.isEmpty())
        a->setShortcut(touche);
    return a;
}

} // namespace

// In-place editors of the attribution grid: a drop-down for the subjects,
// teachers and course types, a line otherwise; the value goes to the page's
// rules, never straight into the cell.
class TPageGrillesDelegue : public QStyledItemDelegate
{
public:
    // The page is passed as parent because a view does not take ownership of its delegate; this
    // way it is destroyed with the page.
    explicit TPageGrillesDelegue(TPageAttributionGrilles *page) : QStyledItemDelegate(page), m_page(page) {}

    // The column alone decides the editor: a column for which Choix returns a list gets a combo
    // box, the others a line edit.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const QStringList *choix = Choix(index.column());
        if (!choix)
            return new QLineEdit(parent);
        auto *combo = new QComboBox(parent);
        // Subjects and teachers may be typed freely, since an unknown name can lead to the
        // creation of a new entry; the course type must come from the list.
        combo->setEditable(m_page->m_colonnes.at(index.column()).champ != TChampAttribution::Categorie);
        combo->addItems(*choix);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QString texte = index.data(Qt::DisplayRole).toString();
        // findText gives -1 for a text missing from the list, which clears the selection.
        // setEditText then puts the text back in an editable combo, and does nothing on one that
        // is not editable.
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentIndex(combo->findText(texte)), combo->setEditText(texte);
        else if (auto *ligne = qobject_cast<QLineEdit *>(editor))
            ligne->setText(texte);
    }
    // Nothing is written to the model here. The page may refuse or alter the value, and it
    // rewrites the cells itself through EcritLigne.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        QString texte;
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            texte = combo->currentText();
        else if (auto *ligne = qobject_cast<QLineEdit *>(editor))
            texte = ligne->text();
        m_page->grdAttributionCellEdited(index.row(), index.column(), texte);
    }

private:
    // Returns a pointer to a list that outlives the call, or null when the column has no list of
    // choices. The subject and teacher lists are the page's own, so an editor opened after
    // RemplitListes shows the new entries.
    const QStringList *Choix(int col) const
    {
        switch (m_page->m_colonnes.at(col).champ) {
        case TChampAttribution::Matiere: return &m_page->m_matieres;
        case TChampAttribution::Professeur: return &m_page->m_professeurs;
        case TChampAttribution::Categorie: m_categories = CategoriesAttribution(m_page->m_reglages); return &m_categories;
        default: return nullptr;
        }
    }

    TPageAttributionGrilles *m_page;
    // Storage for the list whose address Choix returns; it is mutable because Choix is const and
    // recomputes it at each request for the type column.
    mutable QStringList m_categories;
};

// Creates the widgets, then the menu, then the connections. A button and the menu entry for the
// same operation share one slot, so the checks sit in the slots and hold for both.
TPageAttributionGrilles::TPageAttributionGrilles(TAttributionEtat &etat, const QString &captionRecopie,
                                                 QWidget *parent)
    : QWidget(parent), m_etat(etat)
{
    setObjectName(QStringLiteral("wpAttribution"));

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(false);
    TreeView1->setFixedWidth(150);

    grdAttribution = new QTableWidget(this);
    grdAttribution->setObjectName(QStringLiteral("grdAttribution"));
    grdAttribution->verticalHeader()->hide();
    grdAttribution->verticalHeader()->setDefaultSectionSize(22);
    grdAttribution->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAttribution->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    grdAttribution->setItemDelegate(new TPageGrillesDelegue(this));
    grdAttribution->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid and the buttons share one event filter; eventFilter tells them apart by the watched
    // object and its parent.
    grdAttribution->installEventFilter(this);

    pnlActions = new QGroupBox(QStringLiteral("Actions"), this);
    pnlActions->setObjectName(QStringLiteral("pnlActions"));
    PNGButton1 = PageGrillesBouton(QStringLiteral("Remonter la matière "), "PNGButton1", pnlActions);
    PNGButton2 = PageGrillesBouton(QStringLiteral("Descendre la matière"), "PNGButton2", pnlActions);
    PNGButton3 = PageGrillesBouton(QStringLiteral("Cours philosophiques"), "PNGButton3", pnlActions);
    PNGButton4 = PageGrillesBouton(QStringLiteral("Cours filles/garçons   "), "PNGButton4", pnlActions);
    PNGButton5 = PageGrillesBouton(QStringLiteral("Cours de langues       "), "PNGButton5", pnlActions);
    PNGButton6 = PageGrillesBouton(QStringLiteral("Désatribuer matière"), "PNGButton6", pnlActions);
    PNGButton7 = PageGrillesBouton(QStringLiteral("Désatribuer profess."), "PNGButton7", pnlActions);
    btnRecopieGrilleAnneePrec = PageGrillesBouton(captionRecopie, "btnRecopieGrilleAnneePrec", pnlActions);
    btnRecopieGrillePrecedente =
        PageGrillesBouton(QStringLiteral("Recopier grille prec."), "btnRecopieGrillePrecedente", pnlActions);
    auto *actions = new QVBoxLayout(pnlActions);
    for (QPushButton *b : {PNGButton1, PNGButton2, PNGButton3, PNGButton4, PNGButton5, PNGButton6, PNGButton7,
                           btnRecopieGrilleAnneePrec, btnRecopieGrillePrecedente}) {
        actions->addWidget(b);
        b->installEventFilter(this);
    }
    actions->addStretch();
    pnlActions->setFixedWidth(190);

    popAttribution = new QMenu(this);
    popAttribution->setObjectName(QStringLiteral("popAttribution"));
    QAction *monte = PageGrillesAction(popAttribution, QStringLiteral("Remonter la matière"), "Remonterlamatire1");
    QAction *descend =
        PageGrillesAction(popAttribution, QStringLiteral("Descendre la matière"), "Descendrelamatire1");
    QAction *dessus = PageGrillesAction(popAttribution, QStringLiteral("Recopier la grille précédente"),
                                        "mnuRecopierlagrilleprcdente", Qt::Key_F2);
    QAction *enleve = PageGrillesAction(popAttribution, QStringLiteral("&Enlever la matière"), "popRemoveMatiere");
    QAction *enleveProf =
        PageGrillesAction(popAttribution, QStringLiteral("Enlever le professeur"), "Enleverleprofesseur1");
    QAction *religion = PageGrillesAction(popAttribution, QStringLiteral("Créer les cours philosophiques"),
                                          "CreerCoursReligion", Qt::Key_F5);
    QAction *langues = PageGrillesAction(popAttribution, QStringLiteral("Créer les cours de langue"),
                                         "Crerlescoursdelangue1", Qt::Key_F6);
    QAction *fg = PageGrillesAction(popAttribution, QStringLiteral("Créer les cours Fille-Garçon"),
                                    "CrerlescoursFillesGarons1", Qt::Key_F7);
    popRecopie = popAttribution->addMenu(QStringLiteral("Copier la grille de l'année précédente"));
    popRecopie->setObjectName(QStringLiteral("mnuCopyGrille"));
    QAction *sansProf = PageGrillesAction(popRecopie, QStringLiteral("Matieres seules"), "mnuSansProf", Qt::Key_F8);
    QAction *avecProf =
        PageGrillesAction(popRecopie, QStringLiteral("Matieres && Professeurs"), "mnuAvecProf", Qt::Key_F9);
    // The menu's keys act wherever the page has the focus (tree or grid).
    for (QAction *a : {dessus, religion, langues, fg, sansProf, avecProf}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Adding the action to the page as well makes its key work while the menu is closed; the
        // shortcut context then limits it to focus inside the page.
        addAction(a);
    }
    // The button opens the same submenu as the context menu, so its two entries do the work and
    // the button's clicked signal needs no slot.
    btnRecopieGrilleAnneePrec->setMenu(popRecopie);

    auto *page = new QHBoxLayout(this);
    page->addWidget(TreeView1);
    page->addWidget(grdAttribution, 1);
    page->addWidget(pnlActions);

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TPageAttributionGrilles::TreeView1Change);
    connect(grdAttribution, &QTableWidget::cellClicked, this, &TPageAttributionGrilles::grdAttributionMouseDown);
    connect(grdAttribution, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        popAttributionPopup();
        // The position arrives in viewport coordinates, because the grid is a scroll area; mapping
        // it from the grid itself would shift the menu by the header height.
        popAttribution->popup(grdAttribution->viewport()->mapToGlobal(p));
    });
    // This also covers an opening of the menu that does not pass through the lambda above.
    connect(popAttribution, &QMenu::aboutToShow, this, &TPageAttributionGrilles::popAttributionPopup);
    connect(monte, &QAction::triggered, this, &TPageAttributionGrilles::Remonterlamatire1Click);
    connect(descend, &QAction::triggered, this, &TPageAttributionGrilles::Descendrelamatire1Click);
    connect(dessus, &QAction::triggered, this, &TPageAttributionGrilles::mnuRecopierlagrilleprcdenteClick);
    connect(enleve, &QAction::triggered, this, &TPageAttributionGrilles::popRemoveMatiereClick);
    connect(enleveProf, &QAction::triggered, this, &TPageAttributionGrilles::Enleverleprofesseur1Click);
    connect(religion, &QAction::triggered, this, &TPageAttributionGrilles::CreerCoursReligionClick);
    connect(langues, &QAction::triggered, this, &TPageAttributionGrilles::Crerlescoursdelangue1Click);
    connect(fg, &QAction::triggered, this, &TPageAttributionGrilles::CrerlescoursFillesGarons1Click);
    connect(sansProf, &QAction::triggered, this, &TPageAttributionGrilles::mnuSansProfClick);
    connect(avecProf, &QAction::triggered, this, &TPageAttributionGrilles::mnuAvecProfClick);
    connect(PNGButton1, &QPushButton::clicked, this, &TPageAttributionGrilles::Remonterlamatire1Click);
    connect(PNGButton2, &QPushButton::clicked, this, &TPageAttributionGrilles::Descendrelamatire1Click);
    connect(PNGButton3, &QPushButton::clicked, this, &TPageAttributionGrilles::CreerCoursReligionClick);
    connect(PNGButton4, &QPushButton::clicked, this, &TPageAttributionGrilles::CrerlescoursFillesGarons1Click);
    connect(PNGButton5, &QPushButton::clicked, this, &TPageAttributionGrilles::Crerlescoursdelangue1Click);
    connect(PNGButton6, &QPushButton::clicked, this, &TPageAttributionGrilles::popRemoveMatiereClick);
    connect(PNGButton7, &QPushButton::clicked, this, &TPageAttributionGrilles::Enleverleprofesseur1Click);
    connect(btnRecopieGrillePrecedente, &QPushButton::clicked, this,
            &TPageAttributionGrilles::mnuRecopierlagrilleprcdenteClick);
}

// Defined here, where TMatiereClasse is a complete type, because destroying m_enAttente deletes
// the rows still pending.
TPageAttributionGrilles::~TPageAttributionGrilles() = default;

// Both cases only add work: the event continues to its target, so the grid still handles the arrow
// key itself and can move into the row just created.
bool TPageAttributionGrilles::eventFilter(QObject *watched, QEvent *event)
{
    // The down-arrow in the last row opens a new empty row.
    if (watched == grdAttribution && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && m_grille &&
        grdAttribution->currentRow() == grdAttribution->rowCount() - 1) {
        // The table and m_lignes grow together to keep the offset of one. With 5 table rows and 4
        // entries, the new row has index 5 and its entry index 4. The entry is null until
        // something is typed in the row.
        grdAttribution->insertRow(grdAttribution->rowCount());
        m_lignes.append(nullptr);
        EcritLigne(grdAttribution->rowCount() - 1, nullptr);
    }
    // Some styles leave a button highlighted when the mouse slides off it
    // onto the next one: the panel is redrawn once the mouse has settled.
    if (event->type() == QEvent::Leave && watched->parent() == pnlActions)
        QTimer::singleShot(50, this, [this] {
            // Only direct children are repainted. Passing the page as timer context cancels the
            // call if the page is destroyed within the 50 ms.
            for (QPushButton *b : pnlActions->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
                if (b->isEnabled())
                    b->update();
        });
    return QWidget::eventFilter(watched, event);
}

// Reads the settings again and rebuilds the tree, without selecting a node: wpAttributionShow
// picks one later. It must run again when m_etat.Grilles changes, because the nodes refer to grids
// by position.
void TPageAttributionGrilles::Remplit()
{
    m_reglages = TReglagesAttribution::DepuisParametres();
    // Keeps TreeView1Change from loading a grid while clearing the tree changes the current item.
    m_remplit = true;
    TreeView1->clear();
    for (int i = 0; i < m_etat.Grilles.size(); ++i) {
        const TClasse *g = m_etat.Grilles.at(i);
        auto *node = new QTreeWidgetItem(TreeView1, {g->ClasseCode + QLatin1Char(' ') + g->GrilleCode});
        // The index into m_etat.Grilles is what ChargeGrille reads back. SelectionneGrille relies
        // on the same order, using that index as the node's position.
        node->setData(0, Qt::UserRole, i);
    }
    m_remplit = false;
    RemplitListes();
}

// Rebuilds the names offered by the editors, which also decide in grdAttributionCellEdited whether
// a typed name is known. A missing source list simply gives an empty list of choices.
void TPageAttributionGrilles::RemplitListes()
{
    m_matieres.clear();
    for (int i = 0; m_etat.Matieres && i < m_etat.Matieres->Count(); ++i) {
        const TMatiere *m = m_etat.Matieres->GetItem(i);
        // Keeps the subjects whose level flag equals that of the state, and one entry for a label
        // shared by several subjects.
        if (m->FLG_FONDAMENTAL == m_etat.Fondamental && !m_matieres.contains(m->LIBELLE_OFFICIEL))
            m_matieres << m->LIBELLE_OFFICIEL;
    }
    m_matieres.sort(Qt::CaseInsensitive);
    m_professeurs.clear();
    for (int i = 0; m_etat.Professeurs && i < m_etat.Professeurs->Count(); ++i)
        m_professeurs << m_etat.Professeurs->GetItem(i)->GetFullName();
    m_professeurs.sort(Qt::CaseInsensitive);
}

// The name lists are refreshed first, as subjects or teachers may have changed since the page was
// last shown.
void TPageAttributionGrilles::Montre()
{
    RemplitListes();
    wpAttributionShow();
}

void TPageAttributionGrilles::wpAttributionShow()
{
    if (TreeView1->topLevelItemCount() == 0)
        return;
    // Selecting a node loads its grid through currentItemChanged. A node that is already current
    // would send no signal, so its grid is reloaded directly.
    if (TreeView1->currentItem())
        ChargeGrille();
    else
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
}

// A grid that is not in the state gives -1 and leaves the selection alone. The cast is needed only
// because the list holds non-const pointers; the grid is not modified.
void TPageAttributionGrilles::SelectionneGrille(const TClasse *grille)
{
    const int i = static_cast<int>(m_etat.Grilles.indexOf(const_cast<TClasse *>(grille)));
    if (i >= 0 && i < TreeView1->topLevelItemCount())
        TreeView1->setCurrentItem(TreeView1->topLevelItem(i));
}

void TPageAttributionGrilles::TreeView1Change()
{
    if (!m_remplit)
        ChargeGrille();
}

// True only for a selected grid whose list exists and has no course. Without a grid it is false,
// so callers may use m_grille and its list once it has returned true. Rows still pending are not
// in the list and do not count.
bool TPageAttributionGrilles::GrilleVide() const
{
    const TMatieresClasse *liste = m_grille ? m_etat.MatieresClasse(m_grille) : nullptr;
    return liste && liste->Count() == 0;
}

// Rebuilds the whole table from the list of the current grid. Pointers to pending rows are invalid
// afterwards, while courses in the list keep theirs, which is why the move commands can select
// their course again.
void TPageAttributionGrilles::ChargeGrille()
{
    // This deletes the pending rows, and m_lignes may still point to them, so it is emptied
    // straight after.
    m_enAttente.clear();
    m_lignes.clear();
    const QTreeWidgetItem *node = TreeView1->currentItem();
    // An index outside the list yields null, as does having no current node; the rest then builds
    // a table with no courses and a blank title.
    m_grille = node ? m_etat.Grilles.value(node->data(0, Qt::UserRole).toInt()) : nullptr;
    m_colonnes = ColonnesAttribution(m_reglages, m_grille);

    grdAttribution->clear();
    // Clearing the contents leaves the title span in place, and the number of columns may differ
    // for the new grid.
    grdAttribution->clearSpans();
    grdAttribution->setColumnCount(static_cast<int>(m_colonnes.size()));
    QStringList titres;
    for (int c = 0; c < m_colonnes.size(); ++c) {
        titres << m_colonnes.at(c).titre;
        grdAttribution->setColumnWidth(c, m_colonnes.at(c).largeur);
    }
    grdAttribution->setHorizontalHeaderLabels(titres);

    TMatieresClasse *liste = m_grille ? m_etat.MatieresClasse(m_grille) : nullptr;
    // Courses in list order, each sub-course directly below its course.
    for (int i = 0; liste && i < liste->Count(); ++i) {
        TMatiereClasse *mc = liste->GetItem(i);
        // A sub-course finds its parent only if the parent was placed before it; otherwise it goes
        // to the end. Each insertion is made right after the parent, so a parent P followed in the
        // list by A and B shows as P, B, A.
        const qsizetype parent = mc->Parent ? m_lignes.indexOf(mc->Parent) : -1;
        if (parent >= 0)
            m_lignes.insert(parent + 1, mc);
        else
            m_lignes.append(mc);
    }
    // The null entry is the empty last row in which a new course is typed. With 3 courses m_lignes
    // has 4 entries and the table 5 rows: title, 3 courses, empty row.
    m_lignes.append(nullptr);
    grdAttribution->setRowCount(static_cast<int>(m_lignes.size()) + 1);

    QString titre;
    if (m_grille)
        titre = m_grille->ClasseCode + QStringLiteral("  -  Options : ") + m_grille->Descriptif;
    auto *titreItem = new QTableWidgetItem(titre);
    // Enabled without selectable or editable: the title cannot open an editor.
    titreItem->setFlags(Qt::ItemIsEnabled);
    grdAttribution->setItem(0, 0, titreItem);
    // A span of a single cell is not a valid span for the table view, hence the test.
    if (grdAttribution->columnCount() > 1)
        grdAttribution->setSpan(0, 0, 1, grdAttribution->columnCount());
    for (int r = 1; r < grdAttribution->rowCount(); ++r)
        EcritLigne(r, m_lignes.at(r - 1));

    const bool vide = GrilleVide();
    // Copying is offered only for an empty grid; the copy slots test the same condition again.
    btnRecopieGrilleAnneePrec->setEnabled(vide);
    btnRecopieGrillePrecedente->setEnabled(vide);
}

// Redraws one table row from its course, creating new items; the table deletes those they replace.
// A null course gives blank cells that keep the column's editing rights, so the user can type in
// them.
void TPageAttributionGrilles::EcritLigne(int row, TMatiereClasse *mc)
{
    const bool sous = mc && mc->Parent;
    const TMatiere *m = mc ? mc->Matiere : nullptr;
    for (int c = 0; c < m_colonnes.size(); ++c) {
        const TColonneAttribution &col = m_colonnes.at(c);
        auto *item = new QTableWidgetItem;
        if (col.centree)
            item->setTextAlignment(Qt::AlignCenter);
        // False for an empty row, and for a sub-course in a column reserved for top-level courses;
        // such cells stay blank and without picture.
        const bool montre = mc && !(col.racinesSeules && sous);
        // A zero threshold or maximum is shown as blank, whereas zero hours is shown as 0.
        auto points = [](int v) { return v ? QString::number(v) : QString(); };
        QString texte;
        bool on = false;
        switch (col.champ) {
        case TChampAttribution::Matiere: texte = m ? m->LIBELLE_OFFICIEL : QString(); break;
        case TChampAttribution::Heures: texte = montre ? QString::number(mc->NB_HEURE_MATIERE) : QString(); break;
        case TChampAttribution::Professeur:
            texte = mc && mc->Professeur ? mc->Professeur->GetFullName() : QString();
            break;
        case TChampAttribution::Seuil: texte = montre ? points(mc->SEUIL) : QString(); break;
        case TChampAttribution::CodeMatiere: texte = montre ? mc->CODE_MATIERE : QString(); break;
        case TChampAttribution::Categorie:
            // A type outside the list of categories gives an empty text instead of an invalid
            // access.
            texte = montre ? CategoriesAttribution(m_reglages).value(mc->TYPE_MATIERE) : QString();
            break;
        case TChampAttribution::PointsPeriode: texte = montre ? points(mc->MAX_PERIODE) : QString(); break;
        case TChampAttribution::PointsDecembre: texte = montre ? points(mc->MAX_BILAN) : QString(); break;
        case TChampAttribution::PointsJuin: texte = montre ? points(mc->MAX_BILAN2) : QString(); break;
        case TChampAttribution::CodeOfficiel:
            texte = m && col.modifiable ? m->GetCodeOfficielTexte() : QString();
            break;
        case TChampAttribution::EpreuveInterne: on = mc && mc->TYPE_EI; break;
        case TChampAttribution::PasExamen: on = mc && mc->FLG_NOT_EXAM; break;
        case TChampAttribution::FormationCommune: on = mc && mc->FLG_FORMATION_COMMUNE; break;
        }
        item->setText(texte);
        // An empty row gets no picture, as there is no course whose flag could be switched.
        if (col.image && montre) {
            item->setIcon(PageGrillesImage(on));
            item->setData(Qt::UserRole, on);
        }
        bool modifiable = col.modifiable && !(col.racinesSeules && sous);
        // The subject cell is locked on a sub-course and on any row whose subject has type 1 or 2;
        // the other cells of the row follow their column.
        if (col.champ == TChampAttribution::Matiere && (sous || (m && (m->TYPE_MATIERE == 1 || m->TYPE_MATIERE == 2))))
            modifiable = false;
        // Read-only cells cannot be selected; the pictures still take clicks.
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        if (modifiable)
            flags |= Qt::ItemIsSelectable | Qt::ItemIsEditable;
        item->setFlags(flags);
        // The first matching case wins, so the progressive evaluation colour hides the one tied to
        // the type. Those type colours need both a sub-course and a non-empty CODE_LIEN.
        if (col.champ == TChampAttribution::Matiere && m) {
            if (m->FLG_EVAL_PROGRESSIVE)
                item->setForeground(QColor(0x6C, 0xB6, 0xFF));
            else if (sous && !m->CODE_LIEN.isEmpty() && m->TYPE_MATIERE == 1)
                item->setForeground(QColor(Qt::darkGreen));
            else if (sous && !m->CODE_LIEN.isEmpty() && m->TYPE_MATIERE == 2)
                item->setForeground(QColor(Qt::blue));
            else if (sous && !m->CODE_LIEN.isEmpty() && m->TYPE_MATIERE == 3)
                item->setForeground(QColor(Qt::magenta));
        }
        grdAttribution->setItem(row, c, item);
    }
}

// Row 3 gives m_lignes[2]. The title, a row past the end, an empty row and -1, the current row
// when there is none, all give null.
TMatiereClasse *TPageAttributionGrilles::MatiereClasseLigne(int row) const
{
    return row >= 1 ? m_lignes.value(row - 1) : nullptr;
}

TMatiereClasse *TPageAttributionGrilles::MatiereClasseSelectionnee() const
{
    return MatiereClasseLigne(grdAttribution->currentRow());
}

// Makes the course current again after a reload, so the same command can be repeated on it.
// NoUpdate moves the current cell without touching the selection, and a course that is no longer
// shown changes nothing.
void TPageAttributionGrilles::Selectionne(const TMatiereClasse *mc)
{
    const qsizetype i = m_lignes.indexOf(const_cast<TMatiereClasse *>(mc));
    if (i >= 0)
        grdAttribution->setCurrentCell(static_cast<int>(i) + 1, 0, QItemSelectionModel::NoUpdate);
}

// Creates a subject from the typed label, at the level of the state. Returns null after showing
// the message when the subject is refused as already existing.
TMatiere *TPageAttributionGrilles::NouvelleMatiere(const QString &texte)
{
    auto matiere = std::make_unique<TMatiere>();
    matiere->LIBELLE_OFFICIEL = texte;
    matiere->FLG_FONDAMENTAL = m_etat.Fondamental;
    try {
        TMatiere *ajoutee = AjouteMatiere ? AjouteMatiere(matiere.get()) : m_etat.Matieres->Add(matiere.get());
        // Ownership is given up only once the addition has returned; if it throws, the unique_ptr
        // deletes the subject.
        matiere.release();
        // The new label must be in the list at once, or typing it in another row would ask for its
        // creation again.
        RemplitListes();
        return ajoutee;
    } catch (const EMatiereExist &e) {
        ShowError(e.Message());
        return nullptr;
    }
}

// The whole typed text becomes NOM. As for subjects, the object is released only after the
// addition has succeeded, and the lists are then rebuilt.
TProfesseur *TPageAttributionGrilles::NouveauProfesseur(const QString &texte)
{
    auto professeur = std::make_unique<TProfesseur>();
    professeur->NOM = texte;
    TProfesseur *ajoute =
        AjouteProfesseur ? AjouteProfesseur(professeur.get()) : m_etat.Professeurs->Add(professeur.get());
    professeur.release();
    RemplitListes();
    return ajoute;
}

// Applies a value typed in a cell. The order is: find or create the course, apply the value,
// settle who owns the course, redraw the row, then correct the cell if the value was refused.
void TPageAttributionGrilles::grdAttributionCellEdited(int row, int col, const QString &texte)
{
    TMatieresClasse *liste = m_grille ? m_etat.MatieresClasse(m_grille) : nullptr;
    // Valid rows run from 1 to the size of m_lignes inclusive, since row 0 is the title.
    if (!liste || row < 1 || row > m_lignes.size() || col < 0 || col >= m_colonnes.size())
        return;
    TMatiereClasse *mc = m_lignes.at(row - 1);
    if (!mc) {
        // A typed row joins the grid's list once it has a subject.
        m_enAttente.push_back(std::make_unique<TMatiereClasse>(m_etat.Professeurs));
        mc = m_enAttente.back().get();
        mc->POS = row;
        // m_lignes holds only a plain pointer; the row stays owned by m_enAttente until it enters
        // the list.
        m_lignes[row - 1] = mc;
    }
    const TChampAttribution champ = m_colonnes.at(col).champ;
    TSaisieAttribution saisie;
    bool garde = false; // a refused new subject keeps the typed text
    // The comparison is case-sensitive, so a known subject typed with other capitals also raises
    // the question. An empty text skips it and goes to the ordinary rules below.
    if (champ == TChampAttribution::Matiere && !texte.isEmpty() && !m_matieres.contains(texte)) {
        if (AskConfirmation(kPageGrillesMatiereInconnue)) {
            if (TMatiere *nouvelle = NouvelleMatiere(texte))
                saisie = ChoisitMatiere(m_etat, *liste, *mc, nouvelle);
            else
                garde = true;
        }
    } else if (champ == TChampAttribution::Professeur && !texte.isEmpty() && !m_professeurs.contains(texte)) {
        if (AskConfirmation(kPageGrillesProfesseurInconnu)) {
            // The added teacher goes straight to the course, and the entry is marked accepted by
            // hand because this path does not use SaisitValeurAttribution.
            ChoisitProfesseurCommun(*liste, *mc, NouveauProfesseur(texte));
            saisie.acceptee = true;
        }
    } else {
        saisie = SaisitValeurAttribution(m_etat, *liste, *mc, champ, texte, m_reglages);
    }
    if (liste->Contains(mc)) {
        auto it = std::find_if(m_enAttente.begin(), m_enAttente.end(), [mc](const auto &p) { return p.get() == mc; });
        if (it != m_enAttente.end()) {
            // Once the course is in the list, the page must let go of it without deleting it;
            // erasing the entry without this release would leave the list and m_lignes with a
            // dangling pointer.
            it->release();
            m_enAttente.erase(it);
        }
    }
    EcritLigne(row, mc);
    if (!saisie.acceptee) {
        // This has to follow EcritLigne, which would otherwise overwrite the kept text. Unless the
        // new subject itself was refused, the cell is blanked.
        if (QTableWidgetItem *item = grdAttribution->item(row, col))
            item->setText(garde ? texte : QString());
        if (!saisie.message.isEmpty())
            ShowWarning(saisie.message);
    }
    if (champ == TChampAttribution::CodeOfficiel && saisie.acceptee)
        ChargeGrille(); // other rows may show the same subject
    // The edit may have put the first course into the list, after which copying a grid is no
    // longer allowed.
    const bool vide = GrilleVide();
    btnRecopieGrilleAnneePrec->setEnabled(vide);
    btnRecopieGrillePrecedente->setEnabled(vide);
}

// Switches a flag when its picture is clicked. Columns without picture, empty rows and sub-courses
// are ignored, and the row is redrawn only if the switch reports success.
void TPageAttributionGrilles::grdAttributionMouseDown(int row, int col)
{
    TMatieresClasse *liste = m_grille ? m_etat.MatieresClasse(m_grille) : nullptr;
    TMatiereClasse *mc = MatiereClasseLigne(row);
    if (!liste || !mc || col < 0 || col >= m_colonnes.size() || !m_colonnes.at(col).image || mc->Parent)
        return;
    if (BasculeDrapeauAttribution(*liste, *mc, m_colonnes.at(col).champ))
        EcritLigne(row, mc);
}

// Brings the copy entries in line with the current grid before the menu appears. The F2 entry is
// found by its object name, which must therefore match the one given in the constructor.
void TPageAttributionGrilles::popAttributionPopup()
{
    const bool vide = GrilleVide();
    for (QAction *a : popAttribution->findChildren<QAction *>())
        if (a->objectName() == QLatin1String("mnuRecopierlagrilleprcdente"))
            a->setEnabled(vide);
    popRecopie->setEnabled(vide);
    popRecopie->menuAction()->setEnabled(vide);
}

void TPageAttributionGrilles::Remonterlamatire1Click()
{
    TMatieresClasse *liste = m_grille ? m_etat.MatieresClasse(m_grille) : nullptr;
    TMatiereClasse *mc = MatiereClasseSelectionnee();
    // A pending row is refused: it has no place in the list to move from, and the reload would
    // delete it before Selectionne looks for it.
    if (!liste || !mc || !liste->Contains(mc))
        return;
    RemonteMatiere(*liste, mc);
    ChargeGrille();
    Selectionne(mc);
}

void TPageAttributionGrilles::Descendrelamatire1Click()
{
    TMatieresClasse *liste = m_grille ? m_etat.MatieresClasse(m_grille) : nullptr;
    TMatiereClasse *mc = MatiereClasseSelectionnee();
    if (!liste || !mc || !liste->Contains(mc))
        return;
    DescendMatiere(*liste, mc);
    ChargeGrille();
    Selectionne(mc);
}

// A pending row needs no removal from the list; the reload alone drops it. The course is not
// selected again, since it may no longer exist.
void TPageAttributionGrilles::popRemoveMatiereClick()
{
    TMatieresClasse *liste = m_grille ? m_etat.MatieresClasse(m_grille) : nullptr;
    TMatiereClasse *mc = MatiereClasseSelectionnee();
    if (!liste || !mc)
        return;
    if (liste->Contains(mc))
        DesattribueMatiere(m_etat, *liste, mc);
    ChargeGrille();
}

// Only the teacher changes, so redrawing the current row is enough and the other pending rows
// survive.
void TPageAttributionGrilles::Enleverleprofesseur1Click()
{
    TMatieresClasse *liste = m_grille ? m_etat.MatieresClasse(m_grille) : nullptr;
    TMatiereClasse *mc = MatiereClasseSelectionnee();
    if (!liste || !mc || !liste->Contains(mc))
        return;
    DesattribueProfesseur(*liste, mc);
    EcritLigne(grdAttribution->currentRow(), mc);
}

// Works on the whole grid, whatever row is selected. The reload shows the courses created, and
// also discards rows typed without reaching the list; the two commands below behave alike.
void TPageAttributionGrilles::CreerCoursReligionClick()
{
    if (!m_grille)
        return;
    CreeCoursPhilosophiques(m_etat, m_grille);
    ChargeGrille();
}

void TPageAttributionGrilles::Crerlescoursdelangue1Click()
{
    if (!m_grille)
        return;
    CreeCoursLangues(m_etat, m_grille);
    ChargeGrille();
}

void TPageAttributionGrilles::CrerlescoursFillesGarons1Click()
{
    if (!m_grille)
        return;
    CreeCoursFillesGarcons(m_etat, m_grille);
    ChargeGrille();
}

// F2 can call this without the menu having been opened, so emptiness is tested here too. A copy
// that reports failure leaves the table as it is.
void TPageAttributionGrilles::mnuRecopierlagrilleprcdenteClick()
{
    if (!GrilleVide())
        return;
    if (CopieGrilleDessus(m_etat, m_grille))
        ChargeGrille();
}

void TPageAttributionGrilles::mnuSansProfClick()
{
    CopieAnnee(false);
}

void TPageAttributionGrilles::mnuAvecProfClick()
{
    CopieAnnee(true);
}

// Fills an empty grid from the year before, with or without teachers. The automatic copy is tried
// first, and the dialog is used only if it fails. Cancelling, choosing nothing or a failed second
// copy returns without reloading.
void TPageAttributionGrilles::CopieAnnee(bool avecProfesseurs)
{
    if (!GrilleVide())
        return;
    if (!CopieAnneePrecedente(m_etat, m_grille, avecProfesseurs)) {
        // No earlier year has this grid: the user names the one to copy.
        const int annee = m_etat.MatieresClasse(m_grille)->ANNEESCOLAIRE - 1;
        // The setting is compared as plain text, so the match depends on its exact spelling,
        // accent included. It decides whether the dialog starts from the grid code or from the
        // class code; the other one is left empty.
        const bool siel = m_reglages.sourceInfos == QStringLiteral("Siel (spécialisé)");
        TFrmChoixGrille choix(this);
        choix.Initialise(annee, siel ? QString() : m_grille->ClasseCode, siel ? m_grille->GrilleCode : QString());
        if (choix.ShowModal() != QDialog::Accepted || !choix.GrilleChoisie())
            return;
        // The choice is read while the dialog object is still alive; keep the copy inside this
        // block.
        const TNewGrille *g = choix.GrilleChoisie();
        if (!CopieGrilleAnterieure(m_etat, m_grille, g->CLASSE_CODE, g->GRILLE_CODE, annee, avecProfesseurs))
            return;
    }
    ChargeGrille();
}
