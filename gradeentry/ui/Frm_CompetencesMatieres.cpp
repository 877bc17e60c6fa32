/*
 * Lets the user pick a year code and then a subject, and list, add, change, delete or import the
 * competences of that pair. Choosing a year refills the subject tree, whose current item loads a
 * new collection into m_competences. The grid rows hold plain pointers into that collection, and
 * m_courante is the competence the commands act on. In edition mode a null m_courante means that a
 * competence is being created. Creating the collection, saving, deleting and importing run inside
 * EssaieCompetences, which turns an Exception into a message and a false result.
 */
#include "gradeentry/ui/Frm_CompetencesMatieres.h"

#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "core/ui/StringGrid.h"
#include "gradeentry/CompetencesMatieres.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTagCompetencesMatieres = 1315;
const QColor kGrisLecture(0xDD, 0xDD, 0xDD);

// Reads back the pointer that RemplitGrille or btnValiderClick stored in column 0. The result is
// null for a row outside the grid and for a row with no competence stored, which is how callers
// recognise the placeholder row of an empty grid or a row just added.
TCompetenceMatiere *CompetenceDeRangee(const TStringGrid *grille, int rangee)
{
    if (rangee < 0 || rangee >= grille->rowCount())
        return nullptr;
    return static_cast<TCompetenceMatiere *>(
        grille->cellData(rangee, 0, Qt::UserRole).value<void *>());
}

// The database's refusals and errors, in French, the window going on.
template <class F> bool EssaieCompetences(F &&action)
{
    // Exception and its subclasses are caught here; anything else thrown passes on to the caller.
    // A false result means the action stopped part way, so callers return before showing it as
    // done.
    try {
        action();
        return true;
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    return false;
}

} // namespace

