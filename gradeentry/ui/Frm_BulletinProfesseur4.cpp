/*
 * Runs a workspace in which a teacher gives each pupil points and a level from 1 to 4 per
 * competence for each evaluation, next to a panel with the pupil's report-card line for the
 * subject. Selection messages enter through customEvent and go to Prepare, which settles subject,
 * teacher and open period or passes the selection on to another workspace. Reconstruit then
 * rebuilds the grid in a fixed order: pupil rows, evaluation columns, competence rows, results.
 * The column list m_colonnes runs parallel to the grid's columns, and clicks, typing and Delete
 * look up there which evaluation and level a cell stands for. Changes to results and report card
 * pass through Verrou before they are saved. The last part swaps this workspace with the
 * first-generation one by posted messages, at most once in a row for the same selection.
 */
#include "gradeentry/ui/Frm_BulletinProfesseur4.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "gradeentry/AjoutEvaluation.h"
#include "gradeentry/EvaluationsCompetences.h"
#include "gradeentry/ui/Frm_AjoutEvaluation.h"
#include "gradeentry/ui/Frm_BulletinProfesseurOLD.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

// Shown by OpenDaspaReportCard as long as no opener has been set through SetOpenDaspaReportCard.
const QString kMessageDaspaIndisponible =
    QStringLiteral("Le bulletin DASPA n'est pas encore disponible dans cette version de Quio.");

namespace {

// Set on pupil rows only, as the TEleve pointer cast to qintptr. Competence rows do not carry it,
// so EleveLigne climbs to the parent row first.
constexpr int kRoleEleve4 = Qt::UserRole;
// Set on competence rows only: the CompetenceMatiereId under which levels are looked up, saved and
// removed.
constexpr int kRoleCompetence4 = Qt::UserRole + 1;
constexpr int kLargeurLibelles4 = 450;
constexpr int kLargeurNiveau4 = 26;
constexpr int kLargeurPoints4 = 90;
// Applied twice: eventFilter stops typing at this length, and memCommentaireExit cuts whatever is
// longer, such as pasted text.
constexpr int kLongueurCommentaire4 = 100;

// The position is the period number: cmbPeriodeChange takes the combo box index as
// PeriodeAffichee, so index 2 is "2e période" and the blank entry 0 means no period. Reordering
// the entries would change which period is read and written.
const char *const kPeriodes4[] = {"", "1re période", "2e période", "3e période", "Juin"};

// Level pictures: the caption on the level's colour, 21 × 19.
QIcon ImageNiveau4(int niveau)
{
    // Indexed by level minus one, so niveau must lie between 1 and 4; level 3 takes the third
    // colour, the orange one.
    static const QColor couleurs[] = {QColor(0, 128, 0), QColor(120, 190, 60), QColor(240, 160, 0),
                                      QColor(200, 0, 0)};
    QPixmap p(21, 19);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(couleurs[niveau - 1]);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 20, 18), 4, 4);
    painter.setPen(Qt::white);
    QFont f = painter.font();
    f.setPixelSize(9);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(p.rect(), Qt::AlignCenter, TitreNiveau(niveau));
    return QIcon(p);
}

// The label is made without a parent; the layout the caller adds it to gives it one, and with it
// an owner.
QLabel *ImageLabel4(int niveau)
{
    auto *l = new QLabel;
    l->setPixmap(ImageNiveau4(niveau).pixmap(21, 19));
    return l;
}

// Gives an empty array when the resource cannot be opened, so PrepareRapport still builds its
// report, but with an empty template.
QByteArray ModeleBulletinCompetence()
{
    QFile f(QStringLiteral(":/gradeentry/modeles/BulletinCompetence.json"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Points cells: the typed text goes to the window, which decides what the
// cell shows.
class TDelegatePoints4 : public QStyledItemDelegate
{
public:
    TDelegatePoints4(TFrmBulletinProfesseur4 *fenetre, TTreePIA *arbre)
        : QStyledItemDelegate(arbre), m_fenetre(fenetre), m_arbre(arbre)
    {
    }
    // Leaves the model untouched: the typed text is only forwarded to TreePIAEdited, which checks
    // and saves it and then writes the cell. Until that call has run, the cell keeps its former
    // text.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const QString texte = editor->property("text").toString();
        QTreeWidgetItem *item = m_arbre->itemFromIndex(index);
        // After the editor is gone: a warning box must not run inside the commit.
        QMetaObject::invokeMethod(
            m_fenetre,
            [f = QPointer<TFrmBulletinProfesseur4>(m_fenetre), item, c = index.column(), texte] {
                if (f)
                    f->TreePIAEdited(item, c, texte);
            },
            Qt::QueuedConnection);
    }

private:
    TFrmBulletinProfesseur4 *m_fenetre;
    TTreePIA *m_arbre;
};

// The function-local static is built on first use, so an opener can be registered at any moment of
// start-up. It stays empty until then, which OpenDaspaReportCard tests.
TOuvreBulletinDaspa &OuvreDaspa4()
{
    static TOuvreBulletinDaspa ouvre;
    return ouvre;
}

// The teacher and year of the workspace that gave way, for the way back.
struct TEspaceRendu4
{
    TEcole *Ecole = nullptr;
    int ProfesseurId = 0;
};

} // namespace

// --- grid --------------------------------------------------------------------

bool TTreePIA::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A call with NoEditTriggers opens no editor by itself, so it goes to the base class
    // unchecked. With another trigger the Editable callback must be set and must accept the cell,
    // otherwise a double-click or a typed key does nothing.
    if (trigger != NoEditTriggers && (!Editable || !Editable(itemFromIndex(index), index.column())))
        return false;
    return TTreeGrid::edit(index, trigger, event);
}

void TTreePIA::keyPressEvent(QKeyEvent *event)
{
    // While a cell is being edited, Delete must keep its usual handling, hence the state test.
    // Otherwise the callback takes the key and the base class does not see it, so Delete on a
    // points cell has no effect: TreePIAKeyDown acts on level cells only.
    if (event->key() == Qt::Key_Delete && KeyDown && state() != EditingState) {
        KeyDown(event);
        return;
    }
    TTreeGrid::keyPressEvent(event);
}

void TTreePIA::keyReleaseEvent(QKeyEvent *event)
{
    // The callback runs after the base handler. The arrow keys have moved the current cell at key
    // press, so on release currentItem and currentColumn already name the new cell.
    TTreeGrid::keyReleaseEvent(event);
    if (KeyUp)
        KeyUp(event);
}

// --- window ------------------------------------------------------------------

