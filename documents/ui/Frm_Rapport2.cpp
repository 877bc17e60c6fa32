/*
 * Builds lists of pupils from ticked fields, shows them in a grid, prints or exports them, and in
 * administration mode stores them for reuse. The column order lives in m_ordreColonnes, widths and
 * conditions in m_reglages, and titles, sorting and group in the code catalogue; the data object
 * holds the filtered, sorted rows that the grid, the exports and the printed list read. A change
 * goes to these first, then to the filter or order, and last to the grid and total. Code that sets
 * the controls itself raises m_majEnCours, so that their signals are not taken for the user's
 * actions.
 */
#include "documents/ui/Frm_Rapport2.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/QuioCombos.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/Class_Repports.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// These two columns are recognised by the title they show, in the grid's model and in its
// delegate, not by their field.
const QString kTitreNumero = QStringLiteral("N°");
const QString kTitreCase = QStringLiteral("Case");
// Pixels a character of a column's width on paper, as the list view is laid out.
constexpr int kPixelsParCaractere = 7;

// The empty square of a "Case" column.
class TDelegueCaseRapport : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The ordinary cell goes first, as its background would cover the square. Both corners
        // belong to a QRect, so the square from +3 to +16 is 14 pixels wide, within the 20 pixel
        // rows.
        QStyledItemDelegate::paint(painter, option, index);
        if (index.model()->headerData(index.column(), Qt::Horizontal).toString() != kTitreCase)
            return;
        painter->save();
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::NoBrush);
        const QPoint o = option.rect.topLeft();
        painter->drawRect(QRect(o + QPoint(3, 2), o + QPoint(16, 15)));
        painter->restore();
    }
};

void PeintEdition(QWidget *w, bool edition)
{
    w->setEnabled(edition);
    SetControlColour(w, edition ? QColor(Qt::white) : ButtonFaceColour());
}

} // namespace

// Writes the template for the printed list: a page header, one line per record, a footer, and a
// column band. The first column has its own memos, COLREFTITLE and COLREF; the other columns share
// the pair COLTITLE and COL. This is why ConstruitListe asks for at least two columns.
QByteArray ModeleListeRapport(bool paysage, int largeurReference)
{
    // A4 at 3.6 units a millimetre, less two margins of 36: 684 units in portrait and 997.2 in
    // landscape. The first column is held between 20 units and half of that, so at most 342 in
    // portrait, which leaves room for the other columns.
    const double largeurPage = paysage ? 1069.2 - 72 : 756 - 72;
    const double ref = std::clamp(RapportUnitsFromPixels(largeurReference), 20.0, largeurPage / 2);
    const double col = 60;
    auto memo = [](double x, double y, double w, double h, const QString &texte, const QString &extra) {
        // The text and the extra properties are inserted as raw JSON: the extra part must begin
        // with its own comma, and neither may hold an unescaped quote.
        return QStringLiteral(R"({"type": "memo", "x": %1, "y": %2, "width": %3, "height": %4, "text": "%5"%6})")
            .arg(x)
            .arg(y)
            .arg(w)
            .arg(h)
            .arg(texte, extra);
    };
    const QString cadre = QStringLiteral(R"(, "frame": {"sides": "all", "width": 0.5}, "font": {"size": 8})");
    // A long column title wraps and deepens the whole titles' row rather
    // than being cut ("Date de naissance" in a narrow column).
    const QString titre = QStringLiteral(
        R"(, "frame": {"sides": "all", "width": 0.5}, "fill": "#e6e6e6", "font": {"size": 8, "bold": true})"
        R"(, "stretch": true, "equalHeight": true)");
    QStringList entete = {
        memo(0, 0, largeurPage / 2, 14, QStringLiteral("[NomEcole]"), QStringLiteral(R"(, "font": {"size": 9})")),
        memo(largeurPage / 2, 0, largeurPage / 2, 14, QStringLiteral("[AnneeScolaire]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 9})")),
        memo(0, 18, largeurPage, 22, QStringLiteral("[NomRapport]"),
             QStringLiteral(R"(, "align": "center", "font": {"size": 13, "bold": true})")),
        memo(0, 46, ref, 16, QStringLiteral("[COLREFTITLE]"), titre),
        memo(ref, 46, col, 16, QStringLiteral("[COLTITLE]"), titre),
    };
    QStringList ligne = {memo(0, 0, ref, 15, QStringLiteral("[COLREF]"), cadre),
                         memo(ref, 0, col, 15, QStringLiteral("[COL]"), cadre)};
    QStringList pied = {memo(0, 4, largeurPage / 2, 14, QStringLiteral("[DATE]"), QStringLiteral(R"(, "font": {"size": 8})")),
                        memo(largeurPage / 2, 4, largeurPage / 2, 14, QStringLiteral("Page [PAGE#] / [TOTALPAGES]"),
                             QStringLiteral(R"(, "align": "right", "font": {"size": 8})"))};
    // The column band starts at ref and is col wide, the same span as the COLTITLE and COL memos,
    // so the three must be moved together. The header views go in before %3 and %4 are filled, so
    // they must not contain a percent sign followed by a digit.
    const QString json =
        QStringLiteral(R"({"title": "Liste d'élèves", "pages": [{"paper": "A4", "orientation": "%1", "margins": 36, "bands": [)"
                       R"({"type": "pageHeader", "name": "Entete", "height": 64, "views": [%2]},)"
                       R"({"type": "column", "name": "CrossData1", "dataset": "ColumnDataSet", "left": %3, "width": %4, "views": []},)"
                       R"({"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet", "height": 15, "views": [%5]},)"
                       R"({"type": "pageFooter", "name": "Pied", "height": 20, "views": [%6]}]}]})")
            .arg(paysage ? QStringLiteral("landscape") : QStringLiteral("portrait"), entete.join(QLatin1Char(',')))
            .arg(ref)
            .arg(col)
            .arg(ligne.join(QLatin1Char(',')), pied.join(QLatin1Char(',')));
    return json.toUtf8();
}

// ---- the grid's model

TModeleGrilleRapport::TModeleGrilleRapport(const TDonneesRapport &donnees, QObject *parent)
    : QAbstractTableModel(parent), m_donnees(donnees)
{
}

// Looks up each column's place in the data once, so that data() need not search by name for every
// cell. The places hold as long as the data's fields are not redefined; after such a change the
// columns must be set again.
void TModeleGrilleRapport::SetColonnes(const QList<Colonne> &colonnes)
{
    beginResetModel();
    m_colonnes = colonnes;
    m_champs.clear();
    for (const Colonne &c : m_colonnes)
        m_champs << m_donnees.Champ(c.nom);
    endResetModel();
}

// The model reads the data object directly and cannot notice a change in it, so this must follow
// each new filling, filter or order.
void TModeleGrilleRapport::Rafraichit()
{
    beginResetModel();
    endResetModel();
}

int TModeleGrilleRapport::rowCount(const QModelIndex &parent) const
{
    // Without a column there are no rows either, even when the records are already loaded.
    return parent.isValid() || m_colonnes.isEmpty() ? 0 : m_donnees.Count();
}

int TModeleGrilleRapport::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_colonnes.size());
}

QVariant TModeleGrilleRapport::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const Colonne &c = m_colonnes[index.column()];
    // The number is the row's place in the list as now filtered and sorted, not a stored value.
    // The Case column gives an empty text and leaves its square to the delegate.
    if (c.titre == kTitreNumero)
        return QString::number(index.row() + 1);
    if (c.titre == kTitreCase)
        return QString();
    // A negative place means that the data has no such field, and the cell then stays empty.
    const int champ = m_champs[index.column()];
    return champ < 0 ? QString() : m_donnees.Texte(m_donnees.Ligne(index.row()), champ);
}

QVariant TModeleGrilleRapport::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_colonnes.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_colonnes[section].titre;
    // The arrow marks a column that takes part in the sorting. It always points up, as sorting a
    // column is a simple on or off.
    if (role == Qt::DecorationRole && m_colonnes[section].trie)
        return QApplication::style()->standardIcon(QStyle::SP_ArrowUp);
    return QVariant();
}

// ---- the window

