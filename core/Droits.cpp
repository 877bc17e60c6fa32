/*
 * Decides whether a user may write by running the request through an ordered chain of tests;
 * ExigeDroit turns a refusal for CurrentUser into an exception.
 */
#include "core/Droits.h"

#include "core/GlobalRecords.h"

const QString kRefusDroit = QStringLiteral("Vous n'êtes pas autorisé à faire cette action.");

namespace {
bool CompteAutorise(const TUser &user, TCompteDroit compte)
{
    switch (compte) {
    case TCompteDroit::Aucun:
        return true;
    case TCompteDroit::Frais:
        return user.CompteFraisUtilisateur;
    case TCompteDroit::Repas:
        return user.CompteRepasUtilisateur;
    case TCompteDroit::Garderie:
        return user.CompteGarderieUtilisateur;
    }
    return false;
}
} // namespace

bool PeutEcrire(const TUser &user, const TDroitEcriture &droit)
{
    if (!user.SessionOuverte)
        return true;
    // Must come before the change-right test, because a teacher writing his own data passes
    // without that right; a past year still refuses him.
    if (droit.Professeur > 0 && user.ProfesseurId == droit.Professeur)
        return !droit.AnneePassee;
    if (!user.DroitModification || droit.AnneePassee)
        return false;
    if (droit.Module >= 0 && !((user.Autorisation >> droit.Module) & 1))
        return false;
    if (droit.Administrateur) {
        // Bits 1 to 14: (1 << 15) - 1 is 0x7FFF, and clearing bit 0 leaves 0x7FFE, so Signaletique
        // is not required.
        const qint64 tous = ((qint64(1) << (ModuleDroit::Activite + 1)) - 1) & ~qint64(1);
        if ((user.Autorisation & tous) != tous)
            return false;
    }
    if (droit.Compte != TCompteDroit::Aucun && (!user.DroitFinance || !CompteAutorise(user, droit.Compte)))
        return false;
    return true;
}

bool PeutEcrire(const TDroitEcriture &droit)
{
    return PeutEcrire(CurrentUser, droit);
}

void ExigeDroit(const TDroitEcriture &droit)
{
    if (!PeutEcrire(droit))
        throw EDroitRefuse();
}
