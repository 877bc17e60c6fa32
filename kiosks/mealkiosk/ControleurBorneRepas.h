#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "kiosks/CacheBorne.h"
#include "kiosks/HorsConnexion.h"
#include "kiosks/JournalBorne.h"
#include "kiosks/KioskIni.h"
#include "kiosks/PrixBorne.h"
#include "kiosks/mealkiosk/PaveCode.h"
#include "kiosks/mealkiosk/ReceptionBorne.h"
#include "kiosks/mealkiosk/RechercheBorne.h"
#include "kiosks/mealkiosk/RegleCommande.h"
#include "kiosks/mealkiosk/SurveillanceReseau.h"
#include "kiosks/mealkiosk/TicketBorne.h"
#include "kiosks/mealkiosk/VenteComptoir.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TEcole;
class TGroupesProduits;
class TGroupesRepas;
class TRepasElevesReduit;

// The meal kiosk without its widgets: what the touch screen shows and what a
// scan, a press or a timer tick does to it. The window draws the state read
// here and forwards its clicks; the controller tells it what changed through
// TEcranBorne. Every database step runs through TConnexionBorne::Online, so
// that the first failure turns the kiosk offline and the same scan is served
// from the cache and the journal.

// The pages the controller selects; the window finds them by caption.
enum class TPageBorne {
    Accueil,            // "Acceuil"
    Parametre,          // "Parametre"
    ParametreTypeRepas, // "Parametre type repas"
    Securite,           // "Sécurité"
    SelectionRepas,     // "Sélection repas"
    AnnulationCommande, // "Annulation commande"
    RepasPris,          // "Repas pris"
    AfficheGroupe,      // "Affiche groupe"
    InfoCommande,       // "Info commande"
    MultiReception,     // "Multi Réception"
    Recherche,              // "Recherche"
    RechercheEnseignement,  // "Recherche enseignement"
    RechercheAnnee,         // "Recherche année"
    RechercheClasse,        // "Recherche classe"
    RechercheEleve,         // "Recherche élève"
    RechercheTypePersonnel, // "Recherche Type personnel"
    RecherchePersonnel,     // "Recherche personnel"
    ScanIdentifiant,        // "Scan Identifiant": the cashier's badge of a counter sale
};
QString CaptionPageBorne(TPageBorne page);

// The database steps of a scan, an order and a cancellation, named for the
// fault hook of the tests and for the trace.
enum class TEtapeBorne {
    Rechargement,   // the machine row's reload requests
    TypesRepas,     // the meal types read again
    RepasPersonne,  // the person's meals of the year
    Solde,          // the balance read again
    DejaCommande,   // the already-ordered tests
    Enregistrement, // numbers and rows of an order
    Annulation,     // deletion of the last order's rows
    Reception,      // reservations marked taken at the counter
    TypesPersonnel, // the staff types and members of the search page
};

// What a meal button shows besides its state (TBoutonRepas, same index).
struct TInfoBoutonRepas
{
    QString Libelle;
    int TypeFamille = 0; // picture "Repas<TypeFamille>.png" of the kiosk folder
    int TypeRepas = 0;   // 1 meal, 2 sandwich
};

// What the home page shows after an order (or a cancellation).
struct TResultatAccueil
{
    bool Visible = false;
    bool Annulee = false; // "La commande a été supprimée."
    bool Visiteur = false; // a counter sale: the visitor picture, no person
    QString Nom;
    QString Prenom;
    QString Classe;
    QString Commande; // the order text: LibelleRepas in mode 0
    QString Solde;    // "12,50 €"
    QImage Photo;
};

// The person shown on the meal page and on "Repas pris".
struct TPersonneAffichee
{
    QString Nom;
    QString Prenom;
    QString Classe;
    QString Solde;   // two decimals and thousands separators
    QString Message; // "Cette personne a déjà commandé !" / "Le solde est insuffisant !"
    bool MessageRouge = false;
    QString CommandeDuJour; // the day's meal types joined by " + "
    QImage Photo;
};

// What happened to a scanned code.
enum class TIssueScan {
    Ignore,           // keys other than Enter, or the kiosk busy elsewhere
    CodeVide,         // nothing read
    Inconnu,          // nobody has that code
    Enregistre,       // the order was recorded (mode 0, or validated)
    ChoixRepas,       // the meal page opened
    DejaCommande,     // "Repas pris": already ordered
    SoldeInsuffisant, // "Repas pris": balance too low
    Refuse,           // the database refused the order: nothing recorded
    Deverrouille,     // a technician's badge on "Sécurité"
    BadgeRefuse,      // a badge on "Sécurité" that does not open it
    Reception,        // "Info commande" or "Multi Réception" opened
};

