// The import link of the competence referential asks first: without a batch
// of the workstation's own the question says the shipped batch is fictitious
// and "Non" writes nothing; with one it says nothing of the fictitious batch.

#include "pedagogy/ui/Frm_Competence.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "pedagogy/Referentiel.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace espacefixture;

TEST(ImportSoclesQuestion, TheShippedBatchIsSaidFictitiousAndNonWritesNothing)
{
    RegisterDemoSchema();
    RegisterEvaluationSchema();
    const QString reglage = QStringLiteral("Deploiement/LotSoclesCompetences");
    QTemporaryDir temp;
    const QString lotOfficiel = temp.filePath(QStringLiteral("socles.sql"));
    {
        QFile f(lotOfficiel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("INSERT INTO COMPETENCES (COMPETENCE_ID, LIBELLE2, FAMILLE, NUMERO, FLG_TITRE, "
                "PARENT_COMPETENCE_ID, LIBELLE) VALUES (1, 'Lire', 'Famille de test', '1', 1, NULL, '.');\nGO\n");
    }
    struct Cas
    {
        bool officiel;
        MessageAnswer reponse;
        int lignes;
    };
    const Cas cas[] = {
        {false, MessageAnswer::No, 0},
        {false, MessageAnswer::Yes, 880},
        {true, MessageAnswer::No, 0},
        {true, MessageAnswer::Yes, 1},
    };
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
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.officiel) + " " + std::to_string(c.lignes));
        auto env = std::make_unique<TestDataModule>();
        ConstruitEcoleEspace();
        GlobalParams.ANNEE = kAnneeEspace;
        TEcole ecole(QStringLiteral("0"), kAnneeEspace, QString(), true, TDateTime(), std::nullopt, false);
        if (c.officiel)
            QSettings().setValue(reglage, lotOfficiel);
        else
            QSettings().remove(reglage);
        {
            TFrmCompetence f;
            f.SetEcole(&ecole);
            f.FormShow();
            ScriptedMessageResponder boites({c.reponse});
            Q_EMIT f.FPUrlLabel1->linkActivated(QStringLiteral("#"));
            ASSERT_GE(boites.Shown().size(), 1);
            const QString question = boites.Shown().at(0).text;
            EXPECT_TRUE(question.startsWith(kQuestionImportSoclesOfficiels));
            EXPECT_EQ(question.contains(QStringLiteral("fictif")), !c.officiel) << question.toStdString();
            EXPECT_EQ(boites.Shown().size(), 1);
        }
        EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COUNT(*) FROM COMPETENCES")).value(0), c.lignes);
    }
}
