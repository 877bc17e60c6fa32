/*
 * Lets the user see and edit, for a class and grid picked in a tree, a table with one column per
 * test and rows for its date, type, lock and subjects. ShowYear loads a school year into m_ecole,
 * the tree selection sets the class and grid codes, and BuildColumns followed by FillGrid redraws
 * the table from them. Edits change the test definitions in memory through grdEpreuveCellEdited
 * and grdEpreuveMouseDown, and Enregistrer passes the modified ones on for saving. Toolbar
 * messages reach customEvent, which switches between read-only and editing. The tree and the table
 * hold plain pointers into m_ecole, so both must be emptied before it is replaced or freed.
 */
#include "pedagogy/ui/Frm_GestionEvaluationQualification.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "organisation/ui/Frm_CreationClasse.h"
#include "pedagogy/EpreuvesQualification.h"
#include "shell/Frm_Calendar.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Windows colour 16764108 ($FFCCCC, blue first): light blue.
const QColor kBleuClairEvaluation(0xCC, 0xCC, 0xFF);

// Gives back the subject pointer that RemplitLignes stored in column 0 of the row. A row without
// such data, like the three fixed ones, gives null. The pointer is borrowed from the loaded year.
TMatiere *MatiereDeLigne(const TStringGrid *grille, int ligne)
{
    return static_cast<TMatiere *>(grille->cellData(ligne, 0, Qt::UserRole).value<void *>());
}

} // namespace

