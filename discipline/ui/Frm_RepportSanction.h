#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;

// "Repport d'une Sanction": the new day and times of a sanction's next entry.
class TFrmRepportSanction : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmRepportSanction(QWidget *parent = nullptr);
    void SetDates(TDateTime date, TDateTime debut, TDateTime fin);
    TDateTime DateRepport() const;
    // 0 when empty or not a time.
    TDateTime HeureDebut() const;
    TDateTime HeureFin() const;
    // Leaving a time edit: completes the minutes and refuses a bad time.
    bool ValideHeure(QLineEdit *edit);

    QDateEdit *dtDateRepportSanction;
    QLineEdit *MaskEdit1;
    QLineEdit *MaskEdit2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

protected:
    void showEvent(QShowEvent *event) override;
};
