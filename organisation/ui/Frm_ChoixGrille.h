#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TAllNewGrilles;
class TNewGrille;

// Picks a course grid (class code and grid code) studied in a school year.
// Without a class code the dialog works in grid mode: every grid of the year
// is offered as "class grid"; with one, the class is preselected and its grids
// are offered.
class TFrmChoixGrille : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmChoixGrille(QWidget *parent = nullptr);
    ~TFrmChoixGrille() override;

    void Initialise(int annee, const QString &codeClasse, const QString &codeGrille);
    int ShowModal();

    // Owned by the dialog: read it before the dialog is freed.
    TNewGrille *GrilleChoisie() const { return m_choisie; }
    bool ModeGrille() const { return m_modeGrille; }

    QLabel *lblTitre;
    QLabel *lblTexte;
    QLabel *lblCodeClasse;
    QComboBox *cmbCodeClasse;
    QLabel *lblCodeGrille;
    QComboBox *cmbCodeGrille;
    QCheckBox *cbFiltreIntelligent;
    QPushButton *bntValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void bntValiderClick();
    void btnAnnulerClick();
    void cbFiltreIntelligentClick();
    void cmbCodeClasseChange();

private:
    void RemplitListes();
    void RemplitGrillesClasse();

    int m_annee = 0;
    QString m_codeClasse;
    QString m_codeGrille;
    bool m_modeGrille = true;
    std::unique_ptr<TAllNewGrilles> m_grilles;
    // The grid behind each entry of the grid list, index for index.
    QList<TNewGrille *> m_entreesGrille;
    TNewGrille *m_choisie = nullptr;
};
