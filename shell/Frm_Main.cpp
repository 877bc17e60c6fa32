/*
 * Runs the main window: module tabs and their commands on top, pupil and staff trees on the left,
 * the home panels or one docked module form on the right. The window owns the displayed school
 * year in m_ecole; trees, selection and several GlobalVar pointers lead into it, so ChargeAnnee
 * empties them before it replaces the year. A choice in a tree is sent to the windows as a
 * TWindowMessage, and customEvent handles the messages that reach this one. Modules plug in
 * through the registration functions and ShellHooks; menu commands are read once, by the
 * constructor, so they must be registered before it.
 */
#include "shell/Frm_Main.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/DatabaseUpgrade.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/MajConditionnee.h"
#include "core/Secrets.h"
#include "core/Taches.h"
#include "core/UserCodes.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/base/TraceLogs.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/Class_User.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Param.h"
#include "shell/Frm_Search.h"
#include "shell/Frm_Utilisateurs.h"
#include "shell/QuioApplication.h"
#include "shell/QuioStartup.h"
#include "shell/StaffTree.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// The modules are numbered by their bit in AUTORISATION, here 1 to 14. A module added at the end
// needs the last bit raised and a name at the same index of ModulesDroits.
constexpr int kPremierBitModule = 1;
constexpr int kDernierBitModule = 14;
constexpr int kBitActivite = 14;
constexpr int kTriParProfesseur = 4;
constexpr int kModeImpressionCourriel = 3;

TFrmMain *g_instance = nullptr;

// The registries are function-local statics, built at their first use, so that a registration made
// while other static objects are being initialised finds its list ready. This one is read again
// each time a tab's commands are drawn.
QList<TModuleCommand> &Commandes()
{
    static QList<TModuleCommand> commandes;
    return commandes;
}

// CreeMenus makes the entries from this list once. Afterwards RafraichitCommandes just shows or
// hides them, so a command registered later gets no entry in an open window.
QList<TModuleCommand> &CommandesMenu()
{
    static QList<TModuleCommand> commandes;
    return commandes;
}

// Read once as well, and without asking c.Visible: the whole Debug menu is shown or hidden
// instead.
QList<TModuleCommand> &CommandesDebug()
{
    static QList<TModuleCommand> commandes;
    return commandes;
}

// Holds at most one handler per message number. It is looked up as each message arrives, so a
// change takes effect at once, even with the window open.
QHash<int, TMainWindowHandler> &Gestionnaires()
{
    static QHash<int, TMainWindowHandler> gestionnaires;
    return gestionnaires;
}

QTreeWidget *NouvelArbre(const QString &nom, QWidget *parent)
{
    auto *arbre = new QTreeWidget(parent);
    arbre->setObjectName(nom);
    arbre->setColumnCount(1);
    arbre->header()->hide();
    return arbre;
}

QLabel *NouveauTitre(const QString &nom, const QString &texte, QWidget *parent)
{
    auto *titre = new QLabel(texte, parent);
    titre->setObjectName(nom);
    QFont police = titre->font();
    police.setBold(true);
    titre->setFont(police);
    titre->setContentsMargins(4, 4, 4, 2);
    return titre;
}

// The support's trace, only while the workstation's debug mode is on; a
// trace that cannot be written never stops the user.
void Trace(const QString &texte)
{
    if (!GlobalParams.ModeDebug)
        return;
    try {
        WriteTraceLog(texte);
    } catch (const Exception &) {
    }
}

// A school year is known by the calendar year it starts in: 2024 is written 2024-2025.
QString TexteAnnee(int annee)
{
    return QStringLiteral("%1-%2").arg(annee).arg(annee + 1);
}

// The class a pupil node was selected under (a pupil of a reception class
// shows under both).
TClasse *ClasseDuNoeud(const QTreeWidgetItem *noeud)
{
    // The search starts at the parent and the nearest class above wins, so the answer depends on
    // which of the pupil's nodes was selected. A null node, or one under no class, gives null.
    for (const QTreeWidgetItem *n = noeud ? noeud->parent() : nullptr; n; n = n->parent())
        if (TClasse *c = NodeClasse(n))
            return c;
    return nullptr;
}
} // namespace

void RegisterModuleCommand(TModuleCommand command)
{
    Commandes().append(std::move(command));
}

void UnregisterModuleCommand(const QString &objectName)
{
    // Removes all commands of that name, since registering does not look for duplicates.
    Commandes().removeIf([&](const TModuleCommand &c) { return c.ObjectName == objectName; });
}

void RegisterMenuCommand(TModuleCommand command)
{
    CommandesMenu().append(std::move(command));
}

void UnregisterMenuCommand(const QString &objectName)
{
    CommandesMenu().removeIf([&](const TModuleCommand &c) { return c.ObjectName == objectName; });
}

void RegisterDebugMenuCommand(TModuleCommand command)
{
    CommandesDebug().append(std::move(command));
}

void UnregisterDebugMenuCommand(const QString &objectName)
{
    CommandesDebug().removeIf([&](const TModuleCommand &c) { return c.ObjectName == objectName; });
}

void RegisterMainWindowHandler(TMessageFenetre message, TMainWindowHandler handler)
{
    // A second handler for the same message replaces the first, and an empty one takes the
    // registration away.
    if (handler)
        Gestionnaires().insert(message, std::move(handler));
    else
        Gestionnaires().remove(message);
}

// One shared object, handed out by reference so that callers can fill it. The window tests each
// hook before calling it, and an empty one leaves its function out.
TShellHooks &ShellHooks()
{
    static TShellHooks hooks;
    return hooks;
}

TFrmMain *TFrmMain::Instance()
{
    // Null before the window is constructed and again once it is destroyed.
    return g_instance;
}

namespace fenetreprincipale {
// The sites a year object shows differ from those stored: one added,
// renamed, archived or removed meanwhile.
bool SitesAffichesPerimes(const TImplantations *affiches)
{
    // Turns a list of sites into one text per site: code, short label and archive mark, separated
    // by tabs so that neighbouring fields cannot run together. A null list gives no text, like a
    // list without sites.
    const auto signature = [](const TImplantations *sites) -> QStringList {
        QStringList s;
        for (int i = 0; sites && i < sites->Count(); ++i) {
            const TImplantation *site = sites->GetItem(i);
            s << site->CODE_IMPLANTATION + QLatin1Char('\t') + site->LIBELLE_COURT + QLatin1Char('\t') +
                     QString::number(site->OBSOLETE);
        }
        return s;
    };
    const TImplantations stockes;
    // The texts are compared in order, so the same sites in another order count as a change too,
    // which costs no more than a reload of the year.
    return signature(affiches) != signature(&stockes);
}
} // namespace fenetreprincipale
using fenetreprincipale::SitesAffichesPerimes;

