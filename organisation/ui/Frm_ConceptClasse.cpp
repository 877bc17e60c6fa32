/*
 * Lets the user plan each pupil's class, grid, religion and languages for next year, shows the
 * resulting groups, and counts pupils by grid. FormShow, which needs SetEcole first, loads three
 * schools for the coming year and fills three trees, whose rows carry pupil ids and positions
 * instead of pointers. An edit or a double click in the current-year tab goes through EcritLigne
 * to m_etudes, after which ReconstruitAffichage reloads two of the schools and redraws the first
 * tab. Printing starts from a message and ends in PrepareRapport, which works on the group
 * selected in the first tab.
 */
#include "organisation/ui/Frm_ConceptClasse.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "organisation/ConceptionClasse.h"
#include "organisation/EtudesProchaineAnnee.h"
#include "platform/TQuery.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Past the state picture's role, which the rows carry too.
constexpr int kRoleConceptionEleve = Qt::UserRole + 10;  // ELEVE_ID of a pupil's row
// Positions are stored plus one because a role that was never set reads as 0. Group 0 is stored as
// 1 and read back as 0, while a site or pupil row gives 0 - 1 = -1, which the fill methods reject.
constexpr int kRoleConceptionGroupe = Qt::UserRole + 11; // index of a next-year group, +1
constexpr int kRoleConceptionClasse = Qt::UserRole + 12; // index of a class of its year, +1
constexpr int kRoleConceptionRempli = Qt::UserRole + 13; // the node's rows are filled

int ConceptionColonne(TColonneConception c)
{
    return int(c);
}

// Returns 0 for a null item and for a row that is not a pupil's, so callers use it as the test for
// a pupil row as well as to get the id.
int ConceptionEleveDe(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kRoleConceptionEleve).toInt() : 0;
}

// The in-place editors of the current year's tree: only the pupils' next-year
// cells are typed into, and the form decides what the typed text becomes.
class TConceptionDelegate : public QStyledItemDelegate
{
public:
    TConceptionDelegate(TFrmConceptionClasse *form, QTreeWidget *tree)
        : QStyledItemDelegate(tree), m_form(form), m_tree(tree)
    {
    }

    // Returning no editor keeps the cell closed even though the edit triggers fire: class rows,
    // the name and the current grid cannot be typed into.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QTreeWidgetItem *item = m_tree->itemFromIndex(index);
        if (!ConceptionEleveDe(item) || index.column() < ConceptionColonne(TColonneConception::Annee))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // The text is not put into the model here, as the base class would do. The form validates it
    // and sets the cell itself, so a refused text leaves the old one displayed.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(editor);
        if (!edit)
            return;
        m_form->TreeGrilleValidateEditText(m_tree->itemFromIndex(index), index.column(), edit->text());
    }

private:
    TFrmConceptionClasse *m_form;
    QTreeWidget *m_tree;
};

QTreeWidget *ConceptionArbre(QWidget *parent, const char *name, const QStringList &titres)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setHeaderLabels(titres);
    tree->setUniformRowHeights(true);
    return tree;
}

// Runs a query and returns its first column as text. The parameter is bound only when its name is
// given. With a second list, the query must select two columns; the second column is appended to
// that list without clearing it, so the caller empties it first to keep both lists parallel.
QStringList ConceptionLireCodes(const QString &sql, const QString &param = QString(),
                                const QString &valeur = QString(), QStringList *seconde = nullptr)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    if (!param.isEmpty())
        q.ParamByName(param).SetAsString(valeur);
    q.Open();
    QStringList codes;
    while (!q.Eof()) {
        codes << q.Fields(0).AsString();
        if (seconde)
            *seconde << q.Fields(1).AsString();
        q.Next();
    }
    return codes;
}

const char *const kConceptionNiveaux[] = {"1re année", "2e année", "3e année", "4e année", "5e année", "6e année"};

