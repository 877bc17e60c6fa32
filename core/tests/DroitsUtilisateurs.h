/*
 * Gives rights tests a table of users and the answer to expect for each. A test loops over
 * UtilisateursDroits, makes each entry's user the CurrentUser through a SessionDroits, tries its
 * write and compares the outcome with RefuseAttendu, to which it describes the write as a
 * TBesoinEcriture. CurrentUser is the shared state, so sessions must end in the reverse order of
 * their start.
 */
#pragma once

// The users of the rights tests, each lacking one thing, and the logged-in
// user put back at the end of a case.

#include "core/Droits.h"
#include "core/GlobalRecords.h"

#include <QList>

enum class TManqueDroit { Rien, Modification, Finance, Compte, Module, AnneePassee };

struct TUtilisateurDroits
{
    const char *nom;
    TManqueDroit manque;
    TUser user;
};

inline TUser UtilisateurTousDroits()
{
    TUser u;
    u.NomUtilisateur = QStringLiteral("DROITS");
    u.SessionOuverte = true;
    u.DroitModification = true;
    u.DroitFinance = true;
    u.CompteFraisUtilisateur = u.CompteRepasUtilisateur = u.CompteGarderieUtilisateur = true;
    // Sets bits 0 to 14, (1 << 15) - 1 = 32767.
    u.Autorisation = (qint64(1) << 15) - 1;
    return u;
}

inline QList<TUtilisateurDroits> UtilisateursDroits()
{
    TUser lecture = UtilisateurTousDroits();
    lecture.DroitModification = false;
    TUser sansFinance = UtilisateurTousDroits();
    sansFinance.DroitFinance = false;
    TUser sansCompte = UtilisateurTousDroits();
    sansCompte.CompteFraisUtilisateur = sansCompte.CompteRepasUtilisateur = sansCompte.CompteGarderieUtilisateur =
        false;
    TUser sansModule = UtilisateurTousDroits();
    sansModule.Autorisation = 0;
    // The past-year entry carries the same full rights as the last one: its refusal has to come
    // from the year, not from the user.
    return {{"sans droit de modification", TManqueDroit::Modification, lecture},
            {"sans droit financier", TManqueDroit::Finance, sansFinance},
            {"sans le compte du module", TManqueDroit::Compte, sansCompte},
            {"sans le module", TManqueDroit::Module, sansModule},
            {"année passée", TManqueDroit::AnneePassee, UtilisateurTousDroits()},
            {"tous les droits", TManqueDroit::Rien, UtilisateurTousDroits()}};
}

// What a write path needs beyond the change right.
struct TBesoinEcriture
{
    bool argent = false;
    bool module = false;
    bool anneePassee = false; // refused in a year shown read-only
};

inline bool RefuseAttendu(TManqueDroit manque, const TBesoinEcriture &besoin)
{
    switch (manque) {
    case TManqueDroit::Rien:
        return false;
    case TManqueDroit::Modification:
        return true;
    case TManqueDroit::Finance:
    case TManqueDroit::Compte:
        // Money needs both the finance right and the account, so lacking either one refuses.
        return besoin.argent;
    case TManqueDroit::Module:
        return besoin.module;
    case TManqueDroit::AnneePassee:
        return besoin.anneePassee;
    }
    // Reached only by a value outside the enum, which counts as refused.
    return true;
}

class SessionDroits
{
public:
    // The initializer copies the old user before the body overwrites it.
    explicit SessionDroits(const TUser &user) : m_avant(CurrentUser) { CurrentUser = user; }
    ~SessionDroits() { CurrentUser = m_avant; }
    SessionDroits(const SessionDroits &) = delete;
    SessionDroits &operator=(const SessionDroits &) = delete;

private:
    TUser m_avant;
};
