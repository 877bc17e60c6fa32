/*
 * Runs the screen that assigns teachers to class subjects, splits a teacher's group into labelled
 * parts and places pupils in those parts, plus its two tick-list pickers. Control runs down a
 * cascade: a class code fills the classes and grids, a node there fills the subjects, then come
 * teachers, parts and pupils. Tree nodes carry raw pointers to objects held by the school or by
 * m_attributions, so a tree must be emptied before its objects go. Handlers fill trees with
 * signals blocked, then call the next handler themselves. SetEcole must come before FormShow.
 */
#include "organisation/ui/Frm_NewAttribution.h"

#include "core/ConstantLists.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/Class_AttributionClasse.h"
#include "organisation/ExportAttributions.h"
#include "organisation/PreparationAttributions.h"
#include "shell/Frm_Main.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kNewAttribObjet = Qt::UserRole;     // the object a node carries
// Nodes of the other trees keep genre 0, so only the class tree tells its nodes apart by this
// role.
constexpr int kNewAttribGenre = Qt::UserRole + 1; // class node 1, grid node 2
constexpr int kNewAttribEtat = Qt::UserRole + 2;  // state image 1 or 2

// Reads back the pointer stored by NewAttribPose. The cast is unchecked: T must be exactly the
// type that was stored in that tree. A null item, or one that never got an object, gives nullptr,
// which lets callers pass currentItem() straight in.
template <class T> T *NewAttribObjet(const QTreeWidgetItem *item)
{
    return item ? reinterpret_cast<T *>(item->data(0, kNewAttribObjet).value<quintptr>()) : nullptr;
}

// Stores the address as an integer, so the node neither owns the object nor learns of its
// deletion. The type is lost here; the reader has to name it again in NewAttribObjet.
void NewAttribPose(QTreeWidgetItem *item, const void *objet, int genre = 0)
{
    item->setData(0, kNewAttribObjet, QVariant::fromValue(reinterpret_cast<quintptr>(objet)));
    item->setData(0, kNewAttribGenre, genre);
}

// Draws the state dot: red for 2, green for any other value. The 10 pixel circle starts at 1,1 in
// a 12 pixel square, which leaves a one pixel margin for the smoothed edge.
QIcon NewAttribImage(int etat)
{
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(etat == 2 ? QColor(205, 55, 45) : QColor(60, 160, 70));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(p);
}

// Keeps the number beside the icon, because EtatNoeud reads the state back from the data and not
// from the picture.
void NewAttribEtat(QTreeWidgetItem *item, int etat)
{
    item->setData(0, kNewAttribEtat, etat);
    item->setIcon(0, NewAttribImage(etat));
}

QTreeWidget *NewAttribArbre(const QString &nom, const QStringList &colonnes, QWidget *parent)
{
    auto *t = new QTreeWidget(parent);
    t->setObjectName(nom);
    t->setColumnCount(int(colonnes.size()));
    t->setHeaderLabels(colonnes);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

QPushButton *NewAttribBouton(const QString &nom, const QString &texte, const QString &aide, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setObjectName(nom);
    b->setToolTip(aide);
    return b;
}

// A column: its title bar (with its buttons), its headings, its tree.
QWidget *NewAttribColonne(const QString &titre, QTreeWidget *arbre, const QList<QWidget *> &extras, QWidget *parent)
{
    // The tree and the extra widgets come in as children of the form; adding them to this layout
    // moves them under the column widget. That is why hiding PanEleve also hides its tree and its
    // two buttons.
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(2, 2, 2, 2);
    auto *barre = new QHBoxLayout;
    barre->addWidget(new QLabel(titre, w));
    barre->addStretch();
    for (QWidget *x : extras)
        barre->addWidget(x);
    v->addLayout(barre);
    v->addWidget(arbre);
    return w;
}

} // namespace

