/*
 * Checks how a meal is recorded for a pupil or a staff member through five operations, and how
 * midday absences and meal presences are kept. Tables of cases set the global parameters and the
 * person's own settings, send one operation through a common dispatcher and compare the stored
 * row. One loaded year serves many cases, so each case takes a day of its own: a meal left by an
 * earlier case could otherwise make a recording be refused. Settings that vary between cases are
 * written again each time, because the same person may come back.
 */
#include "meals/tests/RepasAnneeFixture.h"

#include "core/base/ComputerFacts.h"
#include "model/school/Class_Personnel.h"
#include "platform/DbError.h"

#include <QSet>

#include <array>
#include <ostream>

namespace {

// The ways to record a meal; Record calls the matching method of the school for each.
enum class Op { Scan, ScanSupplements, Synchro, ScanPersonnel, SynchroPersonnel };

// Decides whose rows a test looks up afterwards; a new staff operation has to be added here as
// well as in Record.
bool IsStaff(Op op)
{
    return op == Op::ScanPersonnel || op == Op::SynchroPersonnel;
}

// Gives the tests one entry point for all operations, so a case can name its operation as data.
class RepasScans : public RepasAnneeDb
{
protected:
    // With false the year starts without any meal type, as the derived fixture needs.
    explicit RepasScans(bool withTypes = true) : RepasAnneeDb(withTypes) {}

    // Records through the operation; a staff operation records `staff`.
    bool Record(TEcole &ecole, Op op, TEleve *eleve, TPersonnel *staff, int typeId, TDateTime day,
                bool reservation = false, const TEcole::TSupplementsIds &supplements = {})
    {
        // Not every argument reaches every operation: a plain scan drops the supplements, and the
        // reservation flag is passed on by the two synchronisations alone.
        switch (op) {
        case Op::Scan:
            return ecole.EnregistreRepasScan(eleve, typeId, day, kBorne);
        case Op::ScanSupplements:
            return ecole.EnregistreRepasScanSupplements(eleve, typeId, day, kBorne, supplements);
        case Op::Synchro:
            return ecole.EnregistreRepasSynchro(eleve, typeId, day, kBorne, supplements, reservation);
        case Op::ScanPersonnel:
            return ecole.EnregistreRepasScanPersonnel(staff, typeId, day, kBorne, supplements);
        case Op::SynchroPersonnel:
            return ecole.EnregistreRepasSynchroPersonnel(staff, typeId, day, kBorne, supplements, reservation);
        }
        // Reached only with a value outside the enumeration.
        return false;
    }

    // Works on a copy of the study row and puts it back, then reads it again to be sure the change
    // holds. A failed assertion leaves only this helper, not the test that called it.
    static void SetStudyCode(TEleve *e, const char *code)
    {
        tEtudeEleve etude = e->GetEtude();
        etude.CODE_INTEXT = QLatin1String(code);
        e->SetEtude(etude);
        ASSERT_EQ(e->GetEtude().CODE_INTEXT, QLatin1String(code)) << "the study row was read again";
    }