TFrmBulletinProfesseur4::TFrmBulletinProfesseur4(QWidget *parent) : QWidget(parent)
{
    // Only builds and connects the widgets; no data is read here. Init must follow before
    // selections arrive, and PageBook stays hidden until ChargeEvaluations has a pupil and a
    // subject to show.
    setObjectName(QStringLiteral("FrmBulletinProfesseur4"));
    setWindowTitle(QStringLiteral("Module Professeur"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    lblTitre = new QLabel(QStringLiteral("Module Professeur"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont ft = lblTitre->font();
    ft.setPointSize(ft.pointSize() + 4);
    ft.setBold(true);
    lblTitre->setFont(ft);
    racine->addWidget(lblTitre);

    auto *barre = new QHBoxLayout;
    // Stores the new button in the member passed by reference and appends it to the bar, so the
    // order of the calls is the order on screen; cmbPeriode is added by hand between the fourth
    // and fifth elements' calls.
    auto bouton = [&](QToolButton *&b, const char *nom, const QString &texte, const QString &bulle) {
        b = new QToolButton;
        b->setObjectName(QString::fromLatin1(nom));
        b->setText(texte);
        b->setToolTip(bulle);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        barre->addWidget(b);
    };
    bouton(SpeedButton2, "SpeedButton2", QStringLiteral("Nouvelle évaluation"),
           QStringLiteral("Créer une nouvelle évaluation"));
    bouton(SpeedButton3, "SpeedButton3", QStringLiteral("Modifier l'évaluation"),
           QStringLiteral("Modifier l'évaluation sélectionnée"));
    bouton(SpeedButton4, "SpeedButton4", QStringLiteral("Supprimer l'évaluation"),
           QStringLiteral("Supprimer la dernière évaluation"));
    cmbPeriode = new QComboBox;
    cmbPeriode->setObjectName(QStringLiteral("cmbPeriode"));
    for (const char *p : kPeriodes4)
        cmbPeriode->addItem(QString::fromUtf8(p));
    barre->addWidget(cmbPeriode);
    bouton(SpeedButton1, "SpeedButton1", QStringLiteral("Légende"), {});
    bouton(btnDetail, "btnDetail", QStringLiteral("Détail visible"), {});
    btnDetail->setCheckable(true);
    btnDetail->setChecked(true);
    barre->addStretch(1);
    racine->addLayout(barre);

    PageBook = new QStackedWidget;
    PageBook->setObjectName(QStringLiteral("PageBook"));
    TabInfoVide = new QWidget;
    TabInfoVide->setObjectName(QStringLiteral("TabInfoVide"));
    {
        auto *l = new QVBoxLayout(TabInfoVide);
        auto *titre = new QLabel(QStringLiteral("Information"));
        QFont f = titre->font();
        f.setBold(true);
        titre->setFont(f);
        l->addStretch(1);
        l->addWidget(titre, 0, Qt::AlignHCenter);
        l->addWidget(new QLabel(QStringLiteral("Aucune évaluation n'est disponible pour cette classe.")), 0,
                     Qt::AlignHCenter);
        l->addStretch(2);
    }
    TabEncodageCompetence = new QWidget;
    TabEncodageCompetence->setObjectName(QStringLiteral("TabEncodageCompetence"));
    PageBook->addWidget(TabInfoVide);
    PageBook->addWidget(TabEncodageCompetence);
    PageBook->hide();
    racine->addWidget(PageBook, 1);

    auto *encodage = new QHBoxLayout(TabEncodageCompetence);
    encodage->setContentsMargins(0, 0, 0, 0);
    auto *separateur = new QSplitter(Qt::Horizontal);
    encodage->addWidget(separateur);
    auto *gauche = new QWidget;
    auto *lg = new QVBoxLayout(gauche);
    lg->setContentsMargins(0, 0, 0, 0);
    TreePIA = new TTreePIA;
    TreePIA->setObjectName(QStringLiteral("TreePIA"));
    TreePIA->setRootIsDecorated(true);
    TreePIA->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Single cells are selected rather than rows, because Delete and the "Modifier" button read
    // the current column to know which level or evaluation is meant.
    TreePIA->setSelectionBehavior(QAbstractItemView::SelectItems);
    TreePIA->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    TreePIA->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; } "
                                          "QTreeView::item:selected { background: #cce4f7; color: black; }"));
    // Each level is registered under its digit as text, the same text RemplitResultats and
    // ClicNiveau write into level cells. Changing the digits in one place would break the match
    // with the other.
    for (int n = 1; n <= 4; ++n)
        TreePIA->levelDelegate()->setLevel(QString::number(n), ImageNiveau4(n), TitreNiveau(n));
    TreePIA->levelDelegate()->setPictureSize(19);
    lg->addWidget(TreePIA, 1);
    TabVue = new QTabBar;
    TabVue->setObjectName(QStringLiteral("TabVue"));
    // The tab order matters: index 1 is tested throughout as "all evaluations", while index 0
    // shows only the last one and hides PanBulletin.
    TabVue->addTab(QStringLiteral("Dernière évaluation"));
    TabVue->addTab(QStringLiteral("Toutes les évaluations"));
    TabVue->setShape(QTabBar::RoundedSouth);
    lg->addWidget(TabVue);
    separateur->addWidget(gauche);

    PanDetail = new QWidget;
    PanDetail->setObjectName(QStringLiteral("PanDetail"));
    auto *ld = new QVBoxLayout(PanDetail);
    // Despite its name the helper gives either bold or underline, never both: with souligne true
    // the bold is switched off, as for the date label.
    auto gras = [](QLabel *l, bool souligne = false) {
        QFont f = l->font();
        f.setBold(!souligne);
        f.setUnderline(souligne);
        l->setFont(f);
        return l;
    };
    lblEvaluation = gras(new QLabel(QStringLiteral("Evaluation")));
    lblDateEvaluation = gras(new QLabel, true);
    lblTitreEvaluation = gras(new QLabel);
    lblTitreEvaluation->setWordWrap(true);
    ld->addWidget(lblEvaluation);
    ld->addWidget(lblDateEvaluation);
    ld->addWidget(lblTitreEvaluation);
    PanBulletin = new QWidget;
    PanBulletin->setObjectName(QStringLiteral("PanBulletin"));
    auto *lb = new QVBoxLayout(PanBulletin);
    lb->setContentsMargins(0, 8, 0, 0);
    lblBulletin = gras(new QLabel(QStringLiteral("Bulletin")));
    lblNomEleve = new QLabel;
    lb->addWidget(lblBulletin);
    lb->addWidget(lblNomEleve);
    lb->addWidget(gras(new QLabel(QStringLiteral("Compétences :"))));
    auto *ln = new QHBoxLayout;
    // Addresses of the members, so that one loop can fill them by level: compteurs[n - 1] belongs
    // to level n. The array cases below works the same way.
    QLabel **compteurs[] = {&lblNiveau1, &lblNiveau2, &lblNiveau3, &lblNiveau4};
    for (int n = 1; n <= 4; ++n) {
        ln->addWidget(ImageLabel4(n));
        *compteurs[n - 1] = new QLabel(QStringLiteral("0"));
        (*compteurs[n - 1])->setObjectName(QStringLiteral("lblNiveau%1").arg(n));
        ln->addWidget(*compteurs[n - 1]);
    }
    ln->addStretch(1);
    lb->addLayout(ln);
    lb->addWidget(gras(new QLabel(QStringLiteral("Ressources :"))));
    lblPoints = new QLabel;
    lblPoints->setObjectName(QStringLiteral("lblPoints"));
    lb->addWidget(lblPoints);
    lb->addWidget(gras(new QLabel(QStringLiteral("Résultat global :"))));
    auto *lr = new QHBoxLayout;
    QCheckBox **cases[] = {&chkMaitrise, &chkAcquis, &chkEnVoie, &chkNonAcquis};
    const char *nomsCases[] = {"chkMaitrise", "chkAcquis", "chkEnVoie", "chkNonAcquis"};
    for (int n = 1; n <= 4; ++n) {
        QLabel *image = ImageLabel4(n);
        // The pictures for levels 1 to 4 are named Image7 to Image10. eventFilter turns the number
        // back into a check box index by subtracting 7, so the offset of 6 here and the 7 there
        // must change together.
        image->setObjectName(QStringLiteral("Image%1").arg(6 + n));
        image->installEventFilter(this);
        lr->addWidget(image);
        *cases[n - 1] = new QCheckBox;
        (*cases[n - 1])->setObjectName(QString::fromLatin1(nomsCases[n - 1]));
        (*cases[n - 1])->setToolTip(LegendeNiveau(n));
        lr->addWidget(*cases[n - 1]);
    }
    lr->addStretch(1);
    lb->addLayout(lr);
    lb->addWidget(gras(new QLabel(QStringLiteral("Commentaires :"))));
    memCommentaire = new QPlainTextEdit;
    memCommentaire->setObjectName(QStringLiteral("memCommentaire"));
    // The filter sees the field's FocusOut, which saves the comment, and its key presses, which it
    // holds back at the length limit.
    memCommentaire->installEventFilter(this);
    lb->addWidget(memCommentaire, 1);
    ld->addWidget(PanBulletin, 1);
    ld->addStretch(0);
    separateur->addWidget(PanDetail);
    separateur->setStretchFactor(0, 1);

    // A child of the window but in no layout, so it floats over the grid; SpeedButton1Click sizes,
    // places and raises it.
    PanLegende = new QWidget(this);
    PanLegende->setObjectName(QStringLiteral("PanLegende"));
    PanLegende->setAutoFillBackground(true);
    {
        auto *l = new QVBoxLayout(PanLegende);
        auto *tete = new QHBoxLayout;
        tete->addWidget(gras(new QLabel(QStringLiteral("Légende"))));
        tete->addStretch(1);
        auto *fermer = new QToolButton;
        fermer->setObjectName(QStringLiteral("SpeedButton5"));
        fermer->setText(QStringLiteral("×"));
        fermer->setToolTip(QStringLiteral("Cacher les informations élèves"));
        connect(fermer, &QToolButton::clicked, this, &TFrmBulletinProfesseur4::SpeedButton5Click);
        tete->addWidget(fermer);
        l->addLayout(tete);
        for (int n = 1; n <= 4; ++n) {
            auto *ligne = new QHBoxLayout;
            ligne->addWidget(ImageLabel4(n));
            ligne->addWidget(new QLabel(LegendeNiveau(n)));
            ligne->addStretch(1);
            l->addLayout(ligne);
        }
    }
    PanLegende->hide();

    // Judges by the lock values held since the last selection or check, without reading them
    // again, since it runs on each attempt to edit. TreePIAEdited makes the fresh check through
    // Verrou once a text has been typed.
    TreePIA->Editable = [this](QTreeWidgetItem *item, int colonne) {
        // Points cells of pupil rows, under the lock rule (no message).
        return item && !item->parent() && EvaluationColonne(colonne) && NiveauColonne(colonne) == 0 &&
               TVerrouCompetences{Administratif, PeriodeOuverte, PeriodeAffichee}.Permis();
    };
    TreePIA->KeyDown = [this](QKeyEvent *e) { TreePIAKeyDown(e); };
    // Passing false for souris lets the arrow keys change the current pupil and evaluation without
    // recording a level in the cell they land on.
    TreePIA->KeyUp = [this](QKeyEvent *e) {
        if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)
            TreePIAClick(TreePIA->currentItem(), TreePIA->currentColumn(), false);
    };
    connect(TreePIA, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int colonne) { TreePIAClick(item, colonne, true); });
    // activated comes from the user's choice and not from setCurrentIndex, so the index set by
    // Init or Prepare does not count as a choice. Once m_periodeChoisie is true, Prepare leaves
    // the shown period alone until the next Init.
    connect(cmbPeriode, &QComboBox::activated, this, [this] {
        m_periodeChoisie = true;
        cmbPeriodeChange();
    });
    connect(TabVue, &QTabBar::tabBarClicked, this, [this](int index) {
        // An edit in progress is committed before the tab changes.
        if (QWidget *f = QApplication::focusWidget())
            f->clearFocus();
        // tabBarClicked is emitted before the bar switches by itself. The index is therefore set
        // first, because the steps run by TabVueClick read it from the bar.
        TabVue->setCurrentIndex(index);
        TabVueClick();
    });
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrmBulletinProfesseur4::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrmBulletinProfesseur4::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFrmBulletinProfesseur4::SpeedButton4Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmBulletinProfesseur4::SpeedButton1Click);
    connect(btnDetail, &QToolButton::clicked, this, &TFrmBulletinProfesseur4::btnDetailClick);
    // clicked follows a user's click or click(), but not setChecked, so AfficheDetail can tick and
    // clear the boxes without starting a save.
    connect(chkMaitrise, &QCheckBox::clicked, this, &TFrmBulletinProfesseur4::chkMaitriseClick);
    connect(chkAcquis, &QCheckBox::clicked, this, &TFrmBulletinProfesseur4::chkAcquisClick);
    connect(chkEnVoie, &QCheckBox::clicked, this, &TFrmBulletinProfesseur4::chkEnVoieClick);
    connect(chkNonAcquis, &QCheckBox::clicked, this, &TFrmBulletinProfesseur4::chkNonAcquisClick);
}

