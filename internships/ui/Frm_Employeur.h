#pragma once

#include <QWidget>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEmployeur;
class TEmployeurs;
class TFrmMain;

// "Gestion des Employeurs": the school's employers, their address, company
// data, head office, contacts, hours, notes and sectors, and their import
// from Sysfal. Every change goes through the year's shared employers.
class TFrmEmployeur : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmEmployeur(QWidget *parent = nullptr);
    ~TFrmEmployeur() override;

    // `ecole` answers the rights check; `employeurs` are the year's.
    void SetEmployeurs(TEcole *ecole, TEmployeurs *employeurs);

    void FormShow();
    void RemplitArbre();
    void AjouteEmployeur();
    void SaveEmployeur();
    void SupprimeEmployeur();
    void Annule();
    void ImportSysfalFile();
    void TriParNom();
    void TriParLocalite();

    // The employer of the selected node; the unsaved one while creating.
    TEmployeur *EmployeurSelectionne() const;
    bool EnCreation() const { return m_creation; }
    bool EnModification() const { return m_modification; }
    bool TriLocalite() const { return m_triLocalite; }

    QPushButton *btnAjouter;
    QPushButton *btnSupprimer;
    QPushButton *btnValider;
    QPushButton *btnImporter;
    QPushButton *btnTriNom;
    QPushButton *btnTriLocalite;
    QTreeWidget *tvEmployeurs;
    QWidget *pnlEmployeur;
    QLineEdit *edtNom;
    QTabWidget *pcEmployeur;
    QWidget *tsAdresse;
    QWidget *tsDivers;
    QWidget *tsContacts;
    QWidget *tsHoraires;
    QWidget *tsSecteur;
    QWidget *tsNotes;
    QLineEdit *edtRue, *edtNumero, *edtBoite, *edtCodePostal, *edtLocalite, *edtPays;
    QLineEdit *edtTelephone, *edtGsm, *edtFax, *edtMail;
    QLineEdit *edtTva, *edtCommission, *edtCompteBancaire, *edtCodeNace, *edtOnss;
    QLineEdit *edtNbSalaries, *edtNbStagiaires, *edtFormeJuridique;
    QLineEdit *edtAssurance, *edtPolice, *edtUniteEntreprise;
    QComboBox *cmbSiegeSocial;
    QTableWidget *sgContacts;
    QTableWidget *sgHoraires;
    QLabel *lblSecteur;
    QTreeWidget *tvSecteurs;
    QPlainTextEdit *memNotes;

protected:
    void customEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TChamp
    {
        QLineEdit *Edit;
        QString TEmployeur::*Membre;
        bool Societe; // shown from the head office for a branch
    };

    void RemplitSiegesSociaux();
    void RemplitSecteurs();
    void ResetEtat();
    void SelectionneNoeud(QTreeWidgetItem *noeud);
    void AfficheEmployeur(TEmployeur *employeur);
    void AppliqueSiegeSocial();
    void VideDetails();
    void AjouteLigneContact(void *contact);
    void SecteurChange(QTreeWidgetItem *noeud);
    void NoeudChange(QTreeWidgetItem *courant, QTreeWidgetItem *precedent);
    QTreeWidgetItem *NoeudNouveau() const;
    std::vector<TChamp> m_champs;
    std::vector<QString TEmployeur::*> m_horaires; // by day, start then end
    TEcole *m_ecole = nullptr;
    TEmployeurs *m_employeurs = nullptr;
    std::unique_ptr<TEmployeur> m_nouveau;
    bool m_triLocalite = false;
    bool m_modification = false;
    bool m_creation = false;
    bool m_remplit = false;
};

// Docks the window from the "Stage" tab on the displayed year's employers.
void DockeGestionEmployeurs(TFrmMain &main);
