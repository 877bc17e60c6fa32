// The platform's lines the import leaves aside (days outside the current and
// the next school year, pupils the year does not hold) and the window's
// collection after a write the database refused.

#include "meals/ReservationsLmv.h"
#include "meals/tests/PanneRepasEleve.h"
#include "meals/tests/RepasAnneeFixture.h"

#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"

#include <QSet>

#include <ostream>
#include <random>
#include <vector>

namespace {

const char *const kEnteteLmvPlateforme = "id_eleve;date_repas;type_repas_id;date_insert;statut;id";

class ReservationsLmvLeftAside : public RepasAnneeDb
{
protected:
    // One line of the platform, the day as the platform writes it.
    static QString Line(int eleve, const QString &day, int type, bool active, int id)
    {
        return QStringLiteral("%1;%2;%3;2025-01-10 18:45:12;%4;%5")
            .arg(eleve)
            .arg(day)
            .arg(type)
            .arg(active ? 1 : 0)
            .arg(id);
    }
    static QString Line(int eleve, TDateTime day, int type, bool active, int id)
    {
        return Line(eleve, day.ToDate().toString(QStringLiteral("yyyy-MM-dd")), type, active, id);
    }
    static QString Text(const QStringList &lines)
    {
        return (QStringList{QLatin1String(kEnteteLmvPlateforme)} + lines).join(QStringLiteral("\r\n"));
    }