TFrmBulletinProfesseur4::~TFrmBulletinProfesseur4()
{
    // The pupils themselves are not deleted, only the evaluations cached on them. After closeEvent
    // the list is empty and this does nothing.
    OublieResultats();
}

void TFrmBulletinProfesseur4::Init(TEcole *ecole, int professeurId)
{
    // Drops whatever belonged to the former teacher or school. It must run before a selection is
    // replayed, as OuvreEspaceCompetences and PermuteEspaces4 do, because the selection handlers
    // compare against the values reset here.
    EvaluationCourante = nullptr;
    m_selection.clear();
    m_evaluations.reset();
    m_competences.reset();
    m_competencesToutes.reset();
    // The same value ChangeMatiere uses for "no subject": a first selection without a subject
    // counts as no change, and both competence lists are then rightly absent.
    m_matiereCompetences = -1;
    // PrendProfesseur uses 0 when no teacher is selected, so -1 differs from that too and the
    // first selection in administrative mode counts as a change.
    m_dernierProf = -1;
    m_dernierGroupe.clear();
    Ecole = ecole;
    ProfesseurInitial = professeurId;
    ProfesseurId = professeurId;
    // Without a teacher of its own the window is in administrative mode, and PrendProfesseur then
    // follows the teacher selected in the main window. ProfesseurInitial keeps the value given
    // here, since ProfesseurId changes with each such selection and a swap back needs the
    // original.
    Administratif = professeurId <= 0;
    // The open period is the pupil's own model's: read at each selection.
    PeriodeOuverte = 0;
    PeriodeAffichee = 0;
    m_periodeChoisie = false;
    cmbPeriode->setCurrentIndex(0);
}

TEvaluationMatiere *TFrmBulletinProfesseur4::EvaluationColonne(int colonne) const
{
    // Null for the label column, for an index beyond the grid (currentColumn may be -1) and for
    // any column while no evaluation is loaded. Callers rely on this instead of checking the range
    // themselves.
    return colonne > 0 && colonne < m_colonnes.size() ? m_colonnes[colonne].Evaluation : nullptr;
}

int TFrmBulletinProfesseur4::NiveauColonne(int colonne) const
{
    // 0 stands for a points column but also for the label column or an index out of range, so a
    // test for points must ask EvaluationColonne as well.
    return colonne > 0 && colonne < m_colonnes.size() ? m_colonnes[colonne].Niveau : 0;
}

TEleve *TFrmBulletinProfesseur4::EleveLigne(QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    // The tree is two levels deep, pupil over competence, so one step up is enough to reach the
    // row that holds the pupil.
    QTreeWidgetItem *haut = item->parent() ? item->parent() : item;
    return reinterpret_cast<TEleve *>(haut->data(0, kRoleEleve4).value<qintptr>());
}

TEvaluationsMatiereProf *TFrmBulletinProfesseur4::Evaluations()
{
    // Made on first need for the current school year and teacher, and null while there is no
    // school. It keeps the teacher it was made with: a change of ProfesseurId must reset it, and
    // the callers that reset it also clear m_selection, which was filled from it.
    if (!m_evaluations && Ecole)
        m_evaluations = std::make_unique<TEvaluationsMatiereProf>(Ecole->AnneeScolaire, ProfesseurId);
    return m_evaluations.get();
}

void TFrmBulletinProfesseur4::OublieResultats()
{
    // Works on the pupils still listed in ElevesAffiches, so it must run before that list is
    // replaced or cleared; otherwise the pupils leaving the grid would keep their cached results.
    for (TEleve *e : ElevesAffiches)
        e->ReleaseEvaluations();
}

bool TFrmBulletinProfesseur4::Verrou(TEleve *eleve, bool message)
{
    // Tests the held values first and reads the pupil's open period again only when they permit
    // the change, so a refusal costs no read. The fresh value stays in PeriodeOuverte for later
    // tests. An administrator or a null pupil is judged on the held values alone, and the message
    // appears only when the caller asks for it.
    bool permis = TVerrouCompetences{Administratif, PeriodeOuverte, PeriodeAffichee}.Permis();
    if (permis && eleve && !Administratif) {
        // Another workstation may have locked the period since the selection.
        PeriodeOuverte = PeriodeOuverteEleve(*eleve);
        permis = TVerrouCompetences{Administratif, PeriodeOuverte, PeriodeAffichee}.Permis();
    }
    if (!permis && message)
        ShowInfo(kMessagePeriodeAfficheeVerrouillee);
    return permis;
}

// --- selection ---------------------------------------------------------------

void TFrmBulletinProfesseur4::customEvent(QEvent *event)
{
    const int type = event->type();
    // The cast below relies on this range: only types between the two bounds are taken for a
    // TWindowMessage. Types inside it without a case are dropped silently.
    if (type < MSG_ELEVE_SELECTIONNE || type > MSG_ANCRER_GRILLE_ABSENCES)
        return QWidget::customEvent(event);
    auto *m = static_cast<TWindowMessage *>(event);
    try {
        switch (type) {
        case MSG_ELEVE_SELECTIONNE:
            EleveSelectionne(m->WParamAs<TEleve>());
            break;
        case MSG_GROUPE_SELECTIONNE:
            GroupeSelectionne();
            break;
        case MSG_IMPRESSION:
            // PrepareRapport returns null without a pupil or a subject, and the print request is
            // then ignored.
            if (std::unique_ptr<TRapport2> r = PrepareRapport())
                r->ShowReport();
            break;
        default:
            break;
        }
    } catch (const Exception &e) {
        // Caught here so that no exception from loading or printing leaves the event handler,
        // which Qt does not support.
        ShowError(e.Message());
    }
}

