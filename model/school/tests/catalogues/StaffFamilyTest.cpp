/*
 * Tests the list of a staff member's relatives, kept in MDP_INFO_FAMILLE. The fixture inserts one
 * relative for each of two members; a list is built for one member's identifier and loads that
 * member's rows. Tests add or change relatives through Add, write them with Save, then compare a
 * newly built list and the raw columns with what was set. The raw columns matter because a loaded
 * flag can no longer show whether NULL or 0 was stored.
 */
#include "core/FieldFlags.h"
#include "model/school/Class_MdpInfoFamille.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

#include <memory>
#include <optional>

namespace {

TDateTime Day(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// Member 7 has a spouse; member 8 a child.
class StaffFamily : public SchoolDb
{
protected:
    StaffFamily()
    {
        // Row 2 leaves both flags NULL, while row 1 holds a real 0 and 1, so loading meets each of
        // the three stored forms.
        Exec(QStringLiteral(
            "INSERT INTO MDP_INFO_FAMILLE (MDP_INFO_FAMILLE_ID, PERSONNEL_ID, NOM, PRENOM, TYPE_CATEGORIE_PARENTE, "
            "LIEN_PARENTE, DATE_NAISSANCE, LIEU_NAISSANCE, ADRESSE, NUMERO, BOITE, LOCALITE_ID, FLG_HANDICAPE, "
            "FLG_A_CHARGE, TYPE_ALLOCATION_FAMILIALE) VALUES "
            "(1, 7, 'Lemaire', 'Anne', 0, NULL, '1980-03-14 00:00:00', 'Namur', 'Rue Haute', '12', 'B', 5300, "
            "0, 1, 1), "
            "(2, 8, 'Dubois', 'Léo', 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0)"));
        // This counter goes by the name 'InfoFamille', not by the table's name. It stands at 2,
        // the highest identifier inserted, so new relatives start at 3.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 2 WHERE TABLE_NAME = 'InfoFamille'"));
    }

    // Reads one column of one row directly, bypassing the list. The column name is joined into the
    // SQL text because a placeholder can stand for a value but not for a column.
    static QVariant Stored(const char *column, int rowId)
    {
        return Value(QStringLiteral("SELECT ") + QString::fromLatin1(column) +
                     QStringLiteral(" FROM MDP_INFO_FAMILLE WHERE MDP_INFO_FAMILLE_ID = ") + QString::number(rowId));
    }

    // A stored number; none for NULL.
    static std::optional<int> StoredInt(const char *column, int rowId)
    {
        // toInt gives 0 for an invalid value as well as for a stored 0, so validity is checked
        // first to keep the two apart.
        const QVariant v = Stored(column, rowId);
        return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
    }
};

} // namespace

TEST_F(StaffFamily, AMemberLoadsOnlyItsRelatives)
{
    TInfosFamilles famille(7);
    ASSERT_EQ(famille.Count(), 1);
    const TInfoFamille *p = famille.GetItem(0);
    EXPECT_EQ(p->Id, 1);
    EXPECT_EQ(p->NOM, QStringLiteral("Lemaire"));
    EXPECT_EQ(p->PRENOM, QStringLiteral("Anne"));
    // The category is an index into TypesCategorieParente: 0 is "Conjoint". The allowance works
    // the same way below, where 1 is "Oui".
    EXPECT_EQ(QString::fromUtf8(TypesCategorieParente[p->TYPE_CATEGORIE_PARENTE]), QStringLiteral("Conjoint"));
    EXPECT_EQ(p->DATE_NAISSANCE, Day(1980, 3, 14));
    EXPECT_EQ(p->LIEU_NAISSANCE, QStringLiteral("Namur"));
    EXPECT_EQ(p->ADRESSE, QStringLiteral("Rue Haute"));
    EXPECT_EQ(p->NUMERO, QStringLiteral("12"));
    EXPECT_EQ(p->BOITE, QStringLiteral("B"));
    EXPECT_EQ(p->LOCALITE_ID, 5300);
    EXPECT_FALSE(p->FLG_HANDICAPE);
    EXPECT_TRUE(p->FLG_A_CHARGE);
    EXPECT_EQ(QString::fromUtf8(TypesAllocationFamiliale[p->TYPE_ALLOCATION_FAMILIALE]), QStringLiteral("Oui"));

    TInfosFamilles autre(8);
    ASSERT_EQ(autre.Count(), 1);
    EXPECT_FALSE(autre.GetItem(0)->FLG_A_CHARGE) << "NULL is not a dependant";
    // A member without relatives gets an empty list, not an error.
    EXPECT_EQ(TInfosFamilles(9).Count(), 0);
}

// Each relative is saved under the list's member, read back as written; the
// allowance is stored by its index and the flags as 1 or 0.
TEST_F(StaffFamily, RelativesAreSavedUnderTheirMemberAndReadBackAsSaved)
{
    // The cases vary the category, the allowance and the two flags separately, so a mix-up between
    // two columns shows in at least one of them.
    const struct
    {
        const char *nom;
        std::uint8_t categorie, allocation;
        bool handicape, aCharge;
    } cases[] = {
        {"Conjoint", 0, 2, false, false}, // "Oui conjoint"
        {"Enfant", 1, 1, true, true},
        {"Aïeul", 3, 0, true, false},
    };
    // Held by pointer so that the list can later be replaced by one read afresh from the database.
    auto famille = std::make_unique<TInfosFamilles>(7);
    QList<TInfoFamille *> ajoutes;
    for (const auto &c : cases) {
        auto *p = new TInfoFamille;
        p->NOM = QString::fromUtf8(c.nom);
        p->PRENOM = QStringLiteral("Marie");
        p->TYPE_CATEGORIE_PARENTE = c.categorie;
        p->LIEN_PARENTE = c.categorie >= 2 ? QStringLiteral("Grand-mère") : QString();
        // The category shifts the year and, below, the locality, so each relative has its own
        // values: category 3 gives 1953 and 1003.
        p->DATE_NAISSANCE = Day(1950 + c.categorie, 1, 2);
        // A text of 35 characters, which must come back uncut.
        p->LIEU_NAISSANCE = QString(35, QLatin1Char('L'));
        p->ADRESSE = QStringLiteral("Chaussée de Louvain");
        p->NUMERO = QStringLiteral("200");
        p->BOITE = QStringLiteral("3");
        p->LOCALITE_ID = 1000 + c.categorie;
        p->FLG_HANDICAPE = c.handicape;
        p->FLG_A_CHARGE = c.aCharge;
        p->TYPE_ALLOCATION_FAMILIALE = c.allocation;
        ajoutes.append(famille->Add(p));
    }
    ASSERT_TRUE(famille->Save());
    // The counter stood at 2 and three relatives were saved, which makes 5.
    EXPECT_EQ(CounterValue(QStringLiteral("InfoFamille")), 5);

    famille = std::make_unique<TInfosFamilles>(7);
    // The relative already stored for member 7 plus the three new ones; member 8's child must not
    // appear.
    ASSERT_EQ(famille->Count(), 4);
    for (int i = 0; i < 3; ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.nom);
        // Identifiers are drawn in the order of Add, so case 0 has row 3 and case 2 has row 5.
        const int id = 3 + i;
        EXPECT_EQ(Stored("PERSONNEL_ID", id).toInt(), 7);
        EXPECT_EQ(StoredInt("TYPE_ALLOCATION_FAMILIALE", id), int(c.allocation));
        EXPECT_EQ(StoredInt("FLG_HANDICAPE", id), c.handicape ? 1 : 0) << "a cleared flag stores 0";
        EXPECT_EQ(StoredInt("FLG_A_CHARGE", id), c.aCharge ? 1 : 0);
        // Looked up by identifier, so the order of the reloaded list does not matter.
        const TInfoFamille *p = FindItemById<TInfoFamille>(famille->Items, id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->NOM, QString::fromUtf8(c.nom));
        EXPECT_EQ(p->PRENOM, QStringLiteral("Marie"));
        EXPECT_EQ(p->TYPE_CATEGORIE_PARENTE, c.categorie);
        // QString treats null and empty texts as equal, so this holds whether the missing link
        // comes back as NULL or as ''.
        EXPECT_EQ(p->LIEN_PARENTE, c.categorie >= 2 ? QStringLiteral("Grand-mère") : QString());
        EXPECT_EQ(p->DATE_NAISSANCE, Day(1950 + c.categorie, 1, 2));
        EXPECT_EQ(p->LIEU_NAISSANCE, QString(35, QLatin1Char('L')));
        EXPECT_EQ(p->ADRESSE, QStringLiteral("Chaussée de Louvain"));
        EXPECT_EQ(p->NUMERO, QStringLiteral("200"));
        EXPECT_EQ(p->BOITE, QStringLiteral("3"));
        EXPECT_EQ(p->LOCALITE_ID, 1000 + c.categorie);
        EXPECT_EQ(p->FLG_HANDICAPE, c.handicape);
        EXPECT_EQ(p->FLG_A_CHARGE, c.aCharge);
        EXPECT_EQ(p->TYPE_ALLOCATION_FAMILIALE, c.allocation);
    }
}

TEST_F(StaffFamily, AChangedRelativeKeepsItsRowAndItsMember)
{
    TInfosFamilles famille(8);
    TInfoFamille *p = famille.GetItem(0);
    p->FLG_A_CHARGE = true;
    p->TYPE_ALLOCATION_FAMILIALE = 2;
    // The relative is already in the list; Add records the change, and the count of 2 below shows
    // that Save updated its row instead of inserting another.
    famille.Add(p);
    ASSERT_TRUE(famille.Save());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MDP_INFO_FAMILLE")), 2);
    EXPECT_EQ(Stored("PERSONNEL_ID", 2).toInt(), 8);
    EXPECT_EQ(Stored("FLG_A_CHARGE", 2).toInt(), 1);
    // The test never sets this flag. It loads as false from NULL, and a save writes false as 0.
    EXPECT_EQ(StoredInt("FLG_HANDICAPE", 2), 0) << "NULL written back as 0";
    EXPECT_EQ(Stored("TYPE_ALLOCATION_FAMILIALE", 2).toInt(), 2);
}