    // Handed to each operation and expected back in the stored row.
    static constexpr int kBorne = 7;
};

// For the test that must load a year before any meal type exists.
class RepasScansSansTypes : public RepasScans
{
protected:
    RepasScansSansTypes() : RepasScans(false) {}
};

// The price of a pupil's recorded meal and who pays: the boarder alone eats
// free (with supplements, only without a paying organisation); with prices
// by tariff the pupil's category picks the column.
TEST_F(RepasScans, PupilPriceFollowsTariffAndFreeMealRules)
{
    // Names the source of the expected price: the base amount, the column of the pupil's category,
    // or zero.
    enum Expect { Montant, Categorie, Gratuit };
    struct Case
    {
        const char *name;
        Op op;
        const char *code;
        bool organisme, tarif;
        char classe; // 'M' nursery, 'P' primary, '1' secondary
        Expect expect;
    };
    // The boarder with an organisation shows the difference between operations: a plain scan is
    // free, while supplements and synchronisation charge the base price. An empty study code pays
    // like a day pupil, and a boarder stays free even with prices by tariff.
    const Case cases[] = {
        {"scan, day pupil", Op::Scan, "E", false, false, '1', Montant},
        {"scan, no study code pays", Op::Scan, "", false, false, '1', Montant},
        {"scan, boarder", Op::Scan, "I", false, false, '1', Gratuit},
        {"scan, boarder with organisation", Op::Scan, "I", true, false, 'P', Gratuit},
        {"supplements, boarder", Op::ScanSupplements, "I", false, false, '1', Gratuit},
        {"supplements, boarder with organisation", Op::ScanSupplements, "I", true, false, '1', Montant},
        {"supplements, no study code", Op::ScanSupplements, "", false, false, 'P', Montant},
        {"synchro, boarder", Op::Synchro, "I", false, false, 'P', Gratuit},
        {"synchro, boarder with organisation", Op::Synchro, "I", true, false, 'M', Montant},
        {"tariff, nursery", Op::Scan, "E", false, true, 'M', Categorie},
        {"tariff, primary", Op::ScanSupplements, "E", false, true, 'P', Categorie},
        {"tariff, secondary with organisation", Op::Synchro, "E", true, true, '1', Categorie},
        {"tariff, boarder", Op::Scan, "I", false, true, 'M', Gratuit},
    };
    auto ecole = LoadYear();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        TEleve *e = PupilOfClass(*ecole, c.classe);
        ASSERT_NE(e, nullptr) << c.name;
        // Code, organisation and tariff are all set for each case, since pupils of the same class
        // may be the same object with the values of an earlier case.
        SetStudyCode(e, c.code);
        e->FlgOrganisme = c.organisme;
        GlobalParams.FLG_TARIF = c.tarif;
        // Nursery takes column 1, primary 2, and any other class 3.
        const int categorie = c.classe == 'M' ? 1 : c.classe == 'P' ? 2 : 3;
        const Currency expected = c.expect == Montant ? repas.montant
                                  : c.expect == Categorie ? repas.tarif[categorie]
                                                          : Currency();
        // One day per case, from 1 October for the first to 13 October for the thirteenth; two
        // cases on one day would run into the duplicate rules.
        const TDateTime day = Day(2024, 10, 1) + double(i);
        // A supplement goes along each time, but the expected cost is that of the meal alone.
        ASSERT_TRUE(Record(*ecole, c.op, e, nullptr, repas.id, day, false, {sauce.id})) << c.name;
        const QList<StoredMeal> rows = Stored(false, e->ELEVE_ID, day);
        ASSERT_EQ(rows.size(), 1) << c.name;
        EXPECT_EQ(rows[0].cout, expected) << c.name;
        // The billing flag follows the organisation even when the meal costs nothing.
        EXPECT_EQ(rows[0].facturer, c.organisme) << c.name;
    }
}

// A staff member pays the base price, or with prices by tariff TARIF_4 or
// TARIF_6 by his tariff (another tariff costs nothing); his free-meal flag
// and his billing flag are his own.
TEST_F(RepasScans, StaffPriceFollowsHisTariff)
{
    struct Case
    {
        const char *name;
        Op op;
        bool tarif;
        int typeTarif;
        bool gratuit, facturer;
        int column; // 0 MONTANT, n TARIF_n, -1 nothing
    };
    // The first row has staff tariff 2 but prices by tariff switched off, so the base price
    // applies. The last is free and billed at once, showing that the two flags do not affect each
    // other.
    const Case cases[] = {
        {"base price", Op::ScanPersonnel, false, 2, false, false, 0},
        {"first staff tariff", Op::ScanPersonnel, true, 1, false, true, 4},
        {"second staff tariff", Op::SynchroPersonnel, true, 2, false, false, 6},
        {"no staff tariff", Op::ScanPersonnel, true, 0, false, false, -1},
        {"free meals", Op::SynchroPersonnel, false, 1, true, true, -1},
    };
    auto ecole = LoadYear();
    TPersonnel *staff = ecole->GetPersonnels()->GetById(school.staffIds.at(0));
    ASSERT_NE(staff, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        GlobalParams.FLG_TARIF = c.tarif;
        // The same staff member serves all cases, so his three settings are replaced before every
        // recording.
        staff->TypeTarif = c.typeTarif;
        staff->RepasGratuit = c.gratuit;
        staff->Facturer = c.facturer;
        const TDateTime day = Day(2024, 11, 4) + double(i);
        ASSERT_TRUE(Record(*ecole, c.op, nullptr, staff, sandwich.id, day)) << c.name;
        const QList<StoredMeal> rows = Stored(true, staff->Id, day);
        ASSERT_EQ(rows.size(), 1) << c.name;
        EXPECT_EQ(rows[0].eleveId, 0) << c.name;
        // A negative column means zero, 0 the base price, and any other number indexes the
        // tariffs: tariff 1 expects TARIF_4 and tariff 2 expects TARIF_6.
        EXPECT_EQ(rows[0].cout, c.column < 0 ? Currency() : c.column == 0 ? sandwich.montant : sandwich.tarif[c.column])
            << c.name;
        EXPECT_EQ(rows[0].facturer, c.facturer) << c.name;
    }
}

