/*
 * A three-page wizard maintains a catalogue of competences and attaches them to the subjects of
 * each class. FormShow builds a separate TEcole for the year given by SetEcole and a
 * TReferentielCompetences on top of it, through which the edits pass. The row order of the page 1
 * grid feeds m_choix, the choices offered in page 2, so sorting or filtering the first affects the
 * second. Page 2 shows one combo per competence of the selected subject and is rebuilt after each
 * change. wmWizard1Finish saves through the referential; m_remplissage silences signals caused by
 * the code itself.
 */
#include "pedagogy/ui/Frm_Competence.h"

#include "gradeentry/ui/AssistantCompetencesUi.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Reads the global setting at each call, so the sorting, the choices and the cell texts follow its
// current value.
bool RefFrmSansNumeros()
{
    return SourceSansNumeros(GlobalParams.SRCINFELEV);
}

} // namespace

// Only builds pages and connections. The referential does not exist until FormShow, which is why
// handlers that may fire earlier test m_referentiel first.
TFrmCompetence::TFrmCompetence(QWidget *parent)
    : TFenetreCompetences(parent, QStringLiteral("FrmCompetence"), kTitreReferentiel)
{
    // Page 1: the referential.
    TWizardPage *wpCompetence = wmWizard1->AddPage(
        QStringLiteral("wpCompetence"), QStringLiteral("Création des compétences"),
        QStringLiteral("Cet écran vous permet de gérer la liste des compétences à évaluer au sein de votre "
                       "établissement."));
    auto *l1 = new QVBoxLayout(wpCompetence);
    cmbFamilleCompetence = new QComboBox(wpCompetence);
    cmbFamilleCompetence->setObjectName(QStringLiteral("cmbFamilleCompetence"));
    l1->addWidget(cmbFamilleCompetence);
    // Column order matters: CompetenceLigne finds the competence in the item of column 0, and the
    // default sort uses column 2, the family.
    grdCompetences = new QTableWidget(0, 3, wpCompetence);
    grdCompetences->setObjectName(QStringLiteral("grdCompetences"));
    grdCompetences->setHorizontalHeaderLabels(
        {QStringLiteral("Numéro"), QStringLiteral("Libellé de la compétence"), QStringLiteral("Famille")});
    grdCompetences->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCompetences->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCompetences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCompetences->verticalHeader()->hide();
    grdCompetences->horizontalHeader()->setSectionsClickable(true);
    l1->addWidget(grdCompetences, 1);
    auto *detail = new QGroupBox(QStringLiteral("Détail"), wpCompetence);
    detail->setObjectName(QStringLiteral("grpDetail"));
    auto *gd = new QGridLayout(detail);
    edLibelle = new QLineEdit(detail);
    edLibelle->setObjectName(QStringLiteral("edLibelle"));
    cmbFamille = new QComboBox(detail);
    cmbFamille->setObjectName(QStringLiteral("cmbFamille"));
    cmbFamille->setEditable(true);
    // A family typed by hand is not added to the drop-down by Enter; the list is filled by
    // FillFamilies from the competences.
    cmbFamille->setInsertPolicy(QComboBox::NoInsert);
    edNumero = new QLineEdit(detail);
    edNumero->setObjectName(QStringLiteral("edNumero"));
    cmbRubriqueParent = new QComboBox(detail);
    cmbRubriqueParent->setObjectName(QStringLiteral("cmbRubriqueParent"));
    cbTitreRubrique = new QCheckBox(detail);
    cbTitreRubrique->setObjectName(QStringLiteral("cbTitreRubrique"));
    gd->addWidget(new QLabel(QStringLiteral("Libellé :")), 0, 0);
    gd->addWidget(edLibelle, 0, 1, 1, 3);
    gd->addWidget(new QLabel(QStringLiteral("Famille:")), 1, 0);
    gd->addWidget(cmbFamille, 1, 1);
    gd->addWidget(new QLabel(QStringLiteral("Numéro :")), 1, 2);
    gd->addWidget(edNumero, 1, 3);
    gd->addWidget(new QLabel(QStringLiteral("Rubrique parente:")), 2, 0);
    gd->addWidget(cmbRubriqueParent, 2, 1);
    gd->addWidget(new QLabel(QStringLiteral("Titre de rubrique:")), 2, 2);
    gd->addWidget(cbTitreRubrique, 2, 3);
    FPUrlLabel1 = new QLabel(
        QStringLiteral("<a href=\"#\">Importer les socles de compétences officiels du 1er degré</a>"),
        detail);
    FPUrlLabel1->setObjectName(QStringLiteral("FPUrlLabel1"));
    gd->addLayout(BoutonsDetail(detail, FPUrlLabel1), 3, 0, 1, 4);
    l1->addWidget(detail);

    // Page 2: the grid subjects.
    TWizardPage *wpGrille = PageGrille();
    auto *l2 = new QHBoxLayout(wpGrille);
    auto *gauche = new QVBoxLayout;
    gauche->addWidget(new QLabel(QStringLiteral("Liste des grilles"), wpGrille));
    gauche->addWidget(treeGrille, 1);
    l2->addLayout(gauche, 1);
    auto *droite = new QVBoxLayout;
    auto *barre = new QHBoxLayout;
    btn = new QPushButton(
        QStringLiteral("Ajouter toutes les compétences de la famille à la matière sélectionnée"), wpGrille);
    btn->setObjectName(QStringLiteral("btn"));
    barre->addWidget(btnFiltre);
    barre->addWidget(cmbFiltre, 1);
    barre->addWidget(btn);
    droite->addLayout(barre);
    grdGrilleCompetence = new QTableWidget(0, 1, wpGrille);
    grdGrilleCompetence->setObjectName(QStringLiteral("grdGrilleCompetence"));
    grdGrilleCompetence->setHorizontalHeaderLabels({QStringLiteral("Liste des compétences")});
    grdGrilleCompetence->verticalHeader()->hide();
    grdGrilleCompetence->horizontalHeader()->setStretchLastSection(true);
    // The grid's own actions serve as its context menu, so those added below appear there without
    // a separate QMenu.
    grdGrilleCompetence->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Lets eventFilter catch the Down key on the last row.
    grdGrilleCompetence->installEventFilter(this);
    auto *popMonte = new QAction(QStringLiteral("Remonter la compétence"), grdGrilleCompetence);
    auto *popDescend = new QAction(QStringLiteral("Descendre la compétence"), grdGrilleCompetence);
    auto *popRecopie =
        new QAction(QStringLiteral("Recopier les compétences précédentes"), grdGrilleCompetence);
    popRecopie->setShortcut(QKeySequence(Qt::Key_F2));
    auto *popEnleve = new QAction(QStringLiteral("&Enlever la compétence"), grdGrilleCompetence);
    grdGrilleCompetence->addActions({popMonte, popDescend, popRecopie, popEnleve});
    droite->addWidget(grdGrilleCompetence, 1);
    l2->addLayout(droite, 2);

    // Page 3: the end.
    QVBoxLayout *l3 = PageFin(QStringLiteral("Création des Compétences"));
    QWidget *wpFin = l3->parentWidget();
    l3->addWidget(new QLabel(QStringLiteral("Mise à jour des grilles:"), wpFin));
    l3->addWidget(new QProgressBar(wpFin));
    l3->addWidget(new QLabel(QStringLiteral("Mise à jour des bulletins existants:"), wpFin));
    l3->addWidget(new QProgressBar(wpFin));
    TexteFin(l3);

    wmWizard1->AddRoute(QStringLiteral("principale"),
                        {QStringLiteral("wpCompetence"), QStringLiteral("wpCompetenceGrille"),
                         QStringLiteral("wmEndWizardPage1")});
    wmWizard1->SetRoute(QStringLiteral("principale"));

    // wpCompetenceGrilleCanShow and wmWizard1Change.
    wpGrille->OnShow = [this](bool) {
        if (!m_referentiel)
            return;
        {
            const QSignalBlocker bloque(cmbFamilleCompetence);
            cmbFamilleCompetence->setCurrentIndex(0);
        }
        cmbFamilleCompetenceClick();
        cmbFiltre->setVisible(btnFiltre->isChecked());
        FillCompetenceChoices();
        FillSubjectCompetences();
    };
    wmWizard1->OnCancel = [this] { close(); };
    wmWizard1->OnFinish = [this] { wmWizard1Finish(); };

    connect(grdCompetences, &QTableWidget::itemSelectionChanged, this, [this] { grdCompetencesClick(); });
    connect(grdCompetences->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int colonne) { grdCompetencesFixedCellClick(colonne); });
    connect(btnAjoutMatiere, &QPushButton::clicked, this, [this] { btnAjoutMatiereClick(); });
    connect(btnModifieMatiere, &QPushButton::clicked, this, [this] { btnModifieMatiereClick(); });
    connect(btnEffaceMatiere, &QPushButton::clicked, this, [this] { btnEffaceMatiereClick(); });
    connect(FPUrlLabel1, &QLabel::linkActivated, this, [this] { FPUrlLabel1Click(); });
    // activated fires only on a user's choice, so refilling this combo from FillFamilies does not
    // refilter the grid.
    connect(cmbFamilleCompetence, &QComboBox::activated, this, [this] { cmbFamilleCompetenceClick(); });
    // cmbFamilleAccept.
    connect(cmbFamille->lineEdit(), &QLineEdit::editingFinished, this, [this] { FillParentHeadings(); });
    connect(cmbFamille, &QComboBox::activated, this, [this] { FillParentHeadings(); });
    connect(treeGrille, &QTreeWidget::currentItemChanged, this, [this] { treeGrilleChange(); });
    connect(treeGrille, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu;
        QAction *a = menu.addAction(QStringLiteral("&Recopier les compétences précédentes"),
                                    [this] { Recopierlagrilleprcdente1Click(); });
        // The menu lives only while it is open, so this merely displays the key; F2 on the tree
        // itself is handled in eventFilter.
        a->setShortcut(QKeySequence(Qt::Key_F2));
        menu.exec(treeGrille->viewport()->mapToGlobal(p));
    });
    // Hiding the combo is not enough: with the button up the family no longer restricts m_choix,
    // so the choices and then the cells that list them are rebuilt.
    connect(btnFiltre, &QToolButton::toggled, this, [this](bool bas) {
        cmbFiltre->setVisible(bas);
        FillCompetenceChoices();
        FillSubjectCompetences();
    });
    connect(cmbFiltre, &QComboBox::currentIndexChanged, this, [this] {
        FillCompetenceChoices();
        FillSubjectCompetences();
    });
    connect(btn, &QPushButton::clicked, this, [this] { btnClick(); });
    connect(popEnleve, &QAction::triggered, this, [this] { popRemoveMatiereClick(); });
    connect(popMonte, &QAction::triggered, this, [this] { Remonterlamatire1Click(); });
    connect(popDescend, &QAction::triggered, this, [this] { Descendrelamatire1Click(); });
    connect(popRecopie, &QAction::triggered, this, [this] { Recopierlagrilleprcdente1Click(); });
}