// Builds the year list and subject tree on the left, the grid and detail on the right, then makes
// the connections. These come last because they need the widgets, the menu actions and the grid's
// selection model to exist. The final ModeEdition(false) starts the detail read-only.
TFrmCompetencesMatieres::TFrmCompetencesMatieres(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCompetencesMatieres"));
    setWindowTitle(QStringLiteral("Attribution des compétences aux matières"));

    auto *gauche = new QWidget(this);
    auto *layoutGauche = new QVBoxLayout(gauche);
    layoutGauche->setContentsMargins(4, 4, 4, 4);
    layoutGauche->addWidget(new QLabel(QStringLiteral("Année d'étude:"), gauche));
    cmbAnneeEtude = new QComboBox(gauche);
    cmbAnneeEtude->setObjectName(QStringLiteral("cmbAnneeEtude"));
    layoutGauche->addWidget(cmbAnneeEtude);
    treeCours = new QTreeWidget(gauche);
    treeCours->setObjectName(QStringLiteral("treeCours"));
    treeCours->setHeaderHidden(true);
    treeCours->setRootIsDecorated(false);
    layoutGauche->addWidget(treeCours, 1);
    gauche->setFixedWidth(220);

    auto *droite = new QWidget(this);
    auto *layoutDroite = new QVBoxLayout(droite);
    layoutDroite->setContentsMargins(4, 4, 4, 4);
    // The bar joins layoutDroite only after the buttons have been added to it, so the lambda below
    // gives each button its parent itself.
    auto *barre = new QHBoxLayout;
    const auto bouton = [droite, barre](const char *nom, const QString &texte) {
        auto *b = new QToolButton(droite);
        b->setObjectName(QString::fromLatin1(nom));
        b->setText(texte);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The minimum width follows the caption: a text 120 pixels wide gives a button of at least
        // 136.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(texte) + 16);
        barre->addWidget(b);
        return b;
    };
    SpeedButton1 = bouton("SpeedButton1", QStringLiteral("Ajouter une compétence"));
    SpeedButton2 = bouton("SpeedButton2", QStringLiteral("Enlever une compétence"));
    SpeedButton3 = bouton("SpeedButton3", QStringLiteral("Modifier une compétence"));
    SpeedButton4 = bouton("SpeedButton4", QStringLiteral("Importer les compétences"));
    lblMatiere = new QLabel(droite);
    lblMatiere->setObjectName(QStringLiteral("lblMatiere"));
    QFont gras = lblMatiere->font();
    gras.setBold(true);
    lblMatiere->setFont(gras);
    barre->addStretch(1);
    layoutDroite->addLayout(barre);
    layoutDroite->addWidget(lblMatiere);

    grdCompetences = new TStringGrid(1, 2, droite);
    grdCompetences->setObjectName(QStringLiteral("grdCompetences"));
    grdCompetences->setHeaderTexts(
        {QStringLiteral("N° de compétence"), QStringLiteral("Libellé de la compétence")});
    grdCompetences->setColumnReadOnly(0, true);
    grdCompetences->setColumnReadOnly(1, true);
    grdCompetences->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCompetences->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCompetences->setColumnWidth(0, 140);
    grdCompetences->horizontalHeader()->setStretchLastSection(true);
    grdCompetences->verticalHeader()->hide();
    // The grid and the detail stay hidden until treeCoursClick has loaded a subject, and
    // cmbAnneeEtudeChange hides them again.
    grdCompetences->setVisible(false);
    layoutDroite->addWidget(grdCompetences, 1);

    grpDetail = new QGroupBox(QStringLiteral("Détail"), droite);
    grpDetail->setObjectName(QStringLiteral("grpDetail"));
    auto *detail = new QVBoxLayout(grpDetail);
    auto *ligneNumero = new QHBoxLayout;
    ligneNumero->addWidget(new QLabel(QStringLiteral("Numéro :"), grpDetail));
    edNumero = new QLineEdit(grpDetail);
    edNumero->setObjectName(QStringLiteral("edNumero"));
    LieAColonne(edNumero, QStringLiteral("COMPETENCE_MATIERE"), QStringLiteral("NUMERO"));
    ligneNumero->addWidget(edNumero, 1);
    detail->addLayout(ligneNumero);
    detail->addWidget(new QLabel(QStringLiteral("Libellé :"), grpDetail));
    memLibelle = new QPlainTextEdit(grpDetail);
    memLibelle->setObjectName(QStringLiteral("memLibelle"));
    memLibelle->setFixedHeight(90);
    detail->addWidget(memLibelle);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnValider = new QPushButton(QStringLiteral("Valider"), grpDetail);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), grpDetail);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    detail->addLayout(boutons);
    grpDetail->setVisible(false);
    layoutDroite->addWidget(grpDetail);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gauche);
    layout->addWidget(droite, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *une = PopupMenu1->addAction(QStringLiteral("Enlever la compétence sélectionnée"));
    une->setObjectName(QStringLiteral("Supprimerlacomptenceslectionne1"));
    QAction *toutes = PopupMenu1->addAction(QStringLiteral("Enlever toutes les compétences"));
    toutes->setObjectName(QStringLiteral("Enlevertouteslescomptences1"));

    connect(cmbAnneeEtude, &QComboBox::currentIndexChanged, this, &TFrmCompetencesMatieres::cmbAnneeEtudeChange);
    connect(treeCours, &QTreeWidget::currentItemChanged, this, &TFrmCompetencesMatieres::treeCoursClick);
    // This follows the current row, so arrow keys and setCurrentCell count as well as clicks. The
    // signal belongs to the selection model, which is why the blockers elsewhere are set on that
    // object and not on the grid. Giving the grid another selection model would lose this
    // connection.
    connect(grdCompetences->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &courant) { grdCompetencesSelectCell(courant.row()); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmCompetencesMatieres::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrmCompetencesMatieres::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrmCompetencesMatieres::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFrmCompetencesMatieres::SpeedButton4Click);
    connect(btnValider, &QPushButton::clicked, this, &TFrmCompetencesMatieres::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &TFrmCompetencesMatieres::btnAnnulerClick);
    connect(une, &QAction::triggered, this, &TFrmCompetencesMatieres::Supprimerlacomptenceslectionne1Click);
    connect(toutes, &QAction::triggered, this, &TFrmCompetencesMatieres::Enlevertouteslescomptences1Click);
    ModeEdition(false);
}

