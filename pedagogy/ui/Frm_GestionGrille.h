#pragma once

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class TAllNewGrilles;
class TEcole;
class TNewGrille;

// "Gestion des Grilles": a read-only browser of the grids the year's pupils
// study, with their grouped option code.
class TFrmGestionGrille : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmGestionGrille(QWidget *parent = nullptr);
    ~TFrmGestionGrille() override;

    // The displayed year (not owned), whose grids are listed.
    void Init(TEcole *ecole);

    QTreeWidget *tvGrille;
    QStackedWidget *Notebook;
    QWidget *PageVide;
    QWidget *EnseignementOrdinaire;
    QComboBox *cmbAnFoFi;
    QLineEdit *edtCodeGrille;
    QLineEdit *edtLibelleOfficiel;
    QLineEdit *edtCodeOBG;

    TNewGrille *GrilleCourante() const { return m_grille; }

public Q_SLOTS:
    void FormShow();
    void tvGrilleChange();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void AfficheDetail();

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TAllNewGrilles> m_grilles;
    TNewGrille *m_grille = nullptr;
};

// "Gestion des Grilles" on the "Etablissement" tab while the main window's
// "Debug" menu shows (SpeedButton8Click).
void RegisterGestionGrilleCommand();
