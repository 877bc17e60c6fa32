#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "kiosks/CacheBorne.h"
#include "kiosks/HorsConnexion.h"
#include "kiosks/JournalBorne.h"
#include "kiosks/KioskIni.h"
#include "kiosks/cardscan/CacheScan.h"
#include "kiosks/cardscan/ReglesScan.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TEcole;
class TRepasElevesReduit;

// The card-scan kiosk (first generation) without its widgets: what a scan,
// a search validation, a meal button or a settings touch does, and what the
// window then shows. The window (TFrmScanEleve) draws the state read here
// and says what the user did; TEcranScan tells it what changed. Every
// database step runs through TConnexionBorne::Online, so that the first
// failure turns the kiosk offline and the same scan goes on from its files.

// The window's screens (ShowScreen codes).
enum class TEcranCode {
    Accueil = 0,         // panScan + panCentral
    TypeRepas = 1,       // "Sélection d'un repas:" of the settings
    RechercheAnnee = 2,  // "Sélection d'une année:"
    RechercheClasse = 3, // "Sélection d'une classe:"
    RechercheEleve = 4,  // "Sélection d'un élève:"
    Repas = 5,           // the meal page
    Parametre = 6,       // "Paramètre:"
    RepasPris = 7,       // the refusal box
    AnnuleCommande = 8,  // "Supprimer la commande ?"
    Commande = 9,        // "Commande du jour"
    Reception = 10,      // the reception box
    TypeRecherche = 11,  // "Sélection du type de recherche"
    TypePersonnel = 12,  // "Sélection du type de personnel"
    Personnel = 13,      // "Sélection du personnel"
};

// The database steps, named for the tests' fault hook and the trace.
enum class TEtapeScan {
    TypesRepas,     // the meal types read again at a scan
    RepasPersonne,  // the person's meals (today's tests)
    Solde,          // the live balance
    Enregistrement, // the meal row saved
    Annulation,     // the last order's rows deleted
    Reception,      // today's reservations read or marked taken
    CommandeDuJour, // today's meals counted
    TypesPersonnel, // the staff types of the search
    Badge,          // a technician's badge checked
};

// What became of a code or of a validated search.
enum class TIssueScan {
    CodeVide,         // nothing read: "Aucun code n'a été lu : …"
    Inconnu,          // nobody: "Carte inconnue : …"
    Enregistre,       // a meal recorded (mode 0, or the meal page validated)
    ChoixRepas,       // the meal page is shown (mode 1)
    DejaCommande,     // refusal box "Cette personne a déjà commandé !"
    SoldeInsuffisant, // refusal box "Le solde est insuffisant !"
    Refuse,           // nothing recorded: Message() says why
    Reception,        // the reception box is shown (mode 2)
    HorsConnexion,    // mode 2 offline: "Cette fonction n'est pas encore disponible …"
    Deverrouille,     // a technician's badge opened the code pad
    BadgeRefuse,      // a badge that does not open it
};

// The person on the home screen after a meal (or the cancellation).
struct TResultatScan
{
    bool Visible = false;
    bool Annulee = false; // "La commande a été supprimée."
    QString Nom;
    QString Prenom;
    QString Classe;
    QString Commande; // the meal's label (mode 0) or "Commande confirmée"
    QString Solde;    // "Nouveau solde : 12,50 €"; empty for a free person
    QImage Photo;
};

// The person of the refusal box, the meal page, the cancel box and the
// reception box.
struct TPersonneScan
{
    QString Nom;
    QString Prenom;
    QString Classe;
    QImage Photo;
    QString Message; // refusal: "Cette personne a déjà commandé !" / "Le solde est insuffisant !"
    bool MessageRouge = false;
    QString Libelle;           // cancel box: the meal's label; reception: the reserved meals or why none
    bool LibelleRouge = false; // reception: maroon, nothing to hand over
    bool ValiderActif = false; // reception: "valider"
    bool SoldeVisible = false; // meal page: the balance labels
    Currency Solde;            // meal page: the balance shown
};

// One line of "Commande du jour": a meal type with its first two supplements.
struct TLigneCommandeJour
{
    QString Texte; // LIBELLE, then " " + each supplement's LIBELLE
    int TypeId = 0;
    int Supplement1 = 0; // 0: none or unknown
    int Supplement2 = 0;
    int Quantite = 0;
};
// The print's variables.
struct TEnteteCommandeJour
{
    QString NomEcole;      // PARAM NOM_OFFIC
    QString AnneeScolaire; // the year's label
    QString DateDebut;     // "jeudi 5 décembre 2024"
};