// The printed list: school and year, title and group, column titles over the
// columns, one line a row. The columns' widths come from the list.
QByteArray ConceptionModele(const QString &titre)
{
    // The template sets margins of 36 on both sides, hence the 72 taken off: 756 - 72 = 684, and
    // the two halves of a header line are 342 wide each.
    const double largeurPage = 756 - 72;
    // The numbers are inserted first and the two strings last, in a single call, so a percent sign
    // followed by a digit inside the text is not taken for a place to fill. The text must already
    // be escaped for JSON.
    auto memo = [](double x, double y, double w, double h, const QString &texte, const QString &extra) {
        return QStringLiteral(R"({"type": "memo", "x": %1, "y": %2, "width": %3, "height": %4, "text": "%5"%6})")
            .arg(x)
            .arg(y)
            .arg(w)
            .arg(h)
            .arg(texte, extra);
    };
    const QString cadre = QStringLiteral(R"(, "frame": {"sides": "all", "width": 0.5}, "font": {"size": 8})");
    const QString entete = QStringLiteral(
        R"(, "frame": {"sides": "all", "width": 0.5}, "fill": "#e6e6e6", "font": {"size": 8, "bold": true})"
        R"(, "stretch": true, "equalHeight": true)");
    QString titreJson = titre;
    // Backslashes are doubled before quotes are escaped. In the other order, the backslash added
    // in front of a quote would itself be doubled and the quote would end the JSON string.
    titreJson.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    // The bracketed names NomEcole, AnneeScolaire, NomRapportSSTitre and DateHeure are the
    // variables that PrepareRapport sets, so a name changed here must be changed there too.
    const QStringList haut = {
        memo(0, 0, largeurPage / 2, 14, QStringLiteral("[NomEcole]"), QStringLiteral(R"(, "font": {"size": 9})")),
        memo(largeurPage / 2, 0, largeurPage / 2, 14, QStringLiteral("[AnneeScolaire]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 9})")),
        memo(0, 18, largeurPage, 20, titreJson, QStringLiteral(R"(, "align": "center", "font": {"size": 12, "bold": true})")),
        memo(0, 40, largeurPage, 16, QStringLiteral("[NomRapportSSTitre]"),
             QStringLiteral(R"(, "align": "center", "font": {"size": 10})")),
        memo(0, 60, 200, 16, QStringLiteral("[COLREFTITLE]"), entete),
        memo(200, 60, 60, 16, QStringLiteral("[COLTITLE]"), entete),
    };
    // These cells repeat the positions of the title cells, 0 to 200 for the first column and 200
    // to 260 for the next, and the column band below also starts at 200 with a width of 60. The
    // three have to be moved together.
    const QStringList ligne = {memo(0, 0, 200, 15, QStringLiteral("[COLREF]"), cadre),
                               memo(200, 0, 60, 15, QStringLiteral("[COL]"), cadre)};
    const QStringList pied = {
        memo(0, 4, largeurPage / 2, 14, QStringLiteral("[DateHeure]"), QStringLiteral(R"(, "font": {"size": 8})")),
        memo(largeurPage / 2, 4, largeurPage / 2, 14, QStringLiteral("Page [PAGE#] / [TOTALPAGES]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 8})"))};
    return QStringLiteral(R"({"title": "%1", "pages": [{"paper": "A4", "orientation": "portrait", "margins": 36, "bands": [)"
                          R"({"type": "pageHeader", "name": "Entete", "height": 78, "views": [%2]},)"
                          R"({"type": "column", "name": "CrossData1", "dataset": "ColumnDataSet", "left": 200, "width": 60, "views": []},)"
                          R"({"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet", "height": 15, "views": [%3]},)"
                          R"({"type": "pageFooter", "name": "Pied", "height": 20, "views": [%4]}]}]})")
        .arg(titreJson, haut.join(QLatin1Char(',')), ligne.join(QLatin1Char(',')), pied.join(QLatin1Char(',')))
        .toUtf8();
}

} // namespace

// Builds the three tabs and the hidden trees for printing, but loads no data; that waits for
// FormShow.
TFrmConceptionClasse::TFrmConceptionClasse(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmConceptionClasse"));
    setWindowTitle(QStringLiteral("Conception des Classes"));
    auto *principal = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Conception des Classes"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 4);
    lblTitre->setFont(titre);
    principal->addWidget(lblTitre);

    pgConception = new QTabWidget(this);
    pgConception->setObjectName(QStringLiteral("pgConception"));
    principal->addWidget(pgConception, 1);

    tsProchaineAnnee = new QWidget(pgConception);
    tsProchaineAnnee->setObjectName(QStringLiteral("tsProchaineAnnee"));
    pgConception->addTab(tsProchaineAnnee, QStringLiteral("Composition de l'année scolaire prochaine"));
    auto *l1 = new QVBoxLayout(tsProchaineAnnee);
    // Other methods use these columns by number: RemplitGroupe sorts on 3, the grid, and
    // PrepareRapport reads 3 to 7. Inserting a column shifts them all.
    TreeNewClasse = ConceptionArbre(tsProchaineAnnee, "TreeNewClasse",
                                    {QString(), QStringLiteral("Classe"), QStringLiteral("Sous Classe"),
                                     QStringLiteral("Grille"), QStringLiteral("R/M"), QStringLiteral("LM1"),
                                     QStringLiteral("LM2"), QStringLiteral("LM3")});
    TreeNewClasse->setColumnWidth(0, 260);
    l1->addWidget(TreeNewClasse);

    tsAnneeEnCours = new QWidget(pgConception);
    tsAnneeEnCours->setObjectName(QStringLiteral("tsAnneeEnCours"));
    pgConception->addTab(tsAnneeEnCours, QStringLiteral("Composition de l'année en cours"));
    auto *l2 = new QHBoxLayout(tsAnneeEnCours);
    TreeGrille = ConceptionArbre(tsAnneeEnCours, "TreeGrille", TitresColonnesConception());
    TreeGrille->setColumnWidth(0, 260);
    TreeGrille->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    // setItemDelegate does not take ownership of the delegate; it is freed with the tree because
    // the tree is its parent.
    TreeGrille->setItemDelegate(new TConceptionDelegate(this, TreeGrille));
    lvGrilles = ConceptionArbre(tsAnneeEnCours, "lvGrilles", {QStringLiteral("Grille"), QStringLiteral("Description")});
    lvGrilles->setRootIsDecorated(false);
    l2->addWidget(TreeGrille, 3);
    l2->addWidget(lvGrilles, 1);
    // Expansion is what fills a node's cells. The signal also comes from setExpanded, so the fill
    // methods mark a finished node and return early the second time.
    connect(TreeNewClasse, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *n) { RemplitGroupe(n); });
    connect(TreeGrille, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *n) { RemplitClasseEnCours(n); });
    connect(lvGrilles, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int) { TreeGrilleDblClick(item); });

    tsTriGrilles = new QWidget(pgConception);
    tsTriGrilles->setObjectName(QStringLiteral("tsTriGrilles"));
    pgConception->addTab(tsTriGrilles, QStringLiteral("Tri des grilles"));
    auto *l3 = new QVBoxLayout(tsTriGrilles);
    // The ten letters must stay in the order of the string in RemplitNiveau, where a letter's
    // position plus one is its column.
    TreeTriGrilles = ConceptionArbre(tsTriGrilles, "TreeTriGrilles",
                                     {QString(), QStringLiteral("G"), QStringLiteral("F"), QStringLiteral("C"),
                                      QStringLiteral("P"), QStringLiteral("I"), QStringLiteral("O"),
                                      QStringLiteral("M"), QStringLiteral("A"), QStringLiteral("N"),
                                      QStringLiteral("D")});
    TreeTriGrilles->setColumnWidth(0, 260);
    connect(TreeTriGrilles, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *n) { RemplitNiveau(n); });
    l3->addWidget(TreeTriGrilles);

    // Never displayed: PrepareRapport fills m_listeRapport with the rows to print and hands
    // m_donneesRapport to the report.
    m_listeRapport = new QTreeWidget(this);
    m_listeRapport->setObjectName(QStringLiteral("lvRapport"));
    m_listeRapport->hide();
    m_donneesRapport = new QTreeWidget(this);
    m_donneesRapport->setObjectName(QStringLiteral("TreeRapport"));
    m_donneesRapport->hide();

    RegisterMessageReceiver(this);
}

