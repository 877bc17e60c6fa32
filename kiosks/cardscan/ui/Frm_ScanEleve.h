#pragma once

#include "kiosks/cardscan/ControleurScan.h"

#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;
class TButtonEx;
class TCadrePhoto;
class TGrilleBoutons;
class TLecteurCarte;
class TPagePhotos;
class TRapport2;

// The card-scan kiosk's touch screen: frameless and full screen, its whole
// client area the panel `panFond`, one screen panel of it shown at a time
// (ShowScreen) and the code pad over them while the kiosk is locked. The
// controller holds the rules, the person and the last order; the window
// holds what only the touch screen knows: the screen shown, the search
// pages and the type page's pressed button.
class TFrmScanEleve : public QWidget, public TEcranScan
{
    Q_OBJECT

public:
    // `folder`: the kiosk folder (settings, tables, day files, pictures);
    // empty takes the application-data folder.
    explicit TFrmScanEleve(const QString &folder = QString(), QWidget *parent = nullptr);
    ~TFrmScanEleve() override;

    TControleurScan &Controleur() { return *m_controleur; }
    TLecteurCarte &Lecteur() { return *m_lecteur; }

    // Initialiser: false when the kiosk must close (the reason, already shown
    // in a box, in StartMessage()). `progress` gets the splash's lines.
    bool StartKiosk(bool offline, const std::function<void(const QString &)> &progress = {});
    const QString &StartMessage() const { return m_controleur->StartMessage(); }

    // The screen shown (TEcranCode's numbers 0 to 13).
    int Screen() const { return m_screen; }
    void ShowScreen(int code);
    QWidget *ScreenPanel(int code) const;
    bool CodePadShown() const;

    // "Windows": the command started before the window closes (none by
    // default). The launcher is the tests' hook.
    void SetDesktopCommand(const QString &commandLine) { m_commandeBureau = commandLine; }
    using TLanceur = std::function<bool(const QString &program, const QStringList &args)>;
    void SetLauncher(TLanceur lanceur) { m_lanceur = std::move(lanceur); }
    // Whether the computer has a printer (tests say so themselves).
    void SetPrinterCheck(std::function<bool()> check) { m_imprimantePresente = std::move(check); }

    // The report of "Imprimer", built from the day's list; the window prints it.
    std::unique_ptr<TRapport2> BuildRapportCommandeDuJour();

    // The run-time buttons and frames of the pages now built.
    QList<TButtonEx *> MealButtons() const { return m_boutonsRepas; }
    QList<TButtonEx *> TypeButtons() const { return m_boutonsType; }
    QList<QLabel *> CommandeLabels() const { return m_labelsCommande; }
    QList<QLabel *> ChosenLabels() const { return m_labelsChoisis; }
    int PageEleves() const { return m_pageEleve; }
    int PagePersonnels() const { return m_pagePersonnel; }

    QWidget *panFond;
    QLabel *lblMessage; // the controller's French line over every screen

    // 0: home.
    QWidget *panScan;
    QLabel *lblAccueil;
    QLabel *lblBorne;
    QLabel *lblLibelleRepas;
    QLabel *lblHorsConnexion;
    QWidget *panCentral;
    QLabel *imgPhoto;
    QLabel *lblNom;
    QLabel *lblPrenom;
    QLabel *lblClasse;
    QLabel *lblCommande;
    QLabel *lblBalanceAnnuelle;
    QLabel *imgValidation;
    QLabel *lblScan;
    QLabel *imgCarte;
    QLabel *lblAnnuleCommande;
    QLineEdit *edMatricule;
    TButtonEx *btnRecherche;
    TButtonEx *btnAnnulerCommande;
    TButtonEx *btnParametre;
    TButtonEx *btnCommandeDuJour;

    // 1: the type page of "Borne 1 repas".
    QWidget *panTypeRepas;
    TButtonEx *btnConfimer;
    TButtonEx *btnAnnulerTypeRepas;

