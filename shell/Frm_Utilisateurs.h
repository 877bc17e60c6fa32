#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
struct TUser;

// Who may manage the program's office accounts: every module right (1 to 14)
// and the change right, as the first administrator gets them.
bool PeutGererUtilisateurs(const TUser &user);

// The users window, refused with a message to whoever may not manage users.
void OuvreUtilisateurs(QWidget *parent);

// The program's office users (UTILISATEUR): a list and the edit panel of the
// selected or new one.
class TFrmUtilisateurs : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmUtilisateurs(QWidget *parent = nullptr);

    QTreeWidget *lvUtilisateurs;
    QLineEdit *edtCode;
    QLineEdit *edtNom;
    QLineEdit *edtPrenom;
    QLineEdit *edtFonction;
    QLineEdit *edtMail;
    QLineEdit *edtTelephone;
    QLineEdit *edtNumCompte;
    QComboBox *cmbImplantation;
    QCheckBox *cbModification;
    QCheckBox *cbFinance;
    QCheckBox *cbOnlyBiblio;
    QCheckBox *cbOnlyPresence;
    QCheckBox *cbRemote;
    // Index = right bit; entry 0 (the identity tab, every user's) stays null.
    std::array<QCheckBox *, 15> cbDroits{};
    QCheckBox *cbTousModules;
    QLineEdit *edtMotPasse;
    QLineEdit *edtConfirmation;
    QLabel *lblMotPasse;
    QPushButton *btnNouveau;
    QPushButton *btnEnregistrer;
    QPushButton *btnSupprimer;
    QPushButton *btnAnnuler;
    QPushButton *btnFermer;

    // The row the panel shows, as read; empty for a new user.
    QString CodeAffiche() const;

public Q_SLOTS:
    void btnNouveauClick();
    void btnEnregistrerClick();
    void btnSupprimerClick();
    void btnAnnulerClick();

public:
    // A row of UTILISATEUR as the window shows it.
    struct TLigne
    {
        QString Code, Nom, Prenom, Fonction, Mail, Telephone, NumCompte, Implantation, Modification;
        qint64 Finance = 0, OnlyBiblio = 0, OnlyPresence = 0, Remote = 0, Autorisation = 0;
        QString MotPasse; // stored form, never shown
        QString NomPrenom, ListeAutorisation;
    };

private:
    void Charge(const QString &codeASelectionner);
    void Affiche(int ligne);
    void SelectionChange();
    int ModulesCoches() const;
    void TousModulesClick(bool coche);
    void DroitChange();
    bool ChampsObligatoires(bool nouveau, const QString &code, bool avecMotPasse);
    bool Enregistre();
    void ApresEcritureDeSoi(qint64 autorisationAvant);

    QList<TLigne> m_lignes;
    int m_courant = -1;
};