TFrmRapport2::TFrmRapport2(bool administration, QWidget *parent)
    : QWidget(parent), m_administration(administration)
{
    setObjectName(QStringLiteral("FrmRapport2"));
    setWindowTitle(QStringLiteral("Gestionnaire de Rapports"));
    // A first value only: Initialise takes the main window's menu state instead, unless
    // SetAfficherSortis or a message has given one before.
    m_afficherSortis = GlobalVar.AfficherSortis;

    auto *principal = new QHBoxLayout(this);
    auto *gauche = new QVBoxLayout;
    principal->addLayout(gauche, 0);

    auto *ligneNom = new QHBoxLayout;
    ligneNom->addWidget(new QLabel(QStringLiteral("Rapport"), this));
    cmbRapport = new QComboBox(this);
    cmbRapport->setObjectName(QStringLiteral("cmbRapport"));
    // While a list is being named the box is editable; without this policy the Enter key would add
    // the typed name as an entry without an identifier.
    cmbRapport->setInsertPolicy(QComboBox::NoInsert);
    cmbRapport->setMinimumWidth(200);
    ligneNom->addWidget(cmbRapport, 1);
    BitBtn3 = new QPushButton(QStringLiteral("Recommencer un nouveau rapport"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    gauche->addLayout(ligneNom);
    gauche->addWidget(BitBtn3);

    TreeChamps = new QTreeWidget(this);
    TreeChamps->setObjectName(QStringLiteral("TreeChamps"));
    TreeChamps->setHeaderHidden(true);
    TreeChamps->setMinimumHeight(220);
    gauche->addWidget(TreeChamps, 1);

    grpInfoChamps = new QGroupBox(QStringLiteral("Information relative au champs"), this);
    grpInfoChamps->setObjectName(QStringLiteral("grpInfoChamps"));
    auto *info = new QVBoxLayout(grpInfoChamps);
    edTitreChamps = new QLineEdit(grpInfoChamps);
    edTitreChamps->setObjectName(QStringLiteral("edTitreChamps"));
    info->addWidget(edTitreChamps);
    auto *condition1 = new QHBoxLayout;
    cmbOperator = new QComboBox(grpInfoChamps);
    cmbOperator->setObjectName(QStringLiteral("cmbOperator"));
    cmbOperator->addItems({QString(), QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"),
                           QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("in"),
                           QStringLiteral("not in")});
    cmbFiltre = new TCheckedComboBox(grpInfoChamps);
    cmbFiltre->setObjectName(QStringLiteral("cmbFiltre"));
    BitBtn1 = new QPushButton(QStringLiteral("X"), grpInfoChamps);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Effacer les deux conditions"));
    condition1->addWidget(cmbOperator);
    condition1->addWidget(cmbFiltre, 1);
    condition1->addWidget(BitBtn1);
    info->addLayout(condition1);
    auto *condition2 = new QHBoxLayout;
    cmbOperator2 = new QComboBox(grpInfoChamps);
    cmbOperator2->setObjectName(QStringLiteral("cmbOperator2"));
    cmbOperator2->addItems({QString(), QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"),
                            QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("in")});
    cmbFiltre2 = new TCheckedComboBox(grpInfoChamps);
    cmbFiltre2->setObjectName(QStringLiteral("cmbFiltre2"));
    BitBtn2 = new QPushButton(QStringLiteral("X"), grpInfoChamps);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("Effacer la seconde condition"));
    condition2->addWidget(cmbOperator2);
    condition2->addWidget(cmbFiltre2, 1);
    condition2->addWidget(BitBtn2);
    info->addLayout(condition2);
    gauche->addWidget(grpInfoChamps);

    grpGroupe = new QGroupBox(QStringLiteral("Groupement des informations"), this);
    grpGroupe->setObjectName(QStringLiteral("grpGroupe"));
    auto *groupe = new QVBoxLayout(grpGroupe);
    cmbGroupe = new QComboBox(grpGroupe);
    cmbGroupe->setObjectName(QStringLiteral("cmbGroupe"));
    cbPrintTotalGroupe = new QCheckBox(QStringLiteral("Imprimer le total de chaque groupe"), grpGroupe);
    cbPrintTotalGroupe->setObjectName(QStringLiteral("cbPrintTotalGroupe"));
    cbGroupeParPage = new QCheckBox(QStringLiteral("Imprimer un seul groupe par page"), grpGroupe);
    cbGroupeParPage->setObjectName(QStringLiteral("cbGroupeParPage"));
    groupe->addWidget(cmbGroupe);
    groupe->addWidget(cbPrintTotalGroupe);
    groupe->addWidget(cbGroupeParPage);
    gauche->addWidget(grpGroupe);

    grpOrientation = new QGroupBox(QStringLiteral("Orientation du Rapport"), this);
    grpOrientation->setObjectName(QStringLiteral("grpOrientation"));
    auto *orientation = new QHBoxLayout(grpOrientation);
    rbPortrait = new QRadioButton(QStringLiteral("Portrait"), grpOrientation);
    rbPortrait->setObjectName(QStringLiteral("rbPortrait"));
    rbPaysage = new QRadioButton(QStringLiteral("Paysage"), grpOrientation);
    rbPaysage->setObjectName(QStringLiteral("rbPaysage"));
    rbPortrait->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    rbPaysage->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    rbPortrait->setChecked(true);
    orientation->addWidget(rbPortrait);
    orientation->addWidget(rbPaysage);
    gauche->addWidget(grpOrientation);

    btnExportFichier =
        new QPushButton(QStringLiteral("Sauvegarder les données dans un fichier compatible Excel "), this);
    btnExportFichier->setObjectName(QStringLiteral("btnExportFichier"));
    btnExcel = new QPushButton(QStringLiteral("Ouvrir Excel et copier les données"), this);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    gauche->addWidget(btnExportFichier);
    gauche->addWidget(btnExcel);

    auto *droite = new QVBoxLayout;
    principal->addLayout(droite, 1);
    DBGridEH1 = new QTableView(this);
    DBGridEH1->setObjectName(QStringLiteral("DBGridEH1"));
    // The model belongs to the window but reads m_donnees, a member, which matters when the window
    // is destroyed.
    m_modele = new TModeleGrilleRapport(m_donnees, this);
    DBGridEH1->setModel(m_modele);
    DBGridEH1->setItemDelegate(new TDelegueCaseRapport(DBGridEH1));
    // The view must not sort by itself: a click on a title goes to EnTeteClique, which changes the
    // order of the data.
    DBGridEH1->setSortingEnabled(false);
    DBGridEH1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEH1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEH1->verticalHeader()->setDefaultSectionSize(20);
    DBGridEH1->verticalHeader()->hide();
    DBGridEH1->horizontalHeader()->setSectionsClickable(true);
    DBGridEH1->horizontalHeader()->setSectionsMovable(true);
    DBGridEH1->hide();
    droite->addWidget(DBGridEH1, 1);
    PanTotal = new QFrame(this);
    PanTotal->setObjectName(QStringLiteral("PanTotal"));
    PanTotal->setFrameShape(QFrame::StyledPanel);
    auto *total = new QHBoxLayout(PanTotal);
    lblTotal = new QLabel(QStringLiteral("TOTAL : "), PanTotal);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    total->addWidget(lblTotal);
    droite->addWidget(PanTotal);

    // The builder's data tree, never shown.
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->hide();

    // itemChanged also comes for a new font, icon or tool tip, so TreeChampsChange checks that the
    // tick itself has changed.
    connect(TreeChamps, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { TreeChampsChange(item); });
    connect(TreeChamps, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { TreeChampsSelection(item); });
    connect(edTitreChamps, &QLineEdit::editingFinished, this, [this] { EnregistreTitre(); });
    // The combo's ticks are followed through its model, and the first changed row is the one
    // passed on. Clearing and refilling the combo sends such signals too, which m_majEnCours makes
    // FiltreCoche ignore.
    connect(cmbFiltre->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl) { FiltreCoche(1, tl.row()); });
    connect(cmbFiltre2->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl) { FiltreCoche(2, tl.row()); });
    // activated comes from the user's choice alone, so setting an operator from code does not
    // apply conditions.
    connect(cmbOperator, &QComboBox::activated, this, [this] { OperateurChange(1); });
    connect(cmbOperator2, &QComboBox::activated, this, [this] { OperateurChange(2); });
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmRapport2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrmRapport2::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrmRapport2::BitBtn3Click);
    connect(cmbGroupe, &QComboBox::activated, this, [this](int index) { GroupeChange(index); });
    connect(cmbRapport, &QComboBox::activated, this, &TFrmRapport2::cmbRapportChange);
    connect(btnExportFichier, &QPushButton::clicked, this, &TFrmRapport2::ExporteFichier);
    connect(btnExcel, &QPushButton::clicked, this, &TFrmRapport2::ExporteExcel);
    connect(DBGridEH1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { EnTeteClique(section); });
    // Queued because ColonneDeplacee resets the grid's model: the header must first have finished
    // the move it is reporting.
    connect(DBGridEH1->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this] { QMetaObject::invokeMethod(this, [this] { ColonneDeplacee(); }, Qt::QueuedConnection); });
}

