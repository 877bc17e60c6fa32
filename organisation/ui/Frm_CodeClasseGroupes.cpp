/*
 * Runs the tab that puts the pupils of a year code into course groups: the left tree lists each
 * course with its pupils, the right one each group with its members. Choosing a site fills the
 * list of codes, and choosing a code fetches the group collection from the school and rebuilds
 * both trees. Tree nodes carry plain pointers to pupils, group rows and teachers, so a node is
 * only valid while those objects live. An edit changes the collection first, saves it in a
 * transaction, and touches the trees only once that succeeded. The printed list combines the
 * collection with the left tree's content.
 */
#include "organisation/ui/Frm_CodeClasseGroupes.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/Frm_NouveauGroupe.h"
#include "model/student/Class_Eleve.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The pupil of a course-tree node or the row of a group-tree pupil node.
constexpr int kRoleObjet = Qt::UserRole;
// The teacher a group-tree root gives the pupils added to it.
constexpr int kRoleProfesseurGroupe = Qt::UserRole + 1;

// Text colour of a pupil who already has a group in that course, set and taken off by
// MarqueNoeudCours.
const QColor kGroupesArgent(192, 192, 192);

// The cast is unchecked, so the caller must name the type that was stored: TEleve for nodes of
// treeCours, TGroupeClasse for pupil nodes of treeGroupe. A root, which holds nothing under this
// role, gives null.
template <class T> T *ObjetDeNoeudGroupes(const QTreeWidgetItem *item)
{
    return item ? static_cast<T *>(item->data(0, kRoleObjet).value<void *>()) : nullptr;
}

// Expects a root of treeGroupe and not null. Pupil nodes do not hold this role, so callers climb
// to the parent first. Null means the group has no teacher.
TProfesseur *ProfesseurDeGroupe(const QTreeWidgetItem *racine)
{
    return static_cast<TProfesseur *>(racine->data(0, kRoleProfesseurGroupe).value<void *>());
}

// A group may have no teacher; its column is then empty, and RemplitArbreGroupes compares that
// empty text like any other name.
QString NomCompletGroupes(const TProfesseur *p)
{
    return p ? p->GetFullName() : QString();
}

// A group root's text is its name followed by " (count)".
QString NomGroupeDeTexte(const QString &texte)
{
    // Searching from the end keeps parentheses that belong to the name: "Labo (A) (12)" gives
    // "Labo (A)". A text without a count, such as "Labo" on a group just created, comes back
    // unchanged.
    const qsizetype at = texte.lastIndexOf(QLatin1String(" ("));
    return at >= 0 && texte.endsWith(QLatin1Char(')')) ? texte.left(at) : texte;
}

// For the pupils of the course tree this flag means "not in a group yet": MarqueNoeudCours removes
// it when a group is given and sets it again when the pupil leaves.
bool EstCochable(const QTreeWidgetItem *item)
{
    return item->flags().testFlag(Qt::ItemIsUserCheckable);
}

// Width of one course column in report units. The title cell, the value cell and the column band
// all use it and must stay equal, or the cells would no longer fill their band.
constexpr double kLargeurColonneGroupes = 25;

// Builds the report template as JSON: a page header, a column band repeated sideways for the
// courses, a row per pupil and a footer. The width in pixels of the first list column sets that of
// the reference column.
QByteArray ModeleListeGroupes(int largeurReference, bool avecImplantation)
{
    // The 72 taken off is twice the margin of 36 declared in the template below, which leaves
    // 997.2 units for the bands.
    const double largeurPage = 1069.2 - 72;
    // The reference column stays between 20 units and half the usable width (498.6), so that there
    // is room left for course columns.
    const double ref = std::clamp(RapportUnitsFromPixels(largeurReference), 20.0, largeurPage / 2);
    // The text and the extra attributes go in through a single arg call, so a percent sign
    // followed by a digit inside the text is not taken for a placeholder.
    auto memo = [](double x, double y, double w, double h, const QString &texte, const QString &extra) {
        return QStringLiteral(R"({"type": "memo", "x": %1, "y": %2, "width": %3, "height": %4, "text": "%5"%6})")
            .arg(x)
            .arg(y)
            .arg(w)
            .arg(h)
            .arg(texte, extra);
    };
    // The extra attributes are pasted right after the text attribute, so each of these fragments
    // must begin with its own comma to keep the JSON valid.
    const QString cadre = QStringLiteral(R"(, "frame": {"sides": "all", "width": 0.5}, "font": {"size": 8})");
    // The course columns are narrow: their titles wrap over several lines.
    const QString titre = QStringLiteral(
        R"(, "frame": {"sides": "all", "width": 0.5}, "fill": "#e6e6e6", "align": "center", "font": {"size": 6, "bold": true})"
        R"(, "stretch": true, "equalHeight": true)");
    // The vertical places fit a header band of 112: the title ends at 18 + 22 = 40, the optional
    // site line runs from 44 to 60, and the column titles from 64 to 110.
    QStringList entete = {
        memo(0, 0, largeurPage / 2, 14, QStringLiteral("[NomEcole]"), QStringLiteral(R"(, "font": {"size": 9})")),
        memo(largeurPage / 2, 0, largeurPage / 2, 14, QStringLiteral("[AnneeScolaire]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 9})")),
        memo(0, 18, largeurPage, 22, QStringLiteral("[NomRapport] : [Classe]"),
             QStringLiteral(R"(, "align": "center", "font": {"size": 13, "bold": true})")),
        memo(0, 64, ref, 46, QStringLiteral("[COLREFTITLE]"), titre),
        memo(ref, 64, kLargeurColonneGroupes, 46, QStringLiteral("[COLTITLE]"), titre),
    };
    // A variable the template names must exist: the site line only with a site.
    if (avecImplantation)
        entete << memo(0, 44, largeurPage, 16, QStringLiteral("[Implantation]"),
                       QStringLiteral(R"(, "align": "center", "font": {"size": 10})"));
    // Same horizontal places and widths as the two title cells of the header, so the values fall
    // under their titles.
    const QStringList ligne = {memo(0, 0, ref, 15, QStringLiteral("[COLREF]"), cadre),
                               memo(ref, 0, kLargeurColonneGroupes, 15, QStringLiteral("[COL]"), cadre)};
    const QStringList pied = {
        memo(0, 4, largeurPage / 2, 14, QStringLiteral("[DATE]"), QStringLiteral(R"(, "font": {"size": 8})")),
        memo(largeurPage / 2, 4, largeurPage / 2, 14, QStringLiteral("Page [PAGE#] / [TOTALPAGES]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 8})"))};
    // The cells span the column band, so each one takes its column's width.
    const QString json =
        QStringLiteral(R"({"title": "Liste des groupes", "pages": [{"paper": "A4", "orientation": "landscape", "margins": 36, "bands": [)"
                       R"({"type": "pageHeader", "name": "Entete", "height": 112, "views": [%1]},)"
                       R"({"type": "column", "name": "CrossData1", "dataset": "ColumnDataSet", "left": %2, "width": %5, "views": []},)"
                       R"({"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet", "height": 15, "views": [%3]},)"
                       R"({"type": "pageFooter", "name": "Pied", "height": 20, "views": [%4]}]}]})")
            .arg(entete.join(QLatin1Char(',')))
            .arg(ref)
            .arg(ligne.join(QLatin1Char(',')), pied.join(QLatin1Char(',')))
            .arg(kLargeurColonneGroupes);
    return json.toUtf8();
}

} // namespace

