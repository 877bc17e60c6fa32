/*
 * Lets the user spread the pupils of a study year over classes, with counts beside them and two
 * printed reports. The pupils, classes and counts come from TCompositionClasses; the trees are
 * views rebuilt or trimmed after a successful change. Initialise creates the school and the
 * composition, FormShow lists the study years, and picking one fills the window. Ticked pupils
 * then go into or out of a class through Place, by the ids stored on their nodes. Printing runs by
 * events: a request is answered with the report names, and the choice that comes back builds and
 * shows the report.
 */
#include "organisation/ui/Frm_ClasseBuilder.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/DocumentLayout.h"
#include "documents/ReportFields.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/CompositionClasses.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Group headings carry no data under this role, which is how the code tells them from pupils.
constexpr int kRoleEleveBuilder = Qt::UserRole + 1; // ELEVE_ID of a pupil node

const QString kTitreComposition = QStringLiteral("Composition des classes");
const QString kTitreStatAnnee = QStringLiteral("Statistiques générales de l'année d'étude");

// The columns of the pupil tree and of the class detail.
enum ColonneEleveBuilder { ceNom, ceClasse, ceGrille, ceSexe, ceReligion, ceLM1, ceLM2, ceLM3 };
// The detail tree has no class column, so the numbers differ: the grid is column 2 above and 1
// here. Both enums must follow the order of the titles given in the constructor.
enum ColonneDetailBuilder { cdNom, cdGrille, cdSexe, cdReligion, cdLM1, cdLM2, cdLM3 };

// largeurs may be shorter than titres; columns beyond it keep the default width. Turning off the
// edit triggers stops the texts from being typed over but leaves the check boxes working.
QTreeWidget *ArbreBuilder(QWidget *parent, const QString &nom, const QStringList &titres,
                          const QList<int> &largeurs, bool entete)
{
    auto *arbre = new QTreeWidget(parent);
    arbre->setObjectName(nom);
    arbre->setColumnCount(int(titres.size()));
    arbre->setHeaderLabels(titres);
    arbre->setHeaderHidden(!entete);
    for (int i = 0; i < largeurs.size(); ++i)
        arbre->setColumnWidth(i, largeurs[i]);
    arbre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return arbre;
}

// A negative valeur leaves the second column blank, as the headings do with -1; a count of 0 is
// shown as 0.
QTreeWidgetItem *NoeudStatBuilder(QTreeWidget *arbre, QTreeWidgetItem *parent, const QString &texte, int valeur,
                                  bool gras)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(arbre);
    item->setText(0, texte);
    if (valeur >= 0)
        item->setText(1, QString::number(valeur));
    if (gras) {
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
        item->setFont(1, f);
    }
    return item;
}

// Page header of the year statistics: school and year, title, study year.
QString EnteteBuilder()
{
    // The bracketed names are filled at print time; PrepareImpression sets NomEcole, AnneeScolaire
    // and NomRapportSSTitre on the report. The school and year memos share the top line: 440 + 244
    // makes the 684 that the other views span.
    return QStringLiteral(
        R"({"type": "pageHeader", "name": "Entete", "height": 70, "views": [
        {"type": "memo", "name": "Ecole", "x": 0, "y": 0, "width": 440, "height": 18, "font": {"family": "Liberation Sans", "size": 11, "bold": true}, "text": "[NomEcole]"},
        {"type": "memo", "name": "Annee", "x": 440, "y": 0, "width": 244, "height": 18, "align": "right", "font": {"family": "Liberation Sans", "size": 10, "bold": true}, "text": "Année scolaire [AnneeScolaire]"},
        {"type": "line", "name": "Filet", "x": 0, "y": 21, "width": 684, "height": 0, "lineWidth": 1},
        {"type": "memo", "name": "Titre", "x": 0, "y": 26, "width": 684, "height": 22, "align": "center", "font": {"family": "Liberation Sans", "size": 14, "bold": true}, "text": "[NomRapport]"},
        {"type": "memo", "name": "SousTitre", "x": 0, "y": 48, "width": 684, "height": 18, "align": "center", "font": {"family": "Liberation Sans", "size": 11}, "text": "[NomRapportSSTitre]"}]})");
}

QString PiedBuilder()
{
    return QStringLiteral(
        R"({"type": "pageFooter", "name": "Pied", "height": 24, "views": [
        {"type": "memo", "name": "NumeroPage", "x": 0, "y": 6, "width": 684, "height": 16, "align": "right", "font": {"family": "Liberation Sans", "size": 8}, "text": "Page [PAGE#] / [TOTALPAGES]"}]})");
}

// bandes lands between the brackets of a JSON array, so callers write the commas between bands
// themselves. Both texts go in unescaped, so titre must hold no quote or backslash. arg() with two
// strings replaces both markers in one pass, so a %1 inside the bands would not be taken for the
// title.
QByteArray PageBuilder(const QString &titre, const QString &bandes)
{
    return QStringLiteral(R"({"title": "%1", "pages": [{"paper": "A4", "orientation": "portrait",
        "margins": {"left": 36, "top": 36, "right": 36, "bottom": 36}, "bands": [%2]}]})")
        .arg(titre, bandes)
        .toUtf8();
}

