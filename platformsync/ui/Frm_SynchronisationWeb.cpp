/*
 * Builds the dialog that drives TSynchronisationWeb and mirrors its progress, plus the two ways of
 * opening it. Initialise makes the engine, then the logic on top of it, and plugs the logic's
 * callbacks into the labels, bar, list and message boxes; until then both buttons are disabled and
 * Run returns false. A click goes through Run to the logic, which reports back through those
 * callbacks. Run and the points file import share m_enCours, so that neither starts once the other
 * has set it. The engine must outlive the logic, which fixes the order of each release.
 */
#include "platformsync/ui/Frm_SynchronisationWeb.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "platformsync/BulletinsWeb.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "platformsync/SynchronisationWeb.h"
#include "platformsync/ui/InstallPlatformSync.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The unfolded height doubles as the state: btnInfoClick compares height() with it and keeps no
// flag. A window dragged to 400 therefore counts as folded, and the next click takes it to 535.
constexpr int kFswHauteurDepliee = 535;
constexpr int kFswHauteurRepliee = 247;
// The glyphs the symbol font drew: down to unfold, up to fold.
const QString kFswFlecheBas = QStringLiteral("\u25BC");
const QString kFswFlecheHaut = QStringLiteral("\u25B2");

// Handles pending events on the spot. Clicks get through as well as paints, so a button can fire
// in the middle of a run; m_enCours is what stops a second one.
void FswTraite()
{
    QCoreApplication::processEvents();
}

// The parent owns the label. An object name is given only to the labels whose text changes later;
// a null nom leaves the label unnamed.
QLabel *FswLabel(const QString &texte, QWidget *parent, const char *nom = nullptr)
{
    auto *l = new QLabel(texte, parent);
    if (nom)
        l->setObjectName(QString::fromLatin1(nom));
    return l;
}

} // namespace

