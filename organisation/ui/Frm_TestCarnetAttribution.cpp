#include "organisation/ui/Frm_TestCarnetAttribution.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "core/ui/StringGrid.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/CarnetAttribution.h"
#include "organisation/Class_CadreWBE.h"
#include "organisation/ui/Frm_ChoixProfesseur.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_State.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QStyle>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {

const QString kCarnetHorsListe = QStringLiteral("--- LA GRILLE N'EST PAS REPRISE DANS LA LISTE ---");
constexpr int kCarnetColonnes = 7;
constexpr int kCarnetSlots = 9; // the main teacher, then the effective teachers 1 to 8

// One teacher slot of a class subject: 0 the main teacher, 1..8 the effective ones.
struct CarnetSlot
{
    TProfesseur **professeur;
    int *fonction;
    int *statut;
    double *heures;
};

CarnetSlot CarnetSlotDe(TMatiereClasse *mc, int k)
{
    switch (k) {
    case 0: return {&mc->Professeur, &mc->FONCTION_ID, &mc->TYPE_STATUT_PROF, &mc->NB_HEURE_PROF};
    case 1: return {&mc->Professeur1, &mc->FONCTION_ID1, &mc->TYPE_STATUT_PROF1, &mc->HEURE_PROF1};
    case 2: return {&mc->Professeur2, &mc->FONCTION_ID2, &mc->TYPE_STATUT_PROF2, &mc->HEURE_PROF2};
    case 3: return {&mc->Professeur3, &mc->FONCTION_ID3, &mc->TYPE_STATUT_PROF3, &mc->HEURE_PROF3};
    case 4: return {&mc->Professeur4, &mc->FONCTION_ID4, &mc->TYPE_STATUT_PROF4, &mc->HEURE_PROF4};
    case 5: return {&mc->Professeur5, &mc->FONCTION_ID5, &mc->TYPE_STATUT_PROF5, &mc->HEURE_PROF5};
    case 6: return {&mc->Professeur6, &mc->FONCTION_ID6, &mc->TYPE_STATUT_PROF6, &mc->HEURE_PROF6};
    case 7: return {&mc->Professeur7, &mc->FONCTION_ID7, &mc->TYPE_STATUT_PROF7, &mc->HEURE_PROF7};
    default: return {&mc->Professeur8, &mc->FONCTION_ID8, &mc->TYPE_STATUT_PROF8, &mc->HEURE_PROF8};
    }
}

QString CarnetStatutLettres(int statut)
{
    switch (statut) {
    case 1: return QStringLiteral("T");
    case 2: return QStringLiteral("TP");
    case 3: return QStringLiteral("D");
    default: return QString();
    }
}

QString CarnetHeures(double heures)
{
    return heures == 0 ? QString() : QString::number(heures, 'g', 15);
}

// 0 plain course, 2 second language, 3 third language: the book's one rule.
int CarnetRole(const TMatiereClasse *mc)
{
    switch (RoleCours(*mc)) {
    case TRoleCours::Langue2: return 2;
    case TRoleCours::Langue3: return 3;
    default: return 0;
    }
}

QString CarnetCode4(int code)
{
    return QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0'));
}

QString CarnetCodeFonction(TCadreWBE *cadre, int fonctionId)
{
    if (!cadre || fonctionId == 0)
        return QString();
    return cadre->AllFonctions()->FindById(fonctionId)->CODE_FONCTION;
}

} // namespace