// Builds the widgets, applies the rights, loads the year and connects the tree signals last. The
// titles, combos and trees take panGauche as parent in the initialiser list, so the class must
// declare panGauche before them: members are initialised in the order of their declaration, not in
// that of this list.
TFrmMain::TFrmMain(const TLoginResult &login, QWidget *parent)
    : QMainWindow(parent), tabModules(new QTabBar(this)), barModule(new QToolBar(this)),
      barAdmin(new QToolBar(this)), btnImprimer(new QToolButton(this)), panGauche(new QWidget(this)),
      lblTitreEleves(NouveauTitre(QStringLiteral("lblTitreEleves"), QStringLiteral("Elèves"), panGauche)),
      lblTitrePersonnel(
          NouveauTitre(QStringLiteral("lblTitrePersonnel"), QStringLiteral("Personnel"), panGauche)),
      cmbImplantation(new QComboBox(panGauche)), cmbTriArbre(new QComboBox(panGauche)),
      tvArbreItm(NouvelArbre(QStringLiteral("tvArbreItm"), panGauche)),
      tvPersonnel(NouvelArbre(QStringLiteral("tvPersonnel"), panGauche)), panDroit(new QWidget(this)),
      panMessages(new QWidget(panDroit)), panTaches(new QWidget(panDroit)), lblStatut(new QLabel(this)),
      m_login(login)
{
    // Set before anything else is built, so that code called during the construction already finds
    // the window through Instance().
    g_instance = this;
    setObjectName(QStringLiteral("FrmMain"));
    if (m_login.Kind == TLoginKind::Utilisateur) {
        m_utilisateurs = std::make_unique<TAllUsers>();
        m_utilisateurQuio = m_utilisateurs->FindByCode(m_login.Code);
    }
    tabModules->setObjectName(QStringLiteral("tabModules"));
    tabModules->setExpanding(false);
    barModule->setObjectName(QStringLiteral("barModule"));
    barModule->setToolButtonStyle(Qt::ToolButtonTextOnly);
    panGauche->setObjectName(QStringLiteral("panGauche"));
    cmbImplantation->setObjectName(QStringLiteral("cmbImplantation"));
    cmbTriArbre->setObjectName(QStringLiteral("cmbTriArbre"));
    panDroit->setObjectName(QStringLiteral("panDroit"));
    panMessages->setObjectName(QStringLiteral("panMessages"));
    panTaches->setObjectName(QStringLiteral("panTaches"));
    lblStatut->setObjectName(QStringLiteral("lblStatut"));

    // The menus come before the year, because their check marks for exited pupils and archived
    // staff are set further down, before it is loaded.
    CreeMenus();
    CreeBarres();

    auto *gauche = new QVBoxLayout(panGauche);
    gauche->setContentsMargins(0, 0, 0, 0);
    gauche->setSpacing(2);
    auto *haut = new QWidget(panGauche);
    auto *hautLayout = new QVBoxLayout(haut);
    hautLayout->setContentsMargins(0, 0, 0, 0);
    hautLayout->setSpacing(2);
    hautLayout->addWidget(lblTitreEleves);
    auto *filtres = new QHBoxLayout;
    filtres->addWidget(cmbImplantation, 1);
    filtres->addWidget(cmbTriArbre);
    hautLayout->addLayout(filtres);
    hautLayout->addWidget(tvArbreItm, 1);
    auto *bas = new QWidget(panGauche);
    auto *basLayout = new QVBoxLayout(bas);
    basLayout->setContentsMargins(0, 0, 0, 0);
    basLayout->setSpacing(2);
    basLayout->addWidget(lblTitrePersonnel);
    basLayout->addWidget(tvPersonnel, 1);
    auto *arbres = new QSplitter(Qt::Vertical, panGauche);
    arbres->addWidget(haut);
    arbres->addWidget(bas);
    arbres->setStretchFactor(0, 3);
    arbres->setStretchFactor(1, 1);
    gauche->addWidget(arbres);
    // The two titles are watched for the mouse gesture that eventFilter turns into the maintenance
    // mode.
    for (QLabel *titre : {lblTitreEleves, lblTitrePersonnel})
        titre->installEventFilter(this);

    // The home panels until a module is docked; the docked window fills the
    // panel (the original's client alignment).
    auto *droit = new QVBoxLayout(panDroit);
    droit->setContentsMargins(0, 0, 0, 0);
    auto *messages = new QVBoxLayout(panMessages);
    auto *bienvenue = NouveauTitre(QStringLiteral("lblBienvenue"),
                                   QStringLiteral("Bienvenue, ") + CurrentUser.NomUtilisateur, panMessages);
    auto *ecole = new QLabel(GlobalParams.NOM_ECOLE, panMessages);
    ecole->setObjectName(QStringLiteral("lblNomEcole"));
    messages->addWidget(bienvenue);
    messages->addWidget(ecole);
    messages->addStretch(1);
    droit->addWidget(panMessages, 1);
    droit->addWidget(panTaches, 1);
    // Gives the panel its layout, which BuildTaskPanel takes as present, so this must come before
    // the first call.
    new QVBoxLayout(panTaches);
    panTaches->setVisible(static_cast<bool>(ShellHooks().ConstruireTaches));
    BuildTaskPanel();
    // Lets a change of tasks anywhere in the program redraw the panel. The function holds a
    // pointer to this window, which is why the destructor takes it away.
    TachesModifiees() = [this] { BuildTaskPanel(); };

    auto *panneaux = new QSplitter(Qt::Horizontal);
    panneaux->addWidget(panGauche);
    panneaux->addWidget(panDroit);
    panneaux->setStretchFactor(1, 1);
    panneaux->setSizes({280, 740});

    auto *centre = new QWidget(this);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabModules);
    layout->addWidget(barModule);
    layout->addWidget(panneaux, 1);
    setCentralWidget(centre);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(lblStatut, 1);

    // The tabs are added while currentChanged is not connected yet, so that the command bar is not
    // rebuilt for each new tab; it is filled once, further down.
    AppliqueDroitsModules();

    cmbTriArbre->addItem(QStringLiteral("Par classe"), kTriParClasse);
    cmbTriArbre->addItem(QStringLiteral("Par niveau"), kTriParNiveau);
    cmbTriArbre->addItem(QStringLiteral("Par élève"), kTriParEleve);
    cmbTriArbre->addItem(QStringLiteral("Par professeur"), kTriParProfesseur);
    // A teacher starts on the own teaching, others on the classes. The combo is set to match
    // before its signal is connected, so the tree is not filled before there is a year to fill it
    // from.
    GlobalVar.ModeTriArbre = ProfesseurId() > 0 ? kTriParProfesseur : kTriParClasse;
    cmbTriArbre->setCurrentIndex(cmbTriArbre->findData(GlobalVar.ModeTriArbre));
    {
        // The year loaded below draws the tree with the exited pupils or not.
        const QSignalBlocker avantAnnee(mnuEleveSortis);
        mnuEleveSortis->setChecked(GlobalVar.AfficherSortis);
    }
    mnuPersonnelArchive->setChecked(GlobalVar.AfficherPersonnelArchive);

    // Loaded before the signals of the trees and of the site combo are connected: filling them
    // would otherwise announce selections that nobody made.
    ChargeAnnee(GlobalParams.ANNEE);

    connect(tvArbreItm, &QTreeWidget::currentItemChanged, this, &TFrmMain::tvArbreItmChange);
    connect(tvArbreItm, &QTreeWidget::itemExpanded, this, &TFrmMain::DeveloppeNoeudProfesseur);
    connect(tvPersonnel, &QTreeWidget::currentItemChanged, this, &TFrmMain::tvPersonnelChange);
    // The tree is filtered first, which also updates m_implantation; the message then carries that
    // site, or a null pointer when the chosen entry stands for no site.
    connect(cmbImplantation, &QComboBox::currentIndexChanged, this, [this] {
        FiltreImplantation();
        TWindowMessage m(MSG_IMPLANTATION_SELECTIONNEE, TWindowMessage::FromPointer(m_implantation));
        SendToAllWindows(m);
    });
    connect(cmbTriArbre, &QComboBox::currentIndexChanged, this, [this] {
        GlobalVar.ModeTriArbre = static_cast<quint8>(cmbTriArbre->currentData().toInt());
        RemplitArbre();
    });
    connect(tabModules, &QTabBar::currentChanged, this, &TFrmMain::AfficheCommandesModule);
    AfficheCommandesModule(tabModules->currentIndex());

    AfficheNomEcole();
    resize(1100, 720);
    // Made last, so that the makers receive a complete window with its year loaded. Empty makers
    // and null windows are skipped; the others are kept in the order they were made, which the
    // destructor follows backwards.
    for (const TSessionWindowsMaker &maker : ShellHooks().FenetresSession)
        if (maker)
            for (std::unique_ptr<QWidget> &w : maker(*this))
                if (w)
                    m_fenetresSession.push_back(std::move(w));
    Trace(QStringLiteral("Ouverture de QUIO par ") + m_login.Code);
}

