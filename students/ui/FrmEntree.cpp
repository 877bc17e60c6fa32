/*
 * Shows a pupil's name, class and grid, asks for one date, and closes on OK only when that date
 * passes the checks. Initialise must run before the dialog is used, because it supplies the school
 * year and the earlier date that done compares with. Each opening then proposes today's date. The
 * button calls QDialog::accept, which ends in the overridden done, so validation sits in one place
 * whatever triggers the acceptance.
 */
#include "students/ui/FrmEntree.h"

#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

TFrmEntreeEleve::TFrmEntreeEleve(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEntreeEleve"));
    setWindowTitle(QStringLiteral("Modification des informations d'études"));
    auto *grille = new QGridLayout(this);
    lblMotif = new QLabel(QStringLiteral("Veuillez indiquer la date d'entrée dans la classe:"), this);
    lblMotif->setObjectName(QStringLiteral("lblMotif"));
    grille->addWidget(lblMotif, 0, 0, 1, 3);
    // Builds one caption and value row and returns the value label, so the caller can keep it in a
    // member for Initialise to fill. The caption is decoded as UTF-8 because it holds accented
    // letters.
    auto ligne = [this, grille](int rang, const char *libelle, const char *nom) {
        grille->addWidget(new QLabel(QString::fromUtf8(libelle), this), rang, 0);
        auto *valeur = new QLabel(this);
        valeur->setObjectName(QString::fromLatin1(nom));
        grille->addWidget(valeur, rang, 1);
        return valeur;
    };
    lblNom = ligne(1, "Nom de l'élève :", "lblNom");
    lblClasse = ligne(2, "Classe:", "lblClasse");
    lblGrille = ligne(3, "Grille:", "lblGrille");
    lblLibelleGrille = new QLabel(this);
    lblLibelleGrille->setObjectName(QStringLiteral("lblLibelleGrille"));
    grille->addWidget(lblLibelleGrille, 3, 2);
    grille->addWidget(new QLabel(QStringLiteral("Date d'entrée:"), this), 4, 0);
    dtpDateEntree = new QDateEdit(this);
    dtpDateEntree->setObjectName(QStringLiteral("dtpDateEntree"));
    dtpDateEntree->setCalendarPopup(true);
    dtpDateEntree->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    grille->addWidget(dtpDateEntree, 4, 1);
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(btnValider);
    boutons->addStretch(1);
    grille->addLayout(boutons, 5, 0, 1, 3);
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
}

void TFrmEntreeEleve::Initialise(TEcole *ecole, int motif, TDateTime dateAvant, const QString &libelleGrille,
                                 const QString &grille, const QString &classe, const QString &prenom,
                                 const QString &nom)
{
    // Only the pointer is kept, so the school year must outlive the dialog's use. Left null, it
    // makes done refuse any date.
    Ecole = ecole;
    DateAvant = dateAvant;
    lblNom->setText(nom + QLatin1Char(' ') + prenom);
    lblClasse->setText(classe);
    lblGrille->setText(grille);
    lblLibelleGrille->setText(libelleGrille);
    switch (motif) {
    case 1:
        lblMotif->setText(QStringLiteral("Veuillez indiquer la date du changement de classe:"));
        break;
    case 2:
        lblMotif->setText(QStringLiteral("Veuillez indiquer la date du changement de sous classe:"));
        break;
    case 3:
        lblMotif->setText(QStringLiteral("Veuillez indiquer la date du changement de grille:"));
        break;
    case 4:
        lblMotif->setText(
            QStringLiteral("Veuillez indiquer la date d'intégration officielle dans la classe"));
        break;
    default:
        break;
    }
}

void TFrmEntreeEleve::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the date already picked; a date set before the dialog opens is
    // overwritten here.
    if (!event->spontaneous())
        dtpDateEntree->setDate(Clock::Today().ToDate());
}

void TFrmEntreeEleve::done(int result)
{
    // Only acceptance is checked. Escape and the close box arrive with Rejected and go straight to
    // the base class.
    if (result == QDialog::Accepted) {
        const QDate date = dtpDateEntree->date();
        if (!Ecole || !Ecole->IsDateDansAnnee(TDateTime::FromDate(date))) {
            // The exit dialog's text: the windows that call this one look for it.
            ShowWarning(
                QStringLiteral("La date de sortie est en dehors des limites de l'année scolaire en cours"));
            // Returning without calling QDialog::done keeps the dialog open for another try.
            return;
        }
        // A zero DateAvant means there is nothing to compare with. Otherwise the same day is
        // refused too: with 10/10/2023 as the earlier date, 10/10/2023 fails and 11/10/2023
        // passes.
        if (!DateAvant.IsZero() && date <= DateAvant.ToDate()) {
            ShowWarning(QStringLiteral("L'élève était inscrit dans la classe précédente à la date du ") +
                        FormatDateShort(DateAvant) + QStringLiteral(".") + QStringLiteral("\r\n") +
                        QStringLiteral(
                            "La date d'entrée dans la nouvelle classe doit être postérieure à cette date."));
            return;
        }
    }
    QDialog::done(result);
}
