#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The stronger confirmation: the user must tick a sentence before Valider answers yes.
class TFrmConfirmationCheck : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmConfirmationCheck(QWidget *parent = nullptr);

    QLabel *lblInfo;
    QLabel *Image1;
    QLabel *Label3;
    QCheckBox *cbValider;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void btnValiderClick();
};
