/*
 * Runs a four-page assistant that keeps the PIA competence catalogue, attaches competences to the
 * subjects of each class and gives them commitments. The pages do not change the data themselves:
 * they pass the input to m_assistant, show its refusal if there is one, then refill their grids
 * from it. Cells hold plain pointers to competences and commitments, so a refill has to follow
 * each change. Init receives the year before FormShow creates the school and the assistant, and
 * "Terminer" saves m_classes. m_remplissage marks the fills during which some grid signals must be
 * ignored.
 */
#include "gradeentry/ui/Frm_CompetencePIA.h"

#include "gradeentry/ui/AssistantCompetencesUi.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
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
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The callers pass the cell of column 0, which is where the pointer is stored; another column
// would not yield the competence.
TCompetencePIA *PiaFrmCompetence(const QTableWidgetItem *item)
{
    return CompetenceCellule<TCompetencePIA>(item);
}

// Whole rows and single selection, because the handlers work on the current row alone.
QTableWidget *PiaFrmGrille(const QStringList &titres, QWidget *parent)
{
    auto *g = new QTableWidget(0, int(titres.size()), parent);
    g->setHorizontalHeaderLabels(titres);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace

// Builds the pages and connects them without any data. The assistant exists only from FormShow on,
// so the fills that a signal or OnShow can start earlier test for it.
TFrmCompetencePIA::TFrmCompetencePIA(QWidget *parent)
    : TFenetreCompetences(parent, QStringLiteral("FrmCompetencePIA"), kTitreCompetencesPIA)
{
    // Page 1: the catalogue.
    TWizardPage *wpCompetence = wmWizard1->AddPage(
        QStringLiteral("wpCompetence"), QStringLiteral("Création des compétences"),
        QStringLiteral(
            "Cet écran vous permet de définir la liste des compétences à évaluer par les professeurs pour "
            "le PIA ."));
    auto *l1 = new QVBoxLayout(wpCompetence);
    grdCompetences = PiaFrmGrille(
        {QStringLiteral("Numéro"), QStringLiteral("Libellé de la compétence"), QStringLiteral("Famille")},
        wpCompetence);
    grdCompetences->setObjectName(QStringLiteral("grdCompetences"));
    grdCompetences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCompetences->setSortingEnabled(true);
    grdCompetences->horizontalHeader()->setStretchLastSection(false);
    grdCompetences->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    l1->addWidget(grdCompetences, 1);
    auto *detail = new QGroupBox(QStringLiteral("Détail"), wpCompetence);
    auto *gd = new QGridLayout(detail);
    edNumero = new QLineEdit(detail);
    edLibelle = new QLineEdit(detail);
    cmbFamille = new QComboBox(detail);
    // Being editable lets a new family be typed, and it gives the combo the line edit whose signal
    // is connected further down; without it lineEdit() is null.
    cmbFamille->setEditable(true);
    cmbRubriqueParent = new QComboBox(detail);
    chkTitre = new QCheckBox(detail);
    gd->addWidget(new QLabel(QStringLiteral("Numéro :")), 0, 0);
    gd->addWidget(edNumero, 0, 1);
    gd->addWidget(new QLabel(QStringLiteral("Libellé :")), 1, 0);
    gd->addWidget(edLibelle, 1, 1, 1, 3);
    gd->addWidget(new QLabel(QStringLiteral("Famille:")), 2, 0);
    gd->addWidget(cmbFamille, 2, 1);
    gd->addWidget(new QLabel(QStringLiteral("Rubrique parente:")), 2, 2);
    gd->addWidget(cmbRubriqueParent, 2, 3);
    gd->addWidget(new QLabel(QStringLiteral("Titre de rubrique:")), 3, 0);
    gd->addWidget(chkTitre, 3, 1);
    // The address is a mere placeholder: the label needs a link to emit linkActivated, and the
    // slot ignores its target.
    lblImportPIA2015 =
        new QLabel(QStringLiteral("<a href=\"#\">Importer les compétences du PIA 2015</a>"), detail);
    gd->addLayout(BoutonsDetail(detail, lblImportPIA2015), 4, 0, 1, 4);
    l1->addWidget(detail);

    // Page 2: the subjects of the grids.
    TWizardPage *wpGrille = PageGrille();
    auto *l2 = new QHBoxLayout(wpGrille);
    l2->addWidget(treeGrille, 1);
    auto *droite = new QVBoxLayout;
    auto *filtre = new QHBoxLayout;
    btnFamille = new QPushButton(QStringLiteral("Ajouter toutes les compétences de la famille à la matière "
                                                "sélectionnée"),
                                 wpGrille);
    filtre->addWidget(btnFiltre);
    filtre->addWidget(cmbFiltre, 1);
    droite->addLayout(filtre);
    droite->addWidget(btnFamille);
    grdGrilleCompetence = PiaFrmGrille({QStringLiteral("Compétence")}, wpGrille);
    grdGrilleCompetence->setObjectName(QStringLiteral("grdGrilleCompetence"));
    // With this policy the three actions added to the grid form its context menu, with no menu
    // code of their own.
    grdGrilleCompetence->setContextMenuPolicy(Qt::ActionsContextMenu);
    grdGrilleCompetence->installEventFilter(this);
    droite->addWidget(grdGrilleCompetence, 1);
    auto *popEnleve = new QAction(QStringLiteral("&Enlever la compétence"), grdGrilleCompetence);
    auto *popMonte = new QAction(QStringLiteral("Remonter la compétence"), grdGrilleCompetence);
    auto *popDescend = new QAction(QStringLiteral("Descendre la compétence"), grdGrilleCompetence);
    grdGrilleCompetence->addActions({popEnleve, popMonte, popDescend});
    l2->addLayout(droite, 2);

    TexteFin(PageFin(QStringLiteral("Création des Compétences pour le PIA")));

    // Page 4: the commitments.
    TWizardPage *wpRemediation = wmWizard1->AddPage(
        QStringLiteral("wpRemediation"),
        QStringLiteral("Création des engagements pour les compétences non acquises"),
        QStringLiteral(
            "Cet écran vous permet d'attribuer des engagements aux compétences qui ne sont pas acquises"));
    wpRemediation->NextEnabled = false;
    auto *l4 = new QVBoxLayout(wpRemediation);
    auto *ligneFamille = new QHBoxLayout;
    cmbFamilleCompetence = new QComboBox(wpRemediation);
    ligneFamille->addWidget(new QLabel(QStringLiteral("Famille de compétences :")));
    ligneFamille->addWidget(cmbFamilleCompetence, 1);
    l4->addLayout(ligneFamille);
    grdCompetenceRemediation = PiaFrmGrille(
        {QStringLiteral("Libellé de la compétence"), QStringLiteral("Nbr. d'engagements")}, wpRemediation);
    grdCompetenceRemediation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCompetenceRemediation->horizontalHeader()->setStretchLastSection(false);
    grdCompetenceRemediation->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    l4->addWidget(grdCompetenceRemediation, 1);
    auto *ligneEng = new QHBoxLayout;
    ligneEng->addWidget(new QLabel(QStringLiteral("Engagements de l'élève :")));
    ligneEng->addStretch();
    auto *btnAjoutFait = new QPushButton(QStringLiteral("Ajouter un engagement"), wpRemediation);
    auto *btnDeleteFait = new QPushButton(QStringLiteral("Supprimer un engagement"), wpRemediation);
    ligneEng->addWidget(btnAjoutFait);
    ligneEng->addWidget(btnDeleteFait);
    l4->addLayout(ligneEng);
    grdEngagement = PiaFrmGrille({QStringLiteral("Libellé de l'engagement")}, wpRemediation);
    grdEngagement->setObjectName(QStringLiteral("grdEngagement"));
    grdEngagement->installEventFilter(this);
    l4->addWidget(grdEngagement, 1);

    // The names must be those the pages were created with. The commitments come after the end
    // page, so wpRemediation is the last one and has its Next button off.
    wmWizard1->AddRoute(QStringLiteral("principale"),
                        {QStringLiteral("wpCompetence"), QStringLiteral("wpCompetenceGrille"),
                         QStringLiteral("wmEndWizardPage1"), QStringLiteral("wpRemediation")});
    wmWizard1->SetRoute(QStringLiteral("principale"));

    // Both pages are refilled each time they appear, since the catalogue may have changed on the
    // first page in between.
    wpGrille->OnShow = [this](bool) { RemplitGrilleMatiere(); };
    wpRemediation->OnShow = [this](bool) { RemplitRemediation(); };
    wmWizard1->OnCancel = [this] { Ferme(); };
    wmWizard1->OnFinish = [this] {
        try {
            m_assistant->Enregistre(m_classes);
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    };

    connect(grdCompetences, &QTableWidget::itemSelectionChanged, this, [this] { grdCompetencesClick(); });
    connect(btnAjoutMatiere, &QPushButton::clicked, this, [this] { btnAjoutMatiereClick(); });
    connect(btnModifieMatiere, &QPushButton::clicked, this, [this] { btnModifieMatiereClick(); });
    connect(btnEffaceMatiere, &QPushButton::clicked, this, [this] { btnEffaceMatiereClick(); });
    connect(lblImportPIA2015, &QLabel::linkActivated, this, [this] { lblImportPIA2015Click(); });
    // The possible parent headings depend on the family, which may have been typed and not picked,
    // hence the line edit's signal.
    connect(cmbFamille->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { RemplitParents(cmbFamille->currentText(), nullptr); });
    connect(treeGrille, &QTreeWidget::currentItemChanged, this, [this] { RemplitGrilleMatiere(); });
    connect(treeGrille, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        QMenu menu;
        menu.addAction(QStringLiteral("&Recopier les compétences précédentes"),
                       [this] { RecopiePrecedente(); });
        menu.exec(treeGrille->viewport()->mapToGlobal(p));
    });
    connect(btnFiltre, &QToolButton::toggled, this, [this] { RemplitGrilleMatiere(); });
    connect(cmbFiltre, &QComboBox::currentIndexChanged, this, [this] { RemplitGrilleMatiere(); });
    // The family comes from the filter combo whether or not the filter button is down; the button
    // only narrows what the cells offer.
    connect(btnFamille, &QPushButton::clicked, this, [this] {
        const QString refus = m_assistant->AjouteFamille(MatiereSelectionnee(), cmbFiltre->currentText());
        if (!refus.isEmpty())
            ShowInfo(refus);
        grdCompetences->sortItems(2);
        RemplitGrilleMatiere();
    });
    connect(popEnleve, &QAction::triggered, this, [this] {
        m_assistant->Enleve(MatiereSelectionnee(), CompetenceLigne(grdGrilleCompetence->currentRow()));
        RemplitGrilleMatiere();
    });
    connect(popMonte, &QAction::triggered, this, [this] { Deplace(true); });
    connect(popDescend, &QAction::triggered, this, [this] { Deplace(false); });
    connect(cmbFamilleCompetence, &QComboBox::currentIndexChanged, this, [this] { RemplitRemediation(); });
    connect(grdCompetenceRemediation, &QTableWidget::itemSelectionChanged, this,
            [this] { RemplitEngagements(); });
    // Filling the grid raises itemChanged too. Without the test, each commitment loaded would be
    // written back as if the user had edited it.
    connect(grdEngagement, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (!m_remplissage)
            grdEngagementCellEdited(it->row());
    });
    // The new row has no item until something is typed, so its first edit carries no commitment
    // pointer and counts as a new one.
    connect(btnAjoutFait, &QPushButton::clicked, this, [this] {
        grdEngagement->insertRow(grdEngagement->rowCount());
        grdEngagement->setCurrentCell(grdEngagement->rowCount() - 1, 0);
    });
    connect(btnDeleteFait, &QPushButton::clicked, this, [this] { btnDeleteFaitClick(); });
}

