#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QEvent;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAllRestaurant;
class TEcole;
class TEleve;
class TExtraits;
class TFrmMain;
class TPersonnel;
class TPopupButton97;
class TRepasEleve;
class TRepasElevesReduit;
class TRepasPaiement;
struct TLigneCompteRepas;

// The account's commands whose work lives outside the window (meal entry,
// money, the platform's import); each is given once its rights and selection
// checks pass. A command without an action does nothing more.
enum class TCommandeCompteRepas {
    AjouterRepas,
    ModifierRepas,
    SupprimerRepas,
    AjouterPaiement,
    ModifierPaiement,
    SupprimerPaiement,
    TransfererPaiement,
    AjouterRemboursement,
    ModifierRemboursement,
    SupprimerRemboursement,
    ImporterReservations, // at each pupil selection and refresh, before the tree
};

// "Compte individuel repas de l'élève": the meal account of the pupil selected
// in the main window for the displayed year, docked in its right panel.
class TFrmCompteRepas : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCompteRepas(QWidget *parent = nullptr);
    ~TFrmCompteRepas() override;

    // Keeps the year and loads the restaurants; the second argument is the
    // main window's and is not used.
    void Init(TEcole *ecole, QObject *autre = nullptr);

    using TActionCompteRepas = std::function<void(TFrmCompteRepas &)>;
    static void SetActionCompteRepas(TCommandeCompteRepas commande, TActionCompteRepas action);

    TEcole *Ecole() const { return m_ecole; }
    // Null before the first selection and after a change of year.
    TEleve *Eleve() const { return m_eleve; }
    // The staff variant (TFrmCompteRepasPersonnel) shows a staff member.
    bool ComptePersonnel() const { return m_comptePersonnel; }
    TPersonnel *Personnel() const { return m_personnel; }
    bool PersonneChoisie() const { return m_eleve || m_personnel; }
    TRepasElevesReduit *RepasEleve() const { return m_repas.get(); }
    TAllRestaurant *Restaurants() const { return m_restaurants.get(); }
    TExtraits *Extraits() const { return m_extraits.get(); }
    // What the tree has selected; null for another kind of row.
    TRepasEleve *RepasSelectionne() const;
    TRepasPaiement *PaiementSelectionne() const; // payment rows only
    TRepasPaiement *RemboursementSelectionne() const;
    // Makes the row of that meal or payment current; false when the tree has none.
    bool SelectionneObjet(const void *objet);

    // Rebuilds the pupil's meals, the tree and the balances.
    void Actualise();
    void ConstruitArbre();
    void AfficheSoldes();
    void MetTousRepasFacturer(bool facturer);
    void SetPaiementOrganisme(bool organisme);

    // Handlers, callable from tests.
    void btnRefreshClick();
    void PopupButton972Click();
    void PopupButton972RightPress();
    void PopupButton975Click();
    void PopupButton975RightPress();
    void PopupButton971Click();
    void PopupButton971RightPress();
    void btnActionPress();

    QToolButton *btnRefresh;
    TPopupButton97 *PopupButton972;
    TPopupButton97 *PopupButton975;
    TPopupButton97 *PopupButton971;
    TPopupButton97 *btnAction;
    QMenu *popMenuRepas;
    QMenu *popMenuPaiement;
    QMenu *popMenuRemboursement;
    QMenu *popAction;
    QAction *miModifierRepas;
    QAction *miSupprimerRepas;
    QAction *miModifierPaiement;
    QAction *miSupprimerPaiement;
    QAction *miTransfererPaiement;
    QAction *miModifierRemboursement;
    QAction *miSupprimerRemboursement;
    QAction *miFacturerTous;
    QAction *miNonFacturerTous;
    QTreeWidget *tvRepas;
    QTreeWidget *tvTotaux;
    QTreeWidget *tvSoldeFacturer;
    QFrame *panDetail;
    QLabel *lblDonneurOrdre;
    QLabel *lblCompteDonneur;
    QLabel *lblCommunication;
    QLabel *lblDateVirement;
    QLabel *lblMontant;
    QLabel *lblLe;
    QLabel *lblAttribuePar;
    QLabel *lblReferenceVirement;
    QLabel *lblOrganisme;
    QRadioButton *rbOui;
    QRadioButton *rbNon;
    QFrame *panDetailRepas;
    QLabel *lblAjoutePar;
    QLabel *lblEnDateDu;
    QLabel *lblReservation;
    QLabel *lblRepasConsomme;
    QLabel *lblRestaurant;
    QListWidget *lstSupplementsDetail;
    QFrame *panModeAjout;

protected:
    // The staff member's account: staff messages, tree, balance and rules.
    TFrmCompteRepas(QWidget *parent, bool comptePersonnel);
    void SelectionnePersonnel(TPersonnel *personnel);
    // Staff account: a past year refuses the change (told); always true for a pupil.
    bool ExigeAnneeCourante();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;
    // The print wizard's 6026 and 6028; true when the event was one of them.
    virtual bool RouteImpression(QEvent *event);

private:
    void FormShow();
    void Libere();
    void SelectionneEleve(TEleve *eleve);
    void ChangeAnnee(TEcole *ecole);
    void AfficheDetails();
    void VideDetails();
    void Execute(TCommandeCompteRepas commande);
    bool ExigeModification();
    bool ExigeArgent();
    void OuvreMenu(TPopupButton97 *bouton);
    void AjouteLigne(QTreeWidgetItem *parent, const TLigneCompteRepas &ligne);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TPersonnel *m_personnel = nullptr;
    bool m_comptePersonnel = false;
    std::unique_ptr<TRepasElevesReduit> m_repas;
    std::unique_ptr<TAllRestaurant> m_restaurants;
    std::unique_ptr<TExtraits> m_extraits;
    bool m_demarre = false;
    bool m_majDetail = false;
};

// The meals tab's command "btnCompteIndividuelRepas", behind the meal
// module's version check.
void InstallCompteRepasCommand();
void DockeCompteRepas(TFrmMain &main);