TFrmNewAttribution::TFrmNewAttribution(QWidget *parent) : QWidget(parent)
{
    // Builds the widgets first and connects them last, so nothing done during construction can
    // reach a handler. No data is loaded here; FormShow does that once the school is known.
    setObjectName(QStringLiteral("FrmNewAttribution"));
    auto *v = new QVBoxLayout(this);
    auto *barre = new QHBoxLayout;
    lblTitre = new QLabel(QStringLiteral("Gestion des attributions"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    btnDossiers = NewAttribBouton(QStringLiteral("btnDossiers"), QString(), QStringLiteral("Dossiers en cours"), this);
    barre->addWidget(lblTitre);
    barre->addStretch();
    barre->addWidget(btnDossiers);
    v->addLayout(barre);
    btnExportAttribution = NewAttribBouton(QStringLiteral("btnExportAttribution"),
                                           QStringLiteral("Exporter vers Attributions"), QString(), this);
    auto *outils = new QHBoxLayout;
    outils->addWidget(btnExportAttribution);
    outils->addStretch();
    v->addLayout(outils);

    cmbClasse = new QComboBox(this);
    cmbClasse->setObjectName(QStringLiteral("cmbClasse"));
    cmbClasse->setEditable(false);
    cmbClasse->setMaxVisibleItems(14);
    DCTreeGrid1 = NewAttribArbre(QStringLiteral("DCTreeGrid1"), {QStringLiteral("Classes / Grille")}, this);
    DCTreeGrid2 = NewAttribArbre(QStringLiteral("DCTreeGrid2"),
                                 {QStringLiteral("Matières"), QStringLiteral("Périodes")}, this);
    DCTreeGrid3 = NewAttribArbre(QStringLiteral("DCTreeGrid3"), {QStringLiteral("Nom"), QStringLiteral("Prénom")}, this);
    DCTreeGrid4 = NewAttribArbre(QStringLiteral("DCTreeGrid4"), {QStringLiteral("Libellé des parties")}, this);
    DCTreeGrid5 = NewAttribArbre(QStringLiteral("DCTreeGrid5"),
                                 {QStringLiteral("Nom"), QStringLiteral("Prénom"), QStringLiteral("Grille")}, this);
    btnAjoutProf = NewAttribBouton(QStringLiteral("btnAjoutProf"), QStringLiteral("+"), QString(), this);
    btnSupprimeProf = NewAttribBouton(QStringLiteral("btnSupprimeProf"), QStringLiteral("-"), QString(), this);
    PNGButton1 = NewAttribBouton(QStringLiteral("PNGButton1"), QStringLiteral("+"), QString(), this);
    PNGButton2 = NewAttribBouton(QStringLiteral("PNGButton2"), QStringLiteral("-"), QString(), this);
    PNGButton3 = NewAttribBouton(QStringLiteral("PNGButton3"), QStringLiteral("+"), QString(), this);
    PNGButton4 = NewAttribBouton(QStringLiteral("PNGButton4"), QStringLiteral("-"), QString(), this);

    // The numbers are stretch shares. With the pupils column hidden the four others divide 2+3+2+2
    // = 9 shares; once it is shown its 3 make 12, and the others shrink.
    auto *colonnes = new QHBoxLayout;
    colonnes->addWidget(NewAttribColonne(QStringLiteral("Classes"), DCTreeGrid1, {cmbClasse}, this), 2);
    colonnes->addWidget(NewAttribColonne(QStringLiteral("Matières"), DCTreeGrid2, {}, this), 3);
    colonnes->addWidget(
        NewAttribColonne(QStringLiteral("Professeurs"), DCTreeGrid3, {btnAjoutProf, btnSupprimeProf}, this), 2);
    colonnes->addWidget(
        NewAttribColonne(QStringLiteral("Partie de Classe"), DCTreeGrid4, {PNGButton1, PNGButton2}, this), 2);
    PanEleve = NewAttribColonne(QStringLiteral("Elèves"), DCTreeGrid5, {PNGButton3, PNGButton4}, this);
    PanEleve->setObjectName(QStringLiteral("PanEleve"));
    // Hidden until a part is opened: DCTreeGrid4Click shows it, while ArbreMatieresVide and
    // DCTreeGrid3Click hide it again.
    PanEleve->hide();
    colonnes->addWidget(PanEleve, 3);
    v->addLayout(colonnes, 1);

    connect(cmbClasse, &QComboBox::currentIndexChanged, this, &TFrmNewAttribution::cmbClasseChange);
    // Clicks and arrow keys both move the current node: one handler each.
    connect(DCTreeGrid1, &QTreeWidget::currentItemChanged, this, &TFrmNewAttribution::DCTreeGrid1Click);
    connect(DCTreeGrid2, &QTreeWidget::currentItemChanged, this, &TFrmNewAttribution::DCTreeGrid2Click);
    connect(DCTreeGrid3, &QTreeWidget::currentItemChanged, this, &TFrmNewAttribution::DCTreeGrid3Click);
    connect(DCTreeGrid4, &QTreeWidget::currentItemChanged, this, &TFrmNewAttribution::DCTreeGrid4Click);
    connect(btnAjoutProf, &QPushButton::clicked, this, &TFrmNewAttribution::btnAjoutProfClick);
    connect(btnSupprimeProf, &QPushButton::clicked, this, &TFrmNewAttribution::btnSupprimeProfClick);
    connect(PNGButton1, &QPushButton::clicked, this, &TFrmNewAttribution::PNGButton1Click);
    connect(PNGButton2, &QPushButton::clicked, this, &TFrmNewAttribution::PNGButton2Click);
    connect(PNGButton3, &QPushButton::clicked, this, &TFrmNewAttribution::PNGButton3Click);
    connect(PNGButton4, &QPushButton::clicked, this, &TFrmNewAttribution::PNGButton4Click);
    connect(btnExportAttribution, &QPushButton::clicked, this, &TFrmNewAttribution::btnExportAttributionClick);
}

// Defaulted in this source, where TAttributionsClasses is a complete type, as a unique_ptr to it
// needs for its delete.
TFrmNewAttribution::~TFrmNewAttribution() = default;

// Gives 1 or 2 as set by NewAttribEtat, and 0 for a null item or one that was never marked.
int TFrmNewAttribution::EtatNoeud(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kNewAttribEtat).toInt() : 0;
}

// Loads the class codes and a fresh set of attributions, then opens the first code. Without a
// school it leaves the form as it was.
void TFrmNewAttribution::FormShow()
{
    if (!m_ecole)
        return;
    QStringList codes;
    m_ecole->GetListeCodesClassesSecondaire(codes);
    codes.removeDuplicates();
    codes.sort();
    // This code goes to the top whatever the sort says: "1 AA", "1 DI S1", "2 AA" becomes "1 DI
    // S1", "1 AA", "2 AA". Index 0 is selected below, so it is also the code opened first. When it
    // is absent the sorted order stands.
    const QString premier = QStringLiteral("1 DI S1");
    if (codes.removeAll(premier) > 0)
        codes.prepend(premier);
    // Replacing the set frees the previous one, to which nodes of the subject, teacher and part
    // trees may still point. Nothing reads those nodes before cmbClasseChange, called below,
    // clears them.
    m_attributions = std::make_unique<TAttributionsClasses>(m_ecole->AnneeScolaire, m_ecole->GetMatieres());
    {
        // Filling a combo box moves its index and would fire cmbClasseChange along the way.
        // Blocked here, the handler runs exactly once, by the direct call below, and also runs
        // when the list is empty.
        const QSignalBlocker bloque(cmbClasse);
        cmbClasse->clear();
        cmbClasse->addItems(codes);
        cmbClasse->setCurrentIndex(codes.isEmpty() ? -1 : 0);
    }
    cmbClasseChange();
}

// Empties the trees to the right of the classes. With false the subjects stay, which
// DCTreeGrid2Click needs, since the subject being opened is the current node of that very tree.
void TFrmNewAttribution::ArbreMatieresVide(bool aussiMatieres)
{
    for (QTreeWidget *t : {DCTreeGrid2, DCTreeGrid3, DCTreeGrid4, DCTreeGrid5}) {
        if (t == DCTreeGrid2 && !aussiMatieres)
            continue;
        // Clearing a tree changes its current node, which would otherwise call the click handlers
        // halfway through.
        const QSignalBlocker bloque(t);
        t->clear();
    }
    PanEleve->hide();
}

// Rebuilds everything for the chosen class code. All trees are cleared before the preparation,
// because it may delete attributions that their nodes point to.
void TFrmNewAttribution::cmbClasseChange()
{
    ArbreMatieresVide(true);
    {
        const QSignalBlocker bloque(DCTreeGrid1);
        DCTreeGrid1->clear();
    }
    // Leaves the trees empty when no attributions are loaded or no code is chosen. DCTreeGrid1
    // therefore has nodes only while m_attributions exists, and DCTreeGrid1Click relies on that.
    if (!m_attributions || cmbClasse->currentIndex() < 0)
        return;
    // The whole class code is prepared at once, so that the question about
    // subjects that left is asked once and not at every click.
    PrepareAttributionsClasse(*m_attributions, *m_ecole, cmbClasse->currentText(),
                              [](const QString &code, const QStringList &matieres) {
                                  return AskWarning(
                                      QStringLiteral("Les matières suivantes ne font plus partie de la classe %1 "
                                                     "mais ont encore un professeur :\n%2\n"
                                                     "Voulez-vous supprimer leurs attributions ?")
                                          .arg(code, matieres.join(QStringLiteral("\n"))));
                              });
    // The nodes must exist before their states can be set, so the order of these two calls
    // matters.
    RemplitClasses();
    EtatsClasses();
}

// Builds one expanded node per class of the code, with its grids as children. It selects nothing
// itself, so the subjects stay empty until a node becomes current.
void TFrmNewAttribution::RemplitClasses()
{
    const QSignalBlocker bloque(DCTreeGrid1);
    DCTreeGrid1->clear();
    TClasseLines classes;
    m_ecole->GetClassesParCode(cmbClasse->currentText(), classes);
    for (const auto &c : classes) {
        auto *noeud = new QTreeWidgetItem(DCTreeGrid1, {c.second->GetLibelle()});
        NewAttribPose(noeud, c.second, 1);
        TGrilleObjLines grilles;
        m_ecole->GetGrillesClasse(c.second, grilles);
        for (const auto &g : grilles) {
            // A blank grid code gets no node: RemplitMatieres takes an empty code to mean the
            // whole class, so such a node could not be told from its parent.
            if (g.first.trimmed().isEmpty())
                continue;
            auto *fils = new QTreeWidgetItem(noeud, {g.first});
            NewAttribPose(fils, g.second, 2);
        }
        noeud->setExpanded(true);
    }
}

// Marks classes and grids 2 when they appear in the lists of incomplete ones, 1 otherwise. It only
// repaints existing nodes, so it can run after a change of teacher without losing the selection.
void TFrmNewAttribution::EtatsClasses()
{
    if (!m_attributions)
        return;
    const QString code = cmbClasse->currentText();
    const QStringList sousClasses = m_attributions->ListIncompleteSubClasses(code);
    for (int i = 0; i < DCTreeGrid1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *noeud = DCTreeGrid1->topLevelItem(i);
        auto *classe = NewAttribObjet<TClasse>(noeud);
        NewAttribEtat(noeud, sousClasses.contains(classe->SousClasse) ? 2 : 1);
        const QStringList grilles = m_attributions->ListIncompleteGrids(code, classe->SousClasse);
        // Grids are matched by the text shown, which RemplitClasses sets to the bare grid code.
        // Adding anything to that label would make the match fail and turn the grids green.
        for (int j = 0; j < noeud->childCount(); ++j)
            NewAttribEtat(noeud->child(j), grilles.contains(noeud->child(j)->text(0)) ? 2 : 1);
    }
}

// A grid node answers with the class of its parent, so callers get a class whichever level is
// selected, or nullptr when nothing is.
TClasse *TFrmNewAttribution::ClasseSelectionnee() const
{
    QTreeWidgetItem *n = DCTreeGrid1->currentItem();
    if (n && n->data(0, kNewAttribGenre).toInt() == 2)
        n = n->parent();
    return NewAttribObjet<TClasse>(n);
}

TAttributionClasse *TFrmNewAttribution::MatiereSelectionnee() const
{
    return NewAttribObjet<TAttributionClasse>(DCTreeGrid2->currentItem());
}

TAttributionClasseProfesseur *TFrmNewAttribution::ProfesseurSelectionne() const
{
    return NewAttribObjet<TAttributionClasseProfesseur>(DCTreeGrid3->currentItem());
}

TAttributionClasseProfesseurPartie *TFrmNewAttribution::PartieSelectionnee() const
{
    return NewAttribObjet<TAttributionClasseProfesseurPartie>(DCTreeGrid4->currentItem());
}

// Fills the subjects of a class, or of one of its grids when gridCode is not empty. States are not
// set here; EtatsMatieres has to follow.
void TFrmNewAttribution::RemplitMatieres(TClasse *classe, const QString &gridCode)
{
    const QSignalBlocker bloque(DCTreeGrid2);
    DCTreeGrid2->clear();
    if (!classe || !m_attributions)
        return;
    QList<TAttributionClasse *> lignes;
    if (gridCode.isEmpty())
        m_attributions->ListByClass(lignes, classe->ClasseCode, classe->SousClasse);
    else
        m_attributions->ListGridSubjects(lignes, classe->ClasseCode, classe->SousClasse, gridCode);
    // The class node shows only rows of category 0, a grid node only rows of category 1.
    const int categorie = gridCode.isEmpty() ? 0 : 1;
    const auto libelle = [](const TAttributionClasse *a) {
        return a->Matiere ? a->Matiere->LIBELLE_OFFICIEL : QStringLiteral("(matière inconnue)");
    };
    for (TAttributionClasse *a : lignes) {
        // Child rows are skipped at the top level; they are added under their parent by the
        // FindAll below.
        if (a->CATEGORIE != categorie || a->FLG_ENFANT_MATIERE)
            continue;
        auto *noeud = new QTreeWidgetItem(DCTreeGrid2, {libelle(a), QString()});
        NewAttribPose(noeud, a);
        const int type = a->TypeMatiere();
        // Only types 1 to 3 can have children. A row of type 2, for instance, asks for the rows of
        // the same class and grid with type 2 and its own TYPE_SOUS_MATIERE; a row of type 0 stays
        // a leaf.
        if (type >= 1 && type <= 3) {
            QList<TAttributionClasse *> enfants;
            m_attributions->FindAll(enfants, classe->ClasseCode, classe->SousClasse, gridCode, type,
                                    a->TYPE_SOUS_MATIERE);
            for (TAttributionClasse *e : enfants)
                NewAttribPose(new QTreeWidgetItem(noeud, {libelle(e), QString()}), e);
            noeud->setExpanded(true);
        }
    }
}

// Marks subjects at both levels. The incomplete rows are listed for the whole class even when a
// grid is shown, and are matched by address, so the tree must hold the same objects as
// m_attributions.
void TFrmNewAttribution::EtatsMatieres()
{
    TClasse *classe = ClasseSelectionnee();
    if (!classe || !m_attributions)
        return;
    QList<TAttributionClasse *> incompletes;
    m_attributions->ListIncompleteAttributions(incompletes, classe->ClasseCode, classe->SousClasse);
    // Held in a std::function because the lambda calls itself for the children, and it needs a
    // declared type to be captured by name.
    std::function<void(QTreeWidgetItem *)> marque = [&](QTreeWidgetItem *n) {
        NewAttribEtat(n, incompletes.contains(NewAttribObjet<TAttributionClasse>(n)) ? 2 : 1);
        for (int i = 0; i < n->childCount(); ++i)
            marque(n->child(i));
    };
    for (int i = 0; i < DCTreeGrid2->topLevelItemCount(); ++i)
        marque(DCTreeGrid2->topLevelItem(i));
}

// Opens a class or a grid. The trees are cleared before ReleaseTeachers so that no node still
// points to a teacher row or a part when that call is made.
void TFrmNewAttribution::DCTreeGrid1Click()
{
    QTreeWidgetItem *n = DCTreeGrid1->currentItem();
    if (!n)
        return;
    ArbreMatieresVide(true);
    m_attributions->ReleaseTeachers();
    if (n->data(0, kNewAttribGenre).toInt() == 2)
        RemplitMatieres(ClasseSelectionnee(), n->text(0));
    else
        RemplitMatieres(ClasseSelectionnee(), QString());
    EtatsMatieres();
}

// Lists the teachers of the current subject. It also serves as the reload after a teacher is
// removed.
void TFrmNewAttribution::DCTreeGrid2Click()
{
    TAttributionClasse *a = MatiereSelectionnee();
    if (!a)
        return;
    ArbreMatieresVide(false);
    QList<TAttributionClasseProfesseur *> profs;
    a->GetTeachers(profs);
    {
        const QSignalBlocker bloque(DCTreeGrid3);
        for (TAttributionClasseProfesseur *p : profs)
            if (TProfesseur *prof = m_ecole->GetProfesseurs()->FindById(p->PROFESSEUR_ID))
                NewAttribPose(new QTreeWidgetItem(DCTreeGrid3, {prof->NOM, prof->PRENOM}), p);
        // A single teacher is opened at once. The selection is made while signals are blocked and
        // the handler called after the block, so it runs once; with none or several, the user has
        // to choose.
        if (DCTreeGrid3->topLevelItemCount() == 1)
            DCTreeGrid3->setCurrentItem(DCTreeGrid3->topLevelItem(0));
    }
    if (DCTreeGrid3->topLevelItemCount() == 1)
        DCTreeGrid3Click();
}

// Lists the parts of the current teacher, opening a lone part in the same way as a lone teacher.
// The pupils are cleared and hidden first, since they belong to the part shown before.
void TFrmNewAttribution::DCTreeGrid3Click()
{
    TAttributionClasseProfesseur *p = ProfesseurSelectionne();
    if (!p)
        return;
    PanEleve->hide();
    {
        const QSignalBlocker b4(DCTreeGrid4);
        const QSignalBlocker b5(DCTreeGrid5);
        DCTreeGrid4->clear();
        DCTreeGrid5->clear();
        QList<TAttributionClasseProfesseurPartie *> parties;
        p->GetParts(parties);
        for (TAttributionClasseProfesseurPartie *partie : parties)
            NewAttribPose(new QTreeWidgetItem(DCTreeGrid4, {partie->LIBELLE}), partie);
        if (DCTreeGrid4->topLevelItemCount() == 1)
            DCTreeGrid4->setCurrentItem(DCTreeGrid4->topLevelItem(0));
    }
    if (DCTreeGrid4->topLevelItemCount() == 1)
        DCTreeGrid4Click();
}

// Lists the pupils of the current part; adding or removing a pupil calls it again to reload.
void TFrmNewAttribution::DCTreeGrid4Click()
{
    TAttributionClasseProfesseurPartie *partie = PartieSelectionnee();
    if (!partie)
        return;
    PanEleve->show();
    const QSignalBlocker bloque(DCTreeGrid5);
    DCTreeGrid5->clear();
    QList<TAttributionClasseProfesseurPartieEleve *> eleves;
    partie->GetPupils(eleves);
    for (TAttributionClasseProfesseurPartieEleve *pe : eleves) {
        // A pupil no longer in the year is not shown; its row stays.
        TEleve *e = m_ecole->GetEleveById(pe->ELEVE_ID);
        if (!e)
            continue;
        TGrille *g = e->GetGrille();
        // The node carries the pupil itself, not the row of the part. PNGButton4Click reads it
        // back as a TEleve, so the two must change together. A pupil without a grid shows an empty
        // third column.
        NewAttribPose(new QTreeWidgetItem(DCTreeGrid5, {e->GetNomMajuscule(), e->PRENOM, g ? g->GrilleCode : QString()}),
                      e);
    }
}

// Adds the ticked teachers to the current subject, appending nodes and not reloading the tree, so
// that an existing selection survives.
void TFrmNewAttribution::btnAjoutProfClick()
{
    TAttributionClasse *a = MatiereSelectionnee();
    if (!a)
        return;
    TFrmAjoutProfesseur picker(this);
    picker.SetEcole(m_ecole);
    if (ShowModal(picker) != QDialog::Accepted)
        return;
    QTreeWidgetItem *dernier = nullptr;
    {
        const QSignalBlocker bloque(DCTreeGrid3);
        // A null result from AddTeacher adds no node, which is why dernier may still be null after
        // the loop.
        for (TProfesseur *p : picker.Choisis)
            if (TAttributionClasseProfesseur *ligne = a->AddTeacher(p->Id)) {
                dernier = new QTreeWidgetItem(DCTreeGrid3, {p->NOM, p->PRENOM});
                NewAttribPose(dernier, ligne);
            }
        // Only a single choice becomes current. After several, the previous teacher stays current,
        // and the call below just reloads his parts, or does nothing if there was none.
        if (picker.Choisis.size() == 1 && dernier)
            DCTreeGrid3->setCurrentItem(dernier);
    }
    DCTreeGrid3Click();
    // One more teacher can complete a subject, and with it a grid or a class, so both trees are
    // marked again.
    EtatsMatieres();
    EtatsClasses();
}

void TFrmNewAttribution::btnSupprimeProfClick()
{
    TAttributionClasseProfesseur *ligne = ProfesseurSelectionne();
    TAttributionClasse *a = MatiereSelectionnee();
    if (!ligne || !a)
        return;
    // The teacher is looked up before the question, as his name is needed for it. Without a match
    // nothing is asked or removed.
    TProfesseur *prof = m_ecole->GetProfesseurs()->FindById(ligne->PROFESSEUR_ID);
    if (!prof)
        return;
    if (AskWarning(QStringLiteral("Voulez-vous désatribuer le professeur ") + prof->GetFullName() +
                   QStringLiteral(" ?"))) {
        a->RemoveTeacher(prof->Id);
        // Rebuilds the teacher tree at once, because the node still points to the row that was
        // just removed.
        DCTreeGrid2Click();
    }
    EtatsMatieres();
    EtatsClasses();
}

// Adds a part under the current teacher, with the label as typed. Cancelling, or a null result
// from AddPart, changes nothing.
void TFrmNewAttribution::PNGButton1Click()
{
    TAttributionClasseProfesseur *ligne = ProfesseurSelectionne();
    if (!ligne)
        return;
    QInputDialog box(this);
    box.setWindowTitle(QStringLiteral("Nouvelle partie de classe"));
    box.setLabelText(QStringLiteral("Veuillez entrer le libellé"));
    box.setTextValue(QString());
    if (ShowModal(box) != QDialog::Accepted)
        return;
    TAttributionClasseProfesseurPartie *partie = ligne->AddPart(box.textValue());
    if (!partie)
        return;
    {
        const QSignalBlocker bloque(DCTreeGrid4);
        NewAttribPose(new QTreeWidgetItem(DCTreeGrid4, {partie->LIBELLE}), partie);
        if (DCTreeGrid4->topLevelItemCount() == 1)
            DCTreeGrid4->setCurrentItem(DCTreeGrid4->topLevelItem(0));
    }
    // True only for the first part, which is then opened. When a second is added the count is 2
    // and the current part stays as it was.
    if (DCTreeGrid4->topLevelItemCount() == 1)
        DCTreeGrid4Click();
}

void TFrmNewAttribution::PNGButton2Click()
{
    TAttributionClasseProfesseurPartie *partie = PartieSelectionnee();
    TAttributionClasseProfesseur *ligne = ProfesseurSelectionne();
    if (!partie || !ligne)
        return;
    if (AskWarning(QStringLiteral("Voulez-vous supprimer la partie ") + partie->LIBELLE + QStringLiteral(" ?"))) {
        // The reload that follows drops the node of the removed part; partie must not be used
        // after this line.
        ligne->RemovePart(partie);
        DCTreeGrid3Click();
    }
}

// Offers the pupils of the whole class, even when a grid is selected, and adds the ticked ones to
// the current part.
void TFrmNewAttribution::PNGButton3Click()
{
    TAttributionClasseProfesseurPartie *partie = PartieSelectionnee();
    TClasse *classe = ClasseSelectionnee();
    if (!partie || !classe)
        return;
    TFrmAjoutAttributionEleve picker(this);
    picker.Initialise(m_ecole, classe);
    if (ShowModal(picker) != QDialog::Accepted)
        return;
    for (TEleve *e : picker.Choisis)
        partie->AddPupil(e->ELEVE_ID);
    DCTreeGrid4Click();
}

void TFrmNewAttribution::PNGButton4Click()
{
    TAttributionClasseProfesseurPartie *partie = PartieSelectionnee();
    TEleve *e = NewAttribObjet<TEleve>(DCTreeGrid5->currentItem());
    if (!partie || !e)
        return;
    if (AskWarning(QStringLiteral("Voulez-vous supprimer l'élève ") + e->GetNomPrenom() + QStringLiteral(" ?"))) {
        partie->RemovePupil(e->ELEVE_ID);
        DCTreeGrid4Click();
    }
}

// Runs the export inside the click handler, with the button's own text as progress display, then
// shows the result and asks the program to close.
void TFrmNewAttribution::btnExportAttributionClick()
{
    if (!m_ecole)
        return;
    const QString libelle = btnExportAttribution->text();
    TOptionsExportAttributions options;
    options.progression = [this](const QString &texte) {
        // Pads or cuts the text to 28 characters: 10 characters get 18 spaces, 35 lose the last 7.
        // The button so keeps a roughly steady width while the messages change.
        btnExportAttribution->setText(texte.leftJustified(28, QLatin1Char(' '), true));
        // Paints immediately, as an ordinary update would wait for the event loop, which does not
        // resume until this handler gives control back.
        btnExportAttribution->repaint();
    };
    const TResultatExportAttributions r = ExporteAttributions(*m_ecole, options);
    btnExportAttribution->setText(libelle);
    ShowInfo(r.Message());
    // The year's cached class subjects are stale now: the program closes.
    if (FinProgramme)
        FinProgramme();
}

// ---------------------------------------------------------------- pickers

TFrmAjoutProfesseur::TFrmAjoutProfesseur(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAjoutProfesseur"));
    setWindowTitle(QStringLiteral("Attribution de professeurs"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Attribution de professeurs"), this));
    lstProfesseurs = new QTreeWidget(this);
    lstProfesseurs->setObjectName(QStringLiteral("lstProfesseurs"));
    lstProfesseurs->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Prénom")});
    lstProfesseurs->setColumnWidth(0, 200);
    lstProfesseurs->setColumnWidth(1, 174);
    lstProfesseurs->setRootIsDecorated(false);
    // Lets eventFilter see the keys that go to the list, which the dialog itself would not receive
    // first.
    lstProfesseurs->installEventFilter(this);
    v->addWidget(lstProfesseurs);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    bntValider = new QPushButton(QStringLiteral("Insérer"), this);
    bntValider->setObjectName(QStringLiteral("bntValider"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(bntValider);
    boutons->addWidget(btnAnnuler);
    v->addLayout(boutons);
    connect(bntValider, &QPushButton::clicked, this, &TFrmAjoutProfesseur::bntValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 480);
}

// Refills the list with the school's teachers, leaving out those marked obsolete. A null school
// leaves it empty.
void TFrmAjoutProfesseur::SetEcole(TEcole *ecole)
{
    lstProfesseurs->clear();
    if (!ecole)
        return;
    TProfesseurs *profs = ecole->GetProfesseurs();
    for (int i = 0; i < profs->Count(); ++i) {
        TProfesseur *p = profs->GetItem(i);
        if (p->OBSOLETE)
            continue;
        auto *item = new QTreeWidgetItem(lstProfesseurs, {p->NOM, p->PRENOM});
        // An item shows a tick box only once a check state has been set, so this line is what
        // makes it tickable.
        item->setCheckState(0, Qt::Unchecked);
        NewAttribPose(item, p);
    }
    if (lstProfesseurs->topLevelItemCount() > 0)
        lstProfesseurs->setCurrentItem(lstProfesseurs->topLevelItem(0));
}

// Collects the ticked teachers, not the highlighted one. With no ticks the dialog is still
// accepted, with an empty Choisis, and the caller's loop does nothing.
void TFrmAjoutProfesseur::bntValiderClick()
{
    Choisis.clear();
    for (int i = 0; i < lstProfesseurs->topLevelItemCount(); ++i)
        if (lstProfesseurs->topLevelItem(i)->checkState(0) == Qt::Checked)
            Choisis << NewAttribObjet<TProfesseur>(lstProfesseurs->topLevelItem(i));
    accept();
}

// Makes Return, or Enter on the keypad, act as the insert button when released in the list.
// Returning true ends the handling of that event; everything else goes on to QDialog.
bool TFrmAjoutProfesseur::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstProfesseurs && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bntValiderClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TFrmAjoutAttributionEleve::TFrmAjoutAttributionEleve(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAjoutAttributionEleve"));
    setWindowTitle(QStringLiteral("Ajout d'élèves"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Elèves"), this));
    lstEleves = new QTreeWidget(this);
    lstEleves->setObjectName(QStringLiteral("lstEleves"));
    lstEleves->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Prénom"), QStringLiteral("Grille"),
                                QStringLiteral("Choix Philo."), QStringLiteral("LM1"), QStringLiteral("LM2")});
    // One width per heading above, in the same order; a new column needs a new width and a higher
    // loop bound.
    const int largeurs[] = {150, 150, 95, 75, 75, 75};
    for (int i = 0; i < 6; ++i)
        lstEleves->setColumnWidth(i, largeurs[i]);
    lstEleves->setRootIsDecorated(false);
    lstEleves->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->addWidget(lstEleves);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    bntValider = new QPushButton(QStringLiteral("Insérer"), this);
    bntValider->setObjectName(QStringLiteral("bntValider"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(bntValider);
    boutons->addWidget(btnAnnuler);
    v->addLayout(boutons);
    connect(bntValider, &QPushButton::clicked, this, &TFrmAjoutAttributionEleve::bntValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    resize(680, 480);
}

// Lists the pupils of the class, leaving out those with FlgSortie set. A null class gives an empty
// list.
void TFrmAjoutAttributionEleve::Initialise(TEcole *ecole, TClasse *classe)
{
    Q_UNUSED(ecole);
    lstEleves->clear();
    if (!classe)
        return;
    for (int i = 0; i < classe->NbEleves(); ++i) {
        TEleve *e = classe->GetEleve(i);
        if (!e || e->FlgSortie)
            continue;
        const tEtudeEleve etude = e->GetEtude();
        // The values must follow the order of the headings set in the constructor: name, first
        // name, grid, religion code, then the two languages.
        auto *item = new QTreeWidgetItem(lstEleves, {e->GetNomMajuscule(), e->PRENOM, etude.GRILLE_CODE,
                                                     etude.CODE_RELIGION, etude.CODE_LANGUE, etude.CODE_LANGUE_2});
        item->setCheckState(0, Qt::Unchecked);
        NewAttribPose(item, e);
    }
}

// Works like the teachers' picker. The pointers in Choisis belong to the class, so they remain
// usable after the dialog is gone.
void TFrmAjoutAttributionEleve::bntValiderClick()
{
    Choisis.clear();
    for (int i = 0; i < lstEleves->topLevelItemCount(); ++i)
        if (lstEleves->topLevelItem(i)->checkState(0) == Qt::Checked)
            Choisis << NewAttribObjet<TEleve>(lstEleves->topLevelItem(i));
    accept();
}

// Registers the menu command that docks this form in the main window.
void RegisterNewAttributionCommand()
{
    TModuleCommand command;
    // The module is found by its position in ModulesDroits, so the name must match an entry
    // exactly; indexOf gives -1 otherwise.
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("mnuAttributionProfesseurs");
    command.Caption = QStringLiteral("Attribution des professeurs");
    command.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmNewAttribution(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmNewAttribution *>(main.DockedForm());
        if (!form)
            return;
        // The school is set first because FormShow returns at once without one, which would leave
        // the form empty.
        form->SetEcole(main.Ecole());
        // Holds the main window by reference, so the callback must not be called after that window
        // is gone.
        form->FinProgramme = [&main] { main.close(); };
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
