/*
 * Shows the marks of one class in a grid, for a period or for the whole year, and prints that grid
 * together with the pupils' remarks. Selection messages from the main window reach
 * SelectionneClasse, which frees the report cards of the class left behind, fills the period list
 * and draws. AfficheClasse has the grid computed into m_grille and copies it into the table, and
 * both printed reports are later built from m_grille, not from the table. The period label
 * outlives a change of class, so the next class is asked for the same period.
 */
#include "pedagogy/ui/Frm_BulletinClasse.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "documents/ui/TRapport.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Set on the mark cells by AfficheClasse and read back in paint, so the delegate needs no access
// to m_grille.
constexpr int kRoleEchecBc = Qt::UserRole + 1;
constexpr int kRoleFondBc = Qt::UserRole + 2; // 0 plain, 1 shaded row, 2 summary row
const QString kModeleGrilleBc = QStringLiteral(":/documents/modeles/RepDynamicFromListview.json");
const QString kModeleRemarquesBc = QStringLiteral(":/pedagogy/modeles/EleveRemarque.json");
const QString kTitreBc = QStringLiteral("Bulletin Classe");

// Gives an empty array when the template cannot be opened; the callers hand that on to the report
// without a test of their own.
QByteArray LitModeleBc(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Titles turned by 90 degrees, failed marks in bold red, the row shading.
class TDessinBulletinClasse : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws each cell completely and never calls the base class, so a style set elsewhere on an
    // item has no effect here. Row 0 leaves early and has to restore the painter itself.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        const QString texte = index.data(Qt::DisplayRole).toString();
        QFont police = option.font;
        if (index.row() == 0) {
            painter->fillRect(option.rect, QColor(0xCC, 0xCC, 0xFF));
            police.setPointSize(8);
            painter->setFont(police);
            painter->setPen(Qt::black);
            if (index.column() > 0) {
                // The origin moves to the bottom left corner and the axes turn, so x now runs up
                // the cell and y runs to the right. The text zone therefore swaps the sides: a
                // title cell 80 high and 40 wide gives a zone 76 long and 40 deep.
                painter->translate(option.rect.left(), option.rect.bottom());
                painter->rotate(-90);
                const QRect zone(2, 0, option.rect.height() - 4, option.rect.width());
                painter->drawText(zone, Qt::AlignLeft | Qt::AlignVCenter, texte);
            }
            painter->restore();
            return;
        }
        const bool selection = option.state & QStyle::State_Selected;
        QColor fond(Qt::white);
        const int genre = index.data(kRoleFondBc).toInt();
        // The selection colour wins over the row shading, so a selected summary row looks like any
        // other selected row.
        if (selection)
            fond = QColor(0xFF, 0xFF, 0xCC);
        else if (genre == 1)
            fond = QColor(0xF9, 0xF9, 0xFF);
        else if (genre == 2)
            fond = QColor(0xEA, 0xEA, 0xFF);
        painter->fillRect(option.rect, fond);
        QColor encre(Qt::black);
        if (index.column() > 0)
            police.setPointSize(8); // "61,7%" within 40 pixels
        // A failure makes the text bold in whatever column it stands; red also needs Qt::UserRole,
        // which AfficheClasse sets for the subject columns.
        if (index.data(kRoleEchecBc).toBool()) {
            police.setBold(true);
            if (index.data(Qt::UserRole).toBool())
                encre = Qt::red;
        }
        painter->setFont(police);
        painter->setPen(encre);
        painter->drawText(option.rect.adjusted(1, 0, -1, 0),
                          (index.column() == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, texte);
        // The table's own grid is switched off in the constructor, so the cell draws its bottom
        // and right border here.
        painter->setPen(QColor(0xD0, 0xD0, 0xD0));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

// Builds the widgets first and connects them last: checking rbTotPeriode during the construction
// must not start a drawing while the table does not exist yet.
TFrmBulletinClasse::TFrmBulletinClasse(QWidget *parent)
    : QWidget(parent), m_arbreImpression(std::make_unique<QTreeWidget>())
{
    setObjectName(QStringLiteral("FrmBulletinClasse"));
    setWindowTitle(kTitreBc);
    auto *racine = new QVBoxLayout(this);

    auto *entete = new QHBoxLayout;
    lblClasse = new QLabel(this);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    QFont grande = lblClasse->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.3);
    lblClasse->setFont(grande);
    entete->addWidget(lblClasse, 1);
    rbTotPeriode = new QRadioButton(QStringLiteral("Période:"), this);
    rbTotPeriode->setObjectName(QStringLiteral("rbTotPeriode"));
    rbTotPeriode->setChecked(true);
    cmbPeriode = new QComboBox(this);
    cmbPeriode->setObjectName(QStringLiteral("cmbPeriode"));
    cmbPeriode->setMinimumWidth(160);
    rbTotAn = new QRadioButton(QStringLiteral("Total annuel"), this);
    rbTotAn->setObjectName(QStringLiteral("rbTotAn"));
    entete->addWidget(rbTotPeriode);
    entete->addWidget(cmbPeriode);
    entete->addWidget(rbTotAn);
    racine->addLayout(entete);

    grdBullClasse = new QTableWidget(this);
    grdBullClasse->setObjectName(QStringLiteral("grdBullClasse"));
    grdBullClasse->horizontalHeader()->hide();
    grdBullClasse->verticalHeader()->hide();
    grdBullClasse->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdBullClasse->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdBullClasse->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt does not take ownership of an item delegate, so the table is given as its parent and
    // deletes it.
    grdBullClasse->setItemDelegate(new TDessinBulletinClasse(grdBullClasse));
    grdBullClasse->setShowGrid(false);
    grdBullClasse->verticalHeader()->setDefaultSectionSize(20);
    racine->addWidget(grdBullClasse, 1);

    ListViewImpression = new QTreeWidget(this);
    ListViewImpression->setObjectName(QStringLiteral("ListViewImpression"));
    ListViewImpression->setRootIsDecorated(false);
    ListViewImpression->hide();

    connect(cmbPeriode, &QComboBox::currentIndexChanged, this, [this] {
        if (!cmbPeriode->signalsBlocked())
            cmbPeriodeChange();
    });
    // A switch between the two radio buttons toggles both of them. Reacting only to the one that
    // becomes checked gives one redraw per switch instead of two.
    connect(rbTotPeriode, &QRadioButton::toggled, this, [this](bool coche) {
        if (coche)
            rbTotPeriodeClick();
    });
    connect(rbTotAn, &QRadioButton::toggled, this, [this](bool coche) {
        if (coche)
            rbTotPeriodeClick();
    });
}

// Defined here because the header only declares QTreeWidget, and the unique_ptr needs the complete
// type to delete it.
TFrmBulletinClasse::~TFrmBulletinClasse() = default;

// False when there is no main window or no such menu entry, so the pupils who left are then not
// asked for.
bool TFrmBulletinClasse::AfficherSortis() const
{
    TFrmMain *main = TFrmMain::Instance();
    return main && main->mnuEleveSortis && main->mnuEleveSortis->isChecked();
}

// Both selection messages carry the class in LParam. A click on another pupil of the same class
// therefore ends in SelectionneClasse without a redraw.
void TFrmBulletinClasse::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
    case MSG_CLASSE_SELECTIONNEE: {
        auto *m = static_cast<TWindowMessage *>(event);
        SelectionneClasse(m->LParamAs<TClasse>());
        return;
    }
    case MSG_ANNEE_CHANGEE:
        // With m_classe null a later click on a radio button draws nothing, and the next selected
        // class is treated as new even if it has the same address.
        m_classe = nullptr;
        m_grille = BulletinClasse::TGrilleClasse();
        grdBullClasse->hide();
        return;
    case MSG_IMPRESSION:
        Imprime();
        return;
    default:
        QWidget::customEvent(event);
    }
}

