#pragma once

#include <QString>
#include <QStringList>

class TEcole;
class TEleve;

// What the report card offers the libraries that cannot see it; app/ installs
// these into their hooks.

// The duplicate merge's copy of the source pupil's current card onto the
// destination's: nothing when the source has no model or no card; the
// refusal message when the two cards are of different class definitions.
// Every grade goes through the destination's setters before anything is
// saved, so a refused value (or a destination with fewer periods or lines)
// raises and writes nothing of the card; the cards of both pupils are then
// released. Runs in the caller's transaction.
void CopyBulletin(TEcole &ecole, int sourceId, int destinationId);

QString MessageBulletinsDifferents();

// The subject labels of the pupil's current card whose annual percentage lies
// strictly between the bounds (TBulletinEleve::ListeMatieresEntre), in the
// card's order. Raises when the pupil has no card; the card stays cached.
QStringList LibellesMatieresEntre(TEleve &eleve, double borneInf, double borneSup);