// Empties the panel and lets the hook fill it again. Taking an item out of a layout does not
// delete its widget, so both are deleted here, or old tasks would stay visible behind the new
// ones.
void TFrmMain::BuildTaskPanel()
{
    QLayout *layout = panTaches->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (ShellHooks().ConstruireTaches)
        ShellHooks().ConstruireTaches(*this, panTaches);
}

// The docked window and the trees point into the year: they go first.
TFrmMain::~TFrmMain()
{
    Trace(QStringLiteral("Fermeture de QUIO"));
    // Taken away first, so that a change of tasks during or after the destruction does not call
    // into this window.
    TachesModifiees() = nullptr;
    // They may hold the year's objects; the last made may use the first.
    while (!m_fenetresSession.empty())
        m_fenetresSession.pop_back();
    delete m_docked;
    tvArbreItm->clear();
    tvPersonnel->clear();
    if (g_instance == this)
        g_instance = nullptr;
    // The list of the selected group dies with the window, so the global pointer is cleared if it
    // still leads there. A list set by somebody else is left alone.
    if (GlobalVar.ElevesGroupe == m_elevesGroupe.get())
        GlobalVar.ElevesGroupe = nullptr;
}

void TFrmMain::AfficheNomEcole()
{
    // A new school has no name yet: no dangling dash.
    const QString nomEcole = GlobalParams.NOM_ECOLE.trimmed();
    setWindowTitle(nomEcole.isEmpty() ? QStringLiteral("QUIO") : QStringLiteral("QUIO - ") + nomEcole);
    if (auto *ecole = panMessages->findChild<QLabel *>(QStringLiteral("lblNomEcole")))
        ecole->setText(GlobalParams.NOM_ECOLE);
}

// The rights are tested once, while the menus are built: entries the user may not use are created
// but hidden. A change of rights during the session therefore does not alter them.
void TFrmMain::CreeMenus()
{
    QMenu *fichier = menuBar()->addMenu(QStringLiteral("&Fichier"));
    mnuInformationsUtilisateur = fichier->addAction(QStringLiteral("&Informations Utilisateur"));
    mnuInformationsUtilisateur->setObjectName(QStringLiteral("mnuInformationsUtilisateur"));
    mnuInformationsUtilisateur->setEnabled(static_cast<bool>(ShellHooks().InformationsUtilisateur));
    connect(mnuInformationsUtilisateur, &QAction::triggered, this, [this] {
        if (ShellHooks().InformationsUtilisateur)
            ShellHooks().InformationsUtilisateur(*this);
    });
    mnuMiseAJourBase = fichier->addAction(QStringLiteral("&Mise à jour de la base de données"));
    mnuMiseAJourBase->setObjectName(QStringLiteral("mnuMiseAJourBase"));
    // The full upgrade is the administrator's; the settings, the school's
    // own data (docs/architecture.md, rights of the writes).
    mnuMiseAJourBase->setVisible(m_login.Kind == TLoginKind::Utilisateur && PeutEcrire(kDroitAdministrateur));
    connect(mnuMiseAJourBase, &QAction::triggered, this, &TFrmMain::MiseAJourBase);
    mnuParametresEcole = fichier->addAction(QStringLiteral("&Paramètres de l'école..."));
    mnuParametresEcole->setObjectName(QStringLiteral("mnuParametresEcole"));
    mnuParametresEcole->setVisible(m_login.Kind == TLoginKind::Utilisateur &&
                                   PeutEcrire(kDroitParametresEcole));
    connect(mnuParametresEcole, &QAction::triggered, this, [this] {
        OuvreParametresEcole(this);
        // A site is written as soon as its dialog is accepted, even when the
        // settings are not: the tree and the site filter must show it now.
        if (m_ecole && SitesAffichesPerimes(m_ecole->Implantations.get()))
            ChangeAnnee(m_ecole->AnneeScolaire);
    });
    mnuUtilisateurs = fichier->addAction(QStringLiteral("&Utilisateurs..."));
    mnuUtilisateurs->setObjectName(QStringLiteral("mnuUtilisateurs"));
    mnuUtilisateurs->setVisible(m_login.Kind == TLoginKind::Utilisateur && PeutGererUtilisateurs(CurrentUser));
    connect(mnuUtilisateurs, &QAction::triggered, this, [this] { OuvreUtilisateurs(this); });
    fichier->addSeparator();
    QAction *quitter = fichier->addAction(QStringLiteral("&Quitter"));
    connect(quitter, &QAction::triggered, this, &QWidget::close);

    mnuEleves = menuBar()->addMenu(QStringLiteral("&Eleves"));
    mnuEleves->setObjectName(QStringLiteral("mnuEleves"));
    QAction *rechercher = mnuEleves->addAction(QStringLiteral("&Rechercher un élève..."));
    rechercher->setShortcut(QKeySequence::Find);
    connect(rechercher, &QAction::triggered, this, [this] {
        // Made anew at each use, so that it searches the year and the tree shown at that moment.
        TFrmSearch recherche(m_ecole.get(), tvArbreItm, this);
        ShowModal(recherche);
    });
    mnuEleveSortis = mnuEleves->addAction(QStringLiteral("Afficher les élèves &radiés"));
    mnuEleveSortis->setObjectName(QStringLiteral("mnuEleveSortis"));
    mnuEleveSortis->setCheckable(true);
    // The toggled signal also fires when the program sets the mark, not just on a click; the
    // constructor blocks it for that reason when it sets the initial state.
    connect(mnuEleveSortis, &QAction::toggled, this, &TFrmMain::BasculeSortis);
    mnuSecondeSession = mnuEleves->addAction(QStringLiteral("&Afficher les élèves en 2e session"));
    mnuSecondeSession->setObjectName(QStringLiteral("mnuSecondeSession"));
    mnuSecondeSession->setCheckable(true);
    mnuAnnee = mnuEleves->addMenu(QStringLiteral("Année &affichée"));
    mnuAnnee->setObjectName(QStringLiteral("mnuAnnee"));
    connect(mnuAnnee, &QMenu::aboutToShow, this, &TFrmMain::RemplitMenuAnnees);
    if (!CommandesMenu().isEmpty())
        mnuEleves->addSeparator();
    for (const TModuleCommand &c : std::as_const(CommandesMenu())) {
        QAction *a = mnuEleves->addAction(c.Caption);
        a->setObjectName(c.ObjectName);
        // A command without a Visible function is shown to everybody; otherwise the function
        // decides from the state of the window.
        a->setVisible(!c.Visible || c.Visible(*this));
        // The action is copied into the connection, so the entry keeps working if the command is
        // unregistered while the window is open.
        connect(a, &QAction::triggered, this, [this, action = c.Action] {
            if (action)
                action(*this);
        });
    }
    // A teacher works on the own classes only.
    mnuEleves->menuAction()->setVisible(m_login.Kind != TLoginKind::Professeur);

    QMenu *personnel = menuBar()->addMenu(QStringLiteral("&Personnel"));
    mnuPersonnelArchive = personnel->addAction(QStringLiteral("Afficher le personnel archivé"));
    mnuPersonnelArchive->setObjectName(QStringLiteral("mnuPersonnelArchive"));
    mnuPersonnelArchive->setCheckable(true);
    connect(mnuPersonnelArchive, &QAction::toggled, this, [this](bool afficher) {
        // Stored before the tree is redrawn, since ChargeAnnee reads this value to draw the staff
        // of the next year loaded.
        GlobalVar.AfficherPersonnelArchive = afficher;
        BuildStaffTree(0, 0, afficher);
    });

    mnuDebug = menuBar()->addMenu(QStringLiteral("Debug"));
    mnuDebug->setObjectName(QStringLiteral("mnuDebug"));
    QAction *smsOn = mnuDebug->addAction(QStringLiteral("Activer Nouveau Module SMS"));
    smsOn->setObjectName(QStringLiteral("mnuActiverSms"));
    connect(smsOn, &QAction::triggered, this, [this] { BasculeNouveauModuleSms(true); });
    QAction *smsOff = mnuDebug->addAction(QStringLiteral("Désactiver le Nouveau Module SMS"));
    smsOff->setObjectName(QStringLiteral("mnuDesactiverSms"));
    connect(smsOff, &QAction::triggered, this, [this] { BasculeNouveauModuleSms(false); });
    for (const TModuleCommand &c : std::as_const(CommandesDebug())) {
        QAction *a = mnuDebug->addAction(c.Caption);
        a->setObjectName(c.ObjectName);
        connect(a, &QAction::triggered, this, [this, action = c.Action] {
            if (action)
                action(*this);
        });
    }

    mnuMode = menuBar()->addMenu(QStringLiteral("Mode"));
    mnuMode->setObjectName(QStringLiteral("mnuMode"));
    QAction *trace = mnuMode->addAction(QStringLiteral("Trace de débogage"));
    trace->setObjectName(QStringLiteral("mnuTrace"));
    trace->setCheckable(true);
    // The debug mode can change outside this menu, so the mark is brought up to date each time the
    // menu opens. The entry listens to triggered and not to toggled: setting the mark here then
    // does not switch the mode.
    connect(mnuMode, &QMenu::aboutToShow, trace, [trace] { trace->setChecked(GlobalParams.ModeDebug); });
    connect(trace, &QAction::triggered, this, [](bool on) { DataModule1->SetDebugMode(on); });
    // Both menus are always created, so that ActiveModeMaintenance has just to make them visible.
    mnuDebug->menuAction()->setVisible(GlobalParams.ModeMaintenance);
    mnuMode->menuAction()->setVisible(GlobalParams.ModeMaintenance);
}

