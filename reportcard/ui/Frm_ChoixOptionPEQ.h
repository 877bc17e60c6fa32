#pragma once

#include "model/evaluation/Class_EvaluationsPVE.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TEcole;
struct TLigneParcoursUQ;
class TGrille;
class TStringGrid;

// "Définition de l'OBG et du parcours d'apprentissage": the grid's grouped
// option (an SFMQ certification profile or a CCPQ training-profile code),
// then its learning path, the school's own qualification units. Ends with
// 1 (OK) or 2 (Cancel). A typed code is written with the units, in one
// transaction; a chosen profile is written alone.
class TFrmChoixOptionPEQ : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kOK = 1;
    static constexpr int kAnnuler = 2;

    explicit TFrmChoixOptionPEQ(QWidget *parent = nullptr);

    // `profils` null opens on the unit page; its entries are copied.
    void InitOption(TGrille *grille, const TListeTextesUAA *profils, bool article45,
                    const QString &codeOption, TEcole *ecole);
    int ShowModal();
    // The grouped-option code chosen or typed.
    QString CodeOption() const { return m_code; }

    QLabel *lblTitre;
    QPushButton *bntValider;
    QPushButton *PNGButton1;
    QStackedWidget *Notebook1;
    QWidget *NumeroOBG;
    QWidget *DetailUQ;
    QLabel *lblAnnee;
    QLabel *lblCodeClasseGrille;
    QLabel *lblLibelleOfficiel;
    QRadioButton *rbProfilExistant;
    QRadioButton *rbAucunProfil;
    QLabel *lblComboBox1;
    QComboBox *ComboBox1;
    QLabel *lblCodeOption;
    QLineEdit *edCodeOption;
    QLineEdit *edCodeOptionGroupee;
    QLabel *lblCodeClasseGrilleOBG;
    QLineEdit *edTotalUQ;
    QWidget *UpDown1;
    QToolButton *UpDown1Haut;
    QToolButton *UpDown1Bas;
    TStringGrid *grdUQ;
    QLabel *FPUrlLabel1;

public Q_SLOTS:
    void FormShow();
    void rbProfilExistantClick();
    void rbAucunProfilClick();
    void ComboBox1Change(int index);
    void edCodeOptionChange();
    void edTotalUQChange();
    void bntValiderClick();
    void PNGButton1Click();
    void FPUrlLabel1Click();

public:
    // Column 1's typed year; false leaves the cell emptied and current.
    bool grdUQCellEdited(int row, int col, QString &texte);
    void ChargeUQ();
    void AjusteNombreUQ();
    void EnregistreUQ();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TDetailUAA *UniteLigne(int row) const;
    void PoseUniteLigne(int row, TDetailUAA *unite);
    void RetireLigne(int row);
    void VerrouilleParcours(bool modifiable);
    // The route written (the code when `ecritCode`); false after the refusal
    // or the message, `nonEnregistre` naming what a missing grid loses.
    bool EcritParcours(bool ecritCode, bool toutes, QList<TLigneParcoursUQ> &lignes,
                       const QString &nonEnregistre);
    void EcritCodeProfil();

    TGrille *m_grille = nullptr;
    TEcole *m_ecole = nullptr;
    TListeTextesUAA m_profils;
    bool m_avecProfils = false;
    bool m_article45 = false;
    QString m_code;
    // A typed code waits for the units, written with them.
    bool m_codeEnAttente = false;
    bool m_montre = false;
    bool m_ajuste = false;
};
