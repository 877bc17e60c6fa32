/*
 * Runs the wizard that assigns report models to classes, changes their periods and maximum marks,
 * removes or replaces an assignment, and resynchronises the Forme 3 reports. The constructor
 * builds the pages and one named route per operation; the start page's radio buttons choose the
 * route. FormShow opens m_etat and fills the lists, the page handlers record choices in m_etat,
 * and wmWizard1Finish hands it to TermineAttribution. Tree rows carry raw pointers to classes and
 * models, so lists are emptied or refilled along with m_etat. While m_coche is set, the model
 * tree's itemChanged handler ignores ticks set by the code itself.
 */
#include "gradeentry/ui/Frm_AttributionBulletin.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportTemplate.h"
#include "platform/report/ui/Frm_ReportPreview.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Item data under this role is an object pointer stored as void*. It must be cast back to the type
// it was stored as: TClasse in the class lists, TModeleBulletin in tvModeleBulletin. A row of one
// kind read as the other would compile and then misbehave.
constexpr int kRoleObjet = Qt::UserRole;
// The box area of a list row, in pixels from its left edge.
constexpr int kZoneCoche = 17;

// Keys shared by the AddRoute calls of the constructor and the table in ChoisitRoute. A new
// operation needs a name here, a route there and an entry in that table.
const QString kRouteAjout = QStringLiteral("AjoutModele");
const QString kRouteModifPeriode = QStringLiteral("ModificationPeriode");
const QString kRouteSuppression = QStringLiteral("SuppressionModele");
const QString kRouteForme3 = QStringLiteral("SynchroForm3");
const QString kRouteRemplacement = QStringLiteral("ModificationAttribution");

// Windows colours are $BBGGRR.
QColor AttribCouleur(unsigned bgr)
{
    // The low byte is red and the third byte blue. 0xFFCCCC therefore gives red 204, green 204,
    // blue 255, a pale blue; read as the usual RRGGBB it would be pink.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

const QColor kAttribLectureSeule = AttribCouleur(0xFAFAFA);

QLabel *AttribTexte(const QString &texte, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    return l;
}

// The range starts as 0 to 1 because a QProgressBar whose minimum and maximum are both 0 shows a
// moving busy indicator instead of an empty bar.
QProgressBar *AttribBarre(const QString &nom, QWidget *parent)
{
    auto *b = new QProgressBar(parent);
    b->setObjectName(nom);
    b->setRange(0, 1);
    b->setValue(0);
    return b;
}

QTreeWidget *AttribListe(const QString &nom, const QStringList &colonnes, QWidget *parent)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(nom);
    l->setRootIsDecorated(false);
    l->setColumnCount(int(colonnes.size()));
    l->setHeaderLabels(colonnes);
    l->header()->resizeSection(0, 220);
    return l;
}

// The period grid of both period pages.
void PrepareGrillePeriodes(TStringGrid *g, bool modification)
{
    g->setFont(QFont(QStringLiteral("Tahoma"), 8));
    QPalette p = g->palette();
    p.setColor(QPalette::Highlight, AttribCouleur(0xCCFFFF));
    p.setColor(QPalette::HighlightedText, Qt::black);
    g->setPalette(p);
    // The columns are rebuilt from nothing so that their indexes are exactly 0 to 4 in the order
    // added below. RemplitGrillePeriodes, LignesGrille and the commit handler address them by
    // number, so a column moved or inserted here must be moved there too.
    g->clearColumns();
    // On the modification page the first three columns are narrowed: 182 becomes 126 and 100
    // becomes 69 once truncated to int. The two mark columns keep 60 pixels on both pages.
    const double reduction = modification ? 1.44 : 1.0;
    g->addColumn(QStringLiteral("PERIODE"), QStringLiteral("Périodes"), int(182 / reduction));
    g->addColumn(QStringLiteral("DEBUT"), QStringLiteral("Date de début"), int(100 / reduction));
    g->addColumn(QStringLiteral("FIN"), QStringLiteral("Date de fin"), int(100 / reduction));
    g->addColumn(QStringLiteral("COTE_MATIERE"), QStringLiteral("Cote Max Matière"), 60);
    g->addColumn(QStringLiteral("COTE_DISCIPLINE"), QStringLiteral("Cote Max Discipline"), 60);
    for (int c = 0; c < g->columnCount(); ++c) {
        g->setColumnTitleColour(c, AttribCouleur(0xFFCCCC));
        g->setColumnTitleForeground(c, AttribCouleur(0x800000));
        g->setColumnBold(c, false);
    }
    g->setColumnReadOnly(0, true);
    g->setColumnBackground(0, kAttribLectureSeule);
    g->setColumnAlignment(3, Qt::AlignCenter);
    g->setColumnAlignment(4, Qt::AlignCenter);
    g->horizontalHeader()->setFixedHeight(52);
    QFont titres = g->horizontalHeader()->font();
    titres.setBold(true);
    g->horizontalHeader()->setFont(titres);
}

// Writes one row per period in list order, so row r stands for lignes[r]. LignesGrille depends on
// this when it lays the cells back over a freshly read list.
void RemplitGrillePeriodes(TStringGrid *g, const QList<TLignePeriode> &lignes)
{
    g->beginUpdate();
    g->clearCells();
    g->setRowCount(int(lignes.size()));
    // Enabled without editable or selectable: the cell is drawn normally but cannot be typed into.
    const Qt::ItemFlags lecture = Qt::ItemIsEnabled;
    for (int r = 0; r < lignes.size(); ++r) {
        const TLignePeriode &l = lignes.at(r);
        g->setCellText(r, 0, l.Libelle);
        g->setCellText(r, 1, l.Debut);
        g->setCellText(r, 2, l.Fin);
        g->setCellText(r, 3, l.CoteMatiere);
        g->setCellText(r, 4, l.CoteDiscipline);
        g->setCellFlags(r, 0, lecture);
        // MatiereTB locks the subject maximum of this period and shades it. LignesGrille tests the
        // same flag and then ignores the cell's text, so the two tests must stay in step.
        if (l.MatiereTB) {
            g->setCellFlags(r, 3, lecture);
            g->setCellData(r, 3, Qt::BackgroundRole, kAttribLectureSeule);
        }
        // Being locked and being shaded are separate for the discipline maximum. With
        // DisciplineSaisie false and DisciplineTB false the cell refuses input yet keeps the
        // ordinary background; with DisciplineTB true it is shaded as well.
        if (!l.DisciplineSaisie) {
            g->setCellFlags(r, 4, lecture);
            if (l.DisciplineTB)
                g->setCellData(r, 4, Qt::BackgroundRole, kAttribLectureSeule);
        }
    }
    g->endUpdate();
}

// Collects the classes of the ticked rows in display order, or an empty list when no row is
// ticked. The pointers are borrowed from the rows and stay usable only as long as the school's
// classes do.
QList<TClasse *> ClassesCochees(const QTreeWidget *liste)
{
    QList<TClasse *> classes;
    for (int i = 0; i < liste->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = liste->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            classes << static_cast<TClasse *>(item->data(0, kRoleObjet).value<void *>());
    }
    return classes;
}

