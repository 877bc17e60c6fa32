/*
 * Shows the progress and results of the missing-grades search, and holds the workspace method that
 * runs it. SearchMissingGrades turns the teacher's tree into a list of nodes, calls Commence, then
 * passes the search callbacks that lead to Avance for each step and Ajoute for each result;
 * Termine comes last. The panel's visibility is the stop signal: Avance lets events run, so a
 * click on the close button hides the panel and the next test ends the walk. That also means the
 * panel may be destroyed during the search, hence the QPointer guards.
 */
#include "gradeentry/ui/PanCoteManquante.h"

#include "gradeentry/NotesManquantes.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace NotesManquantes;

namespace {

// The button's text is also the fold state: btnDetailClick compares it with this glyph to know
// that the panel is folded.
const QString kGlyphePlieManquantes = QStringLiteral("6");
const QString kGlypheDeplieManquantes = QStringLiteral("5");

// The glyph depends on the Marlett font; in another font the same text shows as an ordinary letter
// or digit.
QToolButton *BoutonMarlettManquantes(const QString &nom, const QString &glyphe, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setFont(QFont(QStringLiteral("Marlett")));
    b->setText(glyphe);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// Builds the panel folded and hidden; Commence shows it. The hint, the "Détail" label and its
// button stay hidden until Termine has results to offer.
TPanCoteManquante::TPanCoteManquante(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanCoteManquante1"));
    setAutoFillBackground(true);
    QPalette blanc = palette();
    blanc.setColor(QPalette::Window, Qt::white);
    setPalette(blanc);
    setFixedHeight(kHauteurPliee);

    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(2, 2, 2, 2);
    auto *cadre = new QFrame(this);
    cadre->setObjectName(QStringLiteral("PanCadreManquante"));
    cadre->setFrameShape(QFrame::Box);
    racine->addWidget(cadre);
    auto *colonne = new QVBoxLayout(cadre);
    colonne->setContentsMargins(2, 2, 2, 2);
    colonne->setSpacing(2);

    auto *barre = new QHBoxLayout;
    lblTitre = new QLabel(kTitreRecherche, cadre);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    lblTitre->setFont(gras);
    barre->addWidget(lblTitre, 1);
    SpeedButton3 = BoutonMarlettManquantes(QStringLiteral("SpeedButton3"), QStringLiteral("r"), cadre);
    barre->addWidget(SpeedButton3);
    colonne->addLayout(barre);

    ProgressBar1 = new QProgressBar(cadre);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedHeight(10);
    colonne->addWidget(ProgressBar1);

    auto *ligne = new QHBoxLayout;
    lblNombre = new QLabel(cadre);
    lblNombre->setObjectName(QStringLiteral("lblNombre"));
    lblNombre->setFont(gras);
    ligne->addWidget(lblNombre);
    lblAide = new QLabel(kAideNC, cadre);
    lblAide->setObjectName(QStringLiteral("lblAide"));
    QPalette lien = lblAide->palette();
    lien.setColor(QPalette::WindowText, Qt::blue);
    lblAide->setPalette(lien);
    lblAide->hide();
    ligne->addWidget(lblAide, 1);
    lblDetail = new QLabel(QStringLiteral("Détail"), cadre);
    lblDetail->setObjectName(QStringLiteral("lblDetail"));
    lblDetail->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter turns the mouse release into a click.
    lblDetail->installEventFilter(this);
    lblDetail->hide();
    ligne->addWidget(lblDetail);
    btnDetail = BoutonMarlettManquantes(QStringLiteral("btnDetail"), kGlyphePlieManquantes, cadre);
    btnDetail->hide();
    ligne->addWidget(btnDetail);
    colonne->addLayout(ligne);

    ListView1 = new QTreeWidget(cadre);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The columns are in the order in which Ajoute gives its strings.
    ListView1->setHeaderLabels({QStringLiteral("Matiere"), QStringLiteral("Classe"), QStringLiteral("Nom")});
    for (const auto &[c, w] : {std::pair{0, 100}, std::pair{1, 90}, std::pair{2, 150}})
        ListView1->setColumnWidth(c, w);
    colonne->addWidget(ListView1, 1);

    connect(SpeedButton3, &QToolButton::clicked, this, &TPanCoteManquante::SpeedButton3Click);
    connect(btnDetail, &QToolButton::clicked, this, &TPanCoteManquante::btnDetailClick);
    hide();
}

// Must come before the first Avance, which gives up when the panel or the progress bar is hidden;
// both are shown here. With 0 nodes the range is 0 to 0, which QProgressBar draws as a busy bar.
void TPanCoteManquante::Commence(int noeuds)
{
    lblNombre->clear();
    show();
    ProgressBar1->setRange(0, noeuds);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    ListView1->clear();
    lblAide->hide();
}

// Returns false to stop the walk. The index starts at 0, so the bar shows index + 1: with 40 nodes
// the last index, 39, fills it to 40.
bool TPanCoteManquante::Avance(int index)
{
    // isHidden is true only after an explicit hide, not when a parent is out of sight, so covering
    // the workspace does not stop the search.
    if (isHidden() || ProgressBar1->isHidden())
        return false;
    ProgressBar1->setValue(index + 1);
    repaint();
    // The events run below may delete this panel. The guard is then null and must be tested first,
    // before any member is used.
    QPointer<TPanCoteManquante> garde(this);
    // The close button is heard between two nodes.
    QCoreApplication::processEvents();
    return garde && !isHidden() && !ProgressBar1->isHidden();
}

// The count comes from the search and is shown as given; it is not read from the list.
void TPanCoteManquante::Ajoute(const QString &matiere, const QString &classe, const QString &nom, int compte)
{
    lblNombre->setText(TexteCompte(compte));
    ListView1->addTopLevelItem(new QTreeWidgetItem(QStringList{matiere, classe, nom}));
}

// With no result Ajoute has never run and the count label is still blank from Commence, so the
// text for zero is written here.
void TPanCoteManquante::Termine()
{
    if (ListView1->topLevelItemCount() == 0) {
        lblNombre->setText(TexteCompte(0));
        return;
    }
    lblAide->show();
    lblDetail->show();
    btnDetail->show();
}

// Folded, the button holds "6": a click sets the height to 250 and the text to "5". The next click
// finds "5" and goes back to 112 and "6".
void TPanCoteManquante::btnDetailClick()
{
    const bool deplie = btnDetail->text() == kGlyphePlieManquantes;
    setFixedHeight(deplie ? kHauteurDepliee : kHauteurPliee);
    btnDetail->setText(deplie ? kGlypheDeplieManquantes : kGlyphePlieManquantes);
}

void TPanCoteManquante::lblDetailClick()
{
    btnDetailClick();
}

// Hiding the panel is what stops a running search, at the next test in Avance. The rest brings it
// back to its folded state for the next search.
void TPanCoteManquante::SpeedButton3Click()
{
    hide();
    ProgressBar1->setValue(0);
    lblDetail->hide();
    btnDetail->hide();
    setFixedHeight(kHauteurPliee);
    // Height and glyph must change together, since btnDetailClick decides from the glyph alone.
    btnDetail->setText(kGlyphePlieManquantes);
}

// The event is only observed: the base class decides whether it goes on to the label.
bool TPanCoteManquante::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblDetail && event->type() == QEvent::MouseButtonRelease)
        lblDetailClick();
    return QFrame::eventFilter(watched, event);
}

