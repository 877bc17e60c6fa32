#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "kiosks/KioskIni.h"
#include "kiosks/terminal/ReglesTerminal.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TEcole;
class TEleve;
class TPersonnel;
class TRepasElevesReduit;
class TTypesRepas;
class TTypeRepas;
class TAllRestaurant;
class TConges;
class TJournalActions;
class TPlateformeTerminal;

// The ordering terminal without its widgets: who scanned, what each page
// offers, what a touch does, and the reservations it writes. The window
// draws the state read here and forwards its touches; the controller tells
// it what changed through TEcranTerminal. Meal types and the year's closed
// days are read once per identification and serve every page until the
// next scan.

// The pages of the terminal; the window keeps one panel per page.
enum class TPageTerminal {
    Scan,
    MenuPrincipal,
    Sandwich,
    Repas,
    Extras,
    Restaurant,
    Commandes,
    Solde,
    Recharge,
    Parametre,
};

// ModeBorneCommande.
enum class TGenreTerminal {
    Commande = 0,  // "Borne de commande"
    Solde = 1,     // "Borne de consultation du solde"
    Recharge = 2,  // "Borne de réapprovisionnement"
    Autre = 3,     // any other value: nothing follows an identification
};
QString TitreGenreTerminal(TGenreTerminal genre);

// What happened to a scanned code.
enum class TIssueIdentification {
    Ignore,          // keys other than Enter, or a touch already being served
    CodeVide,        // nothing read
    Inconnu,         // "Carte non reconnue" (after the one reload)
    SansInternet,    // the platform unreachable for this person: refused
    Eleve,           // a pupil identified
    Personnel,       // a staff member identified
    ErreurBase,      // the database failed during the identification
};

// A touch button as the window draws it. `Tag` is the meal type, the
// restaurant (99: ask at every order) or 10001 for a day button.
struct TBoutonTerminal
{
    int Tag = 0;
    QString Caption;
    QString Hint;
    int TypeFamille = 0;    // picture "Repas<TypeFamille>.png" of meals and extras; 0 none
    int TypeRepas = 0;      // 1 meal, 2 sandwich or supplement, other: extra
    int TypeSupplement = 0; // 1 to 5 for a supplement
    QDate Jour;             // day buttons
    bool Down = false;
    bool Enabled = true;
    bool Visible = true;
    bool Actif = true;      // the active look (picture, white caption)
};

// One choice page: its choices, supplements (sandwich page), day row and
// the summary lines under it.
struct TContenuChoix
{
    bool Construite = false;
    QList<TBoutonTerminal> Choix;
    QList<TBoutonTerminal> Supplements;
    QList<TBoutonTerminal> Jours;
    bool RangeeVisible = true;   // the dependent row: supplements, labels, days
    bool ConfirmerVisible = false;
    QStringList Resume;          // "ActiveFacture" cost summary, extras summary
};

// One line of the orders page.
struct TLigneCommande
{
    QDate Jour;
    QString Caption;        // "dddd d mmmm"
    QString Contenu;        // every item of the day and, unless no charge, the total
    bool Annulable = false; // its "Annuler" shown
    int RepasId = 0;        // the day's last row: the "Annuler" button's tag
    QString Restaurant;     // staff with restaurants, days after the first
    bool Annulee = false;   // cancelled since the page was filled
};

// The main menu's buttons and labels for the current person.
struct TMenuPrincipal
{
    bool Construit = false;
    bool Sandwich = false;          // "Réservez un sandwich"
    QString RepasCaption;           // "Réserver un plat" / "Réserver " + LIBELLE; empty: no button
    bool RepasVisible = false;
    bool Extras = false;            // "Réservez un extra"
    bool Commandes = false;         // "Voir mes commandes"
    bool CommandesEnabled = true;
    bool Recharger = false;         // "Recharger mon compte" (top-up kind)
    bool ChoixRestaurant = false;   // "Choix du restaurant" exists and is shown
    bool Parametre = false;         // "Paramètre"
    QString CompteCommandes;        // the order-count sentence
    QString LibelleRestaurant;      // under "Choix du restaurant"
};