void TFrmBulletinClasse::closeEvent(QCloseEvent *event)
{
    if (m_classe)
        for (int i = 0; i < m_classe->NbEleves(); ++i)
            if (TEleve *e = m_classe->GetEleve(i))
                e->ReleaseBulletins();
    m_classe = nullptr;
    event->accept();
}

// A null class leaves the present display alone, and the same class again is ignored, which spares
// a full recalculation.
void TFrmBulletinClasse::SelectionneClasse(TClasse *classe)
{
    if (!classe)
        return;
    if (classe == m_classe)
        return;
    if (m_classe) {
        // The cells point into these cards: the grid goes first.
        m_grille = BulletinClasse::TGrilleClasse();
        // The table goes together with m_grille, before the loop releases the cards of the old
        // class.
        grdBullClasse->clear();
        for (int i = 0; i < m_classe->NbEleves(); ++i)
            if (TEleve *e = m_classe->GetEleve(i))
                e->ReleaseBulletins();
    }
    m_classe = classe;
    grdBullClasse->show();
    // The periods come first: AfficheClasse reads the current index of cmbPeriode and the matching
    // entry of m_maxima.
    RemplitPeriodes();
    AfficheClasse();
}

// Asks for the periods of the class with the label chosen last, and today's date as a further
// guide. m_maxima runs parallel to the entries of the combo box, so the two must be replaced
// together.
void TFrmBulletinClasse::RemplitPeriodes()
{
    const BulletinClasse::TListePeriodes liste =
        BulletinClasse::ListePeriodesClasse(m_classe, m_libellePeriode, Clock::Today());
    if (!liste.Trouvee)
        return;
    // Without the blocker, clear and addItems would each change the index and start
    // cmbPeriodeChange, which overwrites the remembered label and draws the grid too early.
    const QSignalBlocker bloque(cmbPeriode);
    cmbPeriode->clear();
    cmbPeriode->addItems(liste.Libelles);
    m_maxima = liste.Maxima;
    cmbPeriode->setCurrentIndex(liste.Index);
    // Only the first choice is remembered here. Later the label changes through cmbPeriodeChange,
    // so a class lacking that period does not erase the user's wish.
    if (m_libellePeriode.isEmpty() && liste.Index >= 0)
        m_libellePeriode = liste.Libelles.at(liste.Index);
}

