/*
 * Shows a pupil's PIA as a tree of subjects and competences, sets a code per period and stores two
 * commitments for a competence coded NA. Initialise fixes the school and layout, then a pupil
 * message leads to ShowPupil, which rebuilds the tree through FillTree. A click or key goes
 * through PoseCode, which saves the code and redraws the cells, and ShowDetail refreshes the lower
 * panel. ShowDetail also sets m_evaluation, the record SaveCommitments writes against, while
 * m_construction keeps it quiet during a rebuild.
 */
#include "pedagogy/ui/Frm_PIA.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/RapportsPIA.h"
#include "pedagogy/ui/ImpressionPIA.h"
#include "pedagogy/ui/ListeHtml.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Handler run by btnParametre; while it is null, a click on that button does nothing.
TAttributionPIA g_attributionPIA = nullptr;

// The first two roles sit on column 0 and hold addresses as qintptr; the third sits on the period
// columns and holds the status number as text. The items own none of the objects pointed to, so
// the tree has to be rebuilt once those are released.
constexpr int kRoleLignePIA = Qt::UserRole;
constexpr int kRoleCompetencePIA = Qt::UserRole + 1;
constexpr int kRoleCellulePIA = Qt::UserRole + 2;

const QColor kFondMatierePIA(153, 153, 255);
const QColor kFondTitreDetailPIA(204, 204, 255);

// Index 0 draws nothing; 1 to 3 the three statuses.
QIcon IconeStatutPIA(int index, bool nouvelle)
{
    // Each icon is drawn on first use and then shared; a null QIcon marks a slot not drawn yet.
    // The index must lie between 0 and 3. Index 0 still gets a transparent pixmap, so its icon is
    // no longer null and is cached like the others.
    static QIcon icones[2][4];
    QIcon &i = icones[nouvelle ? 1 : 0][index];
    if (i.isNull()) {
        const QSize taille = nouvelle ? QSize(66, 17) : QSize(21, 19);
        QPixmap p(taille);
        p.fill(Qt::transparent);
        if (index > 0) {
            // These are the colours ShowDetail gives its status label: green for A, orange for CA,
            // red for NA. The empty status has no colour, hence index - 1: index 3 reads
            // couleurs[2].
            static const QColor couleurs[] = {QColor(110, 255, 96), QColor(255, 139, 81), QColor(255, 66, 66)};
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            g.setBrush(couleurs[index - 1]);
            g.setPen(Qt::NoPen);
            g.drawRoundedRect(QRectF(2, 2, taille.width() - 4, taille.height() - 4), 4, 4);
        }
        i = QIcon(p);
    }
    return i;
}

// The tooltip doubles as the caption, so a button that needs a shorter caption calls setText
// afterwards, as the A, CA and NA filters do.
QToolButton *BoutonPIA(QWidget *parent, const QString &nom, const QString &bulle, bool bascule)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setToolTip(bulle);
    b->setText(bulle);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setCheckable(bascule);
    return b;
}

// A database failure is told in French and the window goes on.
void SignaleEchecPIA(const Exception &e)
{
    ShowError(QStringLiteral("L'enregistrement dans la base de données a échoué : ") + e.Message());
}

} // namespace

void SetAttributionPIA(TAttributionPIA attribution)
{
    g_attributionPIA = attribution;
}