// The class list: the class as master, its pupils as ruled rows.
QByteArray ModeleListeClasse(int numero)
{
    // Numbers the data sets, MasterDataSet1 and DetailDataSet1 for 1; it has to be the number
    // given to CreateNumbered with this template. The bracketed column fields must match the names
    // PrepareImpression adds to each pupil.
    const QString n = QString::number(numero);
    TDocumentLayout d(QStringLiteral("ListeClasse"), kTitreComposition);
    TLetterhead entete;
    entete.Nom = QStringLiteral("[NomEcole]");
    entete.Logo = false;
    d.List(entete, QStringLiteral("Année scolaire [AnneeScolaire]"));
    d.Subtitle(QStringLiteral("[NomRapportSSTitre]"));
    d.Table(QStringLiteral("MasterDataSet") + n, QStringLiteral("Classe : [NomClasse]"),
            QStringLiteral("DetailDataSet") + n,
            {{QStringLiteral("Nom"), QStringLiteral("[NomEleve]"), 50},
             {QStringLiteral("Prénom"), QStringLiteral("[PrenomEleve]"), 45},
             {QStringLiteral("Sexe"), QStringLiteral("[Sexe]"), 14},
             {QStringLiteral("R/M"), QStringLiteral("[Religion]"), 14},
             {QStringLiteral("LM1"), QStringLiteral("[LM1]"), 14},
             {QStringLiteral("LM2"), QStringLiteral("[LM2]"), 14},
             {QStringLiteral("LM3"), QStringLiteral("[LM3]"), 14},
             {QStringLiteral("Grille"), QStringLiteral("[Grille]"), 25}},
            7);
    return SchoolOrBuiltInTemplate(QStringLiteral("ListeClasse"), d.Json());
}

// The class statistics: one line a record; the titles in bold.
QByteArray ModeleStatClasse(int numero)
{
    // A record carries its text as either TITRE or LIGNE, and both memos sit in the same band with
    // hideWhenEmpty, so one band prints headings and plain lines. The marker in the data set name
    // is filled by arg() after the footer is appended, so the footer must not contain a marker of
    // its own.
    return PageBuilder(QStringLiteral("Liste des classes"),
                       QString(QStringLiteral(R"({"type": "title", "name": "Titre", "height": 30, "views": [
        {"type": "memo", "name": "Statistiques", "x": 0, "y": 0, "width": 684, "height": 24, "font": {"family": "Liberation Sans", "size": 14, "bold": true}, "text": "Statistiques"}]},
        {"type": "masterData", "name": "Ligne", "dataset": "MasterDataSet%1", "height": 18, "views": [
        {"type": "memo", "name": "Titre", "x": 0, "y": 0, "width": 300, "height": 16, "hideWhenEmpty": true, "font": {"family": "Liberation Sans", "size": 11, "bold": true, "underline": true}, "text": "[TITRE]"},
        {"type": "memo", "name": "Donnee", "x": 20, "y": 0, "width": 280, "height": 16, "hideWhenEmpty": true, "text": "[LIGNE]"},
        {"type": "memo", "name": "Valeur", "x": 300, "y": 0, "width": 80, "height": 16, "align": "right", "text": "[VALEUR]"}]}, )") +
                               PiedBuilder())
                           .arg(numero));
}

// The year statistics: the sections as masters, their pairs as details.
QByteArray ModeleStatAnnee()
{
    // DONNEE1 and VALEUR1 are the right half of a pair and hide when a section ends on an odd
    // value. The data sets bear no number here because this report is built without one and
    // printed alone.
    return PageBuilder(kTitreStatAnnee, EnteteBuilder() + QStringLiteral(R"(,
        {"type": "masterData", "name": "Section", "dataset": "MasterDataSet", "height": 24, "views": [
        {"type": "memo", "name": "NomSection", "x": 0, "y": 4, "width": 684, "height": 18, "font": {"family": "Liberation Sans", "size": 12, "bold": true}, "text": "[NomSection]"}]},
        {"type": "detailData", "name": "Paire", "dataset": "DetailDataSet", "height": 18, "views": [
        {"type": "memo", "name": "Donnee", "x": 20, "y": 0, "width": 250, "height": 16, "text": "[DONNEE]"},
        {"type": "memo", "name": "Valeur", "x": 270, "y": 0, "width": 80, "height": 16, "align": "right", "text": "[VALEUR]"},
        {"type": "memo", "name": "Donnee1", "x": 370, "y": 0, "width": 230, "height": 16, "hideWhenEmpty": true, "text": "[DONNEE1]"},
        {"type": "memo", "name": "Valeur1", "x": 600, "y": 0, "width": 80, "height": 16, "align": "right", "hideWhenEmpty": true, "text": "[VALEUR1]"}]}, )") + PiedBuilder());
}

void LigneStatBuilder(QTreeWidget *arbre, const QString &donnee, const QString &valeur, bool titre)
{
    QStringList champs;
    AddReportField(champs, QStringLiteral("DONNEE"), donnee);
    AddReportField(champs, QStringLiteral("VALEUR"), valeur);
    // The field name chooses the style: ModeleStatClasse prints TITRE bold and underlined, LIGNE
    // indented and plain.
    AddReportField(champs, titre ? QStringLiteral("TITRE") : QStringLiteral("LIGNE"), donnee);
    AddReportItem(arbre, nullptr, donnee, champs);
}

} // namespace

