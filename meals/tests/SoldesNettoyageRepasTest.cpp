// The year's meal balances in one pass and the clean-up of the duplicate
// platform reservations.

#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/NettoyageAnnee.h"
#include "core/base/NumberRoutines.h"
#include "platform/Schema.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <string>

namespace {

// Writes meal and payment rows straight into the tables and reads them back as texts, so that the
// tests compare what the year's methods do with rows they control column by column.
class SoldesNettoyageRepas : public RepasAnneeDb
{
protected:
    // One meal row to insert. The tests fill it by position, so the order of the fields is part of
    // its use: a field added in the middle would shift the values of the existing rows. A meal
    // normally names a pupil or a staff member and leaves the other at 0.
    struct Meal
    {
        int eleve = 0, personnel = 0, type = 0;
        TDateTime day;
        int cents = 0;
        bool billed = false, reservation = false;
        int typeReservation = 0;
        const char *user = nullptr;
        int annee = kYear;
    };

    // The current and the archive table take the same columns, so the table is a parameter. Ids
    // come from the one REPAS_ELEVE counter for both, which keeps them distinct across the tables;
    // the id is returned so that a test can find its row again.
    static int AddMeal(const QString &table, const Meal &m)
    {
        const int id = DataModule1->NextCounter(QStringLiteral("REPAS_ELEVE"));
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
                        "INSERT INTO %1 (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
                        "PERSONNEL_ID, COUT, FLG_FACTURER, FLG_RESERVATION, TYPE_RESERVATION, CODE_USER, "
                        "ANNEE_SCOLAIRE, TYPE_SUPPLEMENT_3, ID_LMV) VALUES (:iId, :dJour, :iType, "
                        ":iEleve, :iPers, :cCout, :iFact, :iRes, :iTypeRes, :sUser, :iAnnee, :iSup, :iLmv)")
                        .arg(table));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(m.day);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(m.type);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(m.eleve);
        q.ParamByName(QStringLiteral("iPers")).SetAsInteger(m.personnel);
        q.ParamByName(QStringLiteral("cCout")).SetAsCurrency(Cents(m.cents));
        q.ParamByName(QStringLiteral("iFact")).SetAsInteger(m.billed ? 1 : 0);
        q.ParamByName(QStringLiteral("iRes")).SetAsInteger(m.reservation ? 1 : 0);
        q.ParamByName(QStringLiteral("iTypeRes")).SetAsInteger(m.typeReservation);
        // Without a user the column is NULL, not an empty text.
        if (m.user)
            q.ParamByName(QStringLiteral("sUser")).SetAsString(QLatin1String(m.user));
        else
            q.ParamByName(QStringLiteral("sUser")).Clear();
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(m.annee);
        // Derived from the id so that rows otherwise alike still differ: id 10 gives 10 % 7 + 1 =
        // 4 here and 30 for ID_LMV.
        q.ParamByName(QStringLiteral("iSup")).SetAsInteger(id % 7 + 1);
        q.ParamByName(QStringLiteral("iLmv")).SetAsInteger(id * 3);
        q.ExecSQL();
        return id;
    }

    // The date is the same whatever the year asked for, so a payment of kYear - 1 can be told
    // apart by ANNEE_SCOLAIRE alone. The cpas flag marks money that came from the outside body.
    static void AddPayment(int eleve, int personnel, int cents, bool cpas, int annee = kYear)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, "
                           "TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE, FLG_CPAS) VALUES (:iId, :iEleve, "
                           ":iPers, :cMontant, 1, :dJour, :iAnnee, :iCpas)"));
        q.ParamByName(QStringLiteral("iId"))
            .SetAsInteger(DataModule1->NextCounter(QStringLiteral("REPAS_PAIEMENT")));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("iPers")).SetAsInteger(personnel);
        q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(Cents(cents));
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(Day(2024, 9, 2));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("iCpas")).SetAsInteger(cpas ? 1 : 0);
        q.ExecSQL();
    }

    // The values of the technical copy's meal columns, as texts.
    static QStringList TechColumns()
    {
        // Taken from the declared schema, so a column added to the copy is compared without a
        // change here. DATE_SUPPRESSION is left out because Rows selects the same list from
        // REPAS_ELEVE; the columns that remain must exist in both tables.
        QStringList c;
        for (const ColumnDef &col : Schema::FindTable(QStringLiteral("TECH_REPAS_ELEVE"))->columns)
            if (col.name != QLatin1String("DATE_SUPPRESSION"))
                c << col.name;
        return c;
    }
    // Gives the rows keyed by the first declared column, which the reservation test relies on
    // being the meal's id. The extra text is appended right after the table name and therefore
    // needs its own leading space.
    static QMap<int, QStringList> Rows(const QString &table, const QString &extra = QString())
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT %1 FROM %2%3")
                        .arg(TechColumns().join(QStringLiteral(", ")), table, extra));
        q.Open();
        QMap<int, QStringList> rows;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            // NULL gets a text of its own, otherwise a copy that turned it into an empty string
            // would pass as equal.
            for (int i = 0; i < q.FieldCount(); ++i)
                values << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
            rows.insert(q.Fields(0).AsInteger(), values);
        }
        return rows;
    }

    // The first n pupils who are neither the boarder nor among those who left. It may return fewer
    // than n, hence the size assertion in each test before indexing.
    QList<int> Pupils(int n) const
    {
        QList<int> ids;
        for (int id : school.studentIds)
            if (id != school.boarderId && !school.leftIds.contains(id) && ids.size() < n)
                ids << id;
        return ids;
    }
};

