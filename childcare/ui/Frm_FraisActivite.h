#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TFrmMain;

// "Création de frais liés aux activités": the year's accepted outings with a
// price, one checked at a time, each turned once into a fee charged to its
// participants (childcare/FacturationActivites.h), then its payment letters
// printed on demand. Rows hold activity identifiers, not objects.
class TFrmFraisActivite : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmFraisActivite(QWidget *parent = nullptr);
    ~TFrmFraisActivite() override;

    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    void ChargerActivites();
    void CreerFrais();

    void btnFiltreClick();
    void mnuATraiterClick();
    void mnuDejaTraiteClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();

    // The activity of a row; 0 outside the list.
    int ActiviteDeLigne(int row) const;
    bool LigneFacturee(int row) const; // shows the billed picture

    QTreeWidget *tgDossiers;
    QPushButton *btnFiltre;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    QPushButton *btnSMS;
    QMenu *popMenuFiltre;
    QAction *mnuATraiter;
    QAction *mnuDejaTraite;
    QLabel *lblLegende;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void tgDossiersCheckClick(QTreeWidgetItem *item, int column);
    void CocheTout(bool coche);
    void ImprimeDocuments(int fraisId, const QList<int> &eleves);

    TEcole *m_ecole = nullptr;
    bool m_remplissage = false;
};

// Docks the window from the "Activité" tab and gives it the year.
void DockeFraisActivite(TFrmMain &main);
// The tab's command "btnFraisActivite", shown while activities are on
// (PRJ_ACTIVI).
void InstallFraisActiviteCommand();
