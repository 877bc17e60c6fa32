#pragma once

#include "kiosks/mealkiosk/ControleurBorneRepas.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class TCommandesJour;
class TButtonEx;
class TCadrePhoto;
class TGrilleBoutons;
class TPagePhotos;
class TLecteurCarte;
struct TStartupContext;

// The meal kiosk's touch screen: frameless and full screen, one page at a
// time in `Notebook`. The controller holds the state and the rules; this
// window draws it and hands it the touches and the card reader's codes.
class TFrmBorneRepas : public QWidget, public TEcranBorne
{
    Q_OBJECT

public:
    // `folder`: the kiosk folder (settings, cache, journal, meal pictures);
    // empty takes the application-data folder.
    explicit TFrmBorneRepas(const QString &folder = QString(), QWidget *parent = nullptr);
    ~TFrmBorneRepas() override;

    TControleurBorneRepas &Controleur() { return *m_controleur; }
    TLecteurCarte &Lecteur() { return *m_lecteur; }

    // The start-up: false when the kiosk must close (the reason is in
    // StartMessage(), already shown in a box).
    bool StartKiosk(bool offline, const std::function<void(const QString &)> &progress = {});
    const QString &StartMessage() const { return m_controleur->StartMessage(); }

    // The page whose caption is `caption`, without regard to case; false
    // when the notebook has none.
    bool SelectPage(const QString &caption);
    QString CurrentPageCaption() const;
    QWidget *Page(const QString &caption) const;

    // "Windows": the command started before the window closes (none by
    // default: the window only closes). The launcher is the tests' hook.
    void SetDesktopCommand(const QString &commandLine) { m_commandeBureau = commandLine; }
    using TLanceur = std::function<bool(const QString &program, const QStringList &args)>;
    void SetLauncher(TLanceur lanceur) { m_lanceur = std::move(lanceur); }

    // The meal buttons now on the meal page or the type setting page.
    QList<TButtonEx *> MealButtons() const { return m_boutonsRepas; }
    QList<TButtonEx *> GroupButtons() const { return m_boutonsGroupe; }

    QStackedWidget *Notebook;
    QLabel *lblMessage; // the French line over every page

    // "Acceuil".
    QLabel *lblHorsConnexion;
    QLabel *lblChoixRepas;
    QLabel *lblLibelleRepas;
    QLabel *imgCarte;
    QLabel *lblScan;
    QLineEdit *edMatricule;
    TCadrePhoto *cadrePhoto;
    QLabel *lblNom;
    QLabel *lblPrenom;
    QLabel *lblClasse;
    QLabel *lblCommande;
    QLabel *lblTitreBalance;
    QLabel *lblBalance;
    QLabel *imgValidation;
    QLabel *lblAnnuleCommande;
    TButtonEx *btnParametre;
    TButtonEx *btnCommandeDuJour;
    TButtonEx *btnAnnulerCommande;
    // The phone scan app's buttons, with ScanAndroid (Frm_BorneRepasTelephone.cpp).
    TButtonEx *btnEnvoyerScan;
    TButtonEx *btnRecevoirScan;
    TButtonEx *btnEnvoiPhoto;
    void btnEnvoyerScanClick();
    void btnRecevoirScanClick();
    void btnEnvoiPhotoClick();

    // "Parametre".
    QLabel *lblVersion;
    TButtonEx *btnSimple2;
    TButtonEx *btnMultiple2;
    TButtonEx *btnParamCommande;
    QLabel *imgMode[3];
    TButtonEx *btnParamGroupe;
    TButtonEx *btnAnnulerParamGroupe;
    TButtonEx *btnQuitter;
    TButtonEx *btnEteindre;
    TButtonEx *btnRetour;

    // "Parametre type repas" and "Affiche groupe".
    QWidget *panTypesRepas;
    TButtonEx *btnValiderParamTypeRepas;
    TButtonEx *btnAnnulerParamTypeRepas;
    QWidget *panGroupes;
    TButtonEx *btnValiderGroupe;
    TButtonEx *btnAnnulerGroupe;

    // "Sécurité".
    QLabel *lblConsigneSecu;
    QLineEdit *edCodeSecu;
    TButtonEx *btnNumero[10];
    TButtonEx *btnNumeroCorrection;
    TButtonEx *btnNumeroOK;

    // "Sélection repas".
    TCadrePhoto *cadrePhotoRepas;
    QLabel *lblNomRepas;
    QLabel *lblPrenomRepas;
    QLabel *lblSoldeRepas;
    QScrollArea *sbRepas;
    QWidget *panBoutonsRepas;
    TButtonEx *BtnHautRepas;
    TButtonEx *BtnBasRepas;
    TButtonEx *btnCalculette;
    QPlainTextEdit *memoTicket;
    QLabel *panSoldeInsuffisant;
    QLabel *panSoldeInsuffisant2;
    QWidget *panQuantite;
    QLineEdit *edQuantite;
    TButtonEx *btnQuantite[10];
    TButtonEx *btnQuantiteCorrection;
    TButtonEx *btnQuantiteOk;
    TButtonEx *btnQuantiteAnnuler;
    QWidget *panAnnulationTicket;
    TButtonEx *ButtonEx1; // "Toute la commande"
    TButtonEx *ButtonEx2; // "Le dernier produit pointé"
    TButtonEx *ButtonEx5; // "Oups .. Trompé de bouton !"
    TButtonEx *btnValiderChoixRepas;
    TButtonEx *btnPrecedentChoixRepas;
    TButtonEx *btnAnnulerChoixRepas;