// Each person's payments and meals; the balance expected is computed from
// them: payments minus meals, less, for a pupil an outside body pays for,
// that body's payments minus its billed meals of its meal types.
TEST_F(SoldesNettoyageRepas, BalancesOfPupilsAndStaffInOnePass)
{
    const TypeFixture organisme = AddType("Repas CPAS", kTypeRepasRepas, 0, 410, true);
    const QList<int> p = Pupils(5);
    ASSERT_EQ(p.size(), 5);
    const int staffA = school.staffIds.at(0), staffB = school.staffIds.at(1);
    // In the data below one of eleve and personnel is 0, and a non-zero eleve decides that the
    // balance goes to the pupils' map.
    struct Person
    {
        int eleve, personnel;
        bool organisme;
        QList<std::pair<int, bool>> payments;    // cents, paid by the organisation
        QList<std::tuple<int, int, bool>> meals; // type, cents, billed
    };
    // p[4] is absent on purpose: he gets no row and serves to show what the pass does with such a
    // pupil.
    const QList<Person> persons = {
        {p[0], 0, false, {{2000, false}, {550, false}}, {{repas.id, 350, false}, {repas.id, 350, false}}},
        {p[1],
         0,
         true,
         {{1000, false}, {1500, true}},
         {{organisme.id, 410, true}, {organisme.id, 410, false}, {repas.id, 350, true}}},
        {p[2], 0, false, {{1234, false}}, {}},
        {p[3], 0, false, {}, {{sandwich.id, 280, false}, {repas.id, 350, false}}},
        {0, staffA, false, {{800, false}}, {{repas.id, 351, false}}},
        {0, staffB, false, {}, {{repas.id, 351, false}, {repas.id, 351, false}}},
    };
    // An amount that none of the balances comes to, so a cached balance the pass did not write is
    // recognised.
    const Currency sentinel = Cents(-4242);

    for (const bool archive : {false, true}) {
        SCOPED_TRACE(archive ? "archived past year" : "current year");
        // The second round uses the same people, so the rows of the first would add to its sums if
        // they stayed.
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ARCHIVES_REPAS_ELEVE"));
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM REPAS_PAIEMENT"));
        // Switched together with AnneePassee, set once the year is loaded. With both true the
        // meals are expected from ARCHIVES_REPAS_ELEVE, with both false from REPAS_ELEVE.
        GlobalParams.ARCHIV_REP = archive;
        const QString read = archive ? QStringLiteral("ARCHIVES_REPAS_ELEVE") : QStringLiteral("REPAS_ELEVE");
        const QString other =
            archive ? QStringLiteral("REPAS_ELEVE") : QStringLiteral("ARCHIVES_REPAS_ELEVE");
        // Two maps, since a pupil and a staff member may bear the same number.
        QMap<int, Currency> expectedPupil, expectedStaff;
        for (const Person &person : persons) {
            Currency paye, mange, payeOrg, mangeOrg;
            for (const auto &[cents, cpas] : person.payments) {
                AddPayment(person.eleve, person.personnel, cents, cpas);
                paye += Cents(cents);
                if (cpas)
                    payeOrg += Cents(cents);
            }
            // A meal lowers the balance whether billed or not; the body's share takes in just the
            // billed ones of its own type. Of the three meals of p[1], the first alone, 4.10,
            // meets both conditions.
            for (const auto &[type, cents, billed] : person.meals) {
                AddMeal(read, {person.eleve, person.personnel, type, Day(2024, 10, 7), cents, billed});
                mange += Cents(cents);
                if (billed && type == organisme.id)
                    mangeOrg += Cents(cents);
            }
            // Rows that must not count: another year, and the other meal table.
            AddMeal(read, {person.eleve, person.personnel, repas.id, Day(2023, 10, 9), 999, true, false, 0,
                           nullptr, kYear - 1});
            // This row has the right year and sits in the wrong table, so nothing but the choice
            // of table keeps its 7.77 out of the balance.
            AddMeal(other, {person.eleve, person.personnel, repas.id, Day(2024, 10, 8), 777});
            AddPayment(person.eleve, person.personnel, 333, true, kYear - 1);
            // For p[1]: 25.00 paid less 11.70 eaten is 13.30; the body paid 15.00 and was billed
            // 4.10, so 10.90 more comes off and 2.40 is left. For p[0] the last term is zero:
            // 25.50 - 7.00 = 18.50.
            const Currency solde = paye - mange - (person.organisme ? payeOrg - mangeOrg : Currency());
            (person.eleve ? expectedPupil[person.eleve] : expectedStaff[person.personnel]) = solde;
        }

        auto ecole = LoadYear();
        ecole->AnneePassee = archive;
        // Put in place before the pass, so that a balance equal to the expected one can only have
        // been written by it.
        for (int id : p)
            ecole->GetEleveById(id)->SoldeRepasCache = sentinel;
        // Set on the loaded pupil and not in the database, so it has to come after LoadYear and
        // before the pass that depends on it.
        ecole->GetEleveById(p[1])->FlgOrganisme = true;
        ecole->ChargeSoldesRepas();

        for (auto it = expectedPupil.cbegin(); it != expectedPupil.cend(); ++it) {
            const TEleve *e = ecole->GetEleveById(it.key());
            EXPECT_EQ(e->SoldeRepasCache.ToSqlText(), it.value().ToSqlText()) << "pupil " << it.key();
            if (!archive) // the balance read person by person agrees
                EXPECT_EQ(e->GetSoldeRepas().ToSqlText(), it.value().ToSqlText()) << "pupil " << it.key();
        }
        for (auto it = expectedStaff.cbegin(); it != expectedStaff.cend(); ++it)
            EXPECT_EQ(ecole->GetPersonnels()->GetById(it.key())->SoldeRepasCache.ToSqlText(),
                      it.value().ToSqlText())
                << "staff " << it.key();
        // Without a row of the year, the balance held stays.
        EXPECT_EQ(ecole->GetEleveById(p[4])->SoldeRepasCache.ToSqlText(), sentinel.ToSqlText());
    }
}