// Builds the widgets and connections; nothing is loaded, and until Initialise has run the slots
// that need m_composition return early. The left side is a splitter with the pupils above the
// classes, the right side a column of fixed width for the study year and its totals.
TFrmClasseBuilder::TFrmClasseBuilder(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmClasseBuilder"));
    resize(862, 606);

    // Right: the study year and its statistics.
    auto *droite = new QWidget(this);
    auto *layoutDroite = new QVBoxLayout(droite);
    layoutDroite->setContentsMargins(4, 4, 4, 4);
    layoutDroite->addWidget(new QLabel(QStringLiteral("Année d'étude:"), droite));
    cmbAnneeEtude = new QComboBox(droite);
    cmbAnneeEtude->setObjectName(QStringLiteral("cmbAnneeEtude"));
    layoutDroite->addWidget(cmbAnneeEtude);
    pgStatistiques = new QTabWidget(droite);
    pgStatistiques->setObjectName(QStringLiteral("pgStatistiques"));
    TreeStatAnnee = ArbreBuilder(pgStatistiques, QStringLiteral("TreeStatAnnee"), {QString(), QString()}, {160, 50},
                                 false);
    pgStatistiques->addTab(TreeStatAnnee, QStringLiteral("Statistique de l'année d'étude"));
    layoutDroite->addWidget(pgStatistiques, 1);
    droite->setFixedWidth(240);

    // Top left: the tool bar, the pupils and the status line.
    auto *haut = new QWidget(this);
    auto *layoutHaut = new QVBoxLayout(haut);
    layoutHaut->setContentsMargins(0, 0, 0, 0);
    auto *outils = new QHBoxLayout;
    // b is a reference to the member pointer, so the call itself sets the member.
    auto bouton = [&](QPushButton *&b, const char *nom, const QString &texte) {
        b = new QPushButton(texte, haut);
        b->setObjectName(QLatin1String(nom));
        outils->addWidget(b);
    };
    bouton(BitBtn4, "BitBtn4", QStringLiteral("Supprimer de la classe actuelle"));
    bouton(BitBtn3, "BitBtn3", QStringLiteral("Ajouter à la classe actuelle"));
    bouton(BitBtn1, "BitBtn1", QStringLiteral("Créer une classe"));
    bouton(BitBtn2, "BitBtn2", QStringLiteral("Trier la liste"));
    outils->addStretch(1);
    layoutHaut->addLayout(outils);

    mnuTri = new QMenu(QStringLiteral("Trier la liste par"), this);
    mnuTri->setObjectName(QStringLiteral("mnuTri"));
    // The group is exclusive: checking one sort unchecks the others, which TriCoche relies on.
    auto *groupe = new QActionGroup(mnuTri);
    auto action = [&](QAction *&a, const char *nom, const QString &texte) {
        a = mnuTri->addAction(texte);
        a->setObjectName(QLatin1String(nom));
        a->setCheckable(true);
        groupe->addAction(a);
    };
    action(mnuEleve, "mnuEleve", QStringLiteral("Nom et prénom"));
    action(mnuGrille, "mnuGrille", QStringLiteral("Choix de grille"));
    action(mnuReligion, "mnuReligion", QStringLiteral("Choix philosophique"));
    action(mnuLangue, "mnuLangue", QStringLiteral("Choix de langue"));
    action(mnuSexe, "mnuSexe", QStringLiteral("Sexe"));
    mnuEleve->setChecked(true);

    TreeListeEleve = ArbreBuilder(haut, QStringLiteral("TreeListeEleve"),
                                  {QString(), QStringLiteral("Classe"), QStringLiteral("Grille"), QStringLiteral("Sexe"),
                                   QStringLiteral("R/M"), QStringLiteral("LM1"), QStringLiteral("LM2"),
                                   QStringLiteral("LM3")},
                                  {250, 100, 70, 30, 30, 30, 30, 30}, true);
    layoutHaut->addWidget(TreeListeEleve, 1);
    lblStatut = new QLabel(haut);
    lblStatut->setObjectName(QStringLiteral("lblStatut"));
    lblStatut->setFrameShape(QFrame::StyledPanel);
    layoutHaut->addWidget(lblStatut);

    // Bottom left: the classes, the class detail and its statistics.
    pnlClasses = new QWidget(this);
    pnlClasses->setObjectName(QStringLiteral("pnlClasses"));
    auto *layoutBas = new QHBoxLayout(pnlClasses);
    layoutBas->setContentsMargins(0, 0, 0, 0);
    // Stacks a title label over contenu and hands the label back through titre, because the class
    // detail and statistics titles change with the selection.
    auto colonne = [&](QLabel *&titre, const QString &texte, QWidget *contenu, int etirement) {
        auto *bloc = new QVBoxLayout;
        titre = new QLabel(texte, pnlClasses);
        bloc->addWidget(titre);
        bloc->addWidget(contenu, 1);
        layoutBas->addLayout(bloc, etirement);
    };
    QLabel *titreClasses = nullptr;
    TreeClasse = ArbreBuilder(pnlClasses, QStringLiteral("TreeClasse"), {QStringLiteral("Classes")}, {120}, true);
    colonne(titreClasses, QStringLiteral("Classes"), TreeClasse, 1);
    TreeClasse->setHeaderHidden(true);
    TreeDetailClasse = ArbreBuilder(pnlClasses, QStringLiteral("TreeDetailClasse"),
                                    {QString(), QStringLiteral("Grille"), QStringLiteral("Sexe"), QStringLiteral("R/M"),
                                     QStringLiteral("LM1"), QStringLiteral("LM2"), QStringLiteral("LM3")},
                                    {180, 70, 30, 30, 30, 30, 30}, true);
    colonne(lblDetailClasse, QString(), TreeDetailClasse, 3);
    lblDetailClasse->setObjectName(QStringLiteral("lblDetailClasse"));
    TreeStatClasse = ArbreBuilder(pnlClasses, QStringLiteral("TreeStatClasse"), {QString(), QString()}, {130, 40}, false);
    colonne(lblStatClasse, QString(), TreeStatClasse, 2);
    lblStatClasse->setObjectName(QStringLiteral("lblStatClasse"));
    // Nothing to show until a study year has been picked; cmbAnneeEtudeClick reveals the panel.
    pnlClasses->setVisible(false);

    auto *gauche = new QSplitter(Qt::Vertical, this);
    gauche->addWidget(haut);
    gauche->addWidget(pnlClasses);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gauche, 1);
    layout->addWidget(droite);

    // activated reports the user's own picks, so FormShow can refill the combo without loading a
    // year, and picking the same year again reloads it.
    connect(cmbAnneeEtude, &QComboBox::activated, this, &TFrmClasseBuilder::cmbAnneeEtudeClick);
    connect(mnuEleve, &QAction::triggered, this, &TFrmClasseBuilder::mnuEleveClick);
    connect(mnuGrille, &QAction::triggered, this, &TFrmClasseBuilder::mnuGrilleClick);
    connect(mnuReligion, &QAction::triggered, this, &TFrmClasseBuilder::mnuReligionClick);
    connect(mnuLangue, &QAction::triggered, this, &TFrmClasseBuilder::mnuLangueClick);
    connect(mnuSexe, &QAction::triggered, this, &TFrmClasseBuilder::mnuSexeClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmClasseBuilder::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmClasseBuilder::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmClasseBuilder::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrmClasseBuilder::BitBtn4Click);
    // itemChanged fires for texts and data as well as ticks, which is why code that fills this
    // tree blocks its signals.
    connect(TreeListeEleve, &QTreeWidget::itemChanged, this, &TFrmClasseBuilder::TreeListeEleveCheckClick);
    connect(TreeClasse, &QTreeWidget::itemSelectionChanged, this, &TFrmClasseBuilder::TreeClasseClick);
}

