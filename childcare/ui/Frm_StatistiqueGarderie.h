#pragma once

// "Statistique des paiements" of the childcare: every pupil's non-zero
// childcare balance of the year shown, the sums of the positive and negative
// balances, and the carry-over of the ticked pupils' balances from the year
// just ended into the current one. The rules are childcare/SoldesGarderie.h.

#include "childcare/SoldesGarderie.h"

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TEcole;

class TFrmStatistiqueGarderie : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmStatistiqueGarderie(QWidget *parent = nullptr);
    ~TFrmStatistiqueGarderie() override;

    // The year shown, kept before the window is shown; once the list is
    // built, another year rebuilds it.
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    // The list was built (after the deferred message that follows the show).
    bool Charge() const { return m_charge; }

    QFrame *panTransfert;
    QPushButton *btnTransfert;
    QToolButton *btnPositif;
    QToolButton *btnNegatif;
    QTabWidget *pageStatistique;
    QWidget *tabPositif;
    QTreeWidget *tvPositif;
    QToolButton *SpeedButton3; // "Tous sélectionner"
    QToolButton *SpeedButton4; // "Ne rien sélectionner"
    QLabel *lblTotalNegatif;
    QLabel *lblTotalPositif;

    // The totals and the transfer button.
    void Initialiser();
    void ChargerSoldes();
    void AfficherTotaux();
    void ActiverTransfert();
    void TransfererSoldes();
    void CheckAll(bool etat);

    // The rows in list order with their tick; only the ticked ones when asked.
    QList<TLigneSoldeGarderie> Lignes(bool cochees) const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void Trie(int colonne);
    void ChangeAnnee(TEcole *ecole);
    void Vide();

    TEcole *m_ecole = nullptr;
    bool m_montre = false;
    bool m_charge = false;
    int m_colonneTri = 0;
    bool m_descendant = true;
    // The rows' pupils; an item holds its position here.
    QList<TLigneSoldeGarderie> m_lignes;
};

// "Statistique des paiements" on the childcare tab (btnStatistiquesGarderies).
void InstallStatistiqueGarderieCommand();