TFrmRapport2::~TFrmRapport2()
{
    // Members are destroyed before QWidget deletes its children, so a model left as a child would
    // outlive the data it reads. It is taken off the grid and deleted here, while m_donnees still
    // exists.
    DBGridEH1->setModel(nullptr);
    delete m_modele;
    // The codes are the window's own: the year's cached catalogue, which
    // filled the data, is freed with the window.
    if (m_ecole)
        m_ecole->ReleaseCodesDocuments();
}

// Before the first showing the year is just kept, and Initialise fills the data from it.
// Afterwards a different year refills the data while the columns, conditions and order stay as
// they are.
void TFrmRapport2::SetEcole(TEcole *ecole)
{
    if (ecole == m_ecole)
        return;
    m_ecole = ecole;
    if (m_initialise)
        RemplitDonnees();
}

void TFrmRapport2::SetAfficherSortis(bool afficher)
{
    // Set even when the value does not change: it tells Initialise that a value was given and that
    // the main window's menu must not replace it.
    m_sortisDonnes = true;
    if (afficher == m_afficherSortis)
        return;
    m_afficherSortis = afficher;
    if (m_initialise)
        RemplitDonnees();
}

void TFrmRapport2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The loading waits for the first show event that finds a year. A window shown without one is
    // initialised at a later showing.
    if (!m_initialise && m_ecole)
        Initialise();
}

// The order matters: the tree is built from the codes, and the data takes its fields from the same
// codes. The flag goes up first, so that another show event does not start the work again.
void TFrmRapport2::Initialise()
{
    m_initialise = true;
    if (!m_sortisDonnes)
        if (TFrmMain *main = TFrmMain::Instance())
            m_afficherSortis = main->mnuEleveSortis->isChecked();
    m_codes = std::make_unique<TCodesDocuments>(2);
    m_repports = std::make_unique<TRepports>();
    ConstruitArbre();
    // Filling the data takes a while: the window shows first.
    repaint();
    DefinitDonnees();
    ReconstruitGroupes();
    RemplitListeRapports(-1);
    SetEdition(!m_administration);
    RafraichitTotal();
}

// Makes an item for each code, then links them in a second pass, since a child may come before its
// parent in the catalogue. Static codes are bold headings without a tick box and get no entry in
// m_reglages, which keeps them from becoming columns. m_noeuds holds bare pointers to items owned
// by the tree, so both are emptied together.
void TFrmRapport2::ConstruitArbre()
{
    m_majEnCours = true;
    TreeChamps->clear();
    m_noeuds.clear();
    m_reglages.clear();
    for (int i = 0; i < m_codes->Count(); ++i) {
        const TCodeDocument *c = m_codes->GetItem(i);
        auto *item = new QTreeWidgetItem(QStringList{c->NomCode});
        item->setData(0, Qt::UserRole, c->Id);
        if (c->Statique) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            TReglageChamp r;
            r.code = c->Id;
            r.nom = c->NomCode;
            m_reglages[c->Id] = r;
        }
        m_noeuds[c->Id] = item;
    }
    for (int i = 0; i < m_codes->Count(); ++i) {
        const TCodeDocument *c = m_codes->GetItem(i);
        QTreeWidgetItem *item = m_noeuds[c->Id];
        auto parent = m_noeuds.find(c->ParentId);
        // A code whose parent is unknown, or which names itself as its parent, goes to the top
        // level, so that its item always has an owner.
        if (c->ParentId > 0 && parent != m_noeuds.end() && parent->second != item)
            parent->second->addChild(item);
        else
            TreeChamps->addTopLevelItem(item);
    }
    TreeChamps->expandAll();
    m_majEnCours = false;
}

void TFrmRapport2::DefinitDonnees()
{
    m_donnees.Definit(*m_codes);
    RemplitDonnees();
}

// Starts again from empty records, so without a year the list ends up empty. The filter, order and
// columns are not touched.
void TFrmRapport2::RemplitDonnees()
{
    m_donnees.Vide();
    if (m_ecole)
        m_donnees.Remplit(*m_ecole, m_afficherSortis);
    // Cleared first, as the new records have no balances yet and ChargeSoldes would otherwise
    // return at once. The balances are read only if one of their two columns is shown.
    m_soldesCharges = false;
    if (ChampCoche(kCodeSoldeRepas) || ChampCoche(kCodeSoldeFrais))
        ChargeSoldes();
    m_donnees.Applique();
    m_modele->Rafraichit();
    RafraichitTotal();
}

// Fills the two balance fields on first need, at most once for each filling of the records. The
// flag is raised before the work, so a failed attempt is not repeated until RemplitDonnees clears
// it.
void TFrmRapport2::ChargeSoldes()
{
    if (m_soldesCharges || !m_ecole)
        return;
    m_soldesCharges = true;
    RemplitSoldesRapport(*m_ecole, m_donnees, m_afficherSortis);
    m_modele->Rafraichit();
}

// Refills the box and selects the list with the given identifier; one that is not found, such as
// -1, leaves no list selected. Making the box non-editable also ends the naming of a list, after
// which cmbRapportChange reacts again.
void TFrmRapport2::RemplitListeRapports(int selection)
{
    const QSignalBlocker bloque(cmbRapport);
    cmbRapport->setEditable(false);
    cmbRapport->clear();
    if (!m_administration)
        cmbRapport->addItem(QString(), -1);
    // In user mode an empty entry with identifier -1 stands first and is the default. The second
    // stored list is therefore entry 2 there, but entry 1 in administration mode.
    int index = m_administration ? -1 : 0;
    for (int i = 0; i < (m_repports ? m_repports->Count() : 0); ++i) {
        const TRepport *r = m_repports->GetItem(i);
        cmbRapport->addItem(r->Nom, r->Id);
        if (r->Id == selection)
            index = cmbRapport->count() - 1;
    }
    cmbRapport->setCurrentIndex(index);
}

// Enables or disables the controls that change a list, but leaves m_edition to the caller. The
// choice of a list, printing and the exports stay available.
void TFrmRapport2::SetEdition(bool edition)
{
    for (QWidget *w : std::initializer_list<QWidget *>{TreeChamps, edTitreChamps, cmbOperator, cmbFiltre, cmbOperator2,
                                                       cmbFiltre2, cmbGroupe})
        PeintEdition(w, edition);
    for (QWidget *w : std::initializer_list<QWidget *>{BitBtn1, BitBtn2, rbPortrait, rbPaysage})
        w->setEnabled(edition);
    // The two group options need a group, which is read from the box itself: ReconstruitGroupes
    // must therefore have run before this.
    const bool groupe = edition && cmbGroupe->currentData().toInt() > 0;
    cbPrintTotalGroupe->setEnabled(groupe);
    cbGroupeParPage->setEnabled(groupe);
}