// Builds the widgets and wires them up, but loads nothing: m_ecole stays null until FormShow or
// ShowYear runs, which is why the handlers test for it.
TfrmGestionEvaluationQualification::TfrmGestionEvaluationQualification(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmGestionEvaluationQualification"));
    setWindowTitle(
        QStringLiteral("Gestion des évaluations destinées à la délivrance du certificat de qualification"));

    lblTitreArbre = new QLabel(QStringLiteral("Liste des sections qualifiantes"), this);
    lblTitreArbre->setObjectName(QStringLiteral("lblTitreArbre"));
    treeGrilleQualifiante = new QTreeWidget(this);
    treeGrilleQualifiante->setObjectName(QStringLiteral("treeGrilleQualifiante"));
    treeGrilleQualifiante->setHeaderHidden(true);
    treeGrilleQualifiante->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeGrilleQualifiante->setContextMenuPolicy(Qt::CustomContextMenu);
    mnuArbre = new QMenu(this);
    Effacerlespreuvesintermdiaresdelagrille1 =
        mnuArbre->addAction(QStringLiteral("Effacer les épreuves intermédiares de la grille"));
    Effacerlespreuvesintermdiaresdelagrille1->setObjectName(
        QStringLiteral("Effacerlespreuvesintermdiaresdelagrille1"));

    lblTitre = new QLabel(this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    btnMoins = new QToolButton(this);
    btnMoins->setObjectName(QStringLiteral("btnMoins"));
    btnMoins->setText(QStringLiteral("<"));
    btnMoins->setToolTip(QStringLiteral("Année scolaire précédente"));
    btnPlus = new QToolButton(this);
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnPlus->setText(QStringLiteral(">"));
    btnPlus->setToolTip(QStringLiteral("Année scolaire suivante"));

    grdEpreuve = new TStringGrid(this);
    grdEpreuve->setObjectName(QStringLiteral("grdEpreuve"));
    grdEpreuve->verticalHeader()->hide();

    auto *gauche = new QVBoxLayout;
    gauche->addWidget(lblTitreArbre);
    gauche->addWidget(treeGrilleQualifiante);
    auto *titre = new QHBoxLayout;
    titre->addWidget(btnMoins);
    titre->addWidget(lblTitre, 1);
    titre->addWidget(btnPlus);
    auto *droite = new QVBoxLayout;
    droite->addLayout(titre);
    droite->addWidget(grdEpreuve, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(gauche, 1);
    layout->addLayout(droite, 3);

    // The pictures are worked out from the definitions at each paint, not stored in the cells, so
    // a change needs no more than a viewport update to show. The column number is also the test
    // number, and a test that has no definition yet shows the cross.
    grdEpreuve->setCellImageCallback([this](int ligne, int colonne) -> QIcon {
        TGrille *grille = GrilleSelectionnee();
        if (!grille || colonne < 1 || ligne < kLigneVerrou)
            return {};
        const QList<QIcon> &images = imgQuio16();
        TEpreuveIntegreeClasse *definition = grille->GetEpreuvesIntegreesClasse()->FindByNum(colonne);
        bool marque = false;
        if (ligne == kLigneVerrou) {
            // Ouvert set gives the padlock and Ouvert unset gives the cross.
            marque = definition && definition->Ouvert;
            return images.value(marque ? ImagesPartagees::kCadenas : ImagesPartagees::kCroix);
        }
        TMatiere *matiere = MatiereDeLigne(grdEpreuve, ligne);
        marque = definition && matiere && definition->HasMatiere(matiere);
        return images.value(marque ? ImagesPartagees::kCoche : ImagesPartagees::kCroix);
    });
    // White is forced on ordinary cells only while editing. In read-only mode they keep the
    // palette colour chosen by AfficheCouleurs.
    grdEpreuve->setCellAttributesCallback([this](int ligne, int colonne, TCellAttributes &a) {
        if (colonne == 0 && ligne <= kLigneVerrou) {
            a.background = kBleuClairEvaluation;
            a.font.setBold(true);
        } else if (!m_lectureSeule) {
            a.background = Qt::white;
        }
        // Only the date is typed; the rest is chosen or clicked.
        a.readOnly = colonne == 0 || ligne != kLigneDate;
    });
    // Typed text goes through the same check as calendar and combo choices. A false result refuses
    // the entry.
    grdEpreuve->setCommitHandler([this](int ligne, int colonne, QString &texte) {
        return grdEpreuveCellEdited(ligne, colonne, texte);
    });
    // Clicks on every row are passed on. grdEpreuveMouseDown itself drops those on the title
    // column, the date row and the type row.
    connect(grdEpreuve, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { grdEpreuveMouseDown(index.row(), index.column()); });
    connect(grdEpreuve, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.row() == kLigneDate && index.column() > 0)
            grdEpreuveButtonClick(index.column());
    });
    connect(treeGrilleQualifiante, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *noeud) { treeGrilleQualifianteChange(noeud); });
    // The requested position is in viewport coordinates, since the tree is a scroll area, so it is
    // the viewport that maps it to the screen.
    connect(treeGrilleQualifiante, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mnuArbre->popup(treeGrilleQualifiante->viewport()->mapToGlobal(p)); });
    connect(Effacerlespreuvesintermdiaresdelagrille1, &QAction::triggered, this,
            &TfrmGestionEvaluationQualification::Effacerlespreuvesintermdiaresdelagrille1Click);
    connect(btnMoins, &QToolButton::clicked, this, &TfrmGestionEvaluationQualification::btnMoinsClick);
    connect(btnPlus, &QToolButton::clicked, this, &TfrmGestionEvaluationQualification::btnPlusClick);
}

TfrmGestionEvaluationQualification::~TfrmGestionEvaluationQualification()
{
    // The tree and the grid point into the year.
    treeGrilleQualifiante->clear();
    // m_ecole is freed once this body ends, whereas the child widgets live on until the QWidget
    // destructor. Emptying them here keeps them from holding pointers to freed classes and
    // subjects.
    grdEpreuve->clearCells();
}

// Only stores the year. It must be called before FormShow, which loads that year, and it is also
// the upper limit for btnPlusClick.
void TfrmGestionEvaluationQualification::SetAnneeReference(int annee)
{
    m_anneeReference = annee;
}