// A second recording the same day: a plain scan refuses any meal of the day,
// the others only the same type, and the synchronisations accept it too
// under MULTI_SCAN.
TEST_F(RepasScans, DuplicateRulesPerOperation)
{
    struct Step
    {
        Op op;
        // Points at the fixture's type, so the id is read when the step runs.
        const TypeFixture *type;
    };
    struct Case
    {
        const char *name;
        // Both steps of a case concern the same kind of person, pupil or staff, because the rows
        // are looked up by the first step alone.
        Step first, second;
        bool multiScan;
        bool secondWritten;
    };
    // MULTI_SCAN is also switched on for operations that must ignore it: the plain scan, the scan
    // with supplements and the staff scan still refuse. Only a synchronisation coming second gets
    // its duplicate written.
    const Case cases[] = {
        {"scan after another meal of the day", {Op::ScanSupplements, &sandwich}, {Op::Scan, &repas}, false, false},
        {"scan after a synchronised meal", {Op::Synchro, &sandwich}, {Op::Scan, &repas}, true, false},
        {"supplements, another type", {Op::Scan, &repas}, {Op::ScanSupplements, &sandwich}, false, true},
        {"supplements, the same type", {Op::Synchro, &sandwich}, {Op::ScanSupplements, &sandwich}, false, false},
        {"supplements ignore MULTI_SCAN", {Op::ScanSupplements, &repas}, {Op::ScanSupplements, &repas}, true, false},
        {"synchro, the same type", {Op::Synchro, &repas}, {Op::Synchro, &repas}, false, false},
        {"synchro, another type", {Op::Scan, &repas}, {Op::Synchro, &sandwich}, false, true},
        {"synchro under MULTI_SCAN", {Op::Synchro, &repas}, {Op::Synchro, &repas}, true, true},
        {"staff, the same type", {Op::ScanPersonnel, &repas}, {Op::ScanPersonnel, &repas}, true, false},
        {"staff, another type", {Op::SynchroPersonnel, &repas}, {Op::ScanPersonnel, &sandwich}, false, true},
        {"staff synchro, the same type", {Op::ScanPersonnel, &repas}, {Op::SynchroPersonnel, &repas}, false, false},
        {"staff synchro under MULTI_SCAN", {Op::SynchroPersonnel, &repas}, {Op::SynchroPersonnel, &repas}, true,
         true},
    };
    auto ecole = LoadYear();
    TEleve *eleve = PupilOfClass(*ecole, '1');
    TPersonnel *staff = ecole->GetPersonnels()->GetById(school.staffIds.at(1));
    ASSERT_TRUE(eleve && staff);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const TDateTime day = Day(2024, 12, 2) + double(i);
        // Set before the first step as well, so both recordings run under the same rule.
        GlobalParams.MULTI_SCAN = c.multiScan;
        // The first recording has to succeed, or a refusal of the second would say nothing about
        // duplicates.
        ASSERT_TRUE(Record(*ecole, c.first.op, eleve, staff, c.first.type->id, day)) << c.name;
        EXPECT_EQ(Record(*ecole, c.second.op, eleve, staff, c.second.type->id, day), c.secondWritten) << c.name;
        const bool staffCase = IsStaff(c.first.op);
        // A refused recording leaves the first row in place, hence one row and not none.
        EXPECT_EQ(Stored(staffCase, staffCase ? staff->Id : eleve->ELEVE_ID, day).size(), c.secondWritten ? 2 : 1)
            << c.name;
    }
}

