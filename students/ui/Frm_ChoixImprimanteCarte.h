#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QPushButton;

// "Impression de la carte d'étudiant": the printer a student card goes to.
// The school's card printer (its name contains the deployment setting
// "Deploiement/ImprimanteCartes", "Evolis" by default) is proposed first,
// else the default printer. OK (1) makes the chosen one the printer of the
// card; Cancel (2) prints nothing.
class TFrmChoixImprimanteCarte : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmChoixImprimanteCarte(QWidget *parent = nullptr);

    QComboBox *cmbImprimantes;
    QPushButton *PNGButton1; // "Imprimer la carte"
    QPushButton *PNGButton2; // "Annuler impression"

    // The printer chosen (valid after OK).
    QString ImprimanteChoisie() const;
};

// The printers of the system and the default one; tests replace them.
struct TListeImprimantes
{
    QStringList Noms;
    QString ParDefaut;
};
std::function<TListeImprimantes()> &SourceImprimantes();
// The card printer last chosen in the dialog; empty while none was.
QString ImprimanteCarteCourante();
