// The competence panel of first-degree pupils in the "Evaluations" tab, and
// the calendar toggle of the pupil panel.

#include "reportcard/ui/Frm_BulletinEleve.h"

#include "core/ui/StringGrid.h"
#include "core/ui/TreeGrid.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_Competences.h"
#include "model/school/ui/ImagesPartagees.h"
#include "reportcard/PanneauPIA.h"
#include "reportcard/ui/PanneauPIAUi.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Shows a pupil's competences as a tree with one block of three mark columns per report-card
// period and a last block of totals, and lets the marks be changed by mouse or keyboard.
// ConnectePIA builds the controls and installs an event filter that turns raw events into window
// calls. AffichePIA then rebuilds the whole tree from the displayed card and the three filter
// buttons. A click or key goes through PanneauPIA::PoseMarque, and a mark that was placed redraws
// just its subject through RedessineMatierePIA. The tree items carry pointers to model objects,
// which are the link between a row and the card. ConnectePIA has to run before AffichePIA, which
// reads the buttons and the header it sets up.
constexpr int kRoleObjetPIA = kRoleNoeudPanneauPIA;
constexpr int kLargeurLibellesPIA = 450;
constexpr int kLargeurMarquePIA = 26;
constexpr int kLargeurTotalPIA = 34;
constexpr int kHauteurSupplementPIA = 111;
const QColor kBleuVioletPIA(0x99, 0x99, 0xFF);
const QColor kCouleursTotauxPIA[3] = {QColor(0x0B, 0x6A, 0x00), QColor(0xD5, 0x45, 0x00),
                                      QColor(0xD5, 0x00, 0x00)};

// Mouse releases over the tree, its keys and clicks on the calendar image,
// without touching the window's own filter.
class TFiltrePIA : public QObject
{
public:
    // The window is both the parent and the target, so the filter is deleted with the window it
    // calls.
    explicit TFiltrePIA(TFrmBulletinEleve *fiche) : QObject(fiche), m_fiche(fiche) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A scroll area receives its mouse events on the viewport and its keys on the tree itself,
        // hence the two different objects tested here.
        if (event->type() == QEvent::MouseButtonRelease && watched == m_fiche->TreePIA->viewport()) {
            const auto *souris = static_cast<QMouseEvent *>(event);
            // columnAt expects viewport coordinates, which is what the event carries here; it
            // gives -1 when the release falls beyond the last column.
            m_fiche->TreePIAMouseUp(m_fiche->TreePIA->columnAt(souris->position().toPoint().x()));
        } else if (event->type() == QEvent::KeyPress && watched == m_fiche->TreePIA) {
            const int touche = static_cast<QKeyEvent *>(event)->key();
            // Delete and Space are consumed so that the tree does not also apply its own handling,
            // such as selecting the current item on Space. Other keys go on to the tree and keep
            // navigation working.
            if (touche == Qt::Key_Delete || touche == Qt::Key_Space) {
                m_fiche->TreePIAKeyDown(touche);
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease && watched == m_fiche->imgCalendrier) {
            m_fiche->imgCalendrierClick();
            return true;
        }
        // The release over the tree also ends here, so the view still finishes its own click
        // handling after the mark has been placed.
        return false;
    }

private:
    TFrmBulletinEleve *m_fiche;
};