// A staff type of the search.
struct TTypePersonnelScan
{
    int Id = 0;
    QString Libelle;
};

// The window's side; every call has a do-nothing default.
class TEcranScan
{
public:
    virtual ~TEcranScan();
    virtual void ScreenChanged(TEcranCode ecran);
    virtual void StatusChanged();               // StatusLine(): offline label, failures
    virtual void MessageShown(const QString &); // a French line; empty clears it
    virtual void ResultChanged();               // Resultat()
    virtual void PersonChanged();               // Personne()
    virtual void MealButtonsChanged();          // MealButtons(), ValidateEnabled(), ChosenLines()
    virtual void SecurityChanged();             // Locked(), CodeText(), SecurityPrompt()
    virtual void SettingsChanged();             // mode, meal label, "Commande" shown
};

class TControleurScan
{
public:
    // `folder`: the kiosk folder (settings, tables, day files); empty takes
    // GetAppDataFolder().
    explicit TControleurScan(const QString &folder = QString(), TEcranScan *ecran = nullptr);
    ~TControleurScan();
    TControleurScan(const TControleurScan &) = delete;
    TControleurScan &operator=(const TControleurScan &) = delete;

    void SetEcran(TEcranScan *ecran) { m_ecran = ecran; }

    // ---- Start-up (Initialiser without the widgets).
    // Online: the year, the settings, the four tables built and saved, the
    // day file, the offline meals replayed (its report on the status line);
    // a server lost meanwhile starts offline from the old files. Offline:
    // the settings from the file, the tables read back. False when the
    // kiosk must close: StartMessage() says why ("Aucune informations avec
    // lesquels travailler.", the year that cannot be opened, a table file
    // that cannot be read). `progress` receives the splash texts.
    bool Start(bool offline, const std::function<void(const QString &)> &progress = {});
    const QString &StartMessage() const { return m_startMessage; }
    const TRapportRejeu &RapportRejeu() const { return m_rapportRejeu; }

    // ---- State.
    bool Offline() const;
    QString StatusLine() const;
    const QString &Message() const { return m_message; }
    KioskIni &Ini() { return *m_ini; }
    const KioskSettings &Settings() const { return m_ini->Settings; }
    TCacheScan &Cache() { return *m_cache; }
    TJournalBorne &Journal() { return *m_journal; }
    TConnexionBorne &Connexion() { return *m_connexion; }
    TEcole *Ecole() const { return m_ecole.get(); }
    int Mode() const { return m_ini->Settings.Mode; }
    TEcranCode Ecran() const { return m_ecranCode; }
    // The type recorded in mode 0; Id -1 none ("Aucun repas sélectionné").
    const TTypeRepasCds &CurrentType() const { return m_currentType; }
    // The label beside "Borne" in mode 0.
    QString MealLabel() const;
    // "Commande" is shown in mode 2, and in modes 0 and 1 under
    // AfficheBoutonCommandeDuJour.
    bool CommandeButtonVisible() const;
    const std::optional<TEleveCds> &CurrentStudent() const { return m_eleve; }
    const std::optional<TPersonnelCds> &CurrentStaff() const { return m_personnel; }
    const TFlagsPersonne &Flags() const { return m_flags; }
    bool ViaSearch() const { return m_viaSearch; }
    const TResultatScan &Resultat() const { return m_resultat; }
    const TPersonneScan &Personne() const { return m_personne; }

    // ---- Scan (the card reader's code, Enter). A pupil and a staff member
    // of the same code: the pupil alone is served.
    TIssueScan HandleScan(const QString &code);
    // The search's "valider": the chosen person served as after a scan.
    TIssueScan ValidateSearchEleve(const TEleveCds &eleve);
    TIssueScan ValidateSearchPersonnel(const TPersonnelCds &personnel);
    // Flags of the current person.
    void ComputeRepasGratuit();
    void ComputeOptionsCommande();
    // Modes 0 and 1 once the person is known.
    TIssueScan ProcessScan();
    // "OK" of the refusal box, "Annuler" of the meal and reception pages:
    // the person cleared, home.
    void ReturnHome();

