#pragma once

// The preview of the fee letters (fees/LettresFrais.h) with the fee
// letter templates of the account's documents: TestResponsable with the
// transfer order, DocFraisSansVirement without.

#include "fees/LettresFrais.h"

#include <QList>

class TEcole;
class TEleve;

// The report-wide context of today's letters: the school's header and
// transfer settings read once, the year given.
TContexteLettres ContexteLettresDuJour(TEcole *ecole);

// Builds the letters for the pupils in order and previews them; a refusal,
// an empty list or an amount that is no number is shown instead. False
// when nothing was previewed.
bool AfficheLettresFrais(const TEtatLettresFrais &etat, const QList<TEleve *> &eleves, TEcole *ecole);