    // 2, 3, 4: year, class, pupil.
    QWidget *panRecherche;
    TGrilleBoutons *grilleAnnees;
    TButtonEx *btnAnnulerAnnee;
    QWidget *panClasse;
    TGrilleBoutons *grilleClasses;
    TButtonEx *btnPrecedentClasse;
    TButtonEx *btnAnnulerClasse;
    QWidget *panEleve;
    QLabel *lblClasseEleve;
    TPagePhotos *photosEleves;
    TButtonEx *btnHaut;
    TButtonEx *btnBas;
    TButtonEx *btnValideRecherche;
    TButtonEx *btnPrecedentEleve;
    TButtonEx *btnAnnulerEleve;

    // 5: the meal page.
    QWidget *panRepas2;
    QWidget *panBoutonsRepas;
    TCadrePhoto *imgPhotoRepas;
    QLabel *lblNomRepas;
    QLabel *lblPrenomRepas;
    QLabel *imgSolde;
    QLabel *lblMontantSolde;
    TButtonEx *btnValiderChoixRepas;
    TButtonEx *btnPrecedentChoixRepas;
    TButtonEx *btnAnnulerChoixRepas;

    // 6: settings.
    QWidget *panParametre;
    QLabel *lblVersion;
    TButtonEx *btnSimple2;
    TButtonEx *btnMultiple2;
    TButtonEx *btnParamCommande;
    QLabel *imgMode[3];
    TButtonEx *btnRetour;
    TButtonEx *btnQuitter;
    TButtonEx *btnEteindre;

    // 7: the refusal box.
    QWidget *panRepasPris;
    QWidget *panRepasDejaPris;
    QLabel *lblDejaCommande;
    QLabel *imgPhotoDejaPris;
    QLabel *lblNomDejaPris;
    QLabel *lblPrenomDejaPris;
    QLabel *lblClasseDejaPris;
    TButtonEx *btnValideDejaCommander;

    // 8: the cancel box.
    QWidget *panAnnuleCommande;
    QWidget *panConfirmationDelete;
    QLabel *imgPhotoAnnulation;
    QLabel *lblNomAnnulation;
    QLabel *lblPrenomAnnulation;
    QLabel *lblClasseAnnulation;
    QLabel *lblRepasAnnulation;
    TButtonEx *btnValiderSuppresion;
    TButtonEx *btnAnnuleSuppresion;

    // 9: "Commande du jour".
    QWidget *panCommande;
    QTreeWidget *tvCommande; // hidden: the print's data
    TButtonEx *btnImprimer;
    TButtonEx *btnPrecedentCommandeJour;

    // 10: the reception box.
    QWidget *panReceptionCommande;
    QLabel *imgPhotoReception;
    QLabel *lblNomReception;
    QLabel *lblPrenomReception;
    QLabel *lblClasseReception;
    QLabel *lblLibelleReceptionCommande;
    TButtonEx *btnValiderReceptionCommande;
    TButtonEx *btnAnnulerReception;

    // 11, 12, 13: search type, staff type, staff.
    QWidget *panTypeRecherche;
    TButtonEx *btnAfficheNiveau;
    TButtonEx *btnAfficheTypePersonnel;
    TButtonEx *btnAnnulerRecherche;
    QWidget *panRechercheTypePersonnel;
    TGrilleBoutons *grilleTypesPersonnel;
    TButtonEx *btnAnnulerTypePersonnel;
    QWidget *panPersonnel;
    TPagePhotos *photosPersonnel;
    TButtonEx *btnHautPersonnel;
    TButtonEx *btnBasPersonnel;
    TButtonEx *btnValiderPersonnel;
    TButtonEx *btnPrecedentPersonnel;
    TButtonEx *btnAnnulerPersonnel;

    // The code pad, over the screens.
    QWidget *panCode;
    QLabel *lblConsigneSecu;
    QLineEdit *edCodeSecu;
    TButtonEx *btnNumero[10];
    TButtonEx *btnNumeroCorrection;
    TButtonEx *btnNumeroOK;

