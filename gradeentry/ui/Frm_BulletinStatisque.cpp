/*
 * Lists the missing grades found for the pupils of a tree, lets the user sort them by column, and
 * turns the list into a printable report. A click on BitBtn1 copies the tree's nodes into plain
 * records, passes them to ListeCotesManquantes and stores the result in m_lignes. The list widget
 * is only a view of m_lignes: sorting reorders the rows there and then refills the widget, and the
 * report takes its columns from the widget. The school and the tree are set after docking, by the
 * command registered at the end.
 */
#include "gradeentry/ui/Frm_BulletinStatisque.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "documents/ui/TRapportListe.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_State.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace NotesManquantes;

namespace {

const QString kNomRapportManquantes = QStringLiteral("Liste des cotes manquantes");
const QString kModeleListeManquantes = QStringLiteral(":/documents/modeles/RepDynamicFromListview.json");

} // namespace

TFrmBulletinStatisque::TFrmBulletinStatisque(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBulletinStatisque"));
    setWindowFlag(Qt::FramelessWindowHint);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    lblTitre = new QLabel(QStringLiteral("Statistiques des Bulletins"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    lblTitre->setAutoFillBackground(true);
    QPalette bandeau = lblTitre->palette();
    bandeau.setColor(QPalette::Window, QColor(0x2F, 0x4F, 0x7F));
    bandeau.setColor(QPalette::WindowText, Qt::white);
    lblTitre->setPalette(bandeau);
    QFont gras = lblTitre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 3);
    lblTitre->setFont(gras);
    lblTitre->setMinimumHeight(32);
    lblTitre->setContentsMargins(8, 0, 0, 0);
    racine->addWidget(lblTitre);

    auto *barre = new QHBoxLayout;
    barre->setContentsMargins(4, 4, 4, 4);
    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BitBtn1->setIconSize(QSize(24, 24));
    BitBtn1->setToolTip(QStringLiteral("Recherche les cotes manquantes"));
    barre->addWidget(BitBtn1);
    barre->addStretch();
    racine->addLayout(barre);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setHeaderLabels({QStringLiteral("Professeur"), QStringLiteral("Matieres"),
                                QStringLiteral("Classe"), QStringLiteral("Période")});
    for (const auto &[c, w] : {std::pair{0, 170}, std::pair{1, 240}, std::pair{2, 120}, std::pair{3, 150}})
        ListView1->setColumnWidth(c, w);
    // sectionClicked is emitted only for clickable sections, and ListView1ColumnClick depends on
    // it. The widget's own sorting stays off, so the row order comes from m_lignes alone.
    ListView1->header()->setSectionsClickable(true);
    // The printed columns take the list's widths: the last one keeps its own.
    ListView1->header()->setStretchLastSection(false);
    racine->addWidget(ListView1, 1);

    // Never shown and given no rows here; PrepareRapport hands it to the report.
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->hide();

    connect(BitBtn1, &QToolButton::clicked, this, &TFrmBulletinStatisque::BitBtn1Click);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            &TFrmBulletinStatisque::ListView1ColumnClick);
}

TFrmBulletinStatisque::~TFrmBulletinStatisque()
{
    // Covers a window destroyed while its progress window is still open; with none open this
    // deletes null, which does nothing.
    delete m_etat.data();
}

void TFrmBulletinStatisque::BitBtn1Click()
{
    // The tree is read afresh at each click, so the search follows its present content. Without a
    // tree the search still runs, on an empty list.
    QList<TNoeudListe> noeuds;
    if (m_arbre)
        for (QTreeWidgetItemIterator it(m_arbre); *it; ++it) {
            TNoeudListe n;
            n.Eleve = NodeEleve(*it);
            // The class name is the text of the pupil's parent node; a pupil at the top level
            // keeps an empty Classe. Nodes without a pupil are added too, with a null Eleve, so
            // the list holds one entry per node in tree order.
            if (n.Eleve && (*it)->parent())
                n.Classe = (*it)->parent()->text(0);
            noeuds << n;
        }
    // Rows are gathered in a local list, so m_lignes and the display keep the previous result
    // until the search ends or throws.
    QList<TLigneCotesManquantes> lignes;
    bool cherche = false;
    try {
        cherche = ListeCotesManquantes(noeuds, lignes,
                                       [this](int position, int maximum) { Progression(position, maximum); });
    } catch (...) {
        // The rows found so far stay; the error goes to the general handling.
        delete m_etat.data();
        m_lignes = lignes;
        AfficheLignes();
        throw;
    }
    // A false result leaves the previous rows on screen.
    if (!cherche)
        return;
    m_lignes = lignes;
    AfficheLignes();
}

