/*
 * Sets up everything a day-of-orders benchmark reads, all from the constructor of one environment
 * object. The schemas are registered first, then the test data module gives the database, the
 * fixture fills in the pupils, four meal types are saved, Lignes writes the meal rows by direct
 * SQL, and TEcole is built last. That order matters: the rows carry the ids of the pupils and meal
 * types, and the school is created once they are committed. The database connection, GlobalParams
 * and the clock are global state, so the environment must outlive whatever is measured on it.
 */
#pragma once

// A day of the kitchen for the benchmarks of the day's orders: a school of
// `eleves` pupils, each with one reservation on Wednesday 15 January 2025
// among five meals (a hot meal, a plain sandwich and three sandwiches with
// supplements), a month of earlier meals beside them, the year loaded.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/mealkiosk/CommandesJour.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <memory>

constexpr int kCmdJourBenchAnnee = 2024;
// Bound as text both when the rows are inserted and in the plain query's equality on DATE_REPAS,
// so both must keep this exact form, midnight included.
inline const QString kCmdJourBenchJour = QStringLiteral("2025-01-15 00:00:00");

// QSqlQuery reports a failure only through its return value; throwing stops the set-up instead of
// leaving a day with rows missing.
inline void CmdJourBenchExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

inline int CmdJourBenchType(const char *libelle, int typeRepas, int typeSupplement)
{
    TTypesRepas types;
    auto *t = new TTypeRepas;
    t->LIBELLE = QString::fromUtf8(libelle);
    t->TYPE_REPAS = std::uint8_t(typeRepas);
    t->TYPE_SUPPLEMENT = std::uint8_t(typeSupplement);
    t->MONTANT = Currency::FromString(QStringLiteral("3.50"));
    types.Add(t);
    types.Save();
    // Read after Save and while the local list still exists.
    return t->Id;
}

struct CmdJourBenchEnv
{
    explicit CmdJourBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
        module = std::make_unique<TestDataModule>();
        // Integer division: 300 pupils give 12 and 3,000 give 120, while fewer than 25 would give
        // 0.
        school = BuildSchoolFixture({eleves, eleves / 25, kCmdJourBenchAnnee});
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0, 0));
        GlobalParams.ANNEE = kCmdJourBenchAnnee;
        GlobalParams.CODE_REPAS = false;
        GlobalParams.CH_PER_RES = false;
        repas = CmdJourBenchType("Repas chaud", kTypeRepasRepas, 0);
        sandwich = CmdJourBenchType("Sandwich", kTypeRepasSandwich, 0);
        crudites = CmdJourBenchType("Crudités", kTypeRepasSandwich, 1);
        sauce = CmdJourBenchType("Sauce", kTypeRepasSandwich, 2);
        Lignes();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kCmdJourBenchAnnee, QString(), false,
                                         TDateTime(), std::nullopt, false);
        // The results are dropped; calling here puts any first-call work in the set-up, not in a
        // measured round.
        ecole->GetTypesRepas();
        ecole->GetPersonnels();
    }
    ~CmdJourBenchEnv() { Clock::Reset(); }

    // The day's reservations, one a pupil in turn among the five meals,
    // after a meal a school day from 16 December.
    void Lignes()
    {
        QStringList jours;
        // Only weekends are left out, so 25 December and 1 January count: 22 days.
        for (QDate d(2024, 12, 16); d <= QDate(2025, 1, 14); d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                jours << d.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
        QSqlDatabase db = DataModule1->DBItm->Connection();
        db.transaction();
        QSqlQuery c(db);
        const int total = int(school.studentIds.size() * (jours.size() + 1));
        // Reserves a block of ids by raising the counter before reading it. With 300 pupils, total
        // is 300 * 23 = 6900; a counter that stood at 0 then reads 6900, id starts at 0 and the
        // rows take 1 to 6900.
        c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + ? WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        c.addBindValue(total);
        CmdJourBenchExec(c);
        c.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        CmdJourBenchExec(c);
        int id = (c.next() ? c.value(0).toInt() : 0) - total;
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral(
            "INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, DATE_REPAS, "
            "HEURE_REPAS, COUT, FLG_REPAS_PRIS, TYPE_REPAS_PRIS, FLG_RESERVATION, FLG_FACTURER, "
            "ANNEE_SCOLAIRE, "
            "TYPE_SUPPLEMENT_1, TYPE_SUPPLEMENT_2) VALUES (?, ?, 0, ?, ?, '1899-12-30 12:00:00', 3.5, ?, 1, "
            "?, 0, "
            "?, ?, ?)"));
        auto ligne = [&](int eleve, int type, const QString &jour, int pris, int reservation, int s1,
                         int s2) {
            // Values bind by position, so this order must follow the placeholders above.
            ins.addBindValue(++id);
            ins.addBindValue(eleve);
            ins.addBindValue(type);
            ins.addBindValue(jour);
            ins.addBindValue(pris);
            ins.addBindValue(reservation);
            ins.addBindValue(kCmdJourBenchAnnee);
            ins.addBindValue(s1);
            ins.addBindValue(s2);
            CmdJourBenchExec(ins);
        };
        // Meal type, then two supplements, 0 meaning none. The five combinations differ, which
        // yields the five groups the benchmark checks for.
        const std::array<std::array<int, 3>, 5> menus{{{repas, 0, 0},
                                                       {sandwich, 0, 0},
                                                       {sandwich, crudites, 0},
                                                       {sandwich, sauce, 0},
                                                       {sandwich, crudites, sauce}}};
        int n = 0;
        for (int eleve : std::as_const(school.studentIds)) {
            for (const QString &jour : std::as_const(jours))
                ligne(eleve, repas, jour, 1, 0, 0, 0);
            // Pupils take the menus in rotation, so 300 pupils make 60 reservations a group; fewer
            // than five would leave a group empty.
            const auto &m = menus[size_t(n++ % 5)];
            ligne(eleve, m[0], kCmdJourBenchJour, 0, 1, m[1], m[2]);
        }
        db.commit();
    }

    // Declared first so that it is destroyed last, after the school that was loaded through it.
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    int repas = 0, sandwich = 0, crudites = 0, sauce = 0;
    std::unique_ptr<TEcole> ecole;
};