// Dropping the school first forces ShowYear to load it again, even when the same year was already
// on show.
void TfrmGestionEvaluationQualification::FormShow()
{
    treeGrilleQualifiante->clear();
    grdEpreuve->clearCells();
    m_ecole.reset();
    ShowYear(m_anneeReference);
}

// Loads the year unless it is already the one in m_ecole, then resets the selection and goes back
// to read-only in either case.
void TfrmGestionEvaluationQualification::ShowYear(int annee)
{
    if (!m_ecole || m_ecole->AnneeScolaire != annee) {
        // The views are emptied before the reset because their items point into the school about
        // to be freed.
        treeGrilleQualifiante->clear();
        grdEpreuve->clearCells();
        m_ecole.reset();
        QString filtre;
        // Stays unset, as opposed to an empty list, when there is no main window or it has no
        // school.
        std::optional<QStringList> sites;
        if (TFrmMain *main = TFrmMain::Instance(); main && main->Ecole()) {
            filtre = main->Ecole()->CodeImplantationFiltre;
            sites = main->Ecole()->ListeImplantations;
        }
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), annee, filtre, true, TDateTime(), sites,
                                           annee < GlobalParams.ANNEE);
    }
    // The codes are cleared before BuildColumns, which then takes its "no class" branch and makes
    // the maximum number of columns. It also makes GrilleSelectionnee return null until a new node
    // is chosen.
    m_codeClasse.clear();
    m_codeGrille.clear();
    m_niveau = 0;
    m_typeEnseignement = 0;
    EntreLectureSeule();
    BuildColumns();
    lblTitre->setText(QStringLiteral("Récapitulatif des épreuves intégrées : année scolaire ") +
                      m_ecole->GetLibelleAnneeScolaire());
    RemplitArbre();
    // With a reference year of 2023, the button is enabled while 2022 is shown and disabled on
    // 2023.
    btnPlus->setEnabled(annee < m_anneeReference);
    // The grid stays hidden until treeGrilleQualifianteChange has a class to show.
    grdEpreuve->hide();
}

void TfrmGestionEvaluationQualification::RemplitArbre()
{
    // While the tree is filled and filtered, a change of current item must not reach
    // treeGrilleQualifianteChange, or a class could be selected without the user choosing it.
    const QSignalBlocker bloque(treeGrilleQualifiante);
    FillTreeNTClasses(m_ecole.get(), treeGrilleQualifiante, false, false, false);
    // The levels 3 to 7 are set first, then each level gets its own teaching types: 5 alone for
    // level 3, and 2, 3 and 5 for levels 4 to 7.
    FilterTreeNTByNiveau(treeGrilleQualifiante, TEnsemble16().set(3).set(4).set(5).set(6).set(7));
    FilterTreeNTByTypeEnseignement(treeGrilleQualifiante, 3, TEnsemble16().set(5));
    for (int niveau = 4; niveau <= 7; ++niveau)
        FilterTreeNTByTypeEnseignement(treeGrilleQualifiante, niveau, TEnsemble16().set(2).set(3).set(5));
    treeGrilleQualifiante->expandAll();
}

void TfrmGestionEvaluationQualification::btnMoinsClick()
{
    if (m_ecole)
        ShowYear(m_ecole->AnneeScolaire - 1);
}

// Checks the limit again instead of relying on the disabled button, because this public method can
// be called directly.
void TfrmGestionEvaluationQualification::btnPlusClick()
{
    if (m_ecole && m_ecole->AnneeScolaire < m_anneeReference)
        ShowYear(m_ecole->AnneeScolaire + 1);
}

// Looks the grid up from the two codes at each call instead of keeping a pointer, so nothing is
// left dangling when ShowYear replaces the school.
TGrille *TfrmGestionEvaluationQualification::GrilleSelectionnee() const
{
    if (!m_ecole || !m_ecole->Grilles || m_codeClasse.isEmpty())
        return nullptr;
    return m_ecole->Grilles->GetOrCreateGrille(m_codeClasse, m_codeGrille);
}

