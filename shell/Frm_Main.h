#pragma once

#include "shell/Frm_Login.h"
#include "shell/WindowMessages.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClasse;
class TEcole;
class TEleve;
class TImplantation;
class TListeEleves;
class TAllUsers;
class TQuioUser;
class TFrmMain;

// The module tabs: entry 0 ("Signalétique") is every user's, the others
// follow the user's right bits 1-14; a teacher has only the teacher's tab.
constexpr int kModuleSignaletique = 0;
constexpr int kModuleProfesseur = 100;

// A command of a module tab, added by the subsystem whose window it opens.
struct TModuleCommand
{
    int Module = kModuleSignaletique; // a right bit, or one of the two above
    QString ObjectName;               // btn...
    QString Caption;
    std::function<void(TFrmMain &)> Action;
    // Shown only when this answers true (all when empty), asked again when
    // the school's settings change (RafraichitCommandes).
    std::function<bool(const TFrmMain &)> Visible;
    QString Hint; // the button's tooltip
};
void RegisterModuleCommand(TModuleCommand command);
void UnregisterModuleCommand(const QString &objectName);

// An item of the main window's "&Eleves" menu, added by the subsystem whose
// window it opens (the ObjectName names the action; Module is not read).
void RegisterMenuCommand(TModuleCommand command);
void UnregisterMenuCommand(const QString &objectName);

// An item of the hidden "Debug" menu (the technicians' tools), added by the
// subsystem whose window it opens; the menu shows only in maintenance mode.
void RegisterDebugMenuCommand(TModuleCommand command);
void UnregisterDebugMenuCommand(const QString &objectName);

// What the main window does with a message sent or posted to itself (6063,
// 6064, 6065 and the others that later windows need); the window's own
// handling of a number comes first.
using TMainWindowHandler = std::function<void(TFrmMain &, TWindowMessage &)>;
void RegisterMainWindowHandler(TMessageFenetre message, TMainWindowHandler handler);

// What the main window tells the print wizard before it sends 6026.
struct TPrintRequest
{
    TEcole *Ecole = nullptr; // the displayed year
    // Only the print button hands over its two menu settings; the other
    // requests leave the wizard's as they were.
    bool AvecReglages = false;
    bool AfficherSortis = false;
    bool AfficherPersonnelArchive = false;
};

// Makes windows once after the login, hidden (the print wizard, the page
// printer's preview): the main window keeps them and frees them, last made
// first, before its year.
using TSessionWindowsMaker = std::function<std::vector<std::unique_ptr<QWidget>>(TFrmMain &)>;

// Windows of later subsystems that the shell's menus and closing open.
struct TShellHooks
{
    std::function<void(TFrmMain &)> InformationsUtilisateur; // "&Informations Utilisateur"
    std::function<void(TFrmMain &)> SynchroniserAttributions; // the closing question's Yes
    std::function<void(TFrmMain &, QWidget *panel)> ConstruireTaches; // the task panel
    // Each subsystem adds its own; run in order when the main window is made.
    std::vector<TSessionWindowsMaker> FenetresSession;
    // Before every 6026 (never before 6062, which the wizard does not take).
    std::function<void(const TPrintRequest &)> AvantImpression;
};
TShellHooks &ShellHooks();