// The year's pass and the tablets' lines against each person's sums walked
// row by row: credits and debits, a pupil without a row, rows of other
// years, a row that names a pupil and a staff member.
TEST_F(SoldesNettoyageRepas, BalancesAndTabletLinesAgreeWithEachPersonsRows)
{
    const QList<int> p = Pupils(5);
    ASSERT_EQ(p.size(), 5);
    const int staff = school.staffIds.at(0);
    // Cents are positive for payments and meals alike; the payment flag gives the sign. A row may
    // name both a pupil and a staff member.
    struct Row
    {
        bool payment;
        int eleve, personnel, cents, annee;
    };
    struct Case
    {
        const char *name;
        QList<Row> rows;
    };
    // Amounts build up over the cases: p[0] stands at 50.00 - 3.50 - 2.80 = 43.70 after the first
    // and at 39.60 once the shared meal of 4.10 is added, while the staff member comes to 10.00 -
    // 4.10 = 5.90.
    const QList<Case> cases = {
        {"credit",
         {{true, p[0], 0, 5000, kYear}, {false, p[0], 0, 350, kYear}, {false, p[0], 0, 280, kYear}}},
        {"debit", {{true, p[1], 0, 100, kYear}, {false, p[1], 0, 350, kYear}, {false, p[1], 0, 350, kYear}}},
        {"meals only", {{false, p[2], 0, 350, kYear}}},
        {"payment only, other years ignored",
         {{true, p[3], 0, 1234, kYear}, {true, p[3], 0, 999, kYear - 1}, {false, p[3], 0, 777, kYear - 1},
          {false, p[3], 0, 555, kYear + 1}}},
        {"a row of a pupil and a staff member counts for both",
         {{false, p[0], staff, 410, kYear}, {true, 0, staff, 1000, kYear}}},
        {"no row of the year", {{true, p[4], 0, 4321, kYear - 1}, {false, p[4], 0, 350, kYear - 1}}},
    };
    const Currency sentinel = Cents(-4242);

    // Round n plays the first n cases together, so each new case is also checked for its effect on
    // the people of the earlier ones. The trace names the case added last.
    for (int n = 1; n <= cases.size(); ++n) {
        SCOPED_TRACE(std::string("cases up to: ") + cases[n - 1].name);
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM REPAS_PAIEMENT"));
        QHash<int, Currency> pupils, staffs;
        // Kept apart from the sums because rows that cancel out to 0 and no rows at all lead to
        // different results: the first writes 0, the second leaves the cache alone.
        QSet<int> withRows;
        for (int c = 0; c < n; ++c)
            for (const Row &r : cases[c].rows) {
                if (r.payment)
                    AddPayment(r.eleve, r.personnel, r.cents, false, r.annee);
                else
                    AddMeal(QStringLiteral("REPAS_ELEVE"),
                            {r.eleve, r.personnel, repas.id, Day(r.annee, 10, 7), r.cents, false, false, 0,
                             nullptr, r.annee});
                // The row is already in the table at this point; skipping it here leaves it out of
                // the expected sums only.
                if (r.annee != kYear)
                    continue;
                const Currency signe = r.payment ? Cents(r.cents) : Currency() - Cents(r.cents);
                // Two separate tests and no else: the shared meal has to lower the balance of the
                // pupil and of the staff member.
                if (r.eleve != 0) {
                    pupils[r.eleve] += signe;
                    withRows << r.eleve;
                }
                if (r.personnel != 0)
                    staffs[r.personnel] += signe;
            }

        auto ecole = LoadYear();
        for (int id : p)
            ecole->GetEleveById(id)->SoldeRepasCache = sentinel;
        ecole->GetPersonnels()->GetById(staff)->SoldeRepasCache = sentinel;
        ecole->ChargeSoldesRepas();
        for (int id : p) {
            SCOPED_TRACE("pupil " + std::to_string(id));
            const TEleve *e = ecole->GetEleveById(id);
            // A pupil without a row of the year keeps the balance held.
            const Currency attendu = withRows.contains(id) ? pupils.value(id) : sentinel;
            // The two readers differ for a pupil without a row: the pass keeps the sentinel in the
            // cache, while GetSoldeRepas computes 0, the default that value() gives for an absent
            // id.
            EXPECT_EQ(e->SoldeRepasCache.ToSqlText(), attendu.ToSqlText());
            EXPECT_EQ(e->GetSoldeRepas().ToSqlText(), pupils.value(id).ToSqlText());
        }
        // His first rows come with the fifth case, so the sentinel is expected through the first
        // four rounds and 5.90 afterwards.
        EXPECT_EQ(ecole->GetPersonnels()->GetById(staff)->SoldeRepasCache.ToSqlText(),
                  (staffs.contains(staff) ? staffs.value(staff) : sentinel).ToSqlText());

        // The lines show the balance of the year's rows, 0 without one.
        for (int id : p) {
            // The balance is the eighth field of the line, hence value(7), which yields an empty
            // text if the line is shorter. A pupil missing from his site's lines leaves champ
            // empty too, and the comparison fails. While p[4] has no row of the year his cache
            // holds the sentinel, yet his line must show 0.
            SCOPED_TRACE("line of pupil " + std::to_string(id));
            TEleve *e = ecole->GetEleveById(id);
            TEleveLines lignes;
            ecole->GetLignesTabletteCompletes(e->GetEtude().CODE_IMPLANTATION, lignes);
            QString champ;
            for (const auto &[ligne, eleve] : lignes)
                if (eleve == e)
                    champ = ligne.split(QLatin1Char(';')).value(7);
            EXPECT_EQ(champ, FloatToStr(pupils.value(id).ToDouble()));
        }
    }
}

