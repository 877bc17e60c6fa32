#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>
#include <QString>

class QDateEdit;
class QLabel;
class QPushButton;
class TEcole;

// Asks the date of a change of class, sub-class or grid, or of an official
// integration. Stores nothing: the caller reads dtpDateEntree after OK.
class TFrmEntreeEleve : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmEntreeEleve(QWidget *parent = nullptr);

    // motif: 1 class, 2 sub-class, 3 grid, 4 official integration; any
    // other value keeps the general prompt.
    void Initialise(TEcole *ecole, int motif, TDateTime dateAvant, const QString &libelleGrille,
                    const QString &grille, const QString &classe, const QString &prenom, const QString &nom);

    TEcole *Ecole = nullptr;
    TDateTime DateAvant;

    QLabel *lblMotif;
    QLabel *lblNom;
    QLabel *lblClasse;
    QLabel *lblGrille;
    QLabel *lblLibelleGrille;
    QDateEdit *dtpDateEntree;
    QPushButton *btnValider;

    // OK needs a date of the year strictly after the previous entry date.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
};