void TFrmBulletinClasse::cmbPeriodeChange()
{
    m_libellePeriode = cmbPeriode->currentText();
    AfficheClasse();
}

// Serves both radio buttons. The period list is hidden for the annual total but keeps its index,
// so going back shows the former period.
void TFrmBulletinClasse::rbTotPeriodeClick()
{
    cmbPeriode->setVisible(rbTotPeriode->isChecked());
    AfficheClasse();
}

// Recalculates the whole grid and fills the table from it; a change of class, period or total ends
// here.
void TFrmBulletinClasse::AfficheClasse()
{
    if (!m_classe)
        return;
    ++m_affichages;
    lblClasse->setText(m_classe->GetLibelle());
    const int index = cmbPeriode->currentIndex();
    // Without a selected period, or with an index outside m_maxima, the maximum passed on is 0.
    const float maximum = index >= 0 && index < m_maxima.size() ? m_maxima.at(index) : 0.0F;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_grille =
        BulletinClasse::ConstruitGrille(m_classe, index, maximum, rbTotAn->isChecked(), AfficherSortis());
    // The summaries are worked out from the pupil rows, so ConstruitGrille has to come before.
    BulletinClasse::CalculeResumes(m_grille, m_classe->Ecole);
    QApplication::restoreOverrideCursor();

    grdBullClasse->clear();
    grdBullClasse->setColumnCount(int(m_grille.Colonnes.size()));
    // One row more than the grid, for the titles. With 20 pupils, grid row 19 is the last pupil
    // and lands in table row 20.
    grdBullClasse->setRowCount(int(m_grille.Rangees.size()) + 1);
    grdBullClasse->setRowHeight(0, 80);
    for (int c = 0; c < m_grille.Colonnes.size(); ++c) {
        const BulletinClasse::TColonne &colonne = m_grille.Colonnes[c];
        grdBullClasse->setColumnWidth(c, colonne.Largeur);
        auto *titre = new QTableWidgetItem(colonne.Titre);
        titre->setData(Qt::UserRole + 3, colonne.Prefixe);
        titre->setFlags(Qt::ItemIsEnabled);
        grdBullClasse->setItem(0, c, titre);
    }
    for (int r = 0; r < m_grille.Rangees.size(); ++r) {
        const BulletinClasse::TRangee &rangee = m_grille.Rangees[r];
        // The pupils come first in Rangees and the summary rows follow, so NbEleves is the index
        // of the first summary row.
        const bool resume = r >= m_grille.NbEleves;
        for (int c = 0; c < rangee.Cellules.size(); ++c) {
            const BulletinClasse::TCellule &cellule = rangee.Cellules[c];
            auto *item = new QTableWidgetItem(cellule.Texte);
            const BulletinClasse::TTypeColonne type = m_grille.Colonnes[c].Type;
            int fond = 0;
            // Column 0 stays plain. In a summary row only the subject columns get the darker
            // shade; among the pupils, every second row is tinted, starting with r = 1.
            if (c > 0 && resume)
                fond = type == BulletinClasse::TTypeColonne::Matiere ? 2 : 0;
            else if (c > 0 && r % 2 == 1)
                fond = 1;
            item->setData(kRoleFondBc, fond);
            item->setData(kRoleEchecBc, cellule.Echec);
            // Red for a failed mark, bold only for the failure count.
            item->setData(Qt::UserRole, type == BulletinClasse::TTypeColonne::Matiere);
            grdBullClasse->setItem(r + 1, c, item);
        }
    }
}

