#pragma once

#include <QString>

class QWidget;

// A control that a rule keeps from input looks so and says why: edits turn
// read-only in the button-face colour, other controls are disabled, and the
// reason becomes the tooltip. Opened again, the control gets back its own
// colour and tooltip. Nothing typed into a locked control is ever dropped,
// because nothing can be typed.
void VerrouilleSaisie(QWidget *controle, bool verrouille, const QString &raison);
bool EstSaisieVerrouillee(const QWidget *controle);

// The reasons, one text each for the windows of the pupils.
QString RaisonSansDroitModification();
QString RaisonAnneePassee();
QString RaisonDonneesInscription();
// The class, grid, sub-class and site of the current studies.
QString RaisonChangementClasse();
// The pupil's name, birth place and national number in the record window.
QString RaisonIdentite();
