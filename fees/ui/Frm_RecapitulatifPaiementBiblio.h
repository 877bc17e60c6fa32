#pragma once

#include <QWidget>

class QLabel;
class QTabWidget;
class QTreeWidget;
class TEcole;

// "Récapitulatif des paiements": the pupils who have not paid the library
// fee, with their payment remark; 6026 prints the list at once, 6039
// builds it again for the new year.
class TFrmRecapitulatifPaiementBiblio : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecapitulatifPaiementBiblio(QWidget *parent = nullptr);

    void Init(TEcole *ecole);
    // Builds the list again from an empty one.
    void FormActivate();
    void ImprimeListe();

    QLabel *lblRecapImpaye;
    QTabWidget *pageRecap;
    QTreeWidget *LstImpaye;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    TEcole *m_ecole = nullptr;
};