void TFrmMain::CreeBarres()
{
    barAdmin->setObjectName(QStringLiteral("barAdmin"));
    barAdmin->setMovable(false);
    barAdmin->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::TopToolBarArea, barAdmin);
    const struct
    {
        const char *nom;
        const char16_t *texte;
        TMessageFenetre message;
    } boutons[] = {
        {"btnNouveau", u"Nouveau", MSG_NOUVEAU},          {"btnModifier", u"Modifier", MSG_MODIFIER},
        {"btnSupprimer", u"Supprimer", MSG_SUPPRIMER},    {"btnEnregistrer", u"Enregistrer", MSG_ENREGISTRER},
        {"btnAnnuler", u"Annuler", MSG_ANNULER},
    };
    for (const auto &b : boutons) {
        QAction *a = barAdmin->addAction(QString::fromUtf16(b.texte));
        a->setObjectName(QString::fromLatin1(b.nom));
        // Copied out of the local table, which no longer exists when the button is clicked.
        const TMessageFenetre message = b.message;
        connect(a, &QAction::triggered, this, [this, message] { EnvoieAuModule(message); });
    }
    barAdmin->addSeparator();
    btnImprimer->setObjectName(QStringLiteral("btnImprimer"));
    btnImprimer->setText(QStringLiteral("Imprimer"));
    // The menu is a child of the window because QToolButton does not take ownership of the menu it
    // is given; SetPrintButtonMode can thus detach it and attach it again.
    m_menuImpression = new QMenu(this);
    m_menuImpression->setObjectName(QStringLiteral("mnuImpression"));
    QAction *imprimer = m_menuImpression->addAction(QStringLiteral("Imprimer"));
    QAction *courriel = m_menuImpression->addAction(QStringLiteral("Envoyer par courrier électronique"));
    connect(imprimer, &QAction::triggered, this, [this] { Imprimer(false); });
    connect(courriel, &QAction::triggered, this, [this] { Imprimer(true); });
    connect(btnImprimer, &QToolButton::clicked, this, [this] { Imprimer(false); });
    barAdmin->addWidget(btnImprimer);
    // Called once the menu exists, and sets the plain button that prints without offering the
    // mail.
    SetPrintButtonMode(0);
}

// Creates the tabs and stores the module number as tab data, which AfficheCommandesModule uses to
// find the commands. A teacher gets a single tab and the method ends there; other logins get the
// first tab in all cases and the rest according to their rights.
void TFrmMain::AppliqueDroitsModules()
{
    if (m_login.Kind == TLoginKind::Professeur) {
        const int index = tabModules->addTab(QStringLiteral("Professeur"));
        tabModules->setTabData(index, kModuleProfesseur);
        return;
    }
    const int signaletique = tabModules->addTab(ModulesDroits[kModuleSignaletique]);
    tabModules->setTabData(signaletique, kModuleSignaletique);
    // A closed or empty query gives 0, that is no right: just the first tab remains visible.
    TQuery &utilisateur = DataModule1->QryUtilisateur;
    const qint64 autorisation = utilisateur.Active() && !utilisateur.IsEmpty()
                                    ? utilisateur.FieldByName(QStringLiteral("AUTORISATION")).AsLargeInt()
                                    : 0;
    for (int bit = kPremierBitModule; bit <= kDernierBitModule; ++bit) {
        const int index = tabModules->addTab(ModulesDroits[bit]);
        tabModules->setTabData(index, bit);
        // The tab of a module without the right is hidden, not left out. With AUTORISATION at 6,
        // binary 110, the tabs of bits 1 and 2 show and those of bits 3 to 14 do not.
        tabModules->setTabVisible(index, (autorisation >> bit) & 1);
        // This module also depends on a setting of the school: with the right but without the
        // setting, its tab is visible and greyed.
        if (bit == kBitActivite)
            tabModules->setTabEnabled(index, GlobalParams.PRJ_ACTIVI);
    }
}

void TFrmMain::AfficheCommandesModule(int index)
{
    // QToolBar::clear takes the actions off the bar without deleting them, so they are noted
    // beforehand and deleted afterwards; otherwise each change of tab would leave the old ones
    // behind.
    const QList<QAction *> anciennes = barModule->actions();
    barModule->clear();
    qDeleteAll(anciennes);
    // Index -1 means that no tab is current, and the bar stays empty.
    if (index < 0)
        return;
    const int module = tabModules->tabData(index).toInt();
    for (const TModuleCommand &c : Commandes()) {
        // The commands appear in the order of their registration, and the visibility is asked
        // again at each drawing.
        if (c.Module != module || (c.Visible && !c.Visible(*this)))
            continue;
        QAction *a = barModule->addAction(c.Caption);
        a->setObjectName(c.ObjectName);
        if (!c.Hint.isEmpty())
            a->setToolTip(c.Hint);
        // Copied, because the registry may change while the button exists. The action of a module
        // command must be set, as it is called here without a test.
        const auto action = c.Action;
        connect(a, &QAction::triggered, this, [this, action] { action(*this); });
    }
}

// To be called when something a Visible function depends on has changed. The bar is rebuilt, while
// the entries of the menu are found by object name and shown or hidden in place; a command that
// has no entry is passed over.
void TFrmMain::RafraichitCommandes()
{
    AfficheCommandesModule(tabModules->currentIndex());
    for (const TModuleCommand &c : std::as_const(CommandesMenu()))
        if (QAction *a = mnuEleves->findChild<QAction *>(c.ObjectName))
            a->setVisible(!c.Visible || c.Visible(*this));
}