// Both codes must match, since one class code may appear with several grid codes. Nodes that carry
// no class are passed over.
QTreeWidgetItem *TfrmGestionEvaluationQualification::NoeudClasse(const QString &codeClasse,
                                                                 const QString &codeGrille) const
{
    for (QTreeWidgetItemIterator it(treeGrilleQualifiante); *it; ++it) {
        TClasse *classe = NodeClasse(*it);
        if (classe && classe->ClasseCode == codeClasse && classe->GrilleCode == codeGrille)
            return *it;
    }
    return nullptr;
}

// A node without a class leaves the codes as they are, so the last class chosen is simply drawn
// again. If none has been chosen yet, the grid remains hidden.
void TfrmGestionEvaluationQualification::treeGrilleQualifianteChange(QTreeWidgetItem *noeud)
{
    if (!noeud)
        return;
    if (TClasse *classe = NodeClasse(noeud);
        classe && (classe->ClasseCode != m_codeClasse || classe->GrilleCode != m_codeGrille)) {
        m_codeClasse = classe->ClasseCode;
        m_codeGrille = classe->GrilleCode;
        m_niveau = classe->Niveau;
        m_typeEnseignement = classe->TypeEnseignement;
    }
    if (m_codeClasse.isEmpty())
        return;
    // The columns come first: their number depends on the level and teaching type just stored, and
    // FillGrid fills as many columns as it finds.
    BuildColumns();
    FillGrid();
    grdEpreuve->show();
}

void TfrmGestionEvaluationQualification::BuildColumns()
{
    const QSignalBlocker bloque(grdEpreuve);
    grdEpreuve->beginUpdate();
    // The combos are reached through their cells, so they have to be collected before clearColumns
    // removes those cells.
    for (int c = 1; c < grdEpreuve->columnCount(); ++c)
        if (QWidget *w = grdEpreuve->indexWidget(grdEpreuve->model()->index(kLigneType, c)))
            w->deleteLater();
    grdEpreuve->clearColumns();
    // Cuts the grid back to the three fixed rows. RemplitLignes adds the subject rows again, so a
    // rebuild without a fill leaves no subjects on show.
    grdEpreuve->setRowCount(kPremiereMatiere);
    grdEpreuve->addColumn(QStringLiteral("N°"), QStringLiteral("N°"), 180);
    grdEpreuve->setColumnReadOnly(0, true);
    grdEpreuve->setColumnTitleColour(0, kBleuClairEvaluation);
    const int n = m_codeClasse.isEmpty() ? kMaxEpreuvesQualification
                                         : NombreColonnesEpreuves(m_niveau, m_typeEnseignement);
    for (int c = 1; c <= n; ++c) {
        grdEpreuve->addColumn(QStringLiteral("EPREUVE"), QString::number(c), 80);
        grdEpreuve->setColumnTitleColour(c, kBleuClairEvaluation);
        grdEpreuve->setColumnAlignment(c, Qt::AlignCenter);
    }
    grdEpreuve->setCellText(kLigneDate, 0, QStringLiteral("Date"));
    grdEpreuve->setCellText(kLigneType, 0, QStringLiteral("Type d'évaluation"));
    grdEpreuve->setCellText(kLigneVerrou, 0, QStringLiteral("Verrouillée"));
    grdEpreuve->endUpdate();
    for (int c = 1; c <= n; ++c) {
        auto *combo = new QComboBox(grdEpreuve);
        combo->setObjectName(QStringLiteral("cmbType%1").arg(c));
        combo->addItems(
            {QString(), QStringLiteral("certificative"), QStringLiteral("formative"), QStringLiteral("UAA")});
        grdEpreuve->setIndexWidget(grdEpreuve->model()->index(kLigneType, c), combo);
        // textActivated is sent for a choice made by the user, not when RemplitLignes sets the
        // index, so filling the grid does not count as an edit. The column is captured by value
        // because the loop variable is gone when the signal arrives.
        connect(combo, &QComboBox::textActivated, this,
                [this, c](const QString &texte) { grdEpreuveComboSelection(c, texte); });
    }
}