TFrmClasseBuilder::~TFrmClasseBuilder() = default;

// The caller's school is not used: the work is done on a separate one built for the year after
// GlobalParams.ANNEE, for instance 2025 when ANNEE is 2024.
void TFrmClasseBuilder::Initialise(TEcole *)
{
    // The composition was built on the old school, so it goes before m_ecole is replaced.
    m_composition.reset();
    m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE + 1, QString(), false, TDateTime(),
                                       std::nullopt, false);
    m_composition = std::make_unique<TCompositionClasses>(*m_ecole);
}

void TFrmClasseBuilder::FormShow()
{
    cmbAnneeEtude->clear();
    if (m_composition)
        cmbAnneeEtude->addItems(m_composition->AnneesEtude());
    // addItems selects the first year in an empty combo; -1 leaves the choice to the user.
    cmbAnneeEtude->setCurrentIndex(-1);
}

void TFrmClasseBuilder::closeEvent(QCloseEvent *event)
{
    // Same order as in Initialise: the composition goes before the school it was built on. Slots
    // that run later find m_composition null and leave the data alone.
    m_composition.reset();
    m_ecole.reset();
    QWidget::closeEvent(event);
}

// Gives an empty text for 0, the singular for 1 and the plural from 2 on, so 3 reads "3 élèves
// sélectionnés".
QString TFrmClasseBuilder::TexteStatut(int coches)
{
    if (coches <= 0)
        return QString();
    if (coches == 1)
        return QStringLiteral("1 élève sélectionné");
    return QString::number(coches) + QStringLiteral(" élèves sélectionnés");
}