TFrmCompetencePIA::~TFrmCompetencePIA()
{
    // The assistant works on the school through a plain pointer, so it goes first; the school
    // itself is freed with the members, after this body.
    m_assistant.reset();
    if (m_ecole)
        m_ecole->ReleaseCompetences();
}

void TFrmCompetencePIA::FormShow()
{
    // The window works on a school of its own for m_annee, separate from the main window's, and
    // keeps it until it is destroyed.
    m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), m_annee, QString(), true, TDateTime(),
                                       std::nullopt, false);
    m_assistant = std::make_unique<TAssistantCompetencesPIA>(m_ecole.get());
    // Needed before RemplitArbre, which builds the tree from m_classes; the same list is handed to
    // the assistant when saving.
    m_classes = m_assistant->Classes();
    RemplitCompetences();
    RemplitListes();
    RemplitArbre();
    wmWizard1->ShowPage(QStringLiteral("wpCompetence"), true);
    edLibelle->setFocus();
}

// ---------------------------------------------------------------- page 1

void TFrmCompetencePIA::RemplitCompetences()
{
    // Emptying and filling the grid moves the selection; with the flag up, grdCompetencesClick
    // does not overwrite what stands in the detail fields.
    m_remplissage = true;
    // With sorting on, a row may move as soon as its sorted cell is set, and the cells that follow
    // would land in another row.
    grdCompetences->setSortingEnabled(false);
    grdCompetences->setRowCount(0);
    TCompetencesPIA *catalogue = m_assistant->Competences();
    for (int i = 0; i < catalogue->Count(); ++i) {
        TCompetencePIA *c = catalogue->GetItem(i);
        QString libelle = c->Libelle;
        // Keeps the label on one line in the grid, on a copy: the competence retains its line
        // breaks. A carriage return followed by a line feed becomes two spaces.
        libelle.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\t'), QLatin1Char(' '));
        ColoreLigneCompetence(grdCompetences, AjouteLigneCatalogue(grdCompetences, c, libelle),
                              CouleurCompetencePIA(c));
    }
    grdCompetences->setSortingEnabled(true);
    // Keeps the column the user sorted by; a negative section means there is none, and the
    // families in column 2 decide.
    grdCompetences->sortItems(grdCompetences->horizontalHeader()->sortIndicatorSection() >= 0
                                  ? grdCompetences->horizontalHeader()->sortIndicatorSection()
                                  : 2);
    lblImportPIA2015->setVisible(m_assistant->ImportPossible());
    m_remplissage = false;
}