// A null row gives a null class. LstBulletinAModifierChange needs this, since currentItemChanged
// passes null when the list loses its current row.
TClasse *ClasseDeLigne(const QTreeWidgetItem *item)
{
    return item ? static_cast<TClasse *>(item->data(0, kRoleObjet).value<void *>()) : nullptr;
}

} // namespace

// Returns a reference so that callers can both set and test the hook. An empty std::function tests
// false, which FormShow uses to decide whether the WBE buttons appear. Being a function-local
// static, it is built on first use and does not depend on the initialisation order of other files.
std::function<void(QWidget *parent)> &ReferentielBulletinsWBE()
{
    static std::function<void(QWidget *)> hook;
    return hook;
}

// A missing setting and one made of blanks both come back as an empty string, which callers take
// as "no address configured".
QString AdresseReferentielBulletinsWBE()
{
    return QSettings().value(QStringLiteral("Deploiement/ReferentielBulletinsWBE")).toString().trimmed();
}

// When set, this function opens the address instead of QDesktopServices, and its result counts as
// the success of the opening: false brings up the warning.
std::function<bool(const QUrl &)> &OuvreurReferentielBulletinsWBE()
{
    static std::function<bool(const QUrl &)> ouvreur;
    return ouvreur;
}

// Sets or clears the hook according to the current setting. With no address the hook is emptied,
// so FormShow hides the buttons unless the dialog was given its own opener. An address added later
// makes the buttons appear only after this function has run again, although a changed address is
// picked up by an installed hook.
void InstallReferentielBulletinsWBE()
{
    if (AdresseReferentielBulletinsWBE().isEmpty()) {
        ReferentielBulletinsWBE() = nullptr;
        return;
    }
    ReferentielBulletinsWBE() = [](QWidget *) {
        // Read at each click: the workstation's setting may have changed since the start.
        const QString adresse = AdresseReferentielBulletinsWBE();
        if (adresse.isEmpty()) {
            ShowWarning(QStringLiteral("Aucune adresse du référentiel des bulletins WBE n'est réglée sur ce poste "
                                       "(réglage Deploiement/ReferentielBulletinsWBE)."));
            return;
        }
        // fromUserInput accepts what a person would type, such as a host name with no scheme. An
        // invalid result stops the && before either opener is called and leads to the same warning
        // as a failed opening.
        const QUrl url = QUrl::fromUserInput(adresse);
        const bool ouvert = url.isValid() && (OuvreurReferentielBulletinsWBE() ? OuvreurReferentielBulletinsWBE()(url)
                                                                               : QDesktopServices::openUrl(url));
        if (!ouvert)
            ShowWarning(QStringLiteral("Le référentiel des bulletins WBE n'a pas pu être ouvert : ") + adresse);
    };
}