TFrmCompetencesMatieres::~TFrmCompetencesMatieres() = default;

// Must run before FormShow, which reads the class codes from this school. A null school leaves the
// year list empty.
void TFrmCompetencesMatieres::Init(TEcole *ecole)
{
    m_ecole = ecole;
}

void TFrmCompetencesMatieres::FormShow()
{
    // m_courante points into m_competences, so both it and the subject are forgotten as the
    // collection is freed.
    m_courante = nullptr;
    m_matiere = nullptr;
    m_competences.reset();
    QStringList codes;
    if (m_ecole)
        m_ecole->GetListeCodesClasses(codes);
    // Adding items to an empty combo box makes the first one current. The blocker keeps that from
    // running cmbAnneeEtudeChange, and the index is then put back to -1 so that the user has to
    // choose a year.
    const QSignalBlocker bloque(cmbAnneeEtude);
    cmbAnneeEtude->clear();
    cmbAnneeEtude->addItems(codes);
    cmbAnneeEtude->setCurrentIndex(-1);
}

QString TFrmCompetencesMatieres::CodeEtude() const
{
    return cmbAnneeEtude->currentIndex() >= 0 ? cmbAnneeEtude->currentText() : QString();
}

// The precondition of the commands that touch competences: a year, a subject and a loaded
// collection. The collection is tested apart from the subject because m_matiere is already set
// when loading fails.
bool TFrmCompetencesMatieres::SujetChoisi() const
{
    return !CodeEtude().isEmpty() && m_matiere && m_competences;
}

// Switches the detail between reading and typing. Besides the look of the fields it sets
// m_edition, which makes grdCompetencesSelectCell ignore row changes, so a caller that wants a row
// shown must leave edition mode first.
void TFrmCompetencesMatieres::ModeEdition(bool edition)
{
    m_edition = edition;
    edNumero->setReadOnly(!edition);
    memLibelle->setReadOnly(!edition);
    // The casts give both elements one type, without which the compiler could not deduce the list.
    for (QWidget *w : {static_cast<QWidget *>(edNumero), static_cast<QWidget *>(memLibelle)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, edition ? QColor(Qt::white) : kGrisLecture);
        w->setPalette(p);
    }
    btnValider->setVisible(edition);
    btnAnnuler->setVisible(edition);
}

// Leaves one blank row and an empty detail. The blocker keeps the row changes from reaching
// grdCompetencesSelectCell. m_courante is not touched, so the callers reset it themselves.
void TFrmCompetencesMatieres::VideGrille()
{
    const QSignalBlocker bloque(grdCompetences->selectionModel());
    grdCompetences->clearCells();
    grdCompetences->setRowCount(1);
    AfficheDetail(nullptr);
}

void TFrmCompetencesMatieres::AfficheDetail(const TCompetenceMatiere *c)
{
    edNumero->setText(c ? c->Numero : QString());
    memLibelle->setPlainText(c ? c->Libelle : QString());
}

// Everything tied to the former year is dropped before the new subjects are read, edition mode
// included, so text typed but not validated is lost.
void TFrmCompetencesMatieres::cmbAnneeEtudeChange()
{
    m_matiere = nullptr;
    m_courante = nullptr;
    m_competences.reset();
    ModeEdition(false);
    VideGrille();
    lblMatiere->clear();
    grdCompetences->setVisible(false);
    grpDetail->setVisible(false);
    TMatiereLines matieres;
    if (m_ecole && !CodeEtude().isEmpty())
        m_ecole->GetMatieresClasseCours(matieres, CodeEtude());
    {
        // The blocker ends with this block. Clearing and filling the tree must not start
        // treeCoursClick, whereas the setCurrentItem that follows must, since it is what loads the
        // first subject.
        const QSignalBlocker bloque(treeCours);
        treeCours->clear();
        for (const auto &[nom, matiere] : std::as_const(matieres)) {
            auto *noeud = new QTreeWidgetItem(treeCours, {nom});
            noeud->setData(0, Qt::UserRole, QVariant::fromValue<void *>(matiere));
        }
    }
    if (treeCours->topLevelItemCount() > 0)
        treeCours->setCurrentItem(treeCours->topLevelItem(0));
}