void TFrmCompetencePIA::RemplitListes()
{
    // The three combos share the families of the catalogue. The parent headings follow, since they
    // depend on the text cmbFamille ends up with.
    RemplitFamilles(m_assistant->Competences(), {cmbFamille, cmbFiltre, cmbFamilleCompetence});
    RemplitParents(cmbFamille->currentText(), nullptr);
}

void TFrmCompetencePIA::RemplitParents(const QString &famille, const TCompetencePIA *choisi)
{
    RemplitRubriques(cmbRubriqueParent, m_assistant->Competences(), famille, choisi);
}

TCompetencePIA *TFrmCompetencePIA::CompetenceSelectionnee() const
{
    // Goes through the pointer in the cell and not the row number, because sorting separates the
    // rows from the order of the catalogue.
    const int r = grdCompetences->currentRow();
    return r >= 0 ? PiaFrmCompetence(grdCompetences->item(r, 0)) : nullptr;
}

void TFrmCompetencePIA::grdCompetencesClick()
{
    if (m_remplissage)
        return;
    TCompetencePIA *c = CompetenceSelectionnee();
    if (!c)
        return;
    // A ParentId of zero means no parent heading, and the lookup is skipped.
    Detail().Affiche(c, c->ParentId ? m_assistant->Competences()->FindById(c->ParentId) : nullptr,
                     m_assistant->Competences());
}