    QTimer *Timer1;
    QTimer *Timer2;
    QTimer *timerClignotant;

    // TEcranScan.
    void ScreenChanged(TEcranCode ecran) override;
    void StatusChanged() override;
    void MessageShown(const QString &text) override;
    void ResultChanged() override;
    void PersonChanged() override;
    void MealButtonsChanged() override;
    void SecurityChanged() override;
    void SettingsChanged() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *AddScreen(int code, const char *name, const QString &title);
    QWidget *AddBox(QWidget *screen, const char *name, int width, int height);
    TButtonEx *Bouton(QWidget *parent, const QString &caption, const char *name);
    QLabel *Texte(QWidget *parent, const QString &text, const char *name, int pointSize = 16);
    void BuildHome();
    void BuildTypeRepas();
    void BuildMealPage();
    void BuildSettings();
    void BuildRefusal();
    void BuildCancelBox();
    void BuildCodePad();
    void BuildSearch();
    void BuildCommande();
    void BuildReception();
    void PlaceControls();
    void PlaceSearch(int w, int h);
    void PlaceCommande(int w, int h);

    void OnCode(const QString &code);
    void OnKey(int key);
    void AfterIssue(TIssueScan issue);
    void RetourAccueil();
    void ShowPhoto(QLabel *image, const QImage &photo);
    void BlinkSolde();

    // Settings and lock.
    void btnParametreClick();
    void btnSimple2Click();
    void btnConfimerClick();
    void BuildTypeButtons();
    void btnEteindreClick();
    void btnQuitterClick();
    void UnlockedBy(bool ouvert);

    // Meal page.
    void RebuildMealButtons();
    void ShowChosenList();

    // Search pages (Frm_ScanEleveRecherche.cpp).
    void BuildBoutonsAnnee();
    void BuildBoutonsClasse(int annee);
    void ShowElevesClasse();
    void SelectEleve(int index);
    void PageElevesSuivante(int pas);
    void BuildBoutonsTypePersonnel();
    void ShowPersonnelsType();
    void SelectPersonnel(int index);
    void PagePersonnelsSuivante(int pas);
    void ValidateRecherche();
    void AnnulerRecherche(bool pagePersonnelAUn);
    void btnPrecedentChoixRepasClick();

    // Reception and day's orders (Frm_ScanEleveCommande.cpp).
    void btnCommandeDuJourClick();
    void ClearCommandeDuJour();
    void ShowCommandeDuJour();
    void PrintCommandeDuJour();

    std::unique_ptr<TControleurScan> m_controleur;
    std::unique_ptr<TLecteurCarte> m_lecteur;
    QList<QWidget *> m_screens = QList<QWidget *>(14, nullptr); // by code
    int m_screen = 0;
    bool m_occupe = false;
    bool m_clignotant = false;
    bool m_parametresApresCode = false;
    QString m_commandeBureau;
    TLanceur m_lanceur;
    std::function<bool()> m_imprimantePresente;
    QPixmap m_fond;            // FondRepas.jpg of the kiosk folder, when there is one
    qint64 m_photoAccueil = 0; // the photo drawn on the home screen (QImage::cacheKey)

    QList<TButtonEx *> m_boutonsRepas;
    QList<TButtonEx *> m_boutonsType;
    QList<TBoutonRepasScan> m_etatsType;
    QList<QLabel *> m_labelsChoisis;
    QList<QLabel *> m_labelsCommande;

    // Search pages.
    int m_annee = 0;
    QList<TClasseCds> m_classes;
    std::optional<TClasseCds> m_classe;
    QList<TEleveCds> m_eleves; // the chosen class's pupils
    int m_pageEleve = 1;
    std::optional<TEleveCds> m_eleveChoisi;
    QList<std::pair<int, QString>> m_typesPersonnel;
    int m_typePersonnel = -1;
    QList<TPersonnelCds> m_personnels;
    int m_pagePersonnel = 1;
    std::optional<TPersonnelCds> m_personnelChoisi;
};