// Replaces the displayed year without telling the other windows. ChangeAnnee and
// RefreshTreeAndReselectStudent send MSG_ANNEE_CHANGEE after it, and another caller with windows
// open must do the same, since they may still point into the year destroyed here.
void TFrmMain::ChargeAnnee(int annee)
{
    // A year before the program's is closed: it reads its archives and every
    // write in it is refused by the rights check, in this window and in the
    // windows that take its year. While the school pre-enrols, the years
    // after it are the pre-enrolment's, whose classes are made by grid.
    const bool passee = annee < GlobalParams.ANNEE;
    // With ANNEE at 2024 and pre-enrolment on, 2023 is past and closed, 2025 is built by grid, and
    // 2024 is neither.
    const bool parGrille = GlobalParams.MD_PREINSC && annee > GlobalParams.ANNEE;
    // Loaded first, so that a failed load leaves the displayed year as it was.
    auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), parGrille, TDateTime(),
                                          std::nullopt, passee);
    // Set before IsEducateur is asked about the same code. A login without a code falls back on
    // the name of the session.
    ecole->CodeUtilisateur = m_login.Code.isEmpty() ? CurrentUser.NomUtilisateur : m_login.Code;
    ecole->LectureSeule = !CurrentUser.DroitModification;
    ecole->RestrictionEducateurs = GlobalParams.RESTR_EDUC;
    GlobalVar.EstEducateur = ecole->IsEducateur(ecole->CodeUtilisateur);

    // Everything that points into the old year goes before it.
    const QSignalBlocker bloque(tvArbreItm);
    // Blocked until the end of the method, so that emptying and refilling the trees sends no
    // selection while the old year is being replaced. The blockers inside the methods called below
    // put back the blocked state they found and do not lift this one.
    const QSignalBlocker bloquePersonnel(tvPersonnel);
    tvArbreItm->clear();
    tvPersonnel->clear();
    m_eleve = nullptr;
    m_classe = nullptr;
    m_implantation = nullptr;
    // These global pointers lead into the old year as well and would dangle after the assignment
    // below.
    GlobalVar.GroupeSelectionne = nullptr;
    GlobalVar.MatiereSelectionnee = nullptr;
    GlobalVar.SousMatiereSelectionnee = nullptr;
    GlobalVar.ProfesseurSelectionne = nullptr;
    // The old year is destroyed by this assignment; from here on nothing in the window may still
    // point to it.
    m_ecole = std::move(ecole);
    m_ecole->MarqueEcolePrincipale();
    // The sites come before the tree, because RemplitArbre ends by filtering on the site chosen in
    // the combo.
    RemplitImplantations();
    RemplitArbre();
    BuildStaffTree(0, 0, GlobalVar.AfficherPersonnelArchive);
}

void TFrmMain::RemplitImplantations()
{
    // Filling the combo changes its current index several times; without the blocker each change
    // would filter the tree and send a message.
    const QSignalBlocker bloque(cmbImplantation);
    FillComboImplantations(m_ecole.get(), cmbImplantation);
    // A user kept to one site sees only that one.
    const QString site = DataModule1->QryUtilisateur.Active() && !DataModule1->QryUtilisateur.IsEmpty()
                             ? DataModule1->QryUtilisateur.FieldByName(QStringLiteral("CODE_IMPLANTATION"))
                                   .AsString()
                                   .trimmed()
                             : QString();
    if (CurrentUser.RestreintImplantation && !site.isEmpty()) {
        // The site code is compared without regard to case. The combo is then disabled, so the
        // user cannot leave the site.
        for (int i = 0; i < cmbImplantation->count(); ++i) {
            TImplantation *imp = ComboImplantation(cmbImplantation, i);
            if (imp && imp->CODE_IMPLANTATION.compare(site, Qt::CaseInsensitive) == 0)
                cmbImplantation->setCurrentIndex(i);
        }
        cmbImplantation->setEnabled(false);
    }
    // With two entries or fewer the combo is hidden, yet its current entry still decides
    // m_implantation.
    cmbImplantation->setVisible(cmbImplantation->count() > 2);
    m_implantation = ComboImplantation(cmbImplantation, cmbImplantation->currentIndex());
}

// Redraws the tree in one of three forms: the teaching of the teacher logged in, all teachers, or
// the school by class, level or pupil. The selected group is given up first, because its list was
// made from nodes that are about to go.
void TFrmMain::RemplitArbre()
{
    const QSignalBlocker bloque(tvArbreItm);
    // The global pointer is cleared before the list is freed on the next line, and just when it
    // leads to this list.
    if (GlobalVar.ElevesGroupe == m_elevesGroupe.get())
        GlobalVar.ElevesGroupe = nullptr;
    m_elevesGroupe.reset();
    GlobalVar.GroupeSelectionne = nullptr;
    if (GlobalVar.ModeTriArbre == kTriParProfesseur && ProfesseurId() > 0) {
        // A teacher's own tree: what the teacher teaches, open.
        tvArbreItm->clear();
        // A teacher who is not found in the year leaves the tree empty.
        if (TProfesseur *professeur = m_ecole->GetProfesseurs()->FindById(ProfesseurId())) {
            QTreeWidgetItem *racine = AjouteNoeud(
                tvArbreItm, nullptr, m_login.NomProfesseur.isEmpty() ? CurrentUser.NomUtilisateur : m_login.NomProfesseur);
            // The root carries the teacher, so that the walk towards the root in tvArbreItmChange
            // finds who the selection belongs to.
            SetNodeData(racine, professeur);
            QList<QPair<QString, TMatiere *>> parents;
            FillTreeNTProfesseur(m_ecole.get(), tvArbreItm, racine, professeur, parents);
            racine->setExpanded(true);
        }
    } else if (GlobalVar.ModeTriArbre == kTriParProfesseur)
        FillTreeNTProfesseurs(m_ecole.get(), tvArbreItm, -1);
    else
        FillTreeNTEcole(m_ecole.get(), tvArbreItm, GlobalVar.AfficherSortis, GlobalVar.ModeTriArbre,
                        kCycleTous);
    // The new nodes are all visible, so the filter has to be applied again.
    FiltreImplantation();
}

// Hides branches instead of removing them, so a change of site costs no reload and leaves the open
// branches as they are.
void TFrmMain::FiltreImplantation()
{
    m_implantation = ComboImplantation(cmbImplantation, cmbImplantation->currentIndex());
    for (int i = 0; i < tvArbreItm->topLevelItemCount(); ++i) {
        QTreeWidgetItem *racine = tvArbreItm->topLevelItem(i);
        TImplantation *site = NodeImplantation(racine);
        // A top node is hidden when it stands for a site other than the chosen one. With no site
        // chosen, all top nodes show; a top node that is not a site, such as a teacher, stays
        // visible in all cases.
        racine->setHidden(m_implantation && site && site != m_implantation);
    }
    if (m_implantation)
        Trace(QStringLiteral("Implantation ") + m_implantation->CODE_IMPLANTATION);
}

// Fills a teacher's branch when it is first opened. The empty child makes the branch expandable
// until then; once it has been replaced, the test below no longer holds and later openings change
// nothing.
void TFrmMain::DeveloppeNoeudProfesseur(QTreeWidgetItem *noeud)
{
    // A teacher's node holds one empty child until it is first opened.
    TProfesseur *professeur = NodeProfesseur(noeud);
    if (!professeur || noeud->childCount() != 1 || NodeData(noeud->child(0)).Type != TTypeNoeud::Aucun)
        return;
    // Removing the empty child can move the current item, which must not pass for a choice of the
    // user.
    const QSignalBlocker bloque(tvArbreItm);
    // takeChild hands the ownership of the node to the caller, so it is deleted here.
    delete noeud->takeChild(0);
    QList<QPair<QString, TMatiere *>> parents;
    FillTreeNTProfesseur(m_ecole.get(), tvArbreItm, noeud, professeur, parents);
}

// Loads the year and announces it. The flag is up during the whole call, so that customEvent
// recognises the window's own message and does not load the year a second time.
void TFrmMain::ChangeAnnee(int annee)
{
    m_changementAnnee = true;
    // Lowers the flag on each way out, an exception from the loading included; left up, it would
    // make the window ignore later requests for another year.
    const auto fin = qScopeGuard([this] { m_changementAnnee = false; });
    ChargeAnnee(annee);
    Trace(QStringLiteral("Année affichée ") + TexteAnnee(annee));
    TWindowMessage m(MSG_ANNEE_CHANGEE, annee);
    SendToAllWindows(m);
}

