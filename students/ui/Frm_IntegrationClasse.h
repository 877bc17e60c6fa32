#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TEcole;
class TEleve;

// The class, grid, sub-class, site and date of a DASPA pupil's partial
// integration in an ordinary class. Stores nothing: the caller reads the
// results after OK.
class TFrmIntegrationClasse : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmIntegrationClasse(QWidget *parent = nullptr);

    void InitIntegration(TEleve *eleve, TEcole *ecole);

    TEcole *Ecole = nullptr;
    TEleve *Eleve = nullptr;

    // Results, valid after OK; the caller may preset DateIntegration, which
    // then also selects the pupil's class.
    QString CodeImplantation;
    QString CodeClasse;
    QString CodeGrille;
    QString SousClasse;
    TDateTime DateIntegration;

    QLabel *lblNom;
    QLabel *lblClasseOfficielle;
    QComboBox *cmbImplantation;
    QComboBox *cmbCodeClasse;
    QLabel *lblAnnee;
    QComboBox *cmbCodeGrille;
    QLabel *lblLibelleGrille;
    QLineEdit *edSousClasse;
    QDateEdit *dtpDateIntegration;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

    void FormShow();
    void cmbCodeClasseChange();
    void cmbCodeGrilleChange();
    // OK needs the required fields and a date of the school year; "Annuler"
    // always closes.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void VideResultats();
    QString CodeImplantationRetenu() const;
};
