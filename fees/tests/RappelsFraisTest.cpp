// Fee reminders: the chronology of the three letters and the rows, and the
// withdrawal that keeps the row.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "fees/Class_FraisRappel.h"
#include "fees/FeesSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TDateTime Le(int y, int m, int d, int h = 0, int mi = 0)
{
    return TDateTime::EncodeDateTime(y, m, d, h, mi, 0);
}

struct SchemaRappelsFirst
{
    SchemaRappelsFirst()
    {
        RegisterStudentSchema();
        RegisterFeesSchema();
    }
};

class RappelsFrais : private SchemaRappelsFirst, public ::testing::Test
{
protected:
    static constexpr int kEleve = 12;
    static constexpr int kFrais = 3;

    ~RappelsFrais() override { CurrentUser = savedUser; }

    static TFraisRappel *Rappel(TAllFraisRappel &l, TDateTime date, int eleve = kEleve, int frais = kFrais)
    {
        auto *r = new TFraisRappel;
        r->ELEVE_ID = eleve;
        r->FRAIS_ID = frais;
        r->DATE_RAPPEL = date;
        r->USER_ID = 4;
        return l.Add(r);
    }

    TestDataModule env;
    TUser savedUser = CurrentUser;
};

} // namespace

// Letters on 1 October and 1 December, a row on 15 November.
TEST_F(RappelsFrais, NthAndLatestOverLettersAndRows)
{
    TAllFraisRappel l;
    TFraisRappel *ligne = Rappel(l, Le(2024, 11, 15));
    const TDateTime l1 = Le(2024, 10, 1), l2 = Le(2024, 12, 1);
    const struct
    {
        int n;
        int kind; // -1: none
        TDateTime date;
    } cas[] = {{0, -1, {}},
               {1, kRappelLettre1, l1},
               {2, kRappelLigne, Le(2024, 11, 15)},
               {3, kRappelLettre2, l2},
               {4, -1, {}}};
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.n));
        const auto r = l.NthReminder(c.n, l1, l2, TDateTime());
        ASSERT_EQ(r != nullptr, c.kind >= 0);
        if (!r)
            continue;
        EXPECT_EQ(r->Kind, c.kind);
        EXPECT_EQ(r->Date, c.date);
        EXPECT_EQ(r->Reminder, c.kind == kRappelLigne ? ligne : nullptr);
    }
    EXPECT_EQ(l.CountReminders(l1, l2, TDateTime()), 3);
    const auto dernier = l.LatestReminder(l1, l2, TDateTime());
    ASSERT_NE(dernier, nullptr);
    EXPECT_EQ(dernier->Kind, kRappelLettre2);
    EXPECT_EQ(l.LatestReminder(TDateTime(), TDateTime(), TDateTime())->Reminder, ligne);

    TAllFraisRappel vide;
    EXPECT_EQ(vide.LatestReminder(TDateTime(), TDateTime(), TDateTime()), nullptr);
    EXPECT_EQ(vide.CountReminders(TDateTime(), l1, TDateTime()), 1);
}

// Equal dates: the latest is the first met (the letter), and the exchange
// sort keeps the letter before the row.
TEST_F(RappelsFrais, TiesGoToTheFirstMet)
{
    TAllFraisRappel l;
    TFraisRappel *ligne = Rappel(l, Le(2024, 11, 15));
    const TDateTime jour = Le(2024, 11, 15);
    const auto dernier = l.LatestReminder(TDateTime(), jour, TDateTime());
    ASSERT_NE(dernier, nullptr);
    EXPECT_EQ(dernier->Kind, kRappelLettre2);
    EXPECT_EQ(l.NthReminder(1, TDateTime(), jour, TDateTime())->Kind, kRappelLettre2);
    EXPECT_EQ(l.NthReminder(2, TDateTime(), jour, TDateTime())->Reminder, ligne);
    // A later letter dated earlier comes first; two rows of one day keep
    // their order.
    TFraisRappel *ligne2 = Rappel(l, Le(2024, 11, 15));
    EXPECT_EQ(l.NthReminder(1, Le(2024, 12, 1), Le(2024, 10, 1), TDateTime())->Kind, kRappelLettre2);
    EXPECT_EQ(l.NthReminder(2, Le(2024, 12, 1), Le(2024, 10, 1), TDateTime())->Reminder, ligne);
    EXPECT_EQ(l.NthReminder(3, Le(2024, 12, 1), Le(2024, 10, 1), TDateTime())->Reminder, ligne2);
    EXPECT_EQ(l.NthReminder(4, Le(2024, 12, 1), Le(2024, 10, 1), TDateTime())->Kind, kRappelLettre1);
    EXPECT_EQ(l.LatestReminder(TDateTime(), TDateTime(), TDateTime())->Reminder, ligne);
}

