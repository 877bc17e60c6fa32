/*
 * Browses grids in a two-level tree beside a stack that shows either a hint page or the read-only
 * detail of one grid. Init only stores the school year; FormShow then builds a fresh grid
 * collection and fills the tree, each child node carrying a raw pointer to its grid. Selecting a
 * child sets m_grille, and AfficheDetail picks the page and fills the fields from it. Those
 * pointers are dropped whenever the collection is replaced or released, so selection, tree and
 * collection have to be reset together. The registered command docks the form and calls Init
 * before FormShow.
 */
#include "pedagogy/ui/Frm_GestionGrille.h"

#include "core/ConstantLists.h"
#include "model/school/Class_Grille.h"
#include "model/school/QUIOCLASSE.h"
#include "pedagogy/GrillesEtAnnexes.h"
#include "shell/Frm_Main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Item data key under which a child node keeps its grid as a void pointer; group nodes leave it
// unset.
constexpr int kRoleGrilleArbre = Qt::UserRole;

QLabel *TitrePageGrille(const QString &texte, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    l->setFont(f);
    return l;
}

QLineEdit *ChampGrille(const QString &nom, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nom);
    e->setReadOnly(true);
    return e;
}

} // namespace

TFrmGestionGrille::TFrmGestionGrille(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmGestionGrille"));
    setWindowTitle(QStringLiteral("Gestion des Grilles"));
    auto *racine = new QVBoxLayout(this);
    racine->addWidget(TitrePageGrille(QStringLiteral("Gestion des Grilles"), this));
    auto *split = new QSplitter(this);
    racine->addWidget(split, 1);

    // Creating the tree with the splitter as parent inserts it as pane 0; Notebook follows as pane
    // 1, the index that setStretchFactor uses below to give it the spare width.
    tvGrille = new QTreeWidget(split);
    tvGrille->setObjectName(QStringLiteral("tvGrille"));
    tvGrille->setColumnCount(2);
    tvGrille->setHeaderLabels({QStringLiteral("Grille"), QStringLiteral("Code OBG")});
    tvGrille->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvGrille->setMinimumWidth(260);

    Notebook = new QStackedWidget(split);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    PageVide = new QWidget(Notebook);
    PageVide->setObjectName(QStringLiteral("PageVide"));
    {
        auto *l = new QVBoxLayout(PageVide);
        l->addWidget(TitrePageGrille(QStringLiteral("Information"), PageVide));
        l->addWidget(
            new QLabel(QStringLiteral("Veuillez sélectionner une grille dans l'arborescence"), PageVide));
        l->addStretch(1);
    }
    EnseignementOrdinaire = new QWidget(Notebook);
    EnseignementOrdinaire->setObjectName(QStringLiteral("EnseignementOrdinaire"));
    {
        auto *l = new QVBoxLayout(EnseignementOrdinaire);
        l->addWidget(TitrePageGrille(QStringLiteral("Détail"), EnseignementOrdinaire));
        auto *form = new QFormLayout;
        cmbAnFoFi = new QComboBox(EnseignementOrdinaire);
        cmbAnFoFi->setObjectName(QStringLiteral("cmbAnFoFi"));
        // Shown, never chosen: the browser only reads.
        cmbAnFoFi->setEnabled(false);
        edtCodeGrille = ChampGrille(QStringLiteral("edtCodeGrille"), EnseignementOrdinaire);
        edtLibelleOfficiel = ChampGrille(QStringLiteral("edtLibelleOfficiel"), EnseignementOrdinaire);
        form->addRow(QStringLiteral("AnFoFi :"), cmbAnFoFi);
        form->addRow(QStringLiteral("Code Grille  : "), edtCodeGrille);
        form->addRow(QStringLiteral("Libellé Officiel : "), edtLibelleOfficiel);
        l->addLayout(form);
        auto *bande = new QGroupBox(QStringLiteral("Enseignement Qualifiant"), EnseignementOrdinaire);
        auto *formBande = new QFormLayout(bande);
        edtCodeOBG = ChampGrille(QStringLiteral("edtCodeOBG"), bande);
        formBande->addRow(QStringLiteral("Code OBG :"), edtCodeOBG);
        l->addWidget(bande);
        l->addStretch(1);
    }
    // The first page added becomes the current one, so the hint shows until a grid is selected.
    Notebook->addWidget(PageVide);
    Notebook->addWidget(EnseignementOrdinaire);
    split->setStretchFactor(1, 1);

    // The signal passes the new and the previous item; the slot takes neither and asks the tree
    // for its current item instead.
    connect(tvGrille, &QTreeWidget::currentItemChanged, this, &TFrmGestionGrille::tvGrilleChange);
}