// Loads the displayed year again rather than the current one, so that the user stays where he was.
// The docked form is closed before, since it may hold objects of that year.
void TFrmMain::RechargeApresInscriptions()
{
    UndockModuleForm();
    ChangeAnnee(m_ecole ? m_ecole->AnneeScolaire : GlobalParams.ANNEE);
    RemplitMenuAnnees();
}

// Rebuilt each time the menu opens, from the years stored at that moment.
void TFrmMain::RemplitMenuAnnees()
{
    mnuAnnee->clear();
    QStringList annees;
    DataModule1->GetSchoolYears(annees);
    // The current year and the displayed one are added if the database does not list them, so that
    // the user can always return to the first and see the second marked.
    for (int a : {GlobalParams.ANNEE, m_ecole->AnneeScolaire})
        if (!annees.contains(QString::number(a)))
            annees << QString::number(a);
    // The latest year first, compared as numbers.
    std::sort(annees.begin(), annees.end(), [](const QString &x, const QString &y) { return x.toInt() > y.toInt(); });
    for (const QString &texte : annees) {
        const int annee = texte.toInt();
        QAction *a = mnuAnnee->addAction(TexteAnnee(annee));
        a->setCheckable(true);
        a->setChecked(annee == m_ecole->AnneeScolaire);
        connect(a, &QAction::triggered, this, [this, annee] {
            // Choosing the year already shown does nothing. The click does remove its check mark,
            // which comes back when the menu is built at its next opening.
            if (annee != m_ecole->AnneeScolaire)
                ChangeAnnee(annee);
        });
    }
}

// In the teacher form the tree is drawn anew; in the others the exited pupils are added or taken
// out, then filtered by site like the rest. The choice is stored first, because RemplitArbre reads
// it.
void TFrmMain::BasculeSortis(bool afficher)
{
    GlobalVar.AfficherSortis = afficher;
    if (GlobalVar.ModeTriArbre == kTriParProfesseur) {
        RemplitArbre();
    } else {
        // In place, so that what is open and selected stays so.
        const QSignalBlocker bloque(tvArbreItm);
        if (afficher)
            AjouteElevesSortisArbre(m_ecole.get(), tvArbreItm, GlobalVar.ModeTriArbre);
        else
            RetireElevesSortis(tvArbreItm);
        FiltreImplantation();
    }
    // When the selected pupil's node has gone with the exited ones and nothing is current any
    // more, the window must no longer name that pupil. The signals were blocked, so no handler has
    // done it.
    if (!tvArbreItm->currentItem())
        m_eleve = nullptr;
    TWindowMessage m(MSG_AFFICHER_SORTIS, afficher ? 1 : 0);
    SendToAllWindows(m);
}

bool TFrmMain::ModeFondamental() const
{
    return IsFundamentalUser(m_login.Code);
}

bool TFrmMain::AfficherSecondeSession() const
{
    return mnuSecondeSession->isChecked();
}

// Row 1 of PARAM_ECOLE holds the key in use, row 2 the one put aside. With A in row 2 and B in row
// 1, switching on leaves A in row 1 and B in row 2; switching off moves them the other way. The
// rows are exchanged in one transaction and GlobalParams is updated after the commit.
void TFrmMain::BasculeNouveauModuleSms(bool actif)
{
    // The key waits in row 2 while the module is off. It moves as stored,
    // still enciphered: a workstation without the school key switches too,
    // and never blanks a key it could not read. A blank row moves nothing; a
    // key already where the other goes swaps places with it.
    const int source = actif ? 2 : 1;
    const int cible = actif ? 1 : 2;
    TDatabase &db = *DataModule1->DBItm;
    // Gives the text as stored, still enciphered, and an empty one when the row does not exist.
    auto stored = [&db](int id) {
        TQuery q(&db);
        q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM_ECOLE WHERE PARAM_ECOLE_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    };
    // Over the value read, so that a key another workstation set meanwhile
    // is not lost; a missing row is made once however many switch at once.
    auto write = [](int id, const QString &lu, const QString &value) {
        MajConditionneeOuAjout(QStringLiteral("PARAM_ECOLE"), {{QStringLiteral("PARAM_ECOLE_ID"), id}},
                               {{QStringLiteral("VALEUR"), QStringLiteral("Clé du nouveau module SMS"), lu, value}});
    };
    db.StartTransaction();
    try {
        // A blank source row means there is nothing to move: the transaction is committed without
        // a write and the state is read again below.
        const QString moving = stored(source);
        if (!IsBlank(moving)) {
            const QString waiting = stored(cible);
            write(cible, waiting, moving);
            // What was waiting in the target goes to the source row, so neither key is lost and
            // the switch can be undone by the opposite one.
            write(source, moving, waiting);
        }
        db.Commit();
    } catch (const EDatabaseError &e) {
        db.Rollback();
        // A row changed by another workstation is an ordinary refusal: it is shown, both rows stay
        // as they were and GlobalParams is not touched. Other database errors go on to the caller.
        if (e.Kind() != DbErrorKind::RowChanged)
            throw;
        ShowError(e.Message());
        return;
    } catch (...) {
        db.Rollback();
        throw;
    }

    // Read again after the commit, so that the state comes from the database and not from what was
    // meant to be written.
    const QString active = stored(1);
    GlobalParams.NouveauModuleSmsActif = !IsBlank(active);
    // Emptied before the deciphering, so that a failure leaves no key instead of the previous one.
    // The module still counts as active, because the key is in its row even if this workstation
    // cannot read it.
    GlobalParams.CleSmsNouveauModule.clear();
    try {
        GlobalParams.CleSmsNouveauModule = Secrets::Decrypt(active);
    } catch (const Secrets::ESecretError &e) {
        ShowWarning(QStringLiteral("La clé du nouveau module SMS est à sa place, mais ce poste ne peut pas la lire.") +
                    QStringLiteral("\n") + e.Message());
    }
}

// Runs the full upgrade, unlike the login, which passes false to the same call. A refusal for lack
// of rights is shown by its own message, other errors under a heading that says the upgrade
// failed; either ends the method before the final messages.
void TFrmMain::MiseAJourBase()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool complete = false;
    try {
        complete = DataModule1->RunUpdateScripts(true, QStringLiteral("ZAVEZUZID"));
    } catch (const EDroitRefuse &e) {
        // The cursor goes back to normal before the message, so that the dialog does not open
        // under a wait cursor.
        QApplication::restoreOverrideCursor();
        ShowError(e.Message());
        return;
    } catch (const Exception &e) {
        QApplication::restoreOverrideCursor();
        ShowError(QStringLiteral("La mise à jour de la base de données a échoué.\n") + e.Message());
        return;
    }
    QApplication::restoreOverrideCursor();
    // An incomplete upgrade has shown what failed.
    if (complete)
        ShowInfo(QStringLiteral("La base de données est à jour."));
    // The upgrade protected the secrets left in clear; those it could not
    // are said to the administrator now, not at the next start.
    const QString secrets = ClearSecretsWarning();
    if (!secrets.isEmpty())
        ShowWarning(secrets);
}

