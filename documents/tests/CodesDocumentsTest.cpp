#include "core/Database.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/DocumentsSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CodesDocuments : public ::testing::Test
{
protected:
    CodesDocuments()
    {
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
        // Letters only, list reports only, both, labels only.
        DataModule1->DBItm->Execute(QStringLiteral(
            "INSERT INTO CODE_DOCUMENTS (CODEDOCUMENT_ID, NOM_CODE, LIBELLE_CHAMPS, PARENT_ID, FLG_STATIC, "
            "TYPE_USAGE, TYPE_ETIQUETTE) VALUES (9, 'Eleve', 'Élève', NULL, 1, 3, 1), "
            "(17, 'Nom', 'Nom', 9, NULL, 3, 1), (104, 'Matricule', 'Matricule', 9, NULL, 2, 0), "
            "(42, 'DateJour', 'Date', NULL, NULL, 1, 0)"));
    }
    static QList<int> Ids(const TCodesDocuments &codes)
    {
        QList<int> ids;
        for (int i = 0; i < codes.Count(); ++i)
            ids << codes.GetItem(i)->Id;
        return ids;
    }
    std::unique_ptr<TestDataModule> env;
};

} // namespace

TEST_F(CodesDocuments, EachUseReadsItsCodes)
{
    const struct
    {
        int usage;
        QList<int> ids;
    } cases[] = {{1, {9, 17, 42}}, {2, {9, 17, 104}}, {3, {9, 17}}, {0, {9, 17, 42, 104}}};
    for (const auto &c : cases) {
        TCodesDocuments codes(c.usage);
        EXPECT_EQ(Ids(codes), c.ids) << c.usage;
    }
    TCodesDocuments rapports(2);
    const TCodeDocument *matricule = rapports.FindById(104);
    ASSERT_NE(matricule, nullptr);
    EXPECT_EQ(matricule->NomCode, QStringLiteral("Matricule"));
    EXPECT_EQ(matricule->ParentId, 9);
    EXPECT_FALSE(matricule->Statique);
    EXPECT_TRUE(rapports.FindById(9)->Statique);
    EXPECT_EQ(rapports.FindById(42), nullptr);
}
