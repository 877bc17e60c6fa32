#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/ArbreCompte.h"
#include "fees/CompteIndividuel.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TExtraits;
class TFrais;
class TFrmMain;
class TPaiementEleve;
class TPopupButton97;
class TPrintChoiceMessage;

// "Compte individuel des frais scolaires": the fee account of the pupil
// selected in the main window, for the displayed year, docked in its right
// panel. Every command checks the user's rights when it is given.
class TFrmCompteIndividuel : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCompteIndividuel(QWidget *parent = nullptr);
    ~TFrmCompteIndividuel() override;

    // Stores both; the window fills itself when shown and at 6024.
    void Initialise(TEcole *ecole, TEleve *eleve);

    // The operations on fees and payments run through these once they are
    // built; a command without one has its menu entry hidden.
    using TActionCompte = std::function<void(TFrmCompteIndividuel &)>;
    static void SetActionCompte(TCommandeCompte commande, TActionCompte action);

    TEcole *Ecole() const { return m_ecole; }
    TEleve *Eleve() const { return m_eleve; }
    TExtraits *Extraits() const { return m_extraits.get(); }
    const TAccountView &Vue() const { return m_vue; }
    const TListeFraisCompte &FraisAffiches() const { return m_vue.ShownFees; }
    const QString &LibelleAutresPaiements() const { return m_libelleAutresPaiements; }
    // What the tree shows selected.
    TSelectionCompte Selection() const;
    TAccountRow *RowOf(const QTreeWidgetItem *item) const;
    // Builds the account again, sorted as 6024 leaves it.
    void Reconstruit(bool trier = true);

    // The account's documents (fees/ui/ImpressionCompte.cpp): the offer of
    // 6026, the request of 6028, the receipt ("DocRecu" or "DocRecuEleve").
    void OfferDocuments();
    void PrintDocument(const TPrintChoiceMessage &choix);
    void PrintReceipt(const QString &modele);
    // Fills the tree from the view.
    void AfficheVue();
    // After one change saved: the rows it touched patched, the row made
    // current (fees/ui/CommandesCompte.cpp).
    void PatchPaiement(TPaiementEleve *paiement, bool nouveau);
    void PatchFrais(TFrais *frais, bool nouveau);

    // Window state read by the account documents.
    QStringList ListeDocuments;
    QStringList ListeRappels;
    TDateTime DebutPeriode;
    TDateTime FinPeriode;
    TPaiementEleve *DernierPaiement = nullptr;
    TFrais *FraisCourant = nullptr;
    std::optional<Currency> MontantRecu;
    QString RemarqueRecu;

    QWidget *panContenu;
    QTabWidget *pgcBot;
    QWidget *tsBot;
    TPopupButton97 *PopupButton972;
    TPopupButton97 *PopupButton975;
    TPopupButton97 *PopupButton971;
    QMenu *popMenuFrais;
    QMenu *popMenuPaiement;
    QMenu *popMenuRemboursement;
    QAction *miModifierFrais;
    QAction *miSupprimerFrais;
    QAction *Restaurercefrais1;
    QAction *Ajouteruneannulation1;
    QAction *Supprimerlannulation1;
    QAction *MenuItem1;
    QAction *MenuItem2;
    QAction *Transfert1;
    QAction *Transfrerversunautremodule1;
    QAction *Mettrelepaiementunautrefrais1;
    QAction *Distribuercepaiement1;
    QAction *Ajouterunerduction1;
    QAction *MenuItem4;
    QTreeWidget *tvFrais;
    QTreeWidget *tvTotaux;
    QFrame *panDetailFrais;
    QLabel *lblFraisCreePar;
    QLabel *lblFraisCreeLe;
    QLabel *lblEleveAjoutePar;
    QLabel *lblEleveAjouteLe;
    QTreeWidget *lvFrais;
    QPushButton *btnSuppression;
    QFrame *panDetailVirement;
    QLabel *lblOrdreVirement;
    QLabel *lblCompteVirement;
    QLabel *lblCommunication;
    QLabel *lblDateVirement;
    QLabel *lblMontant;
    QLabel *lblMontantTransfert;
    QLabel *lblReference;
    QFrame *panDetailCacher;
    QLabel *lblExtraitAjoutPar;
    QLabel *lblExtraitAjoutLe;
    QLabel *lblExtraitAttribuePar;
    QLabel *lblExtraitAttribueLe;
    QLabel *lblDistribution;
    QTreeWidget *lstDistribution;
    QFrame *panPaiement;
    QLabel *lblAjoutPar;
    QLabel *lblAjoutLe;

public Q_SLOTS:
    void PopupButton972Click();
    void PopupButton972RightPress();
    void PopupButton975Click();
    void PopupButton975RightPress();
    void PopupButton971Click();
    void PopupButton971RightPress();
    void miModifierFraisClick();
    void miSupprimerFraisClick();
    void Restaurercefrais1Click();
    void Ajouteruneannulation1Click();
    void Supprimerlannulation1Click();
    void MenuItem1Click();
    void MenuItem2Click();
    void Transfert1Click();
    void Transfrerversunautremodule1Click();
    void Mettrelepaiementunautrefrais1Click();
    void Distribuercepaiement1Click();
    void Ajouterunerduction1Click();
    void MenuItem4Click();
    void btnSuppressionClick();
    void tvFraisChange(QTreeWidgetItem *current);
    void tvFraisClick(QTreeWidgetItem *item);
    void lvFraisClick(QTreeWidgetItem *item);

    void ShowTransferDetail(QTreeWidgetItem *node);
    void ClearTransferDetail();
    void ShowPaymentAuthor(QTreeWidgetItem *node);
    void DeleteRefund();
    bool NodeHasPayment(QTreeWidgetItem *node) const;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    // Checks the command; refused, the message is shown and false answered.
    bool Autorise(TCommandeCompte commande);
    void Execute(TCommandeCompte commande);
    void OuvreMenu(TCommandeCompte commande, TPopupButton97 *bouton);
    void MetAJourMenus();
    void AfficheTotaux();
    void CopieLargeursTotaux();
    void AfficheDetailPointage(TFrais *frais);
    void AfficheDetailFrais(TFrais *frais);
    void ChangeAnnee(TEcole *ecole);
    void CreeExtraits();
    QTreeWidgetItem *AjouteLigne(QTreeWidgetItem *parent, TAccountRow &row);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    std::unique_ptr<TExtraits> m_extraits;
    QString m_libelleAutresPaiements;
    TAccountView m_vue;
    QHash<const QTreeWidgetItem *, TAccountRow *> m_lignes;
    TEtatMenusCompte m_etatMenus;
};

// Docks the window from the "Frais Scolaire" tab.
void InstallCompteIndividuelCommand();

// The receipt "DocRecu" of a meal or childcare payment of `eleve`, through
// a hidden fee account.
void ImprimeRecuAutreModule(QWidget *parent, TEcole *ecole, TEleve *eleve, Currency montant,
                            const QString &remarque);