// ---- the workspace's search

void TEspaceProfesseur::SearchMissingGrades()
{
    // A request made during a walk is dropped, not queued. It can happen because Avance runs
    // pending events in the middle of the search.
    if (!PanCoteManquante1 || PanCoteManquante1->EnCours)
        return;
    const Onglet onglet = OngletCourant();
    // In generation 1 these three tabs bring up PanInfoRight instead of starting a search.
    if (Generation.Generation == 1 &&
        (onglet == BulletinEleve || onglet == SynthesePeriode || onglet == Evaluations)) {
        PanInfoRight->show();
        PanInfoRight->raise();
        return;
    }
    // One entry per tree node, parents before their children, even when none of the tests below
    // matches. The list's size can therefore serve as the number of steps.
    QList<TNoeudProfesseur> noeuds;
    for (QTreeWidgetItemIterator it(TreeNT1); *it; ++it) {
        QTreeWidgetItem *noeud = *it;
        TNoeudProfesseur n;
        if (TEleve *eleve = NodeEleve(noeud)) {
            n.Eleve = eleve;
        } else if (TClasse *classe = NodeClasse(noeud)) {
            n.EstClasse = true;
            n.Classe = classe;
        } else if (TGroupeClasseProf *groupe = NodeGroupeClasseProf(noeud)) {
            // A teacher's class group is searched as the class it refers to.
            n.EstClasse = true;
            n.Classe = groupe->Classe;
        } else if (TMatiere *matiere = NodeMatiere(noeud)) {
            n.Matiere = matiere;
            n.LibelleMatiere = noeud->text(0);
        }
        noeuds << n;
    }
    // The grid's pupils keep their cards: the grid holds their lines.
    QTreeWidgetItem *affiche = m_noeudConstruit ? m_noeudConstruit : NoeudClasseCourant;
    // Takes the pupils from the node the grid was built on, or else from the current class node.
    // With neither, the set stays empty and GardeCartes answers false for every pupil.
    QSet<TEleve *> grille;
    for (int i = 0; affiche && i < affiche->childCount(); ++i)
        if (TEleve *e = NodeEleve(affiche->child(i)))
            grille.insert(e);

    QPointer<TPanCoteManquante> panneau(PanCoteManquante1);
    panneau->Commence(int(noeuds.size()));
    TRechercheProfesseur recherche;
    recherche.Professeur = ProfCourant ? ProfCourant->Professeur : nullptr;
    recherche.ClasseVideSansNoeud = Generation.Generation == 1;
    // Tells the search whether to go on; a destroyed panel counts as a closed one.
    recherche.Pas = [&](int index) { return panneau && panneau->Avance(index); };
    recherche.Trouvee = [&](const TCoteManquanteProfesseur &l, int compte) {
        panneau->Ajoute(l.Matiere, l.Classe, l.Nom, compte);
    };
    recherche.GardeCartes = [&](TEleve *e) { return grille.contains(e); };
    panneau->EnCours = true;
    // Lowers EnCours on every way out, an exception included; left raised, it would block all
    // later searches. The panel may be gone by then, so it is tested first.
    struct TFinRecherche
    {
        QPointer<TPanCoteManquante> panneau;
        ~TFinRecherche()
        {
            if (panneau)
                panneau->EnCours = false;
        }
    } fin{panneau};
    // The callbacks capture local variables by reference, so they must not be kept after this call
    // returns.
    RechercheCotesManquantesProfesseur(noeuds, recherche);
    // A closed panel must not reach Termine, which would show again the "Détail" controls that
    // SpeedButton3Click has just hidden.
    if (panneau && !panneau->isHidden())
        panneau->Termine();
}
