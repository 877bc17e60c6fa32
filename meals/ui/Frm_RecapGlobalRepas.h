#pragma once

#include <QWidget>

class QDateEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;

// "Statistique Globale des repas": for a period of the displayed year, the
// meals eaten by each kind of eater and the money in and out of the meal
// accounts (meals/RecapsRepas.h), the checked rows printed at 6026. It
// follows 6039 to the new year and never keeps the one released.
class TFrmRecapGlobalRepas : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecapGlobalRepas(QWidget *parent = nullptr);

    // Both dates today; keeps the year.
    void Initialise(TEcole *ecole);
    void BuildRecap();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    // The checked rows to the report "Récapitulatif repas".
    void Imprime();

    QDateEdit *dtpDebut;
    QDateEdit *dtpFin;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    QTreeWidget *tvGlobal;

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void tvGlobalCheckClick(QTreeWidgetItem *item, int column);

    TEcole *m_ecole = nullptr;
    bool m_propagation = false;
};

// The meals tab's command, docking the window.
void InstallRecapGlobalRepasCommand();