// Runs on each change of the current item, by mouse, keyboard or code. Without a current item, or
// with an item that carries no subject, the state is left as it is.
void TFrmCompetencesMatieres::treeCoursClick()
{
    QTreeWidgetItem *noeud = treeCours->currentItem();
    auto *matiere = noeud ? static_cast<TMatiere *>(noeud->data(0, Qt::UserRole).value<void *>()) : nullptr;
    if (!matiere)
        return;
    m_matiere = matiere;
    m_courante = nullptr;
    lblMatiere->setText(noeud->text(0));
    ModeEdition(false);
    // The old collection is freed before the new one is built. If that fails, m_competences stays
    // null, SujetChoisi is false, and adding or importing asks the user to choose a subject.
    m_competences.reset();
    if (!EssaieCompetences([&] {
            m_competences = std::make_unique<TCompetencesMatieresReduite>(matiere->Id, false);
        }))
        return;
    RemplitGrille();
    grdCompetences->setVisible(true);
    grpDetail->setVisible(true);
}

// Rebuilds the grid from the collection in memory, keeping only what ListeParMatiereEtude returns
// for the subject and year. The rows store pointers, not copies, so they are good only as long as
// m_competences keeps these objects.
void TFrmCompetencesMatieres::RemplitGrille()
{
    VideGrille();
    m_courante = nullptr;
    TCompetenceMatiereLines lignes;
    if (m_competences && m_matiere)
        m_competences->ListeParMatiereEtude(m_matiere->Id, CodeEtude(), lignes);
    {
        const QSignalBlocker bloque(grdCompetences->selectionModel());
        // The grid keeps at least one row: no competence gives 1 blank row, three give 3.
        grdCompetences->setRowCount(std::max<int>(1, int(lignes.size())));
        for (int i = 0; i < lignes.size(); ++i) {
            TCompetenceMatiere *c = lignes.at(i).second;
            grdCompetences->setCellText(i, 0, c->Numero);
            grdCompetences->setCellText(i, 1, LibelleCompetenceSurUneLigne(c->Libelle));
            grdCompetences->setCellData(i, 0, Qt::UserRole, QVariant::fromValue<void *>(c));
        }
    }
    if (!lignes.isEmpty()) {
        grdCompetences->setCurrentCell(0, 0);
        // Called directly because the selection model sends nothing when row 0 was already
        // current. Without it the detail could stay empty beside a filled grid.
        grdCompetencesSelectCell(0);
    }
}

void TFrmCompetencesMatieres::grdCompetencesSelectCell(int row)
{
    // During edition, moving in the grid must replace neither the typed text nor m_courante, which
    // btnValiderClick uses to tell a change from a creation.
    if (m_edition)
        return;
    m_courante = CompetenceDeRangee(grdCompetences, row);
    AfficheDetail(m_courante);
}

// Prepares a creation without building any object yet; btnValiderClick does that. Until then the
// null m_courante is the only mark of a new competence.
void TFrmCompetencesMatieres::SpeedButton1Click()
{
    if (!SujetChoisi()) {
        ShowInfo(kChoisirMatiereCompetences);
        return;
    }
    // A row is added only when the first one is taken. With 3 competences the grid goes to 4 rows
    // and row 3 becomes current; with none, the blank row 0 serves.
    if (CompetenceDeRangee(grdCompetences, 0)) {
        const QSignalBlocker bloque(grdCompetences->selectionModel());
        grdCompetences->setRowCount(grdCompetences->rowCount() + 1);
        grdCompetences->setCurrentCell(grdCompetences->rowCount() - 1, 0);
    }
    m_courante = nullptr;
    AfficheDetail(nullptr);
    ModeEdition(true);
    edNumero->setFocus();
}

