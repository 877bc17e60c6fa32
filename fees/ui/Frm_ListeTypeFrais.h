#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QTabBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TCategoriesFrais;
class TEcole;
class TEleve;
class TExtraits;
class TFrais;
class TPrintChoiceMessage;
struct TDocumentCompte;

// "Gestion des Frais Scolaires": the year's fees by category with what they
// bring in, each fee's pupils, and from here the fee wizard, deletion,
// closing, group refunds, the bank's refund file and the fee prints
// (fees/ListeTypeFrais.h, fees/RemboursementsFrais.h, fees/ImpressionsFrais.h).
class TFrmListeTypeFrais : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmListeTypeFrais(QWidget *parent = nullptr);
    ~TFrmListeTypeFrais() override;

    void Init(TEcole *ecole);
    void RefreshList();
    TFrais *FraisCourant() const { return m_frais; }

    // The fee letters of `fee` for the students, in their order; the
    // window need not be shown. SelectFee is the other modules' name.
    void PrintFeeDocument(TFrais *fee, const QList<TEleve *> &students);
    void SelectFee(TFrais *fee, const QList<TEleve *> &students) { PrintFeeDocument(fee, students); }
    void GroupRefund();
    void PrintRefundList();
    void WriteRefundFile();

    QToolBar *barOutils;
    QAction *btnAjouter;
    QAction *btnModifier;
    QAction *btnSupprimer;
    QAction *btnRembourser;
    QAction *btnAfficherRemboursements;
    QAction *btnFichierRemboursement;
    QAction *btnCloturer;
    QAction *btnAfficherSupprimes;
    QTabBar *tsBot;
    QTreeWidget *tvFrais;
    QTreeWidget *tvEleve;

    void btnAjouterClick();
    void btnModifierClick();
    void btnSupprimerClick();
    void btnCloturerClick();
    void tsBotChange(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void FormShow();
    void OffrirImpressions();
    void Imprimer(const TPrintChoiceMessage &choix);
    void AfficheDocument(const TDocumentCompte &document);
    void ImprimeDetail();
    void RemplitDetail();
    void AfficheColonnesRemboursement(bool afficher);
    TFrais *FraisSelectionne() const;
    void SelectionneFrais(const TFrais *frais);
    void SelectionChange();
    void OuvreAssistant(const QString &titre, TFrais *frais, int mode);

    TEcole *m_ecole = nullptr;
    TFrais *m_frais = nullptr;
    bool m_fraisSupprimes = false;
    bool m_montre = false;
    std::unique_ptr<TExtraits> m_extraits;
    std::unique_ptr<TCategoriesFrais> m_categories;
    QList<TEleve *> m_selection; // the print selection
};

// The refund file's save dialog ("Création du fichier de remboursement");
// tests answer it.
std::function<QString(QWidget *)> &ChoixFichierRemboursementFrais();

// The "Gestion des frais scolaires" command of the "Frais Scolaire" tab.
void InstallListeTypeFraisCommand();