// The referential was built on the raw m_ecole pointer, so it goes first, while the school is
// still alive. The school itself is destroyed afterwards with the members.
TFrmCompetence::~TFrmCompetence()
{
    m_referentiel.reset();
    if (m_ecole)
        m_ecole->ReleaseCompetences();
}

// Keeps only the year, 0 for a null school. The window does not work on the caller's object:
// FormShow creates its own, so this call must come first.
void TFrmCompetence::SetEcole(TEcole *ecole)
{
    m_annee = ecole ? ecole->AnneeScolaire : 0;
}

// Loads everything, in an order that matters: the school before the referential that points to it,
// then the grid, the families and the class tree.
void TFrmCompetence::FormShow()
{
    // Column 2 is the family.
    m_colonneTri = 2;
    m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), m_annee, QString(), true, TDateTime(),
                                       std::nullopt, false);
    m_referentiel = std::make_unique<TReferentielCompetences>(m_ecole.get());
    FillCompetenceGrid();
    // Otherwise the rows stay in the order given by ParFamille until the user clicks a header or
    // an action sorts them.
    if (RefFrmSansNumeros())
        SortGrid();
    FillFamilies();
    m_classes = m_referentiel->Classes();
    treeGrille->clear();
    for (const TClasseReferentiel &c : m_classes)
        AjouteNoeudClasse(treeGrille, c.Libelle, c.Matieres);
    FPUrlLabel1->setVisible(m_referentiel->ImportPossible());
    wmWizard1->ShowPage(QStringLiteral("wpCompetence"), true);
    edLibelle->setFocus();
}