// The flags of meal taken and reservation under TABL_RESER and the
// synchronisation's own flag, with the columns every recorded row carries.
TEST_F(RepasScans, TakenAndReservedFlagsAndTheRowWritten)
{
    struct Case
    {
        const char *name;
        Op op;
        // Given to TABL_RESER. In these cases the plain pupil scan reacts to 1 and marks the meal
        // both taken and reserved, while the other scans react to 2 and mark it reserved only.
        int tablReser;
        bool reservation;
        // The last flag tells whether the row carries this computer's name; only the two pupil
        // scans expect it.
        bool pris, reserve, machine;
    };
    // The synchronisations run under different tablet modes to show that these have no say: with
    // the reservation flag the row is reserved and not taken, without it taken and not reserved.
    const Case cases[] = {
        {"scan", Op::Scan, 0, false, false, false, true},
        {"scan, reservation tablet", Op::Scan, 1, false, true, true, true},
        {"scan, tablet mode 2", Op::Scan, 2, false, false, false, true},
        {"supplements, tablet mode 2", Op::ScanSupplements, 2, false, false, true, true},
        {"supplements, reservation tablet", Op::ScanSupplements, 1, false, false, false, true},
        {"staff scan, tablet mode 2", Op::ScanPersonnel, 2, false, false, true, false},
        {"synchro of a reservation", Op::Synchro, 1, true, false, true, false},
        {"synchro of a meal taken", Op::Synchro, 2, false, true, false, false},
        {"staff synchro of a meal taken", Op::SynchroPersonnel, 1, false, true, false, false},
        {"staff synchro of a reservation", Op::SynchroPersonnel, 0, true, false, true, false},
    };
    auto ecole = LoadYear();
    TEleve *eleve = PupilOfClass(*ecole, 'P');
    TPersonnel *staff = ecole->GetPersonnels()->GetById(school.staffIds.at(2));
    ASSERT_TRUE(eleve && staff);
    // The 0 in the middle must come back in its place, so the ids after an empty position may not
    // move up.
    const TEcole::TSupplementsIds supplements = {crudites.id, 0, sauce.id};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        GlobalParams.TABL_RESER = c.tablReser;
        // A time of day on the scan: the row keeps the day alone.
        const TDateTime day = Day(2025, 2, 3) + double(i);
        // Recorded at noon but looked up and compared at midnight of the same day.
        ASSERT_TRUE(Record(*ecole, c.op, eleve, staff, sandwich.id, day + 0.5, c.reservation, supplements)) << c.name;
        const bool staffCase = IsStaff(c.op);
        const QList<StoredMeal> rows = Stored(staffCase, staffCase ? staff->Id : eleve->ELEVE_ID, day);
        ASSERT_EQ(rows.size(), 1) << c.name;
        const StoredMeal &m = rows[0];
        EXPECT_EQ(m.pris, c.pris) << c.name;
        EXPECT_EQ(m.reservation, c.reserve) << c.name;
        EXPECT_EQ(m.machine, c.machine ? GetComputerNameStr() : QString()) << c.name;
        EXPECT_EQ(m.eleveId, staffCase ? 0 : eleve->ELEVE_ID) << c.name;
        EXPECT_EQ(m.personnelId, staffCase ? staff->Id : 0) << c.name;
        EXPECT_EQ(m.typeId, sandwich.id) << c.name;
        EXPECT_EQ(m.dateRepas, day) << c.name;
        // An exact match needs a clock that does not move between the recording and this check.
        EXPECT_EQ(m.dateRepasPris, Clock::Now()) << c.name;
        EXPECT_EQ(m.borneId, kBorne) << c.name;
        EXPECT_EQ(m.typeRepasPris, 2) << c.name;
        EXPECT_EQ(m.codeUser, ecole->CodeUtilisateur) << c.name;
        EXPECT_EQ(m.annee, kYear) << c.name;
        // A plain scan carries no supplements.
        const TEcole::TSupplementsIds written = c.op == Op::Scan ? TEcole::TSupplementsIds{} : supplements;
        EXPECT_EQ(m.supplements, written) << c.name;
    }
}