    // "Annulation commande".
    TCadrePhoto *cadrePhotoAnnulation;
    QLabel *lblPersonneAnnulation;
    TButtonEx *btnValiderSuppresion;
    TButtonEx *btnAnnuleSuppresion;

    // "Repas pris".
    QLabel *lblPersonneDejaPris;
    QLabel *lblDejaCommande;
    TButtonEx *btnValideDejaCommander;

    // Search pages ("Recherche" to "Recherche personnel"; Frm_BorneRepasRecherche.cpp).
    TButtonEx *btnRecherche; // "Rechercher" of the home page
    TButtonEx *btnAfficheNiveau;
    TButtonEx *btnAfficheTypePersonnel;
    TButtonEx *btnAnnulerRecherche;
    TButtonEx *btnFondamental;
    TButtonEx *btnSecondaire;
    TButtonEx *btnPrecedentEnseignement;
    TButtonEx *btnAnnulerEnseignement;
    TGrilleBoutons *panAnnee;
    TButtonEx *btnPrecedentAnnee;
    TButtonEx *btnAnnulerAnnee;
    TGrilleBoutons *panClasse;
    TButtonEx *btnHautClasse;
    TButtonEx *btnBasClasse;
    TButtonEx *btnPrecedentClasse;
    TButtonEx *btnAnnulerClasse;
    QLabel *lblClasseEleve;
    TPagePhotos *panEleve;
    TButtonEx *btnHaut;
    TButtonEx *btnBas;
    TButtonEx *btnValideRecherche;
    TButtonEx *btnPrecedentEleve;
    TButtonEx *btnAnnulerEleve;
    TGrilleBoutons *panRechercheTypePersonnel;
    TButtonEx *btnAnnulerTypePersonnel;
    TPagePhotos *panPersonnel;
    TButtonEx *btnHautPersonnel;
    TButtonEx *btnBasPersonnel;
    TButtonEx *btnValiderPersonnel;
    TButtonEx *btnPrecedentPersonnel;
    TButtonEx *btnAnnulerPersonnel;

    // "Info commande", "Multi Réception", "Deconnexion" and the network band
    // (Frm_BorneRepasReception.cpp).
    TCadrePhoto *cadrePhotoReception;
    QLabel *lblNomReception;
    QLabel *lblPrenomReception;
    QLabel *lblClasseReception;
    QLabel *lblLibelleReceptionCommande;
    QLabel *lblNumeroReception;
    TButtonEx *btnValiderReceptionCommande;
    TButtonEx *btnAnnulerReceptionCommande;
    QWidget *panMultiReception;
    QLabel *lblAucuneReservation;
    QLabel *lblAjoutReception; // "Voulez vous ajouter quelque chose ?"
    QScrollArea *sbRepasReception;
    QWidget *panProduitsReception;
    TButtonEx *btnHautRepasReception;
    TButtonEx *btnBasRepasReception;
    TCadrePhoto *cadrePhotoMultiReception;
    QLabel *lblNomMultiReception;
    QLabel *lblPrenomMultiReception;
    QLabel *lblSoldeMultiReception;
    QPlainTextEdit *memoTicketReception;
    TButtonEx *btnValiderReception;
    TButtonEx *btnPrecedentReception;
    TButtonEx *btnAnnulerReception;
    QWidget *panDeconnexion;
    QLabel *imgDeconnexion;
    QLabel *lblHeurePerte;
    QLabel *lblNombreTentative;
    QLabel *lblBandeReseau; // over every page while the server is lost and the kiosk online
    QList<TButtonEx *> ReservationButtons() const { return m_boutonsReservation; }
    QList<TButtonEx *> ReceptionProductButtons() const { return m_boutonsProduitsReception; }

    // The counter sale: "Vente comptoir" on the home page (with
    // AchatDirectPersonneExterne), the page "Scan Identifiant" for the
    // cashier's badge, the visitor picture after a sale (Frm_BorneRepasVente.cpp).
    TButtonEx *btnAchatDirect;
    QLabel *lblTitreIdentifiant;    // "Vente Comptoir"
    QLabel *lblConsigneIdentifiant; // "Veuillez scanner votre badge"
    QLineEdit *edIdentifiant;
    TButtonEx *btnAnnulerIdentifiant;
    QLabel *imgVisiteur;
    void ShowIdentifierScan();
    bool StartCounterSale(int cashierId);

