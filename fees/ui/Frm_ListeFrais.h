#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QTreeWidget;
class QWidget;
class TEcole;
class TFraisAncien;

// "Gestion des Frais Scolaires": the legacy fee list, edited through the
// administration toolbar (6029 new, 6030 edit, 6031 delete, 6032 save, 6033
// cancel). Saving or deleting an entry charges or uncharges the pupils of
// its target (fees/FraisAnciensListe.h).
class TFrmListeFrais : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmListeFrais(QWidget *parent = nullptr);

    void Init(TEcole *ecole);

    enum class TMode { Consultation, Nouveau, Edition };
    TMode Mode() const { return m_mode; }

    QTableWidget *grdListeFrais;
    QWidget *panEdition;
    QLineEdit *edLibelle;
    QLineEdit *edMontant;
    QComboBox *cmbConcerne;
    QCheckBox *cbRecurent;
    QWidget *panChoix;
    QTreeWidget *tvClasses;
    QListWidget *lstAnnees;

    void Nouveau();
    void Modifier();
    void Supprimer();
    void Enregistrer();
    void Annuler();

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void FormShow();
    void RemplitGrille();
    void RemplitArbre();
    void AfficheFrais(TFraisAncien *frais);
    void AfficheLigne(int ligne);
    void PanneauxEditables(bool editables);
    void ViderPanneau();
    void grdListeFraisEnterCell(int ligne);
    void cmbConcerneChange();
    TFraisAncien *FraisDeLaLigne(int ligne) const;
    void EcritLigne(int ligne, TFraisAncien *frais);
    void SelectionneFrais(const TFraisAncien *frais);

    TEcole *m_ecole = nullptr;
    TMode m_mode = TMode::Consultation;
    TFraisAncien *m_frais = nullptr;
    bool m_montre = false;
};

// The "Liste des frais" command of the "Frais Scolaire" tab.
void InstallListeFraisCommand();
