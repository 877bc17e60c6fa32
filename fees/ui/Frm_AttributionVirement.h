#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
class TEcole;
class TExtrait;
class TFrmVirement;

// "Attribution manuelle des paiements aux élèves": an unknown bank line of
// the import window's history assigned by hand to a pupil, a fee or a staff
// member, one row after the other. Each "Attribuer" books at once.
class TFrmAttributionVirement : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmAttributionVirement(QWidget *parent = nullptr);

    // The year Y, the module (1 fees, 2 meals, 3 childcare) and the import
    // window whose selected history row is shown and refreshed.
    void Setup(TEcole *ecole, int module, TFrmVirement *virement = nullptr);
    void ShowMovement(TExtrait *line);

    int Module() const { return m_module; }
    TExtrait *Line() const { return m_ligne; }
    int EleveId() const;     // the selected pupil, 0 when none
    int PersonnelId() const; // the selected staff member, 0 when none
    int FraisId() const;     // the selected fee, 0 when none

    QLabel *lblTitre;
    QLabel *lblDonneur;
    QLabel *lblMontant;
    QLabel *lblDate;
    QLabel *lblCommunication;
    QPushButton *btnDetail;
    QWidget *pnlDecodage;
    QLabel *lblDestinataire;
    QLabel *lblObjet;
    QComboBox *cmbModule;
    QRadioButton *rbEleve;
    QComboBox *cmbListeEleve;
    QLabel *lblClasse;
    QLabel *lblValide;
    QLabel *lblFrais;
    QComboBox *cmbFrais;
    QLabel *lblPersonnel;
    QRadioButton *rbPersonnel;
    QComboBox *cmbListePersonnel;
    QPushButton *btnAttribuer;
    QPushButton *btnPrecedent;
    QPushButton *btnSuivant;
    QPushButton *btnFermer;

    void FormShow();
    void btnAttribuerClick();
    void btnPrecedentClick();
    void btnSuivantClick();
    void btnFermerClick();
    void btnDetailClick();
    void rbEleveClick();
    void rbPersonnelClick();
    void cmbListeEleveChange();
    void cmbListeEleveAutoComplete();
    void cmbListePersonnelChange();
    void cmbListePersonnelAutoComplete();
    void cmbModuleChange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DecodeCommunicationLigne();
    void AfficheDecodage(bool detail);
    void PlaceControlesModule();
    // Books the line for the person in Y in one transaction; true when a
    // payment was written.
    bool Reserve(int eleveId, int personnelId);

    TEcole *m_ecole = nullptr;
    TFrmVirement *m_virement = nullptr;
    TExtrait *m_ligne = nullptr;
    int m_module = 1;
    bool m_detail = false;
    QList<QWidget *> m_lignesDecodage;
};

// Installs the import window's manual assignment, re-assignment and payer
// search.
void InstallAttributionVirement();