void TFrmCompetencePIA::VideDetail()
{
    Detail().Vide(true);
}

void TFrmCompetencePIA::btnAjoutMatiereClick()
{
    const auto *parent = Detail().Parent<TCompetencePIA>();
    // A refusal leaves here with the typed values still in the fields, ready to be corrected. They
    // are cleared only once the competence exists and the lists show it.
    try {
        m_assistant->Ajoute(edNumero->text(), edLibelle->text(), cmbFamille->currentText(),
                            chkTitre->isChecked(), parent);
    } catch (const ECompetencePIAError &e) {
        ShowError(e.Message());
        return;
    }
    RemplitCompetences();
    RemplitListes();
    VideDetail();
    edLibelle->setFocus();
}

void TFrmCompetencePIA::btnModifieMatiereClick()
{
    const auto *parent = Detail().Parent<TCompetencePIA>();
    // Here a refusal comes back as text and not as an exception: an empty string means the change
    // was made. The competence changed is the one selected in the grid, the new values are those
    // of the detail fields.
    const QString refus =
        m_assistant->Modification(CompetenceSelectionnee(), edNumero->text(), edLibelle->text(),
                                  cmbFamille->currentText(), chkTitre->isChecked(), parent);
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    RemplitCompetences();
    RemplitListes();
    VideDetail();
}