// The header for the current person.
struct TEnTeteTerminal
{
    QString Titre;       // the kind's title
    QString Salutation;  // "Bonjour Anne," / "Bonjour Anne" (balance kind)
    QString Nom;
    QString Prenom;
    QString Classe;
    QString Solde;       // "%n " of the meal balance; empty for no charge
    bool Euro = false;   // the euro picture beside the balance
    QImage Photo;
};

// The window's side; every call has a do-nothing default.
class TEcranTerminal
{
public:
    virtual ~TEcranTerminal();
    virtual void PageChanged(TPageTerminal page);
    virtual void TitleChanged();              // PageTitle()
    virtual void PersonChanged(bool soldeSeul); // EnTete()
    virtual void MenuChanged();               // Menu()
    virtual void ChoicePageChanged(TPageTerminal page); // Page(page)
    virtual void OrdersChanged();             // Commandes()
    virtual void RestaurantsChanged();        // Restaurants()
    // The message overlay with its "D'accord"; empty hides it.
    virtual void MessageShown(const QString &text);
    // The lost-internet overlay: on with the time of the loss, off when back.
    virtual void InternetLost(bool perdu);
    virtual void QuitRequested();             // "Windows": explorer, end of the program
};

class TControleurTerminal
{
public:
    // `folder`: the kiosk folder (settings file, action log); empty takes
    // GetAppDataFolder().
    explicit TControleurTerminal(const QString &folder = QString(), TEcranTerminal *ecran = nullptr);
    ~TControleurTerminal();
    TControleurTerminal(const TControleurTerminal &) = delete;
    TControleurTerminal &operator=(const TControleurTerminal &) = delete;

    void SetEcran(TEcranTerminal *ecran) { m_ecran = ecran; }

    // ---- Start-up (the database already connected by the start routine).
    // The school year and the settings. False: StartMessage() says why
    // (the settings file's warning, a year that cannot be opened); the
    // terminal then ends.
    bool Start();
    const QString &StartMessage() const { return m_startMessage; }
    // The year opened again (an unknown card, "D'accord" after a failure).
    // False: the message overlay says "Connexion à la base de données
    // échouée. Voulez vous réessayer ?".
    bool ConnectDatabase();
    bool DatabaseFailed() const { return m_databaseFailed; }
    // Settings from this computer's machine row, or from the settings file
    // that then creates the row. False: the file's error, StartMessage().
    bool LoadTerminalSettings();

    // ---- State.
    const KioskSettings &Settings() const;
    TGenreTerminal Genre() const;
    TEcole *Ecole() const { return m_ecole.get(); }
    // The machine row's restaurant (pupils' reservations).
    int RestaurantTerminal() const { return m_restaurantTerminal; }
    TPageTerminal Page() const { return m_page; }
    const QString &PageTitle() const { return m_title; }
    const QString &Message() const { return m_message; }
    TEleve *Eleve() const { return m_eleve; }
    TPersonnel *Personnel() const { return m_personnel; }
    TRepasElevesReduit *PersonMeals() const { return m_personMeals.get(); }
    bool SansFrais() const { return m_sansFrais; } // "no charge"
    bool Interne() const { return m_interne; }
    bool RetryDone() const { return m_retryDone; }
    int Reloads() const { return m_reloads; }
    // The person as the rules see him, and the header shown.
    const TPersonneTerminal &Personne() const { return m_personne; }
    const TEnTeteTerminal &EnTete() const { return m_entete; }
    const TReglesTerminal &Regles() const { return m_regles; }
    const TMenuPrincipal &Menu() const { return m_menu; }
    const TContenuChoix &Choix(TPageTerminal page) const;
    const QList<TLigneCommande> &Commandes() const { return m_commandes; }
    const QList<TBoutonTerminal> &Restaurants() const { return m_restaurants; }
    int RestaurantChoice() const { return m_restaurantChoice; } // 0, 99 or BORNE_ID
    const QStringList &ChosenExtras() const { return m_chosenExtras; }
    // The ten supplement slots of the sandwich being ordered (0: empty).
    const QList<int> &SupplementSlots() const { return m_slots; }
    Currency Balance() const;

