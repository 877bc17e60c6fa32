// The fees a bank line can be credited on for one pupil: his fee rows, then
// the adaptive fees of his item rows, each once, whatever he paid.

#include "fees/ListeFraisEleve.h"
#include "fees/FeesSchema.h"
#include "fees/tests/ComptesFraisFixture.h"
#include "model/school/tests/year/YearFixture.h"

namespace {

void SchemaListeFraisDeLEleve()
{
    RegisterFeesSchema();
}

class ListeFraisDeLEleve : public YearDb
{
protected:
    ListeFraisDeLEleve() : YearDb({60, 0, kYear}, &SchemaListeFraisDeLEleve)
    {
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && eleves.size() < 3)
                eleves << id;
    }
    QList<int> eleves;
    ComptesFraisFixture comptes;
};

} // namespace

TEST_F(ListeFraisDeLEleve, RowsThenAdaptiveItemsEachOnce)
{
    ASSERT_EQ(eleves.size(), 3);
    comptes.Ecrit(kYear, eleves[0], eleves[2]);
    const auto ecole = Load();
    const auto liste = [&](int eleve) -> QString {
        QStringList out;
        for (const TFraisDeLEleve &f : GetListeFraisEleve(*ecole, eleve))
            out << QStringLiteral("%1=%2").arg(f.Libelle).arg(f.FraisId);
        return out.join(u',');
    };
    EXPECT_EQ(liste(eleves[0]), QStringLiteral("Voyage=%1,Rentrée=%2,Ordinateur=%3,Photos=%4")
                                    .arg(comptes.simple)
                                    .arg(comptes.compose)
                                    .arg(comptes.etale)
                                    .arg(comptes.adaptatif));
    EXPECT_EQ(liste(eleves[1]), QString());
    EXPECT_EQ(liste(eleves[2]), QStringLiteral("Voyage=%1").arg(comptes.simple));
}
