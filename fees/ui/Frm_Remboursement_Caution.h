#pragma once

#include "fees/DocumentsCompte.h"
#include "fees/RemboursementsCautions.h"

#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TPopupButton97;

// "Gestion des remboursements de cautions": per deposit, the pupils who
// paid it and were not refunded, and those refunded; refunds many pupils at
// once, deletes refunds and exports the pupils to refund.
class TFrmRemboursementCaution : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRemboursementCaution(QWidget *parent = nullptr);

    void Init(TEcole *ecole);
    // Fills the first tab (the main window calls it once docked).
    void LoadCautions();
    void LoadCautionsRembourser();

    const QList<TCautionAffichee> &Cautions(TOngletCautions onglet) const;
    const TCochesCautions &Coches(TOngletCautions onglet) const;

    QTabWidget *PageCaution;
    QTreeWidget *tvCaution;
    QTreeWidget *tvCautionRembourser;
    TPopupButton97 *PopupButton971;
    QMenu *PopupMenu1;
    QAction *MenuItem4;
    QPushButton *btnExcel;

public Q_SLOTS:
    void PageCautionChange(int index);
    void PopupButton971LeftClick();
    void PopupButton971RightClick();
    void MenuItem4Click();
    void btnExcelClick();
    void tvCautionCheckClick(QTreeWidgetItem *item);
    void tvCautionRembourserCheckClick(QTreeWidgetItem *item);

protected:
    // Message 6026: the list of the active tab.
    void customEvent(QEvent *event) override;

private:
    void ImprimeListe();
    void ImprimeRecu(const TFrais &caution, const QList<TEleve *> &eleves, const TPaiementEleve *paiement);
    struct TOnglet
    {
        QTreeWidget *arbre = nullptr;
        QList<TCautionAffichee> cautions;
        TCochesCautions coches;
    };
    TOnglet &Onglet(TOngletCautions o) { return m_onglets[int(o)]; }
    const TOnglet &Onglet(TOngletCautions o) const { return m_onglets[int(o)]; }
    void Charge(TOngletCautions o);
    void CheckClick(TOngletCautions o, QTreeWidgetItem *item);
    void AfficheCoches(TOngletCautions o);
    QList<int> ElevesIdsCoches(TOngletCautions o) const;

    TEcole *m_ecole = nullptr;
    TOnglet m_onglets[2];
};

// A receipt's or list's data as the account documents' preview takes it.
TDocumentCompte DocumentCaution(const QString &nomRapport, const QString &modele,
                                const TDonneesRapportCaution &donnees);

// Docks the window from "Remboursement des cautions" on the fee tab.
void InstallRemboursementCautionCommand();

// The export's file name, asked of the user; a test answers in its place.
std::function<QString(QWidget *)> &ChoixFichierExportCautions();
