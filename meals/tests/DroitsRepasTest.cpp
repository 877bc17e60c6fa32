// Meal money is written only by a user with the change right, the finance
// right, the meal account's role and the meals module; nothing else changes.

#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "fees/Class_FraisEleve.h"
#include "fees/Class_Paiements.h"
#include "fees/FeesSchema.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasServices.h"
#include "meals/tests/MealsCatalogueFixture.h"

#include <functional>

namespace {

constexpr int kEleveDroits = 4242;

struct DroitsRepasSchema
{
    // Bases are constructed in the order they are listed, so the schemas are registered before
    // MealsCatalogueDb's constructor runs. Moving this base after it would reverse that.
    DroitsRepasSchema()
    {
        RegisterFeesSchema();
        RegisterMealsSchema();
    }
};

// The meal and fee tables, no school; a meal type.
class DroitsRepasDb : private DroitsRepasSchema, public MealsCatalogueDb
{
protected:
    DroitsRepasDb()
    {
        // Saved here so that the test can pass repas->Id to the writes.
        repas = NewType(types, "Repas", kTypeRepasRepas, 350);
        EXPECT_TRUE(types.Save());
    }

    TTypesRepas types;
    TTypeRepas *repas = nullptr;
};

// One way of writing money, with the rights it needs. A permitted call to ecrit must add exactly
// one row to what compte counts; compte ends at "ELEVE_ID = " because the pupil's number is
// appended to it.
struct TCheminArgent
{
    const char *nom;
    TBesoinEcriture besoin;
    std::function<void(int n, int typeId)> ecrit;
    const char *compte; // the rows the write adds
};

} // namespace

TEST_F(DroitsRepasDb, MoneyIsRefusedToWhomLacksARight)
{
    const QString eleve = QString::number(kEleveDroits);
    const TCheminArgent chemins[] = {
        {"paiement du mois",
         {.argent = true, .module = true},
         [](int n, int) {
             // The modulo keeps the month within 1 to 12: n = 11 gives 12, n = 12 gives 1.
             TPaiements paiements(kMealsAnnee);
             paiements.PayeMois(kEleveDroits, 1 + n % 12, Cents(350));
         },
         "SELECT COUNT(*) FROM PAIEMENTS WHERE ELEVE_ID = "},
        {"ligne de repas",
         {.argent = true, .module = true},
         [](int n, int typeId) {
             TRepasEleves lignes(kMealsAnnee, false);
             auto *r = new TRepasEleve;
             r->ELEVE_ID = kEleveDroits;
             r->REPAS_TYPE_ID = typeId;
             r->DATE_REPAS = kMealsJour + n;
             lignes.Add(r);
             lignes.Save();
         },
         "SELECT COUNT(*) FROM REPAS_ELEVE WHERE ELEVE_ID = "},
        {"présence au repas",
         {.argent = true, .module = true},
         [](int n, int) {
             // The period ends 60 days after kMealsJour, while n also counts the attempts of the
             // earlier paths. Adding users or paths before this one moves the dates towards that
             // end.
             TPresencesRepas presences(nullptr, kMealsJour, kMealsJour + 60);
             presences.AjoutePresence(kEleveDroits, kMealsJour + n, kTypeRepasRepas);
         },
         "SELECT COUNT(*) FROM PRESENCES_REPAS WHERE ELEVE_ID = "},
        {"montant libre",
         {.argent = true},
         [](int n, int) {
             TAllFraisEleve frais(kEleveDroits, kMealsAnnee, nullptr);
             auto *f = new TFraisEleve;
             f->REMARQUE = QStringLiteral("Excursion %1").arg(n);
             f->MONTANT_DU = Cents(500);
             frais.Add(f);
             frais.Save();
         },
         "SELECT COUNT(*) FROM FRAIS_ELEVE_OLD WHERE ELEVE_ID = "},
    };
    // Shared by all paths and raised before each attempt, refused ones included, so no two
    // attempts get the same number.
    int n = 0;
    for (const TCheminArgent &c : chemins)
        for (const TUtilisateurDroits &u : UtilisateursDroits()) {
            // Counted afresh for each user, since rows written by earlier permitted users are
            // still there.
            const int avant = Int(QString::fromLatin1(c.compte) + eleve);
            const bool refuse = RefuseAttendu(u.manque, c.besoin);
            // Lives until the end of the iteration, so the write and the count after it both run
            // under this user.
            SessionDroits session(u.user);
            if (refuse) {
                // Caught by hand so the message can be checked too; a missing exception is
                // recorded without stopping the loop.
                try {
                    c.ecrit(++n, repas->Id);
                    ADD_FAILURE() << c.nom << " / " << u.nom << ": written";
                } catch (const EDroitRefuse &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                // The exception alone would not show that nothing was stored before it was thrown.
                EXPECT_EQ(Int(QString::fromLatin1(c.compte) + eleve), avant) << c.nom << " / " << u.nom;
            } else {
                EXPECT_NO_THROW(c.ecrit(++n, repas->Id)) << c.nom << " / " << u.nom;
                // Exactly one more row: a count of 2 must become 3, so a silent no-op or a double
                // write fails.
                EXPECT_EQ(Int(QString::fromLatin1(c.compte) + eleve), avant + 1) << c.nom << " / " << u.nom;
            }
        }
}
