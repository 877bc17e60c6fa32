#include "core/Database.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/EvaluationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class Catalogues : public ::testing::Test
{
protected:
    Catalogues()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    static QVariant Value(const QString &sql) { return FirstValue(sql); }

    std::unique_ptr<TestDataModule> env;
};

} // namespace

TEST_F(Catalogues, LoadInCatalogueOrderWithTheLabelOfEachTable)
{
    Exec(QStringLiteral(
        "INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, PARENT_COMPETENCE_ID, "
        "FLG_TITRE, LIBELLE) VALUES "
        "(5, 'Math', '2', 'Calculer', 4, NULL, '.'), "
        "(4, 'Math', '1', 'Nombres', NULL, 1, '.'), "
        "(9, 'Français', '1', 'Lire', NULL, NULL, '.')"));
    Exec(QStringLiteral(
        "INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE, "
        "PARENT_COMPETENCE_ID, FLG_TITRE) VALUES (1002, 'Autonomie', '1', 'S''organiser', 0, 1), "
        "(1001, 'Autonomie', '2', 'Ranger', 1002, NULL)"));

    TCompetences competences;
    ASSERT_EQ(competences.Count(), 3);
    EXPECT_EQ(competences.GetItem(0)->Id, 9);
    EXPECT_EQ(competences.GetItem(1)->Id, 4);
    EXPECT_EQ(competences.GetItem(2)->Id, 5);
    const TCompetence *calculer = competences.FindById(5);
    ASSERT_NE(calculer, nullptr);
    EXPECT_EQ(calculer->Libelle, QStringLiteral("Calculer"));
    EXPECT_EQ(calculer->ParentId, 4);
    EXPECT_FALSE(calculer->Titre);
    EXPECT_TRUE(competences.FindById(4)->Titre);
    EXPECT_EQ(competences.FindById(1001), nullptr);

    TCompetencesPIA pia;
    ASSERT_EQ(pia.Count(), 2);
    EXPECT_EQ(pia.GetItem(0)->Id, 1001);
    EXPECT_EQ(pia.FindById(1002)->Libelle, QStringLiteral("S'organiser"));
    EXPECT_EQ(pia.FindById(1002)->ParentId, 0);
    EXPECT_EQ(pia.FindById(5), nullptr);
}

TEST_F(Catalogues, NewCompetencesDrawTheirCountersAndKeepTheStoredForms)
{
    const struct
    {
        int parent;
        QVariant stored;
    } cases[] = {{0, QVariant()}, {-2, QVariant()}, {7, 7}};

    TCompetences competences;
    TCompetencesPIA pia;
    QList<TCompetence *> added;
    QList<TCompetencePIA *> addedPia;
    for (const auto &c : cases) {
        auto *item = new TCompetence;
        item->Famille = QStringLiteral("Sciences");
        item->Libelle = QStringLiteral("Observer %1").arg(c.parent);
        item->ParentId = c.parent;
        competences.Add(item);
        added << item;
        auto *itemPia = new TCompetencePIA;
        itemPia->Libelle = item->Libelle;
        itemPia->ParentId = c.parent;
        itemPia->Titre = true;
        pia.Add(itemPia);
        addedPia << itemPia;
    }
    ASSERT_TRUE(competences.Save());
    ASSERT_TRUE(pia.Save());

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].parent);
        EXPECT_EQ(added[i]->Id, i + 1);
        EXPECT_EQ(addedPia[i]->Id, 1001 + i); // the PIA counter starts at 1000
        const QString where = QStringLiteral(" WHERE COMPETENCE_ID = %1").arg(added[i]->Id);
        EXPECT_EQ(Value(QStringLiteral("SELECT PARENT_COMPETENCE_ID FROM COMPETENCES") + where).toInt(),
                  cases[i].stored.toInt());
        EXPECT_EQ(Value(QStringLiteral("SELECT PARENT_COMPETENCE_ID FROM COMPETENCES") + where).isValid(),
                  cases[i].stored.isValid());
        EXPECT_EQ(Value(QStringLiteral("SELECT LIBELLE FROM COMPETENCES") + where).toString(),
                  QStringLiteral("."));
        EXPECT_EQ(Value(QStringLiteral("SELECT LIBELLE2 FROM COMPETENCES") + where).toString(),
                  added[i]->Libelle);
        EXPECT_FALSE(Value(QStringLiteral("SELECT FLG_TITRE FROM COMPETENCES") + where).isValid());
        EXPECT_EQ(Value(QStringLiteral("SELECT FLG_TITRE FROM COMPETENCES_PIA WHERE COMPETENCE_PIA_ID = %1")
                            .arg(addedPia[i]->Id))
                      .toInt(),
                  1);
    }
    TCompetences reread;
    EXPECT_EQ(reread.FindById(3)->ParentId, 7);
    EXPECT_EQ(reread.FindById(3)->Famille, QStringLiteral("Sciences"));
}
