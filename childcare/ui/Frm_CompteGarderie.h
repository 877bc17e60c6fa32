#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QCalendarWidget;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TExtraits;
class TFrmMain;
class TGarderiesPaiement;
class TPopupButton97;
struct TLigneCompteGarderie;
enum class TCommandeCompteGarderie;

// "Compte des garderies": the childcare account of the pupil selected in the
// main window for the displayed year, docked in its right panel. The work is
// childcare/CompteGarderie's; the window keeps identifiers only, so that a
// release of the year's lists (refresh) leaves it sound.
class TFrmCompteGarderie : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCompteGarderie(QWidget *parent = nullptr);
    ~TFrmCompteGarderie() override;

    // Keeps the year; the pupil comes with the next selection message.
    void SetEcole(TEcole *ecole, TEleve *eleve = nullptr);

    TEcole *Ecole() const { return m_ecole; }
    // Null until a pupil is selected, and after a change of year.
    TEleve *Eleve() const;
    TExtraits *Extraits() const { return m_extraits.get(); }
    bool ModeModification() const { return m_modeModification; }

    // What the tree has selected; 0 for another kind of row.
    int PaiementSelectionne() const; // payment rows only
    int RemboursementSelectionne() const;
    int PresenceSelectionnee() const;
    // Makes the row of the movement or presence current; false when none.
    bool SelectionnePaiement(int id);
    bool SelectionnePresence(int id);

    void ConstruitArbre();
    void AfficheBalance();

    // Handlers, callable from tests.
    void btnRefreshClick();
    void btnGarderieClick();
    void btnGarderieRightPress();
    void btnPaiementClick();
    void btnPaiementRightPress();
    void btnRemboursementClick();
    void btnRemboursementRightPress();
    void miModifierGarderieClick();
    void miSupprimerGarderieClick();
    void miModifierPaiementClick();
    void miSupprimerPaiementClick();
    void miTransfererPaiementClick();
    void miModifierRemboursementClick();
    void miSupprimerRemboursementClick();
    void btnSauvegarderClick();

    QToolButton *btnRefresh;
    TPopupButton97 *btnGarderie;
    TPopupButton97 *btnPaiement;
    TPopupButton97 *btnRemboursement;
    QMenu *popMenuGarderie;
    QMenu *popMenuPaiement;
    QMenu *popMenuRemboursement;
    QAction *miModifierGarderie;
    QAction *miSupprimerGarderie;
    QAction *miModifierPaiement;
    QAction *miSupprimerPaiement;
    QAction *miTransfererPaiement;
    QAction *miModifierRemboursement;
    QAction *miSupprimerRemboursement;
    QTreeWidget *tvRepas;
    QTreeWidget *tvTotaux;
    QFrame *panSaisie;
    QLabel *lblTitreSaisie;
    QCalendarWidget *calGarderie;
    QLineEdit *edHeure;
    QPushButton *btnSauvegarder;
    QFrame *panDetail;
    QLabel *lblDonneurOrdre;
    QLabel *lblCompteDonneur;
    QLabel *lblDateVirement;
    QLabel *lblMontant;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void SelectionneEleve(TEleve *eleve);
    void ChangeAnnee(TEcole *ecole);
    void AfficheDetail();
    void VideDetail();
    bool Autorise(TCommandeCompteGarderie commande);
    // The button's menu, when the user may open it.
    void OuvreMenu(TCommandeCompteGarderie commande, TPopupButton97 *bouton);
    // The selected money row deleted through `supprime`, asked first;
    // whether it was.
    bool SupprimeArgent(TCommandeCompteGarderie commande, int (TFrmCompteGarderie::*selection)() const,
                        const QString &choisir, QString (*supprime)(TEcole &, int));
    void AjouteLigne(QTreeWidgetItem *parent, const TLigneCompteGarderie &ligne);
    bool SelectionneParRole(int role, int id);
    int IdSelectionne(int genre, int role) const;
    // A write's errors: a refusal as a warning, a failed write as an error;
    // a row another workstation changed reads the account again.
    template <class F> bool Protege(F &&operation);
    void SaisiePaiement(bool ajout);
    void SaisieRemboursement(bool ajout);
    void ImprimeRecu(const TGarderiesPaiement &paiement);

    TEcole *m_ecole = nullptr;
    int m_eleveId = 0;
    bool m_modeModification = false;
    int m_presenceModifiee = 0;
    QString m_remarqueTransfert;
    std::unique_ptr<TExtraits> m_extraits;
    bool m_demarre = false;
};

// Docks the window from the "Garderie" tab (created on first use, given the
// year, shown, then the current pupil selected again).
void DockeCompteGarderie(TFrmMain &main);
// The tab's command "btnCompteGarderie" ("Compte des garderies"), shown
// while the school uses childcare (PRJ_GARDER).
void InstallCompteGarderieCommand();
