// The kiosk machines' staff reload request.

#include "core/Database.h"
#include "kiosks/Class_RepasMachine.h"
#include "kiosks/KiosksSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A base class, because bases are built before members: listed first, it registers the kiosk
// tables before env is constructed. As an ordinary member it would depend on being declared above
// env.
struct KiosquesSchemaFirst
{
    KiosquesSchemaFirst() { RegisterKiosksSchema(); }
};

class KiosquesPersonnel : private KiosquesSchemaFirst, public ::testing::Test
{
protected:
    KiosquesPersonnel()
    {
        // The staff flag starts as 0, NULL and 1, to show that marking works from any of them. The
        // pupil flag starts as 1, 0 and NULL, and must come out unchanged.
        ExecSql(QStringLiteral("INSERT INTO REPAS_MACHINE (REPAS_MACHINE_ID, ADRESSE_MAC, NOM_MACHINE, "
                               "FLG_NEW_PERSONNEL, FLG_NEW_ELEVE) VALUES "
                               "(1, '00-11-22-33-44-55', 'CAISSE1', 0, 1), (2, '00-11-22-33-44-56', 'CAISSE2', NULL, 0), "
                               "(3, '00-11-22-33-44-57', 'BORNE', 1, NULL)"));
    }

    // One column for machines 1 to 4 on a single line, with "-" for a null: "1 0 - 0" means that
    // machine 3 has no value.
    static QString Flags(const char *column)
    {
        QStringList out;
        for (int id = 1; id <= 4; ++id) {
            const QVariant v = FirstValue(QStringLiteral("SELECT %1 FROM REPAS_MACHINE WHERE REPAS_MACHINE_ID = %2")
                                              .arg(QLatin1String(column))
                                              .arg(id));
            out << (v.isValid() ? QString::number(v.toInt()) : QStringLiteral("-"));
        }
        return out.join(QLatin1Char(' '));
    }

    TestDataModule env;
};

TEST_F(KiosquesPersonnel, EveryMachineIsAskedToReloadTheStaffAndOnlyThat)
{
    TRepasMachines machines;
    ASSERT_EQ(machines.Count(), 3);
    // A kiosk registered by another workstation after the list was read.
    ExecSql(QStringLiteral("INSERT INTO REPAS_MACHINE (REPAS_MACHINE_ID, ADRESSE_MAC, FLG_NEW_PERSONNEL, "
                           "FLG_NEW_ELEVE) VALUES (4, 'AA-BB-CC-DD-EE-FF', 0, 0)"));
    // The list still holds three machines, so the fourth can be marked only if the request goes to
    // the table itself.
    machines.MarqueNouveauPersonnel();
    EXPECT_EQ(Flags("FLG_NEW_PERSONNEL"), QStringLiteral("1 1 1 1"));
    EXPECT_EQ(Flags("FLG_NEW_ELEVE"), QStringLiteral("1 0 - 0"));
    // The items in memory must carry the mark as well, or saving one later could write its old
    // flag back.
    for (int i = 0; i < machines.Count(); ++i)
        EXPECT_TRUE(machines.GetMachine(i)->FLG_NEW_PERSONNEL) << i;

    // A later change of an item is saved over the marked rows.
    TRepasMachine *caisse = machines.GetMachine(1);
    caisse->SURNOM_MACHINE = QStringLiteral("Caisse du réfectoire");
    machines.AddMachine(caisse);
    ASSERT_TRUE(machines.Save());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT SURNOM_MACHINE FROM REPAS_MACHINE WHERE REPAS_MACHINE_ID = %1")
                             .arg(caisse->Id))
                  .toString(),
              QStringLiteral("Caisse du réfectoire"));
    // Saving the edited machine has not undone its mark.
    EXPECT_EQ(Flags("FLG_NEW_PERSONNEL"), QStringLiteral("1 1 1 1"));
}

} // namespace