TFrmConceptionClasse::~TFrmConceptionClasse() = default;

// Gives the school of the current year, whose classes fill the second tab. With a null school that
// tab stays empty. FormClose does not release it.
void TFrmConceptionClasse::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// Loads everything for the year after GlobalParams.ANNEE, so 2025 gives 2026. m_ecoleAffichage
// feeds the first tab, m_ecoleSauvegarde answers what a pupil already has for next year, and
// m_ecoleParGrille, the one built with true as fourth argument, feeds the third tab. m_etudes
// takes its start date from m_ecoleSauvegarde, which must therefore exist before it.
void TFrmConceptionClasse::FormShow()
{
    m_anneeProchaine = GlobalParams.ANNEE + 1;
    m_ecoleSauvegarde = std::make_unique<TEcole>(QStringLiteral("0"), m_anneeProchaine, QString(), false, TDateTime(),
                                                 std::nullopt, false);
    m_ecoleAffichage = std::make_unique<TEcole>(QStringLiteral("0"), m_anneeProchaine, QString(), false, TDateTime(),
                                                std::nullopt, false);
    m_ecoleParGrille = std::make_unique<TEcole>(QStringLiteral("0"), m_anneeProchaine, QString(), true, TDateTime(),
                                                std::nullopt, false);
    // What is read now is what the user sees: a row another workstation
    // changes afterwards is refused at the write.
    m_etudes = std::make_unique<TEtudesProchaineAnnee>(m_anneeProchaine, m_ecoleSauvegarde->GetDateDebutAnnee());
    m_codesClasses = ConceptionLireCodes(QStringLiteral("SELECT CLASSE_CODE FROM CLASSE ORDER BY CLASSE_CODE"));
    // Grids belong to a class code, and none is chosen yet: these lists stay empty until
    // RemplitGrilles runs for a typed year.
    m_grilles.clear();
    m_descriptifs.clear();
    m_classeChoisie.clear();
    lvGrilles->clear();
    RemplitProchaineAnnee();
    RemplitAnneeEnCours();
    RemplitTriGrilles();
    if (TreeNewClasse->topLevelItemCount() > 0)
        TreeNewClasse->setCurrentItem(TreeNewClasse->topLevelItem(0));
}

// Releases the loaded data and empties the trees. Afterwards the fill methods of the first and
// third tabs and EcritLigne find null pointers and return without doing anything, until FormShow
// loads again.
void TFrmConceptionClasse::FormClose()
{
    m_etudes.reset();
    m_ecoleParGrille.reset();
    m_ecoleAffichage.reset();
    m_ecoleSauvegarde.reset();
    TreeNewClasse->clear();
    TreeGrille->clear();
    TreeTriGrilles->clear();
    lvGrilles->clear();
}

void TFrmConceptionClasse::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