// Null when the cell has no widget or holds something other than a combo, so callers test the
// result.
QComboBox *TfrmGestionEvaluationQualification::ComboType(int colonne) const
{
    return qobject_cast<QComboBox *>(
        grdEpreuve->indexWidget(grdEpreuve->model()->index(kLigneType, colonne)));
}

void TfrmGestionEvaluationQualification::FillGrid()
{
    TGrille *grille = GrilleSelectionnee();
    if (!grille)
        return;
    const int niveau = GetNiveauClasse(m_codeClasse);
    // Such a class takes its rows with those of its predecessor. Without a predecessor, the user
    // is asked for one in edit mode, and the rows are filled even if the dialog is cancelled. In
    // read-only mode nothing is asked and only the fixed rows remain.
    if (ContinueAnneePrecedente(niveau, m_codeClasse)) {
        const bool predecesseur = !grille->GetClasseCodePrecedent().isEmpty();
        if (predecesseur || !m_lectureSeule) {
            if (!predecesseur)
                ChoosePredecessor();
            RemplitLignes(true);
        }
        return;
    }
    RemplitLignes(false);
}

// Expects BuildColumns to have run for the same class, since it fills the existing columns and
// combos and creates none.
void TfrmGestionEvaluationQualification::RemplitLignes(bool avecPredecesseur)
{
    TGrille *grille = GrilleSelectionnee();
    if (!grille)
        return;
    m_remplissage = true;
    const QList<QPair<TMatiere *, QString>> matieres = MatieresEpreuves(*grille, avecPredecesseur);
    // Subject i sits on row 3 + i: five subjects give 8 rows, the last one on row 7.
    grdEpreuve->setRowCount(kPremiereMatiere + int(matieres.size()));
    for (int i = 0; i < matieres.size(); ++i) {
        const int ligne = kPremiereMatiere + i;
        TMatiere *matiere = matieres.at(i).first;
        grdEpreuve->setCellText(ligne, 0, matieres.at(i).second);
        grdEpreuve->setCellData(ligne, 0, Qt::UserRole, QVariant::fromValue<void *>(matiere));
    }
    TEpreuvesIntegreesClasse *definitions = grille->GetEpreuvesIntegreesClasse();
    for (int c = 1; c < grdEpreuve->columnCount(); ++c) {
        const TEpreuveIntegreeClasse *definition = definitions->FindByNum(c);
        grdEpreuve->setCellText(kLigneDate, c,
                                definition ? FormatDateShort(definition->DateEpreuve) : QString());
        const QString type = definition ? LibelleTypeDefinition(definition->TypeEvaluation) : QString();
        grdEpreuve->setCellText(kLigneType, c, type);
        if (QComboBox *combo = ComboType(c)) {
            const QSignalBlocker bloque(combo);
            // findText gives -1 for a label that is not in the list, and max turns that into 0,
            // the blank entry. "formative" gives 2.
            combo->setCurrentIndex(std::max(0, combo->findText(type)));
        }
    }
    m_remplissage = false;
    grdEpreuve->viewport()->update();
}