// ---------------------------------------------------------------- page 1

void TFrmCompetence::FillCompetenceGrid()
{
    // Refills the grid with signals muted, so that grdCompetencesClick does not overwrite the
    // detail fields. Rows come back unsorted and unfiltered; callers that need a sort call
    // SortGrid afterwards.
    m_remplissage = true;
    grdCompetences->setRowCount(0);
    for (TCompetence *c : m_referentiel->ParFamille(QString())) {
        const int r = AjouteLigneCatalogue(grdCompetences, c, LibelleSurUneLigneCompetence(c->Libelle));
        // The last argument singles out headings that have no parent.
        ColoreLigneCompetence(grdCompetences, r, CouleurReferentiel(c), c->Titre && c->ParentId == 0);
    }
    m_remplissage = false;
}

void TFrmCompetence::SortGrid()
{
    m_remplissage = true;
    grdCompetences->sortItems(m_colonneTri);
    m_remplissage = false;
}

// The clicked column is remembered, so later refills followed by SortGrid keep the user's order.
void TFrmCompetence::grdCompetencesFixedCellClick(int colonne)
{
    m_colonneTri = colonne;
    SortGrid();
}

// Returns the competences as displayed, after sorting and filtering. Page 2 uses this list for its
// choices and for adding a whole family.
QList<TCompetence *> TFrmCompetence::OrdreGrille() const
{
    QList<TCompetence *> ordre;
    for (int r = 0; r < grdCompetences->rowCount(); ++r)
        if (TCompetence *c = CompetenceLigne(r))
            ordre << c;
    return ordre;
}

