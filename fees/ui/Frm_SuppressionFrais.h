#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;

// "Que voulez-vous faire des paiements ?" when a fee with payments is
// deleted from a pupil's account: refund them or keep them. Valider without
// a choice is refused and the dialog stays open.
class TFrmSuppressionFrais : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmSuppressionFrais(QWidget *parent = nullptr);

    QRadioButton *rbRembourser;
    QRadioButton *rbConserver;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void accept() override;
};
