/*
 * Turns the version check's refusal text into a yes or no, warning the user on refusal.
 */
#include "meals/ui/VersionRepas.h"

#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "meals/CompteRepas.h"

bool VersionModuleRepasAcceptee()
{
    const QString refus = VerifieVersionModuleRepas(GetVersionApplication());
    if (refus.isEmpty())
        return true;
    ShowWarning(refus);
    return false;
}
