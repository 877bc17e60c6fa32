// The PIA 2015 import link asks first: without a batch of the workstation's
// own the question says most commitments of the shipped batch are fictitious
// and "Non" writes nothing; with one it says nothing of the fictitious batch.

#include "gradeentry/ui/Frm_CompetencePIA.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/CompetencesPIA.h"
#include "model/evaluation/EvaluationSchema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

int LignesPIA(const char *table)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace

TEST(ImportPIAQuestion, TheShippedBatchIsSaidFictitiousAndNonWritesNothing)
{
    RegisterDemoSchema();
    RegisterEvaluationSchema();
    const QString reglage = QStringLiteral("Deploiement/LotPIA2015");
    QTemporaryDir temp;
    const QString lotOfficiel = temp.filePath(QStringLiteral("pia.sql"));
    {
        QFile f(lotOfficiel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, NUMERO, LIBELLE, FAMILLE) "
                "VALUES (1, '', 'Lire', 'Famille de test');\nGO\n");
    }
    struct Remise
    {
        QString reglage;
        int annee = GlobalParams.ANNEE;
        ~Remise()
        {
            QSettings().remove(reglage);
            GlobalParams.ANNEE = annee;
        }
    } remise{reglage};
    struct Cas
    {
        bool officiel;
        MessageAnswer reponse;
        int competences;
        int engagements;
    };
    const Cas cas[] = {
        {false, MessageAnswer::No, 0, 0},
        {false, MessageAnswer::Yes, 21, 81},
        {true, MessageAnswer::No, 0, 0},
        {true, MessageAnswer::Yes, 1, 0},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.officiel) + " " + std::to_string(c.competences));
        TestDataModule env;
        const SchoolFixtureResult school = BuildSchoolFixture({24, 0, 2024});
        GlobalParams.ANNEE = school.year;
        if (c.officiel)
            QSettings().setValue(reglage, lotOfficiel);
        else
            QSettings().remove(reglage);
        {
            TFrmCompetencePIA f;
            f.Init(school.year);
            f.FormShow();
            ScriptedMessageResponder boites({c.reponse});
            Q_EMIT f.lblImportPIA2015->linkActivated(QStringLiteral("#"));
            ASSERT_GE(boites.Shown().size(), 1);
            const QString question = boites.Shown().at(0).text;
            EXPECT_TRUE(question.startsWith(kQuestionImportPIA2015Officiel));
            EXPECT_EQ(question.contains(QStringLiteral("fictif")), !c.officiel) << question.toStdString();
            EXPECT_EQ(boites.Shown().size(), 1);
        }
        EXPECT_EQ(LignesPIA("COMPETENCES_PIA"), c.competences);
        EXPECT_EQ(LignesPIA("COMPETENCES_ENGAGEMENTS"), c.engagements);
    }
}
