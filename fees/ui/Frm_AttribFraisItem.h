#pragma once

#include "core/base/TDateTime.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TClasse;
class TEcole;
class TFrmMain;
class TGrilleAdaptative;
class TStringGrid;

// "Attribution des frais adaptatifs": the pupils of a class as rows, ticked
// day by day for a daily fee or given a quantity per item for a quantity
// fee; every tick and quantity is stored at once. Follows the main tree
// (6024, 6025, 6040).
class TFrmAttribFraisItem : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmAttribFraisItem(QWidget *parent = nullptr);
    ~TFrmAttribFraisItem() override;

    // The year, the teacher (0 for the secretariat) and the class given.
    void Init(TEcole *ecole, int professeurId, TClasse *classe);
    TGrilleAdaptative *Grille() const { return m_grille.get(); }

    // Grid row of a pupil row (row 0 is the header).
    static constexpr int kLigneEntete = 1;
    static constexpr int kHauteurLigne = 25;

    QComboBox *cmbFraisAdaptatif;
    QDateEdit *dtpJour;
    QPushButton *btnAllCheck;
    QPushButton *btnAllNoCheck;
    QLabel *lblCompte;
    TStringGrid *hgAdaptatif;

    void cmbFraisAdaptatifChange();
    void dtpJourChange();
    void btnAllCheckClick();
    void btnAllNoCheckClick();
    // A click in a cell of the grid (data row, column).
    void hgAdaptatifMouseDown(int row, int column);
    // A typed quantity; false when refused.
    bool hgAdaptatifCellEdited(int row, int column, QString &text);
    // The wheel's rule: one row at a time, the last 20 rows stay shown.
    void Molette(int delta);
    int TopRow() const;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RemplitLignes(TClasse *classe);
    void RemplitGroupe();
    void ConstruitColonnes();
    void RafraichitJour();
    void RemplitQuantites();
    void MontreCompte();
    void AppliqueSelection();

    TEcole *m_ecole = nullptr;
    int m_professeurId = 0;
    TClasse *m_premiereClasse = nullptr;
    TClasse *m_classe = nullptr;
    std::unique_ptr<TGrilleAdaptative> m_grille;
};

// The commands (with FRAIS_ADAP on) docking the window with the class
// selected in the tree: the fee tab's for the secretariat, the teacher's
// own tab's for him.
void InstallAttribFraisItemCommand();