// Runs the clean-up first with a forced failure, then for real, then once more on the cleaned
// table. Rows are duplicates when pupil, day and meal type agree; the oldest stays whatever its
// origin, and later ones go if they are the platform's.
TEST_F(SoldesNettoyageRepas, DuplicatePlatformReservationsAreCopiedThenRemoved)
{
    const QList<int> p = Pupils(5);
    ASSERT_EQ(p.size(), 5);
    auto ecole = LoadYear();
    // The bound is a whole day without its time, so subtracting 1 gives exactly the day before.
    const TDateTime first = DateOnly(ecole->GetDateDebutAnnee());
    const TDateTime day = Day(2024, 10, 7);
    const TDateTime before = first - 1;
    struct Row
    {
        Meal meal;
        bool removed;
    };
    // Type 0 leaves the user code as the mark of the platform; the rows of p[2] carry the other
    // mark, type 3 under another user.
    auto lmv = [](int eleve, int type, TDateTime d) {
        return Meal{eleve, 0, type, d, 350, false, true, 0, "LMV"};
    };
    // The list order is the order of insertion and so the age of the rows. Four of the rows are
    // expected to go: two of p[0], one of p[1] and one of p[2].
    const QList<Row> rows = {
        // Three rows of one pupil, day and type: the oldest, of any kind, stays.
        {{p[0], 0, repas.id, day, 350, false, false, 2, "SECR"}, false},
        {lmv(p[0], repas.id, day), true},
        {lmv(p[0], repas.id, day), true},
        // Another type the same day, alone: stays.
        {lmv(p[0], sandwich.id, day), false},
        // The first day of the year counts; the day before does not.
        {lmv(p[1], repas.id, first), false},
        {lmv(p[1], repas.id, first), true},
        {lmv(p[1], repas.id, before), false},
        {lmv(p[1], repas.id, before), false},
        // Reservations of kind 3 are platform ones too.
        {{p[2], 0, repas.id, day, 350, false, true, 3, "PROF"}, false},
        {{p[2], 0, repas.id, day, 350, false, true, 3, "PROF"}, true},
        // Repeated reservations of the school's own windows stay.
        {{p[3], 0, repas.id, day, 350, false, true, 2, "SECR"}, false},
        {{p[3], 0, repas.id, day, 350, false, true, 2, "SECR"}, false},
        // The platform's row is the oldest: a later row of the school stays.
        {lmv(p[4], repas.id, day), false},
        {{p[4], 0, repas.id, day, 350, false, false, 2, "SECR"}, false},
        // Staff rows are not the platform's.
        {{0, school.staffIds.at(0), repas.id, day, 351, false, true, 3, "LMV"}, false},
        {{0, school.staffIds.at(0), repas.id, day, 351, false, true, 3, "LMV"}, false},
    };
    // Runs parallel to rows: ids[i] is the database id of rows[i].
    QList<int> ids;
    for (const Row &r : rows)
        ids << AddMeal(QStringLiteral("REPAS_ELEVE"), r.meal);
    const QMap<int, QStringList> avant = Rows(QStringLiteral("REPAS_ELEVE"));

    // A failure between the copy and the deletion leaves both tables as they were.
    QString failedAt;
    // The hook notes the step it was called at and then throws, which breaks off the clean-up
    // there. It holds a reference to failedAt, so it must be removed before that variable goes.
    NettoyageAnnee::SetEtapeHookForTests([&failedAt](const char *etape) {
        failedAt = QLatin1String(etape);
        throw Exception(QStringLiteral("panne"));
    });
    EXPECT_THROW(ecole->SupprimeDoublonsReservationsRepas(), Exception);
    // Left in place, the hook would make the real run below throw as well.
    NettoyageAnnee::SetEtapeHookForTests({});
    // Shows that the exception came from the intended step and not from something earlier, in
    // which case the unchanged tables would prove nothing.
    EXPECT_EQ(failedAt, QStringLiteral("doublons-reservations"));
    EXPECT_EQ(Rows(QStringLiteral("REPAS_ELEVE")), avant);
    EXPECT_TRUE(Rows(QStringLiteral("TECH_REPAS_ELEVE")).isEmpty());

    int expectedRemoved = 0;
    for (const Row &r : rows)
        expectedRemoved += r.removed ? 1 : 0;
    EXPECT_EQ(ecole->SupprimeDoublonsReservationsRepas(), expectedRemoved);
    const QMap<int, QStringList> apres = Rows(QStringLiteral("REPAS_ELEVE"));
    // Copies without a deletion date are filtered out, so a missing date shows up as a missing
    // copy.
    const QMap<int, QStringList> copies =
        Rows(QStringLiteral("TECH_REPAS_ELEVE"), QStringLiteral(" WHERE DATE_SUPPRESSION IS NOT NULL"));
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(apres.contains(ids[i]), !rows[i].removed);
        if (rows[i].removed)
            EXPECT_EQ(copies.value(ids[i]), avant.value(ids[i])); // the whole row
    }
    // The loop looks up the copies of the removed rows; the count adds that no row that stayed was
    // copied with them.
    EXPECT_EQ(copies.size(), expectedRemoved);
    // Nothing left to remove.
    EXPECT_EQ(ecole->SupprimeDoublonsReservationsRepas(), 0);
}

} // namespace