// Without any meal type nothing is recorded; with a catalogue, a type 0
// takes the scanner's default, and a missing or unknown type is refused by
// every operation with its own message.
TEST_F(RepasScansSansTypes, DefaultMealTypeOfTheScanner)
{
    const Op ops[] = {Op::Scan, Op::ScanSupplements, Op::Synchro, Op::ScanPersonnel, Op::SynchroPersonnel};
    {
        // Loaded while no meal type exists; here every operation answers false without throwing,
        // and no row is written.
        auto ecole = LoadYear();
        TEleve *eleve = PupilOfClass(*ecole, '1');
        TPersonnel *staff = ecole->GetPersonnels()->GetById(school.staffIds.at(0));
        for (Op op : ops)
            EXPECT_FALSE(Record(*ecole, op, eleve, staff, 0, Day(2024, 10, 7))) << int(op);
        EXPECT_EQ(CountRows(), 0);
    }
    // The types are added only now, so the year has to be loaded again below to know them.
    repas = AddType("Repas chaud", kTypeRepasRepas, 0, 350);
    sandwich = AddType("Sandwich", kTypeRepasSandwich, 0, 280);
    // An id above the last one created, so it is in no catalogue entry.
    const int unknown = sandwich.id + 100;
    const QString noDefault = QStringLiteral("Aucun type de repas par défaut n'est attribué au scanner.");
    const QString notListed = QStringLiteral("Le type de repas attribué n'existe pas dans la liste des repas.");
    struct Case
    {
        const char *name;
        int scanDefault, given;
        QString error;    // empty: recorded
        int writtenType;
    };
    // A type that is given wins over the default: sandwich is written although the default is the
    // hot meal. An unknown given type is refused, not replaced by the valid default.
    const Case cases[] = {
        {"no default", 0, 0, noDefault, 0},
        {"unknown default", unknown, 0, notListed, 0},
        {"unknown type given", repas.id, unknown, notListed, 0},
        {"the default", repas.id, 0, QString(), repas.id},
        {"the type given first", repas.id, sandwich.id, QString(), sandwich.id},
    };
    auto ecole = LoadYear();
    TEleve *eleve = PupilOfClass(*ecole, '1');
    TPersonnel *staff = ecole->GetPersonnels()->GetById(school.staffIds.at(0));
    GlobalParams.MULTI_SCAN = true;
    // Counts across both loops: five cases times five operations use 25 days, 1 to 25 October, so
    // no recording meets another.
    int day = 0;
    for (const Case &c : cases) {
        GlobalParams.SCAN_REPA1 = c.scanDefault;
        for (Op op : ops) {
            const TDateTime jour = Day(2024, 10, 1) + double(day++);
            // An empty message stands for success; these cases check the stored type and skip the
            // exception part below.
            if (c.error.isEmpty()) {
                EXPECT_TRUE(Record(*ecole, op, eleve, staff, c.given, jour)) << c.name << " " << int(op);
                const QList<StoredMeal> rows = Stored(IsStaff(op), IsStaff(op) ? staff->Id : eleve->ELEVE_ID, jour);
                ASSERT_EQ(rows.size(), 1) << c.name;
                EXPECT_EQ(rows[0].typeId, c.writtenType) << c.name;
                continue;
            }
            // Only the expected exception type is caught, and any other fails the test. A
            // recording that goes through is reported without stopping, so the remaining
            // operations still run.
            try {
                Record(*ecole, op, eleve, staff, c.given, jour);
                ADD_FAILURE() << c.name << " " << int(op) << ": recorded";
            } catch (const ENoRepasTypeDefiniPourScan &e) {
                EXPECT_EQ(e.Message(), c.error) << c.name << " " << int(op);
            }
            // A refusal must also leave the day without a row.
            EXPECT_TRUE(Stored(IsStaff(op), IsStaff(op) ? staff->Id : eleve->ELEVE_ID, jour).isEmpty()) << c.name;
        }
    }
}