    static int Count(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // A stored reservation of the pupil, as an earlier import left it.
    static int Store(int eleve, int type, TDateTime day)
    {
        TRepasEleves meals(SchoolYearOf(day), false);
        auto *m = new TRepasEleve;
        m->ELEVE_ID = eleve;
        m->REPAS_TYPE_ID = type;
        m->DATE_REPAS = day;
        m->FLG_RESERVATION = true;
        m->CODE_USER = QStringLiteral("LMV");
        meals.Add(m);
        meals.Save();
        return m->Id;
    }

    int Outsider() const { return school.studentIds.last() + 1000; }
};

// Today is 15 January 2025: the current school year is 2024-2025, the next
// one 2025-2026. A line outside those two years or of a pupil the year does
// not hold is left aside and counted; a cancellation too, the stored row
// staying as it is.
TEST_F(ReservationsLmvLeftAside, DaysAndPupilsOutsideTheTwoYearsAreCounted)
{
    auto ecole = LoadYear();
    const int p = PupilOfClass(*ecole, 'P')->ELEVE_ID;
    const int lastYearsMeal = Store(p, repas.id, Day(2024, 5, 13));
    struct Case
    {
        const char *name;
        int eleve; // 0: the pupil of the class
        QString day;
        bool active;
        int stored; // the pupil's rows of that day afterwards
        int horsAnnees, elevesInconnus;
    };
    const Case cases[] = {
        {"in the current year", 0, QStringLiteral("2025-01-20"), true, 1, 0, 0},
        {"first day of the current year", 0, QStringLiteral("2024-08-01"), true, 1, 0, 0},
        {"in the next year", 0, QStringLiteral("2025-10-06"), true, 1, 0, 0},
        {"last day of the next year", 0, QStringLiteral("2026-07-31"), true, 1, 0, 0},
        {"the year after the next", 0, QStringLiteral("2026-08-01"), true, 0, 1, 0},
        {"last year", 0, QStringLiteral("2024-05-14"), true, 0, 1, 0},
        {"last year's meal cancelled", 0, QStringLiteral("2024-05-13"), false, 1, 1, 0},
        {"year one", 0, QStringLiteral("0001-01-01"), true, 0, 1, 0},
        {"the zero day", 0, QStringLiteral("1899-12-30"), true, 0, 1, 0},
        {"last day of 9999", 0, QStringLiteral("9999-12-31"), true, 0, 1, 0},
        {"a pupil the year does not hold", Outsider(), QStringLiteral("2025-01-21"), true, 0, 0, 1},
        {"his cancellation", Outsider(), QStringLiteral("2025-01-21"), false, 0, 0, 1},
        {"an unknown pupil outside the years", Outsider(), QStringLiteral("2030-01-21"), true, 0, 1, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const int eleve = c.eleve ? c.eleve : p;
        const int before = CountRows();
        TRepasEleves meals(kYear, false);
        const TBilanReservationsLmv bilan =
            ImporteReservationsLmv(*ecole, Text({Line(eleve, c.day, repas.id, c.active, 900 + int(i))}),
                                   ecole->GetTypesRepas(), &meals);
        EXPECT_EQ(bilan.HorsAnnees, c.horsAnnees) << c.name;
        EXPECT_EQ(bilan.ElevesInconnus, c.elevesInconnus) << c.name;
        EXPECT_EQ(bilan.TypesInconnus, 0) << c.name;
        const bool written = c.active && c.horsAnnees + c.elevesInconnus == 0;
        EXPECT_EQ(CountRows() - before, written ? 1 : 0) << c.name;
        const QDate d = QDate::fromString(c.day, QStringLiteral("yyyy-MM-dd"));
        EXPECT_EQ(Stored(false, eleve, TDateTime::EncodeDate(d.year(), d.month(), d.day())).size(), c.stored)
            << c.name;
    }
    EXPECT_EQ(
        Count(
            QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = %1").arg(lastYearsMeal)),
        1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE ELEVE_ID = %1").arg(Outsider())),
              0);
}

// The end of the import's message names each reason with its count and its
// plural; nothing when nothing was left aside.
TEST_F(ReservationsLmvLeftAside, TheMessageCountsEachReason)
{
    struct Case
    {
        TBilanReservationsLmv bilan;
        const char *texte;
    };
    const Case cases[] = {
        {{0, 0, 0}, ""},
        {{1, 0, 0}, "1 réservation non importée : hors de l'année scolaire en cours et de la suivante."},
        {{3, 0, 0}, "3 réservations non importées : hors de l'année scolaire en cours et de la suivante."},
        {{0, 1, 0}, "1 réservation non importée : pour un élève inconnu de l'année scolaire."},
        {{0, 2, 0}, "2 réservations non importées : pour des élèves inconnus de l'année scolaire."},
        {{0, 0, 1}, "1 réservation non importée : d'un type de repas inconnu."},
        {{0, 0, 4}, "4 réservations non importées : de types de repas inconnus."},
        {{2, 1, 0},
         "3 réservations non importées : 2 hors de l'année scolaire en cours et de la suivante, "
         "1 pour un élève inconnu de l'année scolaire."},
        {{1, 2, 1},
         "4 réservations non importées : 1 hors de l'année scolaire en cours et de la suivante, "
         "2 pour des élèves inconnus de l'année scolaire, 1 d'un type de repas inconnu."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.bilan.Texte(), QString::fromUtf8(c.texte)) << c.texte;
}

// Whatever mix of days, pupils and types the platform sends, no row is
// written for a day outside the two years, the zero day or a pupil the year
// does not hold; each line left aside is counted under its reason.
TEST_F(ReservationsLmvLeftAside, RandomTextsWriteOnlyThePupilsAndDaysOfTheTwoYears)
{
    auto ecole = LoadYear();
    QList<int> held;
    for (int id : school.studentIds)
        if (ecole->GetEleveById(id))
            held << id;
    ASSERT_GT(held.size(), 3);
    const QSet<int> heldSet(held.cbegin(), held.cend());
    const int types[] = {repas.id, sandwich.id, crudites.id, sauce.id};
    const TDateTime first = Day(2024, 8, 1), last = Day(2026, 7, 31);
    std::mt19937 hasard(20250115);
    const auto tirage = [&](int n) { return int(hasard() % unsigned(n)); };
    int written = 0, leftAside = 0, refused = 0;
    for (int tour = 0; tour < 80; ++tour) {
        QStringList lines;
        TBilanReservationsLmv attendu;
        bool malformed = false;
        for (int n = 1 + tirage(8); n > 0; --n) {
            // Days: within the two years, at their edges, far outside, the zero day, no day at all.
            QString day;
            bool inside = false;
            const int sorte = tirage(40);
            if (sorte < 6) {
                day = QStringLiteral("%1-%2-%3")
                          .arg(1 + tirage(9999), 4, 10, QLatin1Char('0'))
                          .arg(1 + tirage(12), 2, 10, QLatin1Char('0'))
                          .arg(1 + tirage(28), 2, 10, QLatin1Char('0'));
            } else if (sorte < 9) {
                day = tirage(2) ? QStringLiteral("2024-07-31") : QStringLiteral("2026-08-01");
            } else if (sorte < 11) {
                day = QStringLiteral("1899-12-30");
            } else if (sorte < 12) {
                day = tirage(2) ? QStringLiteral("0000-01-01") : QStringLiteral("10000-01-01");
            } else {
                day = (first + double(tirage(int(last.Value() - first.Value()) + 1)))
                          .ToDate()
                          .toString(QStringLiteral("yyyy-MM-dd"));
                inside = true;
            }
            const QDate lu = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
            if (!lu.isValid() || lu.year() < 1)
                malformed = true; // the whole text is refused
            else if (!inside)
                inside = QDate(2024, 8, 1) <= lu && lu <= QDate(2026, 7, 31);
            const bool known = tirage(4) != 0;
            const int eleve = known ? held[tirage(int(held.size()))] : Outsider() + tirage(50);
            if (!inside)
                ++attendu.HorsAnnees;
            else if (!known)
                ++attendu.ElevesInconnus;
            lines << Line(eleve, day, types[tirage(4)], tirage(5) != 0, 1 + tirage(100000));
        }
        const int before = CountRows();
        TRepasEleves meals(kYear, false);
        TBilanReservationsLmv bilan;
        try {
            bilan = ImporteReservationsLmv(*ecole, Text(lines), ecole->GetTypesRepas(), &meals);
        } catch (const EConvertError &) {
            EXPECT_TRUE(malformed) << tour;
            EXPECT_EQ(CountRows(), before) << tour;
            ++refused;
            continue;
        }
        EXPECT_FALSE(malformed) << tour;
        EXPECT_EQ(bilan.HorsAnnees, attendu.HorsAnnees) << tour;
        EXPECT_EQ(bilan.ElevesInconnus, attendu.ElevesInconnus) << tour;
        EXPECT_EQ(bilan.TypesInconnus, 0) << tour;
        leftAside += bilan.Total();
        written += CountRows() - before;
    }
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, DATE_REPAS, ANNEE_SCOLAIRE FROM REPAS_ELEVE"));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int eleve = q.Fields(0).AsInteger();
        const TDateTime day = q.Fields(1).AsDateTime();
        EXPECT_TRUE(heldSet.contains(eleve)) << eleve;
        EXPECT_FALSE(day.IsZero()) << eleve;
        EXPECT_GE(day.Value(), first.Value()) << day.ToDate().toString().toStdString();
        EXPECT_LE(day.Value(), last.Value()) << day.ToDate().toString().toStdString();
        EXPECT_EQ(q.Fields(2).AsInteger(), SchoolYearOf(day)) << day.ToDate().toString().toStdString();
    }
    // Every outcome was met.
    EXPECT_GT(written, 20);
    EXPECT_GT(leftAside, 20);
    EXPECT_GT(refused, 2);
}

// A write the database refuses leaves the window's collection as the import
// found it: the added meal taken out, the cancelled reservation given back,
// the sandwich's supplements as they were, the window's own unsaved meal
// still pending. Its next save writes that meal alone.
TEST_F(ReservationsLmvLeftAside, ARefusedImportLeavesTheCollectionAsItWas)
{
    auto ecole = LoadYear();
    const int p = PupilOfClass(*ecole, 'M')->ELEVE_ID;
    const TDateTime d1 = Day(2025, 2, 3), d2 = Day(2025, 2, 4), d3 = Day(2025, 2, 5), d4 = Day(2025, 2, 6);
    const int sandwichId = Store(p, sandwich.id, d1);
    const int cancelledId = Store(p, repas.id, d2);
    TRepasElevesReduit meals(kYear, p, true, false);
    ASSERT_EQ(meals.Count(), 2);
    TRepasEleve *held[] = {meals.GetItem(0), meals.GetItem(1)};
    // The window's own meal, not saved yet.
    auto *own = new TRepasEleve;
    own->ELEVE_ID = p;
    own->REPAS_TYPE_ID = repas.id;
    own->DATE_REPAS = d4;
    meals.Add(own);
    const int rowsBefore = CountRows();
    const TDateTime stamp = held[0]->DATE_ENREGISTREMENT;

    const QString text = Text({
        Line(p, d3, repas.id, true, 1),     // added
        Line(p, d2, repas.id, false, 2),    // the stored one cancelled
        Line(p, d1, crudites.id, true, 3),  // on the stored sandwich
        Line(p, d3, sandwich.id, true, 4),  // added, then
        Line(p, d3, sandwich.id, false, 4), // cancelled in the same text
    });
    {
        PanneRepasEleve panne("UPDATE");
        EXPECT_THROW(ImporteReservationsLmv(*ecole, text, ecole->GetTypesRepas(), &meals), Exception);
    }

    EXPECT_EQ(CountRows(), rowsBefore);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")), 0);
    ASSERT_EQ(meals.Count(), 3);
    EXPECT_TRUE(meals.Deleted.isEmpty());
    EXPECT_EQ(meals.GetItem(0), held[0]);
    EXPECT_EQ(meals.GetItem(1), held[1]);
    EXPECT_EQ(meals.GetItem(2), own);
    EXPECT_EQ(held[0]->Id, sandwichId);
    EXPECT_EQ(held[0]->State, osNoChange);
    EXPECT_EQ(held[0]->TYPE_SUPPLEMENT, (std::array<int, 10>{}));
    EXPECT_EQ(held[0]->DATE_ENREGISTREMENT, stamp);
    EXPECT_EQ(held[1]->Id, cancelledId);
    EXPECT_EQ(held[1]->State, osNoChange);
    EXPECT_EQ(own->Id, -1);
    EXPECT_EQ(own->State, osNew);

    meals.Save();
    EXPECT_EQ(CountRows(), rowsBefore + 1);
    EXPECT_EQ(Stored(false, p, d4).size(), 1);
    EXPECT_TRUE(Stored(false, p, d3).isEmpty());
    ASSERT_EQ(Stored(false, p, d2).size(), 1);
    const QList<StoredMeal> sandwichRows = Stored(false, p, d1);
    ASSERT_EQ(sandwichRows.size(), 1);
    EXPECT_EQ(sandwichRows[0].supplements, (std::array<int, 10>{}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")), 0);

    // The same text once the database takes it: the collection follows.
    ASSERT_EQ(ImporteReservationsLmv(*ecole, text, ecole->GetTypesRepas(), &meals).Total(), 0);
    EXPECT_EQ(Stored(false, p, d3).size(), 1);
    EXPECT_TRUE(Stored(false, p, d2).isEmpty());
    EXPECT_EQ(Stored(false, p, d1)[0].supplements[0], crudites.id);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER")), 1);
}

} // namespace