// Builds all the pages, connections and routes once, without reading any school data; that waits
// for FormShow. Widgets are owned by their Qt parents. The routes come last because they use the
// Name of pages that must already exist.
TFrmAttributionBulletin::TFrmAttributionBulletin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAttributionBulletin"));
    setWindowTitle(QStringLiteral("Attribution des Bulletins"));
    resize(820, 600);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    wmWizard1 = new TWizardPages(this);
    wmWizard1->setObjectName(QStringLiteral("wmWizard1"));
    racine->addWidget(wmWizard1);

    // start
    wpStart = wmWizard1->AddPage(QStringLiteral("start"), QStringLiteral("Sélection d'une opération"),
                                 QStringLiteral("Choisissez l'action que vous désirez effectuer"));
    wpStart->setObjectName(QStringLiteral("wpStart"));
    {
        auto *l = new QVBoxLayout(wpStart);
        auto radio = [&](const QString &nom, const QString &texte) {
            auto *rb = new QRadioButton(texte, wpStart);
            rb->setObjectName(nom);
            l->addWidget(rb);
            return rb;
        };
        rbNewModele =
            radio(QStringLiteral("rbNewModele"),
                  QStringLiteral("Assigner un nouveau modèle de bulletin à une ou plusieurs grilles."));
        rbModifPeriode =
            radio(QStringLiteral("rbModifPeriode"),
                  QStringLiteral("Modifier la chronologie et/ou les cotes d'une ou plusieurs périodes"));
        rbSupprime = radio(
            QStringLiteral("rbSupprime"),
            QStringLiteral("Supprimer l'attribution d'un modèle de bulletin à une ou plusieurs grilles."));
        rbResynchForm3 = radio(QStringLiteral("rbResynchForm3"),
                               QStringLiteral("Resynchroniser les bulletins de Forme 3"));
        RadioButton1 =
            radio(QStringLiteral("RadioButton1"),
                  QStringLiteral("Remplacer un bulletin attribué à une ou plusieurs grille par un autre "
                                 "modèle."));
        l->addStretch();
        rbNewModele->setChecked(true);
        connect(rbNewModele, &QRadioButton::clicked, this, [this] { rbNewModeleClick(); });
        connect(rbModifPeriode, &QRadioButton::clicked, this, [this] { rbModifPeriodeClick(); });
        connect(rbSupprime, &QRadioButton::clicked, this, [this] { rbSupprimeClick(); });
        connect(rbResynchForm3, &QRadioButton::clicked, this, [this] { rbResynchForm3Click(); });
        connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    }
    wpStart->OnShow = [this](bool) { wpStartShow(); };

    // model
    wpModele =
        wmWizard1->AddPage(QStringLiteral("model"), QStringLiteral("Sélection d'un modèle de bulletins"),
                           QStringLiteral("Choisissez le modèle de bulletin que vous désirez attribuer aux "
                                          "classes"));
    wpModele->setObjectName(QStringLiteral("wpModele"));
    {
        auto *l = new QHBoxLayout(wpModele);
        auto *gauche = new QVBoxLayout;
        gauche->addWidget(new QLabel(QStringLiteral("Modèles de bulletin"), wpModele));
        tvModeleBulletin = new QTreeWidget(wpModele);
        tvModeleBulletin->setObjectName(QStringLiteral("tvModeleBulletin"));
        tvModeleBulletin->setHeaderHidden(true);
        tvModeleBulletin->setContextMenuPolicy(Qt::ActionsContextMenu);
        Changerdemodle1 = new QAction(QStringLiteral("&Mettre à jour le modèle"), tvModeleBulletin);
        Changerdemodle1->setObjectName(QStringLiteral("Changerdemodle1"));
        tvModeleBulletin->addAction(Changerdemodle1);
        gauche->addWidget(tvModeleBulletin);
        btnReferentielWBE = new QPushButton(QStringLiteral(" Référentiel WBE"), wpModele);
        btnReferentielWBE->setObjectName(QStringLiteral("btnReferentielWBE"));
        btnReferentielWBE->setToolTip(QStringLiteral("Référentiel des bulletins WBE"));
        gauche->addWidget(btnReferentielWBE);
        l->addLayout(gauche, 1);
        // Takes the two member pointers by reference and fills them, so one call creates a scroll
        // area and the page view inside it. The portrait and landscape areas sit side by side in
        // the layout, and ConstruitApercu keeps just one of them visible.
        auto apercu = [&](const QString &nom, QScrollArea *&zone, TReportPageView *&vue) {
            zone = new QScrollArea(wpModele);
            zone->setObjectName(QStringLiteral("sb") + nom);
            vue = new TReportPageView(zone);
            vue->setObjectName(QStringLiteral("fr") + nom);
            zone->setWidget(vue);
            l->addWidget(zone, 2);
        };
        apercu(QStringLiteral("PreviewPortrait"), sbApercuPortrait, frPreviewPortrait);
        apercu(QStringLiteral("PreviewPaysage"), sbApercuPaysage, frPreviewPaysage);
        sbApercuPaysage->hide();
        connect(tvModeleBulletin, &QTreeWidget::itemClicked, this, [this] { tvModeleBulletinClick(); });
        // itemChanged fires for changes made by the code as well as by the user, hence the m_coche
        // test. Ticking B while A is ticked enters tvModeleBulletinChecking(B), which unticks A
        // with m_coche set; without the guard that untick and the new tick would re-enter this
        // handler.
        connect(tvModeleBulletin, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
            if (m_coche)
                return;
            if (item->checkState(0) == Qt::Checked) {
                tvModeleBulletinChecking(item);
            } else if (item->data(0, kRoleObjet).value<void *>() == m_etat.ModeleChoisi) {
                // One model stays ticked: another tick replaces it.
                m_coche = true;
                item->setCheckState(0, Qt::Checked);
                m_coche = false;
            }
        });
        // Lets eventFilter see key releases, so that moving through the models with the keyboard
        // chooses them just as a click does.
        tvModeleBulletin->installEventFilter(this);
        connect(Changerdemodle1, &QAction::triggered, this, [this] { Changerdemodle1Click(); });
        connect(btnReferentielWBE, &QPushButton::clicked, this, [this] { btnReferentielWBEClick(); });
    }
    // Next follows m_etat.ModeleChoisi at each show, so a model chosen earlier still lets the user
    // go on. While the page is open, tvModeleBulletinChecking is what turns Next on.
    wpModele->OnShow = [this](bool) {
        wpModele->NextEnabled = m_etat.ModeleChoisi != nullptr;
        wmWizard1->UpdateButtons();
    };

    // periods
    wpPeriode =
        wmWizard1->AddPage(QStringLiteral("periods"), QStringLiteral("Personnalisation du bulletin"),
                           QStringLiteral("Cet écran vous permet de de fixer les dates de début et de fin de "
                                          "période ainsi que les cotes maximales pouvant être attribuées"));
    wpPeriode->setObjectName(QStringLiteral("wpPeriode"));
    {
        auto *l = new QVBoxLayout(wpPeriode);
        lblModelePeriode = new QLabel(wpPeriode);
        lblModelePeriode->setObjectName(QStringLiteral("lblModelePeriode"));
        l->addWidget(lblModelePeriode);
        grdPeriode = new TStringGrid(wpPeriode);
        grdPeriode->setObjectName(QStringLiteral("grdPeriode"));
        PrepareGrillePeriodes(grdPeriode, false);
        l->addWidget(grdPeriode);
    }
    wpPeriode->OnShow = [this](bool) { wpPeriodeShow(); };
    wpPeriode->OnCanHide = [this](bool) { return wpPeriodeCanHide(); };

    // grids
    const QString sousTitreGrilles = QStringLiteral(
        "Cet écran vous permet d'attribuer le modèle de bulletin précedemment défini à une classe.");
    wpBulletinClasse = wmWizard1->AddPage(QStringLiteral("grids"),
                                          QStringLiteral("Attribution des bulletins"), sousTitreGrilles);
    wpBulletinClasse->setObjectName(QStringLiteral("wpBulletinClasse"));
    {
        auto *l = new QVBoxLayout(wpBulletinClasse);
        l->addWidget(new QLabel(QStringLiteral("Liste des bulletins attribués"), wpBulletinClasse));
        lstBulletinClasse =
            AttribListe(QStringLiteral("lstBulletinClasse"),
                        {QStringLiteral("Grille"), QStringLiteral("Modèle Attribué")}, wpBulletinClasse);
        // Both objects are watched because Qt delivers mouse presses to a scroll area's viewport
        // but key presses to the widget itself. With just one filter, either the box area or the
        // space bar would stop ticking rows.
        lstBulletinClasse->viewport()->installEventFilter(this);
        lstBulletinClasse->installEventFilter(this);
        l->addWidget(lstBulletinClasse);
        btnReferentielWBE2 = new QPushButton(QStringLiteral(" Référentiel WBE"), wpBulletinClasse);
        btnReferentielWBE2->setObjectName(QStringLiteral("btnReferentielWBE2"));
        btnReferentielWBE2->setToolTip(QStringLiteral("Référentiel des bulletins WBE"));
        l->addWidget(btnReferentielWBE2, 0, Qt::AlignLeft);
        connect(btnReferentielWBE2, &QPushButton::clicked, this, [this] { btnReferentielWBEClick(); });
    }
    wpBulletinClasse->OnShow = [this](bool) { wpBulletinClasseShow(); };

    const QString confirmer = QStringLiteral("Appuyez sur le bouton terminer afin de confirmer vos choix.");
    const QString abandonner =
        QStringLiteral("Appuyez sur le bouton annuler afin d'abandonner les modifications effectuées.");

    // "Création des Bulletins"
    wpCreation =
        wmWizard1->AddPage(QStringLiteral("creation"), QStringLiteral("Création des Bulletins"),
                           QStringLiteral("Vous venez d'achever la définition d'un modèle de bulletin et son "
                                          "assignation à une ou plusieurs classes."));
    wpCreation->setObjectName(QStringLiteral("wpCreation"));
    wpCreation->NextEnabled = false;
    wpCreation->FinishVisible = true;
    {
        auto *l = new QVBoxLayout(wpCreation);
        l->addWidget(AttribTexte(confirmer, wpCreation));
        l->addWidget(AttribTexte(abandonner, wpCreation));
        lblAssignation = AttribTexte(QStringLiteral("Assignation des modèles aux classes:"), wpCreation);
        pbAssignation = AttribBarre(QStringLiteral("pbAssignation"), wpCreation);
        lblCreation = AttribTexte(QStringLiteral("Création des bulletins des élèves:"), wpCreation);
        pbCreation = AttribBarre(QStringLiteral("pbCreation"), wpCreation);
        lblSynchro = AttribTexte(QStringLiteral("Synchronisation:"), wpCreation);
        lblSynchro->setObjectName(QStringLiteral("lblSynchro"));
        pbSynchro = AttribBarre(QStringLiteral("pbSynchro"), wpCreation);
        // The bars stay hidden while the user is still choosing. wmWizard1Finish reveals those
        // that suit the route and the settings.
        for (QWidget *w : {static_cast<QWidget *>(lblAssignation), static_cast<QWidget *>(pbAssignation),
                           static_cast<QWidget *>(lblCreation), static_cast<QWidget *>(pbCreation),
                           static_cast<QWidget *>(lblSynchro), static_cast<QWidget *>(pbSynchro)}) {
            l->addWidget(w);
            w->hide();
        }
        pnlPlateforme = new QGroupBox(wpCreation);
        pnlPlateforme->setObjectName(QStringLiteral("pnlPlateforme"));
        auto *avertissement = new QVBoxLayout(pnlPlateforme);
        for (const QString &t :
             {QStringLiteral("Lumeval est activé à l'année scolaire précédente."),
              QStringLiteral("Les bulletins seront uniquement disponible dans Quio."),
              QStringLiteral("Veuillez contacter notre support afin d'effectuer le basculement "
                             "d'année.")})
            avertissement->addWidget(AttribTexte(t, pnlPlateforme));
        pnlPlateforme->hide();
        l->addWidget(pnlPlateforme);
        l->addStretch();
    }

    // period modification
    wpModifBulletin = wmWizard1->AddPage(QStringLiteral("modification"),
                                         QStringLiteral("Attribution des bulletins"), sousTitreGrilles);
    wpModifBulletin->setObjectName(QStringLiteral("wpModifBulletin"));
    {
        auto *l = new QVBoxLayout(wpModifBulletin);
        l->addWidget(new QLabel(QStringLiteral("Liste des bulletins attribués"), wpModifBulletin));
        LstBulletinAModifier =
            AttribListe(QStringLiteral("LstBulletinAModifier"),
                        {QStringLiteral("Grille"), QStringLiteral("Modèle Attribué")}, wpModifBulletin);
        l->addWidget(LstBulletinAModifier, 1);
        lblDefinition = new QLabel(wpModifBulletin);
        lblDefinition->setObjectName(QStringLiteral("lblDefinition"));
        l->addWidget(lblDefinition);
        grdPeriodeAModifier = new TStringGrid(wpModifBulletin);
        grdPeriodeAModifier->setObjectName(QStringLiteral("grdPeriodeAModifier"));
        PrepareGrillePeriodes(grdPeriodeAModifier, true);
        l->addWidget(grdPeriodeAModifier, 1);
        connect(LstBulletinAModifier, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *item) { LstBulletinAModifierChange(item); });
        // Applies each edit to the selected definition at once, unlike grdPeriode, whose cells are
        // applied together when its page is left. The whole grid is read, the typed text replaces
        // one cell, and the complete list goes through AppliquePeriodesDefinition, so a rule
        // spanning several periods sees them all. Returning false refuses the edit.
        grdPeriodeAModifier->setCommitHandler([this](int row, int column, QString &text) {
            QList<TLignePeriode> lignes = LignesGrille(grdPeriodeAModifier);
            if (row < 0 || row >= lignes.size())
                return false;
            TLignePeriode &l = lignes[row];
            // Indexed by grid column, so column 3 reaches CoteMatiere. The Libelle entry exists to
            // keep that numbering aligned; the test below turns column 0 away before the array is
            // used.
            QString *cellules[] = {&l.Libelle, &l.Debut, &l.Fin, &l.CoteMatiere, &l.CoteDiscipline};
            if (column < 1 || column > 4)
                return false;
            *cellules[column] = text;
            QString refus;
            if (!AppliquePeriodesDefinition(m_etat, m_definitionModif, lignes, refus)) {
                ShowWarning(refus);
                return false;
            }
            return true;
        });
    }
    wpModifBulletin->OnShow = [this](bool) { wpModifBulletinShow(); };

    // end
    wpFin = wmWizard1->AddPage(
        QStringLiteral("end"), QStringLiteral("Modification des informations relatives aux bulletins"),
        QStringLiteral("Vous venez de modifier les paramètres d'un ou de plusieurs bulletins."));
    wpFin->setObjectName(QStringLiteral("wpFin"));
    wpFin->NextEnabled = false;
    wpFin->FinishVisible = true;
    // Kept as a member because wmWizard1Finish later inserts the synchronisation label and bar
    // into this layout, just above the final stretch.
    m_corpsFin = new QVBoxLayout(wpFin);
    m_corpsFin->addWidget(AttribTexte(confirmer, wpFin));
    m_corpsFin->addWidget(AttribTexte(abandonner, wpFin));
    m_corpsFin->addStretch();

    // Forme 3
    wpForme3 = wmWizard1->AddPage(
        QStringLiteral("forme3"), QStringLiteral("Synchronisation des Bulletins de Forme 3"),
        QStringLiteral("Appuyez sur terminer pour recalculer les compétences seuils des "
                       "bulletins actuels."));
    wpForme3->setObjectName(QStringLiteral("wpForme3"));
    wpForme3->NextEnabled = false;
    wpForme3->FinishVisible = true;
    {
        auto *l = new QVBoxLayout(wpForme3);
        l->addWidget(AttribTexte(confirmer, wpForme3));
        l->addWidget(AttribTexte(
            QStringLiteral("Appuyez sur le bouton annuler afin d'abandonner la synchronisation."), wpForme3));
        lblAnalyse = AttribTexte(QStringLiteral("Analyse des classes:"), wpForme3);
        pbClasses = AttribBarre(QStringLiteral("pbClasses"), wpForme3);
        lblSynchroEleves = AttribTexte(QStringLiteral("Synchronisation des bulletins élèves:"), wpForme3);
        pbEleves = AttribBarre(QStringLiteral("pbEleves"), wpForme3);
        for (QWidget *w : {static_cast<QWidget *>(lblAnalyse), static_cast<QWidget *>(pbClasses),
                           static_cast<QWidget *>(lblSynchroEleves), static_cast<QWidget *>(pbEleves)})
            l->addWidget(w);
        l->addStretch();
    }

    // replacement
    wpRemplacement = wmWizard1->AddPage(
        QStringLiteral("replacement"), QStringLiteral("Remplacement d'un modèle de bulletin"),
        QStringLiteral("Cet écran vous permet de choisir les grilles pour lesquelles vous "
                       "souhaitez remplacer le modèle de bulletin choisi"));
    wpRemplacement->setObjectName(QStringLiteral("wpRemplacement"));
    {
        auto *l = new QVBoxLayout(wpRemplacement);
        l->addWidget(new QLabel(QStringLiteral("Liste des bulletins attribués"), wpRemplacement));
        lvChangementBulletinClasse = AttribListe(
            QStringLiteral("lvChangementBulletinClasse"),
            {QStringLiteral("Grille"), QStringLiteral("Modèle Actuel"), QStringLiteral("Nouveau modèle")},
            wpRemplacement);
        lvChangementBulletinClasse->viewport()->installEventFilter(this);
        lvChangementBulletinClasse->installEventFilter(this);
        l->addWidget(lvChangementBulletinClasse);
    }

    // Each list gives the order of the pages for one operation. Pages are shared between routes:
    // wpModele serves both adding and replacing, and wpBulletinClasse is an intermediate step when
    // adding but the last one when removing. A shared page must therefore set its buttons from
    // m_route when shown, as wpBulletinClasseShow does.
    wmWizard1->AddRoute(kRouteAjout, {wpStart->Name, wpModele->Name, wpPeriode->Name, wpBulletinClasse->Name,
                                      wpCreation->Name, wpForme3->Name, wpRemplacement->Name});
    wmWizard1->AddRoute(kRouteModifPeriode, {wpStart->Name, wpModifBulletin->Name, wpFin->Name});
    wmWizard1->AddRoute(kRouteSuppression, {wpStart->Name, wpBulletinClasse->Name});
    wmWizard1->AddRoute(kRouteForme3, {wpStart->Name, wpForme3->Name});
    wmWizard1->AddRoute(kRouteRemplacement,
                        {wpStart->Name, wpModele->Name, wpRemplacement->Name, wpFin->Name});
    wmWizard1->OnFinish = [this] { wmWizard1Finish(); };
    wmWizard1->OnCancel = [this] { wmWizard1Cancel(); };

    // A replaceable function, so the file can be supplied without a file dialog. An empty path
    // means the user cancelled, and Changerdemodle1Click then does nothing.
    ChoisitFichierModele = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Modèle de bulletin"));
    };
}

