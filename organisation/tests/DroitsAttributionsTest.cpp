// The attributions are written only with the change right and the
// "Etablissement" module; a refusal writes no row.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_AttributionClasse.h"
#include "organisation/OrganisationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Runs each write path once for every standard user and compares the table's row count before and
// after the call. The counter n runs on through both paths, so each try asks for the next subject
// or teacher.
TEST(DroitsAttributions, AttributionsAreRefusedToWhomLacksARight)
{
    RegisterDemoSchema();
    RegisterEvaluationSchema();
    RegisterOrganisationSchema();
    TestDataModule env;
    const SchoolFixtureResult school = BuildSchoolFixture({24, 0, 0});
    const TQuioGlobalParams saved = GlobalParams;
    GlobalParams.ANNEE = school.year;
    TEcole ecole(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt, false);
    TAttributionsClasses attributions(school.year, ecole.GetMatieres());
    const SchoolFixtureClass &classe = school.classList.first();
    // The index wraps with the modulo, so a growing n stays inside the list: with 5 subjects, n =
    // 7 takes the one at index 2. The id must be found in ecole's subjects, as Matiere is
    // dereferenced on the next line.
    auto nouvelle = [&](int n) {
        auto a = std::make_unique<TAttributionClasse>();
        a->CLASSE_CODE = classe.classCode;
        a->SOUS_CLASSE = classe.subClass;
        a->Matiere = ecole.GetMatieres()->FindById(school.subjectIds.at(n % school.subjectIds.size()));
        a->TYPE_SOUS_MATIERE = a->Matiere->TYPE_SOUSMATIERE;
        return a;
    };
    // Added before a restricted session opens. The second path needs this row to hang its teachers
    // on, whoever the user is.
    TAttributionClasse *ligne = attributions.Add(nouvelle(0));

    const struct
    {
        const char *nom;
        std::function<void(int)> ecrit;
        const char *compte;
    } chemins[] = {
        {"attribution", [&](int n) { attributions.Add(nouvelle(n)); }, "SELECT COUNT(*) FROM ATTRIB_CLASSE"},
        {"professeur attribué",
         [&](int n) { ligne->AddTeacher(school.teacherIds.at(n % school.teacherIds.size())); },
         "SELECT COUNT(*) FROM ATTRIB_CLASSE_PROF"},
    };
    int n = 0;
    for (const auto &c : chemins)
        for (const TUtilisateurDroits &u : UtilisateursDroits()) {
            // Counted anew for each user, since an accepted write of an earlier user has already
            // raised the number.
            const int avant = FirstValue(QString::fromLatin1(c.compte)).toInt();
            const bool refuse = RefuseAttendu(u.manque, {.module = true});
            SessionDroits session(u.user);
            if (refuse) {
                try {
                    c.ecrit(++n);
                    ADD_FAILURE() << c.nom << " / " << u.nom << ": written";
                } catch (const EDroitRefuse &e) {
                    // Only EDroitRefuse is caught here; another exception would leave the loop and
                    // fail the test.
                    EXPECT_EQ(e.Message(), QStringLiteral("Vous n'êtes pas autorisé à faire cette action."));
                }
                EXPECT_EQ(FirstValue(QString::fromLatin1(c.compte)).toInt(), avant) << c.nom << " / " << u.nom;
            } else {
                EXPECT_NO_THROW(c.ecrit(++n)) << c.nom << " / " << u.nom;
                // Exactly one row more: a refused row must not come along with a later accepted
                // one.
                EXPECT_EQ(FirstValue(QString::fromLatin1(c.compte)).toInt(), avant + 1) << c.nom << " / " << u.nom;
            }
        }
    // GlobalParams is shared by the whole process, so the year set above must not leak into the
    // next test.
    GlobalParams = saved;
}
