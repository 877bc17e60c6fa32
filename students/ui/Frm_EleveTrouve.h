#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
struct TEleveTrouve;

// "Is it this pupil?": shown when a national number typed in the enrolment
// belongs to a pupil already known. Result 1: the same pupil, 2: not him.
class TFrmEleveTrouve : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmEleveTrouve(QWidget *parent = nullptr);

    void ShowEleveTrouve(const TEleveTrouve &eleve);

    QLabel *lblNom = nullptr;
    QLabel *lblPrenom = nullptr;
    QLabel *lblDateNaissance = nullptr;
    QLabel *lblLieuNaissance = nullptr;
    QLabel *lblPaysNaissance = nullptr;
    QLabel *lblAnnee = nullptr;
    QLabel *lblClasse = nullptr;
    QLabel *lblOption = nullptr;
    QPushButton *btnEnvoi = nullptr;
    QPushButton *btnAnnuler = nullptr;
};
