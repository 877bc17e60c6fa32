// The PIA 2015 import link asks first: without a batch of the workstation's
// own the question says most commitments of the shipped batch are fictitious
// and "Non" writes nothing; with one it says nothing of the fictitious batch.

#include "gradeentry/ui/Frm_CompetencePIA.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/CompetencesPIA.h"
#include "gradeentry/tests/LotDuPoste.h"
#include "model/evaluation/EvaluationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <tuple>

TEST(ImportPIAQuestion, TheShippedBatchIsSaidFictitiousAndNonWritesNothing)
{
    RegisterDemoSchema();
    RegisterEvaluationSchema();
    TLotDuPoste lot(QStringLiteral("Deploiement/LotPIA2015"),
                    "INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, NUMERO, LIBELLE, FAMILLE) "
                    "VALUES (1, '', 'Lire', 'Famille de test');\nGO\n");
    // Whether the workstation names its batch, the answer, the competences
    // and commitments then.
    const std::tuple<bool, MessageAnswer, int, int> cas[] = {{false, MessageAnswer::No, 0, 0},
                                                             {false, MessageAnswer::Yes, 21, 81},
                                                             {true, MessageAnswer::No, 0, 0},
                                                             {true, MessageAnswer::Yes, 1, 0}};
    for (const auto &[officiel, reponse, competences, engagements] : cas) {
        SCOPED_TRACE(std::to_string(officiel) + " " + std::to_string(competences));
        TestDataModule env;
        const SchoolFixtureResult school = BuildSchoolFixture({24, 0, 2024});
        GlobalParams.ANNEE = school.year;
        lot.Nomme(officiel);
        {
            TFrmCompetencePIA f;
            f.Init(school.year);
            f.FormShow();
            ScriptedMessageResponder boites({reponse});
            Q_EMIT f.lblImportPIA2015->linkActivated(QStringLiteral("#"));
            TLotDuPoste::AttendQuestion(boites, kQuestionImportPIA2015Officiel, officiel);
        }
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_PIA")).toInt(), competences);
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES_ENGAGEMENTS")).toInt(),
                  engagements);
    }
}