// Empties the views first, then loads the year, then refills: if ChoisitAnnee throws, the window
// shows no pupils rather than those of the previous year under the new name.
void TFrmClasseBuilder::cmbAnneeEtudeClick()
{
    if (!m_composition || cmbAnneeEtude->currentIndex() < 0)
        return;
    {
        // Clearing drops the selection, which would otherwise run TreeClasseClick in the middle of
        // the reset.
        const QSignalBlocker bloque(TreeClasse);
        TreeListeEleve->clear();
        TreeStatAnnee->clear();
        TreeClasse->clear();
        TreeDetailClasse->clear();
        TreeStatClasse->clear();
    }
    lblStatut->clear();
    lblDetailClasse->clear();
    lblStatClasse->clear();
    try {
        m_composition->ChoisitAnnee(cmbAnneeEtude->currentText());
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    {
        const QSignalBlocker bloque(TreeClasse);
        for (const QString &nom : m_composition->Classes())
            new QTreeWidgetItem(TreeClasse, {nom});
    }
    // Called as a method, so a new year starts in the name view whatever sort was checked before.
    mnuEleveClick();
    // An empty letter asks for the totals of the whole study year.
    RemplitStatistiques(TreeStatAnnee, QString(), false);
    pnlClasses->setVisible(true);
}

// Reads the checked entry of the exclusive menu group, so the list can be rebuilt under the sort
// in use; by name is the fallback.
TFrmClasseBuilder::Tri TFrmClasseBuilder::TriCoche() const
{
    if (mnuGrille->isChecked())
        return Tri::Grille;
    if (mnuReligion->isChecked())
        return Tri::Religion;
    if (mnuLangue->isChecked())
        return Tri::Langue;
    if (mnuSexe->isChecked())
        return Tri::Sexe;
    return Tri::Nom;
}

void TFrmClasseBuilder::mnuEleveClick()
{
    RemplitEleves(Tri::Nom);
    // Needed when cmbAnneeEtudeClick calls this directly; a click in the menu has already checked
    // the entry.
    mnuEleve->setChecked(true);
}

void TFrmClasseBuilder::mnuGrilleClick()
{
    RemplitEleves(Tri::Grille);
    mnuGrille->setChecked(true);
}

void TFrmClasseBuilder::mnuReligionClick()
{
    RemplitEleves(Tri::Religion);
    mnuReligion->setChecked(true);
}

void TFrmClasseBuilder::mnuLangueClick()
{
    RemplitEleves(Tri::Langue);
    mnuLangue->setChecked(true);
}

void TFrmClasseBuilder::mnuSexeClick()
{
    RemplitEleves(Tri::Sexe);
    mnuSexe->setChecked(true);
}

// Rebuilds the pupil tree from the composition, flat for Tri::Nom and under one heading per value
// for the other sorts. Pupils already placed in a class are left out, so the tree shows who
// remains. Ticks are lost, as the nodes are new, hence the cleared status line.
void TFrmClasseBuilder::RemplitEleves(Tri tri)
{
    // Filling sets texts and check states; unblocked, each would trigger a recount of the whole
    // tree.
    const QSignalBlocker bloque(TreeListeEleve);
    TreeListeEleve->clear();
    lblStatut->clear();
    if (!m_composition)
        return;
    QHash<QString, QTreeWidgetItem *> groupes;
    auto groupe = [&](const QString &texte) {
        // operator[] inserts a null pointer for a new key; writing through the reference stores
        // the heading in the hash for the next pupil with that value.
        QTreeWidgetItem *&g = groupes[texte];
        if (!g) {
            g = new QTreeWidgetItem(TreeListeEleve, {texte});
            // With auto-tristate, ticking a heading ticks its pupils, and the heading shows a
            // partial mark when some are ticked.
            g->setFlags(g->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            g->setCheckState(0, Qt::Unchecked);
        }
        return g;
    };
    auto noeud = [&](QTreeWidgetItem *parent, const TEleveComposition &e) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeListeEleve);
        item->setText(ceNom, e.Nom);
        item->setText(ceClasse, e.ClasseCode);
        item->setText(ceGrille, e.GrilleCode);
        item->setText(ceSexe, e.Sexe);
        item->setText(ceReligion, e.Religion);
        item->setText(ceLM1, e.Langue1);
        item->setText(ceLM2, e.Langue2);
        item->setText(ceLM3, e.Langue3);
        // The id is what BitBtn3Click reads back; the visible name need not be unique.
        item->setData(0, kRoleEleveBuilder, e.EleveId);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    };
    for (const TEleveComposition &e : m_composition->Eleves()) {
        // A filled SousClasse means the pupil already sits in a class and appears in the class
        // detail instead.
        if (!e.SousClasse.isEmpty())
            continue;
        switch (tri) {
        case Tri::Nom:
            noeud(nullptr, e);
            break;
        case Tri::Grille:
            noeud(groupe(e.GrilleCode), e);
            break;
        case Tri::Religion:
            noeud(groupe(e.Religion), e);
            break;
        case Tri::Sexe:
            noeud(groupe(e.Sexe), e);
            break;
        case Tri::Langue:
            // A pupil can stand under several headings: with Langue1 NE, Langue2 EN and no third,
            // one node goes under "LM1 : NE" and another under "LM2 : EN". The first language has
            // no test, so an empty one gives the heading "LM1 : ".
            noeud(groupe(QStringLiteral("LM1 : ") + e.Langue1), e);
            if (!e.Langue2.isEmpty())
                noeud(groupe(QStringLiteral("LM2 : ") + e.Langue2), e);
            if (!e.Langue3.isEmpty())
                noeud(groupe(QStringLiteral("LM3 : ") + e.Langue3), e);
            break;
        }
    }
    TreeListeEleve->sortItems(ceGrille, Qt::AscendingOrder);
    TreeListeEleve->expandAll();
    if (TreeListeEleve->topLevelItemCount() > 0)
        TreeListeEleve->setCurrentItem(TreeListeEleve->topLevelItem(0));
}

// Counts leaves, because a ticked heading mirrors its pupils: three ticked pupils under a ticked
// heading give 3, not 4.
void TFrmClasseBuilder::TreeListeEleveCheckClick()
{
    int coches = 0;
    for (QTreeWidgetItemIterator it(TreeListeEleve); *it; ++it)
        if ((*it)->childCount() == 0 && (*it)->checkState(0) == Qt::Checked)
            ++coches;
    lblStatut->setText(TexteStatut(coches));
}