// Cancelling goes through reject alone, so this is where m_etat gets closed in that case. After a
// successful finish FormClose has already closed it, which means Ferme must accept being called
// twice.
TFrmAttributionBulletin::~TFrmAttributionBulletin()
{
    m_apercu.reset();
    m_etat.Ferme();
}

// Call this before ShowModal: FormShow reads both values to open m_etat and to choose which
// classes and models are listed. The school is kept as a plain pointer and must outlive the
// dialog's use of it.
void TFrmAttributionBulletin::InitForSchool(TEcole *ecole, bool fondamental)
{
    m_ecole = ecole;
    m_fondamental = fondamental;
}

// Loads the data before the dialog appears. The :: is needed to reach the global helper; without
// it the call would resolve to this method. Showing the dialog some other way would leave the
// lists empty and m_etat unopened.
int TFrmAttributionBulletin::ShowModal()
{
    FormShow();
    return ::ShowModal(*this);
}

void TFrmAttributionBulletin::FormShow()
{
    // The views were given a pointer to a page inside m_apercu, so freeing the report must be
    // followed at once by SetPage(nullptr), before any repaint can use the old page. FormClose and
    // ConstruitApercu keep the same pairing.
    m_apercu.reset();
    frPreviewPortrait->SetPage(nullptr, 1);
    frPreviewPaysage->SetPage(nullptr, 1);
    m_definitionModif = nullptr;
    // Zero means "not given" for the dialog's own year. The order is that year, then the school's,
    // then the global one: with AnneeScolaire at 0 and a school in 2024 the result is 2024, and
    // without a school it is GlobalParams.ANNEE.
    const int annee = AnneeScolaire ? AnneeScolaire : (m_ecole ? m_ecole->AnneeScolaire : GlobalParams.ANNEE);
    m_etat.Ouvre(m_ecole, annee, m_fondamental);
    // The buttons need TYPE_PO at 0 and at least one opener, either the dialog's own or the global
    // hook. btnReferentielWBEClick tries them in that same order.
    const bool wbe = GlobalParams.TYPE_PO == 0 && (OuvreReferentielWBE || ReferentielBulletinsWBE());
    btnReferentielWBE->setVisible(wbe);
    btnReferentielWBE2->setVisible(wbe);
    RemplitListes();
    rbResynchForm3->setVisible(GlobalParams.SRCINFELEV == QStringLiteral("Siel (spécialisé)"));
    pnlPlateforme->hide();
    if (VerifiePlateformeAttribution(m_etat) == 1)
        pnlPlateforme->show();
    // setChecked does not emit clicked, so the radio button's handler does not run here. The route
    // has to be chosen explicitly on the next line, or a reopened wizard would show the first
    // option while still following the previous route.
    rbNewModele->setChecked(true);
    ChoisitRoute(TRouteAttribution::AjoutModele);
    wmWizard1->ShowPage(wpStart->Name, true);
}