template <class W> W *NommePIA(W *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

// The first column of the totals block.
int ColonneTotauxPIA(const TTreeGrid *arbre)
{
    const TGroupedHeader *h = arbre->groupedHeader();
    return h->blockCount() > 0 ? h->blockFirstColumn(h->blockCount() - 1) : -1;
}

// Writes one mark per period over three columns, column 0 being the label. Period k and level n
// land in column 3k + n: the second period (k = 1) at level 2 is column 5. For marks {1, 3},
// columns 1 to 6 receive 1, 0, 0, 0, 0, 3. A mark outside 1 to 3 leaves "0" in all three columns
// of its period.
void PoseMarquesPIA(QTreeWidgetItem *noeud, const QList<int> &marques)
{
    for (int k = 0; k < marques.size(); ++k)
        for (int n = 1; n <= 3; ++n)
            noeud->setText(1 + 3 * k + n - 1, marques.at(k) == n ? QString::number(n) : QStringLiteral("0"));
}

// Fills the three totals columns of a subject row, starting at the column given by
// ColonneTotauxPIA. Both the full rebuild and the redraw after a mark use it, so the two give the
// same look.
void PoseTotauxPIA(QTreeWidgetItem *noeud, int premiere, const PanneauPIA::TNoeudMatiere &m)
{
    // ColonneTotauxPIA answers -1 while the header has no block, and there is then nowhere to
    // write.
    if (premiere < 0)
        return;
    // This order must match the colours in kCouleursTotauxPIA and the captions of the block, since
    // all three are matched by position.
    const int totaux[3] = {m.Acquis, m.EnCours, m.NonAcquis};
    QFont gras = noeud->font(0);
    gras.setBold(true);
    for (int i = 0; i < 3; ++i) {
        noeud->setText(premiere + i, PanneauPIA::Total(totaux[i]));
        noeud->setFont(premiere + i, gras);
        noeud->setForeground(premiere + i, kCouleursTotauxPIA[i]);
        noeud->setTextAlignment(premiere + i, Qt::AlignRight | Qt::AlignVCenter);
    }
}

} // namespace

// Creates the filter bar and the detail area and wires the tree. It is meant to run once per
// window: a second call would add another bar, more connections and another event filter.
void TFrmBulletinEleve::ConnectePIA()
{
    // The filters over the tree.
    auto *barre = NommePIA(new QWidget(PanPIA), "PanFiltrePIA");
    auto *boutons = new QHBoxLayout(barre);
    boutons->setContentsMargins(0, 0, 0, 0);
    btnAcquis = FiltrePanneauPIA(barre, "btnAcquis", QStringLiteral("A"),
                                 QStringLiteral("Afficher les compétences acquises"));
    btnEnCours = FiltrePanneauPIA(barre, "btnEnCours", QStringLiteral("CA"),
                                  QStringLiteral("Afficher les compétences en cours d'acquisition"));
    btnNonAcquis = FiltrePanneauPIA(barre, "btnNonAcquis", QStringLiteral("NA"),
                                    QStringLiteral("Afficher les compétences non acquises"));
    for (QToolButton *b : {btnAcquis, btnEnCours, btnNonAcquis}) {
        boutons->addWidget(b);
        // The three buttons share one handler because AffichePIA reads the state of all of them
        // anyway, whichever was pressed.
        connect(b, &QToolButton::clicked, this, [this] { btnAcquisClick(); });
    }
    boutons->addStretch(1);
    if (auto *l = qobject_cast<QVBoxLayout *>(PanPIA->layout()))
        l->insertWidget(0, barre);

    headPIA = TreePIA->groupedHeader();
    headPIA->setObjectName(QStringLiteral("headPIA"));
    TreePIA->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreePIA->setFont(QFont(QStringLiteral("Tahoma")));
    NiveauxPanneauPIA(TreePIA);
    connect(headPIA, &QHeaderView::sectionResized, this,
            [this](int section, int, int largeur) { headPIASectionTrack(section, largeur); });
    // Arrow keys change the current item without any click, so the detail follows this signal
    // rather than the mouse.
    connect(TreePIA, &QTreeWidget::currentItemChanged, this, [this] { TreePIAChange(); });

    auto *detail = new QVBoxLayout(PanDetailPIA);
    detail->setContentsMargins(4, 2, 4, 2);
    lblTitreMatiere =
        NommePIA(new QLabel(QStringLiteral("Détail des compétences"), PanDetailPIA), "lblTitreMatiere");
    QFont gras = lblTitreMatiere->font();
    gras.setBold(true);
    lblTitreMatiere->setFont(gras);
    memCompetence = NommePIA(new QPlainTextEdit(PanDetailPIA), "memCompetence");
    memCompetence->setReadOnly(true);
    // A competence's wording takes a few lines: the tree keeps the room.
    memCompetence->setMaximumHeight(64);
    lblStatutCompetence = NommePIA(new QLabel(PanDetailPIA), "lblStatutCompetence");
    // A label does not paint its palette's background by itself; without this a background colour
    // set through the palette would not show.
    lblStatutCompetence->setAutoFillBackground(true);
    lblStatutCompetence->hide();
    detail->addWidget(lblTitreMatiere);
    detail->addWidget(memCompetence, 1);
    detail->addWidget(lblStatutCompetence);

    btnVerouillage->setToolTip(QStringLiteral("Déverrouiller"));
    imgCalendrier->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16, 16));
    imgCalendrier->setFixedSize(16, 16);
    imgCalendrier->setToolTip(QStringLiteral("Masquer le calendrier"));

    // One filter object serves three widgets and tells them apart by the watched pointer. The tree
    // needs it twice, on the viewport for the mouse and on itself for the keys.
    auto *filtre = new TFiltrePIA(this);
    TreePIA->viewport()->installEventFilter(filtre);
    TreePIA->installEventFilter(filtre);
    imgCalendrier->installEventFilter(filtre);
}