    // ---- Rules for the current person (pupil first).
    // Offline, or after a failed query (which turns the kiosk offline), from
    // today's day file.
    bool ExisteRepasJour();
    bool ExisteRepasTypeJour(int typeId);
    // Offline and for a retake pupil: the table's balance (the kiosk's copy);
    // otherwise the live balance, 0 when the person is not in the year.
    Currency GetSoldeEleve(const TEleveCds &eleve);
    Currency GetSoldePersonnel(const TPersonnelCds &personnel);
    // Mode 0: one row of the current type for the current person, its line
    // in the day file. False: nothing recorded, Message() says why
    // ("Aucun type de repas existant", a refused save).
    bool RecordRepas();

    // ---- Meal page (mode 1).
    const QList<TBoutonRepasScan> &MealButtons() const { return m_boutons; }
    bool ValidateEnabled() const { return m_validerActif; }
    // The chosen list's labels ("-" + caption, then the total).
    QStringList ChosenLines() const;
    void ClickBoutonRepas(int index);
    void DisableRepasTropChers();
    void DisableTypesDejaPris();
    void RecalcRepasDisponibles(int clicked);
    // "valider": each pressed type recorded in panel order (under option 1
    // only the first). False: nothing pressed ("Veuillez sélectionner un
    // repas") or a refused save; the page stays.
    bool ValidateMealChoice();

    // ---- The last order.
    bool CanCancelLastOrder() const { return m_lastEleve.has_value() || m_lastPersonnel.has_value(); }
    // "Annuler commande": the cancel box.
    void FillAnnulation();
    // "valider" of the cancel box: its lines out of today's file, its rows
    // deleted by identifier in one transaction with the deletion log, the
    // balance copy given back. False: nothing changed, Message() says why.
    bool DeleteDerniereCommande();
    // The rows the last order recorded (empty when recorded offline).
    const QList<int> &LastOrderRows() const { return m_lastIds; }

    // ---- Search pages (the lists themselves are the cache's: ClassesNiveau,
    // ElevesClasse, PersonnelsType, the photos).
    // "Personnels": the school's staff types that some member has, in the
    // school's order. False offline: Message() says the function is not
    // available offline.
    bool StaffTypes(QList<TTypePersonnelScan> &types);

    // ---- Mode 2: reception of today's reserved meals.
    // The person's reserved meals of today: labels joined with " + " (a
    // staff member's supplements after a blank), "RepasPris" when one is
    // taken, empty when none.
    QString GetReservationDuJour();
    // "valider" of the reception box: every reserved meal of today marked
    // taken (each row only while still untaken). False: Message() says why.
    bool ValidateReception();

    // ---- "Commande du jour": today's meals counted by type and first two
    // supplements, sorted by type. False offline (Message()).
    bool BuildCommandeDuJour();
    const QList<TLigneCommandeJour> &CommandeDuJour() const { return m_commandeJour; }
    TEnteteCommandeJour EnteteCommandeDuJour() const;
    // Noted in LogImpression.csv once the window printed.
    void NotePrinted();

    // ---- Settings page.
    // The type page: one button per FLG_RESTO type, the default pressed.
    QList<TBoutonRepasScan> TypeButtons() const;
    // "Confirmer": mode 0 with that type; false ("Aucun repas sélectionné")
    // for -1 or an unknown type.
    bool SetModeUnRepas(int typeId);
    void SetModeRepasAuChoix(); // "Repas au choix"
    void SetModeReception();    // "Réception des commandes"
    // "Version : …" online, empty offline.
    QString VersionLabel() const;

    // ---- Lock (the code pad over the screens).
    bool Locked() const { return m_locked; }
    // The code that opens it: CODE_BORNE online, Code_Secu offline; 0 none.
    int SecurityCode() const;
    // "Paramètres": locked without a code, the pad asks a new one first.
    bool NeedsNewCode() const;
    // Shows the pad (start-up with a code, "Paramètres" while locked).
    void LockBorne();
    // "Paramètres": true when the settings page opens; false when the pad
    // is shown instead (locked, or no code set yet: the first access sets one).
    bool OpenSettings();
    const QString &CodeText() const { return m_codeTexte; }
    // The pad's prompt: empty to unlock; the new code's two steps.
    QString SecurityPrompt() const;
    void CodeDigit(int digit); // eight digits at most
    void CodeBackspace();      // "Corr."
    // "Ok" or Enter: unlocks when the code matches (as a number); a new code
    // is asked twice, then stored. False: the pad stays, Message() says why.
    bool CheckSecurityCode();
    // A badge scanned while the pad is shown: a staff member with
    // FLG_ACCES_BORNE_TECH opens it (online only).
    TIssueScan ScanBadge(const QString &code);

