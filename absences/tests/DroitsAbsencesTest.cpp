// The absences' writers ask for the change right and the absences module;
// a user lacking either writes nothing.

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "absences/Class_AbsencesMidi.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class DroitsAbsences : public ::testing::Test
{
protected:
    // The schema is registered before the data module is built, so that the absences tables are
    // known when the test database is set up.
    DroitsAbsences()
    {
        RegisterAbsencesSchema();
        env = std::make_unique<TestDataModule>();
    }
    std::unique_ptr<TestDataModule> env;
};

struct TCheminAbsence
{
    const char *nom;
    // The number differs at each call, so two successful writes never store the same value.
    std::function<void(int n)> ecrit;
    const char *lit; // a value the write changes
};

} // namespace

TEST_F(DroitsAbsences, EachWriterAsksForTheAbsencesModule)
{
    const TCheminAbsence chemins[] = {
        {"modèle de justificatif ajouté",
         [](int n) {
             TModeleJustificatifs modeles;
             auto *m = new TModeleJustificatif;
             m->Libelle = QStringLiteral("Motif %1").arg(n);
             m->Code = QStringLiteral("Z");
             modeles.Add(m);
             modeles.Save();
         },
         "SELECT COUNT(*) FROM TYPE_JUSTIF"},
        {"modèle de justificatif renommé",
         [](int n) {
             TModeleJustificatifs modeles;
             // Needs at least one model, and the path above, which adds some, runs first. The
             // check reads the row with the lowest id, so item 0 must be that row.
             TModeleJustificatif *m = modeles.GetItem(0);
             m->Libelle = QStringLiteral("Renommé %1").arg(n);
             modeles.Add(m);
             modeles.Save();
         },
         "SELECT LIBELLE FROM TYPE_JUSTIF WHERE TYPE_JUSTIF_ID = (SELECT MIN(TYPE_JUSTIF_ID) FROM "
         "TYPE_JUSTIF)"},
        {"présence du temps de midi",
         [](int n) { TAbsencesMidi().AjouteAbsence(700 + n, TDateTime::EncodeDate(2025, 1, 15)); },
         "SELECT COUNT(*) FROM ABSENCES_MIDI"},
    };
    // Runs on through both loops and also counts refused tries. Restarting it for each user would
    // write "Renommé 1" over "Renommé 1", and the check for a changed value would fail.
    int n = 0;
    for (const TCheminAbsence &c : chemins)
        for (const TUtilisateurDroits &u : UtilisateursDroits()) {
            SCOPED_TRACE(std::string(c.nom) + " / " + u.nom);
            const QString lit = QLatin1String(c.lit);
            // Read before the user's session opens, as the reference for both outcomes.
            const QString avant = FirstValue(lit).toString();
            SessionDroits session(u.user);
            if (RefuseAttendu(u.manque, {.module = true})) {
                try {
                    c.ecrit(++n);
                    // Reached only when the writer throws nothing; an exception of another type is
                    // not caught here and fails the test.
                    ADD_FAILURE() << "written";
                } catch (const EDroitRefuse &e) {
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                // The exception alone is not enough: an equal value shows that the refusal left
                // the data as it was.
                EXPECT_EQ(FirstValue(lit).toString(), avant);
            } else {
                EXPECT_NO_THROW(c.ecrit(++n));
                EXPECT_NE(FirstValue(lit).toString(), avant);
            }
        }
}