// The first call opens the progress window and later calls reuse it. With a maximum of 40, the
// call at 40 closes it; with a maximum of 1, the same call opens and closes it. A search that
// throws before the maximum has its window closed by BitBtn1Click. Nothing resets m_etat by hand:
// the code counts on it reading null once the window is deleted, so that the next search opens a
// new one.
void TFrmBulletinStatisque::Progression(int position, int maximum)
{
    if (!m_etat) {
        m_etat = new TFrmState(this);
        m_etat->SetMessages(QStringLiteral("Vérification des bulletins"),
                            QStringLiteral("Recherche des cotes manquantes..."));
        m_etat->show();
    }
    m_etat->SetProgress(position, maximum);
    if (position == maximum) {
        delete m_etat.data();
        setFocus();
    }
}

void TFrmBulletinStatisque::AfficheLignes()
{
    // Clearing destroys the old items, so selection is lost at each refill, sorting included.
    ListView1->clear();
    QList<QTreeWidgetItem *> items;
    for (const TLigneCotesManquantes &l : std::as_const(m_lignes)) {
        // The texts must follow the order of the header labels, since the clicked column's index
        // is what TrieLignesManquantes receives.
        auto *item = new QTreeWidgetItem(QStringList{l.Professeur, l.Matiere, l.Classe, l.Periode});
        // Stored as void*, so it must be read back with value<void *>() and cast to the type of
        // MatiereClasse. The item does not own the object.
        item->setData(0, Qt::UserRole, QVariant::fromValue<void *>(l.MatiereClasse));
        items << item;
    }
    ListView1->addTopLevelItems(items);
}

void TFrmBulletinStatisque::ListView1ColumnClick(int colonne)
{
    // Sorting the stored rows rather than the items keeps m_lignes and the display in the same
    // order.
    TrieLignesManquantes(m_lignes, colonne);
    AfficheLignes();
}

// Returns null when the template cannot be opened, and customEvent then shows nothing. The school
// year is left empty if no school has been set.
std::unique_ptr<TRapportListe> TFrmBulletinStatisque::PrepareRapport()
{
    QFile f(kModeleListeManquantes);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    auto rapport = std::make_unique<TRapportListe>(kNomRapportManquantes, f.readAll(), TreeView1);
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"),
                         m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    rapport->SetVariable(
        QStringLiteral("NomRapportSSTitre"),
        QStringLiteral("Liste des matières pour lesquelles une ou plusieurs cotes sont absentes"));
    rapport->SetColumnsFromListView(ListView1);
    return rapport;
}

void TFrmBulletinStatisque::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(MSG_IMPRESSION))
        return QWidget::customEvent(event);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Declared outside the try block so that the report outlives it and can be shown after the
    // cursor is restored.
    std::unique_ptr<TRapportListe> rapport;
    try {
        rapport = PrepareRapport();
    } catch (...) {
        // Override cursors are stacked, so each set needs its own restore; without this one an
        // exception would leave the wait cursor on.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    if (rapport)
        rapport->ShowReport();
}

void RegisterCotesManquantesCommands()
{
    TModuleCommand controle;
    controle.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    controle.ObjectName = QStringLiteral("SpeedButton11");
    controle.Caption = QStringLiteral("Contrôle des Bulletins Scolaires");
    controle.Action = [](TFrmMain &main) {
        main.SetPrintButtonMode(0);
        // When docking is refused, the school and tree of whatever is docked stay as they are.
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmBulletinStatisque(parent); }, 0))
            return;
        auto *f = qobject_cast<TFrmBulletinStatisque *>(main.DockedForm());
        if (!f)
            return;
        // The constructor receives only the parent, so both must be set here before a search or a
        // print can use them.
        f->SetEcole(main.Ecole());
        f->SetArbre(main.tvArbreItm);
        f->show();
    };
    RegisterModuleCommand(std::move(controle));

    TModuleCommand recherche;
    recherche.Module = kModuleProfesseur;
    recherche.ObjectName = QStringLiteral("btnRechercheCotesManquantes");
    recherche.Caption = QStringLiteral("Recherche des cotes manquantes");
    recherche.Action = [](TFrmMain &main) {
        // Does nothing unless the docked window is a teacher workspace, of either generation since
        // the cast is to their shared base.
        if (auto *espace = qobject_cast<TEspaceProfesseur *>(main.DockedForm()))
            espace->SearchMissingGrades();
    };
    // Tested at each call rather than at registration, so a later change of OLDBULPROF is taken
    // into account.
    recherche.Visible = [](const TFrmMain &) { return GlobalParams.OLDBULPROF != 4; };
    RegisterModuleCommand(std::move(recherche));
}