    // ---- Rules for the current person.
    int TariffCategory() const;
    bool IsTypeForPerson(const TTypeRepas &type) const;
    bool IsTypeForRestaurant(const TTypeRepas &type) const;
    Currency PriceOf(int typeId, const QList<int> &slots = {}) const;

    // ---- Identification (the card reader types the code and Enter).
    TIssueIdentification HandleScanKey(int key, const QString &text);
    TIssueIdentification Identify(const QString &code);

    // ---- Main menu.
    void SandwichMenuClick();
    void MealsMenuClick();
    void ExtrasMenuClick();
    void RestaurantMenuClick();
    void OrdersMenuClick();
    void SettingsMenuClick();  // "Paramètre": only for the technician flag
    void FinishClick();        // "Terminer"
    void TopUpMenuClick();     // "Recharger mon compte": the page; the top-up runs elsewhere

    // ---- Choice pages (identifiers are meal types, days by index in the row).
    void SandwichClick(int typeId);
    void SupplementClick(int typeId);
    void MealClick(int typeId);
    void ExtraClick(int typeId);
    void SandwichDayClick(int index);
    void MealDayClick(int index);
    void ExtraDayClick(int index);
    // False: nothing written, Message() says why.
    bool ConfirmSandwichClick();
    bool ConfirmMealsClick();
    bool ConfirmExtrasClick();
    void ChoiceCancelClick();

    // ---- Restaurants (staff with CH_PER_RES).
    void RestaurantClick(int restaurantId);
    void RestaurantCancelClick();

    // ---- Orders page.
    void FillOrdersPage();
    // The "Annuler" of a line, by the tag it carries. False: nothing
    // cancelled, Message() says why.
    bool CancelOrderClick(int repasId);
    void OrderDayClick(); // a day button: the sandwich page unless DesactiveDateSandwich

    // ---- Rules the pages apply (also called by the window after a rebuild).
    void RefreshDateButtons(TPageTerminal page);
    void ShowPlacesLeft();
    void ShowMenuChoices();
    void CollectSupplements();

    // ---- Settings page.
    void SettingsBackClick(); // "Retour"
    void OpenWindowsDesktop(); // QuitRequested
    bool LeftThroughWindows() const { return m_leftThroughWindows; }
    // "Eteindre" and "Redémarrage de la borne" once confirmed: forced
    // power-off or restart. False: the system refused, Message() says so.
    bool PowerOff();
    bool Restart();

    // ---- Overlays and timers.
    void MessageOkClick(); // "D'accord": retries the database after a failure
    void ShowMessagePanel(const QString &text);
    // TimerTimeOut: true when the scan page came back.
    bool InactivityTick();
    void ResetInactivity() { m_inactivite = 0; }
    // Timer1 of the balance kind: true when the scan page came back.
    bool BalanceTick();
    void ShowPage(TPageTerminal page);

    // The internet check answered again after a loss: the overlay goes,
    // the scan page comes back.
    void InternetRestored();
    bool InternetIsLost() const { return m_internetLost; }