// Expects a non-null pupil, whose model and class decide for a whole group. False means the
// selection is not for this window: it has gone to the DASPA opener or a swap has been requested.
// The callers then return without touching the grid.
bool TFrmBulletinProfesseur4::Prepare(TEleve *premier)
{
    MatiereCourante = GlobalVar.MatiereSelectionnee;
    if (premier->CLASSE_CODE.contains(QLatin1String("DASPA"), Qt::CaseInsensitive)) {
        if (TFrmMain *main = TFrmMain::Instance())
            OpenDaspaReportCard(*main, premier, MatiereCourante, GlobalVar.ProfesseurSelectionne);
        return false;
    }
    if (TypeTotalEleve(*premier) != kTypeTotalEvaluations) {
        if (TFrmMain *main = TFrmMain::Instance())
            QCoreApplication::postEvent(
                main, new TWindowMessage(MSG_PERMUTER_ESPACES_PROFESSEUR, TWindowMessage::FromPointer(this)));
        return false;
    }
    // The lock of the pupil's own model, read at each selection; the shown
    // period follows it until the user picks one.
    PeriodeOuverte = PeriodeOuverteEleve(*premier);
    if (!m_periodeChoisie) {
        PeriodeAffichee = PeriodeOuverte;
        cmbPeriode->setCurrentIndex(PeriodeAffichee);
    }
    // Both calls are made before their results are combined. Written directly as one "or"
    // expression, a change of subject would skip PrendProfesseur and leave the former teacher's
    // evaluations in place.
    const bool matiere = ChangeMatiere();
    const bool professeur = PrendProfesseur();
    m_coursChange = matiere || professeur;
    return true;
}

// Tells whether the subject differs from the one the competence lists were made for, and remakes
// them if so. The first list goes to the dialog that creates and edits evaluations, the second to
// LignesCompetences for the grid's rows. Without a subject both stay null.
bool TFrmBulletinProfesseur4::ChangeMatiere()
{
    const int id = MatiereCourante ? MatiereCourante->Id : -1;
    if (id == m_matiereCompetences)
        return false;
    m_matiereCompetences = id;
    m_competences.reset();
    m_competencesToutes.reset();
    if (id > 0) {
        m_competences = std::make_unique<TCompetencesMatieresReduite>(id, false);
        m_competencesToutes = std::make_unique<TCompetencesMatieresReduite>(id, true);
    }
    return true;
}

bool TFrmBulletinProfesseur4::PrendProfesseur()
{
    // A teacher's own window keeps the id given to Init, whatever teacher the main window has
    // selected.
    if (!Administratif)
        return false;
    const int id = GlobalVar.ProfesseurSelectionne ? GlobalVar.ProfesseurSelectionne->Id : 0;
    if (id == m_dernierProf)
        return false;
    m_dernierProf = id;
    // The selection and the current evaluation point to objects obtained from m_evaluations, so
    // they are let go before it. The next call of Evaluations makes a new list with the new id.
    m_selection.clear();
    EvaluationCourante = nullptr;
    m_evaluations.reset();
    ProfesseurId = id;
    return true;
}

void TFrmBulletinProfesseur4::EleveSelectionne(TEleve *eleve)
{
    if (!eleve) {
        PageBook->hide();
        return;
    }
    if (!Prepare(eleve))
        return;
    // Another subject or teacher shows other evaluations of the same pupil.
    if (eleve != EleveCourant || ElevesAffiches.size() > 1 || m_coursChange) {
        // Forgetting the group makes a later click on that same group rebuild it; otherwise
        // GroupeSelectionne would take it as already shown while the grid holds one pupil. The
        // size test above covers the opposite case: the group's current pupil chosen alone.
        m_dernierGroupe.clear();
        OublieResultats();
        EleveCourant = eleve;
        ElevesAffiches = {eleve};
        Reconstruit();
        if (QTreeWidgetItem *premier = TreePIA->topLevelItem(0)) {
            premier->setExpanded(true);
            TreePIA->setCurrentItem(premier, 0);
            // Setting the current item emits no itemClicked, so the click is played by hand to
            // fill the evaluation labels. Column 0 carries no level, hence nothing is recorded
            // although souris is true.
            TreePIAClick(premier, 0, true);
        }
    }
}

void TFrmBulletinProfesseur4::GroupeSelectionne()
{
    TListeEleves *liste = GlobalVar.ElevesGroupe;
    if (!liste || liste->Count() == 0) {
        PageBook->hide();
        return;
    }
    // The first pupil stands for the group in the checks of Prepare and in the class and subclass
    // used to load the evaluations.
    TEleve *premier = liste->Lignes.first().second;
    if (!Prepare(premier))
        return;
    // The main window makes a new list at each click: the group is known by its pupils.
    QList<TEleve *> eleves;
    for (const auto &l : liste->Lignes)
        eleves << l.second;
    // The same pupils in the same order, with the same subject and teacher, leave the grid as it
    // is, so repeated clicks on a group cost no reload.
    if (eleves == m_dernierGroupe && !m_coursChange)
        return;
    m_dernierGroupe = eleves;
    EvaluationCourante = nullptr;
    m_selection.clear();
    m_evaluations.reset();
    if (Ecole)
        Ecole->ReleaseBulletinsEleves();
    // Releases the pupils shown so far, so it has to come before ElevesAffiches takes the new
    // ones.
    OublieResultats();
    ElevesAffiches = eleves;
    EleveCourant = premier;
    Reconstruit();
}

// --- grid --------------------------------------------------------------------

void TFrmBulletinProfesseur4::Reconstruit()
{
    // AfficheDetail returns at once while this flag is set, and is called once at the end when the
    // grid is complete. Each step needs the one before it: the competence rows need m_selection
    // from ChargeEvaluations, and the results need both the columns and those rows.
    m_remplissage = true;
    ConstruitArbre();
    ChargeEvaluations();
    AjouteCompetences();
    RemplitResultats();
    m_remplissage = false;
    AfficheDetail();
}

