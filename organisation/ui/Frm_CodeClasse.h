#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TClasse;
class TEcole;
class TOngletGroupes;
class TProfesseur;
class TQuery;
class TRepasServices;

// "Gestion des Classes": the official class codes (table CLASSE, through the
// data module's live query), the sub-class details of the current year's
// classes (SOUSCLASSE, kept in the window's own year until saved) and the
// course groups. Driven by the administration toolbar (6029 new, 6030 edit,
// 6031 delete, 6032 save, 6033 cancel) and the print button (6026).
class TFrmCodeClasse : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCodeClasse(QWidget *parent = nullptr);
    ~TFrmCodeClasse() override;

    // The displayed year (not owned) and the fundamental mode; makes the
    // window's own year, the one of the setting ANNEE with the same sites.
    void Initialise(TEcole *ecole, bool fondamental);
    void FormShow();
    // Takes the archived-code filter off the shared class query.
    void FormClose();

    // The window's own year, whose sub-classes the denomination tab edits.
    TEcole *EcoleClasses() const { return m_ecoleClasses.get(); }
    bool ModeFondamental() const { return m_fondamental; }
    bool EditionDenomination() const { return m_editionDenomination; }
    TClasse *ClasseSelectionnee() const;

    // Applies the detail box to the selected class with that label.
    void ApplyDetail(const QString &libelle);
    void RefreshTree();

    QTabWidget *PageControl1;
    QWidget *tsCodesOfficiels;
    QWidget *tsDenomination;
    TOngletGroupes *tsGroupes;

    // "Codes Officiels"
    QTreeWidget *DBGrid1;
    QComboBox *cmbAnnee;
    QLineEdit *dbedClasseCode;
    QLineEdit *dbedDegre;
    QComboBox *cmbTypeEnseignement;
    QLineEdit *edNiveau;              // NIVEAU, hidden
    QLineEdit *dbedTypeEnseignement;  // TYPE_ENSEIGNEMENT, hidden
    QLineEdit *dbedAnnee;             // ANNEE, hidden

    // "Dénomination des classes"
    QTreeWidget *TreeNT1;
    QGroupBox *gbLibelle;
    QComboBox *cmbModele;
    QGroupBox *gbDetail;
    QLineEdit *edDenomination;
    QComboBox *cmbTitulaire;
    QComboBox *cmbCoTitulaire;
    QLineEdit *edCodeOfficiel;
    QComboBox *cmbEducateur;
    QComboBox *cmbAccompagnateur;
    QPushButton *btnEffaceDenom;
    QGroupBox *gbRepas;
    QLineEdit *edService;
    QComboBox *cmbService;
    QGroupBox *gbHoraire;
    QCheckBox *cbCoursMercrediPM;

public Q_SLOTS:
    void TreeNT1Click();
    void cmbModeleChange();
    void btnEffaceDenomClick();
    void cmbAnneeChange();
    void cmbTypeEnseignementChange();

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool OngletCodes() const;
    void Nouveau();
    void Modifier();
    void Supprimer();
    void Enregistrer();
    void Annuler();
    void EnregistreCode();
    void EnregistreDenomination();
    void Reinitialise();

    void DsClasseStateChange();
    void DsClasseUpdateData();
    void AfficheLigne();
    void RemplitGrille();
    void LigneChoisie(QTreeWidgetItem *item);
    void edNiveauChange();
    void dbedTypeEnseignementChange();

    void RemplitProfesseurs();
    void RemplitUtilisateurs();
    void RemplitServices();
    void AfficheClasse();
    void BoitesLectureSeule(bool lectureSeule);
    void EcritModeleAffichage();

    TQuery &Classes() const;

    TEcole *m_ecole = nullptr; // not owned
    std::unique_ptr<TEcole> m_ecoleClasses;
    std::unique_ptr<TRepasServices> m_services;
    QStringList m_codesUtilisateurs; // parallel to the educator lists
    bool m_fondamental = false;
    bool m_editionDenomination = false;
    bool m_affichage = false;
    bool m_filtrePose = false;
    int m_modeleInitial = 0;
};

// The command "Gestion des Classes" of the "Etablissement" tab.
void RegisterCodeClasseCommand();