// Null for a negative row, which is what currentRow() gives when nothing is selected.
TCompetence *TFrmCompetence::CompetenceLigne(int ligne) const
{
    return ligne >= 0 ? CompetenceCellule<TCompetence>(grdCompetences->item(ligne, 0)) : nullptr;
}

// Refills the three family combos together, so a family just created or renamed appears
// everywhere, then the headings that depend on the one in cmbFamille.
void TFrmCompetence::FillFamilies()
{
    RemplitFamilles(m_referentiel->Competences(), {cmbFamille, cmbFiltre, cmbFamilleCompetence});
    FillParentHeadings();
}

void TFrmCompetence::FillParentHeadings(const TCompetence *choisi)
{
    RemplitRubriques(cmbRubriqueParent, m_referentiel->Competences(), cmbFamille->currentText(), choisi);
}

// Copies the selected competence into the detail fields. A ParentId of 0 means no parent, so no
// lookup is made.
void TFrmCompetence::grdCompetencesClick()
{
    if (m_remplissage)
        return;
    TCompetence *c = CompetenceLigne(grdCompetences->currentRow());
    if (!c)
        return;
    Detail().Affiche(c, c->ParentId ? m_referentiel->Competences()->FindById(c->ParentId) : nullptr,
                     m_referentiel->Competences());
}

void TFrmCompetence::ViderDetail()
{
    Detail().Vide(false);
}

// Shared by the button of page 1 and by free text typed in page 2. ECompetenceError from Ajoute
// leaves before the grid is touched, and both callers catch it.
TCompetence *TFrmCompetence::AddCompetence(const QString &numero, const QString &libelle,
                                           const QString &famille, bool titre, const TCompetence *parent)
{
    TCompetence *c = m_referentiel->Ajoute(numero, libelle, famille, titre, parent);
    FillCompetenceGrid();
    SortGrid();
    // Sorting has moved the rows, so the new one is found by its pointer. Selecting it with
    // signals muted leaves the detail fields alone.
    for (int r = 0; r < grdCompetences->rowCount(); ++r)
        if (CompetenceLigne(r) == c) {
            m_remplissage = true;
            grdCompetences->selectRow(r);
            m_remplissage = false;
        }
    FillFamilies();
    return c;
}