// Fills either statistics tree: an empty lettre takes the totals of the study year, otherwise
// those of that class. toutOuvert expands all sections; without it the pupil counts alone are
// open.
void TFrmClasseBuilder::RemplitStatistiques(QTreeWidget *arbre, const QString &lettre, bool toutOuvert)
{
    arbre->clear();
    if (!m_composition)
        return;
    const TComptesComposition comptes =
        lettre.isEmpty() ? m_composition->ComptesAnnee() : m_composition->ComptesClasse(lettre);
    QTreeWidgetItem *eleves = NoeudStatBuilder(arbre, nullptr, QStringLiteral("Eleves"), -1, true);
    NoeudStatBuilder(arbre, eleves, QStringLiteral("Filles"), comptes.Filles, false);
    NoeudStatBuilder(arbre, eleves, QStringLiteral("Garçons"), comptes.Garcons, false);
    NoeudStatBuilder(arbre, eleves, QStringLiteral("Total"), comptes.Total(), true);
    const struct
    {
        const char16_t *titre;
        const QStringList &valeurs;
        const QHash<QString, int> &nombres;
    } blocs[] = {
        {u"Grille", m_composition->ValeursGrilles(), comptes.Grilles},
        {u"Religion", m_composition->ValeursReligions(), comptes.Religions},
        {u"Langue", m_composition->ValeursLangues(), comptes.Langues},
    };
    for (const auto &b : blocs) {
        QTreeWidgetItem *n = NoeudStatBuilder(arbre, nullptr, QString::fromUtf16(b.titre), -1, true);
        // The rows come from the composition's value lists, not from the counts, so a value
        // without pupils in the class still shows; value() returns 0 for it.
        for (const QString &v : b.valeurs)
            NoeudStatBuilder(arbre, n, v, b.nombres.value(v), false);
    }
    if (toutOuvert)
        arbre->expandAll();
    else
        eleves->setExpanded(true);
}

// Translates the selected name into the letter the composition works with. The result is empty
// when nothing is selected, and BitBtn3Click refuses on that.
QString TFrmClasseBuilder::LettreSelectionnee() const
{
    const QList<QTreeWidgetItem *> choisies = TreeClasse->selectedItems();
    if (choisies.isEmpty() || !m_composition)
        return QString();
    return m_composition->LettreClasse(choisies.first()->text(0));
}