    // ---- Timers.
    // Timer1: true at the fourth tick, the home result then cleared.
    bool TickAffichage();
    void StartAffichage(int depart = 0);
    // Timer2: the prompt with 0 to 3 dots; empty without a current type.
    QString AnimateInvite();
    // timerClignotant: the balance label's step; none when nothing shows.
    std::optional<TNiveauSoldeScan> BlinkSolde(const QString &texteSolde) const;

    // Tests: called before each database step; throwing EDatabaseError there
    // is a database lost at that step.
    void SetEtapeHook(std::function<void(TEtapeScan)> hook) { m_etapeHook = std::move(hook); }

private:
    bool Etape(TEtapeScan etape, const std::function<void()> &travail);
    TIssueScan Serve();
    TIssueScan ProcessMode0();
    TIssueScan ProcessMode1();
    TIssueScan ShowReception();
    TIssueScan Refuse(TVerdictRepas verdict);
    // The rows of `types` for the current person in one transaction. A
    // database error turns the kiosk offline (the lines stay for the
    // replay: true, no identifiers); another error: false, Message().
    bool SaveRepas(const QList<int> &types, TDateTime moment, QList<int> &ids);
    // The meals of the current person: their day-file lines, then online
    // their rows; the balance copy lowered by what the person pays. The
    // last order becomes them. False: nothing recorded, Message() says why.
    bool RecordMeals(const QList<int> &types, const QString &libelle);
    QSet<int> TypesDuJour();
    void LoadTypesDuJour();
    void ReloadTypes();
    Currency SoldeCourant();
    void SetEcranCode(TEcranCode code);
    void SetMessage(const QString &texte);
    void ShowPersonneAccueil(const QString &commande);
    TPersonneScan PersonneDe(const std::optional<TEleveCds> &e, const std::optional<TPersonnelCds> &p) const;
    void ClearPerson();
    void StoreNewCode(int code);
    void BuildMealButtons();
    Currency PrixEnregistre(int typeId) const;

    TEcranScan *m_ecran = nullptr;
    QString m_folder;
    std::unique_ptr<KioskIni> m_ini;
    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TCacheScan> m_cache;
    std::unique_ptr<TCacheBorne> m_drapeau; // the switch's offline flag and file check
    std::unique_ptr<TJournalBorne> m_journal;
    std::unique_ptr<TConnexionBorne> m_connexion;
    std::function<void(TEtapeScan)> m_etapeHook;

    QString m_startMessage;
    TRapportRejeu m_rapportRejeu;
    QString m_erreur;
    QString m_message;
    TEcranCode m_ecranCode = TEcranCode::Accueil;
    TTypeRepasCds m_currentType;
    std::optional<TEleveCds> m_eleve;
    std::optional<TPersonnelCds> m_personnel;
    TFlagsPersonne m_flags;
    bool m_viaSearch = false;
    // Today's meal types of the person, read once a scan (online: the
    // database, offline: the day file); forgotten with the person.
    std::optional<QSet<int>> m_typesDuJour;
    // The person's rows of the year, read once a scan online; the meal rows
    // are saved through them.
    std::unique_ptr<TRepasElevesReduit> m_repasPersonne;
    TResultatScan m_resultat;
    TPersonneScan m_personne;
    QList<TBoutonRepasScan> m_boutons;
    QStringList m_choisis;
    bool m_validerActif = false;
    std::optional<TEleveCds> m_lastEleve;
    std::optional<TPersonnelCds> m_lastPersonnel;
    QString m_lastLibelle;
    QList<int> m_lastIds;
    QList<Currency> m_lastCouts;
    QList<int> m_lastTypes;
    TDateTime m_lastMoment;
    QList<TLigneCommandeJour> m_commandeJour;
    Currency m_soldeAffiche; // the balance of the person as the scan read it
    bool m_locked = false;
    QString m_codeTexte;
    int m_nouveauCode = -1; // the first typing of a new code; -1 none yet
    bool m_demandeNouveau = false;
    int m_compteur = 10; // Timer1's ticks since the last result
    int m_invite = 0;    // Timer2's dots
};
