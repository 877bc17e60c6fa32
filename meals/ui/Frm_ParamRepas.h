#pragma once

#include "documents/ui/OngletModeleCourrier.h"
#include "meals/ParamRepas.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QTimeEdit;
class TEcole;
class TEditeurCourrier;
class TRapport2;

// The built-in template of the meal letters: the school's heading, the
// address block (views "Coordonnee...", printed when COORDONNEE is "1"), the
// letter's rich text "MyRTF0" and the transfer order, one framed box per
// character of its variables.
QByteArray DocumentAppRepas();

// "Paramètre des repas": the meal settings (general page), the four letter
// templates, and the services, holidays, kiosk machines and restaurants.
// Driven by the administration toolbar (6029 new, 6030 edit, 6031 delete,
// 6032 save, 6033 cancel), each on the active page only; the print button
// (6026) previews the letter. Each setting's control carries as its "tag"
// property the 1-based number of its PARAM code.
class TfrmParamRepas : public QWidget
{
    Q_OBJECT

public:
    enum TMode { mdConsultation, mdEdition, mdNouveau };

    explicit TfrmParamRepas(TEcole *ecole, QWidget *parent = nullptr);
    ~TfrmParamRepas() override;

    TMode Mode() const { return m_mode; }
    // The control of a setting code; null when none.
    QWidget *ControleParametre(const QString &code) const;
    // The letter preview, built but not shown; null off the letter page.
    std::unique_ptr<TRapport2> PrepareApercu();

    QTabWidget *pgParam;
    QWidget *tsGeneral;
    TOngletModeleCourrier *tsLettre;
    QWidget *tsService;
    QWidget *tsConge;
    QWidget *tsBorne;
    QWidget *tsRestaurant;
    // General page
    QGroupBox *gbRepas;
    QGroupBox *gbVirement;
    QGroupBox *gbBorne;
    QGroupBox *gbReservation;
    QLineEdit *edMontantDecouvert;
    QLineEdit *edMontantAlerte;
    QTimeEdit *dtpHeureCommande;
    QCheckBox *cbSynchroRepas;
    QLineEdit *edDateSynchroRepas; // never shown
    QCheckBox *cbRepasLendemain;
    QLineEdit *edDecouvertFondamental;
    QTimeEdit *dtpHeureCommandeFondamental;
    QLineEdit *edCompteBank;
    QLineEdit *edBIC;
    QLineEdit *edNomEcole;
    QLineEdit *edAdresse;
    QLineEdit *edCodePostal;
    QLineEdit *edLocalite;
    QComboBox *cmbTypeCompteBancaire;
    QLineEdit *edTypeCompte; // hidden: the combo's index
    QComboBox *cmbExterne;
    QComboBox *cmbInterne;
    QComboBox *cmbFacturer;
    QComboBox *cmbPersonnel;
    QLineEdit *edCodeSecurite;
    QCheckBox *cbReservation;
    QLineEdit *edMaxReservation;
    QLineEdit *edMaxReservationEcole;
    QLineEdit *edMaxExtra;
    QCheckBox *cbMercredi;
    QCheckBox *cbExtra;
    // Letter page (tsLettre's controls)
    QComboBox *cmbLettre;
    QCheckBox *cbResponsable;
    TEditeurCourrier *edCourrier;

public Q_SLOTS:
    void Nouveau();
    void Modifier();
    void Supprimer();
    void Enregistrer();
    void Annuler();
    void Apercu();
    void cmbLettreChange();

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void ChargeGeneral();
    void GeneralLectureSeule(bool lectureSeule);
    void EnregistreGeneral();
    QWidget *PageListe() const;
    void Transmet(int message);

    TEcole *m_ecole;
    QHash<QString, QWidget *> m_controles;
    QSet<QString> m_modifies;
    // The rows as read: the save is conditioned on them.
    TValeursParamRepas m_lus;
    TMode m_mode = mdConsultation;
};

// The meals tab's command docking the window.
void InstallParamRepasCommand();
