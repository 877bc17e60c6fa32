#pragma once

#include "kiosks/AchatDirectStat.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TRapport;

// "Gestionnaire des repas pris par des personnes extérieures": the counter
// sales of a period grouped by meal type and unit price, per cashier with
// the detail, and their printed recap (6026). Reads only.
class TFrmAchatDirectStat : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmAchatDirectStat(QWidget *parent = nullptr);
    ~TFrmAchatDirectStat() override;

    // The year's counter customer; without one the warning "Le mode caisse
    // enregistreuse n'est pas activé" and an empty window.
    void InitStat(TEcole *ecole);
    // Today in both dates, the two lists filled, then RefreshList.
    void StartStat();
    void RefreshList();
    // The recap's preview (the print button's 6026).
    void PrintRecap();
    // The report PrintRecap shows, built without showing it.
    std::unique_ptr<TRapport> BuildRecap();

    const TStatAchatDirect &Stat() const { return m_stat; }
    const TAchatsDirects *Achats() const { return m_achats.get(); }
    // The grand total's text in the totals grid.
    QString TotalText() const;

    QLabel *lblTitre;
    QDateEdit *dtpDebut;
    QDateEdit *dtpFin;
    QToolButton *btnDetail; // the detail toggle ("Détail")
    QComboBox *cmbTypeRepas;
    QComboBox *cmbPersonnel;
    QTreeWidget *tvRepas;
    QTreeWidget *tvTotaux;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void FillMealTypes();
    void FillCashiers();
    TFiltreAchatDirect Filtre() const;

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TAchatsDirects> m_achats;
    TStatAchatDirect m_stat;
    bool m_demarre = false;
    std::unique_ptr<QTreeWidget> m_arbreRecap; // the recap's data, never shown
};

// Money as the grid shows it: "1 234,50 €".
QString MontantAchatDirect(Currency montant);
