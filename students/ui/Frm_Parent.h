#pragma once

#include <QList>
#include <QPair>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TAccesParents;
class TEcole;
class TEleve;
class TParent;

// "Connexion des parents": the parents' accounts on the online platform,
// docked in the main window. The lists and operations are TAccesParents';
// the window ticks rows, asks, and shows the answers.
class TfrmParent : public QWidget
{
    Q_OBJECT

public:
    // The list the toolbar acts on, one a tab.
    enum TMode { ModeSansAcces = 0, ModeAcces = 1, ModeMajeurs = 2, ModeMajeursSansAcces = 3, ModeSortis = 4 };

    explicit TfrmParent(QWidget *parent = nullptr);
    ~TfrmParent() override;

    // Purges the repeated links and works on this year.
    void Initialise(TEcole *ecole);
    TEcole *Ecole() const;
    TAccesParents *Acces() const { return m_acces.get(); }
    int Mode() const { return m_mode; }
    // An operation (and its platform push) is running.
    bool Occupe() const { return m_occupe; }

    QLabel *lblTitre;
    QTabWidget *pageParentEleve;
    QWidget *tabSansAcces;
    QWidget *tabAcces;
    QWidget *tabMajeur;
    QWidget *tabMajeurSansAcces;
    QWidget *TabSorti;
    QTreeWidget *tvParent;
    QTreeWidget *tvParentAcces;
    QTreeWidget *tvMajeur;
    QTreeWidget *tvMajeurSansAcces;
    QTreeWidget *tvSorti;
    QPushButton *btnAcces;
    QPushButton *btnFratrie;
    QPushButton *btnSupprime;
    QPushButton *btnMotPasse;
    // The left strips: check or clear every row of their tab's grid.
    QPushButton *btnSelectAll;          // tvParent
    QPushButton *btnSelectNone;
    QPushButton *btnAllCheckAcces;      // tvParentAcces
    QPushButton *btnAllUnCheckAcces;
    QPushButton *btnAllCheckMajeur;     // tvMajeur
    QPushButton *btnAllUncheckMajeur;
    QPushButton *btnAllCheckMajeurAcces; // tvMajeurSansAcces
    QPushButton *btnAllUnCheckMajeurAcces;
    QPushButton *SpeedButton1;          // tvSorti
    QPushButton *SpeedButton2;

    // The item's pupil, account, or left link (rows of tvSorti).
    static TEleve *EleveDe(const QTreeWidgetItem *item);
    static TParent *CompteDe(const QTreeWidgetItem *item);

public Q_SLOTS:
    void FormShow();
    void FormClose();
    void pageParentEleveChange(int index);
    void btnAppliqueSanctionClick(); // "Créer un accès"
    void btnFratrieClick();
    void btnSupprimeClick();
    void btnMotPasseClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void btnAllCheckAccesClick();
    void btnAllUnCheckAccesClick();
    void btnAllCheckMajeurClick();
    void btnAllUncheckMajeurClick();
    void btnAllCheckMajeurAccesClick();
    void btnAllUnCheckMajeurAccesClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void tvParentAccesCheckClick(QTreeWidgetItem *item, int column);
    void tvMajeurCheckClick(QTreeWidgetItem *item, int column);

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void RemplitSansAcces(bool adultes);
    void RemplitArbreAcces(bool adultes);
    void RemplitSortis();
    void MetLegendes();
    void AppliqueMode(int mode);
    void ActiveActions(bool actif);
    void Imprime(bool parCourriel);
    // The ticked account rows of the current access tree, with their pupil,
    // in row order.
    QList<QPair<TEleve *, TParent *>> ComptesCoches() const;
    QTreeWidget *GrilleSansAcces() const;
    void ImprimeLettres(const QList<TParent *> &comptes);
    void OuvreFratrie();

    std::unique_ptr<TAccesParents> m_acces;
    int m_mode = ModeSansAcces;
    bool m_occupe = false;
    QWidget *m_barre = nullptr;
};

// The parents button of the "Lumeval" tab: checks the platform, then docks
// the window on the main window's year.
void RegisterParentCommand();
