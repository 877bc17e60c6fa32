#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TGrille;
class TListeOption;
class TOption;

// Asks, grid after grid, the official four-digit grouped-option code that
// the statistics require, and writes it into the grid's row. Result 1 when
// every grid was handled; 2 on "Annuler" or a failed write, the codes
// already written staying written.
class TFrmComplementInformationGenerique : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kResultatTermine = 1;
    static constexpr int kResultatAbandon = 2;

    explicit TFrmComplementInformationGenerique(QWidget *parent = nullptr);

    // Neither is owned; set before showing.
    void SetGrilles(const QList<TGrille *> &grilles) { m_grilles = grilles; }
    void SetListeOption(TListeOption *options) { m_options = options; }
    int IndexCourant() const { return m_index; }

    void FormShow();
    void ShowCurrentGrid();
    void ComboBox1Change(int index);
    void btnOkClick();
    void btnNoClick();
    void btnReferentielWBEClick();

    QLabel *lblTitre;
    QLabel *lblAnnee;
    QLabel *lblCodes;
    QLabel *lblLibelleOfficiel;
    QComboBox *ComboBox1;
    QLineEdit *edCodeOptionGroupee;
    QPushButton *btnReferentielWBE;
    QPushButton *btnOk;
    QPushButton *btnNo;

    // Escape and the close box are "Annuler".
    void reject() override { done(kResultatAbandon); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<TGrille *> m_grilles;
    TListeOption *m_options = nullptr;
    QList<TOption *> m_affichees;
    int m_index = 0;
};
