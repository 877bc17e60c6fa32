/*
 * Lets a teacher tick predefined comments for one line of the grade grid. The grid's
 * CommentairesDemandes signal opens the picker: it fills the tree if it is still empty, moves the
 * frame near the cell, remembers the line and sets the boxes from it. A user's tick then comes
 * back through itemChanged to DCTreeGrid1CheckClick, which checks the period, applies the choice
 * and refreshes the counts. Code that changes nodes raises m_remplissage so that its own changes
 * are not taken for ticks. Oublie drops the remembered line whenever the grid moves on.
 */
#include "gradeentry/ui/PanCommentaire.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TreeGrid.h"
#include "gradeentry/ArbreProfesseur.h"
#include "gradeentry/CommentairesPredefinis.h"
#include "gradeentry/ModulesProfesseur.h"
#include "gradeentry/PlanColonnes.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "gradeentry/ui/GrilleProfesseur.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_Commentaires.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cpred = CommentairesPredefinis;

namespace {

// Each node carries its TCommentaire here as a raw pointer, categories and comments alike. The
// tree does not own these objects, so they must live as long as the nodes.
constexpr int kRoleCommentaire = Qt::UserRole + 1;
constexpr int kLargeurPanneau = 489;
constexpr int kHauteurPanneau = 381;

// Whether the categories are shown unfolded; the program remembers it from
// one picker to the next.
bool g_categoriesEtendues = true;

// The pointer must be read back as void *, the type RemplitListe stores. A null node, or one
// without data in this role, gives null.
TCommentaire *CommentaireNoeud(const QTreeWidgetItem *noeud)
{
    return noeud ? static_cast<TCommentaire *>(noeud->data(0, kRoleCommentaire).value<void *>()) : nullptr;
}

// Type 1 is a comment that can be ticked; type 0, tested in CompteCategories, is a category
// heading.
bool EstNoeudCommentaire(const QTreeWidgetItem *noeud)
{
    const TCommentaire *c = CommentaireNoeud(noeud);
    return c && c->TypeCommentaire == 1;
}

} // namespace

