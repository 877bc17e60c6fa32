// The import link of the competence referential asks first: without a batch
// of the workstation's own the question says the shipped batch is fictitious
// and "Non" writes nothing; with one it says nothing of the fictitious batch.

#include "pedagogy/ui/Frm_Competence.h"

#include "core/GlobalRecords.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "gradeentry/tests/LotDuPoste.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "pedagogy/Referentiel.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

using namespace espacefixture;

TEST(ImportSoclesQuestion, TheShippedBatchIsSaidFictitiousAndNonWritesNothing)
{
    RegisterDemoSchema();
    RegisterEvaluationSchema();
    TLotDuPoste lot(
        QStringLiteral("Deploiement/LotSoclesCompetences"),
        "INSERT INTO COMPETENCES (COMPETENCE_ID, LIBELLE2, FAMILLE, NUMERO, FLG_TITRE, "
        "PARENT_COMPETENCE_ID, LIBELLE) VALUES (1, 'Lire', 'Famille de test', '1', 1, NULL, '.');\nGO\n");
    // Whether the workstation names its batch, the answer, the rows then.
    const std::tuple<bool, MessageAnswer, int> cas[] = {{false, MessageAnswer::No, 0},
                                                        {false, MessageAnswer::Yes, 880},
                                                        {true, MessageAnswer::No, 0},
                                                        {true, MessageAnswer::Yes, 1}};
    for (const auto &[officiel, reponse, lignes] : cas) {
        SCOPED_TRACE(std::to_string(officiel) + " " + std::to_string(lignes));
        auto env = std::make_unique<TestDataModule>();
        ConstruitEcoleEspace();
        GlobalParams.ANNEE = kAnneeEspace;
        TEcole ecole(QStringLiteral("0"), kAnneeEspace, QString(), true, TDateTime(), std::nullopt, false);
        lot.Nomme(officiel);
        {
            TFrmCompetence f;
            f.SetEcole(&ecole);
            f.FormShow();
            ScriptedMessageResponder boites({reponse});
            Q_EMIT f.FPUrlLabel1->linkActivated(QStringLiteral("#"));
            TLotDuPoste::AttendQuestion(boites, kQuestionImportSoclesOfficiels, officiel);
        }
        EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES")).value(0), lignes);
    }
}
