#include "core/Database.h"
#include "core/base/tests/TestCases.h"
#include "documents/Class_CodesDocuments.h"
#include "documents/DocumentsSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QMap>
#include <memory>

namespace {

// The catalogue as the database is delivered with it.
class CodesDocuments : public ::testing::Test
{
protected:
    CodesDocuments()
    {
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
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

TEST_F(CodesDocuments, EachUseReadsItsCodesOfTheDeliveredCatalogue)
{
    const QList<int> etiquettes = {11, 12, 16, 17, 18, 26, 27, 29, 32, 33, 39, 40, 41, 74, 92, 93, 98, 104, 106};
    const struct
    {
        int usage;
        int count;
        QList<int> absent; // codes the use does not offer
    } cases[] = {
        {0, 93, {}},
        {1, 77, {97, 110, 80, 91, 98, 109}},         // the list reports' own codes
        {2, 81, {1, 2, 8, 114, 30, 31, 74}},         // the other use's own codes
        {3, int(etiquettes.size()), {9, 13, 80, 115}}, // labels only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.usage);
        TCodesDocuments codes(c.usage);
        EXPECT_EQ(codes.Count(), c.count);
        for (int id : c.absent)
            EXPECT_EQ(codes.FindById(id), nullptr) << id;
        if (c.usage == 3)
            EXPECT_EQ(Ids(codes), etiquettes);
    }
    TCodesDocuments tous(0);
    // Groups are headings; the later corrections are in.
    const struct
    {
        int id;
        const char *nom;
        int parent;
        bool statique;
        int usage;
    } lignes[] = {
        {1, "Ecole", 0, true, 1},          {97, "Etablissement", 9, true, 2},
        {14, "Date d'inscription", 10, false, 3}, {38, "Nationalité", 15, false, 3},
        {135, "Numero RFID", 15, false, 3}, {91, "Case", 73, false, 2},
        {133, "Solde repas", 132, false, 3},
    };
    for (const auto &l : lignes) {
        const TCodeDocument *c = tous.FindById(l.id);
        ASSERT_NE(c, nullptr) << l.id;
        EXPECT_EQ(c->NomCode, QString::fromUtf8(l.nom)) << l.id;
        EXPECT_EQ(c->ParentId, l.parent) << l.id;
        EXPECT_EQ(c->Statique, l.statique) << l.id;
        EXPECT_EQ(c->TypeUsage, l.usage) << l.id;
    }
    // Names are found exactly, the first of a shared name first.
    EXPECT_EQ(tous.FindByNomCode(QStringLiteral("Nom"))->Id, 2);
    EXPECT_EQ(tous.FindByNomCode(QStringLiteral("nom")), nullptr);
    // Installing again adds nothing and keeps what is there.
    Schema::Ensure(*DataModule1->DBItm, true);
    EXPECT_EQ(TCodesDocuments(0).Count(), 93);
}

TEST_F(CodesDocuments, SelectionNumberingAndGroup)
{
    // Codes of the list reports: 17 Nom, 18 Prénom, 92 Classe, 93 Sous classe,
    // 106 Code Classe; 42 and 77 share the name "Ecole précédente".
    enum Op { Sel, Desel, Grp, NoGrp };
    const struct
    {
        const char *what;
        std::vector<std::pair<Op, int>> ops;
        QStringList selection;
        QMap<int, int> indexes; // code -> SelectionIndex
    } cases[] = {
        {"deselect the middle one", {{Sel, 17}, {Sel, 18}, {Sel, 92}, {Desel, 18}},
         {"Nom", "Classe"}, {{17, 1}, {18, 0}, {92, 2}}},
        {"select twice, deselect unselected", {{Sel, 17}, {Sel, 17}, {Desel, 93}}, {"Nom"}, {{17, 1}, {93, 0}}},
        {"group first, replaced, cleared", {{Sel, 17}, {Sel, 18}, {Grp, 92}}, {"Classe", "Nom", "Prénom"},
         {{17, 1}, {18, 2}, {92, 0}}},
        {"another group replaces it", {{Sel, 17}, {Sel, 18}, {Grp, 92}, {Grp, 93}},
         {"Sous classe", "Nom", "Prénom"}, {{17, 1}, {18, 2}}},
        {"the group cleared", {{Sel, 17}, {Sel, 18}, {Grp, 92}, {Grp, 93}, {NoGrp, 0}}, {"Nom", "Prénom"}, {}},
        {"a group that is a column twice", {{Sel, 92}, {Sel, 17}, {Grp, 92}}, {"Classe", "Classe", "Nom"}, {}},
        // Deselecting that column keeps the group's own entry first (which
        // numbers the code again, as every name of the selection is).
        {"its column deselected", {{Sel, 92}, {Sel, 17}, {Grp, 92}, {Desel, 92}}, {"Classe", "Nom"},
         {{92, 1}, {17, 2}}},
        {"selecting after a group renumbers", {{Grp, 92}, {Sel, 17}}, {"Classe", "Nom"}, {{17, 2}}},
        // A name shared by two codes is one entry: the second does nothing.
        {"shared names", {{Sel, 77}, {Sel, 42}}, {"Ecole précédente"}, {{42, 1}, {77, 1}}},
        {"clear without group", {{Sel, 17}, {NoGrp, 0}}, {"Nom"}, {{17, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TCodesDocuments codes(2);
        for (const auto &[op, id] : c.ops) {
            TCodeDocument *code = codes.FindById(id);
            switch (op) {
            case Sel: codes.Select(code); break;
            case Desel: codes.Deselect(code); break;
            case Grp: codes.SetGroup(code); break;
            case NoGrp: codes.ClearGroup(); break;
            }
        }
        EXPECT_EQ(codes.Selection(), c.selection);
        for (auto it = c.indexes.cbegin(); it != c.indexes.cend(); ++it)
            EXPECT_EQ(codes.FindById(it.key())->SelectionIndex, it.value()) << it.key();
        EXPECT_EQ(codes.GetSelectionText(), c.selection.join(QLatin1Char(';')));
    }
}

TEST_F(CodesDocuments, SharedNameNumbersTheFirstCodeAndTitlesShowFirst)
{
    // Letters' "Nom" (2, the school) and the pupil's "Nom" (17): the
    // numbering goes to the first code of that name.
    TCodesDocuments tous(0);
    TCodeDocument *ecole = tous.FindById(2);
    TCodeDocument *eleve = tous.FindById(17);
    tous.Select(eleve);
    EXPECT_EQ(eleve->Selected, 1);
    EXPECT_EQ(ecole->Selected, 0);
    EXPECT_EQ(ecole->SelectionIndex, 1);
    tous.Select(ecole);
    EXPECT_EQ(ecole->Selected, 0);
    EXPECT_EQ(tous.Selection(), QStringList{"Nom"});

    QString texte = QStringLiteral("ELEVE_ID");
    tous.GetSelectionText(texte);
    EXPECT_EQ(texte, "ELEVE_ID;Nom");
    EXPECT_EQ(TCodesDocuments::GetDisplayName(eleve), "Nom");
    eleve->Titre = QStringLiteral("Nom de l'élève");
    EXPECT_EQ(TCodesDocuments::GetDisplayName(eleve), "Nom de l'élève");
    EXPECT_EQ(TCodesDocuments::GetDisplayName(nullptr), "");
}