    // The window: the internet verdict a scan goes by (the last answer of
    // the asynchronous check, TVerificationInternet::EnLigne); true when unset.
    void SetInternetCheck(std::function<bool()> check) { m_internet = std::move(check); }
    // PARAM read again at every scan; tests that set GlobalParams by hand
    // replace it.
    void SetParameterReload(std::function<void()> reload) { m_reloadParams = std::move(reload); }
    // Tests: the computer and user this terminal registers as.
    KioskIni &Ini() { return *m_ini; }
    // The action log and the platform (null before Start).
    TJournalActions *Journal() const { return m_journal.get(); }
    TPlateformeTerminal *Plateforme() const { return m_plateforme.get(); }
    // The machine row's TAILLE_BTN_SUPP; 0: the window's own size.
    int SupplementButtonSize() const { return m_tailleSupp; }

private:
    struct TLigneReservation
    {
        TTypeRepas *Type = nullptr;
        TDateTime Jour;
        TSupplementsRepas Slots{};
    };
    bool FindPerson(const QString &code);
    void ReadPerson();
    void ShowKindPage();
    void BuildMenu();
    void ShowRestaurantLabel();
    void BuildSandwichPage();
    void BuildMealsPage();
    void BuildExtrasPage();
    void BuildRestaurantPage(bool demander);
    // A staff member who chooses his restaurant at each order chooses it first.
    bool AskRestaurantFirst(TPageTerminal page, TContenuChoix &contenu);
    void RebuildChoicePages();
    QList<TBoutonTerminal> DayButtons(const QList<TDateTime> &jours) const;
    QList<TDateTime> PressedDays(TPageTerminal page) const;
    QList<TTypeRepas *> PressedTypes(TPageTerminal page) const;
    void ReleaseSelections();
    void ClearSummaryLabels();
    void ShowSelectionCost(TPageTerminal page);
    bool ShowExtrasSummary();
    bool CheckDayAvailability(TPageTerminal page);
    void ApplyBalanceGuard();
    void ShowLimitedPlaces(int typeId);
    void ShowOrderCount();
    void AfterConfirmation();
    bool DayClick(TPageTerminal page, int index, const QString &traceTexte);
    bool CheckConfirmation(const QList<TLigneReservation> &lignes, Currency principal, Currency extras);
    QList<TRepasEleve *> WriteReservations(const QList<TLigneReservation> &lignes);
    QList<TRepasEleve *> WriteExtras(const QList<TLigneReservation> &lignes);
    void TakePersonLock();
    int ExtrasOfDay(TDateTime jour) const;
    bool CanCancelDay(int index, TDateTime jour) const;
    void SendBalance();
    void RefreshBalance();
    void Trace(const QString &text);
    void SetTitle(const QString &text);
    void SetMessage(const QString &text);
    void ShowPerson(bool soldeSeul);
    TContenuChoix &ChoixMutable(TPageTerminal page);
    TTypesRepas &Types() const;

    TEcranTerminal *m_ecran = nullptr;
    QString m_folder;
    std::unique_ptr<KioskIni> m_ini;
    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TRepasElevesReduit> m_personMeals;
    std::unique_ptr<TAllRestaurant> m_allRestaurants;
    TConges *m_conges = nullptr; // the year's, read again at each identification
    std::unique_ptr<TJournalActions> m_journal;
    std::unique_ptr<TPlateformeTerminal> m_plateforme;
    std::function<bool()> m_internet;
    std::function<void()> m_reloadParams;
    TDateTime m_buildTime;

    QString m_startMessage;
    QString m_title;
    QString m_message;
    TPageTerminal m_page = TPageTerminal::Scan;
    TEleve *m_eleve = nullptr;
    TPersonnel *m_personnel = nullptr;
    bool m_sansFrais = false;
    bool m_interne = false;
    bool m_facture = false;
    bool m_retryDone = false;
    bool m_databaseFailed = false;
    bool m_leftThroughWindows = false;
    int m_reloads = 0;
    int m_restaurantTerminal = 0;
    int m_restaurantChoice = 0;
    TPageTerminal m_restaurantAskedBy = TPageTerminal::Scan; // Scan: none
    int m_inactivite = 0;
    int m_affichage = 0;
    int m_tailleSupp = 0;
    bool m_internetLost = false;
    TPersonneTerminal m_personne;
    TEnTeteTerminal m_entete;
    TReglesTerminal m_regles;
    TMenuPrincipal m_menu;
    TContenuChoix m_sandwich;
    TContenuChoix m_repas;
    TContenuChoix m_extras;
    QList<TLigneCommande> m_commandes;
    QList<TBoutonTerminal> m_restaurants;
    QStringList m_chosenExtras;
    QList<int> m_slots;
    QList<int> m_defaultSupplements; // per kind 1 to 5, the type that starts pressed (0: none)
    bool m_enCours = false; // a touch being served
};