// Rebuilds the class lists and the model tree from m_etat, which must already be open. Without a
// school they simply stay empty. m_coche is held throughout because setting up a model row changes
// its check state, which would otherwise reach the itemChanged handler.
void TFrmAttributionBulletin::RemplitListes()
{
    m_coche = true;
    lstBulletinClasse->clear();
    lvChangementBulletinClasse->clear();
    tvModeleBulletin->clear();
    if (m_etat.Ecole) {
        const auto ligne = [this](QTreeWidget *liste, TClasse *c) {
            auto *item = new QTreeWidgetItem(liste);
            item->setText(0, TexteGrille(c));
            item->setText(1, LibelleModeleAttribue(m_etat, c));
            item->setData(0, kRoleObjet, QVariant::fromValue(static_cast<void *>(c)));
            item->setCheckState(0, Qt::Unchecked);
            // Ticked by the window alone (the box area or the space bar).
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        };
        // The two class lists are filtered differently: the replacement list always asks with
        // false, while the assignment list follows m_fondamental. They can therefore hold
        // different classes, and a row index in one says nothing about the other.
        for (TClasse *c : ClassesAvecGrille(*m_etat.Ecole, false))
            ligne(lvChangementBulletinClasse, c);
        for (TClasse *c : ClassesAvecGrille(*m_etat.Ecole, m_fondamental))
            ligne(lstBulletinClasse, c);
        for (TModeleBulletin *m : ModelesProposes(*m_etat.Modeles, m_fondamental)) {
            auto *item = new QTreeWidgetItem(tvModeleBulletin);
            item->setText(0, m->LIBELLE);
            item->setData(0, kRoleObjet, QVariant::fromValue(static_cast<void *>(m)));
            // Model rows, unlike class rows, can be ticked directly by the user; the itemChanged
            // handler then makes sure just one stays ticked.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    m_coche = false;
}

// Empties the widgets before closing m_etat because their rows point to its objects. Clearing
// LstBulletinAModifier can also fire currentItemChanged, whose handler looks up a definition in
// m_etat, so the state must still be open then. m_definitionModif is reset after the clearing for
// the same reason.
void TFrmAttributionBulletin::FormClose()
{
    m_apercu.reset();
    frPreviewPortrait->SetPage(nullptr, 1);
    frPreviewPaysage->SetPage(nullptr, 1);
    lstBulletinClasse->clear();
    lvChangementBulletinClasse->clear();
    LstBulletinAModifier->clear();
    tvModeleBulletin->clear();
    m_definitionModif = nullptr;
    m_etat.Ferme();
}

void TFrmAttributionBulletin::ChoisitRoute(TRouteAttribution route)
{
    m_route = route;
    // The table is indexed by the numeric value of the enum, so its entries must follow the order
    // of TRouteAttribution. A value added or moved there without changing this list would silently
    // select another route.
    static const QString noms[] = {kRouteAjout, kRouteModifPeriode, kRouteSuppression, kRouteForme3,
                                   kRouteRemplacement};
    wmWizard1->SetRoute(noms[int(route)]);
    wmWizard1->UpdateButtons();
}

// Coming back to the start drops the definitions prepared but not yet saved, since another
// operation may be chosen next. The assignment list is then unticked and its model column reread,
// because lstBulletinClasseCoche had written the pending model there. With nothing pending the
// rows are left as they are.
void TFrmAttributionBulletin::wpStartShow()
{
    if (m_etat.DefinitionsARemplir.isEmpty())
        return;
    OublieDefinitionsARemplir(m_etat);
    m_coche = true;
    for (int i = 0; i < lstBulletinClasse->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstBulletinClasse->topLevelItem(i);
        item->setCheckState(0, Qt::Unchecked);
        item->setText(1, LibelleModeleAttribue(m_etat, ClasseDeLigne(item)));
    }
    m_coche = false;
}

void TFrmAttributionBulletin::rbNewModeleClick()
{
    ChoisitRoute(TRouteAttribution::AjoutModele);
}

void TFrmAttributionBulletin::rbModifPeriodeClick()
{
    ChoisitRoute(TRouteAttribution::ModificationPeriode);
}

void TFrmAttributionBulletin::rbSupprimeClick()
{
    ChoisitRoute(TRouteAttribution::SuppressionModele);
}

void TFrmAttributionBulletin::rbResynchForm3Click()
{
    ChoisitRoute(TRouteAttribution::SynchroForm3);
}

void TFrmAttributionBulletin::RadioButton1Click()
{
    ChoisitRoute(TRouteAttribution::ModificationAttribution);
}

// A click anywhere on a row chooses its model, not just one on the box. The method works from the
// current row because eventFilter also calls it after a key release, when no clicked item exists.
void TFrmAttributionBulletin::tvModeleBulletinClick()
{
    if (QTreeWidgetItem *item = tvModeleBulletin->currentItem())
        tvModeleBulletinChecking(item);
}

// Makes one model the chosen one, however it was picked: by click, tick or keyboard. All boxes are
// set in a single pass with m_coche held, then the choice is recorded in m_etat and the preview is
// rebuilt.
void TFrmAttributionBulletin::tvModeleBulletinChecking(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_coche = true;
    for (int i = 0; i < tvModeleBulletin->topLevelItemCount(); ++i) {
        QTreeWidgetItem *autre = tvModeleBulletin->topLevelItem(i);
        autre->setCheckState(0, autre == item ? Qt::Checked : Qt::Unchecked);
    }
    m_coche = false;
    tvModeleBulletin->setCurrentItem(item);
    wpModele->NextEnabled = true;
    wmWizard1->UpdateButtons();
    auto *modele = static_cast<TModeleBulletin *>(item->data(0, kRoleObjet).value<void *>());
    // When ChoisitModele returns true, the ticks and the "Nouveau modèle" column of the
    // replacement list are cleared, since they were set for the model chosen before. When it
    // returns false, choosing the same row again costs the user none of those ticks.
    if (ChoisitModele(m_etat, modele)) {
        m_coche = true;
        for (int i = 0; i < lvChangementBulletinClasse->topLevelItemCount(); ++i) {
            QTreeWidgetItem *ligne = lvChangementBulletinClasse->topLevelItem(i);
            ligne->setText(2, QString());
            ligne->setCheckState(0, Qt::Unchecked);
        }
        m_coche = false;
    }
    ConstruitApercu();
}

// Rebuilds the preview of the chosen model. The old report is dropped first and m_apercu is filled
// only once the new one has loaded and prepared with at least one page, so no model, an empty
// layout or a failed load leaves both views blank.
void TFrmAttributionBulletin::ConstruitApercu()
{
    m_apercu.reset();
    frPreviewPortrait->SetPage(nullptr, 1);
    frPreviewPaysage->SetPage(nullptr, 1);
    TModeleBulletin *modele = m_etat.ModeleChoisi;
    if (!modele || modele->GetLayout().isEmpty())
        return;
    auto rapport = std::make_unique<TReport>(modele->LIBELLE);
    if (!rapport->LoadFromBytes(modele->GetLayout(), modele->LIBELLE))
        return;
    // One empty record for every dataset the layout prints.
    QStringList datasets;
    for (const TReportPageTemplate &page : rapport->Template().pages)
        for (const TReportBand &bande : page.bands)
            if (!bande.dataset.isEmpty() && !datasets.contains(bande.dataset))
                datasets << bande.dataset;
    for (const QString &nom : std::as_const(datasets))
        rapport->AddDataset(nom).SetRecordCount(1);
    // No pupil is involved: each value the layout asks for comes from ValeurApercu, given only its
    // name. The next handler empties the text of objects whose name starts with "CheckBox" in any
    // case, so that boxes appear unticked.
    rapport->OnGetValue = [](const QString &nom, TReportValue &valeur) { valeur.Set(ValeurApercu(nom)); };
    rapport->OnEnterRect = [](TReportView &vue) {
        if (vue.name.startsWith(QLatin1String("CheckBox"), Qt::CaseInsensitive))
            vue.text.clear();
    };
    if (!rapport->Prepare() || rapport->Pages().empty())
        return;
    // The first page's orientation decides for the whole report, which is enough because the
    // preview shows the first prepared page alone.
    const bool paysage = !rapport->Template().pages.isEmpty() &&
                         rapport->Template().pages.first().orientation == QPageLayout::Landscape;
    // Ownership moves to the member before a page address is handed out, so the page lives as long
    // as the view shows it. Moving the unique_ptr does not move the report, and the pages keep
    // their addresses.
    m_apercu = std::move(rapport);
    TReportPageView *vue = paysage ? frPreviewPaysage : frPreviewPortrait;
    vue->SetPage(&m_apercu->Pages().front(), 0.5);
    sbApercuPortrait->setVisible(!paysage);
    sbApercuPaysage->setVisible(paysage);
}

// Replaces the chosen model's layout with the content of a file. The template is parsed into `lu`
// purely as a check; what gets stored is the file's raw bytes, read separately, so the file must
// pass both readings. The preview is then rebuilt from the new layout.
void TFrmAttributionBulletin::Changerdemodle1Click()
{
    TModeleBulletin *modele = m_etat.ModeleChoisi;
    if (!modele || !ChoisitFichierModele)
        return;
    const QString chemin = ChoisitFichierModele();
    if (chemin.isEmpty())
        return;
    // An unreadable template never replaces the model's layout.
    TReportTemplate lu;
    QString erreur;
    if (!ReadReportTemplateFile(chemin, lu, &erreur)) {
        ShowError(erreur);
        return;
    }
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Le fichier « ") + chemin + QStringLiteral(" » ne peut pas être ouvert."));
        return;
    }
    modele->SetLayout(fichier.readAll());
    m_etat.Modeles->Modifie(modele);
    ConstruitApercu();
}

// Reads a grid back as period rows. The list starts from the model or the definition, then takes
// over the dates and whichever marks may be typed, so labels and locked marks keep their source
// value whatever the cell displays. With MatiereTB true, for instance, the text of column 3 is
// ignored. Rows beyond the shorter of list and grid are left as read.
QList<TLignePeriode> TFrmAttributionBulletin::LignesGrille(const TStringGrid *grille) const
{
    QList<TLignePeriode> lignes;
    if (grille == grdPeriode)
        lignes = LignesPeriodesModele(m_etat.ModeleChoisi);
    else
        lignes = LignesPeriodesDefinition(m_definitionModif);
    for (int r = 0; r < lignes.size() && r < grille->rowCount(); ++r) {
        TLignePeriode &l = lignes[r];
        l.Debut = grille->cellText(r, 1);
        l.Fin = grille->cellText(r, 2);
        if (!l.MatiereTB)
            l.CoteMatiere = grille->cellText(r, 3);
        if (l.DisciplineSaisie)
            l.CoteDiscipline = grille->cellText(r, 4);
    }
    return lignes;
}

void TFrmAttributionBulletin::wpPeriodeShow()
{
    // Runs before the grid is filled because the rows below are read from the chosen model, which
    // this call prepares for the year.
    PreparePeriodesModele(m_etat, GlobalParams.ANNEE ? GlobalParams.ANNEE : m_etat.Ecole->AnneeScolaire);
    lblModelePeriode->setText(m_etat.ModeleChoisi ? m_etat.ModeleChoisi->LIBELLE : QString());
    RemplitGrillePeriodes(grdPeriode, LignesPeriodesModele(m_etat.ModeleChoisi));
}

// The grid's content reaches the model only here, when the page is about to be left. A refused
// value shows its reason and returns false, so the user can correct the cells.
bool TFrmAttributionBulletin::wpPeriodeCanHide()
{
    QString refus;
    if (!AppliquePeriodesModele(m_etat, m_etat.ModeleChoisi, LignesGrille(grdPeriode), refus)) {
        ShowWarning(refus);
        return false;
    }
    return true;
}

// The same page ends the removal route but is one step of the adding route, so Finish and Next are
// swapped each time it is shown. Values set once in the constructor would be wrong for one of the
// two.
void TFrmAttributionBulletin::wpBulletinClasseShow()
{
    const bool suppression = m_route == TRouteAttribution::SuppressionModele;
    wpBulletinClasse->FinishVisible = suppression;
    wpBulletinClasse->NextEnabled = !suppression;
    wmWizard1->UpdateButtons();
}

// Sets the tick and does not toggle it. When removing, the tick is all that is recorded, and
// ClassesCochees reads it at the end. When adding, CocheGrilleAjout also prepares a definition in
// m_etat, and the row shows that definition's model before anything is saved.
void TFrmAttributionBulletin::lstBulletinClasseCoche(QTreeWidgetItem *item)
{
    if (!item)
        return;
    item->setCheckState(0, Qt::Checked);
    if (m_route != TRouteAttribution::AjoutModele)
        return;
    if (const TClasseBulletin *d = CocheGrilleAjout(m_etat, ClasseDeLigne(item)); d && d->Modele)
        item->setText(1, d->Modele->LIBELLE);
}

void TFrmAttributionBulletin::lvChangementBulletinClasseCoche(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (!m_etat.ModeleChoisi) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un modèle de bulletin"));
        return;
    }
    // The row is ticked before the check and unticked if CocheGrilleRemplacement refuses, so it
    // remains ticked only for a class that can take the new model. The third column is filled just
    // where m_etat holds a definition for the class.
    item->setCheckState(0, Qt::Checked);
    QString message;
    if (!CocheGrilleRemplacement(m_etat, ClasseDeLigne(item), message)) {
        ShowWarning(message);
        item->setCheckState(0, Qt::Unchecked);
        return;
    }
    if (DefinitionDe(m_etat, ClasseDeLigne(item)))
        item->setText(2, m_etat.ModeleChoisi->LIBELLE);
}