void TFrmBulletinProfesseur4::ConstruitArbre()
{
    // clear() deletes the row items, so the open rows and the current one are remembered by pupil.
    // AjouteCompetences finds them again among the new rows; pupils no longer shown simply match
    // nothing.
    m_ouverts.clear();
    m_choisi = EleveLigne(TreePIA->currentItem());
    for (int i = 0; i < TreePIA->topLevelItemCount(); ++i)
        if (TreePIA->topLevelItem(i)->isExpanded())
            m_ouverts << EleveLigne(TreePIA->topLevelItem(i));
    TreePIA->clear();
    for (TEleve *e : ElevesAffiches) {
        auto *item = new QTreeWidgetItem(TreePIA);
        item->setText(0, e->GetNomPrenom());
        item->setData(0, kRoleEleve4, QVariant::fromValue<qintptr>(reinterpret_cast<qintptr>(e)));
        // Tree items are not editable by default. The flag holds for the whole row, so the
        // Editable callback narrows it to the points columns; competence rows go without it
        // because levels are clicked, not typed.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void TFrmBulletinProfesseur4::ChargeEvaluations()
{
    m_selection.clear();
    // No column may keep an evaluation deleted meanwhile.
    m_colonnes = {Colonne{}};
    if (!EleveCourant || !MatiereCourante) {
        PageBook->hide();
        return;
    }
    PageBook->show();
    if (TEvaluationsMatiereProf *liste = Evaluations())
        liste->ListeEvaluations(PeriodeAffichee, MatiereCourante->Id, EleveCourant->CLASSE_CODE,
                                EleveCourant->SOUS_CLASSE, ProfesseurId, m_selection);
    // The current evaluation survives a reload only if it is in the new list. After a change of
    // period or a deletion it is dropped here, so that "Modifier" cannot act on one that is no
    // longer shown.
    if (EvaluationCourante && !m_selection.contains(EvaluationCourante))
        EvaluationCourante = nullptr;
    // m_colonnes then holds only the label entry, which makes RemplitResultats return at once, and
    // AjouteCompetences stops on the empty selection.
    if (m_selection.isEmpty()) {
        PageBook->setCurrentWidget(TabInfoVide);
        return;
    }
    PageBook->setCurrentWidget(TabEncodageCompetence);
    const bool toutes = TabVue->currentIndex() == 1;
    PanBulletin->setVisible(toutes);

    // Once the grid has had evaluation columns, the width the user gave the label column is kept;
    // before that the default applies.
    const int largeur0 = TreePIA->columnCount() > 1 ? TreePIA->columnWidth(0) : kLargeurLibelles4;
    // The rows stay: clearColumns would drop them.
    TreePIA->groupedHeader()->clearBlocks();
    // A delegate stays bound to its column number. After a change of evaluations that number may
    // hold a level, which would then wrongly get the points editor.
    for (int c = 1; c < TreePIA->columnCount(); ++c)
        TreePIA->setItemDelegateForColumn(c, nullptr);
    TreePIA->setColumnCount(1);
    TreePIA->setLabelColumn(QStringLiteral("Elèves / Compétences"), largeur0);
    m_colonnes = {Colonne{}};
    // The "last evaluation" view starts at the last index: with three evaluations that is 2, and
    // the heading still reads "Evaluation 3" because it is made from the index in the full list.
    const int premiere = toutes ? 0 : int(m_selection.size()) - 1;
    // One delegate serves all points columns and is found again by its object name at the next
    // rebuild, so rebuilding does not pile up delegates under the tree.
    auto *points = TreePIA->findChild<QStyledItemDelegate *>(QStringLiteral("DelegatePoints"));
    if (!points) {
        points = new TDelegatePoints4(this, TreePIA);
        points->setObjectName(QStringLiteral("DelegatePoints"));
    }
    for (int i = premiere; i < m_selection.size(); ++i) {
        TEvaluationMatiere *e = m_selection[i];
        // Each addColumn is paired with one entry in m_colonnes, which keeps both numberings
        // equal. If the first evaluation has both parts and the second only points, columns 1 to 4
        // are levels of the first, 5 its points and 6 the points of the second.
        const int debut = TreePIA->columnCount();
        if (e->HasCompetencesPart())
            for (int n = 1; n <= 4; ++n) {
                TreePIA->addColumn(TitreNiveau(n), kLargeurNiveau4, true);
                m_colonnes << Colonne{e, n};
            }
        if (e->HasPointsPart()) {
            const int c = TreePIA->addColumn(QStringLiteral("/") + QString::number(e->PointMax), kLargeurPoints4, false);
            TreePIA->setItemDelegateForColumn(c, points);
            m_colonnes << Colonne{e, 0};
        }
        // An evaluation with neither part adds no column, and so gets no header block of zero
        // width.
        if (TreePIA->columnCount() > debut)
            TreePIA->groupedHeader()->addBlock(QStringLiteral("Evaluation %1").arg(i + 1), debut,
                                               TreePIA->columnCount() - debut);
    }
}

void TFrmBulletinProfesseur4::AjouteCompetences()
{
    // On freshly made rows nothing is open or current, so the state saved by ConstruitArbre
    // decides; rows already open in the tree are added to it.
    QList<TEleve *> ouverts = m_ouverts;
    TEleve *choisi = TreePIA->currentItem() ? EleveLigne(TreePIA->currentItem()) : m_choisi;
    for (int i = 0; i < TreePIA->topLevelItemCount(); ++i) {
        QTreeWidgetItem *haut = TreePIA->topLevelItem(i);
        if (haut->isExpanded())
            ouverts << EleveLigne(haut);
        // takeChildren only detaches the rows and hands them over, so they have to be deleted
        // here.
        qDeleteAll(haut->takeChildren());
    }
    if (m_selection.isEmpty())
        return;
    // The rows follow the evaluations shown: in the "last evaluation" view only those of the last
    // one count. The test on the empty selection above is what makes last() valid.
    const QList<TEvaluationMatiere *> montrees =
        TabVue->currentIndex() == 1 ? m_selection : QList<TEvaluationMatiere *>{m_selection.last()};
    const QList<TLigneCompetence> lignes = LignesCompetences(montrees, m_competencesToutes.get());
    for (int i = 0; i < TreePIA->topLevelItemCount(); ++i) {
        QTreeWidgetItem *haut = TreePIA->topLevelItem(i);
        for (const TLigneCompetence &l : lignes) {
            auto *item = new QTreeWidgetItem(haut);
            item->setText(0, l.Texte);
            item->setData(0, kRoleCompetence4, l.CompetenceMatiereId);
        }
        if (ouverts.contains(EleveLigne(haut)))
            haut->setExpanded(true);
        if (choisi && EleveLigne(haut) == choisi)
            TreePIA->setCurrentItem(haut, 0);
    }
}

void TFrmBulletinProfesseur4::RemplitResultats()
{
    if (m_colonnes.size() <= 1 || !Ecole)
        return;
    QList<int> ids;
    for (TEleve *e : ElevesAffiches)
        ids << e->ELEVE_ID;
    // The levels of all the pupils are fetched in one call before the loop, keyed by result id and
    // then by competence, instead of one call per pupil.
    const TNiveauxResultats niveaux = NiveauxEleves(ids, Ecole->AnneeScolaire);
    for (int i = 0; i < TreePIA->topLevelItemCount(); ++i) {
        QTreeWidgetItem *haut = TreePIA->topLevelItem(i);
        TEleve *eleve = EleveLigne(haut);
        TEvaluationsEleve *resultats = eleve->GetEvaluations();
        // Taking the children out can lose the open state of the row, so it is noted here and set
        // again once they are back.
        const bool ouvert = haut->isExpanded();
        // Filled out of the tree: a cell set in the view tells the view each time.
        const QList<QTreeWidgetItem *> lignes = haut->takeChildren();
        for (int c = 1; c < m_colonnes.size(); ++c) {
            const Colonne &col = m_colonnes[c];
            // Null when the pupil has no result for this evaluation yet: the points cell is then
            // emptied and the level cells stay blank.
            const TEvaluationEleve *r = resultats->FindByEvaluation(col.Evaluation->Id);
            if (col.Niveau == 0) {
                haut->setText(c, r ? r->Points : QString());
                haut->setTextAlignment(c, Qt::AlignCenter);
                continue;
            }
            // Stands in when there is no result or no level for it, so the lookup below finds
            // kNiveauAucun and writes nothing. For a competence held at level 2, only the column
            // whose Niveau is 2 gets the text "2".
            const QHash<int, std::uint8_t> aucun;
            const QHash<int, std::uint8_t> &duResultat = r ? niveaux.find(r->Id) != niveaux.end()
                                                                 ? *niveaux.find(r->Id)
                                                                 : aucun
                                                           : aucun;
            // The competence rows were just made: only the levels held are written.
            for (QTreeWidgetItem *ligne : lignes)
                if (duResultat.value(ligne->data(0, kRoleCompetence4).toInt(), kNiveauAucun) == col.Niveau)
                    ligne->setText(c, QString::number(col.Niveau));
        }
        haut->addChildren(lignes);
        haut->setExpanded(ouvert);
    }
}

// --- clicks and typing -------------------------------------------------------

void TFrmBulletinProfesseur4::TreePIAClick(QTreeWidgetItem *item, int colonne, bool souris)
{
    // Serves mouse clicks, arrow keys and calls from code. A pupil row changes the current pupil
    // and the detail panel; on a competence row the pupil changes only once ClicNiveau records a
    // level.
    if (!item)
        return;
    if (!item->parent()) {
        EleveCourant = EleveLigne(item);
        AfficheDetail();
    }
    TEvaluationMatiere *e = EvaluationColonne(colonne);
    // In the "last evaluation" view the columns all belong to one evaluation, so a click on the
    // label column can stand for it; in the other view the label column would be ambiguous and
    // leaves the current evaluation unchanged.
    if (!e && colonne == 0 && TabVue->currentIndex() == 0)
        e = EvaluationColonne(1);
    if (e) {
        EvaluationCourante = e;
        AfficheEvaluation(e);
    }
    // A level is recorded only for a mouse click on a competence row in a level column; points
    // cells are left to the editor.
    if (!souris || !item->parent() || !EvaluationColonne(colonne) || NiveauColonne(colonne) == 0)
        return;
    ClicNiveau(item, colonne);
}

void TFrmBulletinProfesseur4::ClicNiveau(QTreeWidgetItem *item, int colonne)
{
    TEleve *eleve = EleveLigne(item);
    // Level clicks on a locked period are ignored without a word.
    if (!Verrou(eleve, false))
        return;
    EleveCourant = eleve;
    TEvaluationMatiere *e = EvaluationColonne(colonne);
    const int niveau = NiveauColonne(colonne);
    const int competence = item->data(0, kRoleCompetence4).toInt();
    try {
        // Saved before the cells change, so a failure leaves the grid showing what it showed
        // before.
        AppliqueNiveau(*eleve, e->Id, competence, static_cast<std::uint8_t>(niveau));
    } catch (const Exception &ex) {
        ShowError(ex.Message());
        return;
    }
    // A competence holds one level per evaluation: a click on level 3 writes "3" there and blanks
    // levels 1, 2 and 4 of the same evaluation. Its points column and the other evaluations are
    // skipped. Clicking the level already held leaves it shown; it is removed with Delete.
    for (int c = 1; c < m_colonnes.size(); ++c)
        if (m_colonnes[c].Evaluation == e && m_colonnes[c].Niveau > 0)
            item->setText(c, c == colonne ? QString::number(niveau) : QString());
    AfficheDetail();
}

void TFrmBulletinProfesseur4::TreePIAEdited(QTreeWidgetItem *item, int colonne, const QString &texte)
{
    TEvaluationMatiere *e = EvaluationColonne(colonne);
    TEleve *eleve = EleveLigne(item);
    // Runs from a queued call, after the editor has closed, so the cell is judged again: it must
    // be a points column on a pupil row.
    if (!e || !eleve || item->parent() || NiveauColonne(colonne) != 0)
        return;
    const TSaisiePoints saisie = VerifiePoints(texte, e->PointMax);
    if (!saisie.Accepte) {
        ShowWarning(saisie.Avertissement);
        item->setText(colonne, QString());
        return;
    }
    // The stored points are read before anything is saved, so the cell can be put back when the
    // period is locked or saving fails.
    const TEvaluationEleve *avant = eleve->GetEvaluations()->FindByEvaluation(e->Id);
    const QString ancien = avant ? avant->Points : QString();
    if (!Verrou(eleve, true)) {
        item->setText(colonne, ancien);
        return;
    }
    try {
        EnregistrePoints(*eleve, e->Id, saisie.Texte);
    } catch (const Exception &ex) {
        ShowError(ex.Message());
        item->setText(colonne, ancien);
        return;
    }
    // Shows the text as VerifiePoints returned it, which is also what was saved, rather than the
    // raw typing.
    item->setText(colonne, saisie.Texte);
    EleveCourant = eleve;
    AfficheDetail();
}

void TFrmBulletinProfesseur4::TreePIAKeyDown(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Delete)
        return;
    QTreeWidgetItem *item = TreePIA->currentItem();
    const int colonne = TreePIA->currentColumn();
    if (!item || !item->parent() || !EvaluationColonne(colonne) || NiveauColonne(colonne) == 0)
        return;
    TEleve *eleve = EleveLigne(item);
    // The lock is checked before the question, so the user is not asked to confirm a removal that
    // would then be refused.
    if (!Verrou(eleve, true))
        return;
    if (!AskWarning(kMessageConfirmeSuppressionResultat))
        return;
    try {
        RetireNiveau(*eleve, EvaluationColonne(colonne)->Id, item->data(0, kRoleCompetence4).toInt());
    } catch (const Exception &ex) {
        ShowError(ex.Message());
        return;
    }
    item->setText(colonne, QString());
    AfficheDetail();
}

// --- detail panel ------------------------------------------------------------

void TFrmBulletinProfesseur4::AfficheEvaluation(TEvaluationMatiere *evaluation)
{
    if (!evaluation)
        return;
    lblEvaluation->setText(QStringLiteral("Evaluation n°") + QString::number(evaluation->EvaluationNum));
    lblTitreEvaluation->setText(evaluation->Libelle);
    // A fixed locale gives French day and month names whatever the language of the workstation, in
    // the form "lundi 3 mars".
    const QLocale fr(QLocale::French, QLocale::Belgium);
    lblDateEvaluation->setText(fr.toString(evaluation->DateEvaluation.ToDate(), QStringLiteral("dddd d MMMM")));
}

// Finds the current pupil's line for the subject in the shown period. The result is null when the
// pupil, the subject, the card or the period is missing; *periode may be set even though the line
// is null, so callers test the line. A pupil without a card gets one created, so merely showing
// the detail can write. Errors pass to the caller.
TBulletinEleveMatiere *TFrmBulletinProfesseur4::LigneBulletin(TBulletinElevePeriode **periode)
{
    *periode = nullptr;
    if (!EleveCourant || !MatiereCourante)
        return nullptr;
    TBulletinEleve *carte = nullptr;
    try {
        carte = EleveCourant->GetBulletin();
    } catch (const ENoBulletinEleve &) {
        EleveCourant->CreeBulletin();
        // The pupil's cached cards date from before the creation, so they are released for the
        // next call to load the new one.
        EleveCourant->ReleaseBulletins();
        carte = EleveCourant->GetBulletin();
    }
    *periode = carte ? carte->GetPeriodes()->FindPeriode(PeriodeAffichee) : nullptr;
    return *periode ? (*periode)->GetMatieres()->GetByMatiereClasse(MatiereCourante) : nullptr;
}

void TFrmBulletinProfesseur4::AfficheDetail()
{
    if (m_remplissage)
        return;
    // The panel is emptied before anything is read. Each early return below thus leaves it blank
    // instead of showing the former pupil's figures.
    QCheckBox *cases[] = {chkMaitrise, chkAcquis, chkEnVoie, chkNonAcquis};
    QLabel *compteurs[] = {lblNiveau1, lblNiveau2, lblNiveau3, lblNiveau4};
    for (QCheckBox *c : cases) {
        const QSignalBlocker b(c);
        c->setChecked(false);
    }
    for (QLabel *l : compteurs)
        l->setText(QStringLiteral("0"));
    lblPoints->clear();
    {
        const QSignalBlocker b(memCommentaire);
        memCommentaire->clear();
    }
    lblNomEleve->clear();
    lblBulletin->setText(QStringLiteral("Bulletin"));
    TBulletinElevePeriode *periode = nullptr;
    TBulletinEleveMatiere *ligne = nullptr;
    try {
        ligne = LigneBulletin(&periode);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // Uses the held lock values, as this is display only; the save methods ask Verrou for a fresh
    // answer.
    const bool permis = TVerrouCompetences{Administratif, PeriodeOuverte, PeriodeAffichee}.Permis();
    memCommentaire->setReadOnly(!permis);
    for (QCheckBox *c : cases)
        c->setEnabled(permis);
    if (!ligne || !Evaluations())
        return;
    const TDetailCompetences d =
        DetailCompetences(*EleveCourant, *Evaluations(), ProfesseurId, PeriodeAffichee, MatiereCourante->Id,
                          ligne, periode->GetCoteTotale());
    // Missing points show as a dash, so a total of 20 without points reads "- / 20".
    lblPoints->setText((d.Points.isEmpty() ? QStringLiteral("-") : d.Points) + QStringLiteral(" / ") + d.CoteTotale);
    for (int n = 0; n < 4; ++n)
        compteurs[n]->setText(QString::number(d.Niveaux[n]));
    // Codes 1 to 4 map to the boxes in order, so 3 ticks cases[2], chkEnVoie; a code below 1
    // leaves all four clear.
    if (d.Cote3 >= 1) {
        const QSignalBlocker b(cases[d.Cote3 - 1]);
        cases[d.Cote3 - 1]->setChecked(true);
    }
    {
        const QSignalBlocker b(memCommentaire);
        memCommentaire->setPlainText(d.Remarques);
    }
    lblBulletin->setText(QStringLiteral("Bulletin - ") + cmbPeriode->currentText());
    lblNomEleve->setText(EleveCourant->GetNomPrenom());
}

void TFrmBulletinProfesseur4::CocheResultat(int code)
{
    QCheckBox *cases[] = {chkMaitrise, chkAcquis, chkEnVoie, chkNonAcquis};
    // The click has already toggled the box, so this is the new state. It is read now because
    // AfficheDetail resets the boxes.
    const bool coche = cases[code - 1]->isChecked();
    TBulletinElevePeriode *periode = nullptr;
    TBulletinEleveMatiere *ligne = nullptr;
    try {
        ligne = LigneBulletin(&periode);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // On refusal the redraw takes back the tick the user has just made.
    if (!ligne || !Verrou(EleveCourant, true)) {
        AfficheDetail();
        return;
    }
    const QString avant = ligne->COTE_3;
    try {
        // One code is stored for the four boxes, and unticking stores "0". Going from "Acquis" to
        // "En voie" saves "3"; the AfficheDetail at the end then clears the second box and ticks
        // the third, which is what makes the boxes exclusive.
        ligne->SetCote3(coche ? QString::number(code) : QStringLiteral("0"));
        periode->GetMatieres()->Add(ligne);
        periode->GetMatieres()->Save();
    } catch (const Exception &e) {
        // The line stays in memory after a failed save, so its old value is put back before the
        // panel is redrawn from it.
        ligne->COTE_3 = avant;
        ShowError(e.Message());
    }
    AfficheDetail();
}

void TFrmBulletinProfesseur4::memCommentaireExit()
{
    // AfficheDetail makes the field read-only when the held lock forbids changes, so leaving it
    // then has nothing to save and shows no message.
    if (memCommentaire->isReadOnly())
        return;
    TBulletinElevePeriode *periode = nullptr;
    TBulletinEleveMatiere *ligne = nullptr;
    try {
        ligne = LigneBulletin(&periode);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    const QString texte = memCommentaire->toPlainText().trimmed().left(kLongueurCommentaire4);
    // Compared after trimming and cutting, so leaving the field without a real change saves
    // nothing. The lock is checked only after this, and its message therefore appears only when a
    // change would be lost.
    if (!ligne || texte == ligne->GetRemarques())
        return;
    if (!Verrou(EleveCourant, true))
        return;
    const QString avant = ligne->GetRemarques();
    try {
        ligne->SetRemarques(texte);
        periode->GetMatieres()->Add(ligne);
        periode->GetMatieres()->Save();
    } catch (const Exception &e) {
        ligne->SetRemarques(avant);
        ShowError(e.Message());
    }
}

bool TFrmBulletinProfesseur4::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memCommentaire && event->type() == QEvent::FocusOut)
        memCommentaireExit();
    // At the limit only printable keys are swallowed. Backspace, arrows and shortcuts still pass,
    // and so does typing over a selection, since that replaces text.
    if (watched == memCommentaire && event->type() == QEvent::KeyPress &&
        memCommentaire->toPlainText().size() >= kLongueurCommentaire4) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (!k->text().isEmpty() && k->text().at(0).isPrint() && !memCommentaire->textCursor().hasSelection())
            return true;
    }
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto *l = qobject_cast<QLabel *>(watched); l && l->objectName().startsWith(QLatin1String("Image"))) {
            QCheckBox *cases[] = {chkMaitrise, chkAcquis, chkEnVoie, chkNonAcquis};
            // "Image8" gives 8 - 7 = 1, the box chkAcquis. The range test below drops labels whose
            // number falls outside the four pictures.
            const int n = l->objectName().mid(5).toInt() - 7;
            // The picture acts as part of its box: click() toggles it and emits clicked, so the
            // result is saved as if the box itself had been pressed. A disabled box, on a locked
            // period, ignores its picture.
            if (n >= 0 && n < 4 && cases[n]->isEnabled())
                cases[n]->click();
        }
    return QWidget::eventFilter(watched, event);
}