// Lasts until the program ends, since GlobalParams keeps the mode and nothing here takes it back.
void TFrmMain::ActiveModeMaintenance()
{
    GlobalParams.ModeMaintenance = true;
    mnuDebug->menuAction()->setVisible(true);
    mnuMode->menuAction()->setVisible(true);
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == lblTitreEleves || watched == lblTitrePersonnel) && event->type() == QEvent::MouseButtonPress) {
        auto *souris = static_cast<QMouseEvent *>(event);
        // Shift with the right button on either title switches the maintenance mode on. The event
        // stops there; other events go on as usual.
        if (souris->button() == Qt::RightButton && (souris->modifiers() & Qt::ShiftModifier)) {
            ActiveModeMaintenance();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Mode 3 attaches the menu that offers the mail; in other modes the button has no menu and a click
// prints.
void TFrmMain::SetPrintButtonMode(int mode)
{
    m_modeImpression = mode;
    btnImprimer->setMenu(mode == kModeImpressionCourriel ? m_menuImpression : nullptr);
    btnImprimer->setPopupMode(QToolButton::MenuButtonPopup);
}

// A request for the mail is honoured in mode 3 alone; in another mode it falls through to ordinary
// printing. The hook runs before the message, so that what it prepares is ready when the windows
// start to print.
void TFrmMain::Imprimer(bool parCourriel)
{
    if (parCourriel && m_modeImpression == kModeImpressionCourriel) {
        TWindowMessage m(MSG_COURRIEL);
        SendToAllWindows(m);
        return;
    }
    if (ShellHooks().AvantImpression)
        ShellHooks().AvantImpression(
            {m_ecole.get(), true, mnuEleveSortis->isChecked(), mnuPersonnelArchive->isChecked()});
    TWindowMessage m(MSG_IMPRESSION);
    SendToAllWindows(m);
}

// Printing asked by the program and not by the button: the hook receives false for its three
// marks, whatever the menus show, and the mail is not considered.
void TFrmMain::DemandeImpression()
{
    if (ShellHooks().AvantImpression)
        ShellHooks().AvantImpression({m_ecole.get(), false, false, false});
    TWindowMessage m(MSG_IMPRESSION);
    SendToAllWindows(m);
}

// Sent to the docked form alone, unlike the messages for all windows. Nothing happens when the
// home panels are shown. sendEvent returns once the form has handled the event, so the message can
// live on the stack.
void TFrmMain::EnvoieAuModule(TMessageFenetre message)
{
    if (!m_docked)
        return;
    TWindowMessage m(message);
    QCoreApplication::sendEvent(m_docked, &m);
}

// The docked form hears of the key first, then the window handles it as usual: the form cannot
// keep the key for itself.
void TFrmMain::keyPressEvent(QKeyEvent *event)
{
    if (m_docked) {
        TWindowMessage m(MSG_TOUCHE, event->key());
        QCoreApplication::sendEvent(m_docked, &m);
    }
    QMainWindow::keyPressEvent(event);
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    // The docked window asks for what it has unsaved; a refusal keeps the program open.
    if (!IsEndingOnFatalError() && !UndockModuleForm()) {
        event->ignore();
        return;
    }
    // Both platform generations bring it up to date at closing: the manual
    // window's parameters (0) or the automatic sequence (1).
    if (!IsEndingOnFatalError() && (GlobalParams.WEB_VERS == 0 || GlobalParams.WEB_VERS == 1) &&
        !GlobalParams.WEB_URL.trimmed().isEmpty() &&
        AttributionsModifiees &&
        AskConfirmation(
            QStringLiteral("Vos attributions ont été modifiées, voulez-vous synchroniser celles-ci sur Lumeval ?")) &&
        ShellHooks().SynchroniserAttributions)
        ShellHooks().SynchroniserAttributions(*this);
    // Whatever the answer about the synchronisation, the window closes; just the docked form can
    // prevent it.
    event->accept();
}

// The window's own reaction comes first, then the registered handler, which thus sees the trees
// and the year already up to date. Event numbers outside the range of the program's messages go to
// Qt.
void TFrmMain::customEvent(QEvent *event)
{
    const int type = event->type();
    if (type < MSG_ELEVE_SELECTIONNE || type > MSG_ANCRER_GRILLE_ABSENCES)
        return QMainWindow::customEvent(event);
    auto *m = static_cast<TWindowMessage *>(event);
    switch (type) {
    case MSG_TEXTE_STATUT:
        // The message carries a pointer to the sender's text, which is copied into the label here
        // and needs to live just as long as the call.
        lblStatut->setText(QStringLiteral("       ") + *m->WParamAs<QString>());
        break;
    case MSG_RAFRAICHIR_ELEVE:
        RafraichitNoeudsEleve(static_cast<int>(m->WParam));
        break;
    case MSG_RAFRAICHIR_CLASSE:
        RafraichitNoeudsClasse(m->WParamAs<TClasse>());
        break;
    case MSG_RECHARGER_ANNEE:
        RefreshTreeAndReselectStudent(static_cast<int>(m->WParam));
        break;
    case MSG_ANNEE_CHANGEE:
        // Its own broadcast comes back here; another window's asks for the year.
        if (!m_changementAnnee && m->WParam != m_ecole->AnneeScolaire)
            ChangeAnnee(static_cast<int>(m->WParam));
        break;
    case MSG_POLICES_ARBRE:
        PolicesArbreNormales();
        break;
    case MSG_MATIERE_SELECTIONNEE:
        m_matiereId = static_cast<int>(m->WParam);
        break;
    default:
        break;
    }
    // Also looked up for messages the switch does not treat, so a module can add one without a
    // change here.
    const auto gestionnaire = Gestionnaires().constFind(type);
    if (gestionnaire != Gestionnaires().constEnd())
        (*gestionnaire)(*this, *m);
}

// Puts a module form in the right panel and answers true when a new one was made. False means
// either that the same class with the same tag is already there or that the form in place refused
// to close; in both cases the factory is not called.
bool TFrmMain::DockModuleFormOf(std::type_index classe, const std::function<QWidget *(QWidget *)> &factory,
                                int tag, bool hideLeft)
{
    panDroit->show();
    panMessages->hide();
    panTaches->hide();
    // The class alone does not identify a form: one class can serve several commands, told apart
    // by the tag.
    if (m_docked && m_classeDocked == classe && m_docked->property("tag").toInt() == tag)
        return false;

    if (m_docked) {
        // Closed first: a window with unsaved work asks, and may refuse.
        QWidget *ancien = m_docked;
        // close() answers false when the form ignores its close event, and the form then stays
        // docked as it was.
        if (!ancien->close())
            return false;
        m_docked = nullptr;
        // Needed for a form that is not deleted below, which would otherwise keep its place in the
        // layout beside the new one.
        panDroit->layout()->removeWidget(ancien);
        // A form with this tag is closed but not deleted and remains a child of the panel, so its
        // maker may still hold it.
        if (ancien->property("tag").toInt() != kTagFermeSeulement)
            delete ancien;
    }

    QWidget *form = factory(panDroit);
    // A window made as a top-level form becomes a child of the panel.
    // A dialog made with the panel as parent keeps its window flag unless it is dropped here.
    form->setParent(panDroit, Qt::Widget);
    // Stored on the form itself, where the next docking and the undocking read it.
    form->setProperty("tag", tag);
    panDroit->layout()->addWidget(form);
    // Makes the form hear the messages sent to all windows, such as a change of pupil or of year.
    RegisterMessageReceiver(form);
    m_docked = form;
    m_classeDocked = classe;
    Trace(QStringLiteral("Open ") + form->objectName());

    // Decided at each new docking, so a form that hid the trees does not leave them hidden for the
    // next one.
    panGauche->setVisible(!hideLeft);
    return true;
}

// Returns to the home panels. False means that the form refused to close and that nothing has
// changed, so the caller must give up what it was about to do; with no form docked the answer is
// true.
bool TFrmMain::UndockModuleForm()
{
    if (m_docked) {
        QWidget *ancien = m_docked;
        if (!ancien->close())
            return false;
        m_docked = nullptr;
        if (ancien->property("tag").toInt() != kTagFermeSeulement)
            delete ancien;
    }
    // Forgotten, so that the same form can be docked again.
    m_classeDocked.reset();
    panGauche->show();
    panMessages->show();
    panTaches->setVisible(static_cast<bool>(ShellHooks().ConstruireTaches));
    return true;
}

// Turns the selected node into the window's selection and announces it according to what the node
// stands for. The fields are set before the message goes out, so that a window that asks this one
// in return gets the new selection.
void TFrmMain::tvArbreItmChange(QTreeWidgetItem *noeud)
{
    if (!noeud)
        return;
    if (TEleve *eleve = NodeEleve(noeud)) {
        TClasse *classe = ClasseDuNoeud(noeud);
        // The class above the node is preferred; the pupil's own class serves where the tree has
        // no class level, as in the form sorted by pupil.
        if (!classe)
            classe = eleve->Classe;
        m_eleve = eleve;
        m_classe = classe;
        Trace(QStringLiteral("Elève ") + eleve->GetNomPrenom());
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                         TWindowMessage::FromPointer(classe));
        SendToAllWindows(m);
    } else if (TClasse *classe = NodeClasse(noeud)) {
        m_eleve = nullptr;
        m_classe = classe;
        Trace(QStringLiteral("Classe ") + classe->GetLibelle());
        TWindowMessage m(MSG_CLASSE_SELECTIONNEE, 0, TWindowMessage::FromPointer(classe));
        SendToAllWindows(m);
    } else if (TGroupeClasseProf *groupe = NodeGroupeClasseProf(noeud)) {
        // The teacher tree's group: its pupils are the node's pupils.
        auto *liste = new TListeEleves;
        liste->CodeImplantation = groupe->Classe ? groupe->Classe->CodeImplantation : QString();
        for (int i = 0; i < noeud->childCount(); ++i)
            if (TEleve *e = NodeEleve(noeud->child(i)))
                liste->Lignes.append({noeud->child(i)->text(0), e});
        // Frees the list of the previous group, so the global pointer is set to the new one
        // straight after. The list belongs to the window and the global variable just points to
        // it.
        m_elevesGroupe.reset(liste);
        GlobalVar.ElevesGroupe = liste;
        GlobalVar.GroupeSelectionne = groupe;
        m_eleve = nullptr;
        m_classe = groupe->Classe;
        Trace(QStringLiteral("Groupe ") + groupe->GetLibelle());
        TWindowMessage m(MSG_GROUPE_SELECTIONNE, 0, TWindowMessage::FromPointer(groupe->Classe));
        SendToAllWindows(m);
    } else if (TImplantation *site = NodeImplantation(noeud)) {
        // A site node leaves the selected pupil and class as they were and sends no message.
        Trace(QStringLiteral("Implantation ") + site->CODE_IMPLANTATION);
    }
    // The teacher tree tells which teacher and subject the selection is under.
    if (GlobalVar.ModeTriArbre == kTriParProfesseur) {
        GlobalVar.ProfesseurSelectionne = nullptr;
        GlobalVar.MatiereSelectionnee = nullptr;
        // Walks from the node up to the root and keeps the first subject and the first teacher
        // met, that is the nearest ones. Both were set to null before, so nothing of the previous
        // selection remains where none is found.
        for (QTreeWidgetItem *n = noeud; n; n = n->parent()) {
            if (!GlobalVar.MatiereSelectionnee)
                GlobalVar.MatiereSelectionnee = NodeMatiere(n);
            if (!GlobalVar.ProfesseurSelectionne)
                GlobalVar.ProfesseurSelectionne = NodeProfesseur(n);
        }
    }
}

// Announces the current selection again, for a form that has just been docked and missed the
// message. With nothing selected it does nothing.
void TFrmMain::ReplaySelection()
{
    tvArbreItmChange(tvArbreItm->currentItem());
}

// Loads the same year again after a change to its data and puts the selection back on one pupil.
// The windows are told beforehand that the trees are about to go, and afterwards that there is a
// new year object, even though its number is the same.
void TFrmMain::RefreshTreeAndReselectStudent(int eleveId)
{
    TWindowMessage avant(MSG_ARBRES_RECONSTRUITS);
    SendToAllWindows(avant);
    // Noted before the loading, which destroys the object it is read from.
    const int annee = m_ecole->AnneeScolaire;
    {
        m_changementAnnee = true;
        const auto fin = qScopeGuard([this] { m_changementAnnee = false; });
        ChargeAnnee(annee);
        // The windows still hold the year object just destroyed: they take
        // the new one as after a change of year.
        TWindowMessage apres(MSG_ANNEE_CHANGEE, annee);
        SendToAllWindows(apres);
    }
    // An id of 0 or less asks for the reload without a selection.
    if (eleveId <= 0)
        return;
    QTreeWidgetItem *n = nullptr;
    {
        // The signals are blocked while the node is selected and the handler is called by hand
        // below, so the selection is announced once. A pupil the tree no longer shows leaves
        // nothing selected.
        const QSignalBlocker bloque(tvArbreItm);
        n = SelectionneEleveArbre(tvArbreItm, eleveId, true);
    }
    if (n) {
        tvArbreItm->scrollToItem(n);
        tvArbreItmChange(n);
    }
}

// Goes through the whole tree without stopping at the first match, because a pupil can have
// several nodes.
void TFrmMain::RafraichitNoeudsEleve(int eleveId)
{
    for (QTreeWidgetItemIterator it(tvArbreItm); *it; ++it)
        if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == eleveId)
            RafraichitNoeudEleve(m_ecole.get(), *it);
}

