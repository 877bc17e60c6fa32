#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The confirmation asked before the platform's year is closed: Valider
// answers only with the box ticked, by mouse or by keyboard alike.
class TFrmChangeAnneeLMV : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmChangeAnneeLMV(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *Label3;
    QLabel *Label2;
    QCheckBox *cbValider;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    // Every way to OK passes here: Enter on the default button, Space, click.
    void accept() override;
};
