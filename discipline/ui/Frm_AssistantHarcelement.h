#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// "Rédaction d'un signalement": the empty report-writing form of the
// harassment manager. It shows the steps and the first fields; nothing is
// kept, so only "Annuler" acts (it closes the form).
class TFrmAssistantHarcelement : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAssistantHarcelement(QWidget *parent = nullptr);

    QComboBox *cmbStatutDeclarant;
    QComboBox *cmbTypeDeclarant;
    QLineEdit *edtNomPrenom;
    QPushButton *btnPrecedent;
    QPushButton *btnSuivant;
    QPushButton *btnAnnuler;
    QPushButton *btnValider;
};
