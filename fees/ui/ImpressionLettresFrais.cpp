/*
 * Gathers the day's context for the fee letters, has them built and passes the result to the
 * common account preview.
 */
#include "fees/ui/ImpressionLettresFrais.h"

#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "fees/ui/ImpressionCompte.h"

TContexteLettres ContexteLettresDuJour(TEcole *ecole)
{
    TContexteLettres c;
    c.Ecole = ecole;
    c.Entete = LitEnteteDocuments();
    c.Aujourdhui = Clock::Today();
    return c;
}

bool AfficheLettresFrais(const TEtatLettresFrais &etat, const QList<TEleve *> &eleves, TEcole *ecole)
{
    TDocumentCompte document;
    try {
        // Only the building is guarded; an exception from the preview below would reach the
        // caller.
        document = PrintLetters(etat, eleves, ContexteLettresDuJour(ecole));
    } catch (const EConvertError &e) {
        // The amount cannot fill the transfer order: nothing prints.
        ShowWarning(e.Message());
        return false;
    }
    return AfficheDocumentCompte(document);
}
