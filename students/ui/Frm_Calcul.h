#pragma once

#include <QWidget>

class QLabel;
class QTableWidget;
class TEcole;
class TWizardPages;

// The CEFA head count of the year's present pupils by sex and age bracket.
class TFrmCalcul : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmCalcul(QWidget *parent = nullptr);

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }

    TWizardPages *wzCalcul;
    QLabel *lblRemarque;
    QTableWidget *grdCalcul; // 4 columns, 6 rows

    // Counts the year and writes the grid.
    void Calcule();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TEcole *m_ecole = nullptr;
};