// Switches the evaluation area over to the competence panel and rebuilds its content for the
// displayed card. The columns are rebuilt when the period captions change, the rows on each call.
// With a null pupil the tree ends up without rows.
void TFrmBulletinEleve::AffichePIA(TEleve *eleve)
{
    // The expanded subjects survive the rebuild.
    if (TreePIA->topLevelItemCount() > 0) {
        m_noeudsPIADeveloppes.clear();
        for (QTreeWidgetItemIterator it(TreePIA); *it; ++it)
            if ((*it)->isExpanded())
                m_noeudsPIADeveloppes << ObjetNoeudPanneauPIA(*it);
    }
    PanSupplement->setFixedHeight(kHauteurSupplementPIA);
    PanDetailPIA->show();
    grdBulletin->hide();
    panToolBarBulletinPeriode->hide();
    grdEvaluation->hide();
    PanCommentaireEvaluation->hide();
    PanPIA->show();

    // The label width is read before the columns can be cleared, so a width set by the user
    // outlives the rebuild. Fewer than two columns means that no block has been built yet, and the
    // default of 450 applies.
    const int largeur = TreePIA->columnCount() < 2 ? kLargeurLibellesPIA : TreePIA->columnWidth(0);
    // A block per period of the card, whatever their number, then the totals.
    QStringList blocs = PanneauPIA::LibellesPeriodes(BulletinAffiche);
    blocs << QStringLiteral("Totaux");
    QStringList presents;
    for (int b = 0; b < headPIA->blockCount(); ++b)
        presents << headPIA->blockCaption(b);
    // Captions are compared one by one and in order, so another card with the same periods keeps
    // its columns, while an added or renamed period rebuilds them.
    if (TreePIA->columnCount() < 2 || presents != blocs) {
        TreePIA->clearColumns();
        TreePIA->setLabelColumn(QString(), largeur);
        const QStringList titres = PanneauPIA::Captions();
        for (qsizetype k = 0; k + 1 < blocs.size(); ++k)
            TreePIA->addLevelBlock(blocs.at(k), titres, kLargeurMarquePIA);
        const int totaux = TreePIA->addLevelBlock(blocs.last(), titres, kLargeurTotalPIA);
        // A null delegate puts the column back on the view's ordinary one, so the totals are drawn
        // as plain text whatever delegate the block was given.
        for (int i = 0; i < 3; ++i)
            TreePIA->setItemDelegateForColumn(TreePIA->levelColumn(totaux, i), nullptr);
    }
    TreePIA->setColumnWidth(0, largeur);

    TreePIA->clear();
    PanneauPIA::LieCompetences(BulletinAffiche, Ecole);
    PanneauPIA::TFiltres filtres;
    filtres.Acquis = btnAcquis->isChecked();
    filtres.EnCours = btnEnCours->isChecked();
    filtres.NonAcquis = btnNonAcquis->isChecked();
    const QList<PanneauPIA::TNoeudMatiere> arbre =
        eleve ? PanneauPIA::Arbre(BulletinAffiche, filtres, VueProfesseur ? MatiereProfesseur : nullptr)
              : QList<PanneauPIA::TNoeudMatiere>();
    const int colonneTotaux = ColonneTotauxPIA(TreePIA);
    for (const PanneauPIA::TNoeudMatiere &m : arbre) {
        auto *matiere = new QTreeWidgetItem(TreePIA);
        matiere->setText(0, m.Libelle);
        // The pointer passes through void*, so it must be cast back to the very type stored.
        // Subject rows hold their card line and child rows their competence, and
        // RedessineMatierePIA relies on that difference. The item does not own the object.
        matiere->setData(0, kRoleObjetPIA, QVariant::fromValue(static_cast<void *>(m.Ligne)));
        for (int c = 0; c < TreePIA->columnCount(); ++c)
            matiere->setBackground(c, kBleuVioletPIA);
        matiere->setForeground(0, Qt::white);
        PoseTotauxPIA(matiere, colonneTotaux, m);
        for (const PanneauPIA::TNoeudCompetence &n : m.Competences) {
            auto *competence = new QTreeWidgetItem(matiere);
            competence->setText(0, n.Texte);
            competence->setData(0, kRoleObjetPIA, QVariant::fromValue(static_cast<void *>(n.Competence)));
            if (n.Fond.isValid())
                for (int c = 0; c < TreePIA->columnCount(); ++c)
                    competence->setBackground(c, n.Fond);
            PoseMarquesPIA(competence, n.Marques);
        }
        matiere->setExpanded(true);
    }
    for (QTreeWidgetItemIterator it(TreePIA); *it; ++it)
        if (m_noeudsPIADeveloppes.contains(ObjetNoeudPanneauPIA(*it)))
            (*it)->setExpanded(true);
    if (VueProfesseur && TreePIA->topLevelItemCount() > 0)
        TreePIA->topLevelItem(0)->setExpanded(true);
    // Clearing the current item emits no signal when there is none already, so the detail area is
    // refreshed explicitly afterwards.
    TreePIA->setCurrentItem(nullptr);
    AfficheDetailPIA();
}