// Kept as a flat list, which BitBtn4Click counts on when it walks the top-level items. No signal
// blocker is needed since nothing here listens to this tree's itemChanged.
void TFrmClasseBuilder::RemplitDetailClasse(const QString &lettre)
{
    TreeDetailClasse->clear();
    if (!m_composition)
        return;
    for (const TEleveComposition *e : m_composition->ElevesClasse(lettre)) {
        auto *item = new QTreeWidgetItem(TreeDetailClasse);
        item->setText(cdNom, e->Nom);
        item->setText(cdGrille, e->GrilleCode);
        item->setText(cdSexe, e->Sexe);
        item->setText(cdReligion, e->Religion);
        item->setText(cdLM1, e->Langue1);
        item->setText(cdLM2, e->Langue2);
        item->setText(cdLM3, e->Langue3);
        item->setData(0, kRoleEleveBuilder, e->EleveId);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
}

// Refreshes the class detail and its statistics from the selection. It also serves as a plain
// refresh after BitBtn4Click, when the selection itself has not changed.
void TFrmClasseBuilder::TreeClasseClick()
{
    const QList<QTreeWidgetItem *> choisies = TreeClasse->selectedItems();
    if (choisies.isEmpty()) {
        lblDetailClasse->clear();
        lblStatClasse->clear();
        TreeDetailClasse->clear();
        TreeStatClasse->clear();
        return;
    }
    const QString nom = choisies.first()->text(0);
    lblDetailClasse->setText(nom);
    lblStatClasse->setText(nom);
    const QString lettre = LettreSelectionnee();
    RemplitDetailClasse(lettre);
    RemplitStatistiques(TreeStatClasse, lettre, true);
}

void TFrmClasseBuilder::BitBtn2Click()
{
    mnuTri->popup(BitBtn2->mapToGlobal(QPoint(0, BitBtn2->height())));
}

void TFrmClasseBuilder::BitBtn1Click()
{
    if (!m_composition)
        return;
    // Asks again until the answer is usable or the user cancels: abc, 0 and -3 bring the warning
    // and a fresh dialog showing 20, while 25 with spaces around it passes thanks to trimmed().
    for (;;) {
        QInputDialog question(this);
        question.setObjectName(QStringLiteral("dlgCreationClasses"));
        question.setInputMode(QInputDialog::TextInput);
        question.setWindowTitle(QStringLiteral("Création des classes"));
        question.setLabelText(QStringLiteral("Veuillez entrer le nombre maximal d'élève par classe"));
        question.setTextValue(QStringLiteral("20"));
        if (ShowModal(question) != QDialog::Accepted)
            return;
        bool nombre = false;
        const int maximum = question.textValue().trimmed().toInt(&nombre);
        if (!nombre || maximum <= 0) {
            ShowWarning(QStringLiteral("Veuillez introduire une valeur numérique supérieure à 0"));
            continue;
        }
        m_composition->CreeClasses(maximum);
        break;
    }
    const QSignalBlocker bloque(TreeClasse);
    // Taken by name because clear() deletes the items; the class of that name is selected again
    // below. With signals blocked, the detail panes are left as they are.
    const QString choisie = TreeClasse->selectedItems().isEmpty() ? QString()
                                                                  : TreeClasse->selectedItems().first()->text(0);
    TreeClasse->clear();
    for (const QString &nom : m_composition->Classes()) {
        auto *item = new QTreeWidgetItem(TreeClasse, {nom});
        if (nom == choisie)
            item->setSelected(true);
    }
}

// Moves the ticked pupils into the selected class. The ids are collected and both conditions
// checked before Place is called, so a refusal at this stage leaves the data and the trees
// untouched.
void TFrmClasseBuilder::BitBtn3Click()
{
    if (!m_composition)
        return;
    QList<int> ids;
    for (QTreeWidgetItemIterator it(TreeListeEleve); *it; ++it) {
        QTreeWidgetItem *item = *it;
        const QVariant id = item->data(0, kRoleEleveBuilder);
        // Skips headings, which have no id, and repeats: a pupil ticked under two language
        // headings is placed once.
        if (item->checkState(0) == Qt::Checked && id.isValid() && !ids.contains(id.toInt()))
            ids << id.toInt();
    }
    if (ids.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez cocher un ou plusieurs élèves."));
        return;
    }
    const QString lettre = LettreSelectionnee();
    if (lettre.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez sélectionner une classe de destination."));
        return;
    }
    try {
        m_composition->Place(ids, lettre);
    } catch (const Exception &e) {
        // Refused: nothing was written and the view stays as it was.
        ShowError(e.Message());
        return;
    }
    RemplitDetailClasse(lettre);
    {
        // Every node of the moved pupils goes (a pupil may stand under
        // several language groups), then the groups left empty.
        const QSignalBlocker bloque(TreeListeEleve);
        // Collected first and deleted afterwards, so the tree does not change under the iterator.
        // These are leaves, so no node is deleted twice through its parent.
        QList<QTreeWidgetItem *> partants;
        for (QTreeWidgetItemIterator it(TreeListeEleve); *it; ++it) {
            const QVariant id = (*it)->data(0, kRoleEleveBuilder);
            if (id.isValid() && ids.contains(id.toInt()))
                partants << *it;
        }
        qDeleteAll(partants);
        // Goes backwards because a deletion shifts the later indexes. The id test matters in the
        // name view, where the pupils themselves are top-level nodes without children.
        for (int i = TreeListeEleve->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem *g = TreeListeEleve->topLevelItem(i);
            if (!g->data(0, kRoleEleveBuilder).isValid() && g->childCount() == 0)
                delete g;
        }
    }
    // Run by hand since the signals were blocked; the ticked nodes have gone, so the status line
    // empties.
    TreeListeEleveCheckClick();
    RemplitStatistiques(TreeStatClasse, lettre, true);
}

void TFrmClasseBuilder::BitBtn4Click()
{
    if (!m_composition)
        return;
    QList<int> ids;
    for (int i = 0; i < TreeDetailClasse->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = TreeDetailClasse->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ids << item->data(0, kRoleEleveBuilder).toInt();
    }
    if (ids.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez cocher un ou plusieurs élèves."));
        return;
    }
    try {
        // An empty letter takes the pupils out of their class.
        m_composition->Place(ids, QString());
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // The pupils are back among the unplaced, so the list is rebuilt under the current sort; ticks
    // made there are lost.
    RemplitEleves(TriCoche());
    TreeClasseClick();
}

// Builds the reports without showing them. Index 0 makes two per class, a pupil list and its
// statistics, so three classes give six in class order; index 1 makes a single one for the study
// year. The result is nullptr without a composition, for another index, or for index 0 when there
// are no classes.
std::unique_ptr<TImpressionClasseBuilder> TFrmClasseBuilder::PrepareImpression(int index)
{
    if (!m_composition)
        return nullptr;
    auto impression = std::make_unique<TImpressionClasseBuilder>();
    // The trees hold the records of the reports and belong to the same object, so both live until
    // printing is over.
    auto arbre = [&]() {
        impression->Arbres.push_back(std::make_unique<QTreeWidget>());
        return impression->Arbres.back().get();
    };
    const QString annee = m_ecole->GetLibelleAnneeScolaire();
    if (index == 0) {
        if (m_composition->Classes().isEmpty()) {
            ShowInfo(QStringLiteral("Il n'y a aucune information à imprimer !"));
            return nullptr;
        }
        for (const QString &nom : m_composition->Classes()) {
            const QString lettre = m_composition->LettreClasse(nom);
            QTreeWidget *liste = arbre();
            QTreeWidgetItem *maitre = AddReportItem(liste, nullptr, nom, {QStringLiteral("NomClasse=") + nom});
            for (const TEleveComposition *e : m_composition->ElevesClasse(lettre)) {
                QStringList champs;
                AddReportField(champs, QStringLiteral("NomEleve"), e->NomMajuscule);
                AddReportField(champs, QStringLiteral("PrenomEleve"), e->Prenom);
                AddReportField(champs, QStringLiteral("Sexe"), e->Sexe);
                AddReportField(champs, QStringLiteral("Grille"), e->GrilleCode);
                AddReportField(champs, QStringLiteral("Religion"), e->Religion);
                AddReportField(champs, QStringLiteral("LM1"), e->Langue1);
                AddReportField(champs, QStringLiteral("LM2"), e->Langue2);
                AddReportField(champs, QStringLiteral("LM3"), e->Langue3);
                AddReportItem(liste, maitre, e->Nom, champs);
            }
            // Number 1 for the lists and 2 for the statistics keep their data set names apart once
            // they are joined in one document.
            auto rapportListe = TRapportListe::CreateNumbered(kTitreComposition, ModeleListeClasse(1), liste, 1);
            rapportListe->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
            rapportListe->SetVariable(QStringLiteral("AnneeScolaire"), annee);
            rapportListe->SetVariable(QStringLiteral("NomRapportSSTitre"), nom);
            impression->Rapports.push_back(std::move(rapportListe));

            const TComptesComposition c = m_composition->ComptesClasse(lettre);
            QTreeWidget *stat = arbre();
            LigneStatBuilder(stat, QStringLiteral("Générales"), QString(), true);
            LigneStatBuilder(stat, QStringLiteral("Garçons"), QString::number(c.Garcons), false);
            LigneStatBuilder(stat, QStringLiteral("Filles"), QString::number(c.Filles), false);
            LigneStatBuilder(stat, QStringLiteral("TOTAL"), QString::number(c.Total()), false);
            LigneStatBuilder(stat, QStringLiteral("Religion"), QString(), true);
            for (const QString &v : m_composition->ValeursReligions())
                LigneStatBuilder(stat, v, QString::number(c.Religions.value(v)), false);
            LigneStatBuilder(stat, QStringLiteral("Langues"), QString(), true);
            for (const QString &v : m_composition->ValeursLangues())
                LigneStatBuilder(stat, v, QString::number(c.Langues.value(v)), false);
            LigneStatBuilder(stat, QStringLiteral("Grilles"), QString(), true);
            for (const QString &v : m_composition->ValeursGrilles())
                LigneStatBuilder(stat, v, QString::number(c.Grilles.value(v)), false);
            impression->Rapports.push_back(
                TRapportListe::CreateNumbered(QStringLiteral("Liste des classes"), ModeleStatClasse(2), stat, 2));
        }
        return impression;
    }
    if (index != 1)
        return nullptr;
    const TComptesComposition &c = m_composition->ComptesAnnee();
    QTreeWidget *stat = arbre();
    auto section = [&](const QString &nom) {
        return AddReportItem(stat, nullptr, nom, {QStringLiteral("NomSection=") + nom});
    };
    auto paire = [&](QTreeWidgetItem *s, const QString &d, int v, const QString &d1, int v1) {
        QStringList champs;
        AddReportField(champs, QStringLiteral("DONNEE"), d);
        AddReportField(champs, QStringLiteral("VALEUR"), QString::number(v));
        // isNull, not isEmpty: QString() marks a missing right half, while an empty value taken
        // from a list still gets its count.
        if (!d1.isNull()) {
            AddReportField(champs, QStringLiteral("DONNEE1"), d1);
            AddReportField(champs, QStringLiteral("VALEUR1"), QString::number(v1));
        }
        AddReportItem(stat, s, d, champs);
    };
    QTreeWidgetItem *general = section(QStringLiteral("Général"));
    paire(general, QStringLiteral("Garçons"), c.Garcons, QStringLiteral("Filles"), c.Filles);
    paire(general, QStringLiteral("TOTAL"), c.Total(), QString(), 0);
    const struct
    {
        const char16_t *titre;
        const QStringList &valeurs;
        const QHash<QString, int> &nombres;
    } blocs[] = {
        {u"Cours philosophiques", m_composition->ValeursReligions(), c.Religions},
        {u"Cours de langues", m_composition->ValeursLangues(), c.Langues},
        {u"Grilles", m_composition->ValeursGrilles(), c.Grilles},
    };
    for (const auto &b : blocs) {
        QTreeWidgetItem *s = section(QString::fromUtf16(b.titre));
        // Two values a line: five values give the pairs 0-1 and 2-3, then 4 alone.
        for (int i = 0; i < b.valeurs.size(); i += 2) {
            const QString &d = b.valeurs[i];
            if (i + 1 < b.valeurs.size())
                paire(s, d, b.nombres.value(d), b.valeurs[i + 1], b.nombres.value(b.valeurs[i + 1]));
            else
                paire(s, d, b.nombres.value(d), QString(), 0);
        }
    }
    auto rapport = std::make_unique<TRapportListe>(kTitreStatAnnee, ModeleStatAnnee(), stat);
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), annee);
    rapport->SetVariable(QStringLiteral("NomRapportSSTitre"), m_composition->AnneeEtude());
    impression->Rapports.push_back(std::move(rapport));
    return impression;
}

