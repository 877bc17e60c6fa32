#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TEcole;
class TProfesseur;

// Asks the name and teacher of a new class group, or a new teacher for an
// existing group; the caller reads NomGroupe and Professeur after Valider.
class TFrmNouveauGroupe : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmNouveauGroupe(QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *edNomGroupe;
    QLabel *Label3;
    QComboBox *cmbProfs;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

    bool Modification = false;
    QString NomGroupe;
    TProfesseur *Professeur = nullptr; // not owned

    // Lists the year's teachers still active after an empty entry (no
    // teacher); when changing a group's teacher, the name is locked and the
    // current teacher selected, if still listed.
    void Initialise(TEcole *ecole, TProfesseur *professeur, bool modification);

public Q_SLOTS:
    void FormShow();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;
};