void TFrmCompetencesMatieres::SpeedButton2Click()
{
    // Deletes nothing by itself: popup returns at once, and the two menu actions do the work.
    PopupMenu1->popup(SpeedButton2->mapToGlobal(QPoint(0, 32)));
}

void TFrmCompetencesMatieres::SpeedButton3Click()
{
    if (!SujetChoisi() || !m_courante)
        return;
    // Reloads the stored values, so clicking again during edition discards what was typed.
    AfficheDetail(m_courante);
    ModeEdition(true);
}

// Saves the detail, either into m_courante or into a new competence when that is null. A blank
// label stops it silently with edition still on; the number is not checked here.
void TFrmCompetencesMatieres::btnValiderClick()
{
    if (!SujetChoisi() || memLibelle->toPlainText().trimmed().isEmpty())
        return;
    const bool nouvelle = !m_courante;
    std::unique_ptr<TCompetenceMatiere> creee;
    TCompetenceMatiere *c = m_courante;
    if (nouvelle) {
        creee = std::make_unique<TCompetenceMatiere>();
        creee->MatiereId = m_matiere->Id;
        creee->CodeEtude = CodeEtude();
        c = creee.get();
    }
    // The object is changed before the save, so its former values are kept to be put back if the
    // save fails.
    const QString ancienNumero = c->Numero;
    const QString ancienLibelle = c->Libelle;
    c->Numero = edNumero->text();
    c->Libelle = memLibelle->toPlainText();
    const bool ok = EssaieCompetences([&] {
        TSaveTransaction tx;
        tx.Track(*m_competences);
        m_competences->Add(c);
        // Ownership passes to the collection once Add has returned. If Add throws, creee still
        // holds the object and frees it; releasing earlier would leak it.
        if (nouvelle)
            creee.release();
        m_competences->Save();
        tx.Commit();
    });
    // Edition mode stays on so that the user can try again. For a new competence c is not used
    // after a failure: m_courante is still null, and the next attempt builds another object from
    // the fields.
    if (!ok) {
        // What was typed stays in the detail; the competence keeps its values.
        if (!nouvelle) {
            c->Numero = ancienNumero;
            c->Libelle = ancienLibelle;
        }
        return;
    }
    m_courante = c;
    // currentRow is -1 when no cell is current, and the text then goes to row 0.
    const int rangee = std::max(0, grdCompetences->currentRow());
    grdCompetences->setCellText(rangee, 0, c->Numero);
    grdCompetences->setCellText(rangee, 1, LibelleCompetenceSurUneLigne(c->Libelle));
    grdCompetences->setCellData(rangee, 0, Qt::UserRole, QVariant::fromValue<void *>(c));
    ModeEdition(false);
}

// Leaves edition mode and shows m_courante again from its stored values. After a creation the row
// added by SpeedButton1Click is removed as well.
void TFrmCompetencesMatieres::btnAnnulerClick()
{
    ModeEdition(false);
    // Three tests single out that added row: no current competence, more than one row, and a last
    // row with no pointer. With 4 rows of which row 3 is blank, 3 remain and row 2 becomes
    // current. The lone blank row of an empty grid is kept.
    if (!m_courante && grdCompetences->rowCount() > 1 &&
        !CompetenceDeRangee(grdCompetences, grdCompetences->rowCount() - 1)) {
        const QSignalBlocker bloque(grdCompetences->selectionModel());
        grdCompetences->setRowCount(grdCompetences->rowCount() - 1);
        grdCompetences->setCurrentCell(grdCompetences->rowCount() - 1, 0);
        // Set by hand, since the blocker above keeps the row change from doing it.
        m_courante = CompetenceDeRangee(grdCompetences, grdCompetences->rowCount() - 1);
    }
    AfficheDetail(m_courante);
}

