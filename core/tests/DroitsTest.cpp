/*
 * Checks who may write what. PeutEcrire() judges a user passed to it, while ExigeDroit() judges
 * CurrentUser and throws when the write is refused. The main test crosses sample users with sample
 * writes and compares each answer with RefuseAttendu().
 */
#include "core/Droits.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"

#include <gtest/gtest.h>

TEST(Droits, ModuleBitsFollowTheModuleList)
{
    // The constants are positions in ModulesDroits, not masks, so inserting or moving a name in
    // that list would shift the rights of the modules after it. A missing name gives -1 and fails
    // too.
    const struct
    {
        int bit;
        const char *module;
    } cas[] = {{ModuleDroit::Signaletique, "Signalétique"}, {ModuleDroit::Etablissement, "Etablissement"},
               {ModuleDroit::Direction, "Direction"},       {ModuleDroit::FraisScolaire, "Frais Scolaire"},
               {ModuleDroit::Repas, "Repas"},               {ModuleDroit::Personnel, "Personnel"},
               {ModuleDroit::Garderie, "Garderie"}};
    for (const auto &c : cas)
        EXPECT_EQ(ModulesDroits.indexOf(QString::fromUtf8(c.module)), c.bit) << c.module;
}

TEST(Droits, EachUserIsRefusedWhatHeLacks)
{
    // droit is what the write asks for, besoin the rights whose absence must refuse it. They are
    // paired by hand, so a new write needs both.
    const struct
    {
        const char *nom;
        TDroitEcriture droit;
        TBesoinEcriture besoin;
    } ecritures[] = {
        {"fiche", {}, {}},
        {"personnel", {.Module = ModuleDroit::Personnel}, {.module = true}},
        {"paiement des repas",
         {.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas},
         {.argent = true, .module = true}},
        {"frais", {.Module = ModuleDroit::FraisScolaire, .Compte = TCompteDroit::Frais}, {.argent = true, .module = true}},
        {"garderie", {.Compte = TCompteDroit::Garderie}, {.argent = true}},
    };
    // The past-year user writes a year shown read-only, which no write accepts.
    for (const TUtilisateurDroits &u : UtilisateursDroits())
        for (const auto &e : ecritures) {
            TDroitEcriture droit = e.droit;
            // Only the user lacking the past-year right writes to a past year; for the others this
            // stays false, so a refusal comes from the right they lack.
            droit.AnneePassee = u.manque == TManqueDroit::AnneePassee;
            TBesoinEcriture besoin = e.besoin;
            besoin.anneePassee = true;
            EXPECT_EQ(PeutEcrire(u.user, droit), !RefuseAttendu(u.manque, besoin)) << u.nom << " / " << e.nom;
        }
}

// One account role does not open the others.
TEST(Droits, AnAccountRoleOpensOnlyItsAccount)
{
    // Starting from every right leaves the account roles as the only possible reason for a
    // refusal.
    TUser u = UtilisateurTousDroits();
    u.CompteFraisUtilisateur = u.CompteGarderieUtilisateur = false;
    EXPECT_TRUE(PeutEcrire(u, {.Compte = TCompteDroit::Repas}));
    EXPECT_FALSE(PeutEcrire(u, {.Compte = TCompteDroit::Frais}));
    EXPECT_FALSE(PeutEcrire(u, {.Compte = TCompteDroit::Garderie}));
}

// The demo builder, the server tasks and the upgrade open no session.
TEST(Droits, WithoutSessionTheProgramWrites)
{
    TUser personne;
    EXPECT_TRUE(PeutEcrire(personne, {.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas, .AnneePassee = true}));
    // The same user without rights is now refused even a write that names no module or account.
    personne.SessionOuverte = true;
    EXPECT_FALSE(PeutEcrire(personne, {}));
}

TEST(Droits, RefusalRaisesTheMessage)
{
    TUser lecture = UtilisateurTousDroits();
    lecture.DroitModification = false;
    SessionDroits session(lecture);
    try {
        // Without arguments no module or account is asked for, so the refusal comes from
        // DroitModification alone.
        ExigeDroit();
        FAIL() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_NE(dynamic_cast<const EDroitRefuse *>(&e), nullptr);
        EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
    }
    // Replaces the read-only user, and the next call follows the change at once.
    CurrentUser = UtilisateurTousDroits();
    EXPECT_NO_THROW(ExigeDroit({.Module = ModuleDroit::Personnel}));
}