// Copies the rows of lstBulletinClasse, labels and class pointers included, so both lists name the
// same model for a class. No check state is set, hence no boxes: here a row is selected, not
// ticked. Label and grid are emptied because no definition is selected yet.
void TFrmAttributionBulletin::wpModifBulletinShow()
{
    LstBulletinAModifier->clear();
    for (int i = 0; i < lstBulletinClasse->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *source = lstBulletinClasse->topLevelItem(i);
        auto *item = new QTreeWidgetItem(LstBulletinAModifier);
        item->setText(0, source->text(0));
        item->setText(1, source->text(1));
        item->setData(0, kRoleObjet, source->data(0, kRoleObjet));
    }
    m_definitionModif = nullptr;
    lblDefinition->clear();
    grdPeriodeAModifier->setRowCount(0);
}

// Makes the selected class's definition the one being edited. m_definitionModif must be set before
// the grid is filled, since LignesGrille and the commit handler work on it. With no row selected
// the label is empty.
void TFrmAttributionBulletin::LstBulletinAModifierChange(QTreeWidgetItem *item)
{
    m_definitionModif = DefinitionDe(m_etat, ClasseDeLigne(item));
    lblDefinition->setText(m_definitionModif && m_definitionModif->Modele ? m_definitionModif->Modele->LIBELLE
                                                                          : QString());
    RemplitGrillePeriodes(grdPeriodeAModifier, LignesPeriodesDefinition(m_definitionModif));
}