// Creates the widgets and menus first and connects them last. Everything has this tab as its
// parent, directly or through a menu, so Qt destroys it with the tab.
TOngletGroupes::TOngletGroupes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsGroupes"));
    auto *principal = new QVBoxLayout(this);

    auto *haut = new QHBoxLayout;
    auto *lblAnnee = new QLabel(QStringLiteral("Année d'étude:"), this);
    cmbAnneeEtude = new QComboBox(this);
    cmbAnneeEtude->setObjectName(QStringLiteral("cmbAnneeEtude"));
    auto *lblSite = new QLabel(QStringLiteral("Implantation:"), this);
    cmbImplantation = new QComboBox(this);
    cmbImplantation->setObjectName(QStringLiteral("cmbImplantation"));
    haut->addWidget(lblAnnee);
    haut->addWidget(cmbAnneeEtude, 1);
    haut->addWidget(lblSite);
    haut->addWidget(cmbImplantation, 1);
    principal->addLayout(haut);

    auto *milieu = new QHBoxLayout;
    auto *gauche = new QVBoxLayout;
    treeCours = new QTreeWidget(this);
    treeCours->setObjectName(QStringLiteral("treeCours"));
    treeCours->setHeaderLabels({QStringLiteral("Cours / Eleves"), QStringLiteral("Grille"),
                                QStringLiteral("Sous classe"), QStringLiteral("Groupe")});
    treeCours->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the tree sends customContextMenuRequested on a right click, which is
    // connected further down to open PopupMenu1.
    treeCours->setContextMenuPolicy(Qt::CustomContextMenu);
    edCompteur = new QLineEdit(this);
    edCompteur->setObjectName(QStringLiteral("edCompteur"));
    // Two results share this field: the number of ticked pupils and the outcome of the group
    // check. The last one written stays.
    edCompteur->setReadOnly(true);
    Button5 = new QPushButton(QStringLiteral("Vérifier les groupements"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    gauche->addWidget(treeCours, 1);
    gauche->addWidget(edCompteur);
    gauche->addWidget(Button5);

    auto *boutons = new QVBoxLayout;
    Button1 = new QPushButton(QStringLiteral(">"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button3 = new QPushButton(QStringLiteral("<"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    boutons->addStretch();
    boutons->addWidget(Button1);
    boutons->addWidget(Button3);
    boutons->addStretch();

    auto *droite = new QVBoxLayout;
    treeGroupe = new QTreeWidget(this);
    treeGroupe->setObjectName(QStringLiteral("treeGroupe"));
    treeGroupe->setHeaderLabels(
        {QStringLiteral("Groupe / Eleves"), QStringLiteral("Cours"), QStringLiteral("Professeur")});
    treeGroupe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeGroupe->setContextMenuPolicy(Qt::CustomContextMenu);
    Button4 = new QPushButton(QStringLiteral("Créer un nouveau groupe"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    droite->addWidget(treeGroupe, 1);
    droite->addWidget(Button4);

    milieu->addLayout(gauche, 1);
    milieu->addLayout(boutons);
    milieu->addLayout(droite, 1);
    principal->addLayout(milieu, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // A disabled entry that serves as the menu's heading.
    QAction *titre = PopupMenu1->addAction(QStringLiteral("Menu de sélection"));
    titre->setEnabled(false);
    PopupMenu1->addSeparator();
    // Creates a menu entry, names it and connects it to a slot. PopupMenu1Popup finds two of the
    // entries by these object names, so a name changed here must be changed there too.
    auto action = [this](QMenu *menu, const char *nom, const QString &texte, void (TOngletGroupes::*slot)()) {
        QAction *a = menu->addAction(texte);
        a->setObjectName(QLatin1String(nom));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(PopupMenu1, "Tousleslves1", QStringLiteral("Tous les élèves"), &TOngletGroupes::Tousleslves1Click);
    action(PopupMenu1, "mnuSousClasse", QStringLiteral("Sous classe "), &TOngletGroupes::mnuSousClasseClick);
    action(PopupMenu1, "mnuGrille", QStringLiteral("Grille "), &TOngletGroupes::mnuGrilleClick);
    QMenu *sexe = PopupMenu1->addMenu(QStringLiteral("Sexe"));
    sexe->setObjectName(QStringLiteral("Sexe1"));
    action(sexe, "Garon1", QStringLiteral("Garçon"), &TOngletGroupes::Garon1Click);
    action(sexe, "Fille1", QStringLiteral("Fille"), &TOngletGroupes::Fille1Click);
    action(PopupMenu1, "Nerienslectionner1", QStringLiteral("Ne rien sélectionner"),
           &TOngletGroupes::Nerienslectionner1Click);
    // The captions depend on the selected pupil, so they are rewritten just before each opening.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TOngletGroupes::PopupMenu1Popup);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    action(PopupMenu2, "Modifierleprofesseur1", QStringLiteral("Modifier le professeur"),
           &TOngletGroupes::Modifierleprofesseur1Click);

    // Hidden trees used for printing only: CreeRapport makes the first one anew for each report,
    // while the second stays and is handed to the report.
    m_vueRapport = new QTreeWidget(this);
    m_vueRapport->hide();
    m_arbreRapport = new QTreeWidget(this);
    m_arbreRapport->hide();

    // This signal also fires when the code itself changes the combo, which is why the filling
    // methods block it and then call the handler themselves where needed.
    connect(cmbImplantation, &QComboBox::currentIndexChanged, this, [this] { cmbImplantationChange(); });
    connect(cmbAnneeEtude, &QComboBox::currentIndexChanged, this, [this] { cmbAnneeEtudeChange(); });
    connect(treeCours, &QTreeWidget::currentItemChanged, this, [this] { treeCoursSelectionChanged(); });
    connect(treeCours, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *i) { treeCoursExpanding(i); });
    connect(treeCours, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *i, int c) { treeCoursCheckClick(i, c); });
    // The point received is relative to the tree's viewport and not to the tree, so the viewport
    // has to do the conversion to screen coordinates.
    connect(treeCours, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(treeCours->viewport()->mapToGlobal(p)); });
    connect(treeGroupe, &QTreeWidget::currentItemChanged, this, [this] { treeGroupeSelectionChanged(); });
    connect(treeGroupe, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(treeGroupe->viewport()->mapToGlobal(p)); });
    connect(Button1, &QPushButton::clicked, this, &TOngletGroupes::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TOngletGroupes::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TOngletGroupes::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TOngletGroupes::Button5Click);
}

TOngletGroupes::~TOngletGroupes() = default;

// Starts again with another school, which may be null. In fundamental mode the site list stays
// empty, and cmbImplantationChange then leaves the code list empty as well.
void TOngletGroupes::Initialise(TEcole *ecole, bool fondamental)
{
    m_ecole = ecole;
    m_fondamental = fondamental;
    m_groupes = nullptr;
    {
        // Clearing, adding and selecting would each run cmbImplantationChange on a half-filled
        // list. The block ends with the braces, and the handler is called once afterwards.
        const QSignalBlocker bloque(cmbImplantation);
        cmbImplantation->clear();
        if (m_ecole && !m_fondamental) {
            TImplantationLines sites;
            m_ecole->GetListeImplantations(sites);
            for (const auto &[libelle, site] : sites)
                cmbImplantation->addItem(libelle, QVariant::fromValue(static_cast<void *>(site)));
            // The first site is selected at once. A school without sites gets no selection, hence
            // an empty site code, and works with all its class codes.
            cmbImplantation->setCurrentIndex(sites.isEmpty() ? -1 : 0);
        }
    }
    // Called even when no site exists, since it also empties the trees and fills the list of
    // codes.
    cmbImplantationChange();
}

// Drops all that depended on the former site before listing the codes of the new one: the
// collection, both trees, the chosen course, group and teacher.
void TOngletGroupes::cmbImplantationChange()
{
    auto *site = static_cast<TImplantation *>(cmbImplantation->currentData().value<void *>());
    m_codeImplantation = site ? site->CODE_IMPLANTATION : QString();
    m_groupes = nullptr;
    m_cours.clear();
    m_nomGroupe.clear();
    m_professeur = nullptr;
    // While this flag is set the course tree's handlers do nothing, so clearing the tree cannot
    // change the selected course or the counter.
    m_reconstruction = true;
    treeCours->clear();
    treeGroupe->clear();
    m_reconstruction = false;
    edCompteur->clear();
    // Held to the end of the method: adding entries to an empty combo selects the first one by
    // itself, which would load its groups before the index is put back to -1.
    const QSignalBlocker bloque(cmbAnneeEtude);
    cmbAnneeEtude->clear();
    if (!m_ecole || m_fondamental)
        return;
    QStringList codes;
    // No entry in the site list means that the school has no sites, so the codes are not
    // restricted. Otherwise only those of the selected site are listed.
    if (cmbImplantation->count() == 0)
        m_ecole->GetListeCodesClasses(codes);
    else
        m_ecole->GetListeCodesClassesImplantation(codes, m_codeImplantation);
    cmbAnneeEtude->addItems(codes);
    // Nothing is loaded before the user picks a code.
    cmbAnneeEtude->setCurrentIndex(-1);
}

// Also runs with no code selected: the collection is then null, and both filling methods take that
// as "just empty the tree".
void TOngletGroupes::cmbAnneeEtudeChange()
{
    edCompteur->clear();
    const QString code = cmbAnneeEtude->currentText();
    m_groupes = m_ecole && !code.isEmpty() ? m_ecole->GetGroupeClasses(code, m_codeImplantation) : nullptr;
    RemplitArbreGroupes();
    RemplitArbreCours();
}

// The collection holds one row per pupil and course, and this method gathers rows into groups. Two
// rows share a root only if group name, course and teacher are all the same, so a group "A" of one
// course with two teachers shows as two roots.
void TOngletGroupes::RemplitArbreGroupes()
{
    treeGroupe->clear();
    m_nomGroupe.clear();
    m_professeur = nullptr;
    if (!m_groupes)
        return;
    for (int i = 0; i < m_groupes->Count(); ++i) {
        TGroupeClasse *g = m_groupes->GetItem(i);
        const QString cours = g->MatiereClasse->GetDisplayName();
        const QString prof = NomCompletGroupes(g->Professeur);
        QTreeWidgetItem *racine = nullptr;
        for (int r = 0; r < treeGroupe->topLevelItemCount() && !racine; ++r) {
            QTreeWidgetItem *n = treeGroupe->topLevelItem(r);
            // The comparison works on bare names because the counts are added only after all rows
            // are placed. Adding them earlier would give every row a root of its own.
            if (n->text(0) == g->NomGroupe && n->text(1) == cours && n->text(2) == prof)
                racine = n;
        }
        if (!racine) {
            racine = new QTreeWidgetItem(treeGroupe, {g->NomGroupe, cours, prof});
            racine->setData(0, kRoleProfesseurGroupe, QVariant::fromValue(static_cast<void *>(g->Professeur)));
        }
        // Pupils who have left are not shown, although their rows stay in the collection. Their
        // group's root may already exist at this point, which is why empty roots are removed
        // afterwards.
        if (g->Eleve->FlgSortie)
            continue;
        auto *n = new QTreeWidgetItem(racine, {g->Eleve->GetNomPrenom(), cours});
        n->setData(0, kRoleObjet, QVariant::fromValue(static_cast<void *>(g)));
    }
    // Runs from the last root to the first so that deleting one does not shift those still to be
    // visited: with three roots, the order is 2, 1, 0.
    for (int r = treeGroupe->topLevelItemCount(); r-- > 0;) {
        QTreeWidgetItem *racine = treeGroupe->topLevelItem(r);
        if (racine->childCount() == 0)
            delete racine;
        else
            ActualiseTexteGroupe(racine);
    }
}

// Must run after m_groupes has been set, since it looks up each pupil's group there to choose
// between a tickable node and a grey one.
void TOngletGroupes::RemplitArbreCours()
{
    m_reconstruction = true;
    treeCours->clear();
    const QString code = cmbAnneeEtude->currentText();
    if (m_ecole && m_groupes) {
        QStringList cours;
        m_ecole->GetMatieresClasse(cours, code);
        for (const QString &nom : cours) {
            auto *racine = new QTreeWidgetItem(treeCours, {nom});
            QList<TEleve *> eleves;
            m_ecole->GetElevesMatiere(eleves, code, nom);
            for (TEleve *e : eleves) {
                // With a site selected, pupils of other sites are left out, and so are those with
                // no class, whose site cannot be known.
                if (!m_codeImplantation.isEmpty() && (!e->Classe || e->Classe->CodeImplantation != m_codeImplantation))
                    continue;
                auto *n = new QTreeWidgetItem(racine, {e->GetNomPrenom(), e->GRILLE_CODE, e->SOUS_CLASSE, QString()});
                n->setData(0, kRoleObjet, QVariant::fromValue(static_cast<void *>(e)));
                // The course is looked up per pupil because the name alone does not give the
                // object that the group rows refer to. Without one, the pupil is listed as having
                // no group.
                TMatiereClasse *mc = m_ecole->GetMatiereClasseEleveByNom(e, nom);
                const TGroupeClasse *g = mc ? m_groupes->FindByEleveMatiere(e, mc) : nullptr;
                if (g) {
                    MarqueNoeudCours(n, g->NomGroupe);
                } else {
                    // The check box appears only once a state has been set, so setting the flag
                    // alone would not be enough.
                    n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
                    n->setCheckState(0, Qt::Unchecked);
                }
            }
            // A course with no pupil left after the site filter is not shown.
            if (racine->childCount() == 0)
                delete racine;
        }
        if (treeCours->topLevelItemCount() > 0)
            treeCours->setCurrentItem(treeCours->topLevelItem(0));
    }
    m_reconstruction = false;
    // The selection made above was ignored because of the flag, so the handler is called here to
    // bring m_cours in line with the selected course.
    treeCoursSelectionChanged();
}

// Shows a pupil as grouped or free; an empty name means free. The fourth column written here is
// also what Button5Click reads to find pupils without a group.
void TOngletGroupes::MarqueNoeudCours(QTreeWidgetItem *noeud, const QString &nomGroupe)
{
    // The former value is restored at the end instead of false, because RemplitArbreCours calls
    // this method while its own rebuild is still under way.
    const bool avant = m_reconstruction;
    m_reconstruction = true;
    noeud->setText(3, nomGroupe);
    if (nomGroupe.isEmpty()) {
        noeud->setFlags(noeud->flags() | Qt::ItemIsUserCheckable);
        noeud->setCheckState(0, Qt::Unchecked);
        for (int c = 0; c < 4; ++c)
            noeud->setForeground(c, QBrush(Qt::black));
    } else {
        // The tick goes before the box is locked. The counter and Button1Click look at the state
        // alone, so a locked node left ticked would be counted and added again.
        noeud->setCheckState(0, Qt::Unchecked);
        noeud->setFlags(noeud->flags() & ~Qt::ItemIsUserCheckable);
        for (int c = 0; c < 4; ++c)
            noeud->setForeground(c, QBrush(kGroupesArgent));
    }
    m_reconstruction = avant;
}

// The old count is stripped before the new one is added, so the method can be called repeatedly:
// "A (3)" with four children becomes "A (4)", not "A (3) (4)".
void TOngletGroupes::ActualiseTexteGroupe(QTreeWidgetItem *groupe)
{
    groupe->setText(0, NomGroupeDeTexte(groupe->text(0)) + QStringLiteral(" (") +
                           QString::number(groupe->childCount()) + QLatin1Char(')'));
}

// Gives the course root whether the root itself or one of its pupils is selected, and null when
// nothing is.
QTreeWidgetItem *TOngletGroupes::CoursSelectionne() const
{
    QTreeWidgetItem *n = treeCours->currentItem();
    return n && n->parent() ? n->parent() : n;
}

void TOngletGroupes::treeCoursSelectionChanged()
{
    if (m_reconstruction)
        return;
    if (QTreeWidgetItem *racine = CoursSelectionne())
        m_cours = racine->text(0);
}

// Opening a course also selects it, so m_cours follows the course the user is looking at.
void TOngletGroupes::treeCoursExpanding(QTreeWidgetItem *item)
{
    if (!m_reconstruction)
        treeCours->setCurrentItem(item);
}

// Every change of an item arrives here, colours and texts included. Check boxes live in column 0,
// so the other columns are ignored.
void TOngletGroupes::treeCoursCheckClick(QTreeWidgetItem *, int column)
{
    if (!m_reconstruction && column == 0)
        ActualiseCompteur();
}

// Keeps the name and teacher that AjouteEleve writes into new rows. With nothing selected, the
// last values stay.
void TOngletGroupes::treeGroupeSelectionChanged()
{
    QTreeWidgetItem *n = treeGroupe->currentItem();
    if (!n)
        return;
    QTreeWidgetItem *racine = n->parent() ? n->parent() : n;
    // The count is removed because this name is stored in the rows; "A (3)" would otherwise become
    // the name of a group.
    m_nomGroupe = NomGroupeDeTexte(racine->text(0));
    // A group only in the tree yet keeps the teacher chosen at its creation.
    m_professeur = ProfesseurDeGroupe(racine);
}

// Counts ticks over all courses and not just the selected one, so a pupil ticked under two courses
// counts as two.
void TOngletGroupes::ActualiseCompteur()
{
    int n = 0;
    for (int r = 0; r < treeCours->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *racine = treeCours->topLevelItem(r);
        for (int i = 0; i < racine->childCount(); ++i)
            if (racine->child(i)->checkState(0) == Qt::Checked)
                ++n;
    }
    if (n == 0)
        edCompteur->setText(QStringLiteral("Aucun élève sélectionné"));
    else if (n == 1)
        edCompteur->setText(QStringLiteral("1 élève sélectionné"));
    else
        edCompteur->setText(QString::number(n) + QStringLiteral(" élèves sélectionnés"));
}

// Saves the whole collection in one transaction and needs m_groupes to be set. It undoes nothing
// in memory: on false, the caller must put its own change back. An EAbort gives false without a
// message, other errors are shown.
bool TOngletGroupes::Enregistre()
{
    try {
        EcritureEleves::EnTransaction([this] { return m_groupes->Save(); });
        return true;
    } catch (const EAbort &) {
        return false;
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Les groupes n'ont pas été enregistrés : ") + e.Message());
        return false;
    }
}

// Adds one pupil to a group, saves, then updates both trees. False means a failure and stops the
// caller's loop. A pupil of another course than the group's is passed over with true, so the loop
// goes on with the next one.
bool TOngletGroupes::AjouteEleve(QTreeWidgetItem *groupe, QTreeWidgetItem *noeudEleve, const QString &cours)
{
    if (!groupe->text(1).isEmpty() && groupe->text(1) != cours)
        return true;
    TEleve *eleve = ObjetDeNoeudGroupes<TEleve>(noeudEleve);
    // The new row belongs to this pointer until Add has accepted it. If Add throws, it is freed
    // here; after that the collection owns it.
    auto ligne = std::make_unique<TGroupeClasse>();
    ligne->Eleve = eleve;
    ligne->MatiereClasse = m_ecole->GetMatiereClasseEleveByNom(eleve, cours);
    // Name and teacher come from the last selection in the group tree, so the root passed in must
    // be the selected one or the parent of the selected pupil.
    ligne->NomGroupe = m_nomGroupe;
    ligne->Professeur = m_professeur;
    TGroupeClasse *g = nullptr;
    try {
        g = m_groupes->Add(ligne.get());
        ligne.release();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    if (!Enregistre()) {
        // Never written: the collection keeps it aside, the view stays as it was.
        m_groupes->Delete(g);
        return false;
    }
    auto *n = new QTreeWidgetItem(groupe, {eleve->GetNomPrenom(), cours});
    n->setData(0, kRoleObjet, QVariant::fromValue(static_cast<void *>(g)));
    // The first pupil fixes the course of a new group, whose column was empty until then. From
    // there on, only pupils of that course are accepted.
    groupe->setText(1, cours);
    ActualiseTexteGroupe(groupe);
    MarqueNoeudCours(noeudEleve, m_nomGroupe);
    return true;
}

// Moves the ticked pupils, or failing that the selected one, into the selected group. The tests
// come in the order in which the user has to act: create a group, select it, then select on the
// left.
void TOngletGroupes::Button1Click()
{
    if (treeGroupe->topLevelItemCount() == 0) {
        ShowWarning(QStringLiteral("Veuillez créer un nouveau groupe dans l'arborescence de droite."));
        return;
    }
    QTreeWidgetItem *selection = treeGroupe->currentItem();
    if (!selection) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un groupe dans l'arborescence de droite."));
        return;
    }
    QTreeWidgetItem *noeudCours = treeCours->currentItem();
    if (!noeudCours) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un ou plusieur élèves dans l'arborescence de gauche."));
        return;
    }
    if (!m_groupes)
        return;
    QTreeWidgetItem *groupe = selection->parent() ? selection->parent() : selection;
    // This compares the selected course only. Pupils ticked under other courses are sorted out one
    // by one in AjouteEleve.
    if (!groupe->text(1).isEmpty() && groupe->text(1) != m_cours) {
        ShowWarning(
            QStringLiteral("Vous ne pouvez attribuer des élèves que dans des groupes ayant une matière identique."));
        return;
    }
    QList<QTreeWidgetItem *> coches;
    for (int r = 0; r < treeCours->topLevelItemCount(); ++r) {
        QTreeWidgetItem *racine = treeCours->topLevelItem(r);
        for (int i = 0; i < racine->childCount(); ++i)
            if (racine->child(i)->checkState(0) == Qt::Checked)
                coches << racine->child(i);
    }
    // Ticks take precedence over the selection: with three pupils ticked and a fourth merely
    // selected, only the three are handled. Without ticks, a selected course root adds nobody.
    if (!coches.isEmpty()) {
        for (QTreeWidgetItem *n : coches) {
            // Each pupil is saved separately. A failure keeps those already added and leaves the
            // failing pupil and the following ones ticked.
            if (!AjouteEleve(groupe, n, n->parent()->text(0)))
                break;
            // Blocked so that the counter is not worked out again for each pupil; it is updated
            // once at the end.
            const QSignalBlocker bloque(treeCours);
            n->setCheckState(0, Qt::Unchecked);
        }
    } else if (noeudCours->parent()) {
        AjouteEleve(groupe, noeudCours, m_cours);
    }
    ActualiseCompteur();
}

// Finds the left-hand node of a pupil by course name and object address, since the same pupil
// appears under several courses. Null when the course or the pupil is not listed.
QTreeWidgetItem *TOngletGroupes::NoeudCoursEleve(const QString &cours, const TEleve *eleve) const
{
    for (int r = 0; r < treeCours->topLevelItemCount(); ++r) {
        QTreeWidgetItem *racine = treeCours->topLevelItem(r);
        if (racine->text(0) != cours)
            continue;
        for (int i = 0; i < racine->childCount(); ++i)
            if (ObjetDeNoeudGroupes<TEleve>(racine->child(i)) == eleve)
                return racine->child(i);
    }
    return nullptr;
}

// Takes the selected pupil out of the group. A selected root does nothing, so a group is emptied
// pupil by pupil.
void TOngletGroupes::Button3Click()
{
    QTreeWidgetItem *n = treeGroupe->currentItem();
    if (treeGroupe->topLevelItemCount() > 0 && !n) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un élève dans l'arborescence de droite."));
        return;
    }
    if (!n || !n->parent() || !m_groupes)
        return;
    TGroupeClasse *g = ObjetDeNoeudGroupes<TGroupeClasse>(n);
    // Both values are read now because the node is gone by the time they are used to find the
    // pupil in the course tree.
    const QString cours = n->text(1);
    const TEleve *eleve = g->Eleve;
    // The position is kept so that a failed save can put the row back exactly where it was.
    const qsizetype at = m_groupes->Items.indexOf(g);
    m_groupes->Delete(g);
    if (!Enregistre()) {
        // The row is still in the database: the collection takes it back.
        if (m_groupes->Deleted.removeOne(g)) {
            g->State = osNoChange;
            m_groupes->Items.insert(at, g);
        }
        return;
    }
    // The parent must be read before the node is deleted. A group that loses its last pupil
    // disappears from the tree, as it has no row of its own to keep it.
    QTreeWidgetItem *groupe = n->parent();
    delete n;
    if (groupe->childCount() == 0)
        delete groupe;
    else
        ActualiseTexteGroupe(groupe);
    if (QTreeWidgetItem *noeud = NoeudCoursEleve(cours, eleve))
        MarqueNoeudCours(noeud, QString());
}

// The new group exists only as a tree node, for rows are made per pupil. It is stored with its
// first pupil, and choosing a year code again before that makes it vanish.
void TOngletGroupes::Button4Click()
{
    if (!m_ecole)
        return;
    TFrmNouveauGroupe dialogue(this);
    dialogue.Initialise(m_ecole, nullptr, false);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    auto *racine = new QTreeWidgetItem(treeGroupe, {dialogue.NomGroupe, QString(), NomCompletGroupes(dialogue.Professeur)});
    racine->setData(0, kRoleProfesseurGroupe, QVariant::fromValue(static_cast<void *>(dialogue.Professeur)));
    // Selecting the root also runs treeGroupeSelectionChanged, which takes over its name for the
    // pupils added next.
    treeGroupe->setCurrentItem(racine);
    m_professeur = dialogue.Professeur;
}

// Gives another teacher to all the rows shown under a group, in one save. For a group still
// without pupils, only the root's own teacher changes.
void TOngletGroupes::Modifierleprofesseur1Click()
{
    QTreeWidgetItem *n = treeGroupe->currentItem();
    if (!n || !m_ecole || !m_groupes)
        return;
    QTreeWidgetItem *racine = n->parent() ? n->parent() : n;
    TFrmNouveauGroupe dialogue(this);
    dialogue.NomGroupe = NomGroupeDeTexte(racine->text(0));
    dialogue.Initialise(m_ecole, ProfesseurDeGroupe(racine), true);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    TProfesseur *nouveau = dialogue.Professeur;
    // What a row held before the change. The state is kept as well, because Modifie is called on
    // the row and a failed save must leave no trace of it.
    struct Avant
    {
        TGroupeClasse *ligne;
        TProfesseur *professeur;
        TObjectState etat;
    };
    QList<Avant> avant;
    for (int i = 0; i < racine->childCount(); ++i) {
        TGroupeClasse *g = ObjetDeNoeudGroupes<TGroupeClasse>(racine->child(i));
        avant.append({g, g->Professeur, g->State});
        g->Professeur = nouveau;
        m_groupes->Modifie(g);
    }
    if (!Enregistre()) {
        for (const Avant &a : avant) {
            a.ligne->Professeur = a.professeur;
            a.ligne->State = a.etat;
        }
        return;
    }
    // The root holds the teacher twice, as text and as a pointer. Both must change, since the
    // pointer is what the next pupils added will receive.
    racine->setText(2, NomCompletGroupes(nouveau));
    racine->setData(0, kRoleProfesseurGroupe, QVariant::fromValue(static_cast<void *>(nouveau)));
    m_professeur = nouveau;
}

// Ticks the pupils of the selected course that pass the test and have no group yet. It never
// removes a tick, so choices add up: sub-class A and then B leaves both ticked.
void TOngletGroupes::CocheSi(const std::function<bool(QTreeWidgetItem *)> &garde)
{
    QTreeWidgetItem *racine = CoursSelectionne();
    if (!racine)
        return;
    {
        // Without the block each tick would recount the whole tree. The count is made once after
        // the loop.
        const QSignalBlocker bloque(treeCours);
        for (int i = 0; i < racine->childCount(); ++i) {
            QTreeWidgetItem *n = racine->child(i);
            if (EstCochable(n) && garde(n))
                n->setCheckState(0, Qt::Checked);
        }
    }
    ActualiseCompteur();
}

void TOngletGroupes::Tousleslves1Click()
{
    CocheSi([](QTreeWidgetItem *) { return true; });
}

// Ticks those who share the sub-class of the selected pupil, who serves as the model. On a course
// root there is no such model and nothing happens.
void TOngletGroupes::mnuSousClasseClick()
{
    QTreeWidgetItem *choisi = treeCours->currentItem();
    if (!choisi || !choisi->parent())
        return;
    const QString sousClasse = choisi->text(2);
    CocheSi([&sousClasse](QTreeWidgetItem *n) { return n->text(2) == sousClasse; });
}

// Same principle as for the sub-class, on the second column, which RemplitArbreCours fills with
// the pupil's GRILLE_CODE.
void TOngletGroupes::mnuGrilleClick()
{
    QTreeWidgetItem *choisi = treeCours->currentItem();
    if (!choisi || !choisi->parent())
        return;
    const QString grille = choisi->text(1);
    CocheSi([&grille](QTreeWidgetItem *n) { return n->text(1) == grille; });
}

void TOngletGroupes::Garon1Click()
{
    // The pupils' files write a boy "M" or, in older files, "G".
    CocheSi([](QTreeWidgetItem *n) {
        const QString sexe = ObjetDeNoeudGroupes<TEleve>(n)->GetInfo().SEXE_TYPE.toUpper();
        return sexe == QLatin1String("M") || sexe == QLatin1String("G");
    });
}

// Case is ignored, as for the boys. A pupil whose field holds neither F, M nor G is ticked by
// neither command.
void TOngletGroupes::Fille1Click()
{
    CocheSi([](QTreeWidgetItem *n) {
        return ObjetDeNoeudGroupes<TEleve>(n)->GetInfo().SEXE_TYPE.toUpper() == QLatin1String("F");
    });
}

// Clears the ticks of all courses, whereas the ticking commands act on the selected course only.
void TOngletGroupes::Nerienslectionner1Click()
{
    {
        const QSignalBlocker bloque(treeCours);
        for (int r = 0; r < treeCours->topLevelItemCount(); ++r) {
            QTreeWidgetItem *racine = treeCours->topLevelItem(r);
            for (int i = 0; i < racine->childCount(); ++i)
                racine->child(i)->setCheckState(0, Qt::Unchecked);
        }
    }
    ActualiseCompteur();
}

// Shows in the captions the values the two commands would use, for instance "Sous classe A". With
// a course root or nothing selected, the captions stay without a value.
void TOngletGroupes::PopupMenu1Popup()
{
    QTreeWidgetItem *choisi = treeCours->currentItem();
    const bool eleve = choisi && choisi->parent();
    auto *sousClasse = PopupMenu1->findChild<QAction *>(QStringLiteral("mnuSousClasse"));
    auto *grille = PopupMenu1->findChild<QAction *>(QStringLiteral("mnuGrille"));
    sousClasse->setText(QStringLiteral("Sous classe ") + (eleve ? choisi->text(2) : QString()));
    grille->setText(QStringLiteral("Grille ") + (eleve ? choisi->text(1) : QString()));
}

// Colours in red each course with at least one pupil without a group, and counts those pupils. The
// count is per course: a pupil without a group in two courses adds two.
void TOngletGroupes::Button5Click()
{
    int sansGroupe = 0;
    for (int r = 0; r < treeCours->topLevelItemCount(); ++r) {
        QTreeWidgetItem *racine = treeCours->topLevelItem(r);
        // Back to black first, so that a course completed since the last check loses its red.
        racine->setForeground(0, QBrush(Qt::black));
        for (int i = 0; i < racine->childCount(); ++i)
            if (racine->child(i)->text(3).isEmpty()) {
                racine->setForeground(0, QBrush(Qt::red));
                ++sansGroupe;
            }
    }
    // Written after the loops on purpose: a colour change in column 0 triggers
    // treeCoursCheckClick, which puts the number of ticks in this same field.
    if (sansGroupe == 0)
        edCompteur->setText(QStringLiteral("Groupement complet"));
    else if (sansGroupe == 1)
        edCompteur->setText(QStringLiteral("1 élève sans groupe"));
    else
        edCompteur->setText(QString::number(sansGroupe) + QStringLiteral(" élèves sans groupe"));
}

// Builds the printed list in a hidden tree, with one row per pupil and one column per course after
// five fixed ones, then hands it to the report. Gives null when no code is loaded.
std::unique_ptr<TRapportListe> TOngletGroupes::CreeRapport()
{
    const QString code = cmbAnneeEtude->currentText();
    if (!m_ecole || !m_groupes || code.isEmpty())
        return nullptr;

    // A new list view at each print.
    delete m_vueRapport;
    m_vueRapport = new QTreeWidget(this);
    m_vueRapport->hide();
    // The narrow course columns must keep their width on paper.
    m_vueRapport->header()->setMinimumSectionSize(1);
    QStringList titres = {QStringLiteral("N°"), QStringLiteral("Classe"), QStringLiteral("Sous Classe"),
                          QStringLiteral("Nom de l'élève"), QStringLiteral("Grille")};
    // Widths and titles run in parallel: each course added below must append to both lists, as the
    // widths are applied by index.
    QList<int> largeurs = {25, 40, 25, 160, 40};

    TEleveLines eleves;
    m_ecole->GetElevesSiteClasse(eleves, code, m_codeImplantation);
    TEcole::TrieElevesParGrille(eleves);
    QStringList grilles;
    m_ecole->GetListeGrillesEleves(eleves, grilles);

    // A course column with two sets of pupils, which allow quick tests for each cell. They can
    // differ, because the course tree is limited to the selected site.
    struct Cours
    {
        QString nom;
        int type;
        QSet<const TEleve *> eleves; // who follow it
        QSet<const TEleve *> listes; // listed under it in the course tree
    };
    QList<Cours> cours;
    // This order is also that of the columns on paper: languages, religion, girls/boys courses,
    // then type 0. A type's courses are gathered over all the grids found among the pupils.
    for (int type : {int(kMatiereLangue), int(kMatiereReligion), int(kMatiereFillesGarcons), 0}) {
        QStringList noms;
        for (const QString &grille : grilles)
            m_ecole->GetMatieresClasseGrilleType(noms, code, grille, type);
        for (const QString &nom : noms) {
            Cours c{nom, type, {}, {}};
            QList<TEleve *> suivent;
            m_ecole->GetElevesMatiere(suivent, code, nom);
            for (const TEleve *e : suivent)
                c.eleves.insert(e);
            cours.append(c);
            titres << nom;
            largeurs << 25;
        }
    }
    // The marks for missing groups rely on what the course tree shows, so this needs the trees as
    // filled for the current code.
    for (int r = 0; r < treeCours->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *racine = treeCours->topLevelItem(r);
        for (Cours &c : cours)
            if (c.nom == racine->text(0))
                for (int i = 0; i < racine->childCount(); ++i)
                    c.listes.insert(ObjetDeNoeudGroupes<TEleve>(racine->child(i)));
    }
    m_vueRapport->setColumnCount(int(titres.size()));
    m_vueRapport->setHeaderLabels(titres);
    for (int i = 0; i < largeurs.size(); ++i)
        m_vueRapport->setColumnWidth(i, largeurs[i]);

    QList<QTreeWidgetItem *> lignes;
    int numero = 0;
    for (const auto &[nomPrenom, e] : eleves) {
        // The class object takes precedence; the codes held by the pupil are used only when there
        // is none. Numbering starts at 1.
        QStringList cellules = {QString::number(++numero), e->Classe ? e->Classe->ClasseCode : e->CLASSE_CODE,
                                e->Classe ? e->Classe->SousClasse : e->SOUS_CLASSE, e->GetNomPrenom(),
                                e->GRILLE_CODE};
        for (const Cours &c : cours) {
            QString valeur;
            // A pupil who does not follow the course gets no object, and the cell stays empty.
            TMatiereClasse *mc = c.eleves.contains(e) ? m_ecole->GetMatiereClasseEleveByNom(e, c.nom) : nullptr;
            if (mc) {
                const TGroupeClasse *g = m_groupes->FindByEleveMatiere(e, mc);
                // In an ordinary course the cell shows the group's name, or a dot for a pupil
                // listed there without a group. The dot thus tells "still to be placed" from "not
                // concerned".
                if (c.type == 0) {
                    valeur = g ? g->NomGroupe : (c.listes.contains(e) ? QStringLiteral(".") : QString());
                } else if (mc->Parent) {
                    valeur = g ? g->NomGroupe : QString();
                } else {
                    // Typed courses without a parent show the pupil's own choice instead of a
                    // group: the religion code, the sex or the language code.
                    const tEtudeEleve etude = e->GetEtude();
                    if (c.type == kMatiereReligion) {
                        valeur = etude.CODE_RELIGION;
                    } else if (c.type == kMatiereFillesGarcons) {
                        valeur = e->GetInfo().SEXE_TYPE;
                    } else {
                        // The number says which of the pupil's three languages the course stands
                        // for: with 2, CODE_LANGUE_2 is printed. Other values leave the cell
                        // empty.
                        switch (mc->Matiere->TYPE_SOUSMATIERE) {
                        case 1: valeur = etude.CODE_LANGUE; break;
                        case 2: valeur = etude.CODE_LANGUE_2; break;
                        case 3: valeur = etude.CODE_LANGUE_3; break;
                        default: break;
                        }
                    }
                }
            }
            cellules << valeur;
        }
        // Every empty cell becomes a single space, so none reaches the report as an empty text.
        for (QString &cellule : cellules)
            if (cellule.isEmpty())
                cellule = QStringLiteral(" ");
        // The rows are made without a parent and inserted together afterwards; the tree owns them
        // from then on.
        lignes << new QTreeWidgetItem(cellules);
    }
    m_vueRapport->addTopLevelItems(lignes);

    TImplantation *site = m_codeImplantation.isEmpty()
                              ? nullptr
                              : static_cast<TImplantation *>(cmbImplantation->currentData().value<void *>());
    // The template has its site line only when site is not null, and the matching variable is set
    // below on the same condition. The two must stay in step.
    auto rapport = std::make_unique<TRapportListe>(QStringLiteral("Liste des groupes"),
                                                   ModeleListeGroupes(m_vueRapport->columnWidth(0), site),
                                                   m_arbreRapport);
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), m_ecole->GetLibelleAnneeScolaire());
    rapport->SetVariable(QStringLiteral("Classe"), code);
    if (site)
        rapport->SetVariable(QStringLiteral("Implantation"), QStringLiteral("Implantation : ") + site->LIBELLE_COURT);
    // Must come after the titles, widths and rows are complete, since the columns are taken from
    // the view.
    rapport->SetColumnsFromListView(m_vueRapport);
    return rapport;
}

// The waiting cursor covers the preparation only, not the display of the report. With no code
// loaded there is no report and nothing opens.
void TOngletGroupes::Imprime()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<TRapportListe> rapport;
    try {
        rapport = CreeRapport();
    } catch (...) {
        // Override cursors pile up in Qt, so each one set must be removed, also on an exception;
        // otherwise the waiting cursor would stay after the error.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (rapport)
        rapport->ShowReport();
}