// The state of the code pad of "Sécurité".
enum class TEtatSecurite {
    Deverrouillage, // typing the code
    NouveauCode,    // no code yet: typing the new one
    Confirmation,   // the new code typed again
};

// The window's side: each call says what changed; the window reads the
// controller's state and redraws. Every call has a do-nothing default.
class TEcranBorne
{
public:
    virtual ~TEcranBorne();
    virtual void PageChanged(TPageBorne page);
    // The status line: offline label, a journal or recording failure.
    virtual void StatusChanged();
    // A French line for the screen (refusals, bad input); empty clears it.
    virtual void MessageShown(const QString &text);
    virtual void ResultChanged();       // ResultatAccueil()
    virtual void PersonChanged();       // PersonneAffichee()
    virtual void MealButtonsChanged();  // MealButtons(), scroll state, "valider"
    virtual void TicketChanged();       // TicketLines()
    virtual void QuantityPadChanged();  // QuantityPadVisible(), QuantityText()
    virtual void InsufficientBalance(); // the "Solde insuffisant !" panels, 1.5 s
    virtual void SecurityChanged();     // EtatSecurite(), CodeText()
    virtual void SettingsChanged();     // mode mark, group button, labels
    virtual void QuitRequested();       // "Windows": the window runs its command and closes
    virtual void ReceptionChanged(); // InfoCommande(), ReservationButtons(), the products
    virtual void NetworkChanged();   // Surveillance(): the band and the page "Deconnexion"
    virtual void SearchChanged();       // Recherche(): buttons, photos, paging of the search pages
};

class TControleurBorneRepas
{
public:
    // `folder`: the kiosk folder (settings, cache, journal); empty takes
    // GetAppDataFolder().
    explicit TControleurBorneRepas(const QString &folder = QString(), TEcranBorne *ecran = nullptr);
    ~TControleurBorneRepas();
    TControleurBorneRepas(const TControleurBorneRepas &) = delete;
    TControleurBorneRepas &operator=(const TControleurBorneRepas &) = delete;

    void SetEcran(TEcranBorne *ecran) { m_ecran = ecran; }

    // ---- Start-up.
    // Online (`offline` false, the database connected): school year, settings,
    // cache built, offline meals replayed, start date; offline: the cache
    // files read back. False when the kiosk must close: StartMessage() says
    // why ("Aucune informations avec lesquels travailler.", the year that
    // cannot be opened, a cache that cannot be built). `progress` receives
    // the splash texts.
    bool Start(bool offline, const std::function<void(const QString &)> &progress = {});
    const QString &StartMessage() const { return m_startMessage; }
    // What the replay of the offline meals reported at an online start.
    const TRapportRejeu &RapportRejeu() const { return m_rapportRejeu; }

    // ---- Window state.
    bool Offline() const;
    KioskIni &Ini() { return *m_ini; }
    const KioskSettings &Settings() const { return m_ini->Settings; }
    TCacheBorne &Cache() { return *m_cache; }
    TJournalBorne &Journal() { return *m_journal; }
    TConnexionBorne &Connexion() { return *m_connexion; }
    TEcole *Ecole() const { return m_ecole.get(); }
    // The status line: the offline label and the last failure under it.
    QString StatusLine() const;
    TPageBorne Page() const { return m_page; }
    int Mode() const { return m_ini->Settings.Mode; }
    const TTypeRepasCds &SingleMealType() const { return m_singleMealType; }
    const std::optional<TEleveCds> &CurrentStudent() const { return m_currentStudent; }
    const std::optional<TPersonnelCds> &CurrentStaff() const { return m_currentStaff; }
    TRepasElevesReduit *PersonMeals() const { return m_personMeals.get(); }
    const QList<int> &Basket() const { return m_basket; }
    // Ticket mode: one meal type identifier in decimal per unit; otherwise
    // the captions of the pressed buttons.
    const QStringList &TicketItems() const { return m_ticketItems; }
    Currency TicketTotal() const { return m_ticketTotal; }
    const std::optional<TEleveCds> &LastOrderStudent() const { return m_lastOrderStudent; }
    const std::optional<TPersonnelCds> &LastOrderStaff() const { return m_lastOrderStaff; }
    // The rows the last order recorded (empty offline).
    const QList<int> &LastOrderMeals() const { return m_lastOrderMeals; }
    bool CanCancelLastOrder() const
    {
        return m_lastOrderStudent || m_lastOrderStaff || LastOrderWasCounterSale();
    }
    bool ViaSearch() const { return m_viaSearch; }
    int OrderOptionState() const { return m_orderOptionState; }
    bool MealsNotCharged() const { return m_flags.MealsNotCharged; }
    bool MealsFree() const { return m_flags.MealsFree; }
    int ServiceCount() const { return m_serviceCount; }
    const TResultatAccueil &ResultatAccueil() const { return m_resultat; }
    const TPersonneAffichee &PersonneAffichee() const { return m_personne; }
    const QString &Message() const { return m_message; }