TFrmPIA::TFrmPIA(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmPIA"));
    setWindowTitle(QStringLiteral("Plan individuel d'apprentissage"));
    setWindowFlag(Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("TFrmPIA { background: white; }"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    lblTitre = new QLabel(QStringLiteral("Plan individuel d'apprentissage"), this);
    lblTitre->setStyleSheet(QStringLiteral("background: rgb(60,90,200); color: white; font-weight: bold; padding: 6px;"));
    racine->addWidget(lblTitre);

    PanPIA = new QWidget(this);
    auto *pia = new QVBoxLayout(PanPIA);
    pia->setContentsMargins(0, 0, 0, 0);
    auto *barre = new QHBoxLayout;
    btnVerouillage = BoutonPIA(PanPIA, QStringLiteral("btnVerouillage"), QStringLiteral("Déverrouiller"), true);
    btnParametre = BoutonPIA(PanPIA, QStringLiteral("btnParametre"),
                             QStringLiteral("Attribution des compétences (PIA)"), false);
    btnAcquis = BoutonPIA(PanPIA, QStringLiteral("btnAcquis"), QStringLiteral("Afficher les compétences acquises"), true);
    btnEnCours = BoutonPIA(PanPIA, QStringLiteral("btnEnCours"),
                           QStringLiteral("Afficher les compétences en cours d'acquisition"), true);
    btnNonAcquis = BoutonPIA(PanPIA, QStringLiteral("btnNonAcquis"),
                             QStringLiteral("Afficher les compétences non acquises"), true);
    btnAcquis->setText(QStringLiteral("A"));
    btnEnCours->setText(QStringLiteral("CA"));
    btnNonAcquis->setText(QStringLiteral("NA"));
    // The filters are switched on before their toggled signals are connected further down, so this
    // does not start a ShowPupil while the window is half built.
    for (QToolButton *b : {btnAcquis, btnEnCours, btnNonAcquis})
        b->setChecked(true);
    cmbPeriode = new QComboBox(PanPIA);
    cmbPeriode->setToolTip(QStringLiteral("Période à imprimer"));
    btnRecopiePIA = BoutonPIA(PanPIA, QStringLiteral("btnRecopiePIA"), QString(), false);
    btnRecopiePIA->hide();
    for (QWidget *w : {static_cast<QWidget *>(btnVerouillage), static_cast<QWidget *>(btnParametre),
                       static_cast<QWidget *>(btnAcquis), static_cast<QWidget *>(btnEnCours),
                       static_cast<QWidget *>(btnNonAcquis)})
        barre->addWidget(w);
    barre->addStretch();
    barre->addWidget(new QLabel(QStringLiteral("Période :"), PanPIA));
    barre->addWidget(cmbPeriode);
    barre->addWidget(btnRecopiePIA);
    pia->addLayout(barre);

    // A second header with its own model sits above the tree to group the tree's columns by
    // period. It starts with the name section alone; ConstruitColonnes adds one section per
    // period.
    m_modeleEntete = new QStandardItemModel(0, 1, this);
    headPIA = new QHeaderView(Qt::Horizontal, PanPIA);
    headPIA->setModel(m_modeleEntete);
    headPIA->setDefaultAlignment(Qt::AlignCenter);
    headPIA->setSectionResizeMode(QHeaderView::Fixed);
    m_modeleEntete->setHorizontalHeaderLabels({QStringLiteral("Elèves / Compétences")});
    headPIA->setStretchLastSection(false);
    headPIA->setFixedHeight(headPIA->fontMetrics().height() + 8);
    headPIA->resizeSection(0, 450);
    pia->addWidget(headPIA);

    TreePIA = new QTreeWidget(PanPIA);
    TreePIA->setObjectName(QStringLiteral("TreePIA"));
    TreePIA->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreePIA->setSortingEnabled(false);
    TreePIA->header()->setSectionsMovable(false);
    TreePIA->header()->setStretchLastSection(false);
    TreePIA->setColumnCount(0);
    TreePIA->installEventFilter(this);
    pia->addWidget(TreePIA, 1);

    PanDetailPIA = new QWidget(PanPIA);
    auto *detail = new QVBoxLayout(PanDetailPIA);
    auto *titre = new QHBoxLayout;
    lblTitreMatiere = new QLabel(QStringLiteral("  Détail de la compétence et des engagements"), PanDetailPIA);
    lblTitreMatiere->setAutoFillBackground(true);
    lblTitreMatiere->setStyleSheet(QStringLiteral("background: rgb(204,204,255);"));
    lblStatutCompetence = new QLabel(PanDetailPIA);
    lblStatutCompetence->setAlignment(Qt::AlignCenter);
    QFont gras = lblStatutCompetence->font();
    gras.setBold(true);
    lblStatutCompetence->setFont(gras);
    lblStatutCompetence->hide();
    titre->addWidget(lblTitreMatiere, 1);
    titre->addWidget(lblStatutCompetence);
    detail->addLayout(titre);
    memCompetence = new QLineEdit(PanDetailPIA);
    memCompetence->setReadOnly(true);
    detail->addWidget(memCompetence);
    PanEngagement = new QWidget(PanDetailPIA);
    auto *engagements = new QVBoxLayout(PanEngagement);
    // Builds one commitment line and hands its widgets back through the two reference parameters.
    // NoInsert keeps typed text out of the drop-down list. The event filter goes on the combo and
    // on its inner line edit, since either may be the one that loses the focus.
    auto ligneEngagement = [&](const QString &libelle, QComboBox *&combo, QLineEdit *&edit) {
        auto *h = new QHBoxLayout;
        h->addWidget(new QLabel(libelle, PanEngagement));
        combo = new QComboBox(PanEngagement);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->installEventFilter(this);
        combo->lineEdit()->installEventFilter(this);
        edit = new QLineEdit(PanEngagement);
        edit->setReadOnly(true);
        edit->hide(); // lies under the combo
        h->addWidget(combo, 1);
        h->addWidget(edit);
        engagements->addLayout(h);
    };
    ligneEngagement(QStringLiteral("Engagement 1:"), cmbEngagement1, edEngagement1);
    ligneEngagement(QStringLiteral("Engagement 2:"), cmbEngagement2, edEngagement2);
    PanEngagement->hide();
    PanEngagement->setEnabled(false);
    detail->addWidget(PanEngagement);
    PanDetailPIA->hide();
    pia->addWidget(PanDetailPIA);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(PanPIA);
    racine->addWidget(m_pages, 1);

    PanHistorique = new QWidget(m_pages);
    auto *histo = new QVBoxLayout(PanHistorique);
    histo->setContentsMargins(0, 0, 0, 0);
    HtmLstDetail = new TListeHtml(PanHistorique);
    histo->addWidget(HtmLstDetail);
    m_pages->addWidget(PanHistorique);

    TabVue = new QTabBar(this);
    TabVue->addTab(QStringLiteral("Aperçu des évaluations"));
    TabVue->addTab(QStringLiteral("Historique des engagements"));
    TabVue->setShape(QTabBar::RoundedSouth);
    racine->addWidget(TabVue);

    connect(TabVue, &QTabBar::currentChanged, this, &TFrmPIA::TabVueChange);
    // A row or only a column changed: the new layout's status is the column's period.
    connect(TreePIA->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowDetail(TreePIA->currentItem()); });
    connect(TreePIA, &QTreeWidget::itemClicked, this, &TFrmPIA::TreePIAMouseUp);
    for (QToolButton *b : {btnAcquis, btnEnCours, btnNonAcquis})
        connect(b, &QToolButton::toggled, this, [this] { ShowPupil(); });
    connect(btnVerouillage, &QToolButton::toggled, this, [this](bool bas) {
        // A latched button: once down it stays down.
        if (!bas) {
            // This emits toggled again, so the lambda is re-entered with bas true, and it is that
            // inner call which reaches the setEnabled line.
            btnVerouillage->setChecked(true);
            return;
        }
        PanEngagement->setEnabled(PanEngagement->isVisible() || m_evaluation);
    });
    connect(btnRecopiePIA, &QToolButton::clicked, this, [this] {
        // A negative result leaves the tree as it is.
        if (!m_ecole || ImpressionPIA::RecopiePIAClick(*m_ecole, this) < 0)
            return;
        // The copy wrote under the cached lists.
        if (m_eleve) {
            // With the tree already empty, ShowPupil skips its scan of expanded rows and reopens
            // subjects from the m_ouvertes list of its previous run.
            TreePIA->clear();
            ShowPupil();
        }
    });
    connect(btnParametre, &QToolButton::clicked, this, [this] {
        if (!g_attributionPIA)
            return;
        // Any result is ignored, so the competences are reloaded after each call of the handler.
        g_attributionPIA(this);
        ReloadCompetences();
    });
    auto repete = [](QComboBox *c, QLineEdit *e) {
        // The edit is the connection's context object, so the link ends when the edit is
        // destroyed. Typing, choosing an entry and setEditText all pass here, which keeps the
        // hidden edit and the tooltip equal to the combo's text.
        connect(c, &QComboBox::currentTextChanged, e, [c, e](const QString &t) {
            e->setText(t);
            c->setToolTip(t);
        });
    };
    repete(cmbEngagement1, edEngagement1);
    repete(cmbEngagement2, edEngagement2);
}

TFrmPIA::~TFrmPIA() = default;

// Must run before a pupil is shown: FormShow derives the layout from the school's year, and
// ShowPupil builds the columns from that layout. Teacher mode also opens the lock at once and
// makes FillTree pass matiere to the tree builder.
void TFrmPIA::Initialise(TEcole *ecole, bool professeur, TMatiere *matiere)
{
    m_ecole = ecole;
    m_professeur = professeur;
    m_matiere = matiere;
    if (professeur) {
        btnVerouillage->setChecked(true);
        cmbEngagement1->show();
        cmbEngagement2->show();
    }
    FormShow();
}

void TFrmPIA::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

// The button's checked state is the whole lock. Clicks, keys and the commitment panel test it,
// while browsing the tree works with the button up.
bool TFrmPIA::Deverrouille() const
{
    return btnVerouillage->isChecked();
}

// Settles the layout and the toolbar but leaves the tree's columns alone. ShowPupil builds those
// when the column count is 0, so a caller that may change the layout must reset that count, as the
// year change does.
void TFrmPIA::FormShow()
{
    m_miseEnPage = PIA::MiseEnPage(m_ecole ? m_ecole->AnneeScolaire : 0);
    btnParametre->setVisible(GlobalParams.PIA_CONFIG);
    for (QToolButton *b : {btnAcquis, btnEnCours, btnNonAcquis})
        b->setVisible(!m_miseEnPage.Nouvelle);
    m_pages->setCurrentWidget(PanPIA);
    // One entry per period in order, so index 0 stands for period 1; Imprime relies on this when
    // it passes currentIndex() + 1.
    cmbPeriode->clear();
    for (int k = 1; k <= m_miseEnPage.Periodes; ++k)
        cmbPeriode->addItem(QStringLiteral("Période ") + QString::number(k));
    cmbPeriode->setCurrentIndex(0);
    btnRecopiePIA->setVisible(m_ecole && RapportsPIA::RecopieActivee(GlobalParams.FASE));
    if (m_ecole)
        btnRecopiePIA->setText(RapportsPIA::LibelleBoutonRecopie(m_ecole->AnneeScolaire));
}

// Gives RouteImpression two callbacks: the first offers the report names along with the current
// pupil's id, or 0 without a pupil, and the second prints what was chosen.
void TFrmPIA::Imprime(QEvent *event)
{
    RouteImpression(
        event,
        [this] {
            TPrintOfferMessage offre;
            offre.Reports = RapportsPIA::NomsRapports();
            offre.ChooseClasses = true;
            offre.ChooseStudents = true;
            offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
            offre.Sender = this;
            SendToAllWindows(offre);
        },
        [this](const TPrintChoiceMessage &choix) {
            if (!m_ecole)
                return;
            // The chosen classes' present pupils, then the pupils chosen one by one.
            QList<TEleve *> eleves;
            // Ids that match no pupil are dropped, and so are pupils with FlgSortie set. The
            // second loop does not test FlgSortie, so such a pupil can still be printed when
            // picked individually. The contains test keeps a pupil named in both lists from being
            // printed twice.
            for (const QString &id : choix.ClassStudents)
                if (TEleve *e = m_ecole->GetEleveById(id.toInt()); e && !e->FlgSortie && !eleves.contains(e))
                    eleves << e;
            for (const QString &id : choix.Students)
                if (TEleve *e = m_ecole->GetEleveById(id.toInt()); e && !eleves.contains(e))
                    eleves << e;
            try {
                ImpressionPIA::ImprimePIA(*m_ecole, choix.ReportIndex, eleves, cmbPeriode->currentIndex() + 1,
                                          m_eleve, this);
            } catch (const Exception &e) {
                ShowError(e.Message());
            }
        });
}

// Reads the status that RefreshPeriodCells stored; a cell without one, as on a subject row, gives
// an empty string.
QString TFrmPIA::Cellule(const QTreeWidgetItem *item, int colonne)
{
    return item ? item->data(colonne, kRoleCellulePIA).toString() : QString();
}

// Null means no item or a subject row: FillTree does not set this role there, and an unset
// QVariant converts to 0. Callers use this to tell subjects from competences.
TCompetencePIA *TFrmPIA::CompetenceDe(const QTreeWidgetItem *item) const
{
    return item ? reinterpret_cast<TCompetencePIA *>(item->data(0, kRoleCompetencePIA).value<qintptr>()) : nullptr;
}

// Both kinds of row carry this address, so a competence leads to its subject without a detour
// through the parent item.
TBulletinEleveMatiere *TFrmPIA::LigneDe(const QTreeWidgetItem *item) const
{
    return item ? reinterpret_cast<TBulletinEleveMatiere *>(item->data(0, kRoleLignePIA).value<qintptr>()) : nullptr;
}

// Column 0 holds the names; each period then takes one column in the new layout and three in the
// other. A period therefore spans 70 pixels or 3 × 26 = 78, and the upper header lines up only if
// LargeurPeriode gives the same figure. The 450 of the first column must also stay equal in both
// headers.
void TFrmPIA::ConstruitColonnes()
{
    const PIA::TMiseEnPage &m = m_miseEnPage;
    QStringList entetes{QString()};
    entetes << PIA::Entetes(m);
    TreePIA->setColumnCount(entetes.size());
    TreePIA->setHeaderLabels(entetes);
    TreePIA->header()->setSectionResizeMode(QHeaderView::Fixed);
    TreePIA->header()->setDefaultAlignment(Qt::AlignCenter);
    TreePIA->setColumnWidth(0, 450);
    const int largeur = m.Nouvelle ? 70 : 26;
    for (int c = 1; c < entetes.size(); ++c)
        TreePIA->setColumnWidth(c, largeur);
    TreePIA->setIconSize(m.Nouvelle ? QSize(66, 17) : QSize(21, 19));
    QStringList sections{QStringLiteral("Elèves / Compétences")};
    for (int k = 1; k <= m.Periodes; ++k)
        sections << QStringLiteral("Période ") + QString::number(k);
    m_modeleEntete->setColumnCount(sections.size());
    m_modeleEntete->setHorizontalHeaderLabels(sections);
    headPIA->resizeSection(0, 450);
    for (int k = 1; k <= m.Periodes; ++k)
        headPIA->resizeSection(k, m.LargeurPeriode());
}

// Rebuilds the tree for m_eleve and reopens the subjects that were expanded. Those are remembered
// by row address, so they reopen only when the rebuild yields the same row objects. The columns
// are built here too, the first time or after a reset of the column count.
void TFrmPIA::ShowPupil()
{
    if (!m_eleve)
        return;
    if (TreePIA->topLevelItemCount() > 0) {
        m_ouvertes.clear();
        for (int i = 0; i < TreePIA->topLevelItemCount(); ++i)
            if (TreePIA->topLevelItem(i)->isExpanded())
                m_ouvertes << LigneDe(TreePIA->topLevelItem(i));
    }
    PanDetailPIA->show();
    if (TreePIA->columnCount() == 0)
        ConstruitColonnes();
    // Removing rows can change the current item, which would send ShowDetail to rows on their way
    // out; the flag makes it return early.
    m_construction = true;
    TreePIA->clear();
    m_construction = false;
    try {
        FillTree();
    } catch (const Exception &e) {
        // FillTree raises the flag and lowers it on its last line, which an exception skips. Left
        // raised, it would stop ShowDetail from filling the panel until the next rebuild.
        m_construction = false;
        ShowError(e.Message());
        return;
    }
    for (int i = 0; i < TreePIA->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = TreePIA->topLevelItem(i);
        // In teacher mode the first subject is opened even if the user had closed it.
        if (m_ouvertes.contains(LigneDe(item)) || (m_professeur && i == 0))
            item->setExpanded(true);
    }
}

// Relies on PIA::Arbre listing a subject before its competences: a line without Competence starts
// a new subject row, and the lines after it are attached to that row through matiere. As in
// FillHistory, LieCatalogue runs before the data is read.
void TFrmPIA::FillTree()
{
    m_construction = true;
    TBulletinEleve *bulletin = m_eleve->GetBulletin();
    PIA::LieCatalogue(bulletin, m_ecole);
    const PIA::TFiltresPIA filtres{btnAcquis->isChecked(), btnEnCours->isChecked(), btnNonAcquis->isChecked()};
    const QList<PIA::TLignePIA> lignes = PIA::Arbre(bulletin, m_eleve->GetEvaluationsCompetencesPIA(), m_miseEnPage,
                                                    filtres, m_professeur ? m_matiere : nullptr);
    QTreeWidgetItem *matiere = nullptr;
    for (const PIA::TLignePIA &l : lignes) {
        if (!l.Competence) {
            matiere = new QTreeWidgetItem(TreePIA, {l.Texte});
            matiere->setData(0, kRoleLignePIA, QVariant::fromValue(reinterpret_cast<qintptr>(l.Ligne)));
            for (int c = 0; c < TreePIA->columnCount(); ++c) {
                matiere->setBackground(c, kFondMatierePIA);
                matiere->setForeground(c, Qt::white);
            }
            continue;
        }
        auto *item = new QTreeWidgetItem(matiere, {l.Texte});
        item->setData(0, kRoleLignePIA, QVariant::fromValue(reinterpret_cast<qintptr>(l.Ligne)));
        item->setData(0, kRoleCompetencePIA, QVariant::fromValue(reinterpret_cast<qintptr>(l.Competence)));
        // Title rows are shaded, with the lighter grey for a title that has a parent. They take no
        // code; PoseCode turns them away.
        if (l.Competence->Titre)
            for (int c = 0; c < TreePIA->columnCount(); ++c)
                item->setBackground(c, l.Competence->ParentId > 0 ? QColor(217, 217, 217) : QColor(166, 166, 166));
        for (int k = 1; k <= m_miseEnPage.Periodes; ++k)
            RefreshPeriodCells(item, k);
    }
    m_evaluation = nullptr;
    m_construction = false;
}

void TFrmPIA::RefreshPeriodCells(QTreeWidgetItem *item, int periode)
{
    TBulletinEleveMatiere *ligne = LigneDe(item);
    TCompetencePIA *competence = CompetenceDe(item);
    if (!ligne || !competence)
        return;
    // The code is read back from the evaluations and not taken from the caller, so the cells show
    // what the pupil's list really holds.
    const QString code = m_eleve->GetEvaluationsCompetencesPIA()->GetEvaluation(periode, PIA::MatiereId(ligne), competence);
    const QStringList cellules = PIA::Cellules(m_miseEnPage, code);
    // First tree column of the period. With three columns each, period 1 starts at 1 and period 2
    // at 3 × 2 - 2 = 4, so period 2 fills columns 4 to 6. In the new layout period 2 is simply
    // column 2.
    const int premiere = m_miseEnPage.Nouvelle ? periode : 3 * periode - 2;
    for (int i = 0; i < cellules.size(); ++i) {
        item->setData(premiere + i, kRoleCellulePIA, cellules[i]);
        // The cell text is also the icon index; text that is not a number converts to 0 and shows
        // the transparent icon.
        item->setIcon(premiere + i, IconeStatutPIA(cellules[i].toInt(), m_miseEnPage.Nouvelle));
    }
    ShowDetail(item);
}

// Clicks and keys both change a code through here. Subject rows, titles and columns outside a
// period are refused. The code is saved at once, and an empty code is what the Delete key passes.
void TFrmPIA::PoseCode(QTreeWidgetItem *item, int periode, const QString &code)
{
    TBulletinEleveMatiere *ligne = LigneDe(item);
    TCompetencePIA *competence = CompetenceDe(item);
    if (!ligne || !competence || competence->Titre || periode < 1)
        return;
    TEvaluationsCompetencesPIA *evaluations = m_eleve->GetEvaluationsCompetencesPIA();
    evaluations->SetEvaluation(periode, PIA::MatiereId(ligne), competence, code);
    try {
        evaluations->Save();
    } catch (const Exception &e) {
        // Nothing is rolled back here: after the message, the cells are redrawn from whatever the
        // evaluations now hold.
        SignaleEchecPIA(e);
    }
    RefreshPeriodCells(item, periode);
    ShowDetail(item);
}

// The clicked cell must also be the current one, and subject rows, which have no parent, are
// ignored. The column decides everything: PIA::Colonne turns it into a period and the code to set,
// so clicking the same cell again sets the same code and does not toggle it.
void TFrmPIA::TreePIAMouseUp(QTreeWidgetItem *item, int colonne)
{
    if (!Deverrouille() || !item || item != TreePIA->currentItem() || colonne != TreePIA->currentColumn())
        return;
    if (!item->parent())
        return;
    const PIA::TColonnePIA c = PIA::Colonne(m_miseEnPage, colonne);
    if (c.Periode > 0)
        PoseCode(item, c.Periode, c.Code);
}

// Only the period of the current column counts here, not its code: Space sets NA and Delete passes
// an empty code, whichever of the period's columns the cursor is in.
void TFrmPIA::TreePIAKeyDown(int key)
{
    if (!Deverrouille() || (key != Qt::Key_Space && key != Qt::Key_Delete))
        return;
    QTreeWidgetItem *item = TreePIA->currentItem();
    if (!item || !item->parent())
        return;
    const PIA::TColonnePIA c = PIA::Colonne(m_miseEnPage, TreePIA->currentColumn());
    if (c.Periode > 0)
        PoseCode(item, c.Periode, key == Qt::Key_Space ? QStringLiteral("NA") : QString());
    ShowDetail(item);
}

void TFrmPIA::ShowDetail(QTreeWidgetItem *item)
{
    // Reset first, even during a rebuild: the combos are about to be emptied and refilled, and
    // SaveCommitments must find no target in the meantime, or it could store those texts under the
    // previous evaluation.
    m_evaluation = nullptr;
    if (m_construction)
        return;
    TCompetencePIA *competence = CompetenceDe(item);
    TBulletinEleveMatiere *ligne = LigneDe(item);
    auto masqueEngagements = [this] {
        PanEngagement->hide();
        PanEngagement->setEnabled(false);
    };
    if (!item || !ligne) {
        lblTitreMatiere->setText(QStringLiteral("Détail des compétences"));
        memCompetence->clear();
        lblStatutCompetence->hide();
        masqueEngagements();
        return;
    }
    if (!competence) {
        lblTitreMatiere->setText(ligne->GetLibelleMatiere() + QStringLiteral(" (détail des compétences)"));
        memCompetence->clear();
        lblStatutCompetence->hide();
        masqueEngagements();
        return;
    }
    lblTitreMatiere->setText(QLatin1Char(' ') + ligne->GetLibelleMatiere() +
                             QStringLiteral(" (détail de la compétence et des engagements)"));
    QString texte = competence->Numero + QLatin1Char(' ') + competence->Libelle;
    // memCompetence is a single-line field, so line breaks and tabs become spaces; a CR LF pair
    // gives two.
    texte.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    texte.replace(QLatin1Char('\t'), QLatin1Char(' '));
    memCompetence->setText(texte);
    if (competence->Titre) {
        lblStatutCompetence->hide();
        masqueEngagements();
        return;
    }
    for (QComboBox *c : {cmbEngagement1, cmbEngagement2})
        c->clear();
    edEngagement1->clear();
    edEngagement2->clear();
    FillCommitmentChoices(competence);
    lblStatutCompetence->show();
    TEvaluationsCompetencesPIA *evaluations = m_eleve->GetEvaluationsCompetencesPIA();
    // Starts as null because the test further down opens the commitments only if the call below
    // has supplied an evaluation.
    TEvaluationCompetencePIA *derniere = nullptr;
    const QString code = evaluations->GetDerniereEvaluationItem(PIA::MatiereId(ligne), competence, derniere);
    QString statut;
    QColor couleur;
    bool aTravailler = false;
    // The older layout takes the status from the latest evaluation, whichever column is current.
    if (!m_miseEnPage.Nouvelle) {
        if (code == QLatin1String("A")) {
            statut = QStringLiteral(" Acquis");
            couleur = QColor(110, 255, 96);
        } else if (code == QLatin1String("CA")) {
            statut = QStringLiteral(" En cours d'acquisition");
            couleur = QColor(255, 139, 81);
        } else if (code == QLatin1String("NA")) {
            statut = QStringLiteral(" Non acquis");
            couleur = QColor(255, 66, 66);
            aTravailler = true;
        } else {
            statut = QStringLiteral(" Non évalué");
            couleur = QColor(Qt::lightGray);
        }
    } else {
        // In the new layout the status follows the cursor's column. Without a period the code
        // stays empty, the label has no text and it takes the title's background, so it blends
        // into the title bar.
        const int periode = PIA::Colonne(m_miseEnPage, TreePIA->currentColumn()).Periode;
        const QString codePeriode =
            periode > 0 ? evaluations->GetEvaluation(periode, PIA::MatiereId(ligne), competence) : QString();
        aTravailler = codePeriode == QLatin1String("NA");
        statut = aTravailler ? QStringLiteral(" Á Travailler") : QString();
        couleur = aTravailler ? QColor(255, 66, 66) : kFondTitreDetailPIA;
    }
    lblStatutCompetence->setText(statut);
    lblStatutCompetence->setStyleSheet(QStringLiteral("background: %1;").arg(couleur.name()));
    // Commitments can be edited only for a competence coded NA that has an evaluation to attach
    // them to. m_evaluation is set before LoadCommitments, which looks the record up by it, and
    // the fields stay disabled while the window is locked.
    if (aTravailler && derniere) {
        m_evaluation = derniere;
        LoadCommitments();
        PanEngagement->show();
        PanEngagement->setEnabled(Deverrouille());
    } else {
        masqueEngagements();
    }
}

// The blank first entry makes index 0 an empty text, so a competence without stored commitments
// opens with both combos empty. This has to run before LoadCommitments; in the reverse order,
// selecting index 0 would wipe the loaded texts.
void TFrmPIA::FillCommitmentChoices(TCompetencePIA *competence)
{
    TEngagementLines liste;
    if (m_ecole)
        m_ecole->GetCompetenceEngagements()->ListeParCompetence(competence, liste);
    QStringList libelles{QString()};
    for (const auto &l : std::as_const(liste))
        libelles << l.first;
    for (QComboBox *c : {cmbEngagement1, cmbEngagement2}) {
        c->addItems(libelles);
        c->setCurrentIndex(0);
    }
}

// setEditText accepts a text that is not in the list, so a freely typed commitment comes back as
// stored. Without a record the combos keep the blank entry.
void TFrmPIA::LoadCommitments()
{
    TEngagementEleve *e = m_eleve->GetEngagements()->FindByEvaluation(m_evaluation);
    if (!e)
        return;
    cmbEngagement1->setEditText(e->ENGAGEMENT1);
    cmbEngagement2->setEditText(e->ENGAGEMENT2);
    edEngagement1->setText(e->ENGAGEMENT1);
    edEngagement2->setText(e->ENGAGEMENT2);
}

// Runs on focus loss, tab change and pupil change, so it often has nothing to do: it returns when
// no evaluation is open or when both texts equal the stored ones. If a record exists and the user
// emptied both fields, the record is still written, with empty texts.
void TFrmPIA::SaveCommitments()
{
    if (!m_evaluation || !m_eleve)
        return;
    TEngagementsEleve *engagements = m_eleve->GetEngagements();
    TEngagementEleve *e = engagements->FindByEvaluation(m_evaluation);
    const QString t1 = cmbEngagement1->currentText(), t2 = cmbEngagement2->currentText();
    if (e && e->ENGAGEMENT1 == t1 && e->ENGAGEMENT2 == t2)
        return;
    // Nothing typed and nothing stored: no empty row.
    if (!e && t1.isEmpty() && t2.isEmpty())
        return;
    const bool nouveau = !e;
    if (nouveau)
        e = new TEngagementEleve;
    e->EVALUATION_COMPETENCE_PIA_ID = m_evaluation->Id;
    e->ENGAGEMENT1 = t1;
    e->ENGAGEMENT2 = t2;
    cmbEngagement1->setToolTip(t1);
    cmbEngagement2->setToolTip(t2);
    // Add returns the record the list keeps. If that is not the one allocated above, the new one
    // still belongs to this method and is deleted; otherwise it is left to the list. A record that
    // already existed is not deleted here.
    TEngagementEleve *garde = engagements->Add(e);
    if (nouveau && garde != e)
        delete e;
    try {
        engagements->Save();
    } catch (const Exception &ex) {
        SignaleEchecPIA(ex);
    }
}

void TFrmPIA::FillHistory()
{
    // Emptied before anything can fail, so a missing pupil or a failed read leaves a blank list
    // and not the previous pupil's history.
    HtmLstDetail->Clear();
    if (!m_eleve)
        return;
    try {
        TBulletinEleve *bulletin = m_eleve->GetBulletin();
        PIA::LieCatalogue(bulletin, m_ecole);
        HtmLstDetail->SetItems(PIA::Historique(bulletin, m_eleve->GetEvaluationsCompetencesPIA(),
                                               m_eleve->GetEngagements(), m_miseEnPage.Periodes));
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmPIA::TabVueChange(int index)
{
    // A commitment being typed is kept before its page goes.
    SaveCommitments();
    m_pages->setCurrentWidget(index == 1 ? PanHistorique : PanPIA);
    // The history is rebuilt on each visit, which brings in codes and commitments changed in the
    // meantime. The tree is refilled only if it is empty, so returning to it keeps the current row
    // and the expanded subjects.
    if (index == 1)
        FillHistory();
    else if (TreePIA->topLevelItemCount() == 0 && m_eleve)
        ShowPupil();
}

// Releases the pupil's and the school's lists so that the rebuild reads them again. Until
// ShowPupil clears the tree, its rows may hold addresses of released objects, so nothing may
// dereference a row in between.
void TFrmPIA::ReloadCompetences()
{
    if (!m_eleve)
        return;
    m_eleve->ReleaseBulletins();
    if (m_ecole) {
        m_ecole->ReleaseCompetences();
        if (m_ecole->Grilles)
            m_ecole->Grilles->ReleaseMatieresClasse();
    }
    ShowPupil();
}

bool TFrmPIA::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreePIA && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both keys are consumed even while the window is locked, so the tree's own handling of
        // them does not run.
        if (key == Qt::Key_Space || key == Qt::Key_Delete) {
            TreePIAKeyDown(key);
            return true;
        }
    }
    // The event is not consumed: after the save it goes on to the base class, and the field still
    // handles its loss of focus.
    if (event->type() == QEvent::FocusOut &&
        (watched == cmbEngagement1 || watched == cmbEngagement2 || watched == cmbEngagement1->lineEdit() ||
         watched == cmbEngagement2->lineEdit()))
        SaveCommitments();
    return QDialog::eventFilter(watched, event);
}

void TFrmPIA::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QDialog::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        // Has to come before m_eleve changes: SaveCommitments writes to the commitments of m_eleve
        // and would otherwise pair the old pupil's evaluation with the new pupil.
        SaveCommitments();
        m_eleve = m->WParamAs<TEleve>();
        m_evaluation = nullptr;
        ShowPupil();
        // Needed only while the history is on screen; otherwise TabVueChange fills it when its tab
        // is opened.
        if (TabVue->currentIndex() == 1)
            FillHistory();
        break;
    case MSG_ANNEE_CHANGEE:
        // Pointers into the old year's data are dropped before the school is replaced. The new
        // year may use another layout, so the column count goes back to 0: FormShow works out the
        // layout, and the next ShowPupil builds matching columns.
        m_eleve = nullptr;
        m_evaluation = nullptr;
        m_ouvertes.clear();
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        TreePIA->clear();
        TreePIA->setColumnCount(0);
        m_modeleEntete->setColumnCount(1);
        HtmLstDetail->Clear();
        FormShow();
        break;
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        Imprime(event);
        break;
    default:
        QDialog::customEvent(event);
        break;
    }
}