void TFrmAttributionBulletin::btnReferentielWBEClick()
{
    if (OuvreReferentielWBE)
        OuvreReferentielWBE();
    else if (ReferentielBulletinsWBE())
        ReferentielBulletinsWBE()(this);
}

// Ticks class rows from the mouse or the space bar, because their flags do not let Qt do it. It
// first finds which of the two lists the event belongs to; `liste` stays null for other objects,
// and the tick helper is called only when it is set.
bool TFrmAttributionBulletin::eventFilter(QObject *watched, QEvent *event)
{
    QTreeWidget *liste = nullptr;
    for (QTreeWidget *l : {lstBulletinClasse, lvChangementBulletinClasse})
        if (watched == l || watched == l->viewport())
            liste = l;
    const auto coche = [this, liste](QTreeWidgetItem *item) {
        if (liste == lstBulletinClasse)
            lstBulletinClasseCoche(item);
        else
            lvChangementBulletinClasseCoche(item);
    };
    if (liste && watched == liste->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        QTreeWidgetItem *item = liste->itemAt(pos);
        // The distance is measured from the row's own left edge, so horizontal scrolling does not
        // shift the box. Offsets up to 16 count as the box; at 17 the press goes on to the tree as
        // a normal selection. A press in the box is consumed, which is why the row is made current
        // by hand.
        if (item && pos.x() - liste->visualItemRect(item).left() < kZoneCoche) {
            liste->setCurrentItem(item);
            coche(item);
            return true;
        }
    } else if (liste && watched == liste && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        // There may be no current row; both tick methods accept null and do nothing. The key is
        // consumed either way, so the tree never handles the space itself.
        coche(liste->currentItem());
        return true;
    } else if (watched == tvModeleBulletin && event->type() == QEvent::KeyRelease) {
        // Uses the release rather than the press because by then the tree has moved its current
        // row, and that is the row to choose. The event still goes on to the base class.
        tvModeleBulletinClick();
    }
    return QDialog::eventFilter(watched, event);
}