    // The kitchen's day: "Restaurants", "Service", "Select Jour" and
    // "Detail commande" (Frm_BorneRepasCommande.cpp). Null before an online start.
    TCommandesJour *CommandesJour();
    QWidget *panRestaurant;
    QWidget *panService;
    TButtonEx *btnCommande[5]; // "Select Jour": today and the next four opening days
    TButtonEx *btnAnnulerJour;
    QLabel *lblCommandeDuJour;
    QWidget *panCommande;
    QTreeWidget *tvCommande; // hidden: the day's groups, 17 columns
    QTreeWidget *tvTempo;    // hidden: today's groups
    TButtonEx *btnDateDuJour;
    TButtonEx *btnAfficherTout;
    TButtonEx *btnAfficherSandwich;
    TButtonEx *btnAfficherRepas;
    TButtonEx *btnActualiser;
    TButtonEx *btnImprimer;
    TButtonEx *btnRetourCommande;
    void btnCommandeDuJourClick();
    void btnDateDuJourClick();
    void btnCommandeJourClick(int index); // the day buttons, 0 to 4
    void btnActualiserClick();
    void btnImprimerClick();
    void ShowRestaurantPage();
    void RestaurantChosen(TButtonEx *button);
    void ShowServicePage();
    void ServiceChosen(TButtonEx *button);
    int GetSelectedService() const; // -1 when no service button is down
    void ShowDayOrderLabels();
    void ClearOrderLabels();
    void ApplyOrderFilter(int affichage);
    void MarkOrderFilterButton();
    void ShowDayChoice();
    void ResetDateButtons();
    QList<TButtonEx *> RestaurantButtons() const { return m_boutonsRestaurant; }
    QList<TButtonEx *> ServiceButtons() const { return m_boutonsService; }
    QList<QLabel *> OrderLabels() const { return m_etiquettesCommande; }

    QTimer *TimerDonnee;
    QTimer *TimerCaptionAccueil;
    QTimer *timerClignotant;
    QTimer *timeSoldeInsuffisant;
    QTimer *TimerReseau;

    // TEcranBorne.
    void PageChanged(TPageBorne page) override;
    void StatusChanged() override;
    void MessageShown(const QString &text) override;
    void ResultChanged() override;
    void PersonChanged() override;
    void MealButtonsChanged() override;
    void TicketChanged() override;
    void QuantityPadChanged() override;
    void InsufficientBalance() override;
    void SecurityChanged() override;
    void SettingsChanged() override;
    void QuitRequested() override;
    void SearchChanged() override;
    void ReceptionChanged() override;
    void NetworkChanged() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *AddPage(const QString &caption);
    TButtonEx *Bouton(QWidget *page, const QString &caption, const char *name);
    QLabel *Texte(QWidget *page, const QString &text, const char *name, int pointSize = 16);
    void BuildHome();
    void BuildPhoneButtons(QWidget *page);
    void ArrangePhoneButtons(int w, int h);
    void PhoneButtonsChanged();
    void BuildSettings();
    void BuildSecurity();
    void BuildMealChoice();
    // "Que souhaitez-vous annuler ?" over the page shown, when the ticket has
    // products to take back one by one; false when there is nothing to ask.
    bool OfferTicketCancel();
    void BuildCancelOrder();
    void BuildAlreadyTaken();
    void BuildSearch();
    void ArrangeSearch();
    void BuildReception();
    void ArrangeReception();
    void ReceptionProductsChanged();
    void ArrangeControls();
    void OnCode(const QString &code);
    void OnKey(int key);
    void EchoPad();
    void RebuildMealButtons();
    void RebuildGroupButtons();
    void ShowPhoto(TCadrePhoto *cadre, const QImage &photo);
    void BlinkBalance();
    void RefreshAll();
    void BuildCounterSale();
    void ArrangeCounterSale(int w, int h);
    void CounterSaleChanged();

    void BuildOrders();
    void ArrangeOrders();
    void ShowOrdersOf(int service);
    void ShowRefreshErrors(const QStringList &erreurs);
    std::unique_ptr<TCommandesJour> m_commandesJour;
    QList<TButtonEx *> m_boutonsRestaurant;
    QList<TButtonEx *> m_boutonsService;
    QList<QLabel *> m_etiquettesCommande;
    int m_serviceAffiche = 0;
    std::unique_ptr<TControleurBorneRepas> m_controleur;
    std::unique_ptr<TLecteurCarte> m_lecteur;
    QString m_folder;
    QHash<QString, QWidget *> m_pages; // caption lower-cased
    QList<TButtonEx *> m_boutonsRepas;
    QList<int> m_typesAffiches;
    bool m_boutonsSurTypeRepas = false;
    QList<TButtonEx *> m_boutonsGroupe;
    QString m_commandeBureau;
    TLanceur m_lanceur;
    bool m_clignotant = false;
    QList<TButtonEx *> m_boutonsReservation;
    QList<std::pair<int, QString>> m_reservationsAffichees;
    QList<TButtonEx *> m_boutonsProduitsReception;
    QList<int> m_produitsReceptionAffiches;
};

// The -CU start: one connection attempt without a box (the kiosk may be
// alone in its restaurant), offline from its files when it fails, the end
// when both logins are refused; then the kiosk until it closes.
int LanceBorneRepas(TStartupContext &context);