// --- toolbar -----------------------------------------------------------------

void TFrmBulletinProfesseur4::cmbPeriodeChange()
{
    // The combo box gives -1 when nothing is current, which is taken as period 0, no period.
    PeriodeAffichee = std::max(0, cmbPeriode->currentIndex());
    if (!EleveCourant)
        return;
    Reconstruit();
}

void TFrmBulletinProfesseur4::TabVueClick()
{
    if (!EleveCourant)
        return;
    // The same steps as Reconstruit, without the final AfficheDetail: the pupil, period and
    // subject are unchanged, so the panel's content still holds, and ChargeEvaluations shows or
    // hides PanBulletin for the new tab.
    m_remplissage = true;
    ConstruitArbre();
    ChargeEvaluations();
    AjouteCompetences();
    RemplitResultats();
    m_remplissage = false;
}

void TFrmBulletinProfesseur4::SpeedButton2Click()
{
    if (PeriodeAffichee == 0) {
        ShowWarning(kMessageAucunePeriodeEncodage);
        return;
    }
    if (!EleveCourant || !MatiereCourante) {
        ShowInfo(QStringLiteral("Veuillez sélectionner une classe."));
        return;
    }
    if (!Verrou(EleveCourant, true) || !Evaluations())
        return;
    // The lock callback keeps its own copy of the pupil, so the check made for the dialog concerns
    // the pupil it was opened for.
    TEleve *eleve = EleveCourant;
    const QString classe = eleve->Classe ? eleve->Classe->GetLibelle() : eleve->CLASSE_CODE;
    TEvaluationMatiere *e = TFrmAjoutEvaluation::Nouvelle(
        this, m_competences.get(), *Evaluations(), PeriodeAffichee, MatiereCourante->Id, eleve->CLASSE_CODE,
        eleve->SOUS_CLASSE, ProfesseurId, classe, MatiereCourante->LIBELLE_OFFICIEL,
        [this, eleve] { return Verrou(eleve, true); });
    if (!e)
        return;
    // Set before the rebuild, so that ChargeEvaluations keeps the new evaluation as the current
    // one if it is in the reloaded list.
    EvaluationCourante = e;
    Reconstruit();
}

