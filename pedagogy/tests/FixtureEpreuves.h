/*
 * Prepares a complete integrated test scenario in the fixture's constructor. It builds the demo
 * school, picks by SQL a class and grid with enough pupils, loads the school through Ouvre, then
 * defines the tests on the grid and copies them onto each pupil. Ouvre can be called again to
 * reload from the database; it replaces the school, so pointers taken earlier from ecole, eleves
 * or grille must be fetched anew, while the stored identifiers remain usable.
 */
#pragma once

// Three pupils of one second-degree class and grid with the grid's
// integrated tests copied onto them: test 1 (formative, subjects A and B),
// test 2 (certifying, A, B, C) and test 3 (UAA, C only, locked); three
// competences of subject A for the class code; a first-degree pupil with
// no test.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EpreuvesEleve.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace FixtureEpreuves {

inline constexpr int kAnneeEp = 2025;

class EpreuvesFixture : public ::testing::Test
{
protected:
    EpreuvesFixture()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 60, .year = kAnneeEp});
        {
            // Only the first row is used: the lowest class code with a grid of at least three
            // pupils present, so a suitable 4G grid wins over any 5G one.
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("SELECT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = "
                                       ":iAnnee AND DATE_SORTIE IS "
                                       "NULL AND CLASSE_CODE IN ('4G', '5G', '6G') GROUP BY CLASSE_CODE, "
                                       "GRILLE_CODE HAVING COUNT(*) "
                                       ">= 3 ORDER BY CLASSE_CODE, GRILLE_CODE"));
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnneeEp);
            q.Open();
            classeCode = q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString();
            grilleCode = q.FieldByName(QStringLiteral("GRILLE_CODE")).AsString();
        }
        {
            TQueryInternal q;
            q.SQL().Add(
                QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee AND DATE_SORTIE "
                               "IS NULL AND CLASSE_CODE = :sClasse AND GRILLE_CODE = :sGrille ORDER BY "
                               "ELEVE_ID"));
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnneeEp);
            q.ParamByName(QStringLiteral("sClasse")).SetAsString(classeCode);
            q.ParamByName(QStringLiteral("sGrille")).SetAsString(grilleCode);
            q.Open();
            // Stops at three even when the grid has more pupils; the ordering makes them the three
            // lowest identifiers.
            while (!q.Eof() && ids.size() < 3) {
                ids << q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
                q.Next();
            }
        }
        // MIN yields NULL when no 2G pupil is present, which ends up as 0, the member's default.
        premierDegreId =
            FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                      "DATE_SORTIE IS NULL AND CLASSE_CODE = '2G'")
                           .arg(kAnneeEp))
                .toInt();
        // Has to precede the definitions, which need both ecole and grille.
        Ouvre();
        matiereA = school.subjectIds.at(0);
        matiereB = school.subjectIds.at(1);
        matiereC = school.subjectIds.at(2);
        TEpreuvesIntegreesClasse *definitions = grille->GetEpreuvesIntegreesClasse();
        Definition(*definitions, 1, kEpreuveFormative, {matiereA, matiereB}, false);
        Definition(*definitions, 2, kEpreuveCertificative, {matiereA, matiereB, matiereC}, false);
        Definition(*definitions, 3, kEpreuveUAA, {matiereC}, true);
        // The definitions are saved before they are copied onto the pupils.
        definitions->Save();
        for (TEleve *e : eleves) {
            e->MetAJourLesEpreuves(grille);
            e->ReleaseEpreuves();
        }
        TCompetencesMatieres competences(false);
        for (int i = 1; i <= 3; ++i) {
            auto *c = new TCompetenceMatiere;
            c->MatiereId = matiereA;
            c->CodeEtude = classeCode;
            c->Numero = QStringLiteral("C%1").arg(i);
            // The line break inside the label gives each competence a text of two lines.
            c->Libelle = QStringLiteral("Compétence\r\n%1").arg(i);
            competences.Add(c);
        }
        competences.Save();
        // No Id is set above, so the identifiers are collected after the save. Sorting them frees
        // tests from the list's own order.
        for (int i = 0; i < competences.Count(); ++i)
            competenceIds << competences.GetItem(i)->Id;
        std::sort(competenceIds.begin(), competenceIds.end());
    }

    void Ouvre()
    {
        // These pointers come from the school destroyed on the next line, so they are dropped
        // first.
        eleves.clear();
        // Destroys the old school before the new one is built; assignment alone would keep both
        // alive during the construction.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEp, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int id : ids)
            eleves << ecole->GetEleveById(id);
        // ASSERT macros need a function returning void, so they can't stand in the constructor. A
        // failure leaves Ouvre only, not its caller.
        ASSERT_EQ(eleves.size(), 3);
        for (TEleve *e : eleves)
            ASSERT_NE(e, nullptr);
        // The first pupil's grid serves for all three, since the query chose them by the same
        // class and grid codes.
        grille = eleves[0]->GetGrille();
        ASSERT_NE(grille, nullptr);
    }

    void Definition(TEpreuvesIntegreesClasse &liste, int num, int type, const QList<int> &matieres,
                    bool verrou)
    {
        auto *d = new TEpreuveIntegreeClasse;
        d->NumEpreuve = num;
        d->TypeEvaluation = type;
        // The test number is also the day in March of the following year: test 2 falls on 2 March
        // 2026. A number above 31 would give no valid date.
        d->DateEpreuve = TDateTime::EncodeDate(kAnneeEp + 1, 3, num);
        d->Ouvert = verrou;
        for (int id : matieres)
            d->AddMatiere(ecole->GetMatieres()->FindById(id));
        liste.Add(d);
    }

    // The result belongs to the current school and is not to be kept across a call to Ouvre.
    TMatiere *Matiere(int id) const { return ecole->GetMatieres()->FindById(id); }

    static int Nombre(const QString &sql) { return FirstValue(sql).toInt(); }

    // Declared before ecole and therefore destroyed after it, so the data module outlives the
    // school that was loaded with it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    QString classeCode;
    QString grilleCode;
    QList<int> ids;
    int premierDegreId = 0;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves;
    TGrille *grille = nullptr;
    int matiereA = 0, matiereB = 0, matiereC = 0;
    QList<int> competenceIds;
};

} // namespace FixtureEpreuves
