#pragma once

// "Statistique des paiements" of the meals: who is under a threshold (five
// pages), the non-zero balances with the totals, the letters and SMS
// reminders, the carry-over of last year's balances, the refund file and the
// recap. The rules are meals/SoldesStatistiqueRepas.h.

#include "meals/SoldesStatistiqueRepas.h"

#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TPrintChoiceMessage;

class TFrmStatistiqueRepas : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmStatistiqueRepas(QWidget *parent = nullptr);
    ~TFrmStatistiqueRepas() override;

    // The year shown; the first page is selected. The lists are built when
    // the window is shown.
    void Initialise(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }

    // 0 the seven-day list, 1 all pupils or all staff, 2 billed pupils or
    // global balances.
    int ListMode() const { return m_listMode; }
    TPageSoldesRepas PageCourante() const;

    QFrame *panTop;
    QLineEdit *edMontant;
    QLabel *lblEuros;
    QPushButton *btnSMS;
    QFrame *panTransfert;
    QPushButton *btnTransfert;
    QToolButton *btnPositif;
    QToolButton *btnNegatif;
    QToolButton *btnExcel;
    QTabWidget *pageStatistique;
    QWidget *tabSeptJours;
    QWidget *tabComplet;
    QWidget *tabPersonnel;
    QWidget *tabPositif;
    QWidget *tabFacturer;
    QTreeWidget *tvStatistique;
    QTreeWidget *tvComplet;
    QTreeWidget *tvPersonnel;
    QTreeWidget *tvPositif;
    QTreeWidget *tvFacturer;
    QToolButton *btnFiltre;
    QToolButton *SpeedButton5;
    QToolButton *btnSelectAll;
    QToolButton *btnSelectNone;
    QToolButton *btnAllCheck;
    QToolButton *btnAllUnchecked;
    QToolButton *btnAllCheckPersonnel;
    QToolButton *btnAllUnCheckPersonnel;
    QToolButton *SpeedButton3;
    QToolButton *SpeedButton4;
    QMenu *popMenuFiltre;
    QAction *menuAfficherInterne;
    QLabel *lblTotalCoutRepasData;
    QLabel *lblTotalPaiementRepasData;

    // The list building, callable from tests.
    void PrepareWindow();
    void BuildPupilLists(Currency seuil);
    void BuildStaffList(Currency seuil);
    void BuildGlobalBalances();
    void ShowTotals();
    void UpdateTransferButton();
    void CheckAll(bool etat, QTreeWidget *grille);

    // The commands.
    void btnSMSClick();
    void btnTransfertClick();
    void btnExcelClick();
    void PrintBalanceRecap();
    void ShowFilterMenu(QToolButton *bouton);
    void menuAfficherInterneClick();

    // The rows of a grid, ticked or all, in grid order.
    QList<TLigneSoldeRepas> Lignes(const QTreeWidget *grille, bool cochees) const;
    QList<TGroupeSoldeRepas> Groupes() const;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void edMontantChange();
    void pageStatistiqueChange();
    void tvPositifCheckClick(QTreeWidgetItem *item, int column);
    void Trie(QTreeWidget *grille, int colonne);
    bool LitSeuil(bool signaler, Currency &seuil);
    void Remplit(QTreeWidget *grille, const QList<TLigneSoldeRepas> &lignes);
    void ChangeAnnee(TEcole *ecole);
    void OffreImpression();
    void Imprime(const TPrintChoiceMessage &choix);

    TEcole *m_ecole = nullptr;
    int m_listMode = 0;
    int m_chosenReport = 0;
    bool m_prepare = false;
    bool m_propagation = false;
    bool m_sortDescending = true;
    int m_sortColumn = 0;
    // The rows' persons, by grid; an item holds its position here.
    QList<TLigneSoldeRepas> m_septJours, m_complet, m_personnel, m_facturer, m_positif;
};

// "Statistique des paiements" on the meals tab.
void InstallStatistiqueRepasCommand();