// Brings the window back to an empty list: no columns, conditions, titles, sorting or group. The
// records stay loaded, and m_edition and the box of lists are left to the caller. It reads nothing
// through m_repport, so it may follow the removal of that list.
void TFrmRapport2::Reinitialise()
{
    m_majEnCours = true;
    // Unticked under the guard, or each field would run through CocheChamp and rebuild the grid.
    // The settings keep just their code and name, which come from the catalogue.
    for (auto &[code, noeud] : m_noeuds)
        if (noeud->flags() & Qt::ItemIsUserCheckable)
            noeud->setCheckState(0, Qt::Unchecked);
    m_ordreColonnes.clear();
    for (auto &[code, r] : m_reglages) {
        TReglageChamp vide;
        vide.code = r.code;
        vide.nom = r.nom;
        r = vide;
    }
    if (m_codes) {
        m_codes->ClearGroup();
        for (int i = 0; i < m_codes->Count(); ++i) {
            TCodeDocument *c = m_codes->GetItem(i);
            m_codes->Deselect(c);
            c->Titre.clear();
        }
    }
    rbPortrait->setChecked(true);
    cbPrintTotalGroupe->setChecked(false);
    cbGroupeParPage->setChecked(false);
    m_majEnCours = false;
    // m_repport may point to the list that m_nouveau owns, so it is dropped before that list is
    // freed.
    m_repport = nullptr;
    m_nouveau.reset();
    ReconstruitGroupes();
    m_donnees.SetOrdre(QString());
    AppliqueFiltre(QString());
    RafraichitColonnes();
    AfficheReglage(0);
    // AppliqueFiltre has just written the count of all the records; with no list chosen the number
    // is removed again.
    lblTotal->setText(QStringLiteral("TOTAL : "));
}

TCodeDocument *TFrmRapport2::Code(int code) const
{
    return m_codes ? m_codes->FindById(code) : nullptr;
}

const TReglageChamp *TFrmRapport2::Reglage(int code) const
{
    auto it = m_reglages.find(code);
    return it == m_reglages.end() ? nullptr : &it->second;
}

QTreeWidgetItem *TFrmRapport2::NoeudChamp(int code) const
{
    auto it = m_noeuds.find(code);
    return it == m_noeuds.end() ? nullptr : it->second;
}

// The column order decides whether a field is shown, not the tick in the tree, which can run ahead
// of it while a change is being handled.
bool TFrmRapport2::ChampCoche(int code) const
{
    return m_ordreColonnes.contains(code);
}

int TFrmRapport2::CodeCourant() const
{
    const QTreeWidgetItem *item = TreeChamps->currentItem();
    return item ? item->data(0, Qt::UserRole).toInt() : 0;
}

// The pointers lead into m_reglages itself, so what is written through them changes the settings.
// They follow the map's order, not that of the columns.
std::vector<TReglageChamp *> TFrmRapport2::ReglagesOrdonnes()
{
    std::vector<TReglageChamp *> l;
    for (auto &[code, r] : m_reglages)
        l.push_back(&r);
    return l;
}

QString TFrmRapport2::NomRapport() const
{
    const QString nom = cmbRapport->currentText().trimmed();
    return nom.isEmpty() ? QStringLiteral("Liste d'élèves") : nom;
}

// ---- fields

void TFrmRapport2::TreeChampsChange(QTreeWidgetItem *item)
{
    // A tick that already agrees with the column order needs no work; this also sets aside changes
    // of font or icon.
    if (m_majEnCours || !item || !(item->flags() & Qt::ItemIsUserCheckable))
        return;
    const int code = item->data(0, Qt::UserRole).toInt();
    const bool coche = item->checkState(0) == Qt::Checked;
    if (coche != ChampCoche(code))
        CocheChamp(code, coche);
}

void TFrmRapport2::TreeChampsSelection(QTreeWidgetItem *item)
{
    if (m_majEnCours)
        return;
    AfficheReglage(item ? item->data(0, Qt::UserRole).toInt() : 0);
}

// Adds the field as the last column, or removes it with all that depends on it: group, sorting and
// conditions. Its width and title stay in place, so a field ticked again comes back with them.
void TFrmRapport2::CocheChamp(int code, bool coche)
{
    auto it = m_reglages.find(code);
    TCodeDocument *c = Code(code);
    if (it == m_reglages.end() || !c)
        return;
    TReglageChamp &r = it->second;
    if (coche) {
        m_ordreColonnes.removeAll(code);
        m_ordreColonnes.append(code);
        // A width already set is kept; otherwise it comes from the field's definition, if there is
        // one.
        if (r.largeur <= 0)
            if (const TChampListeDef *d = ChampListeRapport(code))
                r.largeur = LargeurChampListe(*d);
        r.titre = c->Titre;
        if (code == kCodeSoldeRepas || code == kCodeSoldeFrais)
            ChargeSoldes();
    } else {
        m_ordreColonnes.removeAll(code);
        r.position = -1;
        // A field no longer shown neither groups nor sorts the list.
        if (m_codes->Group() == c) {
            m_codes->ClearGroup();
            cbPrintTotalGroupe->setChecked(false);
            cbGroupeParPage->setChecked(false);
        }
        m_codes->Deselect(c);
        m_donnees.SetOrdre(m_codes->GetSelectionText());
        // A hidden column must not go on filtering the list, as its conditions could no longer be
        // seen or changed in the panel.
        if (!r.expression1.isEmpty() || !r.expression2.isEmpty() || !r.operateur1.isEmpty()) {
            EffaceConditions(r, false);
            AppliqueFiltre(ReconstruitFiltre(ReglagesOrdonnes()));
        }
    }
    // Closes the gap left by a removed column: with codes 4, 7, 9 and 7 removed, 4 keeps place 0
    // and 9 moves from 2 to 1.
    for (int i = 0; i < m_ordreColonnes.size(); ++i)
        m_reglages[m_ordreColonnes[i]].position = i;
    RafraichitColonnes();
    ReconstruitGroupes();
    if (CodeCourant() == code)
        AfficheReglage(code);
    RafraichitTotal();
    DBGridEH1->show();
}

// Fills the panel from a field's settings; code 0, a static code or an unticked field empties it.
// It leaves with m_majEnCours off, so it must not be called in the middle of a guarded step.
void TFrmRapport2::AfficheReglage(int code)
{
    m_majEnCours = true;
    cmbFiltre->clear();
    cmbFiltre2->clear();
    const auto it = m_reglages.find(code);
    const TCodeDocument *c = Code(code);
    if (it == m_reglages.end() || !c || !ChampCoche(code)) {
        grpInfoChamps->setTitle(QStringLiteral("Information relative au champs"));
        edTitreChamps->clear();
        cmbOperator->setCurrentIndex(0);
        cmbOperator2->setCurrentIndex(0);
        m_majEnCours = false;
        return;
    }
    // The balances must be there before the distinct values are collected, or the filter boxes
    // would have none to offer.
    if (code == kCodeSoldeRepas || code == kCodeSoldeFrais)
        ChargeSoldes();
    const TReglageChamp &r = it->second;
    QStringList valeurs = m_donnees.ValeursDistinctes(r.nom);
    const QStringList coches1 = SplitValeurs(r.valeurs1);
    const QStringList coches2 = SplitValeurs(r.valeurs2);
    // A stored value the records no longer hold stays visible and ticked.
    for (const QString &v : coches1 + coches2)
        if (!valeurs.contains(v))
            valeurs << v;
    for (const QString &v : valeurs) {
        cmbFiltre->AddCheckItem(v, coches1.contains(v));
        cmbFiltre2->AddCheckItem(v, coches2.contains(v));
    }
    grpInfoChamps->setTitle(c->NomCode);
    edTitreChamps->setText(TCodesDocuments::GetDisplayName(c));
    // An operator that the box does not know gives -1, which is turned into the empty first entry.
    cmbOperator->setCurrentIndex(std::max(0, cmbOperator->findText(r.operateur1)));
    cmbOperator2->setCurrentIndex(std::max(0, cmbOperator2->findText(r.operateur2)));
    m_majEnCours = false;
}

// Stores the typed title both in the catalogue, which the grid and the group box read, and in the
// field's settings. A title left blank is kept as a single space.
void TFrmRapport2::EnregistreTitre()
{
    const int code = CodeCourant();
    TCodeDocument *c = Code(code);
    if (!c || !ChampCoche(code))
        return;
    QString titre = edTitreChamps->text();
    if (titre.trimmed().isEmpty())
        titre = QStringLiteral(" ");
    // editingFinished also comes when the box merely loses the focus. Without this test the name
    // shown by default would then be stored as if it had been typed.
    if (titre == TCodesDocuments::GetDisplayName(c))
        return;
    c->Titre = titre;
    m_reglages[code].titre = titre;
    RafraichitColonnes();
    ReconstruitGroupes();
}