void TFrmCompetencePIA::btnEffaceMatiereClick()
{
    // Refusals and failures both leave before the refill, so the grid and the detail fields stay
    // as they were.
    try {
        const QString refus = m_assistant->Supprime(CompetenceSelectionnee());
        if (!refus.isEmpty()) {
            ShowWarning(refus);
            return;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // Until this refill the row still points to the competence just deleted, so nothing may read
    // the grid in between.
    RemplitCompetences();
    RemplitListes();
    VideDetail();
}

void TFrmCompetencePIA::lblImportPIA2015Click()
{
    if (!AskConfirmation(QuestionImportPIA2015()))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString echec;
    try {
        echec = ImporteCompetencesPIA2015(DataModule1->DBItm, LotCompetencesPIA2015());
    } catch (const Exception &e) {
        // The message is kept and shown later, so the wait cursor is taken off on both paths and
        // does not hang over the error window.
        echec = e.Message();
    }
    QApplication::restoreOverrideCursor();
    if (!echec.isEmpty())
        ShowError(echec);
    // Done after a failure as well, so the window shows what the catalogue really holds. The
    // classes are fetched again because m_classes dates from before the reload.
    m_assistant->Recharge();
    m_classes = m_assistant->Classes();
    RemplitCompetences();
    RemplitListes();
    lblImportPIA2015->setVisible(m_assistant->ImportPossible());
}

// ---------------------------------------------------------------- page 2

void TFrmCompetencePIA::RemplitArbre()
{
    treeGrille->clear();
    // One node per class and grid, with its subjects handed over for the level below: class 3A
    // with grid G1 reads "3A - G1".
    for (const TClasseCompetencesPIA &c : m_classes)
        AjouteNoeudClasse(treeGrille, c.ClasseCode + QStringLiteral(" - ") + c.GrilleCode, c.Matieres);
}

TMatiereClasse *TFrmCompetencePIA::MatiereSelectionnee() const
{
    return MatiereArbre(treeGrille);
}

TCompetencePIA *TFrmCompetencePIA::CompetenceLigne(int ligne) const
{
    TMatiereClasse *mc = MatiereSelectionnee();
    // The row number serves directly as the position in the subject's list. That holds because
    // this grid is never sorted and RemplitGrilleMatiere fills it in list order.
    return mc && ligne >= 0 ? mc->GetCompetencesPIA()->GetCompetence(ligne) : nullptr;
}

void TFrmCompetencePIA::RemplitGrilleMatiere(TCompetencePIA *selection)
{
    TMatiereClasse *mc = MatiereSelectionnee();
    // Without a subject the grid is emptied and disabled, as there would be nothing to attach a
    // competence to.
    grdGrilleCompetence->setEnabled(mc != nullptr);
    grdGrilleCompetence->setRowCount(0);
    if (!mc || !m_assistant)
        return;
    const QStringList offre =
        m_assistant->Offre(btnFiltre->isChecked() ? cmbFiltre->currentText() : QString());
    TMatiereClasseCompetencesPIA *liste = mc->GetCompetencesPIA();
    // One row more than the competences attached: a subject with four gets five rows, and the last
    // one takes a new competence.
    const int lignes = liste->Count() + 1;
    for (int r = 0; r < lignes; ++r) {
        grdGrilleCompetence->insertRow(r);
        TCompetencePIA *c = liste->GetCompetence(r);
        QComboBox *cmb = ComboCompetence(grdGrilleCompetence, r, offre, TexteCompetencePIA(c));
        // Typed text arrives by editingFinished and a pick from the list by activated. One choice
        // may raise both; ChoixCellule stops at the second when the row already holds that
        // competence.
        connect(cmb->lineEdit(), &QLineEdit::editingFinished, this,
                [this, r, cmb] { ChoixCellule(r, cmb->currentText()); });
        connect(cmb, &QComboBox::activated, this, [this, r, cmb] { ChoixCellule(r, cmb->currentText()); });
        // Puts the cursor back on a competence that was just moved. The test on c keeps the blank
        // row from matching when no selection is given.
        if (c && c == selection)
            grdGrilleCompetence->setCurrentCell(r, 0);
    }
}

void TFrmCompetencePIA::ChoixCellule(int ligne, const QString &texte)
{
    TMatiereClasse *mc = MatiereSelectionnee();
    // Emptying a cell detaches nothing; that is done by the "Enlever" action.
    if (!mc || texte.trimmed().isEmpty())
        return;
    TCompetencePIA *ancienne = CompetenceLigne(ligne);
    TCompetencePIA *nouvelle = m_assistant->ParTexte(texte);
    if (nouvelle == ancienne)
        return;
    if (!nouvelle) {
        if (!AskConfirmation(QStringLiteral("Cette compétence n'est pas reprise dans la liste des "
                                            "compétences.\n\rVoulez-vous l'ajouter ?"))) {
            // The user declined, so the row has to show its former competence again in place of
            // the unknown text.
            QMetaObject::invokeMethod(
                this, [this] { RemplitGrilleMatiere(); }, Qt::QueuedConnection);
            return;
        }
        try {
            // The competence created from a cell has no number and no parent and is not a heading;
            // its family is the one shown in the filter combo, even with the filter off.
            nouvelle = m_assistant->Ajoute(QString(), texte, cmbFiltre->currentText(), false, nullptr);
        } catch (const ECompetencePIAError &e) {
            ShowError(e.Message());
            return;
        }
        RemplitCompetences();
        RemplitListes();
    }
    // Positions count from 1 here while rows count from 0, so the first row passes 1. The
    // competence the row held before goes along, so the assistant knows what is being replaced.
    const QString refus = m_assistant->Attache(mc, nouvelle, ligne + 1, ancienne);
    if (!refus.isEmpty())
        ShowError(refus);
    // Rebuilt after the combo's own signal has returned.
    QMetaObject::invokeMethod(
        this, [this] { RemplitGrilleMatiere(); }, Qt::QueuedConnection);
}

// True moves up, false moves down. The grid is rebuilt only if the assistant did move something,
// and the cursor follows: a competence going from row 2 to row 1 stays current and can be moved
// again at once.
void TFrmCompetencePIA::Deplace(bool monte)
{
    TMatiereClasse *mc = MatiereSelectionnee();
    TCompetencePIA *c = CompetenceLigne(grdGrilleCompetence->currentRow());
    if (monte ? m_assistant->Monte(mc, c) : m_assistant->Descend(mc, c))
        RemplitGrilleMatiere(c);
}

void TFrmCompetencePIA::RecopiePrecedente()
{
    if (m_assistant->RecopiePrecedente(m_classes, MatiereSelectionnee()))
        RemplitGrilleMatiere();
}

bool TFrmCompetencePIA::eventFilter(QObject *objet, QEvent *event)
{
    // F2 does the same as the tree's context menu. It is taken on release, so holding the key down
    // does not repeat the copy through key presses.
    if (event->type() == QEvent::KeyRelease && objet == treeGrille &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        RecopiePrecedente();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        // Down on the last row opens a fresh one. An empty grid qualifies too: the current row is
        // -1 and so is 0 - 1.
        if (objet == grdEngagement && grdEngagement->currentRow() == grdEngagement->rowCount() - 1) {
            grdEngagement->insertRow(grdEngagement->rowCount());
            grdEngagement->setCurrentCell(grdEngagement->rowCount() - 1, 0);
            // The key is consumed; otherwise the grid would handle Down as well, after the cursor
            // has already been placed.
            return true;
        }
    }
    return QDialog::eventFilter(objet, event);
}

// ---------------------------------------------------------------- page 4

void TFrmCompetencePIA::RemplitRemediation()
{
    if (!m_assistant)
        return;
    m_remplissage = true;
    const QString famille = cmbFamilleCompetence->currentText();
    QList<TCompetencePIA *> liste;
    for (int i = 0; i < m_assistant->Competences()->Count(); ++i) {
        TCompetencePIA *c = m_assistant->Competences()->GetItem(i);
        // Case is ignored, so a competence filed under "LANGUES" appears with the family
        // "Langues".
        if (c->Famille.compare(famille, Qt::CaseInsensitive) == 0)
            liste << c;
    }
    // Sorts by the text on display and by the rules of the user's language, so accented letters
    // fall where a reader expects them.
    std::stable_sort(liste.begin(), liste.end(), [](const TCompetencePIA *a, const TCompetencePIA *b) {
        return TexteCompetencePIA(a).localeAwareCompare(TexteCompetencePIA(b)) < 0;
    });
    grdCompetenceRemediation->setRowCount(0);
    for (TCompetencePIA *c : liste) {
        const int r = grdCompetenceRemediation->rowCount();
        grdCompetenceRemediation->insertRow(r);
        const int n = m_assistant->Engagements()->CountByCompetence(c);
        auto *it = new QTableWidgetItem(TexteCompetencePIA(c));
        it->setData(Qt::UserRole, QVariant::fromValue<void *>(c));
        grdCompetenceRemediation->setItem(r, 0, it);
        // A count of zero is left blank, so the competences that have commitments stand out.
        grdCompetenceRemediation->setItem(r, 1, new QTableWidgetItem(n > 0 ? QString::number(n) : QString()));
        ColoreLigneCompetence(grdCompetenceRemediation, r, CouleurCompetencePIA(c));
    }
    // The flag is a plain bool that does not nest: RemplitEngagements raises and lowers it by
    // itself, so it is called once this fill is over.
    m_remplissage = false;
    RemplitEngagements();
}

// Shows the commitments of the competence current in the upper grid and brings its count up to
// date. Without a current competence, just the blank row remains.
void TFrmCompetencePIA::RemplitEngagements()
{
    m_remplissage = true;
    grdEngagement->setRowCount(0);
    const int r = grdCompetenceRemediation->currentRow();
    TCompetencePIA *c = r >= 0 ? PiaFrmCompetence(grdCompetenceRemediation->item(r, 0)) : nullptr;
    if (c) {
        TEngagementLines lignes;
        m_assistant->Engagements()->ListeParCompetence(c, lignes);
        std::stable_sort(lignes.begin(), lignes.end(), [](const auto &a, const auto &b) {
            return a.first.localeAwareCompare(b.first) < 0;
        });
        for (const auto &l : lignes) {
            const int n = grdEngagement->rowCount();
            grdEngagement->insertRow(n);
            auto *it = new QTableWidgetItem(l.first);
            // Marks the row as a stored commitment. Editing and deletion read this pointer to tell
            // it from a row just added, which has none.
            it->setData(Qt::UserRole, QVariant::fromValue<void *>(l.second));
            grdEngagement->setItem(n, 0, it);
        }
        // Refreshes the count in the upper grid too, so it is right after an addition or a
        // deletion without refilling that grid.
        if (r >= 0)
            grdCompetenceRemediation->setItem(
                r, 1, new QTableWidgetItem(lignes.isEmpty() ? QString() : QString::number(lignes.size())));
    }
    // Leaves a row to type the first commitment into without using the "Ajouter" button.
    if (grdEngagement->rowCount() == 0)
        grdEngagement->insertRow(0);
    m_remplissage = false;
}

void TFrmCompetencePIA::grdEngagementCellEdited(int ligne)
{
    const int r = grdCompetenceRemediation->currentRow();
    TCompetencePIA *c = r >= 0 ? PiaFrmCompetence(grdCompetenceRemediation->item(r, 0)) : nullptr;
    QTableWidgetItem *it = grdEngagement->item(ligne, 0);
    if (!c || !it)
        return;
    // Null for a row added by hand, in which case the assistant receives no existing commitment to
    // change.
    auto *engagement = static_cast<TCompetenceEngagement *>(it->data(Qt::UserRole).value<void *>());
    const QString refus = m_assistant->EcritEngagement(c, engagement, it->text());
    if (!refus.isEmpty())
        ShowError(refus);
    // This runs inside the signal of the very item the refill deletes, so it waits for the event
    // loop. After a refusal it also brings the stored text back.
    QMetaObject::invokeMethod(
        this, [this] { RemplitEngagements(); }, Qt::QueuedConnection);
}

void TFrmCompetencePIA::btnDeleteFaitClick()
{
    const int r = grdCompetenceRemediation->currentRow();
    const int ligne = grdEngagement->currentRow();
    if (r < 0 || ligne < 0)
        return;
    QTableWidgetItem *it = grdEngagement->item(ligne, 0);
    auto *engagement =
        it ? static_cast<TCompetenceEngagement *>(it->data(Qt::UserRole).value<void *>()) : nullptr;
    // A row that was never stored is dropped without a question: the refill below rebuilds the
    // grid from the stored commitments alone.
    if (engagement && AskConfirmation(kQuestionSuppressionEngagement))
        m_assistant->SupprimeEngagement(engagement);
    RemplitEngagements();
}

// ---------------------------------------------------------------- closing

TDetailCompetence TFrmCompetencePIA::Detail() const
{
    // A light bundle of pointers to the five detail widgets, made anew at each call; it reads and
    // writes the widgets and keeps no values of its own.
    return {edNumero, edLibelle, cmbFamille, cmbRubriqueParent, chkTitre};
}

void TFrmCompetencePIA::Ferme()
{
    close();
}

bool TFrmCompetencePIA::FermetureLibre() const
{
    // Before FormShow there is no assistant, hence nothing unsaved that could hold the window
    // back.
    return !m_assistant || m_assistant->FermetureLibre();
}

bool TFrmCompetencePIA::ConfirmeSortie()
{
    return AskWarning(kQuestionSortie);
}

void InstallCompetencePIACommand()
{
    TModuleCommand c;
    c.ObjectName = QStringLiteral("mnuCompetencesPIA");
    c.Caption = QStringLiteral("Attribution des compétences (PIA)");
    // The command is hidden as soon as the main window has a teacher, that is, from ProfesseurId()
    // 0 upwards.
    c.Visible = [](const TFrmMain &main) { return main.ProfesseurId() < 0; };
    c.Action = [](TFrmMain &main) {
        if (!main.Ecole())
            return;
        TFrmCompetencePIA fenetre(&main);
        // Comes before FormShow, which loads the school for the year set here. The lambda holds
        // the local window by reference, so it must not be kept beyond the OuvreAssistant call.
        fenetre.Init(main.Ecole()->AnneeScolaire);
        OuvreAssistant(fenetre, [&fenetre] { fenetre.FormShow(); });
    };
    RegisterMenuCommand(std::move(c));
}
