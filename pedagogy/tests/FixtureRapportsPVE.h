/*
 * Builds a larger school for the company-pathway reports and gathers its pupils in `pve`. Classes
 * and reference rows are written before the school is opened, so that it loads them in their final
 * state. The constructor then lists the pupils from the database, and gives the first of them a
 * card, creating a class definition whenever a new class and grid pair comes up.
 */
#pragma once

// Company-pathway pupils for the report tests: the secondary classes taught
// as professional ("P") with the grouped option 1234 on their grids, the
// rows of DonneesRapportsPVE.h, and the cards of the first pupils.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/tests/DonneesRapportsPVE.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSet>

#include <memory>

namespace FixtureRapportsPVE {

using namespace BulletinsBuilder;

class RapportsPVEFixture : public ::testing::Test
{
protected:
    // `avecBulletin` is how many pupils, from the start of `pve`, receive a card; those after them
    // have none. A derived fixture can change both sizes.
    explicit RapportsPVEFixture(int eleves = 60, int avecBulletin = 14)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = eleves, .year = kAnneeRpve});
        ClassesProfessionnellesRpve();
        InsereReferenceRpve();
        InsereModele({kModeleRpve, QStringLiteral("Qualification"), 5, TroisPeriodes(kAnneeRpve)});
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeRpve, QString(), false, TDateTime(),
                                         std::nullopt, false);
        TQueryInternal q;
        // Keeps classes whose code ends in G and pupils who have not left. The sort fixes the
        // order of `pve`, and so who gets a card.
        q.SQL().Add(
            QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee AND DATE_SORTIE "
                           "IS NULL AND CLASSE_CODE LIKE '%G' ORDER BY ELEVE_ID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnneeRpve);
        q.Open();
        // A pupil with two matching study rows is listed once, at the first one; a pupil without a
        // class is skipped.
        for (; !q.Eof(); q.Next())
            if (TEleve *e = ecole->GetEleveById(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger());
                e && e->Classe && !pve.contains(e))
                pve << e;
        EXPECT_GE(pve.size(), avecBulletin);
        QSet<QString> grilles;
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        // The check above does not stop the constructor, so the bound also covers a list shorter
        // than asked.
        for (int i = 0; i < std::min<int>(avecBulletin, int(pve.size())); ++i) {
            TEleve *e = pve[i];
            // The separator keeps pairs apart: without it, "1A" with "B" and "1" with "AB" would
            // give the same key.
            const QString cle = e->CLASSE_CODE + QLatin1Char('|') + e->GRILLE_CODE;
            // If 14 pupils share two pairs, this makes 2 definitions and 14 cards, and a
            // definition is saved before the first card that needs it.
            if (!grilles.contains(cle)) {
                grilles.insert(cle);
                definitions->CreeDepuisModele(e->CLASSE_CODE, e->GRILLE_CODE,
                                              ecole->GetModelesBulletins()->FindById(kModeleRpve));
                EXPECT_TRUE(definitions->Save());
            }
            EXPECT_TRUE(e->CreeBulletin());
            e->ReleaseBulletins();
        }
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> pve; // the pupils of the secondary classes, by identifier
};

} // namespace FixtureRapportsPVE
