#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class TEcole;
class TEleve;
class TFrmMain;
class TQuioButtonTab;
class TQuioEdit;

// The compact identity sheet of one pupil, docked in place of the record
// window by schools that prefer it. Mostly read-only; the few contact fields
// it offers are written at once, field by field.
class TFrmSignaletique : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmSignaletique(QWidget *parent = nullptr);

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    TEcole *Ecole() const { return m_ecole; }
    TEleve *Eleve() const { return m_eleve; }
    // Fills every page from the current pupil (the class label is reset first).
    void ShowEleve();
    void SaveResponsable2();

    // Handlers.
    void btnSizePanelClick();
    void edEleveGSMExit();
    void edEleveCourrielExit();
    void edResponsable1CourrielExit();
    void CmbResponsable1SMSClick();
    void cmbResponsable2SMSChange();
    void cbResponsableCopieCourrierMouseUp();

    // Controls.
    QLabel *lblTitre;
    QWidget *panDetail;
    QPushButton *btnSizePanel;
    QLabel *imgPhoto;
    QLabel *lblPrenom;
    QLabel *lblNom;
    QLabel *lblClasseDetail;
    TQuioButtonTab *TabDonneesGenerales;
    TQuioButtonTab *TabResponsable1;
    TQuioButtonTab *TabResponsable2;
    TQuioButtonTab *TabEtudesEnCours;
    TQuioButtonTab *TabNotes;
    QStackedWidget *Notebook;
    QStackedWidget *NotebookEtudes;

    TQuioEdit *edEleveNom, *edElevePrenom, *edMatricule, *edEleveNiss, *edEleveNationalite,
        *edEleveDateNaissance, *edEleveLieuNaissance, *edElevePaysNaissance, *edEleveAdresse, *edEleveNumero,
        *edEleveBoite, *edEleveCodePostal, *edEleveLocalite, *edElevePays, *edEleveGSM, *edEleveCourriel;
    TQuioEdit *edResponsable1Nom, *edResponsable1Prenom, *edResponsable1Qualite, *edResponsable1Adresse,
        *edResponsable1Numero, *edResponsable1Boite, *edResponsable1CodePostal, *edResponsable1Localite,
        *edResponsable1Pays, *edResponsable1Courriel, *edResponsable1Telephone1, *edResponsable1Telephone2,
        *edResponsable1Telephone3;
    QComboBox *CmbResponsable1SMS;
    TQuioEdit *edResponsable2Nom, *edResponsable2Prenom, *edResponsable2Qualite, *edResponsable2Adresse,
        *edResponsable2Numero, *edResponsable2Boite, *edResponsable2CodePostal, *edResponsable2Localite,
        *edResponsable2Pays, *edResponsable2Courriel, *edResponsable2Telephone1, *edResponsable2Telephone2,
        *edResponsable2Telephone3;
    QCheckBox *cbResponsableCopieCourrier;
    QComboBox *cmbResponsable2SMS;
    QLabel *lblClasse;
    TQuioEdit *edReligion, *edLangue1, *edLangue2, *edLangue3, *edDateInscription, *edDateSortie,
        *edInterneExterne;
    TQuioEdit *edAnnee, *edOption, *edCodeClasse, *edCodeGrille, *edSousClasse, *edCodeOBG, *edImplantation;
    TQuioEdit *edTypeSpecialiseSecondaire, *edForme, *edPhase, *edSecteurProfessionel, *edGroupeProfessionel,
        *edMetier;
    TQuioEdit *edType, *edMaturite, *edImplantationSpecialisePrimaire;

    // Code → label of the sheet's tables; an unknown code gives "".
    static QString LibellePays(const QString &code);
    static QString CodePays(const QString &libelle); // compared upper-cased
    static QString LibelleReligion(const QString &code);
    static QString LibelleLangue(const QString &code);

protected:
    void customEvent(QEvent *event) override;

private:
    void MontrePage(const QString &nom);

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    bool m_avertissementAdresse = false;
    bool m_chargement = false;
};

// The main window's "Informations classe / élève" for schools with the
// compact sheet (PRJ_SIGNAL "1"): docks the sheet on the selected pupil and
// replays the selection. False, nothing done, otherwise.
bool DockSignaletique(TFrmMain &main);