// Blocks the four wizard buttons during the final work. Releasing enables all of them for a
// moment, then UpdateButtons restores what the current page allows; without that call, Next would
// be left enabled on a last page.
void TFrmAttributionBulletin::SetOccupe(bool occupe)
{
    m_occupe = occupe;
    for (QPushButton *b :
         {wmWizard1->btnPrecedent, wmWizard1->btnSuivant, wmWizard1->btnAnnuler, wmWizard1->btnTerminer})
        b->setEnabled(!occupe);
    if (!occupe)
        wmWizard1->UpdateButtons();
}

// Carries out the chosen operation: confirmation, progress bars, TermineAttribution, then the
// outcome. It returns at once while a run is in progress or when no school is open. The dialog
// closes only on the last path; a declined question, an exception or a failed exchange leaves it
// open.
void TFrmAttributionBulletin::wmWizard1Finish()
{
    if (m_occupe || !m_etat.Ecole)
        return;
    QList<TClasse *> cochees;
    if (m_route == TRouteAttribution::SuppressionModele) {
        cochees = ClassesCochees(lstBulletinClasse);
        // The question comes before anything, the platform's exchange too.
        if (!cochees.isEmpty() &&
            !AskConfirmation(
                QStringLiteral("Confirmez vous la suppression de l'attribution de ce modèle aux grilles "
                               "selectionnées ?") +
                CRLF + CRLF +
                QStringLiteral("ATTENTION : TOUTES LES COTES attribuées aux élèves seront DÉFINITIVEMENT "
                               "SUPPRIMÉES")))
            return;
    }
    lblSynchro->hide();
    pbSynchro->hide();
    if (m_route == TRouteAttribution::ModificationPeriode ||
        m_route == TRouteAttribution::ModificationAttribution) {
        // Moves the label and bar from wpCreation to the final page, since these two routes end on
        // wpFin. Index count() - 1 is the place just before the stretch: on a first run the layout
        // holds three items, so the label goes in at 2 and, with four items, the bar at 3.
        m_corpsFin->insertWidget(m_corpsFin->count() - 1, lblSynchro);
        m_corpsFin->insertWidget(m_corpsFin->count() - 1, pbSynchro);
    }
    // The synchronisation bar appears only if the web version is on, has an address and the wizard
    // is not in fondamental mode. This affects the display alone; TermineAttribution is called in
    // the same way regardless.
    if (GlobalParams.WEB_VERS == 1 && !GlobalParams.WEB_URL.trimmed().isEmpty() && !m_fondamental) {
        lblSynchro->show();
        pbSynchro->show();
    }
    if (m_route == TRouteAttribution::AjoutModele)
        for (QWidget *w : {static_cast<QWidget *>(lblAssignation), static_cast<QWidget *>(pbAssignation),
                           static_cast<QWidget *>(lblCreation), static_cast<QWidget *>(pbCreation)})
            w->show();
    // Builds the callback that drives one bar. The maximum is raised to at least 1 and the
    // position capped to it: 5 of 3 shows as full, and 0 of 0 gives an empty bar rather than the
    // busy animation.
    const auto barre = [](QProgressBar *b) {
        return [b](int position, int maximum) {
            b->setRange(0, std::max(maximum, 1));
            b->setValue(std::min(position, std::max(maximum, 1)));
            b->repaint();
            // Lets Qt repaint and handle its other events during a long run, while leaving mouse
            // and keyboard events queued. Together with m_occupe and the disabled buttons, this
            // keeps a second finish from starting inside the first.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    };
    TProgressionAttribution progression;
    // The Forme 3 route ends on its own page with its own two bars. The other routes get those of
    // wpCreation, which are shown only when adding.
    const bool forme3 = m_route == TRouteAttribution::SynchroForm3;
    progression.Premiere = barre(forme3 ? pbClasses : pbAssignation);
    progression.Seconde = barre(forme3 ? pbEleves : pbCreation);
    progression.Synchronisation = barre(pbSynchro);
    SetOccupe(true);
    TResultatAttribution resultat;
    // An exception gives the buttons back before its message is shown. m_etat and the lists are
    // not reset, so the user stays on the same page with the same choices.
    try {
        resultat = TermineAttribution(m_etat, m_route, cochees, progression);
    } catch (const Exception &e) {
        SetOccupe(false);
        ShowError(e.Message());
        return;
    }
    SetOccupe(false);
    const QString message = resultat.Message();
    if (resultat.EchangeEchoue) {
        // Nothing was written: the choices stay for another try.
        ShowError(message);
        return;
    }
    // Any other message is a warning that comes with a completed run, so the dialog still closes
    // as accepted.
    if (!message.isEmpty())
        ShowWarning(message);
    // The lists and m_etat are released before accept, so the caller must rely on the dialog's
    // result and not on its state.
    FormClose();
    accept();
}

void TFrmAttributionBulletin::wmWizard1Cancel()
{
    reject();
}

// Runs the wizard for the main window's school. It lives on the stack, so its state is closed when
// this function returns. Without a school the year is passed as 0, which FormShow takes as "not
// given".
void btnAttributionsBulletinsClick(TFrmMain &main)
{
    TFrmAttributionBulletin wizard(&main);
    wizard.InitForSchool(main.Ecole(), main.ModeFondamental());
    wizard.AnneeScolaire = main.Ecole() ? main.Ecole()->AnneeScolaire : 0;
    if (ReferentielBulletinsWBE()) {
        // The opener set here hands the hook the main window as parent; without it the dialog
        // would call the hook with itself. Capturing the pointer is sound because the wizard ends
        // before `main` does.
        TFrmMain *fenetre = &main;
        wizard.OuvreReferentielWBE = [fenetre] { ReferentielBulletinsWBE()(fenetre); };
    }
    const int resultat = wizard.ShowModal();
    // Marks the assignments as changed only for an accepted run, so cancelling leaves the flag as
    // it was.
    if (resultat == QDialog::Accepted)
        main.AttributionsModifiees = true;
}

void RegisterAttributionBulletinCommand()
{
    TModuleCommand command;
    // The module number is the position of "Bulletins" in ModulesDroits, looked up by name so that
    // it follows the list if its order changes. The text must match an entry exactly; indexOf
    // gives -1 otherwise.
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    command.ObjectName = QStringLiteral("btnAttributionsBulletins");
    command.Caption = QStringLiteral("Attribution des Bulletins");
    command.Action = [](TFrmMain &main) { btnAttributionsBulletinsClick(main); };
    RegisterModuleCommand(std::move(command));
}