TFrmGestionGrille::~TFrmGestionGrille() = default;

void TFrmGestionGrille::Init(TEcole *ecole)
{
    // Nothing is displayed yet: the pointer is read by the next FormShow and must stay valid until
    // then.
    m_ecole = ecole;
}

void TFrmGestionGrille::FormShow()
{
    m_grille = nullptr;
    // Without the blocker, clearing and refilling the tree could call tvGrilleChange halfway
    // through the rebuild.
    const QSignalBlocker bloque(tvGrille);
    tvGrille->clear();
    cmbAnFoFi->clear();
    // This destroys the previous collection, which is why m_grille and the tree nodes were emptied
    // first.
    m_grilles = std::make_unique<TAllNewGrilles>();
    if (m_ecole) {
        const TArbreGrilles arbre = ArbreGrilles(*m_ecole, *m_grilles, m_ecole->AnneeScolaire);
        // The combo holds the class codes so that AfficheDetail can find a grid's code among them
        // by its text.
        cmbAnFoFi->addItems(arbre.CodesClasse);
        for (const TNoeudAnneeGrilles &n : arbre.Noeuds) {
            auto *noeud = new QTreeWidgetItem(tvGrille, {n.Texte});
            for (const TGrilleArbre &g : n.Grilles) {
                auto *enfant =
                    new QTreeWidgetItem(noeud, {g.Texte, QString(8, QLatin1Char(' ')) + g.CodeOption});
                // The pointer is stored as void * and must be read back as void * before the cast
                // to TNewGrille, as tvGrilleChange does.
                enfant->setData(0, kRoleGrilleArbre, QVariant::fromValue(static_cast<void *>(g.Grille)));
            }
        }
    }
    AfficheDetail();
}

void TFrmGestionGrille::tvGrilleChange()
{
    QTreeWidgetItem *noeud = tvGrille->currentItem();
    // A group node has no parent and carries no grid, so choosing one leaves the last detail on
    // screen.
    if (!noeud || !noeud->parent())
        return;
    // Bold is cleared on the whole tree first, so that afterwards just the group of the selected
    // grid stands out.
    for (QTreeWidgetItemIterator it(tvGrille); *it; ++it) {
        QFont f = (*it)->font(0);
        f.setBold(false);
        (*it)->setFont(0, f);
    }
    QFont gras = noeud->parent()->font(0);
    gras.setBold(true);
    noeud->parent()->setFont(0, gras);
    m_grille = static_cast<TNewGrille *>(noeud->data(0, kRoleGrilleArbre).value<void *>());
    AfficheDetail();
}

void TFrmGestionGrille::AfficheDetail()
{
    if (!m_grille) {
        Notebook->setCurrentWidget(PageVide);
        return;
    }
    Notebook->setCurrentWidget(EnseignementOrdinaire);
    // findText gives -1 for a code missing from the list, which leaves the combo blank rather than
    // on a wrong class.
    cmbAnFoFi->setCurrentIndex(cmbAnFoFi->findText(m_grille->CLASSE_CODE));
    edtCodeGrille->setText(m_grille->GRILLE_CODE);
    edtLibelleOfficiel->setText(m_grille->LIBELLE_OFFICIEL);
    edtCodeOBG->setText(m_grille->CODE_OPTION_GRP);
}

void TFrmGestionGrille::closeEvent(QCloseEvent *event)
{
    // The pointer and the nodes go before the collection, so neither is left referring to released
    // grids. A later FormShow builds everything again.
    m_grille = nullptr;
    tvGrille->clear();
    m_grilles.reset();
    event->accept();
}

void RegisterGestionGrilleCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    c.ObjectName = QStringLiteral("SpeedButton8");
    c.Caption = QStringLiteral("Gestion des Grilles");
    // The command follows the visibility of the Debug menu's action, and a main window without
    // that menu hides it.
    c.Visible = [](const TFrmMain &main) {
        return main.mnuDebug && main.mnuDebug->menuAction()->isVisible();
    };
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmGestionGrille(parent); }, 0))
            return;
        // The docked form is fetched back from the main window, and the cast gives null if it is
        // of another type.
        auto *form = qobject_cast<TFrmGestionGrille *>(main.DockedForm());
        if (!form)
            return;
        // Init has to come first, since FormShow lists no grid while m_ecole is null.
        form->Init(main.Ecole());
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}