void TFrmClasseBuilder::OffreImpression()
{
    TPrintOfferMessage offre;
    // The position in this list comes back as ReportIndex, so it must match the indexes
    // PrepareImpression tests: 0 for the class lists, 1 for the year.
    offre.Reports = {kTitreComposition, kTitreStatAnnee};
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmClasseBuilder::Imprime(int index)
{
    std::unique_ptr<TImpressionClasseBuilder> impression = PrepareImpression(index);
    if (!impression || impression->Rapports.empty())
        return;
    if (index == 1) {
        impression->Rapports.front()->ShowReport();
        return;
    }
    // The composite receives pointers to the reports, so impression has to stay alive until
    // ShowReport returns.
    TCompositeReport composite(kTitreComposition);
    for (const auto &r : impression->Rapports)
        composite.Add(&r->Report());
    composite.ShowReport();
}

// Both steps of printing arrive here: MSG_IMPRESSION asks what can be printed and is answered by
// OffreImpression, then a TPrintChoiceMessage carries the index to print. Other events go to the
// base class.
void TFrmClasseBuilder::customEvent(QEvent *event)
{
    if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event)) {
        Imprime(choix->ReportIndex);
        return;
    }
    if (static_cast<int>(event->type()) == MSG_IMPRESSION) {
        OffreImpression();
        return;
    }
    QWidget::customEvent(event);
}

void RegisterClasseBuilderCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("btnConceptionClasse");
    command.Caption = QStringLiteral("Conception des classes");
    command.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmClasseBuilder(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmClasseBuilder *>(main.DockedForm());
        if (!form)
            return;
        // Initialise goes first: FormShow reads the study years from the composition it creates.
        form->Initialise(main.Ecole());
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