// On refusal the fields keep what was typed so that it can be corrected; they are emptied only
// after success.
void TFrmCompetence::btnAjoutMatiereClick()
{
    const auto *parent = Detail().Parent<TCompetence>();
    try {
        AddCompetence(edNumero->text(), edLibelle->text(), cmbFamille->currentText(),
                      cbTitreRubrique->isChecked(), parent);
    } catch (const ECompetenceError &e) {
        ShowError(e.Message());
        return;
    }
    ViderDetail();
    edLibelle->setFocus();
}

// Modification answers with a refusal text, empty when it accepts. The row is then updated in
// place and not sorted again, so it stays where the user was looking even if its family changed.
void TFrmCompetence::btnModifieMatiereClick()
{
    TCompetence *c = CompetenceLigne(grdCompetences->currentRow());
    const auto *parent = Detail().Parent<TCompetence>();
    const QString refus =
        m_referentiel->Modification(c, edNumero->text(), edLibelle->text(), cmbFamille->currentText(),
                                    cbTitreRubrique->isChecked(), parent);
    if (!refus.isEmpty()) {
        FillFamilies();
        ShowWarning(refus);
        return;
    }
    if (c) {
        const int r = grdCompetences->currentRow();
        grdCompetences->item(r, 0)->setText(c->Numero.isEmpty() ? QStringLiteral(" ") : c->Numero);
        grdCompetences->item(r, 1)->setText(LibelleSurUneLigneCompetence(c->Libelle));
        grdCompetences->item(r, 2)->setText(c->Famille);
        ColoreLigneCompetence(grdCompetences, r, CouleurReferentiel(c), c->Titre && c->ParentId == 0);
    }
    FillFamilies();
    ViderDetail();
}

// A deletion can be turned down in two ways, by an exception or by a returned text, and in both
// the row stays. The row is read once at the start, since removal changes the current row.
void TFrmCompetence::btnEffaceMatiereClick()
{
    const int r = grdCompetences->currentRow();
    QString refus;
    try {
        refus = m_referentiel->Supprime(CompetenceLigne(r), m_classes);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    m_remplissage = true;
    if (r >= 0)
        grdCompetences->removeRow(r);
    m_remplissage = false;
    // The following row has moved up into the freed place: after row 3 of ten is deleted, the
    // former row 4 is selected at index 3. After the last row, r equals the row count and nothing
    // is selected here.
    if (r >= 0 && r < grdCompetences->rowCount())
        grdCompetences->selectRow(r);
    FillFamilies();
    // Done last, because the selection and FillFamilies may have put text back in these fields.
    edLibelle->clear();
    cmbFamille->setEditText(QString());
}

// Always starts from the full grid, as rows removed by an earlier filter would otherwise be
// missing. An empty family keeps all the rows.
void TFrmCompetence::cmbFamilleCompetenceClick()
{
    FillCompetenceGrid();
    SortGrid();
    const QString famille = cmbFamilleCompetence->currentText();
    if (famille.isEmpty())
        return;
    m_remplissage = true;
    // Going upwards, a removal shifts only rows already visited; going downwards would skip the
    // row after each one removed.
    for (int r = grdCompetences->rowCount() - 1; r >= 0; --r) {
        const TCompetence *c = CompetenceLigne(r);
        if (c && c->Famille != famille)
            grdCompetences->removeRow(r);
    }
    m_remplissage = false;
}

// The import works on the database directly, behind the referential's back, so the catalogue and
// the classes are read again afterwards.
void TFrmCompetence::FPUrlLabel1Click()
{
    if (!AskConfirmation(QuestionImportSocles()))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TResultatImportSocles r;
    try {
        r = ImporteSoclesCompetences(DataModule1->DBItm, LotSoclesCompetences());
    } catch (const Exception &e) {
        // An exception is turned into an ordinary message, so the reload and the restoring of the
        // cursor happen in both cases, and the error appears under a normal cursor.
        r.Message = e.Message();
    }
    m_referentiel->Recharge(m_classes);
    m_classes = m_referentiel->Classes();
    FillCompetenceGrid();
    FillFamilies();
    QApplication::restoreOverrideCursor();
    if (!r.Message.isEmpty())
        ShowError(r.Message);
}

void TFrmCompetence::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The label column takes what the other two leave, less a margin of 30: with a view of 800 and
    // columns of 100 and 150 it gets 520. At 50 or less the former width is kept.
    const int libelle = grdCompetences->viewport()->width() - grdCompetences->columnWidth(0) -
                        grdCompetences->columnWidth(2) - 30;
    if (libelle > 50)
        grdCompetences->setColumnWidth(1, libelle);
}