// The desktop's main window: the school year's trees on the left, one docked
// module window on the right, the module tabs the user's rights allow.
class TFrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFrmMain(const TLoginResult &login = {}, QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The one main window while it exists.
    static TFrmMain *Instance();

    // Empties the task panel and has the hook fill it again (a task was
    // marked done).
    void BuildTaskPanel();

    QTabBar *tabModules;
    QToolBar *barModule;   // the current tab's commands
    QToolBar *barAdmin;    // new, edit, delete, save, cancel, print
    QToolButton *btnImprimer;
    QWidget *panGauche;
    QLabel *lblTitreEleves;   // the two titles whose Shift + right click
    QLabel *lblTitrePersonnel; // shows the maintenance menus
    QComboBox *cmbImplantation;
    QComboBox *cmbTriArbre;
    QTreeWidget *tvArbreItm;
    QTreeWidget *tvPersonnel;
    QWidget *panDroit;
    QWidget *panMessages;
    QWidget *panTaches;
    QLabel *lblStatut; // the status bar's first panel

    QMenu *mnuEleves;
    QAction *mnuEleveSortis;
    QAction *mnuSecondeSession;
    QAction *mnuPersonnelArchive;
    QAction *mnuInformationsUtilisateur;
    QAction *mnuMiseAJourBase;
    QAction *mnuParametresEcole;
    QAction *mnuUtilisateurs;
    QMenu *mnuAnnee;
    QMenu *mnuDebug;
    QMenu *mnuMode;

    // The displayed year, owned by the window; its pupil list is the program's.
    TEcole *Ecole() const { return m_ecole.get(); }
    const QString &CodeUtilisateur() const { return m_login.Code; }
    // -1 when the user is not a teacher.
    int ProfesseurId() const { return m_login.Kind == TLoginKind::Professeur ? m_login.ProfesseurId : -1; }
    TEleve *EleveSelectionne() const { return m_eleve; }
    TClasse *ClasseSelectionnee() const { return m_classe; }
    // Null for every site.
    TImplantation *ImplantationSelectionnee() const { return m_implantation; }
    int MatiereSelectionneeId() const { return m_matiereId; }
    // The logged-in user's record, found once at login; null for a teacher.
    TQuioUser *UtilisateurQuio() const { return m_utilisateurQuio; }
    // The nursery and primary school's own user works on those classes.
    bool ModeFondamental() const;
    bool AfficherSecondeSession() const;
    // Set by the windows that change teaching assignments; asked about at closing.
    bool AttributionsModifiees = false;

    // Docks the window that `factory` makes (given the right panel as parent):
    // false, and nothing changes, when one of the same class and tag is
    // docked already, or when the docked window refuses to close. The caller
    // then initialises and shows DockedForm().
    template <class Factory> bool DockModuleForm(Factory factory, int tag, bool hideLeft = false)
    {
        using Form = std::remove_pointer_t<std::invoke_result_t<Factory, QWidget *>>;
        static_assert(std::is_base_of_v<QWidget, Form>, "a module window is a widget");
        return DockModuleFormOf(
            typeid(Form), [&factory](QWidget *parent) -> QWidget * { return factory(parent); }, tag,
            hideLeft);
    }
    QWidget *DockedForm() const { return m_docked; }
    // Closes and frees the docked window and shows the message and task
    // panels again; false, and nothing changes, when the window refuses.
    bool UndockModuleForm();

    // A docked window with this tag belongs to someone else: undocking only
    // closes it.
    static constexpr int kTagFermeSeulement = 999;

    // Shows another school year: the year and the tree are rebuilt, then
    // every window hears of it (6039).
    void ChangeAnnee(int annee);
    // After a tool changed the years' pupils: the years' menu rebuilt, the
    // docked window closed, the selection forgotten and the displayed year
    // loaded again (the window tells the others, 6039).
    void RechargeApresInscriptions();
    // 6058, the trees rebuilt, the pupil selected again and told (6024).
    void RefreshTreeAndReselectStudent(int eleveId);
    void BuildStaffTree(int personnelId, int groupeId, bool afficherArchives);
    // 3: a drop-down offering print (6026) or e-mail (6062); else printing.
    void SetPrintButtonMode(int mode);
    int PrintButtonMode() const { return m_modeImpression; }
    // Sends the current tree selection again (after docking a window).
    void ReplaySelection();
    // The print button: 6026 (or 6062 in mail mode) to every window, the
    // wizard told the year and the two menu settings first.
    void Imprimer(bool parCourriel = false);
    // Any other print request (a window's print command): the year only,
    // then 6026.
    void DemandeImpression();
    // The windows made after the login, in the order made.
    const std::vector<std::unique_ptr<QWidget>> &FenetresSession() const { return m_fenetresSession; }
    // The administration toolbar: 6029-6033 to the docked window.
    void EnvoieAuModule(TMessageFenetre message);
    // Shows the maintenance menus (Shift + right click on either title).
    void ActiveModeMaintenance();
    // The title and the home panel's label name the school as GlobalParams
    // now does (after the parameters window changed it).
    void AfficheNomEcole();
    // The current tab's commands and the menu's asked again whether they
    // show (after the parameters window changed the settings they read).
    void RafraichitCommandes();

public Q_SLOTS:
    // Tells every window which pupil (6024) or class (6025) is selected.
    void tvArbreItmChange(QTreeWidgetItem *noeud);
    void tvPersonnelChange(QTreeWidgetItem *noeud);

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool DockModuleFormOf(std::type_index classe, const std::function<QWidget *(QWidget *)> &factory, int tag,
                          bool hideLeft);
    void CreeMenus();
    void CreeBarres();
    void AppliqueDroitsModules();
    void AfficheCommandesModule(int index);
    void ChargeAnnee(int annee);
    void RemplitArbre();
    void RemplitImplantations();
    void FiltreImplantation();
    void RemplitMenuAnnees();
    void BasculeSortis(bool afficher);
    void BasculeNouveauModuleSms(bool actif);
    void MiseAJourBase();
    void RafraichitNoeudsEleve(int eleveId);
    void RafraichitNoeudsClasse(const TClasse *classe);
    void PolicesArbreNormales();
    void DeveloppeNoeudProfesseur(QTreeWidgetItem *noeud);

    TLoginResult m_login;
    std::unique_ptr<TEcole> m_ecole;
    QPointer<QWidget> m_docked;
    std::optional<std::type_index> m_classeDocked;
    TEleve *m_eleve = nullptr;
    TClasse *m_classe = nullptr;
    TImplantation *m_implantation = nullptr;
    int m_matiereId = -1;
    int m_modeImpression = 0;
    QMenu *m_menuImpression = nullptr;
    std::unique_ptr<TAllUsers> m_utilisateurs;
    TQuioUser *m_utilisateurQuio = nullptr;
    std::unique_ptr<TListeEleves> m_elevesGroupe; // the selected teacher group's pupils
    bool m_changementAnnee = false;
    // Last member: an error while they are made frees them before the year.
    std::vector<std::unique_ptr<QWidget>> m_fenetresSession;
};

// Makes the login open this window (app/main.cpp, before RunQuio).
void InstallMainWindow();