TFrmSynchronisationWeb::TFrmSynchronisationWeb(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSynchronisationWeb"));
    // Kept apart from the caption because showEvent rebuilds the caption from it; adding to
    // windowTitle() instead would stack one more address at each show.
    m_titreDesign = QStringLiteral("Synchronisation Quio <-> Lumeval");
    setWindowTitle(m_titreDesign);
    auto *racine = new QVBoxLayout(this);

    PanBouton = new QFrame(this);
    PanBouton->setObjectName(QStringLiteral("PanBouton"));
    auto *boutons = new QHBoxLayout(PanBouton);
    boutons->setContentsMargins(0, 0, 0, 0);
    btnSynchroBulletin =
        new QPushButton(QStringLiteral("Synchroniser les bulletins entre Quio et  \"Lumeval\""), PanBouton);
    btnSynchroBulletin->setObjectName(QStringLiteral("btnSynchroBulletin"));
    btnSynchroParam =
        new QPushButton(QStringLiteral("Envoyer les paramètres d'Quio vers \"Lumeval\""), PanBouton);
    btnSynchroParam->setObjectName(QStringLiteral("btnSynchroParam"));
    QFont gras = btnSynchroBulletin->font();
    gras.setBold(true);
    // Both start disabled, since there is no logic to run yet; Initialise then enables exactly one
    // of them.
    for (QPushButton *b : {btnSynchroBulletin, btnSynchroParam}) {
        b->setMinimumHeight(48);
        b->setFont(gras);
        b->setEnabled(false);
        boutons->addWidget(b, 1);
    }
    PopupParam = new QMenu(this);
    Intgrerunfichierdepoints1 = PopupParam->addAction(QStringLiteral("Intégrer un fichier de points"));
    Intgrerunfichierdepoints1->setObjectName(QStringLiteral("Intgrerunfichierdepoints1"));
    btnSynchroParam->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the point in the button's own coordinates while popup() wants a screen
    // position, hence mapToGlobal.
    connect(btnSynchroParam, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupParam->popup(btnSynchroParam->mapToGlobal(p)); });
    connect(btnSynchroBulletin, &QPushButton::clicked, this,
            &TFrmSynchronisationWeb::btnSynchroBulletinClick);
    connect(btnSynchroParam, &QPushButton::clicked, this, &TFrmSynchronisationWeb::btnSynchroParamClick);
    connect(Intgrerunfichierdepoints1, &QAction::triggered, this,
            &TFrmSynchronisationWeb::Intgrerunfichierdepoints1Click);
    racine->addWidget(PanBouton);

    PanTraitement = new QFrame(this);
    PanTraitement->setObjectName(QStringLiteral("PanTraitement"));
    auto *traitement = new QHBoxLayout(PanTraitement);
    traitement->setContentsMargins(0, 0, 0, 0);

    PanProgression = new QFrame(PanTraitement);
    PanProgression->setObjectName(QStringLiteral("PanProgression"));
    auto *prog = new QVBoxLayout(PanProgression);
    prog->setContentsMargins(0, 0, 0, 0);
    auto *ligne1 = new QHBoxLayout;
    ligne1->addWidget(FswLabel(QStringLiteral("Procédure en cours :"), PanProgression));
    lblOperationEnCours = FswLabel(QString(), PanProgression, "lblOperationEnCours");
    ligne1->addWidget(lblOperationEnCours, 1);
    lblDetailProgression = FswLabel(QString(), PanProgression, "lblDetailProgression");
    lblDetailProgression->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ligne1->addWidget(lblDetailProgression, 1);
    prog->addLayout(ligne1);
    auto *ligne2 = new QHBoxLayout;
    ligne2->addWidget(FswLabel(QStringLiteral("Traitement en cours :"), PanProgression));
    prgbarEleve = new QProgressBar(PanProgression);
    prgbarEleve->setObjectName(QStringLiteral("prgbarEleve"));
    prgbarEleve->setRange(0, 100);
    prgbarEleve->setValue(0);
    ligne2->addWidget(prgbarEleve, 1);
    auto *bloc = new QVBoxLayout;
    bloc->addWidget(FswLabel(QStringLiteral("Progression"), PanProgression));
    lblProgression = FswLabel(QStringLiteral("0 %"), PanProgression, "lblProgression");
    lblProgression->setFont(gras);
    bloc->addWidget(lblProgression);
    ligne2->addLayout(bloc);
    prog->addLayout(ligne2);
    traitement->addWidget(PanProgression, 1);

    PanResultat = new QFrame(PanTraitement);
    PanResultat->setObjectName(QStringLiteral("PanResultat"));
    auto *resultat = new QVBoxLayout(PanResultat);
    resultat->setContentsMargins(0, 0, 0, 0);
    resultat->addWidget(FswLabel(QStringLiteral("Résultat :"), PanResultat));
    auto *recues = new QHBoxLayout;
    recues->addWidget(
        FswLabel(QStringLiteral("Nombre d'informations reçues depuis \"Lumeval\" :"), PanResultat));
    lblTotCoteWebversQuio = FswLabel(QStringLiteral("0"), PanResultat, "lblTotCoteWebversQuio");
    lblTotCoteWebversQuio->setFont(gras);
    recues->addWidget(lblTotCoteWebversQuio, 1);
    resultat->addLayout(recues);
    // Hidden on its own account, so showing PanResultat does not bring it up. OnResultat still
    // fills it in.
    lblTotCoteQuioVersWeb = FswLabel(QStringLiteral("0"), PanResultat, "lblTotCoteQuioVersWeb");
    lblTotCoteQuioVersWeb->hide();
    resultat->addWidget(lblTotCoteQuioVersWeb);
    PanResultat->hide();
    traitement->addWidget(PanResultat, 1);

    btnInfo = new QToolButton(PanTraitement);
    btnInfo->setObjectName(QStringLiteral("btnInfo"));
    btnInfo->setAutoRaise(true);
    btnInfo->setText(kFswFlecheBas);
    connect(btnInfo, &QToolButton::clicked, this, &TFrmSynchronisationWeb::btnInfoClick);
    traitement->addWidget(btnInfo, 0, Qt::AlignBottom);
    // btnInfo sits inside this panel, so the fold arrow can be reached only once a run or a file
    // import has shown the panel.
    PanTraitement->hide();
    racine->addWidget(PanTraitement);

    racine->addWidget(FswLabel(QStringLiteral("Informations reçues depuis Lumeval :"), this));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("Classe"), QStringLiteral("Eleves"),
                                QStringLiteral("Matieres"), QStringLiteral("Cote"), QStringLiteral("Cp."),
                                QStringLiteral("Remarques"), QStringLiteral("Conseil de classe")});
    // One width for each of the seven headers above. Headers, widths and loop bound change
    // together, and AjouteLigne fills the columns in the same order: Classe first, then
    // SousElements.
    const int largeurs[] = {100, 150, 140, 35, 35, 310, 400};
    for (int c = 0; c < 7; ++c)
        ListView1->setColumnWidth(c, largeurs[c]);
    racine->addWidget(ListView1, 1);

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setDefaultSuffix(QStringLiteral("xml"));
    OpenDialog1->setNameFilter(QStringLiteral("*.xml"));
    OpenDialog1->selectFile(QStringLiteral("*.xml"));

    resize(760, kFswHauteurRepliee);
}