// Rebuilds the print copy from m_grille, so it holds what was last calculated. The widths are
// those of the printed list and do not follow the screen columns.
void TFrmBulletinClasse::CopieDansListView()
{
    ListViewImpression->clear();
    QStringList titres;
    for (const BulletinClasse::TColonne &c : m_grille.Colonnes)
        titres << (c.Type == BulletinClasse::TTypeColonne::Eleve ? QString() : c.Titre);
    ListViewImpression->setColumnCount(int(titres.size()));
    ListViewImpression->setHeaderLabels(titres);
    for (int c = 0; c < m_grille.Colonnes.size(); ++c) {
        const BulletinClasse::TTypeColonne type = m_grille.Colonnes[c].Type;
        const int largeur =
            type == BulletinClasse::TTypeColonne::Eleve ? 135
            : type == BulletinClasse::TTypeColonne::Matiere || type == BulletinClasse::TTypeColonne::Echecs
                ? 30
                : 40;
        ListViewImpression->setColumnWidth(c, largeur);
    }
    QList<QTreeWidgetItem *> items;
    for (const BulletinClasse::TRangee &rangee : m_grille.Rangees) {
        QStringList textes;
        // An empty cell is written as one space, so every cell of the copy holds some text.
        for (const BulletinClasse::TCellule &cellule : rangee.Cellules)
            textes << (cellule.Texte.isEmpty() ? QStringLiteral(" ") : cellule.Texte);
        items << new QTreeWidgetItem(textes);
    }
    ListViewImpression->addTopLevelItems(items);
}