// The midday absence of a day is recorded once, a second call taking the
// database's refusal for "already there"; the day's list appends the
// year's pupils only.
TEST_F(RepasScans, MiddayAbsenceRecordedOnce)
{
    auto ecole = LoadYear();
    TEleve *first = PupilOfClass(*ecole, 'M');
    TEleve *second = PupilOfClass(*ecole, '1');
    const TDateTime day = Day(2024, 10, 8);
    // No pupil gives false, whereas an absence already recorded gives true.
    EXPECT_FALSE(ecole->AjouteAbsenceMidi(nullptr, day));
    EXPECT_TRUE(ecole->AjouteAbsenceMidi(first, day));
    EXPECT_TRUE(ecole->AjouteAbsenceMidi(first, day + 0.5)) << "the same day at noon";
    EXPECT_TRUE(ecole->AjouteAbsenceMidi(second, day));
    EXPECT_TRUE(ecole->AjouteAbsenceMidi(first, day + 1));
    // A pupil of another year or site.
    TQuery q(DataModule1->DBItm);
    // Written by plain SQL, as this id belongs to no pupil object of the loaded year.
    q.SQL().Add(QStringLiteral("INSERT INTO ABSENCES_MIDI (ELEVE_ID, DATE_MIDI, TYPE_ABSENCE) VALUES (:iE, :dJ, 1)"));
    q.ParamByName(QStringLiteral("iE")).SetAsInteger(school.studentIds.last() + 1000);
    q.ParamByName(QStringLiteral("dJ")).SetAsDateTime(day);
    q.ExecSQL();

    // Starts with one of the pupils expected in the result: the method appends both absentees
    // without looking for duplicates, so the second pupil is there twice and the size is 1 + 2 =
    // 3. The foreign row adds nothing.
    QList<TEleve *> list{second};
    ecole->GetElevesAbsentsMidi(list, day);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], second) << "the list is not cleared";
    EXPECT_EQ(QSet<TEleve *>(list.begin() + 1, list.end()), (QSet<TEleve *>{first, second}));
    // Inside a caller's transaction, which must stay usable after it.
    DataModule1->DBItm->StartTransaction();
    EXPECT_TRUE(ecole->AjouteAbsenceMidi(first, day));
    // This insert follows a refused one in the same transaction and has to succeed and survive the
    // commit, as the list for that day shows below.
    EXPECT_TRUE(ecole->AjouteAbsenceMidi(second, day + 2));
    DataModule1->DBItm->Commit();
    list.clear();
    ecole->GetElevesAbsentsMidi(list, day + 2);
    EXPECT_EQ(list, QList<TEleve *>{second});
    TQuery count(DataModule1->DBItm);
    count.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ABSENCES_MIDI WHERE ELEVE_ID = :iE"));
    count.ParamByName(QStringLiteral("iE")).SetAsInteger(first->ELEVE_ID);
    count.Open();
    // Four calls for this pupil returned true, but they cover two days, 8 and 9 October, so two
    // rows exist.
    EXPECT_EQ(count.Fields(0).AsInteger(), 2);
}