// Creates the group nodes of the first tab without their pupils. When the school has several
// sites, each group goes under a bold site node, created when its first group is met.
void TFrmConceptionClasse::RemplitProchaineAnnee()
{
    TreeNewClasse->clear();
    if (!m_ecoleAffichage)
        return;
    TGroupementEleves *groupement = m_ecoleAffichage->GetGroupementEleves();
    const bool plusieursSites = m_ecoleAffichage->IsMultiImplantation();
    QHash<QString, QString> libellesSites; // CODE_IMPLANTATION -> label
    if (plusieursSites) {
        TImplantationLines implantations;
        m_ecoleAffichage->GetListeImplantations(implantations);
        for (const auto &site : implantations)
            if (site.second)
                libellesSites.insert(site.second->CODE_IMPLANTATION, site.first);
    }
    QHash<QString, QTreeWidgetItem *> sites;
    for (const TGroupementEleves::Groupe &groupe : groupement->Groupes) {
        QTreeWidgetItem *parent = nullptr;
        if (plusieursSites) {
            const QString code = groupe.Liste->CodeImplantation;
            parent = sites.value(code);
            if (!parent) {
                // A site code without a label in the list is displayed as the code itself.
                parent = new QTreeWidgetItem(TreeNewClasse, {libellesSites.value(code, code)});
                QFont gras = parent->font(0);
                gras.setBold(true);
                parent->setFont(0, gras);
                sites.insert(code, parent);
            }
        }
        auto *noeud = parent ? new QTreeWidgetItem(parent, {groupe.Libelle})
                             : new QTreeWidgetItem(TreeNewClasse, {groupe.Libelle});
        // The position is the distance of the element from the start of the array, which works
        // because the loop variable is a reference; with a copy the subtraction would be
        // meaningless.
        noeud->setData(0, kRoleConceptionGroupe, int(&groupe - groupement->Groupes.data()) + 1);
        // Reading every pupil's study row would make a large school wait at
        // opening: a group is filled when it is first expanded.
        noeud->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    for (QTreeWidgetItem *site : std::as_const(sites))
        if (site->childCount() == 0)
            delete site;
}

// Fills one group with its pupils, once. Site and pupil rows have no group position and are
// ignored, so the method can be called for whatever node was expanded. Pupils with FlgSortie set
// are left out.
void TFrmConceptionClasse::RemplitGroupe(QTreeWidgetItem *noeud)
{
    const int index = noeud ? noeud->data(0, kRoleConceptionGroupe).toInt() - 1 : -1;
    if (index < 0 || noeud->data(0, kRoleConceptionRempli).toBool() || !m_ecoleAffichage)
        return;
    noeud->setData(0, kRoleConceptionRempli, true);
    const TGroupementEleves *groupement = m_ecoleAffichage->GetGroupementEleves();
    if (index >= int(groupement->Groupes.size()))
        return;
    for (const auto &ligne : groupement->Groupes[index].Liste->Lignes) {
        TEleve *e = ligne.second;
        if (!e || e->FlgSortie)
            continue;
        const tEtudeEleve etude = e->GetEtude();
        auto *item = new QTreeWidgetItem(noeud, {ligne.first, e->CLASSE_CODE, e->SOUS_CLASSE, e->GRILLE_CODE,
                                                 etude.CODE_RELIGION, etude.CODE_LANGUE, etude.CODE_LANGUE_2,
                                                 etude.CODE_LANGUE_3});
        // The id marks the row as a pupil's and lets PrepareRapport find the pupil again in
        // m_ecoleAffichage.
        item->setData(0, kRoleConceptionEleve, e->ELEVE_ID);
        if (etude.FlgDateLibre)
            SetImageEtat(item, kImageDateLibreGrille, TListeImages::Img16);
    }
    // Sorted by grid code, so pupils of the same grid follow each other on the screen and in the
    // printed list, which reads the rows in this order.
    noeud->sortChildren(3, Qt::AscendingOrder);
    // The expand arrow was forced while the content was unknown; from now on a group without
    // pupils loses it.
    noeud->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Writes the six next-year cells. A pupil known to the next-year school gets the values recorded
// there; any other pupil gets an empty year and grid, with this year's religion and languages as a
// starting proposal. The list must follow the order of the columns from Annee on, since the cells
// are set by counting from that one.
void TFrmConceptionClasse::RemplitLigneEleve(QTreeWidgetItem *ligne, TEleve *eleve)
{
    const tEtudeEleve actuelle = eleve->GetEtude();
    QStringList cellules = {QString(), QString(), actuelle.CODE_RELIGION, actuelle.CODE_LANGUE,
                            actuelle.CODE_LANGUE_2, actuelle.CODE_LANGUE_3};
    if (TEleve *prochain = m_ecoleSauvegarde ? m_ecoleSauvegarde->GetEleveById(eleve->ELEVE_ID) : nullptr) {
        const tEtudeEleve etude = prochain->GetEtude();
        cellules = {prochain->CLASSE_CODE, prochain->GRILLE_CODE, etude.CODE_RELIGION,
                    etude.CODE_LANGUE,     etude.CODE_LANGUE_2,  etude.CODE_LANGUE_3};
    }
    for (int i = 0; i < cellules.size(); ++i)
        ligne->setText(ConceptionColonne(TColonneConception::Annee) + i, cellules[i]);
}

// Lists the classes of the current year with their pupils, leaving out those for which
// IsFondamental is true. The rows receive only name and current grid here; the next-year cells
// wait for RemplitClasseEnCours.
void TFrmConceptionClasse::RemplitAnneeEnCours()
{
    TreeGrille->clear();
    if (!m_ecole)
        return;
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        TClasse *classe = m_ecole->GetClasse(c);
        if (!classe || classe->IsFondamental())
            continue;
        auto *noeud = new QTreeWidgetItem(TreeGrille, {classe->GetLibelle()});
        noeud->setData(0, kRoleConceptionClasse, c + 1);
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            auto *item = new QTreeWidgetItem(noeud, {e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM,
                                                     e->GRILLE_CODE});
            item->setData(0, kRoleConceptionEleve, e->ELEVE_ID);
            // Tree rows are not editable by default. The flag covers the whole row, and the
            // delegate then narrows editing down to the next-year columns.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    }
}

// Fills the next-year cells of a class's pupils, once. Since a filled class is skipped, a later
// call does not overwrite a year that was typed but not yet written. A null node, as for a row
// without parent, is ignored.
void TFrmConceptionClasse::RemplitClasseEnCours(QTreeWidgetItem *noeud)
{
    const int index = noeud ? noeud->data(0, kRoleConceptionClasse).toInt() - 1 : -1;
    if (index < 0 || noeud->data(0, kRoleConceptionRempli).toBool() || !m_ecole)
        return;
    noeud->setData(0, kRoleConceptionRempli, true);
    for (int i = 0; i < noeud->childCount(); ++i) {
        QTreeWidgetItem *ligne = noeud->child(i);
        if (TEleve *e = m_ecole->GetEleveById(ConceptionEleveDe(ligne)))
            RemplitLigneEleve(ligne, e);
    }
}

// Builds the site, level and grid nodes of the third tab. Only levels 1 to 6 are listed, which
// also keeps the index into the level names in range: level 3 reads entry 2, the third year.
void TFrmConceptionClasse::RemplitTriGrilles()
{
    TreeTriGrilles->clear();
    if (!m_ecoleParGrille)
        return;
    const bool plusieursSites = m_ecoleParGrille->IsMultiImplantation();
    QHash<QString, QTreeWidgetItem *> sites;
    QHash<QString, QTreeWidgetItem *> niveaux; // site + level
    // Finds or creates the node of a level, so a level without classes gets none. The key joins
    // site and level, such as "S1|3", because the same level can exist on several sites.
    auto niveau = [&](const QString &site, int n) {
        const QString cle = site + QLatin1Char('|') + QString::number(n);
        if (QTreeWidgetItem *deja = niveaux.value(cle))
            return deja;
        QTreeWidgetItem *parent = nullptr;
        if (plusieursSites) {
            parent = sites.value(site);
            if (!parent) {
                parent = new QTreeWidgetItem(TreeTriGrilles, {site});
                sites.insert(site, parent);
            }
        }
        const QString libelle = QString::fromUtf8(kConceptionNiveaux[n - 1]);
        auto *noeud = parent ? new QTreeWidgetItem(parent, {libelle}) : new QTreeWidgetItem(TreeTriGrilles, {libelle});
        niveaux.insert(cle, noeud);
        return noeud;
    };
    // The level is the outer loop so that the levels are created in ascending order under each
    // site, whatever the order of the classes.
    for (int n = 1; n <= 6; ++n)
        for (int c = 0; c < m_ecoleParGrille->NbClasses(); ++c) {
            TClasse *classe = m_ecoleParGrille->GetClasse(c);
            if (!classe || classe->Niveau != n)
                continue;
            auto *noeud = new QTreeWidgetItem(niveau(classe->CodeImplantation, n), {classe->GrilleCode});
            noeud->setData(0, kRoleConceptionClasse, c + 1);
        }
}

// Fills the grid nodes below an expanded level with their pupils and totals. Expanding a site or a
// grid node also ends up here, but their children carry no class position and are skipped.
void TFrmConceptionClasse::RemplitNiveau(QTreeWidgetItem *niveau)
{
    if (!niveau || !m_ecoleParGrille)
        return;
    const QString codesReligion = QStringLiteral("CPIOM");
    const QString codesLangue = QStringLiteral("AND");
    // Column of each counted letter: G F C P I O M A N D.
    const QString colonnes = QStringLiteral("GFCPIOMAND");
    for (int i = 0; i < niveau->childCount(); ++i) {
        QTreeWidgetItem *noeud = niveau->child(i);
        const int index = noeud->data(0, kRoleConceptionClasse).toInt() - 1;
        if (index < 0 || noeud->data(0, kRoleConceptionRempli).toBool())
            continue;
        noeud->setData(0, kRoleConceptionRempli, true);
        TClasse *classe = m_ecoleParGrille->GetClasse(index);
        if (!classe)
            continue;
        // One counter for each letter column, at the letter's position in the string above, so the
        // size has to match the ten letters.
        int comptes[10] = {};
        for (int s = 0; s < classe->NbEleves(); ++s) {
            TEleve *e = classe->GetEleve(s);
            auto *item = new QTreeWidgetItem(noeud, {e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM});
            item->setData(0, kRoleConceptionEleve, e->ELEVE_ID);
            const tEtudeEleve etude = e->GetEtude();
            // The empty test is needed because contains is true for an empty string. A SEXE_TYPE
            // other than "M" is counted under F.
            const QString lettres[] = {e->GetInfo().SEXE_TYPE == QLatin1String("M") ? QStringLiteral("G")
                                                                                     : QStringLiteral("F"),
                                       codesReligion.contains(etude.CODE_RELIGION) && !etude.CODE_RELIGION.isEmpty()
                                           ? etude.CODE_RELIGION
                                           : QString(),
                                       codesLangue.contains(etude.CODE_LANGUE) && !etude.CODE_LANGUE.isEmpty()
                                           ? etude.CODE_LANGUE
                                           : QString()};
            for (const QString &lettre : lettres) {
                // The ten letters are all different, so the position identifies one column: C is
                // at position 2 and goes to column 3, column 0 being the name. The length test
                // drops empty values and codes of several letters, which contains would accept
                // when they form a part of the string, such as "PI".
                const int k = lettre.size() == 1 ? int(colonnes.indexOf(lettre)) : -1;
                if (k < 0)
                    continue;
                item->setText(k + 1, lettre);
                ++comptes[k];
            }
        }
        // The grid's own row shows the totals, zeros included: with 12 pupils under G and 9 under
        // F it reads 12 and 9 in the first two letter columns.
        for (int k = 0; k < 10; ++k)
            noeud->setText(k + 1, QString::number(comptes[k]));
    }
}

// Loads the grids of a class code into the side list. The code is kept in m_classeChoisie because
// a double click on a grid later assigns this class together with the grid.
void TFrmConceptionClasse::RemplitGrilles(const QString &classeCode)
{
    m_descriptifs.clear();
    m_grilles = ConceptionLireCodes(
        QStringLiteral("SELECT GRILLE_CODE, DESCRIPTIF FROM GRILLE WHERE CLASSE_CODE = :sClasse ORDER BY GRILLE_CODE"),
        QStringLiteral("sClasse"), classeCode, &m_descriptifs);
    m_classeChoisie = classeCode;
    lvGrilles->clear();
    for (int i = 0; i < m_grilles.size(); ++i)
        new QTreeWidgetItem(lvGrilles, {m_grilles[i], m_descriptifs.value(i)});
}

// Reloads the two next-year schools after a write, then rebuilds the first tab. The group
// positions in the old rows refer to the old school, so the tree has to be rebuilt before any
// group is filled. The current-year tree is not touched, and its callers can go on using their
// row.
void TFrmConceptionClasse::ReconstruitAffichage()
{
    m_ecoleAffichage = std::make_unique<TEcole>(QStringLiteral("0"), m_anneeProchaine, QString(), false, TDateTime(),
                                                std::nullopt, false);
    m_ecoleSauvegarde = std::make_unique<TEcole>(QStringLiteral("0"), m_anneeProchaine, QString(), false,
                                                 TDateTime(), std::nullopt, false);
    // The groups the user had open stay open, refilled.
    auto cle = [](const QTreeWidgetItem *n) -> QString {
        return (n->parent() ? n->parent()->text(0) : QString()) + QLatin1Char('|') + n->text(0);
    };
    QSet<QString> ouverts;
    for (QTreeWidgetItemIterator it(TreeNewClasse); *it; ++it)
        if ((*it)->data(0, kRoleConceptionGroupe).toInt() && (*it)->isExpanded())
            ouverts.insert(cle(*it));
    RemplitProchaineAnnee();
    QList<QTreeWidgetItem *> aRouvrir; // filling them while walking the tree would upset the walk
    for (QTreeWidgetItemIterator it(TreeNewClasse); *it; ++it)
        if ((*it)->data(0, kRoleConceptionGroupe).toInt() && ouverts.contains(cle(*it)))
            aRouvrir << *it;
    for (QTreeWidgetItem *groupe : std::as_const(aRouvrir)) {
        if (groupe->parent())
            groupe->parent()->setExpanded(true);
        // Filled before it is opened: the expanded signal then finds the node marked and does
        // nothing more.
        RemplitGroupe(groupe);
        groupe->setExpanded(true);
    }
}

// Decides what a typed text becomes and returns whether it was accepted. The name and current grid
// columns are refused. A new year changes only the display, while the other columns are written at
// once and appear in the cell after the write succeeded.
bool TFrmConceptionClasse::TreeGrilleValidateEditText(QTreeWidgetItem *ligne, int colonne, const QString &texte)
{
    if (!ligne || colonne < 0 || colonne >= kColonnesConception)
        return false;
    if (!ConceptionEleveDe(ligne)) {
        // A class row holds no next-year choice.
        if (colonne > 0)
            ligne->setText(colonne, QString());
        return false;
    }
    const auto quelle = static_cast<TColonneConception>(colonne);
    if (quelle == TColonneConception::Libelle || quelle == TColonneConception::GrilleActuelle)
        return false;
    // Makes sure the row shows the recorded choices before the typed text is compared with them or
    // put beside them.
    RemplitClasseEnCours(ligne->parent());
    const QString refus = ConceptionRefusCellule(quelle, texte, m_codesClasses, m_grilles);
    if (!refus.isEmpty()) {
        ShowError(refus);
        return false;
    }
    // A new class makes the old grid meaningless, so the grid cell is emptied and the side list
    // offers the grids of that class. Nothing is written yet; the year goes along when another
    // cell of the row is accepted or a grid is double-clicked. Typing the same year again keeps
    // the grid.
    if (quelle == TColonneConception::Annee) {
        if (texte != ligne->text(colonne)) {
            ligne->setText(colonne, texte);
            ligne->setText(ConceptionColonne(TColonneConception::Grille), QString());
            RemplitGrilles(texte);
        }
        return true;
    }
    // The write comes first, so after a failure the cell still shows its former value.
    if (!EcritLigne(ligne, colonne, texte))
        return false;
    ligne->setText(colonne, texte);
    ReconstruitAffichage();
    return true;
}

// Writes a pupil's whole next-year choice, not just the changed cell, and returns false after
// showing the error if that fails. It does not change the edited cell; the caller does so on
// success.
bool TFrmConceptionClasse::EcritLigne(QTreeWidgetItem *ligne, int colonne, const QString &texte)
{
    if (!m_etudes)
        return false;
    // A row typed into before its class was expanded must not write blanks
    // over the pupil's choices.
    RemplitClasseEnCours(ligne->parent());
    // Gives the new text for the edited column and the displayed text for the others. If the first
    // language is changed to "N", CodeLangue is "N" while class, grid, religion and the other two
    // languages come from the row.
    auto cellule = [&](TColonneConception c) {
        return ConceptionColonne(c) == colonne ? texte : ligne->text(ConceptionColonne(c));
    };
    TChoixEtude choix;
    choix.EleveId = ConceptionEleveDe(ligne);
    choix.Nom = ligne->text(0);
    choix.ClasseCode = cellule(TColonneConception::Annee);
    choix.GrilleCode = cellule(TColonneConception::Grille);
    choix.CodeReligion = cellule(TColonneConception::Religion);
    choix.CodeLangue = cellule(TColonneConception::Langue1);
    choix.CodeLangue2 = cellule(TColonneConception::Langue2);
    choix.CodeLangue3 = cellule(TColonneConception::Langue3);
    // The design chooses no class letter: a pupil already placed in a class
    // of that code stays in it.
    if (TEleve *prochain = m_ecoleSauvegarde ? m_ecoleSauvegarde->GetEleveById(choix.EleveId) : nullptr)
        if (prochain->CLASSE_CODE == choix.ClasseCode)
            choix.SousClasse = prochain->SOUS_CLASSE;
    try {
        m_etudes->Ecrit(choix);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

// Gives the double-clicked grid, with the class it was listed for, to the current pupil of the
// tree. Without a current pupil row nothing happens.
void TFrmConceptionClasse::TreeGrilleDblClick(QTreeWidgetItem *grille)
{
    QTreeWidgetItem *ligne = TreeGrille->currentItem();
    if (!grille || !ConceptionEleveDe(ligne))
        return;
    const QString anciennneClasse = ligne->text(ConceptionColonne(TColonneConception::Annee));
    // EcritLigne reads the class from the row, so it has to be there before the call; the former
    // one is kept to be put back if the write fails.
    ligne->setText(ConceptionColonne(TColonneConception::Annee), m_classeChoisie);
    if (!EcritLigne(ligne, ConceptionColonne(TColonneConception::Grille), grille->text(0))) {
        ligne->setText(ConceptionColonne(TColonneConception::Annee), anciennneClasse);
        return;
    }
    ligne->setText(ConceptionColonne(TColonneConception::Grille), grille->text(0));
    ReconstruitAffichage();
    // Moves to the next visible row, so that a run of pupils can be given their grids by
    // successive double clicks. After the last row the selection stays where it is.
    if (QTreeWidgetItem *suivante = TreeGrille->itemBelow(ligne))
        TreeGrille->setCurrentItem(suivante);
}

// Builds the report on the selected group: index 0 gives the counts, any other index the list of
// pupils. A selected pupil stands for its group. Without a group it warns and returns null, which
// the caller must test.
std::unique_ptr<TRapportListe> TFrmConceptionClasse::PrepareRapport(int index)
{
    QTreeWidgetItem *groupe = TreeNewClasse->currentItem();
    if (groupe && ConceptionEleveDe(groupe))
        groupe = groupe->parent();
    // A site node is no group: its children are groups, not pupils.
    if (groupe && !groupe->data(0, kRoleConceptionGroupe).toInt())
        groupe = nullptr;
    if (!groupe || !m_ecoleAffichage) {
        ShowWarning(QStringLiteral("Veuillez sélectionner une classe"));
        return nullptr;
    }
    // The report reads its rows from the tree, so a group that was never opened is filled first;
    // otherwise it would print empty.
    RemplitGroupe(groupe);
    groupe->setExpanded(true);
    const QString libelleGroupe = groupe->text(0);
    m_listeRapport->clear();
    if (index == 0) {
        m_listeRapport->setHeaderLabels({QStringLiteral(" "), libelleGroupe});
        m_listeRapport->setColumnWidth(0, 250);
        m_listeRapport->setColumnWidth(1, 100);
        QList<TEleveConception> eleves;
        for (int i = 0; i < groupe->childCount(); ++i) {
            QTreeWidgetItem *ligne = groupe->child(i);
            TEleve *e = m_ecoleAffichage->GetEleveById(ConceptionEleveDe(ligne));
            if (!e)
                continue;
            // The grid's description is preferred, and a blank one is replaced by the grid code so
            // that the pupil is still counted under a readable entry.
            const tEtudeEleve etude = e->GetEtude();
            eleves.append({e->GetInfo().SEXE_TYPE, ligne->text(4), ligne->text(5), ligne->text(6), ligne->text(7),
                           etude.DESCRIPTIF.trimmed().isEmpty() ? e->GRILLE_CODE : etude.DESCRIPTIF});
        }
        for (const auto &l : ConceptionComptage(eleves))
            new QTreeWidgetItem(m_listeRapport, {l.first, l.second});
    } else {
        m_listeRapport->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Grille"),
                                           QStringLiteral("R/M"), QStringLiteral("LM1"), QStringLiteral("LM2"),
                                           QStringLiteral("LM3")});
        const int largeurs[] = {200, 240, 50, 50, 50, 50};
        for (int c = 0; c < 6; ++c)
            m_listeRapport->setColumnWidth(c, largeurs[c]);
        for (int i = 0; i < groupe->childCount(); ++i) {
            QTreeWidgetItem *ligne = groupe->child(i);
            TEleve *e = m_ecoleAffichage->GetEleveById(ConceptionEleveDe(ligne));
            // Starts from the grid code in the row, which remains when the pupil is not found or
            // the description is blank.
            QString grille = ligne->text(3);
            if (e) {
                const QString descriptif = e->GetEtude().DESCRIPTIF;
                if (!descriptif.trimmed().isEmpty())
                    grille = descriptif;
            }
            new QTreeWidgetItem(m_listeRapport, {ligne->text(0), grille, ligne->text(4), ligne->text(5),
                                                   ligne->text(6), ligne->text(7)});
        }
    }
    const QString titre = QStringLiteral("Prévision des classes pour l'année Scolaire ") +
                          (m_ecoleSauvegarde ? m_ecoleSauvegarde->GetLibelleAnneeScolaire() : QString());
    auto rapport = std::make_unique<TRapportListe>(titre, ConceptionModele(titre), m_donneesRapport);
    rapport->SetColumnsFromListView(m_listeRapport);
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    rapport->SetVariable(QStringLiteral("NomRapportSSTitre"), libelleGroupe);
    // Read once so that date and time belong to the same moment; two readings around midnight
    // could disagree.
    const TDateTime maintenant = Clock::Now();
    rapport->SetVariable(QStringLiteral("DateHeure"),
                         FormatDateShort(maintenant) + QLatin1Char(' ') + FormatTimeShort(maintenant));
    return rapport;
}

// Answers a print request with the titles of the available reports. Their order matters, because
// PrepareRapport takes 0 for the counts and the following position for the list.
void TFrmConceptionClasse::OffreImpression()
{
    TPrintOfferMessage offre;
    offre.Reports = {QStringLiteral("Liste de comptabilisation des élèves"),
                     QStringLiteral("Liste des élèves triée par critère")};
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmConceptionClasse::Imprime(int index)
{
    // The report object is held here and released once ShowReport has returned.
    if (std::unique_ptr<TRapportListe> rapport = PrepareRapport(index))
        rapport->ShowReport();
}

// Handles the two steps of printing: MSG_IMPRESSION makes the form offer its reports, and the
// choice message brings back the position to print. Other events go to the base class.
void TFrmConceptionClasse::customEvent(QEvent *event)
{
    if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event)) {
        Imprime(choix->ReportIndex);
        return;
    }
    switch (static_cast<int>(event->type())) {
    case MSG_IMPRESSION:
        OffreImpression();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

namespace {

// Docks the form, or finds the one already docked, and turns to the requested tab. Only a new form
// gets the school and loads its data, in that order, so calling the command again keeps the open
// nodes and typed cells.
void ConceptionDocke(TFrmMain &main, bool statistiques)
{
    // Already docked, the window only turns to the asked tab.
    const bool nouvelle = main.DockModuleForm([](QWidget *parent) { return new TFrmConceptionClasse(parent); }, 0);
    auto *form = qobject_cast<TFrmConceptionClasse *>(main.DockedForm());
    if (!form)
        return;
    if (nouvelle) {
        form->SetEcole(main.Ecole());
        form->FormShow();
    }
    form->pgConception->setCurrentWidget(statistiques ? form->tsTriGrilles : form->tsProchaineAnnee);
    form->show();
}

} // namespace

// Registers two commands of the same module that open the same form and differ only in the tab
// displayed: the next-year groups for the first, the counts by grid for the second.
void RegisterConceptionClasseCommands()
{
    const int module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    TModuleCommand conception;
    conception.Module = module;
    conception.ObjectName = QStringLiteral("mnuConceptionClasses");
    conception.Caption = QStringLiteral("Conception des classes");
    conception.Action = [](TFrmMain &main) { ConceptionDocke(main, false); };
    RegisterModuleCommand(std::move(conception));

    TModuleCommand statistiques;
    statistiques.Module = module;
    statistiques.ObjectName = QStringLiteral("mnuStatistiquesConceptionClasses");
    statistiques.Caption = QStringLiteral("Statistiques de la conception des classes");
    statistiques.Action = [](TFrmMain &main) { ConceptionDocke(main, true); };
    RegisterModuleCommand(std::move(statistiques));
}
