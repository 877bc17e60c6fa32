#pragma once

#include "fees/SoldesGlobaux.h"

#include <QList>
#include <QWidget>

#include <memory>

class QFrame;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;

// The "Solde globaux" tab of the payment statistics: pupils whose fee
// balance is not zero, with the balance SMS, the carry-over and the export.
// Its toolbar `panTransfert` stands above the list; the window may move it.
class TOngletSoldesGlobaux : public QWidget
{
    Q_OBJECT

public:
    explicit TOngletSoldesGlobaux(QWidget *parent = nullptr);
    ~TOngletSoldesGlobaux() override;

    // The window's school year; the list is built at the next showing (now
    // when shown).
    void Init(TEcole *ecole);

    QFrame *panTransfert;
    QToolButton *btnPositif;
    QToolButton *btnNegatif;
    QPushButton *btnSMS;
    QPushButton *btnTransfert;
    QToolButton *btnExcel;
    QToolButton *SpeedButton3;
    QToolButton *SpeedButton4;
    QTreeWidget *tvSolde;

    // The ticked pupil rows in grid order.
    QList<TLigneSolde> CollectTickedPupils() const;
    bool RienCoche() const;

public Q_SLOTS:
    void BuildBalanceList();
    void btnSMSClick();
    void btnTransfertClick();
    void btnExcelClick();
    // The print request while the tab is shown.
    void PrintBalanceRecap();
    void SpeedButton3Click();
    void SpeedButton4Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void tvSoldeCheckClick(QTreeWidgetItem *item, int column);
    void TrieColonne(int colonne);
    void CocheTout(bool coche);

    TEcole *m_ecole = nullptr;
    QList<TLigneSolde> m_lignes; // the rows' data, indexed by their items
    bool m_propagation = false;
    bool m_triDescendant = false;
};

// The recap's layout "docRecap": the ticked rows' columns under the year.
QByteArray ModeleRecapSoldes();