// Defined here because the header only forward declares the two owned types, and unique_ptr needs
// the complete types to delete them.
TFrmSynchronisationWeb::~TFrmSynchronisationWeb()
{
    // The logic holds the engine by reference: it goes first.
    m_web.reset();
    m_moteur.reset();
}

void TFrmSynchronisationWeb::showEvent(QShowEvent *event)
{
    // The address is read at each show, so a changed WEB_URL appears the next time the window is
    // shown.
    setWindowTitle(m_titreDesign + QStringLiteral(" (") + GlobalParams.WEB_URL + QStringLiteral(")"));
    QDialog::showEvent(event);
}

// Can be called again: the previous logic and engine are replaced. parametresPermis decides which
// single button is usable: true gives the parameters button, false the report cards one.
void TFrmSynchronisationWeb::Initialise(TEcole *ecole, TEleve *eleveConserve, bool parametresPermis)
{
    // The old logic goes before the next line destroys the engine it refers to.
    m_web.reset();
    // An empty FabriqueMoteur tests false and leaves the choice to CreeMoteurFenetre. A
    // replacement must be set before Initialise, the only place that consults it.
    m_moteur = FabriqueMoteur ? FabriqueMoteur(this) : CreeMoteurFenetre(this);
    m_moteur->InitParam(ecole, 1);
    m_web = std::make_unique<TSynchronisationWeb>(m_moteur.get());
    TSynchronisationWeb &w = *m_web;
    w.OnTraiteMessages = FswTraite;
    // setText only schedules a paint; repaint draws the label at once, so the text is visible even
    // when the step that follows does not return to the event loop.
    w.OnOperation = [this](const QString &texte) {
        lblOperationEnCours->setText(texte);
        lblOperationEnCours->repaint();
    };
    w.OnDetail = [this](const QString &texte) {
        lblDetailProgression->setText(texte);
        lblDetailProgression->repaint();
    };
    // The maximum is set first because QProgressBar ignores a value outside its range. Position 12
    // of 10 is shown as 10; a maximum of -1 becomes 0, which forces the position to 0 and makes Qt
    // show a busy bar.
    w.OnBarre = [this](int position, int maximum) {
        prgbarEleve->setMaximum(std::max(maximum, 0));
        prgbarEleve->setValue(std::clamp(position, 0, std::max(maximum, 0)));
    };
    w.OnPourcentage = [this](const QString &texte) {
        lblProgression->setText(texte);
        lblProgression->repaint();
    };
    w.OnErreur = [](const QString &message) { ShowError(message); };
    w.OnAvertissement = [](const QString &message) { ShowWarning(message); };
    w.OnInformation = [](const QString &message) { ShowInfo(message); };
    w.OnLigne = [this](const TLigneBulletinWeb &ligne) { AjouteLigne(ligne); };
    w.OnViderListe = [this] { ListView1->clear(); };
    // Undoes what OnResultat left from the previous run: the counters give way to the progress
    // panel and the old rows go.
    w.OnDebut = [this] {
        PanResultat->hide();
        PanProgression->show();
        ListView1->clear();
        PanTraitement->show();
        PanTraitement->repaint();
    };
    // Takes both counts as they stand at the time of the call, so the logic has to call this after
    // its last change to them.
    w.OnResultat = [this] {
        lblTotCoteWebversQuio->setText(QString::number(m_web->NbCotesRecues));
        lblTotCoteQuioVersWeb->setText(QString::number(m_web->NbCotesEnvoyees));
        PanProgression->hide();
        PanResultat->show();
    };
    w.OnTerminee = [] {
        TWindowMessage message(MSG_SYNCHRONISATION_TERMINEE);
        SendToAllWindows(message);
    };
    // Comes after the callbacks are plugged in, so that anything reported during it already
    // reaches the window.
    w.Initialise(ecole, eleveConserve, parametresPermis);
    btnSynchroParam->setEnabled(parametresPermis);
    btnSynchroBulletin->setEnabled(!parametresPermis);
}

