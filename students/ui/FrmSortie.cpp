/*
 * Asks for the day a pupil leaves and holds the dialog open until the answer is acceptable.
 * Initialise comes first: it gives the school year and decides whether leaving is optional. The
 * buttons, Escape and the close box all end in done, which reads Confirmer to choose between
 * asking for a yes and blocking any exit without a date.
 */
#include "students/ui/FrmSortie.h"

#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

TFrmSortieEleve::TFrmSortieEleve(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSortieEleve"));
    setWindowTitle(QStringLiteral("Sortie d'un élève"));
    auto *grille = new QGridLayout(this);
    grille->addWidget(new QLabel(QStringLiteral("Veuillez indiquer la date de départ de :"), this), 0, 0, 1,
                      2);
    grille->addWidget(new QLabel(QStringLiteral("Nom de l'élève :"), this), 1, 0);
    lblNom = new QLabel(this);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    grille->addWidget(lblNom, 1, 1);
    grille->addWidget(new QLabel(QStringLiteral("Classe:"), this), 2, 0);
    lblClasse = new QLabel(this);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    grille->addWidget(lblClasse, 2, 1);
    grille->addWidget(new QLabel(QStringLiteral("Date de Sortie:"), this), 3, 0);
    dtpDateSortie = new QDateEdit(this);
    dtpDateSortie->setObjectName(QStringLiteral("dtpDateSortie"));
    dtpDateSortie->setCalendarPopup(true);
    dtpDateSortie->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    grille->addWidget(dtpDateSortie, 3, 1);
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral(" Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    boutons->addStretch(1);
    grille->addLayout(boutons, 4, 0, 1, 2);
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSortieEleve::Initialise(TEcole *ecole, bool confirmer, const QString &classe, const QString &prenom,
                                 const QString &nom)
{
    // The pointer is kept, not owned, and must not be null: done would then refuse any date, and
    // with confirmer false nothing else closes the dialog.
    Ecole = ecole;
    Confirmer = confirmer;
    lblNom->setText(nom + QLatin1Char(' ') + prenom);
    lblClasse->setText(classe);
    // The layout centres "Valider" alone once "Annuler" is hidden.
    btnAnnuler->setVisible(confirmer);
}

void TFrmSortieEleve::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Today is proposed at a real opening only. A restore from the minimised state is spontaneous
    // and must not replace the date being entered.
    if (!event->spontaneous())
        dtpDateSortie->setDate(Clock::Today().ToDate());
}

void TFrmSortieEleve::done(int result)
{
    if (result == QDialog::Accepted) {
        // The year is checked before the confirmation, so the user is never asked to confirm a
        // date that would be refused afterwards.
        if (!Ecole || !Ecole->IsDateDansAnnee(TDateTime::FromDate(dtpDateSortie->date()))) {
            ShowWarning(
                QStringLiteral("La date de sortie est en dehors des limites de l'année scolaire en cours"));
            return;
        }
        // A "no" returns to the open dialog with the date intact; it does not cancel the exit.
        if (Confirmer &&
            !AskConfirmation(QStringLiteral(
                "Confirmez-vous la sortie définitive de\r\nl'élève du sein de l'établissement ?")))
            return;
    } else if (!Confirmer) {
        // Without "Annuler" there is no leaving without a date, Escape and
        // the close box included.
        return;
    }
    // Reached by an accepted date, or by a cancel when Confirmer is true.
    QDialog::done(result);
}