void RegisterPIACommand()
{
    TModuleCommand commande;
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    commande.ObjectName = QStringLiteral("btnPIA");
    commande.Caption = QStringLiteral("PIA");
    commande.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmPIA(parent); }, 0))
            return;
        auto *form = dynamic_cast<TFrmPIA *>(main.DockedForm());
        if (!form)
            return;
        form->Initialise(main.Ecole(), false, nullptr);
        // Follows Initialise because a pupil message handled earlier would find neither the school
        // nor the layout in place.
        main.ReplaySelection();
        form->show();
    };
    RegisterModuleCommand(std::move(commande));

    // The teachers' PIA, docked into the workspace of generations 1 to 3.
    TModuleCommand professeur;
    professeur.Module = kModuleProfesseur;
    professeur.ObjectName = QStringLiteral("btnPiaProf");
    professeur.Caption = QStringLiteral("PIA");
    professeur.Action = [](TFrmMain &main) { btnPiaProfClick(main); };
    professeur.Visible = [](const TFrmMain &) { return GlobalParams.OLDBULPROF != 4; };
    RegisterModuleCommand(std::move(professeur));
    // The cast leaves a docked window of another kind untouched.
    SetMatierePIADockee([](QWidget *fenetre, TMatiere *matiere) {
        if (auto *pia = dynamic_cast<TFrmPIA *>(fenetre))
            pia->SetMatiere(matiere);
    });
}

// Works only while the teacher workspace is the docked form; otherwise it returns without a
// message. The true given to Initialise selects teacher mode, with the workspace's current subject
// as the one to show.
void btnPiaProfClick(TFrmMain &main)
{
    auto *espace = qobject_cast<TEspaceProfesseur *>(main.DockedForm());
    if (!espace)
        return;
    if (!espace->DockForm([](QWidget *parent) { return new TFrmPIA(parent); }, QStringLiteral("FrmPIA"), false))
        return;
    auto *form = dynamic_cast<TFrmPIA *>(espace->DockedWindow());
    if (!form)
        return;
    form->Initialise(main.Ecole(), true, espace->CurrentSubject());
    form->show();
}