void TFrmBulletinProfesseur4::SpeedButton3Click()
{
    if (!Verrou(EleveCourant, true))
        return;
    // The column of the current cell has priority. The label column gives null, and the evaluation
    // last clicked or created is used instead.
    TEvaluationMatiere *e = EvaluationColonne(TreePIA->currentColumn());
    if (!e)
        e = EvaluationCourante;
    if (!e || !Evaluations()) {
        ShowInfo(QStringLiteral("Veuillez sélectionner une évaluation."));
        return;
    }
    TEleve *eleve = EleveCourant;
    if (TFrmAjoutEvaluation::Modifie(this, m_competences.get(), *Evaluations(), e,
                                     [this, eleve] { return Verrou(eleve, true); }))
        Reconstruit();
}

void TFrmBulletinProfesseur4::SpeedButton4Click()
{
    if (!Verrou(EleveCourant, true))
        return;
    if (m_selection.isEmpty() || !Evaluations()) {
        ShowInfo(QStringLiteral("Il n'y a pas d'évaluation à supprimer."));
        return;
    }
    // The last evaluation of the list is the one deleted, whichever column is selected; the
    // question therefore names it.
    TEvaluationMatiere *e = m_selection.last();
    if (!AskWarning(QStringLiteral("Voulez-vous effacer la dernière évaluation : \"") + e->Libelle +
                    QStringLiteral("\" ?\n\nTous les résultats attribués aux élèves seront définitivement effacés.")))
        return;
    try {
        SupprimeEvaluation(*Evaluations(), e);
    } catch (const Exception &ex) {
        ShowError(ex.Message());
        return;
    }
    // Only the address is compared here, as the evaluation has just been deleted.
    if (EvaluationCourante == e)
        EvaluationCourante = nullptr;
    // The pupils' results of it are gone from the database: read them again.
    OublieResultats();
    m_selection.clear();
    Reconstruit();
    // Selects the first pupil again. In the "last evaluation" view this click also makes the
    // evaluation that is now last the current one and fills its labels.
    if (QTreeWidgetItem *premier = TreePIA->topLevelItem(0)) {
        TreePIA->setCurrentItem(premier, 0);
        TreePIAClick(premier, 0, true);
    }
    if (m_selection.isEmpty())
        EvaluationCourante = nullptr;
}

void TFrmBulletinProfesseur4::SpeedButton1Click()
{
    const QPoint bas = SpeedButton1->mapTo(this, QPoint(75, SpeedButton1->height()));
    // The panel is in no layout, so nothing sizes it or keeps it on top: it takes its natural size
    // before it is placed under the button, then is raised above the grid.
    PanLegende->adjustSize();
    PanLegende->move(bas);
    PanLegende->raise();
    PanLegende->show();
}

void TFrmBulletinProfesseur4::SpeedButton5Click()
{
    PanLegende->hide();
}

void TFrmBulletinProfesseur4::btnDetailClick()
{
    PanDetail->setVisible(btnDetail->isChecked());
}