TEST_F(RappelsFrais, LastReminderTextReadsOnlyTheRows)
{
    TAllFraisRappel l;
    EXPECT_EQ(l.LastReminderText(), QString());
    Rappel(l, Le(2024, 11, 15));
    EXPECT_EQ(l.LastReminderText(), QStringLiteral("15/11/2024"));
    Rappel(l, Le(2024, 11, 20, 14, 30));
    Rappel(l, Le(2024, 11, 2));
    EXPECT_EQ(l.LastReminderText(), QStringLiteral("20/11/2024 14:30:00"));
}

// The withdrawn row stays, marked with the server's time and the user; the
// collections no longer load it. The pupil's and fee's collection loads
// only theirs.
TEST_F(RappelsFrais, AWithdrawnReminderIsKeptAndNotReloaded)
{
    CurrentUser.ConnexionId = 31;
    {
        TAllFraisRappel l;
        Rappel(l, Le(2024, 11, 15));
        Rappel(l, Le(2024, 11, 16));
        Rappel(l, Le(2024, 11, 17), kEleve + 1);
        Rappel(l, Le(2024, 11, 18), kEleve, kFrais + 1);
        ASSERT_TRUE(l.Save());
    }
    TAllFraisRappelByFraisAndEleve l(kEleve, kFrais);
    ASSERT_EQ(l.Count(), 2);
    TFraisRappel *retire = l.GetItem(0);
    const int id = retire->Id;
    const TDateTime avant = GetServerNow();
    l.Withdraw(retire);
    const TDateTime apres = GetServerNow();
    EXPECT_EQ(l.Count(), 1);
    EXPECT_TRUE(retire->FLG_OBSOLETE); // still readable by whoever held it

    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT FLG_OBSOLETE, USER_ID_SUPP, DATE_SUPPRESSION, USER_ID FROM "
                               "FRAIS_RAPPEL WHERE FRAIS_RAPPEL_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    EXPECT_EQ(q.Fields(1).AsInteger(), 31);
    EXPECT_EQ(q.Fields(3).AsInteger(), 4);
    const TDateTime supprime = q.Fields(2).AsDateTime();
    // Stored to the second.
    EXPECT_GE(supprime.Value(), avant.Value() - 1.0 / 86400);
    EXPECT_LE(supprime.Value(), apres.Value() + 1.0 / 86400);

    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_RAPPEL")).toInt(), 4);
    // The others were never withdrawn: no date of it (NULL, not the zero date).
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_RAPPEL WHERE DATE_SUPPRESSION IS NULL AND "
                                  "FLG_OBSOLETE = 0 AND USER_ID_SUPP = 0"))
            .toInt(),
        3);
    TAllFraisRappel tous;
    EXPECT_EQ(tous.Count(), 3);
    for (int i = 0; i < tous.Count(); ++i)
        EXPECT_NE(tous.GetItem(i)->Id, id);
    TAllFraisRappelByFraisAndEleve relu(kEleve, kFrais);
    ASSERT_EQ(relu.Count(), 1);
    EXPECT_EQ(relu.GetItem(0)->DATE_RAPPEL, Le(2024, 11, 16));
}

// A failed update leaves the reminder where it was; a user without the
// change right is refused before anything is written.
TEST_F(RappelsFrais, AFailedWithdrawalKeepsTheReminder)
{
    TAllFraisRappel l;
    TFraisRappel *r = Rappel(l, Le(2024, 11, 15));
    ASSERT_TRUE(l.Save());

    CurrentUser = TUser();
    CurrentUser.SessionOuverte = true;
    EXPECT_ANY_THROW(l.Withdraw(r));
    EXPECT_EQ(l.Count(), 1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT FLG_OBSOLETE FROM FRAIS_RAPPEL")).toInt(), 0);
    CurrentUser = savedUser;

    ExecSql(QStringLiteral("DROP TABLE FRAIS_RAPPEL"));
    EXPECT_ANY_THROW(l.Withdraw(r));
    EXPECT_EQ(l.Count(), 1);
    EXPECT_FALSE(r->FLG_OBSOLETE);
}