// ---- conditions

void TFrmRapport2::FiltreCoche(int liste, int ligne)
{
    // Reacts to a tick in value list 1 or 2 of the current field. When a list has lost its last
    // tick the conditions are removed: both for list 1, the second alone for list 2. Otherwise the
    // boxes are read again by AppliqueConditions.
    if (m_majEnCours)
        return;
    const int code = CodeCourant();
    auto it = m_reglages.find(code);
    if (it == m_reglages.end() || !ChampCoche(code))
        return;
    TReglageChamp &r = it->second;
    TCheckedComboBox *valeurs = liste == 1 ? cmbFiltre : cmbFiltre2;
    QComboBox *operateur = liste == 1 ? cmbOperator : cmbOperator2;
    if (valeurs->IsChecked(ligne) && EstOperateurComparaison(operateur->currentText())) {
        // One value for a comparison: the new tick replaces the previous one.
        m_majEnCours = true;
        // With the operator = and one value ticked, ticking another leaves just the new one. The
        // guard keeps each cleared tick from coming back into this method.
        for (int i = 0; i < valeurs->count(); ++i)
            if (i != ligne)
                valeurs->SetChecked(i, false);
        m_majEnCours = false;
    }
    if (valeurs->CheckedCount() == 0) {
        m_majEnCours = true;
        if (liste == 1)
            cmbFiltre2->SetAllChecked(false);
        m_majEnCours = false;
        EffaceConditions(r, liste == 2);
        AppliqueFiltre(ReconstruitFiltre(ReglagesOrdonnes()));
        return;
    }
    AppliqueConditions();
}

void TFrmRapport2::OperateurChange(int liste)
{
    TCheckedComboBox *valeurs = liste == 1 ? cmbFiltre : cmbFiltre2;
    QComboBox *operateur = liste == 1 ? cmbOperator : cmbOperator2;
    // An operator without a value makes no condition yet; FiltreCoche applies it once a value is
    // ticked.
    if (valeurs->CheckedCount() == 0)
        return;
    if (EstOperateurComparaison(operateur->currentText()) && valeurs->CheckedCount() > 1) {
        // A comparison takes one value: the first ticked stays.
        m_majEnCours = true;
        // With ticks on rows 1, 3 and 4, row 1 is kept and turns premier off, so rows 3 and 4 are
        // cleared.
        bool premier = true;
        for (int i = 0; i < valeurs->count(); ++i) {
            if (valeurs->IsChecked(i) && !premier)
                valeurs->SetChecked(i, false);
            premier = premier && !valeurs->IsChecked(i);
        }
        m_majEnCours = false;
    }
    AppliqueConditions();
}

// Copies the panel's operators and ticked values into the current field's settings, then
// recalculates the filter over the settings of all the fields.
void TFrmRapport2::AppliqueConditions()
{
    const int code = CodeCourant();
    auto it = m_reglages.find(code);
    if (it == m_reglages.end() || !ChampCoche(code))
        return;
    TReglageChamp &r = it->second;
    const QStringList valeurs1 = cmbFiltre->CheckedTexts();
    if (valeurs1.isEmpty()) {
        AppliqueFiltre(ReconstruitFiltre(ReglagesOrdonnes()));
        return;
    }
    const QString op1 = cmbOperator->currentText();
    // Values ticked before an operator is chosen wait: nothing is stored until OperateurChange
    // calls again with one.
    if (op1.isEmpty())
        return;
    r.operateur1 = op1;
    r.valeurs1 = JoinValeurs(valeurs1);
    r.filtre = true;
    const QStringList valeurs2 = cmbFiltre2->CheckedTexts();
    const QString op2 = cmbOperator2->currentText();
    // The second condition counts only with both an operator and a value. If either is missing its
    // stored parts are cleared, expression included, so that no earlier one stays in the filter.
    if (!op2.isEmpty() && !valeurs2.isEmpty()) {
        r.operateur2 = op2;
        r.valeurs2 = JoinValeurs(valeurs2);
    } else {
        r.operateur2.clear();
        r.valeurs2.clear();
        r.expression2.clear();
    }
    std::vector<TReglageChamp *> reglages = ReglagesOrdonnes();
    // The operators and values have changed, so the filter is recalculated here; where conditions
    // have just been removed, the callers use ReconstruitFiltre.
    AppliqueFiltre(RecalculeFiltre(reglages));
}

// The second condition cannot stand without the first: clearing the first clears both, while
// seconde limits the clearing to the second. The caller must still rebuild and apply the filter.
void TFrmRapport2::EffaceConditions(TReglageChamp &r, bool seconde)
{
    if (!seconde) {
        r.operateur1.clear();
        r.valeurs1.clear();
        r.expression1.clear();
        r.filtre = false;
    }
    r.operateur2.clear();
    r.valeurs2.clear();
    r.expression2.clear();
}