    // ---- Scan (the card reader types the code and Enter).
    // Every key: the Caps Lock rule; Enter hands `text` to HandleScan.
    TIssueScan HandleScanKey(int key, const QString &text);
    // A whole code: on "Sécurité" a technician's badge, elsewhere the person
    // served by mode. A database step that fails turns the kiosk offline and
    // the scan goes on from the files at that point, never tried again.
    TIssueScan HandleScan(const QString &code);
    // What follows the identification, by mode.
    TIssueScan HandlePerson();
    // MealsNotCharged and MealsFree of the current person.
    void SetPricingFlags();

    // ---- Meal page.
    // The buttons of the meal page, or of "Parametre type repas" while it is shown.
    const QList<TBoutonRepas> &MealButtons() const { return m_mealButtons; }
    const QList<TInfoBoutonRepas> &MealButtonInfos() const { return m_mealInfos; }
    // Up to 25 buttons fit; then "haut" and "bas" scroll by five rows.
    bool ScrollButtonsVisible() const { return m_mealScrollPages > 0 || m_mealButtons.size() > 25; }
    int MealScrollPage() const { return m_mealScrollPage; }
    int MealScrollPages() const { return m_mealScrollPages; }
    bool CanScrollUp() const { return m_mealScrollPage > 0; }
    bool CanScrollDown() const { return m_mealScrollPage < m_mealScrollPages; }
    void ScrollDown(); // "bas"
    void ScrollUp();   // "haut"
    bool ValidateEnabled() const { return m_validerActif; }
    // A press on the meal button of that type (meal page or type setting page).
    void MealButtonClick(int typeId);
    void BuildBasket();
    // "valider", or mode 0 right after the scan: 0 recorded, 1 already
    // ordered, 2 balance too low, -1 nothing recorded (empty basket or a
    // refusal: Message() says why).
    int ValidateOrder();
    // "Annuler" of the meal page: home, nothing recorded.
    void CancelMealChoice();

    // ---- Ticket mode and quantity pad.
    bool QuantityMode() const { return m_quantityMode; }
    void SetQuantityMode(bool on); // "Mode quantité"
    bool QuantityPadVisible() const { return m_pave.Ouvert(); }
    const QString &QuantityText() const { return m_pave.Champ().Texte(); }
    void QuantityDigit(int digit);
    void QuantityBackspace();
    // "Valider" of the pad, and Enter in its field.
    void ApplyQuantity();
    void CancelQuantity();
    void RemoveLastProduct(); // "Le dernier produit pointé"
    // The receipt as both memos show it ("Ticket de caisse" first), or the
    // short list outside ticket mode.
    QStringList TicketLines() const;
    // The title memo: "Ticket de caisse", then the product group's label.
    QStringList TicketTitle() const;

    // ---- Prices and the order rule, for the current person.
    Currency GetKioskPrice(int typeId) const;
    Currency GetRecordedPrice(int typeId) const;
    Currency GetTariffPrice(int typeId) const;
    Currency GetBasketTotal() const;
    // 0 allowed, 1 already ordered, 2 balance too low.
    int CheckOrderRule();
    bool HasOrderedToday();
    bool HasOrderedTypeToday(int typeId);
    void UpdateAffordableMeals();

    // ---- Recording and the last order.
    // The basket booked on the pupil (`staff` false) or on the staff member:
    // one transaction for the numbers and every row, the journal lines
    // written before the commit. False: nothing recorded, Message() says why.
    bool RecordBasket(bool staff);
    void GoToCancelOrder(); // "Annuler commande"
    // "valider" of "Annulation commande": the rows deleted by identifier and
    // each deletion logged, the balance copy given back, the journal lines
    // removed. False: nothing changed, Message() says why.
    bool CancelLastOrder();