// ---------------------------------------------------------------- page 2

TMatiereClasse *TFrmCompetence::MatiereSelectionnee() const
{
    return MatiereArbre(treeGrille);
}

// A grid row has the same index as the competence in the subject's list. The empty rows below it
// therefore give null, as does having no subject selected.
TCompetence *TFrmCompetence::CompetenceMatiereLigne(int ligne) const
{
    TMatiereClasse *mc = MatiereSelectionnee();
    if (!mc || ligne < 0)
        return nullptr;
    TMatiereClasseCompetences *liste = mc->GetCompetences();
    return ligne < liste->Count() ? liste->GetCompetence(ligne) : nullptr;
}

// Rebuilds the pairs of text and competence in m_choix. The cells copy the texts when they are
// created, so FillSubjectCompetences has to follow for an open grid to show them.
void TFrmCompetence::FillCompetenceChoices()
{
    if (!m_referentiel)
        return;
    m_choix = m_referentiel->Choix(
        OrdreGrille(), btnFiltre->isChecked() ? cmbFiltre->currentText() : QString(), RefFrmSansNumeros());
}

void TFrmCompetence::treeGrilleChange()
{
    FillSubjectCompetences();
}

// Rebuilds every cell from the subject's list and makes the row of the given competence current.
// The cells' handlers hold their row number, so a change of order needs this full rebuild rather
// than a move of rows.
void TFrmCompetence::FillSubjectCompetences(const TCompetence *selection)
{
    TMatiereClasse *mc = MatiereSelectionnee();
    grdGrilleCompetence->setEnabled(mc != nullptr);
    // A cell losing its focus as it goes would report its former text.
    for (int r = 0; r < grdGrilleCompetence->rowCount(); ++r)
        if (auto *ancien = qobject_cast<QComboBox *>(grdGrilleCompetence->cellWidget(r, 0))) {
            ancien->blockSignals(true);
            if (ancien->lineEdit())
                ancien->lineEdit()->blockSignals(true);
        }
    grdGrilleCompetence->setRowCount(0);
    if (!mc || !m_referentiel)
        return;
    QStringList textes;
    for (const auto &c : std::as_const(m_choix))
        textes << c.first;
    TMatiereClasseCompetences *liste = mc->GetCompetences();
    const bool sansNumeros = RefFrmSansNumeros();
    // The last row stays empty for the next choice.
    for (int r = 0; r <= liste->Count(); ++r) {
        grdGrilleCompetence->insertRow(r);
        TCompetence *c = r < liste->Count() ? liste->GetCompetence(r) : nullptr;
        // An invalid colour means no highlight. A valid one goes on both the item and the combo,
        // since the combo covers the item.
        const QColor fond = CouleurListeMatiere(c);
        if (fond.isValid()) {
            auto *it = new QTableWidgetItem;
            it->setBackground(fond);
            grdGrilleCompetence->setItem(r, 0, it);
        }
        QComboBox *cmb =
            ComboCompetence(grdGrilleCompetence, r, textes, TexteChoixCompetence(c, sansNumeros));
        cmb->setInsertPolicy(QComboBox::NoInsert);
        if (fond.isValid())
            cmb->setStyleSheet(QStringLiteral("QComboBox { background: %1; }").arg(fond.name()));
        // Both signals are needed: activated for a pick from the list, editingFinished for typed
        // text when the focus leaves. The second call for the same choice is harmless, as the
        // handler stops when the row already holds it.
        connect(cmb, &QComboBox::activated, this,
                [this, r, cmb] { grdGrilleCompetenceCellEdited(r, cmb->currentText()); });
        connect(cmb->lineEdit(), &QLineEdit::editingFinished, this,
                [this, r, cmb] { grdGrilleCompetenceCellEdited(r, cmb->currentText()); });
        // The first test keeps the empty last row from matching a null selection.
        if (c && c == selection)
            grdGrilleCompetence->setCurrentCell(r, 0);
    }
}

