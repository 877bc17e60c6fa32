#pragma once

// "Fusion de dossiers scolaires": a pupil enrolled again this year as new,
// compared with last year's file and merged into it.

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TEcole;
class TEleve;

class TFrmFusionDossierScolaire : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmFusionDossierScolaire(QWidget *parent = nullptr);

    // The displayed year; its previous year is the one compared.
    void SetEcole(TEcole *ecole);
    // Both lists filled again (the window's show does it).
    void RemplitListes();

    QComboBox *cmbEleveEnCours;
    QComboBox *cmbElevePrecedent;
    QLineEdit *edCodeEtude, *edGrille, *edSousClasse, *edDateNaissance, *edLieuNaissance, *edPaysNaissance,
        *edNomResponsable, *edPrenomResponsable, *edAdresse, *edNumero, *edBoite, *edCodePostal, *edLocalite;
    QLineEdit *edCodeEtudePrecedent, *edGrillePrecedent, *edSousClassePrecedent, *edDateNaissancePrecedent,
        *edLieuNaissancePrecedent, *edPaysNaissancePrecedent, *edNomResponsablePrecedent,
        *edPrenomResponsablePrecedent, *edAdressePrecedent, *edNumeroPrecedent, *edBoitePrecedent,
        *edCodePostalPrecedent, *edLocalitePrecedent;
    QPushButton *btnValider;
    QPushButton *btnFusioner;
    QGroupBox *grpEnCours;
    QGroupBox *grpPrecedent;
    QWidget *PanEleveFusionne;
    QListWidget *ListBox1;

    void ShowEleveEnCours();
    void ShowElevePrecedent();
    void CompareEleves();
    void Fusionne();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TEleve *EleveEnCours() const;
    TEleve *ElevePrecedent() const;

    TEcole *m_ecole = nullptr;
    TEcole *m_precedente = nullptr;
};

// The menu command "Fusion de dossiers scolaires" of the main window.
void RegisterFusionDossierScolaireCommand();