    // ---- Home page.
    void ResetToHome();
    // TimerDonnee: at the fourth tick the result is cleared; true then.
    void SetResultTimer(bool on);
    bool ResultTimerActive() const { return m_compteARebours.Actif(); }
    bool ResultCountdownTick();
    // TimerCaptionAccueil: "Veuillez scanner votre carte" and 0 to 3 dots.
    QString AnimateScanPrompt();
    // The machine row's reload requests served (online only).
    void CheckMachineReload();
    // How many times the reload requests reloaded the year (trace and tests).
    int Reloads() const { return m_reloads; }

    // ---- Settings and their lock.
    // "Paramètres": "Sécurité" every time (a new code first when none is set).
    void OpenSettings();
    TEtatSecurite EtatSecurite() const { return m_etatSecurite; }
    const QString &CodeText() const { return m_code.Texte(); }
    // The prompt of the pad: the new code's steps, empty to unlock.
    QString SecurityPrompt() const;
    int SecurityCode() const;
    void CodeDigit(int digit);
    void CodeBackspace();
    // "Ok" or Enter: opens what the lock guards when the code is right; a new
    // code is asked twice, then stored. False: the page stays.
    bool CheckSecurityCode();
    // "Précédent" of the settings page.
    void LeaveSettings();
    void SetModeRepasAuChoix(); // "Repas au choix"
    void SetModeReception();    // "Réception des commandes"
    // "Borne 1 repas": the buttons of every kiosk meal type, then
    // "Parametre type repas".
    void OpenMealTypeSetting();
    // "Confirmer" there: false ("Aucun repas sélectionné") without a pressed button.
    bool TakeSingleMeal();
    // "Choisir un groupe de produits" and its page.
    struct TBoutonGroupe
    {
        int Id = 0; // 99999: "Aucun groupe"
        QString Libelle;
        bool Down = false;
    };
    const QList<TBoutonGroupe> &GroupButtons() const { return m_groupButtons; }
    void OpenGroupChoice();
    void GroupButtonClick(int id);
    bool ConfirmGroup(); // false: "Aucun groupe sélectionné"
    void CancelGroup();  // its "Annuler" on the settings page: no group
    bool HasProductGroups() const;
    QString ProductGroupLabel() const; // empty without a group
    QString VersionLabel() const;      // "Version : x V2" online, empty offline
    // "Windows": QuitRequested.
    void QuitToDesktop();
    // "Eteindre" once confirmed: forced power-off, or log-off on a terminal
    // server. False: the system refused, Message() says so.
    bool Eteindre();
    // mode 0 power off, 1 halt, 2 restart, 3 log off.
    static bool ShutdownComputer(bool force, int mode);

    // ---- Search pages (a person without a card; ControleurBorneRecherche.cpp).
    const TEtatRecherche &Recherche() const { return m_recherche; }
    void GoToSearchChoice();  // "Rechercher"
    void ShowStudentSearch(); // "Elèves"
    void ChooseLevel(int searchLevel); // "Fondamental" 0, "Secondaire" 1
    void PreviousFromLevel(); // "Précédent" of "Recherche enseignement"
    void BuildYearButtons();
    void PreviousFromYear();
    void YearButtonClick(int tag);
    int GetChosenYear() const;
    void BuildClassButtons();
    void PreviousClassPage(); // "haut" of the class page
    void NextClassPage();     // "bas"
    void ClassButtonClick(int index); // index in Recherche().Classes
    std::optional<TClasseCds> GetChosenClass() const;
    void PreviousFromClass();
    void BuildStudentPhotos();
    void StudentPhotoClick(int index); // index in Recherche().Photos
    void PreviousStudentPage(); // "haut"
    void NextStudentPage();     // "bas"
    void PreviousFromStudent();
    static TEleveCds StudentFromDataSet(const TFileTable &eleves, int row);
    void ShowStaffTypePage(); // "Personnels"
    bool StaffTypeHasMembers(int typeId) const;
    int GetSelectedStaffType() const;
    void StaffTypeButtonClick(int tag);
    void ShowStaffPage();
    static TPersonnelCds StaffFromDataset(const TFileTable &personnels, int row);
    void SelectStaffPhoto(int index);
    void PreviousStaffPage();
    void NextStaffPage();
    void PreviousFromStaff();
    // "valider" of the pupil and staff pages: the chosen person served as
    // after a scan.
    TIssueScan ValidateSearch();
    // "Précédent" of the meal page reached through the search.
    void BackToSearch();

