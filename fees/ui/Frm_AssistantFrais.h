#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TEcole;
class TEleve;
class TFrais;
class TFrmCompteIndividuel;

// "Ajout d'un nouveau frais" from a pupil's account: one page that creates
// a simple fee of the year charged to the pupil, or changes the fee given.
// Terminer saves the fee and the pupil's attribution together and hands the
// fee to the account as its current fee.
class TFrmAssistantFrais : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAssistantFrais(QWidget *parent = nullptr);

    // (year, fee or none, pupil or none, attribution mode).
    void Init(TEcole *ecole, TFrais *frais, TEleve *eleve, int modeClasses);
    // The account that receives the fee; may be none.
    TFrmCompteIndividuel *Compte = nullptr;
    // The fee saved by Terminer; null until then.
    TFrais *FraisEnregistre() const { return m_enregistre; }

    QLineEdit *edLibelle;
    QComboBox *cmbTypeCompta;
    QLineEdit *edMontant;
    QDateEdit *dtpDateFrais;
    QDateEdit *dtpDateEcheance;
    QCheckBox *cbFacultatif;
    QPushButton *btnTerminer;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void accept() override;

private:
    TEcole *m_ecole = nullptr;
    TFrais *m_frais = nullptr;
    TEleve *m_eleve = nullptr;
    TFrais *m_enregistre = nullptr;
};