TFrmTestCarnetAttribution::TFrmTestCarnetAttribution(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmTestCarnetAttribution"));
    resize(790, 534);
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Carnet d'attributions"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 4);
    lblTitre->setFont(titre);
    racine->addWidget(lblTitre);

    auto *corps = new QHBoxLayout;
    racine->addLayout(corps, 1);

    tvGrille = new QTreeWidget(this);
    tvGrille->setObjectName(QStringLiteral("tvGrille"));
    tvGrille->setColumnCount(3);
    tvGrille->setHeaderLabels({QStringLiteral("Année"), QStringLiteral("Grille"), QStringLiteral("Code OBG")});
    tvGrille->setRootIsDecorated(false);
    tvGrille->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvGrille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvGrille->setColumnWidth(0, 85);
    tvGrille->setColumnWidth(1, 60);
    tvGrille->setMinimumWidth(210);
    tvGrille->setMaximumWidth(240);
    corps->addWidget(tvGrille);

    auto *milieu = new QVBoxLayout;
    grdMatieres = new TStringGrid(1, kCarnetColonnes, this);
    grdMatieres->setObjectName(QStringLiteral("grdMatieres"));
    grdMatieres->setHeaderTexts({QStringLiteral("Matiere"), QStringLiteral("Code cours"),
                                 QStringLiteral("Professeur"), QStringLiteral("Matricule"),
                                 QStringLiteral("Nb. Heure"), QStringLiteral("Fonction"), QStringLiteral("Statut")});
    const int largeurs[] = {180, 100, 141, 91, 64, 64, 64};
    for (int c = 0; c < kCarnetColonnes; ++c)
        grdMatieres->setColumnWidth(c, largeurs[c]);
    grdMatieres->verticalHeader()->setDefaultSectionSize(25);
    grdMatieres->verticalHeader()->hide();
    grdMatieres->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMatieres->setSelectionMode(QAbstractItemView::SingleSelection);
    grdMatieres->setEditTriggers(QAbstractItemView::NoEditTriggers);
    milieu->addWidget(grdMatieres, 1);
    lblAvertissement = new QLabel(this);
    lblAvertissement->setObjectName(QStringLiteral("lblAvertissement"));
    lblAvertissement->setWordWrap(true);
    lblAvertissement->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblAvertissement->hide();
    milieu->addWidget(lblAvertissement);
    corps->addLayout(milieu, 2);

    pnlGrille = new QGroupBox(QStringLiteral("Grille sélectionnée"), this);
    pnlGrille->setObjectName(QStringLiteral("pnlGrille"));
    auto *droite = new QVBoxLayout(pnlGrille);
    cmbLibelleOption = new QComboBox(pnlGrille);
    cmbLibelleOption->setObjectName(QStringLiteral("cmbLibelleOption"));
    cmbLibelleOption->setMaxVisibleItems(20);
    droite->addWidget(cmbLibelleOption);

    pgcEdition = new QStackedWidget(pnlGrille);
    pgcEdition->setObjectName(QStringLiteral("pgcEdition"));
    tsInformation = new QWidget(pgcEdition);
    tsInformation->setObjectName(QStringLiteral("tsInformation"));
    auto *info = new QVBoxLayout(tsInformation);
    auto *lblInfoTitre = new QLabel(QStringLiteral("Information"), tsInformation);
    lblInfoTitre->setFont(titre);
    info->addWidget(lblInfoTitre);
    info->addWidget(new QLabel(QStringLiteral("Veuillez sélectionner une matière dans le tableau"), tsInformation));
    info->addStretch(1);
    pgcEdition->addWidget(tsInformation);

    tsEdition = new QWidget(pgcEdition);
    tsEdition->setObjectName(QStringLiteral("tsEdition"));
    auto *ed = new QVBoxLayout(tsEdition);
    edMatiere = new QLineEdit(tsEdition);
    edMatiere->setObjectName(QStringLiteral("edMatiere"));
    edMatiere->setReadOnly(true);
    QFont gras = edMatiere->font();
    gras.setBold(true);
    edMatiere->setFont(gras);
    ed->addWidget(edMatiere);
    ed->addWidget(new QLabel(QStringLiteral("Code cours : "), tsEdition));
    auto *ligneCours = new QHBoxLayout;
    cmbCodeCours = new QComboBox(tsEdition);
    cmbCodeCours->setObjectName(QStringLiteral("cmbCodeCours"));
    cmbCodeCours->setMaxVisibleItems(25);
    ligneCours->addWidget(cmbCodeCours, 1);
    btnAllMatiere = new QPushButton(tsEdition);
    btnAllMatiere->setObjectName(QStringLiteral("btnAllMatiere"));
    btnAllMatiere->setToolTip(QStringLiteral("Affiche tous les cours"));
    btnAllMatiere->setCheckable(true);
    btnAllMatiere->hide();
    ligneCours->addWidget(btnAllMatiere);
    ed->addLayout(ligneCours);
    memoCours = new QPlainTextEdit(tsEdition);
    memoCours->setObjectName(QStringLiteral("memoCours"));
    memoCours->setReadOnly(true);
    memoCours->setMaximumHeight(60);
    ed->addWidget(memoCours);
    lblProfesseur = new QLabel(QStringLiteral("Professeur : "), tsEdition);
    ed->addWidget(lblProfesseur);
    auto *ligneProf = new QHBoxLayout;
    edProfesseur = new QLineEdit(tsEdition);
    edProfesseur->setObjectName(QStringLiteral("edProfesseur"));
    edProfesseur->setReadOnly(true);
    ligneProf->addWidget(edProfesseur, 1);
    btnChoixProfesseur = new QPushButton(QStringLiteral("+"), tsEdition);
    btnChoixProfesseur->setObjectName(QStringLiteral("btnChoixProfesseur"));
    btnChoixProfesseur->setToolTip(QStringLiteral("Attribue les professeurs effectifs"));
    ligneProf->addWidget(btnChoixProfesseur);
    btnSuppressProf = new QPushButton(QStringLiteral("-"), tsEdition);
    btnSuppressProf->setObjectName(QStringLiteral("btnSuppressProf"));
    btnSuppressProf->setToolTip(QStringLiteral("Supprime un professeur effectif"));
    ligneProf->addWidget(btnSuppressProf);
    ed->addLayout(ligneProf);
    lblMatricule = new QLabel(QStringLiteral("Matricule: "), tsEdition);
    ed->addWidget(lblMatricule);
    edMatricule = new QLineEdit(tsEdition);
    edMatricule->setObjectName(QStringLiteral("edMatricule"));
    LieAColonne(edMatricule, QStringLiteral("PROFESSEUR"), QStringLiteral("MATRICULE"));
    ed->addWidget(edMatricule);
    lblFonction = new QLabel(QStringLiteral("Fonction : "), tsEdition);
    ed->addWidget(lblFonction);
    auto *ligneFonction = new QHBoxLayout;
    cmbFonction = new QComboBox(tsEdition);
    cmbFonction->setObjectName(QStringLiteral("cmbFonction"));
    cmbFonction->setMaxVisibleItems(15);
    ligneFonction->addWidget(cmbFonction, 1);
    btnAllFonctions = new QPushButton(tsEdition);
    btnAllFonctions->setObjectName(QStringLiteral("btnAllFonctions"));
    btnAllFonctions->setToolTip(QStringLiteral("Affiche toutes les fonctions"));
    btnAllFonctions->hide();
    ligneFonction->addWidget(btnAllFonctions);
    ed->addLayout(ligneFonction);
    edNumFunction = new QLineEdit(tsEdition);
    edNumFunction->setObjectName(QStringLiteral("edNumFunction"));
    edNumFunction->setReadOnly(true);
    edNumFunction->hide();
    ed->addWidget(edNumFunction);
    lblStatut = new QLabel(QStringLiteral("Statut : "), tsEdition);
    ed->addWidget(lblStatut);
    cmbStatut = new QComboBox(tsEdition);
    cmbStatut->setObjectName(QStringLiteral("cmbStatut"));
    cmbStatut->addItems({QStringLiteral("Temporaire"), QStringLiteral("Temporaire Prioritaire"),
                         QStringLiteral("Définitif")});
    ed->addWidget(cmbStatut);
    lblHeure = new QLabel(QStringLiteral("Nb. Heure : "), tsEdition);
    ed->addWidget(lblHeure);
    edTotHeure = new QLineEdit(tsEdition);
    edTotHeure->setObjectName(QStringLiteral("edTotHeure"));
    ed->addWidget(edTotHeure);
    ed->addStretch(1);
    pgcEdition->addWidget(tsEdition);
    droite->addWidget(pgcEdition, 1);

    pnlAnomalie = new QGroupBox(QStringLiteral("Anomalies :"), pnlGrille);
    pnlAnomalie->setObjectName(QStringLiteral("pnlAnomalie"));
    auto *anomalies = new QVBoxLayout(pnlAnomalie);
    ListViewAnomalie = new QTreeWidget(pnlAnomalie);
    ListViewAnomalie->setObjectName(QStringLiteral("ListViewAnomalie"));
    ListViewAnomalie->setRootIsDecorated(false);
    ListViewAnomalie->setHeaderLabels(
        {QStringLiteral("Année"), QStringLiteral("Grille"), QStringLiteral("Détail"), QStringLiteral("CodeClasseGrille")});
    ListViewAnomalie->setColumnWidth(0, 55);
    ListViewAnomalie->setColumnWidth(2, 190);
    ListViewAnomalie->setColumnHidden(3, true);
    anomalies->addWidget(ListViewAnomalie);
    pnlAnomalie->hide();
    droite->addWidget(pnlAnomalie, 1);

    ListViewErreurs = new QTreeWidget(this);
    ListViewErreurs->setObjectName(QStringLiteral("ListViewErreurs"));
    ListViewErreurs->setHeaderLabels({QStringLiteral("Année"), QStringLiteral("Grille"), QStringLiteral("OBG"),
                                      QStringLiteral("Matière"), QStringLiteral("Professeur"),
                                      QStringLiteral("Détail"), QStringLiteral("CodeClasseGrille")});
    ListViewErreurs->hide();

    btnVerification = new QPushButton(QStringLiteral(" Vérifier les données"), pnlGrille);
    btnVerification->setObjectName(QStringLiteral("btnVerification"));
    btnVerification->setToolTip(QStringLiteral("Vérifier si les données sont complètes"));
    droite->addWidget(btnVerification);
    btnExcel = new QPushButton(QStringLiteral(" Exporter vers Excel   "), pnlGrille);
    btnExcel->setObjectName(QStringLiteral("btnExcel"));
    btnExcel->setToolTip(QStringLiteral("Ouvrir Excel et copier les données"));
    droite->addWidget(btnExcel);
    corps->addWidget(pnlGrille, 1);

    connect(tvGrille, &QTreeWidget::itemClicked, this, [this] { tvGrilleClick(); });
    connect(cmbLibelleOption, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { cmbLibelleOptionChange(index); });
    connect(grdMatieres->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    grdMatieresSelectCell(current.row());
            });
    connect(cmbCodeCours, qOverload<int>(&QComboBox::activated), this, [this] { cmbCodeCoursChange(); });
    connect(btnAllMatiere, &QPushButton::clicked, this, [this] { btnAllMatiereClick(); });
    connect(btnChoixProfesseur, &QPushButton::clicked, this, [this] { btnChoixProfesseurClick(); });
    connect(btnSuppressProf, &QPushButton::clicked, this, [this] { btnSuppressProfClick(); });
    connect(btnVerification, &QPushButton::clicked, this, [this] { btnVerificationClick(); });
    connect(btnExcel, &QPushButton::clicked, this, [this] { btnExcelClick(); });
    connect(ListViewAnomalie, &QTreeWidget::itemClicked, this, [this] { ListViewAnomalieClick(); });
    // The fields save when they are left.
    for (QWidget *w : {static_cast<QWidget *>(cmbCodeCours), static_cast<QWidget *>(cmbFonction),
                       static_cast<QWidget *>(edMatricule), static_cast<QWidget *>(cmbStatut),
                       static_cast<QWidget *>(edTotHeure)})
        w->installEventFilter(this);
    tvGrille->installEventFilter(this);
    grdMatieres->viewport()->installEventFilter(this);

    m_cadre = std::make_unique<TCadreWBE>();
    pgcEdition->setCurrentWidget(tsInformation);
}

