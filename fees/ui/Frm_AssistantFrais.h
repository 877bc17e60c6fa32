#pragma once

#include "fees/AssistantFrais.h"

#include <QDialog>
#include <QSet>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TCategoriesFrais;
class TDocUsers;
class TEcole;
class TEditeurCourrier;
class TEleve;
class TFrais;
class TFrmCompteIndividuel;
class TWizardPages;
struct TEtatLettresFrais;

// "Ajout d'un nouveau frais": the wizard that creates or changes a simple,
// composed or adaptive fee of the year, spreads it, charges the pupils
// ticked in the class tree and prepares the families' letter. Its pages
// fill a TEtatAssistantFrais; Terminer writes everything at once
// (SaveAll) and hands the fee to the account window that opened it.
class TFrmAssistantFrais : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAssistantFrais(QWidget *parent = nullptr);
    ~TFrmAssistantFrais() override;

    // (year, fee or none, pupil or none, attribution mode).
    void Init(TEcole *ecole, TFrais *frais, TEleve *eleve, int modeClasses);
    // The account that receives the fee; may be none.
    TFrmCompteIndividuel *Compte = nullptr;
    // Run after a save, for the fee types list to refresh.
    std::function<void()> OnFraisEnregistre;
    // The fee saved by Terminer; null until then.
    TFrais *FraisEnregistre() const { return m_enregistre; }
    const TEtatAssistantFrais &Etat() const { return m_etat; }

    // The pages as the user left them, into the state.
    void LitPages();
    // The letters' data as the pages hold it.
    TEtatLettresFrais EtatLettres() const;
    // The pupils' tree of wpDetailFaits1 for either view.
    void BuildClassTree();
    void BuildPupilList();
    void TickGivenPupil();
    // Terminer's work; false, the wizard open, when nothing was written.
    bool Terminer();

    TWizardPages *wizard;
    // wpChoixTypeFrais
    QRadioButton *rbSimple;
    QRadioButton *rbCompose;
    QRadioButton *rbAdaptatif;
    QRadioButton *rbExistant;
    QComboBox *cmbFraisExistants;
    QLabel *lblProgression;
    // wpInfosPrelim
    QLineEdit *edLibelle;
    QComboBox *cmbTypeCompta;
    QLineEdit *edMontant;
    QLabel *lblMontant;
    QDateEdit *dtpDateFrais;
    QComboBox *cmbCategorie;
    QDateEdit *dtpDateEcheance;
    QCheckBox *cbFacultatif;
    QCheckBox *cbPretLivre;
    QLabel *lblPretLivre;
    QComboBox *cmbProfs;
    QLabel *lblProfs;
    // wpComposeInfoPreli
    QLineEdit *edLibelleCompose;
    QDateEdit *dtpDateCompose;
    QCheckBox *cbFacultatifCompose;
    QComboBox *cmbCategorieComposer;
    QLineEdit *edLibelleSimple;
    QComboBox *cmbTypeComptaCompose;
    QLineEdit *edMontantSimple;
    QPushButton *btnAjouterComposant;
    QPushButton *btnSupprimerComposant;
    QTreeWidget *lvListeFrais;
    // wmAnnee
    std::array<QRadioButton *, 3> rbAnnees{};
    // wmEtalement
    QCheckBox *cbEtaler;
    QLabel *lblMontantDistribuer;
    QSpinBox *edNbPaiements;
    QTableWidget *sgPaiement;
    // wpDetailFaits1
    QTreeWidget *tvEleve2;
    QPushButton *btnTousSelectionner;
    QPushButton *btnRienSelectionner;
    QPushButton *btnVueEleves;
    QLabel *lblNombreEleves;
    QCheckBox *cbPaiement;
    // wpChoixDoc
    std::array<QRadioButton *, 3> rbDocuments{}; // none, simple, with a transfer order
    // wpEditDoc
    TEditeurCourrier *editeur;
    QComboBox *cmbDocumentType;
    QCheckBox *cbEnregistrerModele;
    QCheckBox *cbCoordonnees;
    QPushButton *btnApercu;
    // wmImpression
    QCheckBox *cbImprimer;
    QRadioButton *rbMontantTotal;
    QRadioButton *rbSansMontant;
    QRadioButton *rbVersementPrecis;
    QComboBox *cmbVersement;
    // wmChoixAdaptatif
    QRadioButton *rbPointage;
    QRadioButton *rbCatalogue;
    // wmCatalogue
    QLabel *lblLibellePrincipal;
    QTableWidget *hgAdaptatif;
    // wmInteriorWizardPage2
    std::array<QComboBox *, 5> cmbProf{};
    std::array<QPushButton *, 5> btnEnleverProf{};
    // wmEndWizard
    QTextEdit *memoResume;
    QProgressBar *pbInsertion;

    QPushButton *btnTerminer;
    QPushButton *btnAnnuler;

private:
    void ConstruitPages();
    void RemplitPages();
    void ChoixType();
    bool QuitteChoixType(bool forward);
    bool QuitteInfos(bool forward);
    bool QuitteCompose(bool forward);
    bool QuitteEtalement(bool forward);
    void MontreEtalement();
    void MontreImpression();
    void MontreFin();
    void ChoixDocument();
    void Refuse(QWidget *champ, const QString &message);
    void RemplitComposants();
    void DimensionneGrille(int n);
    void CaseGrilleChangee(int ligne, int colonne);
    void OuvreCalendrier(int ligne);
    void NoeudCoche(QTreeWidgetItem *item);
    void MajNombres();
    void CocheTout(bool coche);
    void RemplitProfs(QComboBox *c, int id);
    void RemplitModeles(int choisi);
    void ModeleChoisi(int index);
    void EnregistreModele();
    QSet<const class TClasse *> ClassesCochees() const;

    TEcole *m_ecole = nullptr;
    TFrais *m_enregistre = nullptr;
    TEtatAssistantFrais m_etat;
    std::unique_ptr<TCategoriesFrais> m_categories;
    std::unique_ptr<TDocUsers> m_modeles;
    QList<TFrais *> m_existants;
    QList<TClasseArbre> m_arbre;
    QSet<int> m_coches;              // ticked pupils, whatever the view
    QList<TEleve *> m_elevesLettres; // FElevesCoches
    bool m_majArbre = false;
    bool m_arbreTouche = false;
    bool m_grilleMaj = false;
    QString m_pageOuverture;
};