// Returns false when a predecessor is already recorded, when the dialog is cancelled, or when
// copying or recording fails.
bool TfrmGestionEvaluationQualification::ChoosePredecessor()
{
    TGrille *grille = GrilleSelectionnee();
    if (!grille || !grille->GetClasseCodePrecedent().isEmpty())
        return false;
    TFrmCreationClasse choix(this);
    choix.setWindowTitle(QStringLiteral("Choix de grille"));
    choix.SetModeChoix(true);
    choix.SetFiltreNiveau(NiveauChoixPredecesseur(GetNiveauClasse(m_codeClasse), m_codeClasse));
    if (choix.ShowModal() != QDialog::Accepted)
        return false;
    const QString classePrec = choix.CodeClasse();
    const QString grillePrec = choix.CodeGrille();
    try {
        // Having nothing to copy is not a failure: the user is told, and the predecessor is still
        // recorded below. Only an exception stops the method before that step.
        switch (CopyPreviousYear(*m_ecole, classePrec, grillePrec, *grille)) {
        case TCopieEpreuves::AucuneDefinie:
            ShowMessage(QStringLiteral(
                "Aucune epreuve intégrée n'a été définie l'année précédente pour cette grille."));
            break;
        case TCopieEpreuves::AucuneValable:
            ShowMessage(
                QStringLiteral("Aucune epreuve intégrée valablement définie n'a été introduite l'année "
                               "précédente pour cette grille."));
            break;
        case TCopieEpreuves::Copiee:
            break;
        }
    } catch (const Exception &e) {
        ShowWarning(
            QStringLiteral("Une erreur s'est produite pendant la copie des épreuves intégrées de l'année "
                           "dernière.\r\nVeuillez contacter votre responsable Quio en lui indiquant le "
                           "message d'erreur suivant :\r\n") +
            e.Message());
        return false;
    }
    try {
        EnregistrePredecesseur(*m_ecole, *grille, classePrec, grillePrec);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

bool TfrmGestionEvaluationQualification::grdEpreuveCellEdited(int ligne, int colonne, const QString &texte)
{
    TGrille *grille = GrilleSelectionnee();
    if (!grille || colonne < 1 || m_lectureSeule || (ligne != kLigneDate && ligne != kLigneType))
        return false;
    TEpreuvesIntegreesClasse *definitions = grille->GetEpreuvesIntegreesClasse();
    TEpreuveIntegreeClasse *definition = definitions->FindByNum(colonne);
    // Owns a definition created here until the collection has accepted it. It stays null when the
    // test already exists, so an early return frees a new object and leaves an existing one alone.
    std::unique_ptr<TEpreuveIntegreeClasse> nouvelle;
    if (!definition) {
        nouvelle = std::make_unique<TEpreuveIntegreeClasse>();
        nouvelle->NumEpreuve = colonne;
        definition = nouvelle.get();
    }
    if (ligne == kLigneDate) {
        const QString date = texte.trimmed();
        if (!date.isEmpty() && !IsValidDate(date)) {
            ShowInfo(
                QStringLiteral("La date introduite est incorrecte.\r\nLe format de date est le suivant : "
                               "JJ/MM/AAAA"));
            return false;
        }
        // An empty entry is accepted and resets the date to a default TDateTime. Other text has
        // already passed IsValidDate.
        definition->DateEpreuve = date.isEmpty() ? TDateTime() : StrToDateDefault(date, TDateTime());
    } else {
        definition->TypeEvaluation = TypeDefinitionDeLibelle(texte);
    }
    try {
        definitions->Add(definition);
    } catch (const Exception &e) {
        ShowInfo(e.Message());
        return false;
    }
    // After Add has succeeded the object must not be deleted here, so the pointer lets go of it.
    // For an existing test it is null and this does nothing.
    nouvelle.release();
    return true;
}

// A combo choice does not pass through the grid's own editor, so the cell text is written here,
// and only once the value is accepted.
void TfrmGestionEvaluationQualification::grdEpreuveComboSelection(int colonne, const QString &texte)
{
    if (grdEpreuveCellEdited(kLigneType, colonne, texte))
        grdEpreuve->setCellText(kLigneType, colonne, texte);
}

void TfrmGestionEvaluationQualification::grdEpreuveButtonClick(int colonne)
{
    if (m_lectureSeule || colonne < 1)
        return;
    const QString actuel = grdEpreuve->cellText(kLigneDate, colonne).trimmed();
    // Opens on the date already in the cell if it is valid, otherwise on a default TDateTime.
    TFrmCalendar calendrier(this, IsValidDate(actuel) ? StrToDateDefault(actuel, TDateTime()) : TDateTime());
    const QRect cellule = grdEpreuve->visualRect(grdEpreuve->model()->index(kLigneDate, colonne));
    calendrier.move(grdEpreuve->viewport()->mapToGlobal(cellule.bottomLeft()));
    if (::ShowModal(calendrier) != QDialog::Accepted)
        return;
    // The date is turned into text so that it follows the same path as a typed one, including the
    // validity check.
    const QString texte = FormatDateShort(calendrier.Date());
    if (grdEpreuveCellEdited(kLigneDate, colonne, texte))
        grdEpreuve->setCellText(kLigneDate, colonne, texte);
}

void TfrmGestionEvaluationQualification::grdEpreuveMouseDown(int ligne, int colonne)
{
    TGrille *grille = GrilleSelectionnee();
    if (m_lectureSeule || !grille || colonne < 1 || ligne < kLigneVerrou)
        return;
    TMatiere *matiere = ligne == kLigneVerrou ? nullptr : MatiereDeLigne(grdEpreuve, ligne);
    // A row without a subject is left before any definition is created, so a stray click adds no
    // empty test.
    if (ligne > kLigneVerrou && !matiere)
        return;
    grdEpreuve->setCurrentCell(ligne, colonne);
    TEpreuvesIntegreesClasse *definitions = grille->GetEpreuvesIntegreesClasse();
    TEpreuveIntegreeClasse *definition = definitions->FindByNum(colonne);
    std::unique_ptr<TEpreuveIntegreeClasse> nouvelle;
    if (!definition) {
        nouvelle = std::make_unique<TEpreuveIntegreeClasse>();
        nouvelle->NumEpreuve = colonne;
        definition = nouvelle.get();
    }
    // Each click reverses the state: the lock is toggled, and a subject is removed if the test has
    // it and added if not. The first click in a column without a test creates that test.
    if (ligne == kLigneVerrou)
        definition->Ouvert = !definition->Ouvert;
    else if (definition->HasMatiere(matiere))
        definition->RetireMatiere(matiere);
    else
        definition->AddMatiere(matiere);
    try {
        definitions->Add(definition);
    } catch (const Exception &e) {
        ShowInfo(e.Message());
        return;
    }
    nouvelle.release();
    grdEpreuve->viewport()->update();
}

// Disabling the grid blocks typing and clicking together, and the button colour as background
// makes the read-only state visible.
void TfrmGestionEvaluationQualification::AfficheCouleurs()
{
    grdEpreuve->setEnabled(!m_lectureSeule);
    QPalette palette = grdEpreuve->palette();
    palette.setColor(QPalette::Base, m_lectureSeule ? palette.color(QPalette::Button) : QColor(Qt::white));
    grdEpreuve->setPalette(palette);
    grdEpreuve->viewport()->update();
}

void TfrmGestionEvaluationQualification::EntreLectureSeule()
{
    m_lectureSeule = true;
    AfficheCouleurs();
}

void TfrmGestionEvaluationQualification::Modifier()
{
    m_lectureSeule = false;
    AfficheCouleurs();
    TGrille *grille = GrilleSelectionnee();
    if (!grille)
        return;
    const int niveau = GetNiveauClasse(m_codeClasse);
    // The conditions run from left to right, so the dialog opens only if the class calls for a
    // predecessor and has none. The grid is redrawn only when one was recorded.
    if (DemandePredecesseur(niveau, m_codeClasse) && grille->GetClasseCodePrecedent().isEmpty() &&
        ChoosePredecessor()) {
        BuildColumns();
        RemplitLignes(true);
    }
}

void TfrmGestionEvaluationQualification::Enregistrer()
{
    if (!m_ecole)
        return;
    // Taking the focus from an open cell editor makes it commit its text, so a date still being
    // typed is part of what is saved.
    if (QWidget *editeur = grdEpreuve->focusWidget(); editeur && editeur != grdEpreuve)
        editeur->clearFocus();
    for (QTreeWidgetItemIterator it(treeGrilleQualifiante); *it; ++it) {
        TClasse *classe = NodeClasse(*it);
        if (!classe || !m_ecole->Grilles)
            continue;
        TGrille *grille = m_ecole->Grilles->GetGrille(classe->ClasseCode, classe->GrilleCode);
        // The cache is tested first, so that grids whose tests were never read are skipped without
        // being loaded just to ask whether they changed.
        if (!grille || grille->Cache.IsEmpty(TCacheGrille::EpreuvesIntegreesClasse) ||
            !grille->GetEpreuvesIntegreesClasse()->IsModified())
            continue;
        try {
            // An error ends the loop at this grid: the modified grids before it have already been
            // processed, those after it are not tried, and the form stays in edit mode because
            // EntreLectureSeule is not reached.
            EnregistreEpreuvesQualification(*m_ecole, *grille, GlobalParams.OLDBULPROF == 4);
        } catch (const EEpreuvesQualificationUtilisees &e) {
            // Editing goes on so that the change can be put right.
            ShowWarning(e.Message());
            return;
        } catch (const Exception &e) {
            ShowError(e.Message());
            return;
        }
    }
    EntreLectureSeule();
}

void TfrmGestionEvaluationQualification::Annuler()
{
    // What was changed since the last save is read again from the database.
    if (m_ecole && m_ecole->Grilles)
        for (int i = 0; i < m_ecole->Grilles->Count(); ++i)
            m_ecole->Grilles->GetItem(i)->Cache.Release(TCacheGrille::EpreuvesIntegreesClasse);
    // Must come before FillGrid, which in edit mode could open the predecessor dialog in the
    // middle of a cancel.
    EntreLectureSeule();
    if (!GrilleSelectionnee())
        return;
    BuildColumns();
    FillGrid();
}

void TfrmGestionEvaluationQualification::Effacerlespreuvesintermdiaresdelagrille1Click()
{
    TGrille *grille = GrilleSelectionnee();
    if (!grille)
        return;
    if (!AskConfirmation(
            QStringLiteral("Confirmez-vous la suppression de toutes les épreuves intermédiaires de la "
                           "grille ") +
            m_codeClasse + QStringLiteral(" ") + m_codeGrille +
            QStringLiteral(" ?\r\nCette opération n'est possible que si aucune évaluation n'a été "
                           "atribuée aux élèves.")))
        return;
    try {
        // Both handlers below return before the redraw, so the grid is rebuilt only after the
        // deletion went through.
        EffaceEpreuvesGrille(*m_ecole, *grille);
    } catch (const EEpreuvesQualificationUtilisees &e) {
        ShowWarning(e.Message());
        return;
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    BuildColumns();
    FillGrid();
}

// The cast tells the application's messages from other custom events. Those, and messages with
// other codes, go on to the base class.
void TfrmGestionEvaluationQualification::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_MODIFIER:
        Modifier();
        break;
    case MSG_ENREGISTRER:
        Enregistrer();
        break;
    case MSG_ANNULER:
        Annuler();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void RegisterGestionEvaluationQualificationCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    command.ObjectName = QStringLiteral("btnEpreuveIntegree");
    command.Caption = QStringLiteral("Epreuves qualifiantes");
    command.Action = [](TFrmMain &main) {
        // The form is created by the main window through this factory, with the parent it
        // supplies. If docking is refused, nothing more is done.
        if (!main.DockModuleForm(
                [](QWidget *parent) { return new TfrmGestionEvaluationQualification(parent); }, 0))
            return;
        auto *form = qobject_cast<TfrmGestionEvaluationQualification *>(main.DockedForm());
        if (!form || !main.Ecole())
            return;
        // The reference year has to be set first, because FormShow loads it at once.
        form->SetAnneeReference(main.Ecole()->AnneeScolaire);
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