// Takes the pupils whose own class it is and those whose node stands under it, so a pupil shown
// under two classes is redrawn for either.
void TFrmMain::RafraichitNoeudsClasse(const TClasse *classe)
{
    if (!classe)
        return;
    for (QTreeWidgetItemIterator it(tvArbreItm); *it; ++it)
        if (TEleve *e = NodeEleve(*it); e && (e->Classe == classe || ClasseDuNoeud(*it) == classe))
            RafraichitNoeudEleve(m_ecole.get(), *it);
}

// Takes bold and colour off each node, whatever had set them; an emphasis that is still wanted has
// to be applied again afterwards.
void TFrmMain::PolicesArbreNormales()
{
    for (QTreeWidgetItemIterator it(tvArbreItm); *it; ++it) {
        QFont police = (*it)->font(0);
        police.setBold(false);
        (*it)->setFont(0, police);
        (*it)->setForeground(0, QBrush(Qt::black));
    }
}

// Fills the staff tree and selects the member or group asked for. The callers here pass 0 for
// both, to redraw it without asking for a selection.
void TFrmMain::BuildStaffTree(int personnelId, int groupeId, bool afficherArchives)
{
    QTreeWidgetItem *choisi = nullptr;
    {
        const QSignalBlocker bloque(tvPersonnel);
        choisi = FillStaffTree(m_ecole.get(), tvPersonnel, personnelId, groupeId, afficherArchives);
    }
    if (choisi) {
        // Done after the blocker has gone, so that the selection is announced through
        // tvPersonnelChange.
        tvPersonnel->setCurrentItem(choisi);
        tvPersonnel->scrollToItem(choisi);
    }
}

void TFrmMain::tvPersonnelChange(QTreeWidgetItem *noeud)
{
    if (!noeud)
        return;
    if (TPersonnel *membre = NodePersonnel(noeud)) {
        TWindowMessage m(MSG_PERSONNEL_SELECTIONNE, TWindowMessage::FromPointer(membre));
        SendToAllWindows(m);
    } else if (TPersonnelType *groupe = NodePersonnelType(noeud)) {
        TWindowMessage m(MSG_GROUPE_PERSONNEL_SELECTIONNE, TWindowMessage::FromPointer(groupe));
        SendToAllWindows(m);
    }
}

// Gives the startup code the function that opens the main window, so that it does not need to know
// the class.
void InstallMainWindow()
{
    SetShowMainWindow([](const TLoginResult &login) {
        // The window lives on the stack of this function: it is destroyed when the event loop
        // ends, before the exit code reaches the caller, while the database and the global records
        // can still be used.
        TFrmMain frmMain(login);
        frmMain.show();
        return QApplication::exec();
    });
}
