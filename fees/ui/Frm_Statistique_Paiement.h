#pragma once

// "Statistique de l'école": the year's unpaid amounts in one of five views,
// the eleven totals, the reminder letters and unpaid lists of the first
// tab, and the balances tab (fees/ui/OngletSoldesGlobaux.h). The rules are
// fees/StatistiquePaiement.h and fees/RappelsStatistique.h.

#include "fees/StatistiquePaiement.h"

#include <QByteArray>
#include <QWidget>

#include <array>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TOngletSoldesGlobaux;
class TPrintChoiceMessage;

class TFrmStatistiquePaiement : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmStatistiquePaiement(QWidget *parent = nullptr);
    ~TFrmStatistiquePaiement() override;

    void Init(TEcole *ecole);

    QLabel *lblTitre;
    QTabWidget *PageControl1;
    QWidget *tabRappel;
    QWidget *tabSolde;
    QFrame *panTop;
    QToolButton *sbtnFrais;
    QToolButton *sbtnEleve;
    QToolButton *sbtnEtalement;
    QToolButton *btnTropPercu;
    QToolButton *btnSelectAll;
    QToolButton *btnSelectNone;
    QTreeWidget *tvStatistique;
    QMenu *popMenuRappel;
    TOngletSoldesGlobaux *OngletSoldes;
    // The eleven totals' values, in their order.
    std::array<QLabel *, 11> lblTotaux{};

    TVueStatistique Vue() const { return m_vue; }
    const TStatistiquePaiement &Statistique() const { return m_stat; }
    // The grid's item of a node; null when not shown.
    QTreeWidgetItem *ItemDe(const TNoeudStatistique *noeud) const;
    bool MenuRappelAttache() const;

public Q_SLOTS:
    void sbtnFraisClick();
    void sbtnEleveClick();
    void sbtnEtalementClick();
    void btnTropPercuClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void Supprimerladatederappel1slectionn1Click();
    void ShowTotals();

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void FormShow();
    void ChoisitVue(TVueStatistique vue, QToolButton *bouton);
    void Construit();
    void Affiche();
    void RafraichitTextes();
    void tvStatistiqueCheckClick(QTreeWidgetItem *item);
    void PageControl1Change(int index);
    void OffreImpression();
    void Imprime(const TPrintChoiceMessage &choix);
    void PrintReminderLetters();
    void PrintUnpaidList(int kind);
    void ChangeAnnee(TEcole *ecole);

    TEcole *m_ecole = nullptr;
    TVueStatistique m_vue = TVueStatistique::Frais;
    TStatistiquePaiement m_stat;
    std::unique_ptr<TRappelsAnnee> m_rappels;
    bool m_prepare = false;
    bool m_synchro = false;
    int m_colonneTri = 0;
    bool m_ascendant = true;
};

// The built-in layouts of the first tab ("DocumentFraisVirement",
// "DocListeImpayerParClasseFrais", "DocListeImpayerParEleveFrais"); a
// school's stored layout of the name wins. Empty for another name.
QByteArray ModeleStatistiquePaiement(const QString &nom);

// "Statistique des paiements" on the fee tab.
void InstallStatistiquePaiementCommand();