// The copy must be refreshed before the report takes its columns from ListViewImpression at the
// end.
std::unique_ptr<TRapportListe> TFrmBulletinClasse::PrepareRapportGrille()
{
    CopieDansListView();
    auto rapport =
        std::make_unique<TRapportListe>(kTitreBc, LitModeleBc(kModeleGrilleBc), m_arbreImpression.get());
    const int index = cmbPeriode->currentIndex();
    // Tells the variables apart for "no period" and "a period whose maximum is 0", since both
    // cases pass 0 as the maximum.
    const bool choisie = index >= 0 && index < m_maxima.size();
    const BulletinClasse::TVariablesImpression v = BulletinClasse::VariablesImpression(
        rbTotAn->isChecked(), cmbPeriode->currentText(), choisie ? m_maxima.at(index) : 0.0F, choisie);
    TEcole *ecole = m_classe ? m_classe->Ecole : nullptr;
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"),
                         ecole ? ecole->GetLibelleAnneeScolaire() : QString());
    rapport->SetVariable(QStringLiteral("Classe"), lblClasse->text());
    rapport->SetVariable(QStringLiteral("LIBELLEPERIODE"), v.LibellePeriode);
    rapport->SetVariable(QStringLiteral("TOTCOTE"), v.TotCote);
    rapport->SetVariable(QStringLiteral("SEUILECHEC"), v.SeuilEchec);
    // The shared list template prints a subtitle: the class and the period.
    rapport->SetVariable(QStringLiteral("NomRapportSSTitre"),
                         lblClasse->text() + QStringLiteral(" - ") + v.LibellePeriode);
    rapport->SetColumnsFromListViews(ListViewImpression, nullptr);
    return rapport;
}

// Adds one node per pupil, with the name and the remarks of the chosen period.
std::unique_ptr<TRapport2> TFrmBulletinClasse::PrepareRapportRemarques()
{
    auto rapport = std::make_unique<TRapport2>(kTitreBc, LitModeleBc(kModeleRemarquesBc));
    TEcole *ecole = m_classe ? m_classe->Ecole : nullptr;
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"),
                         ecole ? ecole->GetLibelleAnneeScolaire() : QString());
    rapport->SetVariable(QStringLiteral("Classe"), lblClasse->text());
    rapport->SetVariable(QStringLiteral("NomRapport"),
                         QStringLiteral("Commentaires - ") + cmbPeriode->currentText());
    const int index = cmbPeriode->currentIndex();
    // Stops at NbEleves, because the summary rows behind have no pupil whose remarks could be
    // printed.
    for (int r = 0; r < m_grille.NbEleves; ++r) {
        const BulletinClasse::TRangee &rangee = m_grille.Rangees[r];
        TRapportNode *n = rapport->AddNode(nullptr, rangee.Nom);
        n->SetVariable(QStringLiteral("Nom"), rangee.Nom);
        n->SetVariable(QStringLiteral("Remarques"),
                       BulletinClasse::RemarquesEleve(rangee.Eleve, index, m_grille));
    }
    return rapport;
}

// Both reports are built under the wait cursor. An exception restores the cursor before it travels
// on, otherwise the whole application would keep it.
void TFrmBulletinClasse::Imprime()
{
    std::unique_ptr<TRapportListe> grille;
    std::unique_ptr<TRapport2> remarques;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        grille = PrepareRapportGrille();
        remarques = PrepareRapportRemarques();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The composite receives the addresses of the two reports, so grille and remarques are
    // declared outside the try block and stay alive until ShowReport has returned.
    TCompositeReport frCompositeReport1(kTitreBc);
    frCompositeReport1.Add(&grille->Report());
    frCompositeReport1.Add(&remarques->Report());
    frCompositeReport1.ShowReport();
}

// Called once at start-up style registration: it only describes the command, and the form is
// created when the action runs.
void RegisterBulletinClasseCommand()
{
    TModuleCommand commande;
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    commande.ObjectName = QStringLiteral("SpeedButton29");
    commande.Caption = kTitreBc;
    commande.Action = [](TFrmMain &main) {
        main.SetPrintButtonMode(0);
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmBulletinClasse(parent); }, 0))
            return;
        if (QWidget *f = main.DockedForm())
            f->show();
        // A new form has no class and shows nothing until a selection message arrives, hence the
        // replay after it is docked and shown.
        main.ReplaySelection();
    };
    RegisterModuleCommand(std::move(commande));
}