void TFrmBulletinEleve::btnAcquisClick()
{
    AffichePIA(EleveCourant);
}

void TFrmBulletinEleve::TreePIAChange()
{
    AfficheDetailPIA();
}

void TFrmBulletinEleve::AfficheDetailPIA()
{
    QTreeWidgetItem *noeud = TreePIA->currentItem();
    AfficheDetailPanneauPIA(noeud, lblTitreMatiere, memCompetence, lblStatutCompetence);
}

// Recomputes the totals of one subject and the marks of its children in place. No row is created
// or removed, so the current item stays as it was, and the filters are applied again at the next
// AffichePIA.
void TFrmBulletinEleve::RedessineMatierePIA(QTreeWidgetItem *noeud)
{
    auto *ligne = static_cast<TBulletinEleveMatiere *>(ObjetNoeudPanneauPIA(noeud));
    if (!ligne)
        return;
    // Just the three counters are filled in, which is all that PoseTotauxPIA reads from the node.
    PanneauPIA::TNoeudMatiere m;
    PanneauPIA::CompteResultats(ligne, m.Acquis, m.EnCours, m.NonAcquis);
    PoseTotauxPIA(noeud, ColonneTotauxPIA(TreePIA), m);
    for (int i = 0; i < noeud->childCount(); ++i) {
        QTreeWidgetItem *enfant = noeud->child(i);
        PoseMarquesPIA(enfant, PanneauPIA::Marques(BulletinAffiche, ligne,
                                                   static_cast<TCompetence *>(ObjetNoeudPanneauPIA(enfant))));
    }
}