TFrmTestCarnetAttribution::~TFrmTestCarnetAttribution() = default;

void TFrmTestCarnetAttribution::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

void TFrmTestCarnetAttribution::FormShow()
{
    pgcEdition->setCurrentWidget(tsInformation);
    FillGrilles();
}

void TFrmTestCarnetAttribution::FormClose()
{
    m_closing = true;
}

void TFrmTestCarnetAttribution::closeEvent(QCloseEvent *event)
{
    // A pending edit is saved by its field's exit before the window goes.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    FormClose();
    QWidget::closeEvent(event);
}

bool TFrmTestCarnetAttribution::eventFilter(QObject *watched, QEvent *event)
{
    // Opening a combo's list is no exit from it.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == cmbCodeCours)
            cmbCodeCoursExit();
        else if (watched == cmbFonction)
            cmbFonctionExit();
        else if (watched == edMatricule)
            edMatriculeExit();
        else if (watched == cmbStatut)
            cmbStatutExit();
        else if (watched == edTotHeure)
            edTotHeureExit();
    } else if (event->type() == QEvent::KeyRelease && watched == tvGrille) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            tvGrilleClick();
    } else if (event->type() == QEvent::Wheel && watched == grdMatieres->viewport()) {
        // One row per notch, never above the first.
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        const int top = grdMatieres->rowAt(0);
        const int cible = delta < 0 ? top + 1 : std::max(0, top - 1);
        if (cible >= 0 && cible < grdMatieres->rowCount())
            grdMatieres->scrollTo(grdMatieres->model()->index(cible, 0), QAbstractItemView::PositionAtTop);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- grids

void TFrmTestCarnetAttribution::FillGrilles()
{
    tvGrille->clear();
    if (!m_ecole)
        return;
    QStringList classes, grilles, options;
    m_ecole->GetGrillesQualification(classes, grilles, options);
    for (int i = 0; i < classes.size(); ++i) {
        auto *node = new QTreeWidgetItem(tvGrille);
        node->setText(0, classes[i]);
        node->setText(1, grilles.value(i));
        node->setText(2, options.value(i));
    }
}

TMatiereClasse *TFrmTestCarnetAttribution::LigneMatiereClasse(int row) const
{
    return row >= 0 && row < m_lignes.size() ? m_lignes[row].matiereClasse : nullptr;
}

TProfesseur *TFrmTestCarnetAttribution::LigneProfesseur(int row) const
{
    return row >= 0 && row < m_lignes.size() ? m_lignes[row].professeur : nullptr;
}

QString TFrmTestCarnetAttribution::AvertissementGrille() const
{
    return m_avertissements.join(QLatin1Char('\n'));
}

int TFrmTestCarnetAttribution::CodeOfficielRole(const TMatiereClasse *classSubject)
{
    if (!classSubject || !classSubject->Matiere)
        return 0;
    return ::CodeOfficielRole(*classSubject);
}

QString TFrmTestCarnetAttribution::GetCodeCours(const TMatiereClasse *classSubject)
{
    if (!classSubject || !classSubject->Matiere)
        return QString();
    return CodeCours(*classSubject);
}

void TFrmTestCarnetAttribution::ShowGrille()
{
    m_loading = true;
    m_lignes.clear();
    m_avertissements.clear();
    grdMatieres->clearCells();
    grdMatieres->setRowCount(1);
    m_lignes.append(Ligne());
    m_grille = nullptr;
    m_matiereClasse = nullptr;
    lblAvertissement->hide();
    QTreeWidgetItem *node = tvGrille->currentItem();
    if (!node || !m_ecole || !m_ecole->Grilles)
        return;
    m_classCode = node->text(0);
    m_gridCode = node->text(1);
    m_obgCode = node->text(2);
    m_grille = m_ecole->Grilles->GetGrille(m_classCode, m_gridCode);
    if (!m_grille)
        return;
    TMatieresClasse *liste = m_grille->GetMatieresClasse();
    int row = 0;
    auto ecritLigne = [this, &row](TMatiereClasse *mc, bool premiere, TProfesseur *prof, int slot) {
        if (row >= grdMatieres->rowCount()) {
            grdMatieres->setRowCount(row + 1);
            m_lignes.append(Ligne());
        }
        m_lignes[row] = {mc, prof};
        if (premiere)
            grdMatieres->setCellText(row, 0, mc->Matiere->LIBELLE_OFFICIEL);
        grdMatieres->setCellText(row, 1, GetCodeCours(mc));
        if (prof) {
            grdMatieres->setCellText(row, 2, prof->GetFullName());
            grdMatieres->setCellText(row, 3, prof->MATRICULE);
        }
        if (slot >= 0) {
            const CarnetSlot s = CarnetSlotDe(mc, slot);
            grdMatieres->setCellText(row, 4, CarnetHeures(*s.heures));
            grdMatieres->setCellText(row, 5, CarnetCodeFonction(m_cadre.get(), *s.fonction));
            grdMatieres->setCellText(row, 6, CarnetStatutLettres(*s.statut));
        }
        // Sub-courses right-aligned; linked ones coloured by kind; progressive
        // evaluation drawn over whatever came before.
        const TMatiere *m = mc->Matiere;
        if (mc->Parent)
            grdMatieres->setCellData(row, 0, Qt::TextAlignmentRole,
                                     QVariant(int(Qt::AlignRight | Qt::AlignVCenter)));
        if (!m->CODE_LIEN.isEmpty()) {
            const QColor couleurs[] = {QColor(), QColor(Qt::darkGreen), QColor(Qt::blue), QColor(Qt::magenta)};
            if (m->TYPE_MATIERE >= 1 && m->TYPE_MATIERE <= 3)
                grdMatieres->setCellData(row, 0, Qt::ForegroundRole, couleurs[m->TYPE_MATIERE]);
        }
        if (m->FLG_EVAL_PROGRESSIVE)
            grdMatieres->setCellData(row, 0, Qt::ForegroundRole, QColor(0x6C, 0xB6, 0xFF));
        ++row;
    };
    for (int i = 0; i < liste->Count(); ++i) {
        TMatiereClasse *mc = liste->GetItem(i);
        if (!mc->Matiere)
            continue;
        const int type = mc->Matiere->TYPE_MATIERE;
        if (type == 6 || type == 11 || type == 12)
            continue;
        if (mc->Professeur && !mc->FLG_GROUPE_PROF) {
            ecritLigne(mc, true, mc->Professeur, 0);
            continue;
        }
        if (mc->FLG_GROUPE_PROF) {
            bool premiere = true;
            for (int k = 1; k < kCarnetSlots; ++k) {
                const CarnetSlot s = CarnetSlotDe(mc, k);
                if (!*s.professeur)
                    continue;
                ecritLigne(mc, premiere, *s.professeur, k);
                premiere = false;
            }
            if (premiere)
                ecritLigne(mc, true, nullptr, -1);
            continue;
        }
        TMatiereClasseProfesseurs *anciens = mc->GetProfesseurs();
        if (anciens && anciens->Count() > 0) {
            // Copied in memory only: the class subject is written when one
            // of its rows is edited, not because it was looked at.
            for (int k = 0; k < anciens->Count() && k < kCarnetSlots - 1; ++k)
                *CarnetSlotDe(mc, k + 1).professeur = anciens->GetItem(k)->Professeur;
            for (int k = 0; k < anciens->Count(); ++k)
                ecritLigne(mc, k == 0, anciens->GetItem(k)->Professeur, k < kCarnetSlots - 1 ? k + 1 : -1);
            if (anciens->Count() > kCarnetSlots - 1)
                m_avertissements << QStringLiteral("Le cours \"%1\" compte %2 professeurs : seuls les huit premiers "
                                                   "peuvent recevoir une fonction, un statut et des heures.")
                                        .arg(mc->Matiere->LIBELLE_OFFICIEL)
                                        .arg(anciens->Count());
            continue;
        }
        ecritLigne(mc, true, nullptr, -1);
    }
    if (row > 0 && row < grdMatieres->rowCount()) {
        grdMatieres->setRowCount(row);
        m_lignes.resize(row);
    }
    if (!m_avertissements.isEmpty()) {
        lblAvertissement->setText(AvertissementGrille());
        lblAvertissement->show();
    }
    FillOptionsObg();
    if (cmbLibelleOption->currentIndex() >= 0)
        btnAllMatiere->setChecked(false);
    m_loading = false;
}

void TFrmTestCarnetAttribution::FillOptionsObg()
{
    const QSignalBlocker bloque(cmbLibelleOption);
    cmbLibelleOption->clear();
    m_codesObg.clear();
    QStringList libelles;
    m_ecole->GetOptionsCadreReference(m_classCode, libelles, m_codesObg);
    int choisi = -1;
    for (int i = 0; i < libelles.size(); ++i) {
        // The frame keeps the official code as a number; the grid, its four digits.
        m_codesObg[i] = CarnetCode4(m_codesObg[i].toInt());
        cmbLibelleOption->addItem(m_codesObg[i] + QStringLiteral(" - ") + libelles[i]);
        if (choisi < 0 && m_codesObg[i] == m_obgCode.trimmed())
            choisi = i;
    }
    cmbLibelleOption->addItem(kCarnetHorsListe);
    cmbLibelleOption->setCurrentIndex(choisi);
}

void TFrmTestCarnetAttribution::tvGrilleClick()
{
    ShowGrille();
    FillCours();
    if (grdMatieres->rowCount() > 0) {
        {
            // The row is shown once, below, with the loading flag off.
            const QSignalBlocker bloque(grdMatieres->selectionModel());
            grdMatieres->setCurrentCell(0, 0);
        }
        grdMatieresSelectCell(0);
    }
    grdMatieres->setFocus();
    if (!m_avertissements.isEmpty())
        ShowWarning(AvertissementGrille());
}

bool TFrmTestCarnetAttribution::SelectGrille(const QString &classCode, const QString &gridCode)
{
    for (int i = 0; i < tvGrille->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = tvGrille->topLevelItem(i);
        if (node->text(0) == classCode && node->text(1) == gridCode) {
            tvGrille->setCurrentItem(node);
            tvGrilleClick();
            return true;
        }
    }
    return false;
}

void TFrmTestCarnetAttribution::EcritCodeObg(const QString &code)
{
    m_ecole->SetCodeOptionGrille(m_classCode, m_gridCode, code);
    // The year's grid takes the code only once the row is written.
    if (!m_grille || m_grille->GetCodeOptionGrp() != code)
        return;
    if (QTreeWidgetItem *node = tvGrille->currentItem())
        node->setText(2, m_grille->GetCodeOptionGrp());
}

void TFrmTestCarnetAttribution::cmbLibelleOptionChange(int index)
{
    if (!m_grille || index < 0)
        return;
    const bool horsListe = index == cmbLibelleOption->count() - 1;
    QString code;
    if (horsListe) {
        if (!m_obgCode.trimmed().isEmpty())
            return;
        QInputDialog question(this);
        question.setObjectName(QStringLiteral("dlgCodeObg"));
        question.setInputMode(QInputDialog::TextInput);
        question.setWindowTitle(QStringLiteral("Veuillez introduire le code obg"));
        question.setLabelText(QStringLiteral("Code OBG de la grille ") + m_gridCode + QStringLiteral(" : "));
        if (ShowModal(question) != QDialog::Accepted) {
            tvGrilleClick();
            return;
        }
        code = question.textValue().trimmed();
        const QString refus = ControleCodeOptionGrp(code, true);
        if (!refus.isEmpty()) {
            ShowWarning(refus);
            tvGrilleClick();
            return;
        }
    } else {
        if (!AskConfirmation(QStringLiteral("Confirmez-vous le changement de numéro d'OBG de la grille ?"))) {
            tvGrilleClick();
            return;
        }
        code = m_codesObg.value(index);
    }
    EcritCodeObg(code);
    tvGrilleClick();
}

// ---------------------------------------------------------------- courses and functions

void TFrmTestCarnetAttribution::FillCours()
{
    const QSignalBlocker bloque(cmbCodeCours);
    m_cours.clear();
    cmbCodeCours->clear();
    memoCours->clear();
    if (m_classCode.isEmpty() || !m_grille)
        return;
    QList<TPrMatiere *> cours;
    if (cmbLibelleOption->currentIndex() < 0 || btnAllMatiere->isChecked() ||
        m_gridCode.contains(QLatin1String("POLY")))
        m_cadre->GetAllCours(cours);
    else
        m_cadre->GetCoursGrille(m_classCode, m_obgCode.trimmed().toInt(), cours);
    std::stable_sort(cours.begin(), cours.end(), [](const TPrMatiere *a, const TPrMatiere *b) {
        return a->LIBELLE_OFFICIEL.left(25) < b->LIBELLE_OFFICIEL.left(25);
    });
    m_cours = cours;
    for (TPrMatiere *c : cours)
        cmbCodeCours->addItem(CarnetCode4(c->CODE_MATIERE_OFFICIEL) + QStringLiteral(" - ") + c->LIBELLE_OFFICIEL);
    cmbCodeCours->setCurrentIndex(-1);
}

void TFrmTestCarnetAttribution::btnAllMatiereClick()
{
    FillCours();
    if (m_matiereClasse)
        grdMatieresSelectCell(grdMatieres->currentRow());
}

TPrMatiere *TFrmTestCarnetAttribution::CoursChoisi() const
{
    const int i = cmbCodeCours->currentIndex();
    return i >= 0 && i < m_cours.size() ? m_cours[i] : nullptr;
}

void TFrmTestCarnetAttribution::FillFonctions(const TPrMatiere *cours)
{
    const QSignalBlocker bloque(cmbFonction);
    cmbFonction->clear();
    if (!cours)
        return;
    TFonctionLines lignes;
    if (m_cadre->FillFonctionsCours(cours->Id, lignes) == 0)
        m_cadre->FillFonctions(lignes);
    std::stable_sort(lignes.begin(), lignes.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[libelle, f] : lignes)
        cmbFonction->addItem(f->CODE_FONCTION + QStringLiteral(" - ") + libelle, QVariant(f->Id));
    cmbFonction->setCurrentIndex(-1);
}

int TFrmTestCarnetAttribution::FonctionChoisie() const
{
    const int i = cmbFonction->currentIndex();
    return i >= 0 ? cmbFonction->itemData(i).toInt() : 0;
}

void TFrmTestCarnetAttribution::AfficheMemo()
{
    const TPrMatiere *c = CoursChoisi();
    if (c)
        memoCours->setPlainText(CarnetCode4(c->CODE_MATIERE_OFFICIEL) + QStringLiteral(" - ") + c->LIBELLE_OFFICIEL);
    else
        memoCours->clear();
}

void TFrmTestCarnetAttribution::cmbCodeCoursChange()
{
    AfficheMemo();
    FillFonctions(CoursChoisi());
}

void TFrmTestCarnetAttribution::cmbCodeCoursExit()
{
    if (cmbCodeCours->count() == 0)
        return;
    if (!CoursChoisi()) {
        memoCours->clear();
        cmbFonction->clear();
        edNumFunction->clear();
    } else {
        AfficheMemo();
    }
    SaveLigne();
}

void TFrmTestCarnetAttribution::cmbFonctionExit()
{
    const int id = FonctionChoisie();
    edNumFunction->setText(id ? m_cadre->AllFonctions()->FindById(id)->CODE_FONCTION : QString());
    SaveLigne();
}

void TFrmTestCarnetAttribution::edMatriculeExit()
{
    SaveLigne();
}

void TFrmTestCarnetAttribution::cmbStatutExit()
{
    SaveLigne();
}

void TFrmTestCarnetAttribution::edTotHeureExit()
{
    SaveLigne();
}

// ---------------------------------------------------------------- one row

void TFrmTestCarnetAttribution::ViderEdition()
{
    const QSignalBlocker b1(cmbCodeCours), b2(cmbFonction), b3(cmbStatut);
    edMatiere->clear();
    cmbCodeCours->setCurrentIndex(-1);
    memoCours->clear();
    edProfesseur->clear();
    edProfesseur->setProperty("professeur", QVariant());
    edMatricule->clear();
    cmbFonction->clear();
    edNumFunction->clear();
    cmbStatut->setCurrentIndex(-1);
    edTotHeure->clear();
}

void TFrmTestCarnetAttribution::grdMatieresSelectCell(int row)
{
    if (m_loading)
        return;
    m_matiereClasse = LigneMatiereClasse(row);
    ViderEdition();
    if (!m_matiereClasse || !m_matiereClasse->Matiere)
        return;
    TMatiereClasse *mc = m_matiereClasse;
    const int type = mc->Matiere->TYPE_MATIERE;
    pgcEdition->setCurrentWidget(type == 0 || type == 3 || mc->Parent ? tsEdition : tsInformation);
    m_loading = true;
    edMatiere->setText(mc->Matiere->LIBELLE_OFFICIEL);
    const int code = CodeOfficielRole(mc);
    {
        const QSignalBlocker bloque(cmbCodeCours);
        int trouve = -1;
        for (int i = 0; i < m_cours.size() && code != 0; ++i)
            if (m_cours[i]->CODE_MATIERE_OFFICIEL == code) {
                trouve = i;
                break;
            }
        cmbCodeCours->setCurrentIndex(trouve);
    }
    AfficheMemo();
    FillFonctions(CoursChoisi());

    auto afficheSlot = [this](TMatiereClasse *m, int k) {
        const CarnetSlot s = CarnetSlotDe(m, k);
        TProfesseur *p = *s.professeur;
        edProfesseur->setText(p->GetFullName());
        edProfesseur->setProperty("professeur", QVariant::fromValue(static_cast<void *>(p)));
        edMatricule->setText(p->MATRICULE);
        const QSignalBlocker b1(cmbStatut), b2(cmbFonction);
        cmbStatut->setCurrentIndex(*s.statut >= 1 && *s.statut <= 3 ? *s.statut - 1 : -1);
        edTotHeure->setText(CarnetHeures(*s.heures));
        cmbFonction->setCurrentIndex(cmbFonction->findData(QVariant(*s.fonction)));
        edNumFunction->setText(CarnetCodeFonction(m_cadre.get(), *s.fonction));
    };
    bool choixActif = false;
    bool professeurMontre = false;
    if (mc->Professeur && !mc->FLG_GROUPE_PROF) {
        afficheSlot(mc, 0);
        choixActif = mc->Professeur->MATRICULE.isEmpty() || mc->FONCTION_ID == 0;
        professeurMontre = true;
    }
    const TProfesseur *prof = LigneProfesseur(row);
    for (int k = 1; k < kCarnetSlots && prof; ++k) {
        if (*CarnetSlotDe(mc, k).professeur == prof) {
            afficheSlot(mc, k);
            choixActif = true;
            professeurMontre = true;
        }
    }
    btnChoixProfesseur->setEnabled(choixActif);
    btnSuppressProf->setEnabled(mc->FLG_GROUPE_PROF && choixActif);
    for (QWidget *w : {static_cast<QWidget *>(lblProfesseur), static_cast<QWidget *>(edProfesseur),
                       static_cast<QWidget *>(lblMatricule), static_cast<QWidget *>(edMatricule),
                       static_cast<QWidget *>(lblFonction), static_cast<QWidget *>(cmbFonction),
                       static_cast<QWidget *>(edNumFunction), static_cast<QWidget *>(lblStatut),
                       static_cast<QWidget *>(cmbStatut)})
        w->setEnabled(professeurMontre);
    m_loading = false;
}

void TFrmTestCarnetAttribution::SaveLigne()
{
    // A question of the save takes the focus from the field being left:
    // that exit must not save a second time.
    if (m_loading || m_closing || m_saving)
        return;
    m_saving = true;
    const auto fin = qScopeGuard([this] { m_saving = false; });
    if (!m_grille) {
        ShowMessage(QStringLiteral("Veuillez choisir une option dans la liste de gauche."));
        return;
    }
    TMatiereClasse *mc = m_matiereClasse;
    if (!mc) {
        ShowMessage(QStringLiteral("Veuillez sélectionner une matière dans le tableau."));
        return;
    }
    if (!mc->Matiere) {
        ShowMessage(QStringLiteral("Aucune matière n'est liée à la grille."));
        return;
    }
    // Each list is written through the optimistic post: a row another
    // workstation changed meanwhile is refused and the user told, the
    // other's values kept.
    try {
        TMatiere *m = mc->Matiere;
        if (const TPrMatiere *c = CoursChoisi()) {
            switch (CarnetRole(mc)) {
            case 2: m->CODE_OFFICIEL_LM2 = c->CODE_MATIERE_OFFICIEL; break;
            case 3: m->CODE_OFFICIEL_LM3 = c->CODE_MATIERE_OFFICIEL; break;
            default: m->CODE_OFFICIEL = c->CODE_MATIERE_OFFICIEL; break;
            }
        } else {
            const QSignalBlocker bloque(cmbCodeCours);
            cmbCodeCours->setCurrentIndex(-1);
            m->CODE_OFFICIEL = 0;
        }
        TMatieres *matieres = m_ecole->GetMatieres();
        matieres->Modify(m);
        matieres->Save();

        enum { Inchange, Premier, Change } changement = Inchange;
        const int statut = cmbStatut->currentIndex() + 1;
        auto *tag = static_cast<TProfesseur *>(edProfesseur->property("professeur").value<void *>());
        QList<int> slots;
        if (mc->Professeur && !mc->FLG_GROUPE_PROF)
            slots << 0;
        else if (tag)
            for (int k = 1; k < kCarnetSlots; ++k)
                if (*CarnetSlotDe(mc, k).professeur == tag)
                    slots << k;
        TProfesseur *prof = nullptr;
        for (int k : slots) {
            const CarnetSlot s = CarnetSlotDe(mc, k);
            prof = *s.professeur;
            prof->MATRICULE = edMatricule->text();
            // A slot left without status and given none is no first setting:
            // copying it would wipe the teacher's statuses elsewhere.
            if (*s.statut == 0 && statut != 0)
                changement = Premier;
            else if (statut != *s.statut)
                changement = Change;
            *s.statut = statut;
            // Hours typed with either decimal separator.
            bool nombre = false;
            const double heures = QString(edTotHeure->text().trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&nombre);
            if (nombre)
                *s.heures = heures;
            *s.fonction = FonctionChoisie();
            if (prof->PRENOM.trimmed().isEmpty()) {
                QInputDialog question(this);
                question.setObjectName(QStringLiteral("dlgPrenom"));
                question.setInputMode(QInputDialog::TextInput);
                question.setWindowTitle(QStringLiteral("Prénom du professeur manquant"));
                question.setLabelText(QStringLiteral("Introduisez le prénom du professeur : "));
                if (ShowModal(question) == QDialog::Accepted)
                    prof->PRENOM = question.textValue().trimmed();
            }
            TProfesseurs *profs = m_ecole->GetProfesseurs();
            profs->AddSiNomme(prof);
            profs->Save();
        }
        mc->Owner->Add(mc);
        mc->Owner->Save();

        if (changement == Change)
            changement = AskConfirmation(QStringLiteral(
                             "Voulez-vous changer ce statut dans toutes les grilles où le professeur donne ce "
                             "cours ?\r\n\r\n(Une réponse négative ne changera le statut que dans la grille "
                             "actuelle)"))
                             ? Premier
                             : Inchange;
        if (prof)
            PropagateAttribution(FonctionChoisie(), statut, changement == Premier, m->CODE_OFFICIEL, prof);
    } catch (const EDistributor &e) {
        ShowError(e.Message());
    }
    RafraichitLignes(mc);
}

void TFrmTestCarnetAttribution::PropagateAttribution(int fonctionId, int statut, bool copieStatut, int codeOfficiel,
                                                     const TProfesseur *professeur)
{
    const bool d2 = m_classCode.contains(QLatin1String("D2"));
    const bool dq = m_classCode.contains(QLatin1String("DQ"));
    for (int i = 0; i < tvGrille->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *node = tvGrille->topLevelItem(i);
        const QString classe = node->text(0);
        if (classe == m_classCode && node->text(1) == m_gridCode)
            continue;
        // A grid passes its attributions only to grids of the same kind.
        if ((d2 && !classe.contains(QLatin1String("D2"))) || (dq && !classe.contains(QLatin1String("DQ"))))
            continue;
        TGrille *grille = m_ecole->Grilles->GetGrille(classe, node->text(1));
        if (!grille)
            continue;
        TMatieresClasse *liste = grille->GetMatieresClasse();
        for (int j = 0; j < liste->Count(); ++j) {
            TMatiereClasse *mc = liste->GetItem(j);
            if (!mc->Matiere)
                continue;
            if (CarnetRole(mc) == 0 && mc->Matiere->CODE_OFFICIEL != codeOfficiel)
                continue;
            bool change = false;
            for (int k = 0; k < kCarnetSlots; ++k) {
                const CarnetSlot s = CarnetSlotDe(mc, k);
                if (*s.professeur != professeur)
                    continue;
                *s.fonction = fonctionId;
                if (copieStatut)
                    *s.statut = statut;
                change = true;
            }
            if (change) {
                liste->Add(mc);
                liste->Save();
            }
        }
    }
}

void TFrmTestCarnetAttribution::RafraichitLignes(const TMatiereClasse *classSubject)
{
    for (int row = 0; row < m_lignes.size(); ++row) {
        if (m_lignes[row].matiereClasse != classSubject)
            continue;
        auto *mc = const_cast<TMatiereClasse *>(classSubject);
        grdMatieres->setCellText(row, 1, GetCodeCours(mc));
        const TProfesseur *prof = m_lignes[row].professeur;
        QString heures, fonction, statut;
        for (int k = 0; k < kCarnetSlots && prof; ++k) {
            if (k == 0 && mc->FLG_GROUPE_PROF)
                continue;
            const CarnetSlot s = CarnetSlotDe(mc, k);
            if (*s.professeur != prof)
                continue;
            heures = CarnetHeures(*s.heures);
            fonction = CarnetCodeFonction(m_cadre.get(), *s.fonction);
            statut = CarnetStatutLettres(*s.statut);
            break;
        }
        grdMatieres->setCellText(row, 4, heures);
        grdMatieres->setCellText(row, 5, fonction);
        grdMatieres->setCellText(row, 6, statut);
        grdMatieres->setCellText(row, 2, prof ? prof->GetFullName() : QString());
        grdMatieres->setCellText(row, 3, prof ? prof->MATRICULE : QString());
    }
}

void TFrmTestCarnetAttribution::SelectLigne(const TMatiereClasse *classSubject, const TProfesseur *professeur)
{
    for (int row = 0; row < m_lignes.size(); ++row)
        if (m_lignes[row].matiereClasse == classSubject && m_lignes[row].professeur == professeur) {
            grdMatieres->setCurrentCell(row, 0);
            grdMatieresSelectCell(row);
            return;
        }
}

// ---------------------------------------------------------------- effective teachers

void TFrmTestCarnetAttribution::btnChoixProfesseurClick()
{
    // A pending edit is saved by its field's exit first.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    TFrmChoixProfesseur choix(this);
    choix.SetEcole(m_ecole);
    if (choix.ShowModal() != QDialog::Accepted || !choix.GetProfesseur())
        return;
    TMatiereClasse *mc = m_matiereClasse;
    if (!mc || !m_grille)
        return;
    TProfesseur *prof = choix.GetProfesseur();
    int libre = -1;
    for (int k = 1; k < kCarnetSlots && libre < 0; ++k)
        if (!*CarnetSlotDe(mc, k).professeur)
            libre = k;
    if (libre < 0) {
        ShowWarning(QStringLiteral("Les huit professeurs effectifs du cours \"%1\" sont déjà attribués : %2 n'a "
                                   "pas été ajouté.")
                        .arg(mc->Matiere->LIBELLE_OFFICIEL, prof->GetFullName()));
        return;
    }
    try {
        mc->FLG_GROUPE_PROF = true;
        *CarnetSlotDe(mc, libre).professeur = prof;
        mc->Owner->Add(mc);
        mc->Owner->Save();
    } catch (const EDistributor &e) {
        ShowError(e.Message());
    }
    ShowGrille();
    SelectLigne(mc, prof);
}

void TFrmTestCarnetAttribution::btnSuppressProfClick()
{
    TMatiereClasse *mc = m_matiereClasse;
    if (!m_grille || !mc || !mc->FLG_GROUPE_PROF)
        return;
    const int row = grdMatieres->currentRow();
    auto *prof = static_cast<TProfesseur *>(edProfesseur->property("professeur").value<void *>());
    if (!ConfirmDeletion())
        return;
    bool reste = false;
    for (int k = 1; k < kCarnetSlots; ++k) {
        const CarnetSlot s = CarnetSlotDe(mc, k);
        if (*s.professeur == prof) {
            *s.professeur = nullptr;
            *s.fonction = 0;
            *s.heures = 0;
            *s.statut = 0;
        }
        reste = reste || *s.professeur;
    }
    if (!reste)
        mc->FLG_GROUPE_PROF = false;
    try {
        mc->Owner->Add(mc);
        mc->Owner->Save();
    } catch (const EDistributor &e) {
        ShowError(e.Message());
    }
    ShowGrille();
    const int cible = std::min(row, grdMatieres->rowCount() - 1);
    if (cible >= 0) {
        grdMatieres->setCurrentCell(cible, 0);
        grdMatieresSelectCell(cible);
    }
}

// ---------------------------------------------------------------- the whole book

QList<TCarnetGrille> TFrmTestCarnetAttribution::GrillesArbre() const
{
    QList<TCarnetGrille> grilles;
    for (int i = 0; i < tvGrille->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *node = tvGrille->topLevelItem(i);
        grilles.append({node->text(0), node->text(1), node->text(2)});
    }
    return grilles;
}

void TFrmTestCarnetAttribution::MontreDerniereGrille()
{
    if (tvGrille->topLevelItemCount() == 0)
        return;
    tvGrille->setCurrentItem(tvGrille->topLevelItem(tvGrille->topLevelItemCount() - 1));
    ShowGrille();
}

int TFrmTestCarnetAttribution::CheckCarnet()
{
    ListViewErreurs->clear();
    ListViewAnomalie->clear();
    if (!m_ecole)
        return 0;
    FillGrilles();
    QList<TCarnetConstat> constats;
    ::CheckCarnet(*m_ecole, *m_cadre, GrillesArbre(), GlobalParams.FASE, constats);
    for (const TCarnetConstat &c : constats) {
        new QTreeWidgetItem(ListViewErreurs, {c.ClasseCode, c.GrilleCode, c.CodeObg, c.Matiere, c.Professeur,
                                              c.Detail, c.Cle()});
        new QTreeWidgetItem(ListViewAnomalie,
                            {c.ClasseCode, c.GrilleCode, c.Matiere + QStringLiteral(" : ") + c.Detail, c.Cle()});
    }
    MontreDerniereGrille();
    return ListViewErreurs->topLevelItemCount();
}

int TFrmTestCarnetAttribution::BuildCarnet(QStringList &lines)
{
    lines.clear();
    if (!m_ecole)
        return 0;
    FillGrilles();
    ::BuildCarnet(*m_ecole, *m_cadre, GrillesArbre(), GlobalParams.FASE, lines);
    MontreDerniereGrille();
    return static_cast<int>(lines.size());
}

void TFrmTestCarnetAttribution::btnVerificationClick()
{
    grdMatieres->setFocus();
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    if (CheckCarnet() == 0) {
        for (int i = 0; i < tvGrille->topLevelItemCount(); ++i) {
            tvGrille->topLevelItem(i)->setIcon(0, style()->standardIcon(QStyle::SP_DialogApplyButton));
            tvGrille->topLevelItem(i)->setData(0, Qt::UserRole, true);
        }
        pnlAnomalie->hide();
        ShowInfo(QStringLiteral("Toutes les attributions ont été effectuées."));
        return;
    }
    // A grid without finding is marked complete.
    QSet<QString> incomplets;
    for (int i = 0; i < ListViewErreurs->topLevelItemCount(); ++i)
        incomplets.insert(ListViewErreurs->topLevelItem(i)->text(6));
    for (int i = 0; i < tvGrille->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = tvGrille->topLevelItem(i);
        const bool complet = !incomplets.contains(node->text(0) + node->text(1));
        node->setIcon(0, complet ? style()->standardIcon(QStyle::SP_DialogApplyButton) : QIcon());
        node->setData(0, Qt::UserRole, complet);
    }
    pnlAnomalie->show();
    if (ListViewAnomalie->topLevelItemCount() > 0) {
        ListViewAnomalie->setCurrentItem(ListViewAnomalie->topLevelItem(0));
        ListViewAnomalieClick();
    }
}

void TFrmTestCarnetAttribution::btnExcelClick()
{
    if (!m_ecole)
        return;
    btnExcel->setText(QStringLiteral(" Exportation en cours..."));
    btnExcel->repaint();
    QString chemin, erreur;
    // The tree as it stands: the export does not refill it.
    if (!ExporteCarnetExcel(*m_ecole, *m_cadre, GrillesArbre(), GlobalParams.FASE, chemin, erreur))
        ShowError(erreur);
    btnExcel->setText(QStringLiteral(" Exporter vers Excel"));
}

void TFrmTestCarnetAttribution::ListViewAnomalieClick()
{
    const QTreeWidgetItem *anomalie = ListViewAnomalie->currentItem();
    if (!anomalie)
        return;
    SelectGrille(anomalie->text(0), anomalie->text(1));
}

// ---------------------------------------------------------------- the command

void RegisterCarnetAttributionCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Direction")));
    command.ObjectName = QStringLiteral("btnCarnetAttribution");
    command.Caption = QStringLiteral("Carnet d'attribution");
    command.Action = [](TFrmMain &main) {
        if (!GlobalParams.PRJ_CARNET) {
            if (!AskConfirmation(
                    QStringLiteral("Le module carnet d'attribution n'est pas activé.\r\nVoulez-vous activer celui-ci ?")))
                return;
            TFrmState etat(&main);
            etat.SetMessages(QStringLiteral("Activation du module carnet d'attribution"),
                             QStringLiteral("Veuillez patienter..."));
            etat.show();
            etat.SetProgress(0, 0, QStringLiteral("Mise à jour de la base de données"));
            DataModule1->EnableCarnetAttribution();
            // Without its setting row the module stays off and its tables absent.
            if (!GlobalParams.PRJ_CARNET)
                return;
        }
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmTestCarnetAttribution(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmTestCarnetAttribution *>(main.DockedForm());
        if (!form)
            return;
        form->SetEcole(main.Ecole());
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
