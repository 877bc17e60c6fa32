#pragma once

#include "childcare/ResumeActivite.h"

#include "childcare/RegleAssistantActivite.h"

#include <QDialog>
#include <QSet>
#include <QStringList>
#include <array>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TActivite;
class TEcole;
class TQuioUser;
class TWizardPages;

// "Assistant de rédaction d'activité scolaire": an organiser drafts an
// outing, changes one not yet submitted (or refused) and submits it; the head
// uses it in validation mode. Modal: the caller creates it, calls Initialise,
// shows it and may read GetActivite. Nothing is written before "Terminer",
// which writes the activity and its pupils in one transaction and tells
// every window (6060).
class TFrmAssistantActivite : public QDialog
{
public:
    explicit TFrmAssistantActivite(QWidget *parent = nullptr);
    ~TFrmAssistantActivite() override;

    // `activite` to modify or null; `professeurId` the organising teacher
    // (0 for none); `utilisateur` the organising user or null.
    void Initialise(TEcole *ecole, TActivite *activite, int professeurId, bool forceNouveau,
                    TQuioUser *utilisateur, bool validation);
    // The activity "Terminer" created, else the one loaded; null when neither
    // (or gone with a release of the year's activities).
    TActivite *GetActivite() const;
    int ActiviteId() const { return m_creeeId > 0 ? m_creeeId : m_chargeeId; }

    // The boxes that must be filled (light yellow); the end page checks them.
    const QList<QWidget *> &BoitesObligatoires() const { return m_obligatoires; }
    bool PeutFermer() const { return m_peutFermer; }
    bool Incomplet() const { return m_incomplet; }
    const QStringList &LignesManquantes() const { return m_manquantes; }
    // The summary of a complete request, as shown on the end page.
    const QList<TLigneResume> &Resume() const { return m_resume; }
    // The pupils ticked in a tree.
    QList<int> ElevesCoches(const QTreeWidget *arbre) const;
    void CocheEleve(QTreeWidget *arbre, int eleveId, bool coche);

    TWizardPages *Pages;
    // Welcome.
    QRadioButton *rbModifier;
    QRadioButton *rbNouvelle;
    QComboBox *cmbActivite;
    // Place.
    QLineEdit *edtNom, *edtRue, *edtNumero, *edtBoite, *edtCodePostal, *edtLocalite, *edtPays, *edtTelephone,
        *edtMail;
    // Dates and times.
    QRadioButton *rbUneJournee, *rbPlusieursJours, *rbEcole;
    QDateEdit *dtpDepart, *dtpRetour;
    QLineEdit *edtHeureDepart, *edtMinuteDepart, *edtHeureRetour, *edtMinuteRetour;
    QRadioButton *rbDepartEcole, *rbDepartAutre, *rbRetourEcole, *rbRetourAutre;
    QLineEdit *edtLieuDepart, *edtLieuRetour;
    QLabel *lblNoteDates;
    // Interest and courses.
    QPlainTextEdit *memObjectifs, *memDescription;
    std::array<QComboBox *, 5> cmbCours{};
    QPushButton *btnAjouterCours, *btnEnleverCours;
    // Pupils.
    QTreeWidget *tvParticipants, *tvEtude;
    QLabel *lblNbParticipants, *lblNbEtude;
    QPushButton *btnTous, *btnAucun;
    // Supervisors.
    QComboBox *cmbOrganisateur;
    std::array<QComboBox *, 5> cmbEncadrant{};
    QPushButton *btnAjouterEncadrant, *btnEnleverEncadrant;
    QWidget *pnlNormes;
    // Additional information.
    QLineEdit *edtCout, *edtContribution, *edtCoutFinal;
    QComboBox *cmbTransport;
    QLabel *lblSociete, *lblInformation;
    QLineEdit *edtSociete, *edtInformation;
    QPlainTextEdit *memRemarque;
    // End.
    QWidget *pnlIncomplet, *pnlComplet;
    QPlainTextEdit *memManquant;
    QTextEdit *txtResume;

    void reject() override;

    // Runs the supervision check (and shows or hides the norms note).
    bool ControleEncadrement();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ConstruitPages();
    QWidget *Obligatoire(QWidget *boite);
    void Reinitialise();
    void ChargeActivite();
    void ConstruitArbre(QTreeWidget *arbre);
    void ArbreChange(QTreeWidget *arbre, QTreeWidgetItem *item);
    void CompteArbre(QTreeWidget *arbre);
    void QuitteParticipants();
    void MontreEtude();
    void GenreChange();
    void DatesChange(bool depart);
    void LieuChange(bool depart);
    void NormaliseHeures();
    bool PeutQuitterDates();
    bool PeutQuitterParticipants();
    bool PeutQuitterEncadrants(bool suivant);
    void AjouteCase(std::array<QComboBox *, 5> &cases, QPushButton *ajouter, QPushButton *enlever);
    void EnleveCase(std::array<QComboBox *, 5> &cases, QPushButton *ajouter, QPushButton *enlever);
    void EncadrantQuitte(int index);
    void CoutChange(bool contribution);
    void TransportChange();
    void MontreFin();
    void RempliResume();
    void Terminer();
    void Annuler();
    QString NomOrganisateur(const TActivite &a) const;
    int CodeTransport() const;

    TEcole *m_ecole = nullptr;
    int m_professeurId = 0;
    TQuioUser *m_utilisateur = nullptr;
    bool m_validation = false;
    int m_chargeeId = 0;
    int m_creeeId = 0;
    int m_dernierIndex = -2;
    bool m_soumettre = false;
    bool m_incomplet = false;
    bool m_peutFermer = true;
    QStringList m_manquantes;
    QList<int> m_etudesMemorisees;
    // Study rows of the loaded activity to delete at "Terminer".
    QSet<int> m_etudesASupprimer;
    QString m_derniereClasse;
    bool m_majArbre = false;
    QList<QWidget *> m_obligatoires;
    QList<TLigneResume> m_resume;
};

// The commands of the main window's "Activité" tab that open the wizard.
void InstallAssistantActiviteCommand();