// The state is stored as a number in the first column as well as drawn, so it can be read back
// from the row. A state outside the image list gives a row without icon: with 20 images, 0 to 19
// have one. The tree takes ownership of the item.
void TFrmSynchronisationWeb::AjouteLigne(const TLigneBulletinWeb &ligne)
{
    auto *item = new QTreeWidgetItem(QStringList{ligne.Classe} + ligne.SousElements);
    item->setData(0, Qt::UserRole, ligne.Etat);
    const QList<QIcon> &images = imgQuio16();
    if (ligne.Etat >= 0 && ligne.Etat < images.size())
        item->setIcon(0, images.at(ligne.Etat));
    ListView1->addTopLevelItem(item);
}

// Returns false without starting anything when there is no logic or when an operation is under
// way; otherwise the result is the logic's own.
bool TFrmSynchronisationWeb::Run(int operation)
{
    if (!m_web || m_enCours)
        return false;
    m_enCours = true;
    // Its destructor runs after the result is computed, and also when the logic raises. Without it
    // an exception would leave m_enCours set and every later run refused. The bar is filled
    // whatever the result.
    struct TFin
    {
        TFrmSynchronisationWeb *f;
        ~TFin()
        {
            f->prgbarEleve->setValue(f->prgbarEleve->maximum());
            f->m_enCours = false;
        }
    } fin{this};
    return m_web->Run(operation);
}

// To be called between operations: during one it would destroy the logic whose method is still on
// the stack. Afterwards Run, SyncBulletinModels and the import do nothing, and Web() is null. Rows
// and counters stay because the widgets hold their own text.
void TFrmSynchronisationWeb::LibereMoteur()
{
    m_web.reset();
    m_moteur.reset();
    PanBouton->setEnabled(false);
}

bool TFrmSynchronisationWeb::SyncBulletinModels()
{
    return m_web && m_web->SyncBulletinModels();
}

void TFrmSynchronisationWeb::btnSynchroBulletinClick()
{
    // The panel is disabled rather than its buttons: Qt keeps each button's own state, so the one
    // Initialise disabled is still disabled when the panel comes back.
    PanBouton->setEnabled(false);
    btnInfo->setEnabled(false);
    // Gives the controls back on every way out, an exception included.
    struct TReactive
    {
        TFrmSynchronisationWeb *f;
        ~TReactive()
        {
            f->PanBouton->setEnabled(true);
            f->btnInfo->setEnabled(true);
        }
    } reactive{this};
    Run(TSynchronisationWeb::RunBulletins);
}