void TFrmBulletinProfesseur4::closeEvent(QCloseEvent *event)
{
    // A comment still being typed is saved first, while the pupil's card is loaded. The order
    // after it matters too: the results are released while ElevesAffiches still lists the pupils,
    // and m_selection is cleared before the evaluations it points to.
    if (memCommentaire->hasFocus())
        memCommentaireExit();
    OublieResultats();
    ElevesAffiches.clear();
    m_selection.clear();
    m_evaluations.reset();
    if (Ecole)
        Ecole->ReleaseBulletinsEleves();
    QWidget::closeEvent(event);
}

// --- print -------------------------------------------------------------------

std::unique_ptr<TRapport2> TFrmBulletinProfesseur4::PrepareRapport() const
{
    if (!EleveCourant || !MatiereCourante)
        return nullptr;
    // The report belongs to the caller. It holds a single node, for the current pupil even when a
    // group is shown, and the variable names must match those used by the template.
    auto r = std::make_unique<TRapport2>(QStringLiteral("Bulletin compétence"), ModeleBulletinCompetence());
    TRapportNode *n = r->AddNode(nullptr, EleveCourant->GetNomPrenom());
    n->SetVariable(QStringLiteral("NomEleve"), EleveCourant->NOM.toUpper());
    n->SetVariable(QStringLiteral("PrenomEleve"), EleveCourant->PRENOM);
    n->SetVariable(QStringLiteral("Classe"),
                   EleveCourant->Classe ? EleveCourant->Classe->GetLibelle() : EleveCourant->CLASSE_CODE);
    n->SetVariable(QStringLiteral("MAT1"), MatiereCourante->LIBELLE_OFFICIEL);
    return r;
}

// --- main window -------------------------------------------------------------

void SetOpenDaspaReportCard(TOuvreBulletinDaspa ouvre)
{
    // A later registration replaces the earlier one, and an empty function brings back the "not
    // available" message.
    OuvreDaspa4() = std::move(ouvre);
}

void OpenDaspaReportCard(TFrmMain &main, TEleve *eleve, TMatiere *matiere, TProfesseur *professeur)
{
    if (OuvreDaspa4())
        OuvreDaspa4()(main, eleve, matiere, professeur);
    else
        ShowInfo(kMessageDaspaIndisponible);
}

void OuvreEspaceCompetences(TFrmMain &main, int professeurId, bool rouvrir)
{
    const bool cree =
        main.DockModuleForm([](QWidget *parent) { return new TFrmBulletinProfesseur4(parent); }, 0);
    auto *f = qobject_cast<TFrmBulletinProfesseur4 *>(main.DockedForm());
    // The docked form may be another kind of window if docking did not take place, and the cast
    // then gives null.
    if (!f)
        return;
    // A window that was already there and is merely reopened keeps its pupil, period and grid. In
    // the other cases Init clears the state, and the selection is replayed so that the window
    // fills without a new click.
    if (!cree && rouvrir) {
        f->show();
        return;
    }
    f->Init(main.Ecole(), professeurId);
    f->show();
    main.ReplaySelection();
}

namespace {

// On the first-generation workspace that took over from generation 4: a
// later selection of a pupil of a type-14 model asks for generation 4 back.
class TRetourCompetences : public QObject
{
public:
    // A child of the workspace it watches, so it lives exactly as long and unregisters itself when
    // that window is destroyed. It keeps the school and teacher needed to open generation 4 again.
    TRetourCompetences(QWidget *espace, TEspaceRendu4 rendu) : QObject(espace), Rendu(rendu)
    {
        RegisterMessageReceiver(this);
    }
    ~TRetourCompetences() override { UnregisterMessageReceiver(this); }
    const TEspaceRendu4 Rendu;

protected:
    void customEvent(QEvent *event) override
    {
        // Takes the pupil from the message or, for a group, the group's first pupil, the same one
        // Prepare judges by. Other messages leave it null and end at the test below.
        TEleve *eleve = nullptr;
        if (event->type() == QEvent::Type(MSG_ELEVE_SELECTIONNE))
            eleve = static_cast<TWindowMessage *>(event)->WParamAs<TEleve>();
        else if (event->type() == QEvent::Type(MSG_GROUPE_SELECTIONNE) && GlobalVar.ElevesGroupe &&
                 GlobalVar.ElevesGroupe->Count() > 0)
            eleve = GlobalVar.ElevesGroupe->Lignes.first().second;
        if (!eleve || GlobalParams.OLDBULPROF != 4 || eleve->CLASSE_CODE.contains(QLatin1String("DASPA")))
            return;
        try {
            if (TypeTotalEleve(*eleve) != kTypeTotalEvaluations)
                return;
        } catch (const Exception &) {
            // When the pupil's model cannot be read, the present workspace simply stays; no
            // message is shown from this background check.
            return;
        }
        // The parent workspace travels with the request, so that PermuteEspaces4 can drop it if
        // another window is docked by the time it arrives.
        if (TFrmMain *main = TFrmMain::Instance())
            QCoreApplication::postEvent(main, new TWindowMessage(MSG_PERMUTER_ESPACES_PROFESSEUR,
                                                                 TWindowMessage::FromPointer(parent())));
    }
};

// The selection at the last swap: one swap per selection, never a bounce.
const void *g_selectionPermutee = nullptr;
// Kept for comparison by address only, never dereferenced, so it does not matter if the object has
// gone since.
const void *g_classePermutee = nullptr;
const void *g_groupePermute = nullptr;

void PermuteEspaces4(TFrmMain &main, TWindowMessage &m)
{
    QWidget *docke = main.DockedForm();
    // Requests are posted and may arrive late; one that names a window no longer docked is
    // ignored.
    if (!docke || m.WParamAs<QWidget>() != docke)
        return;
    const void *selection = main.EleveSelectionne();
    const void *classe = main.ClasseSelectionnee();
    const void *groupe = GlobalVar.ElevesGroupe ? static_cast<const void *>(GlobalVar.GroupeSelectionne) : nullptr;
    // The replay at the end of a swap sends the same selection to the new window, which could ask
    // to swap back. An identical selection is refused here, which ends the exchange. With nothing
    // selected at all the three nulls do not count as a repeat.
    if (selection == g_selectionPermutee && classe == g_classePermutee && groupe == g_groupePermute &&
        (selection || classe || groupe))
        return;
    // Recorded before docking, since the replayed selection can lead to a new request that must
    // already find these values.
    g_selectionPermutee = selection;
    g_classePermutee = classe;
    g_groupePermute = groupe;
    if (auto *g4 = qobject_cast<TFrmBulletinProfesseur4 *>(docke)) {
        // Copied before docking, as the old window gives way there. ProfesseurInitial is taken,
        // not ProfesseurId, so that an administrative window comes back as one.
        const TEspaceRendu4 rendu{g4->Ecole, g4->ProfesseurInitial};
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmBulletinProfesseurOld(parent); }, 0))
            return;
        auto *g1 = qobject_cast<TEspaceProfesseur *>(main.DockedForm());
        if (!g1)
            return;
        g1->InitModule(rendu.Ecole, rendu.ProfesseurId, false);
        // Attached before the selection is replayed, so the helper is registered for the messages
        // that follow. The workspace owns it.
        new TRetourCompetences(g1, rendu);
        g1->show();
        main.ReplaySelection();
        return;
    }
    TRetourCompetences *retour = nullptr;
    // dynamic_cast is needed because the helper class has no Q_OBJECT macro, so qobject_cast could
    // not tell it apart. A workspace without the helper did not take over from generation 4 and is
    // left alone.
    for (QObject *enfant : docke->children())
        if (auto *r = dynamic_cast<TRetourCompetences *>(enfant))
            retour = r;
    if (!retour)
        return;
    // Copied out because the helper is a child of the window about to be replaced.
    const TEspaceRendu4 rendu = retour->Rendu;
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmBulletinProfesseur4(parent); }, 0))
        return;
    auto *g4 = qobject_cast<TFrmBulletinProfesseur4 *>(main.DockedForm());
    if (!g4)
        return;
    g4->Init(rendu.Ecole, rendu.ProfesseurId);
    g4->show();
    main.ReplaySelection();
}

} // namespace

void RegisterPermutationEspaces()
{
    // Until this has run, the swap requests posted by Prepare and by the helper have no handler
    // from this code, and the workspace does not change.
    RegisterMainWindowHandler(MSG_PERMUTER_ESPACES_PROFESSEUR, &PermuteEspaces4);
}