// Handles a click on a mark column. The lock state and the column are handed to
// CompetenceCliqueePIA, and a null answer means that the click changes nothing.
void TFrmBulletinEleve::TreePIAMouseUp(int colonne)
{
    QTreeWidgetItem *noeud = CompetenceCliqueePIA(TreePIA, btnVerouillage->isChecked(), colonne);
    if (!noeud)
        return;
    const auto [ligne, competence] = LigneEtCompetencePIA(noeud);
    // The right to modify is passed as a function, which leaves PoseMarque to decide when to ask
    // for it.
    const PanneauPIA::TIssue issue =
        PanneauPIA::PoseMarque(BulletinAffiche, ligne, competence, colonne, PanneauPIA::TAction::Clic,
                               [this] { return DroitModification(); });
    if (issue != PanneauPIA::TIssue::Posee)
        return;
    RedessineMatierePIA(noeud->parent());
    AfficheDetailPIA();
}

// Keyboard counterpart of the click: Delete asks to erase and Space uses its own action, both on
// the current column. A checked btnVerouillage means that editing is unlocked.
void TFrmBulletinEleve::TreePIAKeyDown(int key)
{
    if (!btnVerouillage->isChecked())
        return;
    QTreeWidgetItem *noeud = TreePIA->currentItem();
    // Top-level rows are subjects and carry no mark; a row with a parent is a competence.
    if (noeud && noeud->parent()) {
        const auto [ligne, competence] = LigneEtCompetencePIA(noeud);
        const PanneauPIA::TAction action =
            key == Qt::Key_Delete ? PanneauPIA::TAction::Effacer : PanneauPIA::TAction::Espace;
        if (key == Qt::Key_Delete || key == Qt::Key_Space) {
            const PanneauPIA::TIssue issue =
                PanneauPIA::PoseMarque(BulletinAffiche, ligne, competence, TreePIA->currentColumn(), action,
                                       [this] { return DroitModification(); });
            if (issue == PanneauPIA::TIssue::Posee)
                RedessineMatierePIA(noeud->parent());
        }
    }
    AfficheDetailPIA();
}

void TFrmBulletinEleve::headPIASectionTrack(int section, int largeur)
{
    // Setting a width can itself emit sectionResized, so the comparison stops this handler from
    // calling itself again with the same value.
    if (section == 0 && TreePIA->columnWidth(0) != largeur)
        TreePIA->setColumnWidth(0, largeur);
}

// Toggles the date picker. No flag is kept: the position of the image relative to the picker tells
// which state is current. The prints depend on this too, since ContexteImpressionFenetre reads the
// picker's visibility for SignatureVisible.
void TFrmBulletinEleve::imgCalendrierClick()
{
    auto *ligne = qobject_cast<QBoxLayout *>(Panel3->layout());
    if (!ligne)
        return;
    // Both positions must be read before the image leaves the layout. With the image at 0 and the
    // picker at 1, the click hides the picker and sends the image to the end; at the next click
    // the image comes after the picker and moves back in front of it.
    const bool aGauche = ligne->indexOf(imgCalendrier) < ligne->indexOf(DateTimePicker1);
    ligne->removeWidget(imgCalendrier);
    if (aGauche) {
        // At the panel's right edge, the picker hidden.
        ligne->addWidget(imgCalendrier, 0, Qt::AlignRight);
        imgCalendrier->setToolTip(QStringLiteral("Afficher le calendrier"));
        DateTimePicker1->hide();
    } else {
        ligne->insertWidget(ligne->indexOf(DateTimePicker1), imgCalendrier);
        imgCalendrier->setToolTip(QStringLiteral("Masquer le calendrier"));
        DateTimePicker1->show();
    }
}