// The workspace must already have its Grille, grdBulletin and TreeNT1, since the connections at
// the end use them at once.
TPanCommentaire::TPanCommentaire(TEspaceProfesseur *espace) : QFrame(espace), m_espace(espace)
{
    setObjectName(QStringLiteral("PanCommentaire"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    QPalette fond = palette();
    fond.setColor(QPalette::Window, ModulesProfesseur::CouleurBgr(cpred::kCouleurPanneau));
    setPalette(fond);
    resize(kLargeurPanneau, kHauteurPanneau);

    auto *pile = new QVBoxLayout(this);
    pile->setContentsMargins(4, 4, 4, 4);
    auto *titre = new QHBoxLayout;
    lblTitre = new QLabel(QStringLiteral("Liste des Commentaires de "), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    lblTitre->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    lblNomEleve = new QLabel(this);
    lblNomEleve->setObjectName(QStringLiteral("lblNomEleve"));
    lblNomEleve->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setToolTip(QStringLiteral("Etendre ou diminuer la liste"));
    SpeedButton4->setText(QStringLiteral("±"));
    SpeedButton4->setAutoRaise(true);
    SpeedButton3 = new QToolButton(this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setFont(QFont(QStringLiteral("Marlett")));
    SpeedButton3->setText(QStringLiteral("r"));
    SpeedButton3->setStyleSheet(QStringLiteral("color: red;"));
    SpeedButton3->setToolTip(QStringLiteral("Fermer la liste"));
    SpeedButton3->setAutoRaise(true);
    titre->addWidget(lblTitre);
    titre->addWidget(lblNomEleve, 1);
    titre->addWidget(SpeedButton4);
    titre->addWidget(SpeedButton3);
    pile->addLayout(titre);

    DCTreeGrid1 = new TTreeGrid(this);
    DCTreeGrid1->setObjectName(QStringLiteral("DCTreeGrid1"));
    DCTreeGrid1->setColumnCount(1);
    DCTreeGrid1->setHeaderHidden(true);
    DCTreeGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DCTreeGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DCTreeGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DCTreeGrid1->setRootIsDecorated(true);
    // The mask drops the alpha byte, and the padding to six hex digits keeps leading zeros:
    // 0x00FF80 gives "00ff80", where an unpadded "ff80" would be read as another colour or
    // refused.
    DCTreeGrid1->setStyleSheet(
        QStringLiteral("QTreeView { background: #%1; border: none; }")
            .arg(ModulesProfesseur::CouleurBgr(cpred::kCouleurPanneau).rgb() & 0xFFFFFF, 6, 16,
                 QLatin1Char('0')));
    DCTreeGrid1->setToolTipDuration(0);
    pile->addWidget(DCTreeGrid1, 1);
    hide();

    connect(SpeedButton3, &QToolButton::clicked, this, &TPanCommentaire::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TPanCommentaire::SpeedButton4Click);
    // itemChanged also fires when code changes a node's text, font, colours or box, hence the
    // flag: only a change made outside a fill or refresh is handled as a tick.
    connect(DCTreeGrid1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *noeud, int colonne) {
        if (colonne == 0 && !m_remplissage)
            DCTreeGrid1CheckClick(noeud);
    });
    connect(DCTreeGrid1, &QTreeWidget::itemSelectionChanged, this,
            &TPanCommentaire::DCTreeGrid1SelectionChanged);

    TGrilleProfesseur *grille = espace->Grille;
    connect(grille, &TGrilleProfesseur::CommentairesDemandes, this, &TPanCommentaire::grdBulletinButtonClick);
    // The cursor in another column of the grid hides the picker.
    connect(espace->grdBulletin->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &at) {
                // An invalid index, as when the grid has no current cell, leaves the picker as it
                // is. Moving between two rows of the comments column does not hide it either.
                if (at.isValid() &&
                    m_espace->grdBulletin->columnKind(at.column()) != PlanColonnes::kCommentaire)
                    Oublie();
            });
    // A tree selection, or another teacher, hides it too.
    connect(espace->TreeNT1, &QTreeWidget::itemClicked, this, [this] { Oublie(); });
    // DCTreeGrid1CheckClick emits this same signal when the period turns out to be closed, so the
    // picker also closes itself by this way.
    connect(grille, &TGrilleProfesseur::ReconstructionDemandee, this, [this] { Oublie(); });
}

// Clears the line along with the position, so that nothing here keeps pointing at a line of a grid
// about to be rebuilt. The tree keeps its nodes, which the next opening uses again.
void TPanCommentaire::Oublie()
{
    hide();
    m_ligne = nullptr;
    m_rangee = -1;
    m_colonne = -1;
}

// Compares pointers, not texts, over the whole tree; a category's own TCommentaire is therefore
// found as well as a comment under it.
QTreeWidgetItem *TPanCommentaire::NoeudCommentaire(const TCommentaire *commentaire) const
{
    for (QTreeWidgetItemIterator it(DCTreeGrid1); *it; ++it)
        if (CommentaireNoeud(*it) == commentaire)
            return *it;
    return nullptr;
}

// Builds the nodes from the school's comments, one parent per category. With no school or no
// comments object it returns before touching the tree, which stays empty if it was, so the next
// opening tries again.
void TPanCommentaire::RemplitListe()
{
    TCommentaires *commentaires = m_espace->Ecole ? m_espace->Ecole->GetCommentaires() : nullptr;
    if (!commentaires)
        return;
    // Setting data, colours and boxes below would otherwise send each new node to
    // DCTreeGrid1CheckClick.
    m_remplissage = true;
    DCTreeGrid1->clear();
    const QColor fondCategorie = ModulesProfesseur::CouleurBgr(cpred::kCouleurCategorie);
    for (const cpred::TGroupe &g : cpred::CommentairesParCategorie(*commentaires)) {
        QTreeWidgetItem *parent = nullptr;
        if (g.Categorie) {
            parent = new QTreeWidgetItem(DCTreeGrid1, {g.Categorie->Libelle});
            parent->setData(0, kRoleCommentaire, QVariant::fromValue<void *>(g.Categorie));
            parent->setBackground(0, fondCategorie);
            parent->setForeground(0, Qt::white);
            QFont gras = parent->font(0);
            gras.setBold(true);
            parent->setFont(0, gras);
            // Without ItemIsUserCheckable a heading gets no box to tick, but it can still be
            // selected.
            parent->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        // A group without a category has no parent node, so its comments go straight to the top
        // level, beside the headings.
        for (TCommentaire *c : g.Commentaires) {
            auto *noeud = parent ? new QTreeWidgetItem(parent, {cpred::TexteCommentaire(*c)})
                                 : new QTreeWidgetItem(DCTreeGrid1, {cpred::TexteCommentaire(*c)});
            noeud->setData(0, kRoleCommentaire, QVariant::fromValue<void *>(c));
            noeud->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            noeud->setCheckState(0, Qt::Unchecked);
        }
        if (parent)
            parent->setExpanded(g_categoriesEtendues);
    }
    m_remplissage = false;
}

// Opens the picker on a cell; a row without a pupil, or no current pupil, leaves everything
// unchanged. When the picker is already open on another cell, this simply moves it and ticks the
// new line's choices.
void TPanCommentaire::grdBulletinButtonClick(int rangee, int colonne)
{
    TGrilleProfesseur *grille = m_espace->Grille;
    if (!m_espace->EleveCourant || !grille->EleveRangee(rangee))
        return;
    // The list is filled only while it is empty; later openings just set the boxes again, which is
    // why CocheLigne visits every comment and also unticks.
    if (DCTreeGrid1->topLevelItemCount() == 0)
        RemplitListe();

    TStringGrid *grd = m_espace->grdBulletin;
    const QRect rect = grd->visualRect(grd->model()->index(rangee, colonne));
    // visualRect is relative to the grid's viewport, while move() takes coordinates of the parent,
    // the workspace; mapTo converts between them.
    const QRect cellule(grd->viewport()->mapTo(m_espace, rect.topLeft()), rect.size());
    move(cpred::PositionPanneau(cellule, size(), m_espace->height()));
    lblNomEleve->setText(grd->cellText(rangee, 0));

    m_rangee = rangee;
    m_colonne = colonne;
    // m_ligne must be set before CocheLigne, which reads it. It may be null for a cell that holds
    // no line: DCTreeGrid1CheckClick then puts any tick back.
    m_ligne = grille->LigneCellule(rangee, colonne);
    CocheLigne();
    show();
    raise();
}

// Sets every box from the line's choices. Without the flag each changed box would be treated as a
// user's tick and applied to the line again.
void TPanCommentaire::CocheLigne()
{
    m_remplissage = true;
    for (QTreeWidgetItemIterator it(DCTreeGrid1); *it; ++it)
        if (EstNoeudCommentaire(*it))
            (*it)->setCheckState(0, cpred::EstChoisi(m_ligne, CommentaireNoeud(*it)) ? Qt::Checked
                                                                                     : Qt::Unchecked);
    m_remplissage = false;
    // Called once the flag is down, because CompteCategories raises and lowers it itself; called
    // inside the loop, it would switch the protection off too early.
    CompteCategories();
}

// Rewrites each heading with the number of its ticked children, counted from the boxes and not
// from the line, so the boxes must be up to date first. The text is built again from Libelle each
// time, so an old count never stays in it: with 2 of 5 children ticked, TexteCategorie receives
// the plain label and 2.
void TPanCommentaire::CompteCategories()
{
    m_remplissage = true;
    for (int i = 0; i < DCTreeGrid1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *noeud = DCTreeGrid1->topLevelItem(i);
        const TCommentaire *c = CommentaireNoeud(noeud);
        // Comments without a category also sit at the top level; they have no children to count
        // and keep their text.
        if (!c || c->TypeCommentaire != 0)
            continue;
        int coches = 0;
        for (int j = 0; j < noeud->childCount(); ++j)
            if (noeud->child(j)->checkState(0) == Qt::Checked)
                ++coches;
        noeud->setText(0, cpred::TexteCategorie(c->Libelle, coches));
    }
    m_remplissage = false;
}

// Handles a box the user has just changed. The box already shows the new state on entry, so every
// refusal or failure has to put it back before leaving.
void TPanCommentaire::DCTreeGrid1CheckClick(QTreeWidgetItem *noeud)
{
    if (!EstNoeudCommentaire(noeud))
        return;
    TCommentaire *commentaire = CommentaireNoeud(noeud);
    const bool coche = noeud->checkState(0) == Qt::Checked;
    // Works from the state captured on entry rather than from the box, so running it twice gives
    // the same result. That matters when reloading the periods throws after the first call and the
    // catch block calls it again.
    auto remet = [this, noeud, coche] {
        m_remplissage = true;
        noeud->setCheckState(0, coche ? Qt::Unchecked : Qt::Checked);
        m_remplissage = false;
    };
    // Without a line (a cell that holds none) a tick means nothing.
    if (!m_ligne) {
        remet();
        return;
    }
    // Another workstation may have closed the period since the grid was built.
    TBulletinEleve *carte = m_ligne->GetBulletin();
    const TModeleBulletin *modele = carte ? carte->GetModeleBulletin() : nullptr;
    try {
        // A line without card, model or period counts as closed. The order of the tests matters:
        // modele and Periode are read only once they are known not to be null.
        if (!modele || !m_ligne->Periode || !EstPeriodeOuverte(modele->Id, m_ligne->Periode->PERIODE_NUM)) {
            remet();
            ShowInfo(kMessagePeriodeFermee);
            if (m_espace->Ecole)
                RechargePeriodesModeles(*m_espace->Ecole);
            // The picker's own connection runs Oublie during this emit, so m_ligne is null
            // afterwards; the return must follow at once.
            Q_EMIT m_espace->Grille->ReconstructionDemandee();
            return;
        }
        // An Exception thrown here ends in the catch block, which puts the box back and skips the
        // count updates below, leaving cell and headings as they were.
        cpred::CocheCommentaire(m_ligne, commentaire, coche);
    } catch (const Exception &e) {
        remet();
        ShowError(e.Message());
        return;
    }
    // The number is read from the line after the change, not worked out from the boxes. Both
    // indexes are -1 when no cell is remembered.
    if (m_rangee >= 0 && m_colonne >= 0)
        m_espace->grdBulletin->setCellText(
            m_rangee, m_colonne, cpred::TexteNombreCommentaires(m_ligne->GetCommentaires()->Count()));
    CompteCategories();
}

// The highlight colours belong to the palette of the whole tree, which is enough because only one
// row can be selected. A heading keeps its category background and white text; a comment has no
// brush of its own and falls back to the panel colour and black.
void TPanCommentaire::DCTreeGrid1SelectionChanged()
{
    QTreeWidgetItem *noeud = DCTreeGrid1->currentItem();
    if (!noeud)
        return;
    // The selection takes the node's own colours.
    QPalette p = DCTreeGrid1->palette();
    const QBrush fond = noeud->background(0);
    const QBrush texte = noeud->foreground(0);
    p.setColor(QPalette::Highlight, fond.style() != Qt::NoBrush
                                        ? fond.color()
                                        : ModulesProfesseur::CouleurBgr(cpred::kCouleurPanneau));
    p.setColor(QPalette::HighlightedText, texte.style() != Qt::NoBrush ? texte.color() : QColor(Qt::black));
    DCTreeGrid1->setPalette(p);
}

// The other panel is found by the object name its constructor sets, so the two names must stay
// equal. invokeMethod returns false when the widget has no such slot, and the panel is then only
// hidden. Closing it this way also stops a search in progress.
void TPanCommentaire::SpeedButton3Click()
{
    Oublie();
    // The missing-grades panel shares the close button's handler.
    if (QWidget *manquantes = m_espace->findChild<QWidget *>(QStringLiteral("PanCoteManquante1")))
        if (!QMetaObject::invokeMethod(manquantes, "SpeedButton3Click"))
            manquantes->hide();
}

// Follows the shared flag and not what the tree shows. It starts true, so the first click folds
// everything, even categories already folded by hand, and a list filled later opens folded too.
void TPanCommentaire::SpeedButton4Click()
{
    g_categoriesEtendues = !g_categoriesEtendues;
    if (g_categoriesEtendues)
        DCTreeGrid1->expandAll();
    else
        DCTreeGrid1->collapseAll();
}