// Puts back the text of what the row really holds, which is that of a null competence on an empty
// row. Signals are blocked so that this does not count as a new entry.
void TFrmCompetence::RestoreCell(int ligne)
{
    auto *cmb = qobject_cast<QComboBox *>(grdGrilleCompetence->cellWidget(ligne, 0));
    if (cmb) {
        const QSignalBlocker bloque(cmb);
        cmb->setEditText(TexteChoixCompetence(CompetenceMatiereLigne(ligne), RefFrmSansNumeros()));
    }
}

// Turns the cell's text into a competence. A known text is looked up in m_choix and an unknown one
// may create a competence after a question; anything abandoned restores the former text, and a
// real change goes to AssignCompetence.
void TFrmCompetence::grdGrilleCompetenceCellEdited(int ligne, const QString &texte)
{
    TMatiereClasse *mc = MatiereSelectionnee();
    if (!mc || m_remplissage)
        return;
    const QString cherche = texte.trimmed();
    if (cherche.isEmpty()) {
        RestoreCell(ligne);
        return;
    }
    TCompetence *choisie = nullptr;
    for (const auto &c : std::as_const(m_choix))
        if (c.first == texte || c.first == cherche) {
            choisie = c.second;
            break;
        }
    if (choisie && choisie == CompetenceMatiereLigne(ligne))
        return;
    if (!choisie) {
        // The question is asked once, even when the cell signals twice.
        m_remplissage = true;
        const bool ajoute = AskConfirmation(kQuestionCompetenceInconnue);
        m_remplissage = false;
        if (!ajoute) {
            RestoreCell(ligne);
            return;
        }
        try {
            choisie = AddCompetence(QString(), cherche, cmbFiltre->currentText(), false, nullptr);
        } catch (const ECompetenceError &e) {
            ShowError(e.Message());
            RestoreCell(ligne);
            return;
        }
        // The new competence has to be in m_choix before the cells are rebuilt, or they would not
        // offer it.
        FillCompetenceChoices();
    }
    AssignCompetence(ligne, choisie);
}

// Attaches the competence at the row's place in the subject's list, handing over the one it holds
// now, or null on an empty row. A refusal leaves the cell with its former text.
void TFrmCompetence::AssignCompetence(int ligne, TCompetence *competence)
{
    TMatiereClasse *mc = MatiereSelectionnee();
    if (!mc || !competence)
        return;
    // Positions count from 1 and rows from 0: the first row gives 1.
    const QString refus = m_referentiel->Attache(mc, competence, ligne + 1, CompetenceMatiereLigne(ligne));
    if (!refus.isEmpty()) {
        RestoreCell(ligne);
        ShowError(refus);
        return;
    }
    // Rebuilt after the combo's own signal has returned.
    QMetaObject::invokeMethod(
        this, [this, competence] { FillSubjectCompetences(competence); }, Qt::QueuedConnection);
}

// Adds the filtered family in the order shown on page 1. The cells are refreshed before the
// message, so the user reads it with the result already displayed.
void TFrmCompetence::btnClick()
{
    const QString refus = m_referentiel->AjouteFamille(
        MatiereSelectionnee(), btnFiltre->isChecked() ? cmbFiltre->currentText() : QString(), OrdreGrille());
    m_colonneTri = 2;
    FillSubjectCompetences();
    if (!refus.isEmpty())
        ShowInfo(refus);
}