// Gives the filter text to the data, then updates the marks in the tree, the grid and the total;
// an empty text is passed when the window is reset. If the data refuses the text, the message is
// shown and none of these displays is refreshed.
void TFrmRapport2::AppliqueFiltre(const QString &texte)
{
    try {
        m_donnees.SetFiltre(texte);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    for (const auto &[code, r] : m_reglages)
        MarqueFiltre(code);
    m_modele->Rafraichit();
    RafraichitTotal();
}

void TFrmRapport2::MarqueFiltre(int code)
{
    QTreeWidgetItem *item = NoeudChamp(code);
    const TReglageChamp *r = Reglage(code);
    if (!item || !r)
        return;
    QFont f = item->font(0);
    // The italic font doubles as the record of what is shown now, so an item whose mark already
    // agrees is left alone.
    if (f.italic() == r->filtre)
        return;
    // Font, icon and tool tip each send itemChanged, hence the guard. The former value is put back
    // rather than false, so a caller that already holds the guard keeps it.
    const bool avant = m_majEnCours;
    m_majEnCours = true;
    f.setItalic(r->filtre);
    f.setBold(r->filtre);
    item->setFont(0, f);
    item->setIcon(0, r->filtre ? style()->standardIcon(QStyle::SP_FileDialogContentsView) : QIcon());
    item->setToolTip(0, r->filtre ? QStringLiteral("Filtre : ") + r->expression1 : QString());
    m_majEnCours = avant;
}

void TFrmRapport2::BitBtn1Click()
{
    const int code = CodeCourant();
    auto it = m_reglages.find(code);
    if (it == m_reglages.end())
        return;
    // The boxes are emptied under the guard, so the filter is rebuilt once at the end and not for
    // each tick removed.
    m_majEnCours = true;
    cmbOperator->setCurrentIndex(0);
    cmbOperator2->setCurrentIndex(0);
    cmbFiltre->SetAllChecked(false);
    cmbFiltre2->SetAllChecked(false);
    m_majEnCours = false;
    EffaceConditions(it->second, false);
    AppliqueFiltre(ReconstruitFiltre(ReglagesOrdonnes()));
}

void TFrmRapport2::BitBtn2Click()
{
    const int code = CodeCourant();
    auto it = m_reglages.find(code);
    if (it == m_reglages.end())
        return;
    m_majEnCours = true;
    cmbOperator2->setCurrentIndex(0);
    cmbFiltre2->SetAllChecked(false);
    m_majEnCours = false;
    // The first condition stays in the settings and in the rebuilt filter.
    EffaceConditions(it->second, true);
    AppliqueFiltre(ReconstruitFiltre(ReglagesOrdonnes()));
}

// ---- order, columns and groups

void TFrmRapport2::EnTeteClique(int section)
{
    // A click on a title adds its column to the sorting, and a second click takes it out again.
    // The columns are rebuilt afterwards for the arrows, which also resets the grid and so shows
    // the new order.
    const QList<TModeleGrilleRapport::Colonne> &colonnes = m_modele->Colonnes();
    if (section < 0 || section >= colonnes.size())
        return;
    // The column's own field, whatever its title.
    TCodeDocument *c = Code(colonnes[section].code);
    if (!c)
        return;
    if (c->Selected > 0)
        m_codes->Deselect(c);
    else
        m_codes->Select(c);
    m_donnees.SetOrdre(m_codes->GetSelectionText());
    RafraichitColonnes();
}

// Reads the order on screen back into m_ordreColonnes. With codes 4, 7, 9 and the last column
// dragged to the front, the visual places lead to model columns 2, 0, 1 and the new order is 9, 4,
// 7.
void TFrmRapport2::ColonneDeplacee()
{
    QHeaderView *entete = DBGridEH1->horizontalHeader();
    const QList<TModeleGrilleRapport::Colonne> &colonnes = m_modele->Colonnes();
    QList<int> ordre;
    for (int v = 0; v < colonnes.size(); ++v) {
        const int logique = entete->logicalIndex(v);
        if (logique >= 0 && logique < colonnes.size())
            ordre << colonnes[logique].code;
    }
    // The call is queued, so the set of columns may have changed since the move; an order of
    // another length is dropped.
    if (ordre.size() != m_ordreColonnes.size())
        return;
    // Widths dragged by the user are saved first, because RafraichitColonnes sizes the sections
    // from the stored ones.
    RelitLargeurs();
    m_ordreColonnes = ordre;
    for (int i = 0; i < m_ordreColonnes.size(); ++i)
        m_reglages[m_ordreColonnes[i]].position = i;
    RafraichitColonnes();
}

// The empty entry carries code 0, which finds no field and so removes the group. The order is then
// read from the catalogue again, as the group has its own entry at the head of the selection.
void TFrmRapport2::GroupeChange(int index)
{
    const int code = cmbGroupe->itemData(index).toInt();
    TCodeDocument *c = Code(code);
    if (!c) {
        m_codes->ClearGroup();
        cbPrintTotalGroupe->setEnabled(false);
        cbGroupeParPage->setEnabled(false);
    } else {
        m_codes->SetGroup(c);
        cbPrintTotalGroupe->setEnabled(true);
        cbGroupeParPage->setEnabled(true);
    }
    m_donnees.SetOrdre(m_codes->GetSelectionText());
    m_modele->Rafraichit();
}

// Offers the shown columns under their present titles, so it must run again whenever a column or a
// title changes. The group in force stays selected if its column is still shown, and signals are
// blocked meanwhile.
void TFrmRapport2::ReconstruitGroupes()
{
    const TCodeDocument *groupe = m_codes ? m_codes->Group() : nullptr;
    const QSignalBlocker bloque(cmbGroupe);
    cmbGroupe->clear();
    cmbGroupe->addItem(QString(), 0);
    int index = 0;
    for (int code : m_ordreColonnes) {
        const TCodeDocument *c = Code(code);
        if (!c)
            continue;
        cmbGroupe->addItem(TCodesDocuments::GetDisplayName(c), code);
        if (c == groupe)
            index = cmbGroupe->count() - 1;
    }
    cmbGroupe->setCurrentIndex(index);
}

void TFrmRapport2::RafraichitColonnes()
{
    QList<TModeleGrilleRapport::Colonne> colonnes;
    for (int code : m_ordreColonnes) {
        const TCodeDocument *c = Code(code);
        const TReglageChamp &r = m_reglages[code];
        if (!c)
            continue;
        colonnes.append({code, c->NomCode, TCodesDocuments::GetDisplayName(c), r.largeur, c->Selected > 0});
    }
    // The model is set before the sizing, as the header must have its sections before they can be
    // resized.
    m_modele->SetColonnes(colonnes);
    const int caractere = std::max(1, DBGridEH1->fontMetrics().averageCharWidth());
    // A width is stored in characters: with an average character of 7 pixels, 12 characters make
    // 12 x 7 + 8 = 92 pixels. RelitLargeurs does the reverse and must use the same 8 pixels.
    for (int i = 0; i < colonnes.size(); ++i)
        DBGridEH1->horizontalHeader()->resizeSection(i, colonnes[i].largeur * caractere + 8);
}

void TFrmRapport2::RelitLargeurs()
{
    const int caractere = std::max(1, DBGridEH1->fontMetrics().averageCharWidth());
    const QList<TModeleGrilleRapport::Colonne> &colonnes = m_modele->Colonnes();
    for (int i = 0; i < colonnes.size(); ++i) {
        const int pixels = DBGridEH1->horizontalHeader()->sectionSize(i);
        // Rounds to the nearest character: at 7 pixels a character, 92 pixels give (84 + 3) / 7 =
        // 12, and 96 pixels give (88 + 3) / 7 = 13. A very narrow column still counts as one
        // character, since 0 means no width in CocheChamp.
        m_reglages[colonnes[i].code].largeur = std::max(1, (pixels - 8 + caractere / 2) / caractere);
    }
}

void TFrmRapport2::RafraichitTotal()
{
    lblTotal->setText(QStringLiteral("TOTAL : ") + QString::number(m_donnees.Count()));
}

QList<TColonneRapport> TFrmRapport2::ColonnesAffichees() const
{
    QList<TColonneRapport> colonnes;
    for (int code : m_ordreColonnes)
        if (const TCodeDocument *c = Code(code))
            colonnes.append({c->NomCode, TCodesDocuments::GetDisplayName(c)});
    return colonnes;
}

// ---- printing and exports

bool TFrmRapport2::ConstruitListe(QTreeWidget &vue) const
{
    // Lays the list out in a tree widget as it is to be printed: titles, widths, cells and, on
    // request, the group lines. It returns false, with the widget untouched, when fewer than two
    // columns are shown. The widths should have been read from the grid just before.
    const QList<TColonneRapport> colonnes = ColonnesAffichees();
    if (colonnes.size() < 2)
        return false;
    vue.clear();
    vue.setColumnCount(int(colonnes.size()));
    QStringList titres;
    for (const TColonneRapport &c : colonnes)
        titres << c.titre;
    vue.setHeaderLabels(titres);
    // On paper a character counts for a fixed 7 pixels whatever the screen font, so a column of 20
    // characters is 140 wide on any machine.
    for (int i = 0; i < m_ordreColonnes.size(); ++i)
        vue.setColumnWidth(i, m_reglages.at(m_ordreColonnes[i]).largeur * kPixelsParCaractere);
    QList<QStringList> lignes = CellulesRapport(m_donnees, colonnes);
    for (QStringList &l : lignes)
        for (QString &cellule : l)
            if (cellule.isEmpty())
                cellule = QStringLiteral(" ");
    // The group's own column, found by its field, whatever its title.
    const TCodeDocument *groupe = m_codes ? m_codes->Group() : nullptr;
    // The group lines are inserted after the blank cells are filled, and only if a total or a page
    // per group is asked for; a group by itself just sorts the list.
    if (groupe && (cbPrintTotalGroupe->isChecked() || cbGroupeParPage->isChecked()))
        lignes = InsereLignesGroupes(lignes, int(m_ordreColonnes.indexOf(groupe->Id)), cbPrintTotalGroupe->isChecked(),
                                     cbGroupeParPage->isChecked());
    QList<QTreeWidgetItem *> items;
    items.reserve(lignes.size());
    for (const QStringList &l : lignes)
        items << new QTreeWidgetItem(l);
    // The view takes ownership of the items here.
    vue.addTopLevelItems(items);
    return true;
}

std::unique_ptr<TRapportListe> TFrmRapport2::CreeRapport()
{
    // The grid may have been resized by hand since the last rebuild, and the printed list follows
    // those widths.
    RelitLargeurs();
    // The view dies with this method while the report goes on, so it can serve the report only up
    // to the return. TreeView1 belongs to the window and stays.
    QTreeWidget vue;
    if (!ConstruitListe(vue)) {
        ShowWarning(QStringLiteral("Votre rapport doit comporter un minimum de 2 colonnes."));
        return nullptr;
    }
    auto rapport = std::make_unique<TRapportListe>(NomRapport(),
                                                   ModeleListeRapport(rbPaysage->isChecked(), vue.columnWidth(0)),
                                                   TreeView1);
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    rapport->SetColumnsFromListView(&vue);
    return rapport;
}

void TFrmRapport2::Imprime()
{
    if (!m_initialise)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DBGridEH1->setUpdatesEnabled(false);
    std::unique_ptr<TRapportListe> rapport;
    try {
        // Gives null after the warning about too few columns, and then there is no report to show.
        rapport = CreeRapport();
    } catch (...) {
        // Both changes are undone before the exception goes on to customEvent, which shows its
        // message; otherwise the grid would stay frozen and the wait cursor would remain.
        DBGridEH1->setUpdatesEnabled(true);
        QApplication::restoreOverrideCursor();
        throw;
    }
    DBGridEH1->setUpdatesEnabled(true);
    // The normal cursor is back before the preview opens.
    QApplication::restoreOverrideCursor();
    if (rapport)
        rapport->ShowReport();
}

void TFrmRapport2::ExporteFichier()
{
    // One column is enough for a file, unlike the printed list. The rows are the grid's, filtered
    // and sorted, without group lines.
    if (m_ordreColonnes.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez cocher un ou plusieurs critères dans la liste des champs."));
        return;
    }
    QFileDialog dialog(this, QStringLiteral("Exportation des données Quio"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Fichiers CSV (*.csv);;Tous les fichiers (*)"));
    // Appends csv to a name typed without an extension.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QList<TColonneRapport> colonnes = ColonnesAffichees();
    QStringList titres;
    for (const TColonneRapport &c : colonnes)
        titres << c.titre;
    QString erreur;
    if (!EcritFichierCsv(dialog.selectedFiles().constFirst(), titres, CellulesRapport(m_donnees, colonnes), erreur)) {
        ShowError(erreur);
        return;
    }
    ShowInfo(QStringLiteral("L'exportation vers un fichier est terminée."));
}

void TFrmRapport2::ExporteExcel()
{
    if (m_ordreColonnes.isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez cocher un ou plusieurs critères dans la liste des champs."));
        return;
    }
    // The workbook goes to a new file in the exports folder, without asking for a name, and is
    // then opened with the system's application. An empty path means that no file could be
    // prepared.
    const QString chemin = NouveauFichierExport(QStringLiteral("xlsx"));
    if (chemin.isEmpty()) {
        ShowError(QStringLiteral("Le classeur ne peut pas être créé dans le dossier des exportations."));
        return;
    }
    const QList<TColonneRapport> colonnes = ColonnesAffichees();
    QStringList titres;
    for (const TColonneRapport &c : colonnes)
        titres << c.titre;
    QString erreur;
    if (!EcritClasseurXlsx(chemin, titres, CellulesRapport(m_donnees, colonnes), erreur)) {
        ShowError(erreur);
        return;
    }
    // By now the workbook is written, so a failure to open it is reported with its path and the
    // file is kept.
    if (!OuvreFichier(chemin))
        ShowError(QStringLiteral("Le classeur « %1 » est enregistré, mais aucune application ne peut l'ouvrir.")
                      .arg(chemin));
}

// ---- saved lists

void TFrmRapport2::cmbRapportChange(int index)
{
    // While the box is editable its text is a name being typed, not a choice, and loading a list
    // would throw away the work in progress.
    if (!m_repports || cmbRapport->isEditable())
        return;
    ChargeRapport(m_repports->FindById(cmbRapport->itemData(index).toInt()));
}

void TFrmRapport2::BitBtn3Click()
{
    if (cmbRapport->isEditable())
        return;
    // Setting the index from code does not send activated, so the empty list is loaded by the call
    // below.
    cmbRapport->setCurrentIndex(m_administration ? -1 : 0);
    ChargeRapport(nullptr);
}

// Replaces the window's content with a stored list; null leaves it empty and hides the grid. The
// columns and their settings come first, then the balances, the filter, the sorting and the group,
// and the displays are refreshed at the end, when these agree.
void TFrmRapport2::ChargeRapport(TRepport *repport)
{
    Reinitialise();
    if (!repport) {
        DBGridEH1->hide();
        return;
    }
    m_repport = repport;
    QList<TRepportItem *> colonnes;
    TRepportItems *items = repport->GetItems();
    for (int i = 0; i < items->Count(); ++i)
        colonnes << items->GetItem(i);
    std::stable_sort(colonnes.begin(), colonnes.end(),
                     [](const TRepportItem *a, const TRepportItem *b) { return a->Position < b->Position; });
    m_majEnCours = true;
    bool soldes = false;
    for (const TRepportItem *col : colonnes) {
        auto it = m_reglages.find(col->CodeDocument);
        TCodeDocument *c = Code(col->CodeDocument);
        // Skips a stored column whose code is unknown, is a static heading or already appeared in
        // the list, so that m_ordreColonnes holds a code once.
        if (it == m_reglages.end() || !c || c->Statique || m_ordreColonnes.contains(col->CodeDocument))
            continue;
        TReglageChamp &r = it->second;
        r.operateur1 = col->Operateur1;
        r.valeurs1 = col->Condition1;
        r.operateur2 = col->Operateur2;
        r.valeurs2 = col->Condition2;
        // A column stored without a width gets 10 characters.
        r.largeur = col->Longueur > 0 ? col->Longueur : 10;
        r.titre = col->Titre;
        c->Titre = col->Titre;
        // A condition counts when both its operator and its values are there; the second condition
        // plays no part in this mark.
        r.filtre = !r.operateur1.trimmed().isEmpty() && !r.valeurs1.trimmed().isEmpty();
        m_ordreColonnes.append(col->CodeDocument);
        // Ticked under the guard, since the order and settings are written directly here and
        // CocheChamp must not append the field again.
        NoeudChamp(col->CodeDocument)->setCheckState(0, Qt::Checked);
        soldes = soldes || col->CodeDocument == kCodeSoldeRepas || col->CodeDocument == kCodeSoldeFrais;
    }
    for (int i = 0; i < m_ordreColonnes.size(); ++i)
        m_reglages[m_ordreColonnes[i]].position = i;
    m_majEnCours = false;
    // Loaded before the filter, so that a condition on a balance meets real values.
    if (soldes)
        ChargeSoldes();
    std::vector<TReglageChamp *> reglages = ReglagesOrdonnes();
    AppliqueFiltre(RecalculeFiltre(reglages));

    // Sorting fields are selected by their stored rank, not by column place: ranks 2, 0, 1 select
    // the third column, then the first. Rank 0 means that the column is not sorted.
    std::stable_sort(colonnes.begin(), colonnes.end(),
                     [](const TRepportItem *a, const TRepportItem *b) { return a->IndexPos < b->IndexPos; });
    for (const TRepportItem *col : colonnes)
        if (col->IndexPos > 0 && m_ordreColonnes.contains(col->CodeDocument))
            m_codes->Select(Code(col->CodeDocument));
    if (TCodeDocument *groupe = Code(repport->GroupeId); groupe && m_ordreColonnes.contains(groupe->Id))
        m_codes->SetGroup(groupe);
    cbPrintTotalGroupe->setChecked(repport->PrintTotalGroupe);
    cbGroupeParPage->setChecked(repport->GroupeParPage);
    (repport->Orientation == 2 ? rbPaysage : rbPortrait)->setChecked(true);
    // Runs before SetEdition, which looks at the selected group to enable the two group options.
    ReconstruitGroupes();
    SetEdition(m_edition || !m_administration);
    m_donnees.SetOrdre(m_codes->GetSelectionText());
    RafraichitColonnes();
    RafraichitTotal();
    AfficheReglage(CodeCourant());
    DBGridEH1->show();
}

void TFrmRapport2::Nouveau()
{
    // Starts an empty list under a name to be typed in the box. Reinitialise comes first because
    // it frees a new list begun earlier. m_nouveau owns the new list until Enregistrer hands it to
    // the catalogue, and the grid stays hidden until a field is ticked.
    if (!m_initialise)
        return;
    Reinitialise();
    m_nouveau = std::make_unique<TRepport>();
    m_repport = m_nouveau.get();
    cmbRapport->setEditable(true);
    cmbRapport->setCurrentIndex(-1);
    cmbRapport->clearEditText();
    cmbRapport->setFocus();
    DBGridEH1->hide();
    m_edition = true;
    SetEdition(true);
}

void TFrmRapport2::Modifier()
{
    // Works on a stored list that is already loaded, so it just opens the controls and the name.
    // An identifier below 1 marks a list not yet stored.
    if (!m_repport || m_repport->Id < 1)
        return;
    const QString nom = m_repport->Nom;
    cmbRapport->setEditable(true);
    cmbRapport->setEditText(nom);
    m_edition = true;
    SetEdition(true);
}

void TFrmRapport2::Supprimer()
{
    if (!m_repport || m_repport->Id < 1)
        return;
    if (!AskConfirmation(QStringLiteral("Confirmez-vous la suppression définitive de ce rapport ?")))
        return;
    TRepport *repport = m_repport;
    try {
        // Asked and confirmed before this point; if the removal fails, the lists are read anew
        // rather than trusting those in memory.
        m_repports->Delete(repport);
    } catch (const Exception &e) {
        ShowError(e.Message());
        // What is stored is read again.
        Reinitialise();
        // The former catalogue goes with its lists here, which is why m_repport was dropped by
        // Reinitialise just before.
        m_repports = std::make_unique<TRepports>();
        RemplitListeRapports(-1);
        return;
    }
    Reinitialise();
    m_edition = false;
    RemplitListeRapports(-1);
    SetEdition(!m_administration);
    DBGridEH1->hide();
}

// Writes the list and its columns in one transaction. The general settings are changed in the list
// before the save, so their former values are kept aside for a failure. On success the box shows
// the saved list and the controls close; on failure the window stays in edition, so that the user
// can correct and save again.
void TFrmRapport2::Enregistrer()
{
    if (!m_edition || !m_repport)
        return;
    TRepport *repport = m_repport;
    const struct
    {
        QString Nom;
        int GroupeId;
        bool PrintTotalGroupe, GroupeParPage;
        int Orientation;
    } avant{repport->Nom, repport->GroupeId, repport->PrintTotalGroupe, repport->GroupeParPage, repport->Orientation};
    const TCodeDocument *groupe = m_codes->Group();
    repport->Nom = cmbRapport->currentText().trimmed();
    // The empty group entry clears the group stored before.
    repport->GroupeId = groupe ? groupe->Id : 0;
    repport->PrintTotalGroupe = cbPrintTotalGroupe->isChecked();
    repport->GroupeParPage = cbGroupeParPage->isChecked();
    repport->Orientation = rbPaysage->isChecked() ? 2 : 1;
    RelitLargeurs();
    try {
        RunInRepportTransaction([&] {
            m_repports->Add(repport);
            // The catalogue now holds the new list. Ownership is given up before Save, so that an
            // exception there does not leave two owners.
            if (m_nouveau.get() == repport)
                m_nouveau.release();
            m_repports->Save();
            TRepportItems *colonnes = repport->GetItems();
            const QStringList &selection = m_codes->Selection();
            const int premier = m_codes->Group() ? 1 : 0;
            // Goes through all the fields, not just those shown, because a column unticked since
            // the last save must be deleted from the stored list.
            for (auto &[code, r] : m_reglages) {
                TRepportItem *col = colonnes->FindByCode(code);
                if (!ChampCoche(code)) {
                    if (col)
                        colonnes->Delete(col);
                    continue;
                }
                if (!col)
                    col = new TRepportItem;
                colonnes->Add(col);
                const TCodeDocument *c = Code(code);
                col->CodeDocument = code;
                col->Titre = c ? c->Titre : r.titre;
                col->Operateur1 = r.operateur1;
                col->Condition1 = r.valeurs1;
                col->Operateur2 = r.operateur2;
                col->Condition2 = r.valeurs2;
                col->Position = int(m_ordreColonnes.indexOf(code));
                col->Longueur = r.largeur;
                // The place among the sorted columns, the group's own entry apart.
                const int place = c && c->Selected > 0 ? int(selection.indexOf(c->NomCode, premier)) : -1;
                // With a group followed by the sorted columns A and B, premier is 1 and the places
                // are 1 and 2, which give ranks 1 and 2. Without a group, places 0 and 1 give the
                // same ranks. A column that is not sorted gets 0, which ChargeRapport skips.
                col->IndexPos = place >= 0 ? place - premier + 1 : 0;
            }
            colonnes->Save();
        });
    } catch (const Exception &e) {
        // Puts the general settings back as they were before the attempt, for a list not yet
        // stored or still in the catalogue.
        if (repport->Id < 1 || m_repports->Items.contains(repport)) {
            repport->Nom = avant.Nom;
            repport->GroupeId = avant.GroupeId;
            repport->PrintTotalGroupe = avant.PrintTotalGroupe;
            repport->GroupeParPage = avant.GroupeParPage;
            repport->Orientation = avant.Orientation;
        }
        ShowError(e.Message());
        return;
    }
    m_edition = false;
    // Also makes the box non-editable, which ends the naming of the list.
    RemplitListeRapports(repport->Id);
    SetEdition(false);
}

void TFrmRapport2::Annuler()
{
    if (!m_initialise)
        return;
    // Lets go of the current list before its catalogue is replaced. Reading the catalogue anew
    // drops whatever was changed but not saved.
    Reinitialise();
    m_edition = false;
    m_repports = std::make_unique<TRepports>();
    RemplitListeRapports(-1);
    DBGridEH1->hide();
    SetEdition(false);
}

// Messages come here from the main window and from the wizard's side alike; those not handled go
// on to QWidget. Exceptions end in this method, as none may pass through Qt's event loop.
void TFrmRapport2::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    try {
        switch (message->Message()) {
        case MSG_IMPRESSION:
            Imprime();
            break;
        case MSG_ANNEE_CHANGEE:
            // The year held before is already freed.
            m_ecole = nullptr;
            // SetEcole would not do here: it returns at once for an equal pointer, and the new
            // year may have the address of the freed one. Without a main window the year stays
            // null and RemplitDonnees empties the list.
            if (TFrmMain *main = TFrmMain::Instance())
                m_ecole = main->Ecole();
            if (m_initialise)
                RemplitDonnees();
            break;
        case MSG_AFFICHER_SORTIS:
            // Recorded even before the first showing, so that Initialise keeps this value instead
            // of reading the menu.
            m_sortisDonnes = true;
            m_afficherSortis = message->WParam != 0;
            if (m_initialise)
                RemplitDonnees();
            break;
        case MSG_NOUVEAU:
        case MSG_MODIFIER:
        case MSG_SUPPRIMER:
        case MSG_ENREGISTRER:
        case MSG_ANNULER:
            // Saved lists change in administration mode only.
            if (!m_administration)
                break;
            if (message->Message() == MSG_NOUVEAU)
                Nouveau();
            else if (message->Message() == MSG_MODIFIER)
                Modifier();
            else if (message->Message() == MSG_SUPPRIMER)
                Supprimer();
            else if (message->Message() == MSG_ENREGISTRER)
                Enregistrer();
            else
                Annuler();
            break;
        default:
            QWidget::customEvent(event);
            break;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Registers the same window twice: for making lists on the spot, and for administration, where
// lists are also stored. The mode is fixed when the window is made.
void RegisterRapport2Commands()
{
    const struct
    {
        int module;
        const char *objectName;
        bool administration;
    } commandes[] = {
        {kModuleSignaletique, "btnGestionnaireRapports", false},
        {int(ModulesDroits.indexOf(QStringLiteral("Etablissement"))), "btnGestionnaireRapportsAdmin", true},
    };
    for (const auto &c : commandes) {
        TModuleCommand command;
        command.Module = c.module;
        command.ObjectName = QLatin1String(c.objectName);
        command.Caption = QStringLiteral("Gestionnaire de Rapports");
        // Copied because the action runs long after this loop and its table are gone.
        const bool administration = c.administration;
        command.Action = [administration](TFrmMain &main) {
            main.DockModuleForm([administration](QWidget *parent) { return new TFrmRapport2(administration, parent); },
                                administration ? 1 : 0);
            auto *form = qobject_cast<TFrmRapport2 *>(main.DockedForm());
            if (!form)
                return;
            // The year is given before show(), as the show event is what starts the loading and it
            // needs a year.
            form->SetEcole(main.Ecole());
            form->show();
        };
        RegisterModuleCommand(std::move(command));
    }
}