void TFrmSynchronisationWeb::btnSynchroParamClick()
{
    Run(TSynchronisationWeb::RunParametres);
}

void TFrmSynchronisationWeb::Intgrerunfichierdepoints1Click()
{
    if (!m_web || m_enCours)
        return;
    QString fichier;
    // ChoixFichier, when set, replaces the dialog altogether. A cancelled dialog leaves the name
    // empty, and so ends in the same test as an empty answer from ChoixFichier.
    if (ChoixFichier) {
        fichier = ChoixFichier();
    } else if (ShowModal(*OpenDialog1) == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty()) {
        fichier = OpenDialog1->selectedFiles().first();
    }
    if (fichier.isEmpty())
        return;
    // Set by hand because the import calls the logic directly, without going through Run. The wait
    // cursor comes only now, so the file dialog keeps the normal one.
    m_enCours = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Qt stacks override cursors, so the one set above needs exactly one restore, also when the
    // import raises.
    struct TCurseur
    {
        TFrmSynchronisationWeb *f;
        ~TCurseur()
        {
            QApplication::restoreOverrideCursor();
            f->m_enCours = false;
        }
    } curseur{this};
    PanTraitement->show();
    m_web->IntegreFichierPoints(fichier);
}

// The arrow shows what the next click will do, not the present state: up once unfolded, down once
// folded. The width is left as the user set it.
void TFrmSynchronisationWeb::btnInfoClick()
{
    if (height() == kFswHauteurDepliee) {
        resize(width(), kFswHauteurRepliee);
        btnInfo->setText(kFswFlecheBas);
    } else {
        resize(width(), kFswHauteurDepliee);
        btnInfo->setText(kFswFlecheHaut);
    }
}

void mnuSynchronisationWebClick(TFrmMain &main)
{
    TEcole *ecole = main.Ecole();
    if (!ecole)
        return;
    // Only an earlier year is refused: with ANNEE at 2024, a school on 2023 stops here and one on
    // 2024 goes on.
    if (ecole->AnneeScolaire < GlobalParams.ANNEE) {
        ShowError(QStringLiteral("Vous êtes actuellement dans une année précédente.") + QLatin1Char('\n') +
                  QStringLiteral("Veuillez afficher l'année scolaire en cours avant de synchroniser."));
        return;
    }
    // ExigeDroit refuses by raising, so the refusal is turned into a box here and the window is
    // never built.
    try {
        ExigeDroit({.Module = ModuleDroit::Lumeval});
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // On the stack: the engine and the logic are freed as soon as the modal window returns. The
    // maintenance mode decides which of the two buttons is enabled.
    TFrmSynchronisationWeb fenetre(&main);
    fenetre.Initialise(ecole, main.EleveSelectionne(), GlobalParams.ModeMaintenance);
    ShowModal(fenetre);
}

// The caller does not own the window returned: it deletes itself on closing, and the pointer is
// then no longer valid. By the time of the return the run is over and the window only displays its
// outcome.
TFrmSynchronisationWeb *SynchroniseParametresWeb(TFrmMain &main)
{
    // One refusal, rather than one a step.
    try {
        ExigeDroit({.Module = ModuleDroit::Lumeval});
    } catch (const Exception &e) {
        ShowError(e.Message());
        return nullptr;
    }
    // No parent: the window outlives the main window that is closing, until
    // the user closes it.
    auto *fenetre = new TFrmSynchronisationWeb(nullptr);
    fenetre->setAttribute(Qt::WA_DeleteOnClose);
    fenetre->Initialise(main.Ecole(), nullptr, true);
    fenetre->show();
    // Lets the window just shown be painted before the run takes over the thread.
    FswTraite();
    fenetre->Run(TSynchronisationWeb::RunParametres);
    // The closing main window's year goes with it: nothing more to start here.
    fenetre->LibereMoteur();
    return fenetre;
}