void TFrmCompetencesMatieres::Supprimerlacomptenceslectionne1Click()
{
    if (!SujetChoisi() || !m_courante || !AskWarning(kQuestionEffacerCompetence))
        return;
    // Noted before the refill, which moves the current cell back to row 0. Deleting row 1 of 4
    // ends on row 1, now the following competence; deleting row 3 finds no such row any more and
    // stays on row 0.
    const int rangee = grdCompetences->currentRow();
    if (!EssaieCompetences([&] { EnleveCompetence(*m_competences, m_courante); }))
        return;
    m_courante = nullptr;
    AfficheDetail(nullptr);
    RemplitGrille();
    if (rangee >= 0 && CompetenceDeRangee(grdCompetences, rangee)) {
        grdCompetences->setCurrentCell(rangee, 0);
        grdCompetencesSelectCell(rangee);
    }
}

void TFrmCompetencesMatieres::Enlevertouteslescomptences1Click()
{
    // A current competence is required here too, so with nothing selected the question is not even
    // asked.
    if (!SujetChoisi() || !m_courante || !AskWarning(kQuestionEffacerToutes))
        return;
    if (!EssaieCompetences([&] { EnleveToutesCompetences(*m_competences); }))
        return;
    m_courante = nullptr;
    // The grid is emptied directly, without asking the collection for its list again.
    VideGrille();
}

void TFrmCompetencesMatieres::SpeedButton4Click()
{
    // Checked before the dialog opens, because the import needs the subject's Id, the year code
    // and the collection.
    if (!SujetChoisi()) {
        ShowInfo(kChoisirMatiereCompetences);
        return;
    }
    QFileDialog dialogue(this, QStringLiteral("Importer les compétences"));
    // Qt's own dialog, so that a test can answer it.
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    dialogue.setAcceptMode(QFileDialog::AcceptOpen);
    dialogue.setFileMode(QFileDialog::ExistingFile);
    dialogue.setDefaultSuffix(QStringLiteral("csv"));
    dialogue.setNameFilters({QStringLiteral("Fichiers CSV (*.csv)"), QStringLiteral("Tous les fichiers (*)")});
    if (ShowModal(dialogue) != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return;
    const QString fichier = dialogue.selectedFiles().constFirst();
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Le fichier « %1 » n'a pas pu être lu : aucune compétence n'a été importée.")
                      .arg(QDir::toNativeSeparators(fichier)));
        return;
    }
    // The whole file is read and turned into lines before the collection is touched. The grid is
    // refilled only after a successful import.
    const QList<TLigneImportCompetence> lignes = LitImportCompetences(f.readAll());
    if (EssaieCompetences([&] { ImporteCompetences(*m_competences, m_matiere->Id, CodeEtude(), lignes); }))
        RemplitGrille();
}

void TFrmCompetencesMatieres::closeEvent(QCloseEvent *event)
{
    // Cleared first because it points to an object of the collection freed on the next line.
    m_courante = nullptr;
    m_competences.reset();
    event->accept();
}

void InstallCompetencesMatieresCommand()
{
    TModuleCommand c;
    c.ObjectName = QStringLiteral("mnuCompetencesMatieres");
    c.Caption = QStringLiteral("Attribution des compétences (Bulletin par compétences)");
    // Evaluated with the main window as argument: the command shows only when OLDBULPROF is 4 and
    // ProfesseurId is negative.
    c.Visible = [](const TFrmMain &main) { return GlobalParams.OLDBULPROF == 4 && main.ProfesseurId() < 0; };
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmCompetencesMatieres(parent); },
                                 kTagCompetencesMatieres))
            return;
        // The docked form comes back under a general type. The cast gives null for any other
        // class, and the action then stops.
        auto *form = qobject_cast<TFrmCompetencesMatieres *>(main.DockedForm());
        if (!form)
            return;
        // The school has to be set before FormShow fills the year list from it.
        form->Init(main.Ecole());
        form->FormShow();
        form->show();
    };
    RegisterMenuCommand(std::move(c));
}