    // ---- Reception at the counter, mode 2 (ControleurBorneReception.cpp).
    // Online only: offline the scan answers "Cette fonction n'est pas encore
    // disponible en mode hors connexion".
    const QList<TReservationDuJour> &Reservations() const { return m_reservations; }
    const TInfoCommande &InfoCommande() const { return m_infoCommande; }
    bool AttributionMode() const { return m_attributionMode; }
    bool MealTaken() const { return m_mealTaken; }
    void ShowOrderInfo();
    // The text of today's reservations, "RepasPris" when one is taken, empty
    // without any; `numero` the last one's number (empty under CODE_REPAS).
    QString GetTodayOrder(QString &numero) const;
    // "Valider" of "Info commande": every reservation of today marked taken,
    // or, in AttributionMode, the meal page. False: the page stays, Message() says why.
    bool ValidateOrderInfo();
    bool ConfirmReception();
    void CancelReception(); // "Annuler" of both reception pages
    void BuildMultiReceptionPage();
    // The reservations of today not yet taken.
    QList<TReservationDuJour> ListTodayReservations() const;
    const QList<TBoutonReservation> &ReservationButtons() const { return m_boutonsReservation; }
    void ReservationButtonClick(int index);
    // The products of "Multi Réception": 20 a page; the number of further pages.
    static int ReceptionProductPages(int products);
    // Every reservation of today of the pressed buttons' types marked taken, in one transaction.
    bool MarkChosenMealsTaken();
    // "Valider" of "Multi Réception": the products through the order rule,
    // the meals marked, the products recorded. 0 done, 1 or 2 the rule's
    // refusal, -1 nothing done; the person and the choice stay on refusal.
    int ValidateMultiReception();

    // ---- Counter sale (VenteComptoir.cpp): a cashier sells to a visitor
    // who pays cash; online only.
    // "Vente comptoir": the page "Scan Identifiant"; offline refused.
    bool ShowIdentifierScan();
    // "Annuler" of that page: home.
    void CancelIdentifierScan();
    // The cashier known: the counter customer found (none: "Le mode caisse
    // enregistreuse n'est pas activé", home), the meal page opened for him
    // with the visitor's prices. False when refused.
    bool StartCounterSale(int cashierId);
    bool CounterSale() const { return m_venteComptoir.has_value(); }
    // The cashier of the sale going on, or of the last one.
    int CashierId() const { return m_caissierId; }
    const QString &CashierName() const { return m_caissierNom; }
    int CounterCustomerId() const { return m_venteComptoir ? m_venteComptoir->ClientId : 0; }
    bool LastOrderWasCounterSale() const { return !m_derniereVente.Vide(); }
    const TVenteEnregistree &LastCounterSale() const { return m_derniereVente; }
    // Tests: runs between the sale's rows and its payment.
    void SetCounterSaleFaultHook(std::function<void()> hook) { m_venteFaultHook = std::move(hook); }

    // ---- Network watch (TimerReseau).
    TSurveillanceReseau &Surveillance() { return m_surveillance; }
    const TSurveillanceReseau &Surveillance() const { return m_surveillance; }
    void NetworkTick() { m_surveillance.Tick(Offline()); }

    // Tests: called before each database step; throwing EDatabaseError
    // there is a database lost at that step.
    void SetEtapeHook(std::function<void(TEtapeBorne)> hook) { m_etapeHook = std::move(hook); }

private:
    bool Etape(TEtapeBorne etape, const std::function<void()> &travail);
    TIssueScan ServeCode(const QString &code);
    TIssueScan ScanSecurite(const QString &code);
    TIssueScan ScanCaissier(const QString &code);
    int ValidateCounterSale();
    bool CancelCounterSale();
    void EndCounterSale();
    void MealButtonClick(int typeId, bool dejaPresse);
    QList<TLigneTicket> LignesDuTicket() const;
    void RefreshTicket();
    TRepasDuJour LitCommandesDuJour();
    void OpenPersonMeals();
    void RefreshBalance();
    void OpenMealChoice();
    void BuildMealButtons();
    void ShowAlreadyOrdered(int resultat);
    void ShowOrderResult();
    void RememberLastOrder(bool staff);
    void RecordOnline(bool staff, TDateTime moment, QList<int> &ids);
    bool AppendLines(const QString &matricule, TDateTime moment, QString &erreur);
    void SetPage(TPageBorne page);
    void SetMessage(const QString &text);
    void LoadProductGroups();
    void StoreNewCode(int code);
    void FillCodeBorneFromFile();
    TAcheteurBorne Acheteur() const;
    std::optional<TTarifsTypeBorne> Tarifs(int typeId) const;
    QImage PhotoOf(const std::optional<TEleveCds> &eleve, const std::optional<TPersonnelCds> &staff) const;
    void ReloadYear();
    TIssueScan HandleReception();
    bool ReadReservations();
    bool MarkTaken(const QList<int> &ids, int &marked);
    void ShowReceptionResult(const QString &commande);
    // What follows a scan once the person is known (also the search's "valider").
    TIssueScan ServePerson();
    void SetSearchPage(TPageBorne page);
    void BuildStaffTypeButtons();

