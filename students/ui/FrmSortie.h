#pragma once

#include <QDialog>
#include <QString>

class QDateEdit;
class QLabel;
class QPushButton;
class TEcole;

// Asks the exit date of a pupil leaving the school. Stores nothing: the
// caller reads dtpDateSortie once the dialog closed with OK.
class TFrmSortieEleve : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmSortieEleve(QWidget *parent = nullptr);

    // Without confirmation there is no way out but a date of the year: the
    // "Annuler" button is hidden.
    void Initialise(TEcole *ecole, bool confirmer, const QString &classe, const QString &prenom,
                    const QString &nom);

    TEcole *Ecole = nullptr;
    bool Confirmer = false;

    QLabel *lblNom;
    QLabel *lblClasse;
    QDateEdit *dtpDateSortie;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

    // OK needs a date of the year and, with confirmation, a yes.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
};