void TFrmCompetence::popRemoveMatiereClick()
{
    m_referentiel->Enleve(MatiereSelectionnee(), CompetenceMatiereLigne(grdGrilleCompetence->currentRow()));
    FillSubjectCompetences();
}

// Refills only when the move took place, for instance not when the referential refuses it, and
// keeps the moved competence current so that it can be moved again at once.
void TFrmCompetence::Deplace(bool monte)
{
    TMatiereClasse *mc = MatiereSelectionnee();
    TCompetence *c = CompetenceMatiereLigne(grdGrilleCompetence->currentRow());
    if (monte ? m_referentiel->Monte(mc, c) : m_referentiel->Descend(mc, c))
        FillSubjectCompetences(c);
}

void TFrmCompetence::Remonterlamatire1Click()
{
    Deplace(true);
}

void TFrmCompetence::Descendrelamatire1Click()
{
    Deplace(false);
}

// Reached from F2 on either the tree or the grid and from both context menus. The cells are
// rebuilt only when something was copied.
void TFrmCompetence::Recopierlagrilleprcdente1Click()
{
    if (m_referentiel->RecopiePrecedente(m_classes, MatiereSelectionnee()))
        FillSubjectCompetences();
}

bool TFrmCompetence::eventFilter(QObject *objet, QEvent *event)
{
    // Acts on release for the tree and returns true, so the tree does not process the key as well.
    if (event->type() == QEvent::KeyRelease && objet == treeGrille &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        Recopierlagrilleprcdente1Click();
        return true;
    }
    // Down on the last row adds another empty one, only with a subject selected. This row exists
    // in the grid alone until a competence is chosen, and the next rebuild removes it if it is
    // still unused.
    if (event->type() == QEvent::KeyPress && objet == grdGrilleCompetence &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down &&
        grdGrilleCompetence->currentRow() == grdGrilleCompetence->rowCount() - 1 && MatiereSelectionnee()) {
        const int r = grdGrilleCompetence->rowCount();
        grdGrilleCompetence->insertRow(r);
        QStringList textes;
        for (const auto &c : std::as_const(m_choix))
            textes << c.first;
        QComboBox *cmb = ComboCompetence(grdGrilleCompetence, r, textes, QString());
        connect(cmb, &QComboBox::activated, this,
                [this, r, cmb] { grdGrilleCompetenceCellEdited(r, cmb->currentText()); });
        grdGrilleCompetence->setCurrentCell(r, 0);
        return true;
    }
    return QDialog::eventFilter(objet, event);
}

// ---------------------------------------------------------------- end

TDetailCompetence TFrmCompetence::Detail() const
{
    return {edNumero, edLibelle, cmbFamille, cmbRubriqueParent, cbTitreRubrique};
}

// Closes only after the save has succeeded; on an exception the window stays open and the edits
// remain in memory for another try.
void TFrmCompetence::wmWizard1Finish()
{
    try {
        m_referentiel->Enregistre(m_classes);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    close();
}

// Before FormShow there is no referential, hence nothing to lose, and closing is free. After that
// the referential decides.
bool TFrmCompetence::FermetureLibre() const
{
    return !m_referentiel || m_referentiel->FermetureLibre();
}

bool TFrmCompetence::ConfirmeSortie()
{
    return AskConfirmation(kQuestionSortieReferentiel);
}

// Adds the menu command that opens the window. It does nothing while the main window has no
// school.
void RegisterCompetenceCommand()
{
    TModuleCommand c;
    c.ObjectName = QStringLiteral("Attributiondescomptences1");
    c.Caption = QStringLiteral("Attribution des compétences (Rapport de compétences)");
    c.Action = [](TFrmMain &main) {
        if (!main.Ecole())
            return;
        // The window is a local that the callback captures by reference, so the callback must not
        // be used after OuvreAssistant returns. SetEcole precedes it because FormShow needs the
        // year.
        TFrmCompetence fenetre(&main);
        fenetre.SetEcole(main.Ecole());
        OuvreAssistant(fenetre, [&fenetre] { fenetre.FormShow(); });
    };
    RegisterMenuCommand(std::move(c));
}