// Presence counts and amounts: a month counts its days of the year, a period
// the days inside it, the year every day within its bounds (late August and
// early July included).
TEST_F(RepasScans, PresenceCountsAndAmounts)
{
    GlobalParams.PRIX_REPAS = Cents(425);
    auto ecole = LoadYear();
    TEleve *e = PupilOfClass(*ecole, 'P');
    TEleve *other = PupilOfClass(*ecole, '1');
    ASSERT_TRUE(e && other);
    // The counts below depend on these two bounds, so a fixture with other dates stops the test
    // here.
    ASSERT_EQ(ecole->GetDateDebutAnnee(), Day(2024, 8, 26));
    ASSERT_EQ(ecole->GetDateFinAnnee(), Day(2025, 7, 4));
    // Two of the eight days lie outside the year: 20 August is before its start and 10 July after
    // its end. The other six are what the yearly amount counts.
    const TDateTime days[] = {Day(2024, 8, 20), Day(2024, 8, 28), Day(2024, 9, 10), Day(2024, 9, 20),
                              Day(2024, 10, 5), Day(2024, 10, 20), Day(2025, 7, 2),  Day(2025, 7, 10)};
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("INSERT INTO PRESENCES_REPAS (ELEVE_ID, DATE_MIDI, TYPE_REPAS) VALUES (:iE, :dJ, 1)"));
    // Reuses one query and sets both parameters anew for each row.
    auto insert = [&q](int eleve, TDateTime d) {
        q.ParamByName(QStringLiteral("iE")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dJ")).SetAsDateTime(d);
        q.ExecSQL();
    };
    for (TDateTime d : days)
        insert(e->ELEVE_ID, d);
    // Another pupil on a day the first one also has: it must not raise his September count, but
    // must appear in the day's list.
    insert(other->ELEVE_ID, Day(2024, 9, 20));

    struct Month
    {
        int mois, count;
    };
    // August gives 1 because the 20th precedes the school year, and July gives 1 because the 10th
    // follows it. September has two days, so its amount is 2 x 4.25 = 8.50; an empty month gives
    // zero.
    for (const Month &m : {Month{8, 1}, Month{9, 2}, Month{10, 2}, Month{7, 1}, Month{11, 0}}) {
        EXPECT_EQ(ecole->GetNbPresencesRepasMois(e, m.mois), m.count) << m.mois;
        EXPECT_EQ(ecole->GetMontantPresencesRepasMois(e, m.mois), GlobalParams.PRIX_REPAS * m.count) << m.mois;
    }
    struct Period
    {
        const char *name;
        TDateTime debut, fin;
        int count;
    };
    // Both ends belong to the period, as the one-day case shows. The first period holds 20
    // September and 5 October. August is limited by the start of the year and keeps only the 28th,
    // and reversed bounds give zero rather than an error.
    const Period periods[] = {
        {"15 September to 10 October", Day(2024, 9, 15), Day(2024, 10, 10), 2},
        {"one day", Day(2024, 10, 5), Day(2024, 10, 5), 1},
        {"the summer's end", Day(2024, 8, 1), Day(2024, 8, 31), 1},
        {"reversed", Day(2024, 10, 10), Day(2024, 9, 15), 0},
    };
    for (const Period &p : periods)
        EXPECT_EQ(ecole->GetMontantPresencesRepasPeriode(e, p.debut, p.fin), GlobalParams.PRIX_REPAS * p.count)
            << p.name;
    // Six days inside the year at 4.25 make 25.50.
    EXPECT_EQ(ecole->GetMontantPresencesRepasAnnee(e), GlobalParams.PRIX_REPAS * 6);

    QStringList dates{QStringLiteral("stale")};
    // The result is 0 although two dates are found, so the number of days has to be taken from the
    // list, which is cleared first.
    EXPECT_EQ(ecole->GetDatesPresencesRepasMois(e->ELEVE_ID, 10, dates), 0);
    ASSERT_EQ(dates.size(), 2);
    // Each entry is the date's numeric value as text, hence the conversion through a double.
    EXPECT_EQ(TDateTime(dates[0].toDouble()), Day(2024, 10, 5));
    EXPECT_EQ(TDateTime(dates[1].toDouble()), Day(2024, 10, 20));

    QList<TEleve *> present;
    ecole->GetElevesPresencesRepas(present, Day(2024, 9, 20));
    // Compared as sets, so the order of the pupils does not matter.
    EXPECT_EQ(QSet<TEleve *>(present.begin(), present.end()), (QSet<TEleve *>{e, other}));

    // Removes that day alone: September keeps the 20th, and the yearly amount falls by one meal to
    // 5 x 4.25 = 21.25.
    ecole->SupprimePresenceRepas(e, Day(2024, 9, 10));
    EXPECT_EQ(ecole->GetNbPresencesRepasMois(e, 9), 1);
    EXPECT_EQ(ecole->GetMontantPresencesRepasAnnee(e), GlobalParams.PRIX_REPAS * 5);
}

} // namespace