    TEcranBorne *m_ecran = nullptr;
    QString m_folder;
    std::unique_ptr<KioskIni> m_ini;
    std::unique_ptr<TCacheBorne> m_cache;
    std::unique_ptr<TJournalBorne> m_journal;
    std::unique_ptr<TConnexionBorne> m_connexion;
    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TGroupesProduits> m_groupes;
    std::unique_ptr<TGroupesRepas> m_liensGroupes;
    std::function<void(TEtapeBorne)> m_etapeHook;

    QString m_startMessage;
    TRapportRejeu m_rapportRejeu;
    QString m_erreur; // the last failure for the status line
    QString m_message;
    TPageBorne m_page = TPageBorne::Accueil;
    TTypeRepasCds m_singleMealType;
    std::optional<TEleveCds> m_currentStudent;
    std::optional<TPersonnelCds> m_currentStaff;
    std::unique_ptr<TRepasElevesReduit> m_personMeals;
    // Today's meals of the person as the scan just read them with the year's;
    // the order that follows at once asks no more. Forgotten after the scan.
    std::optional<TRepasDuJour> m_repasDuJourLus;
    TPricingFlags m_flags;
    QList<int> m_basket;
    QStringList m_ticketItems;
    Currency m_ticketTotal;
    std::optional<TEleveCds> m_lastOrderStudent;
    std::optional<TPersonnelCds> m_lastOrderStaff;
    QList<int> m_lastOrderMeals;
    QList<Currency> m_lastOrderCosts;
    TDateTime m_lastOrderMoment;
    QList<int> m_lastOrderTypes; // its journal lines, in order
    bool m_viaSearch = false;
    int m_orderOptionState = 0;
    int m_serviceCount = 0;
    QList<TBoutonRepas> m_mealButtons;
    QList<TInfoBoutonRepas> m_mealInfos;
    bool m_boutonsTypeRepas = false; // the buttons are those of "Parametre type repas"
    int m_premierType = 0;           // the meal-type table's first row
    int m_mealScrollPage = 0;
    int m_mealScrollPages = 0;
    bool m_validerActif = false;
    bool m_quantityMode = false;
    TPaveQuantite m_pave;
    QList<TBoutonGroupe> m_groupButtons;
    TResultatAccueil m_resultat;
    TPersonneAffichee m_personne;
    TCompteARebours m_compteARebours;
    TInviteScan m_invite;
    int m_reloads = 0;
    TEtatSecurite m_etatSecurite = TEtatSecurite::Deverrouillage;
    TPageBorne m_apresSecurite = TPageBorne::Accueil;
    TPaveNumerique m_code;
    TNouveauCode m_nouveauCode;
    bool m_enScan = false; // a scan is being served: a second one waits for none
    QList<TReservationDuJour> m_reservations;
    TInfoCommande m_infoCommande;
    QList<TBoutonReservation> m_boutonsReservation;
    bool m_attributionMode = false;
    bool m_mealTaken = false;
    bool m_basketFromButtons = false; // mode 2: the pressed buttons are products to record
    TSurveillanceReseau m_surveillance;
    TEtatRecherche m_recherche;
    // The counter sale going on (the customer and the cashier), and the last
    // one recorded, until cancelled or replaced by another order.
    std::optional<TVenteComptoir> m_venteComptoir;
    int m_caissierId = 0;
    QString m_caissierNom;
    TVenteEnregistree m_derniereVente;
    std::function<void()> m_venteFaultHook;
};
