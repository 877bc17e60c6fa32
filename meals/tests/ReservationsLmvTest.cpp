#include "meals/tests/RepasAnneeFixture.h"

#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"

#include <ostream>
#include <random>
#include <vector>

namespace {

const char *const kHeader = "id_eleve;date_repas;type_repas_id;date_insert;statut;id";

class ReservationsLmv : public RepasAnneeDb
{
protected:
    ReservationsLmv() { billable = AddType("Repas facturable", kTypeRepasRepas, 0, 510, true); }

    // One line of the platform: the day as "yyyy-mm-dd".
    static QString Line(int eleve, TDateTime day, int type, const QString &statut, int id)
    {
        return QStringLiteral("%1;%2;%3;2024-09-30 18:45:12;%4;%5")
            .arg(eleve)
            .arg(day.ToDate().toString(QStringLiteral("yyyy-MM-dd")))
            .arg(type)
            .arg(statut)
            .arg(id);
    }

    // The header and the lines, ended as the platform ends them.
    static QString Text(const QStringList &lines)
    {
        return (QStringList{QLatin1String(kHeader)} + lines).join(QStringLiteral("\r\n"));
    }

    // Imports into a collection of the year loaded now; returns the skipped count.
    int Import(TEcole &ecole, const QString &text)
    {
        TRepasEleves meals(kYear, false);
        return ecole.ImporteReservationsRepasLmv(text, 0, ecole.GetTypesRepas(), &meals);
    }

    static int LogRows(int repasEleveId = 0)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE_SUPPRIMER") +
                    (repasEleveId ? QStringLiteral(" WHERE REPAS_ELEVE_ID = :iId") : QString()));
        if (repasEleveId)
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(repasEleveId);
        q.Open();
        return q.Fields(0).AsInteger();
    }

    TypeFixture billable;
};

// Supplements go into the first free slot of the day's sandwich whether
// they come before or after it; never twice, never on a hot meal, never
// past the tenth slot; a cancelled one leaves its slot and the sandwich.
TEST_F(ReservationsLmv, SupplementsLandOnTheSandwich)
{
    auto ecole = LoadYear();
    const int p = PupilOfClass(*ecole, '1')->ELEVE_ID;
    // Tokens: S sandwich, R hot meal, C raw vegetables, A sauce; "+" reserves, "-" cancels.
    struct Case
    {
        const char *name;
        std::vector<const char *> tokens;
        bool tenSlotsStored; // a stored sandwich of the day with its ten slots used
        int mainType;        // 0: no meal of the day
        std::vector<int> slots;
    };
    const int S = sandwich.id, R = repas.id, C = crudites.id, A = sauce.id;
    const std::vector<int> full = {901, 902, 903, 904, 905, 906, 907, 908, 909, 910};
    const Case cases[] = {
        {"after its sandwich", {"S+", "C+"}, false, S, {C}},
        {"before its sandwich", {"C+", "S+"}, false, S, {C}},
        {"one repeated", {"C+", "S+", "C+", "A+"}, false, S, {C, A}},
        {"without a main meal", {"C+"}, false, 0, {}},
        {"beside a hot meal only", {"R+", "A+"}, false, R, {}},
        {"cancelled after it landed", {"S+", "C+", "A+", "C-"}, false, S, {0, A}},
        {"cancelled before its sandwich came", {"C+", "C-", "S+"}, false, S, {}},
        {"ten slots used", {"C+"}, true, S, full},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const TDateTime day = Day(2024, 10, 7) + double(i);
        if (c.tenSlotsStored) {
            TRepasEleves meals(kYear, false);
            auto *m = new TRepasEleve;
            m->ELEVE_ID = p;
            m->REPAS_TYPE_ID = S;
            m->DATE_REPAS = day;
            std::copy(full.begin(), full.end(), m->TYPE_SUPPLEMENT.begin());
            meals.Add(m);
            meals.Save();
        }
        QStringList lines;
        for (const char *t : c.tokens) {
            const int type = t[0] == 'S' ? S : t[0] == 'R' ? R : t[0] == 'C' ? C : A;
            lines << Line(p, day, type, t[1] == '+' ? QStringLiteral("1") : QStringLiteral("0"), 100 + int(i));
        }
        EXPECT_EQ(Import(*ecole, Text(lines)), 0) << c.name;
        const QList<StoredMeal> rows = Stored(false, p, day);
        ASSERT_EQ(rows.size(), c.mainType ? 1 : 0) << c.name;
        if (!c.mainType)
            continue;
        EXPECT_EQ(rows[0].typeId, c.mainType) << c.name;
        std::array<int, 10> expected{};
        std::copy(c.slots.begin(), c.slots.end(), expected.begin());
        EXPECT_EQ(rows[0].supplements, expected) << c.name;
    }
}

// A cancellation ("1" alone reserves) deletes the stored reservation and
// logs it for the platform; a meal that never had a row is not logged, and
// a cancellation of what the collection does not hold changes nothing.
TEST_F(ReservationsLmv, CancellationsAreDeletedAndLogged)
{
    auto ecole = LoadYear();
    const int p = PupilOfClass(*ecole, 'P')->ELEVE_ID;
    struct Case
    {
        const char *name;
        const char *statut;
        bool stored;   // reserved by an earlier import
        bool deleted;  // that stored row goes
    };
    const Case cases[] = {
        {"status 0", "0", true, true},
        {"status 2", "2", true, true},
        {"empty status", "", true, true},
        {"status 1 keeps it", "1", true, false},
        {"reserved and cancelled in one text", "0", false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const TDateTime day = Day(2024, 11, 4) + double(i);
        // The hot meal of the day is another type: it stays whatever happens.
        ASSERT_EQ(Import(*ecole, Text({Line(p, day, repas.id, QStringLiteral("1"), 10)})), 0);
        if (c.stored)
            ASSERT_EQ(Import(*ecole, Text({Line(p, day, sandwich.id, QStringLiteral("1"), 11)})), 0) << c.name;
        const QList<StoredMeal> before = Stored(false, p, day);
        const int logBefore = LogRows();
        QStringList lines;
        if (!c.stored)
            lines << Line(p, day, sandwich.id, QStringLiteral("1"), 11);
        lines << Line(p, day, sandwich.id, QLatin1String(c.statut), 11);
        // A cancellation of a day without any meal.
        lines << Line(p, day + 30, sandwich.id, QStringLiteral("0"), 12);
        ASSERT_EQ(Import(*ecole, Text(lines)), 0) << c.name;

        const QList<StoredMeal> after = Stored(false, p, day);
        ASSERT_EQ(after.size(), c.deleted ? 1 : before.size()) << c.name;
        EXPECT_EQ(after[0].typeId, repas.id) << c.name;
        EXPECT_EQ(LogRows() - logBefore, c.deleted ? 1 : 0) << c.name;
        if (!c.deleted)
            continue;
        const StoredMeal &gone = before.last();
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT * FROM REPAS_ELEVE_SUPPRIMER WHERE REPAS_ELEVE_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(gone.id);
        q.Open();
        ASSERT_EQ(q.RecordCount(), 1) << c.name;
        EXPECT_EQ(q.FieldByName(QStringLiteral("CODE_USER")).AsString(), QStringLiteral("LMV")) << c.name;
        EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_MACHINE")).AsString(), QStringLiteral("Lumeval")) << c.name;
        EXPECT_EQ(q.FieldByName(QStringLiteral("PROF_ID")).AsInteger(), 0) << c.name;
        EXPECT_EQ(q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger(), p) << c.name;
        EXPECT_EQ(q.FieldByName(QStringLiteral("REPAS_TYPE_ID")).AsInteger(), sandwich.id) << c.name;
        EXPECT_EQ(q.FieldByName(QStringLiteral("COUT")).AsCurrency(), gone.cout) << c.name;
        EXPECT_EQ(q.FieldByName(QStringLiteral("DATE_SUPPRESSION")).AsDateTime(), Clock::Now()) << c.name;
        EXPECT_EQ(q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger(), kYear) << c.name;
    }
}

// The cost by the pupil's tariff category when prices by tariff are on, the
// base price otherwise; billed to the organisation only for a billable meal
// of a pupil who has one.
TEST_F(ReservationsLmv, PricesByTariffAndBilling)
{
    struct Case
    {
        const char *name;
        bool tarif;
        char classe; // 'M', 'P', '1' (secondary)
        bool organisme;
        bool billableType;
        int column; // 0 MONTANT, n TARIF_n
        bool facturer;
    };
    const Case cases[] = {
        {"base price", false, 'P', false, false, 0, false},
        {"nursery tariff", true, 'M', false, false, 1, false},
        {"primary tariff", true, 'P', false, false, 2, false},
        {"secondary tariff", true, '1', false, false, 3, false},
        {"billable meal, organisation", false, 'P', true, true, 0, true},
        {"ordinary meal, organisation", false, '1', true, false, 0, false},
        {"billable meal, no organisation", true, 'M', false, true, 1, false},
    };
    auto ecole = LoadYear();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        TEleve *e = PupilOfClass(*ecole, c.classe);
        e->FlgOrganisme = c.organisme;
        const int p = e->ELEVE_ID;
        const TypeFixture &type = c.billableType ? billable : repas;
        GlobalParams.FLG_TARIF = c.tarif;
        const TDateTime day = Day(2025, 1, 6) + double(i);
        ASSERT_EQ(Import(*ecole, Text({Line(p, day, type.id, QStringLiteral("1"), 500 + int(i))})), 0) << c.name;
        const QList<StoredMeal> rows = Stored(false, p, day);
        ASSERT_EQ(rows.size(), 1) << c.name;
        const StoredMeal &m = rows[0];
        EXPECT_EQ(m.cout, c.column == 0 ? type.montant : type.tarif[c.column]) << c.name;
        EXPECT_EQ(m.facturer, c.facturer) << c.name;
        EXPECT_EQ(m.idLmv, 500 + int(i)) << c.name;
        EXPECT_TRUE(m.reservation && !m.pris) << c.name;
        EXPECT_EQ(m.codeUser, QStringLiteral("LMV")) << c.name;
        EXPECT_EQ(m.importePar, CurrentUser.NomUtilisateur) << c.name;
        EXPECT_EQ(m.machineReservation, GetComputerNameStr()) << c.name;
        EXPECT_EQ(m.version, GetVersionApplication()) << c.name;
        EXPECT_EQ(m.dateReservation, TDateTime::EncodeDateTime(2024, 9, 30, 18, 45, 12, 0)) << c.name;
    }
}

// A meal belongs to the school year of its own day (the current one or the
// next), not to the year the collection or the parameters name.
TEST_F(ReservationsLmv, AMealBelongsToTheYearOfItsDay)
{
    GlobalParams.ANNEE = kYear;
    auto ecole = LoadYear();
    const int p = PupilOfClass(*ecole, 'M')->ELEVE_ID;
    struct Case
    {
        TDateTime day;
        int year;
    };
    const Case cases[] = {{Day(2024, 8, 27), 2024}, {Day(2025, 7, 31), 2024}, {Day(2025, 8, 1), 2025},
                          {Day(2026, 7, 31), 2025}};
    QStringList lines;
    for (const Case &c : cases)
        lines << Line(p, c.day, repas.id, QStringLiteral("1"), 7);
    ASSERT_EQ(Import(*ecole, Text(lines)), 0);
    for (const Case &c : cases) {
        const QList<StoredMeal> rows = Stored(false, p, c.day);
        ASSERT_EQ(rows.size(), 1) << c.day.ToDate().toString().toStdString();
        EXPECT_EQ(rows[0].annee, c.year) << c.day.ToDate().toString().toStdString();
    }
}

// A line that is not six fields with integer identifiers and a readable
// meal day refuses the whole text, naming the line: nothing is written,
// not even a cancellation of an earlier line.
TEST_F(ReservationsLmv, MalformedTextIsRefusedWhole)
{
    auto ecole = LoadYear();
    const int p = PupilOfClass(*ecole, 'P')->ELEVE_ID;
    const TDateTime stored = Day(2024, 10, 14);
    ASSERT_EQ(Import(*ecole, Text({Line(p, stored, repas.id, QStringLiteral("1"), 1)})), 0);
    const int rowsBefore = CountRows();
    const QString good = Line(p, Day(2024, 10, 15), sandwich.id, QStringLiteral("1"), 2);
    const QString cancel = Line(p, stored, repas.id, QStringLiteral("0"), 1);
    const QString day = QStringLiteral("2024-10-16");
    const QString id = QString::number(p);
    const QString type = QString::number(repas.id);
    struct Case
    {
        const char *name;
        QString bad;
    };
    const Case cases[] = {
        {"five fields", QStringList{id, day, type, QStringLiteral("1"), QStringLiteral("3")}.join(u';')},
        {"seven fields", QStringList{id, day, type, QString(), QStringLiteral("1"), QStringLiteral("3"),
                                     QStringLiteral("4")}
                             .join(u';')},
        {"pupil not a number", QStringList{QStringLiteral("x12"), day, type, QString(), QStringLiteral("1"),
                                           QStringLiteral("3")}
                                   .join(u';')},
        {"empty pupil", QStringList{QString(), day, type, QString(), QStringLiteral("1"), QStringLiteral("3")}
                            .join(u';')},
        {"type not a number", QStringList{id, day, QStringLiteral("2.5"), QString(), QStringLiteral("1"),
                                          QStringLiteral("3")}
                                  .join(u';')},
        {"reservation not a number", QStringList{id, day, type, QString(), QStringLiteral("1"),
                                                 QStringLiteral("abc")}
                                         .join(u';')},
        {"no such day", QStringList{id, QStringLiteral("2024-13-01"), type, QString(), QStringLiteral("1"),
                                    QStringLiteral("3")}
                            .join(u';')},
        {"a day in another form", QStringList{id, QStringLiteral("16/10/2024"), type, QString(),
                                              QStringLiteral("1"), QStringLiteral("3")}
                                      .join(u';')},
    };
    for (const Case &c : cases) {
        TRepasEleves meals(kYear, false);
        const int held = meals.Count();
        try {
            // Line 2 cancels the stored meal, line 3 adds one, line 5 is bad (4 is blank).
            ecole->ImporteReservationsRepasLmv(Text({cancel, good, QString(), c.bad}), p, ecole->GetTypesRepas(),
                                               &meals);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EConvertError &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("ligne 5"))) << c.name << ": " << e.what();
        }
        EXPECT_EQ(meals.Count(), held) << c.name;
        EXPECT_EQ(CountRows(), rowsBefore) << c.name;
        EXPECT_EQ(LogRows(), 0) << c.name;
    }
}

// Whatever the platform sends around well-formed lines (cut lines, stray
// separators, high characters, huge fields), the text is refused whole,
// nothing written, or imported so that importing it again adds nothing.
TEST_F(ReservationsLmv, AnyTextIsRefusedWholeOrImportedOnce)
{
    auto ecole = LoadYear();
    const int p = PupilOfClass(*ecole, 'P')->ELEVE_ID;
    QStringList modele;
    for (int i = 0; i < 6; ++i)
        modele << Line(p, Day(2024, 10, 14 + i), i % 2 ? sandwich.id : repas.id, QStringLiteral("1"), 100 + i);
    const QString alphabet = QStringLiteral(";;;--::0123456789 \r\n\t\u00e9\u20ac\u00ff\"x");
    std::mt19937 hasard(13);
    const auto tirage = [&](int n) { return int(hasard() % unsigned(n)); };
    int refuses = 0, importes = 0;
    for (int tour = 0; tour < 120; ++tour) {
        QStringList lignes;
        for (int i = 1 + tirage(6); i > 0; --i) {
            QString ligne = modele[tirage(int(modele.size()))];
            switch (tirage(9)) {
            case 0:
                ligne.truncate(tirage(int(ligne.size()) + 1));
                break;
            case 1:
                ligne.insert(tirage(int(ligne.size()) + 1), QLatin1Char(';'));
                break;
            case 2:
                for (int k = 1 + tirage(10); k > 0; --k) {
                    // One draw per statement: the order of a call's arguments is the compiler's.
                    const int ou = tirage(int(ligne.size()) + 1);
                    const bool haut = tirage(4) == 0;
                    const QChar c = haut ? QChar(char16_t(1 + tirage(0xD7FF))) : alphabet[tirage(int(alphabet.size()))];
                    ligne.insert(ou, c);
                }
                break;
            case 3: {
                const int ou = tirage(int(ligne.size()) + 1);
                const int longueur = 1000 + tirage(5000);
                ligne.insert(ou, QString(longueur, QLatin1Char('9')));
                break;
            }
            default:
                break;
            }
            lignes << ligne;
        }
        const QString texte = Text(lignes);
        const int avant = CountRows();
        try {
            Import(*ecole, texte);
        } catch (const EConvertError &) {
            ++refuses;
            EXPECT_EQ(CountRows(), avant) << tour;
            continue;
        }
        ++importes;
        const int apres = CountRows();
        Import(*ecole, texte);
        EXPECT_EQ(CountRows(), apres) << tour;
    }
    // Both outcomes were met.
    EXPECT_GT(refuses, 10);
    EXPECT_GT(importes, 10);
}

// An active reservation is added once: repeated in a text, imported again,
// or already added to the collection and not saved yet. Blank lines and a
// text with the header alone change nothing; an active line whose meal type
// the catalogue lacks is skipped and counted.
TEST_F(ReservationsLmv, ARepeatedReservationIsAddedOnce)
{
    auto ecole = LoadYear();
    const int p = PupilOfClass(*ecole, '1')->ELEVE_ID;
    const int unknownType = billable.id + 100;
    const TDateTime day = Day(2024, 12, 9);
    const QString line = Line(p, day, repas.id, QStringLiteral("1"), 40);
    struct Case
    {
        const char *name;
        QString text;
        bool addedUnsaved; // the collection holds the reservation, not saved yet
        int skipped;
        int rows;          // the pupil's rows of the day afterwards
    };
    const Case cases[] = {
        {"header alone", QString::fromLatin1(kHeader), false, 0, 0},
        {"empty text", QString(), false, 0, 0},
        {"unknown meal type", Text({Line(p, day, unknownType, QStringLiteral("1"), 41), QString(),
                                    Line(p, day + 1, unknownType, QStringLiteral("1"), 42),
                                    Line(p, day, unknownType, QStringLiteral("0"), 43)}),
         false, 2, 0},
        {"twice in one text, a blank line between", Text({line, QString(), line}), false, 0, 1},
        {"imported again", Text({line}), false, 0, 1},
        // Stored before the text: the cancellation must not hide the line after it.
        {"cancelled and reserved again in one text",
         Text({line, Line(p, day, repas.id, QStringLiteral("0"), 40), line}), false, 0, 1},
        {"that text once more", Text({line, Line(p, day, repas.id, QStringLiteral("0"), 40), line}), false, 0, 1},
        {"held unsaved by the collection", Text({Line(p, day + 2, repas.id, QStringLiteral("1"), 44)}), true, 0,
         1},
    };
    for (const Case &c : cases) {
        TRepasEleves meals(kYear, false);
        const TDateTime target = c.addedUnsaved ? day + 2 : day;
        if (c.addedUnsaved) {
            auto *m = new TRepasEleve;
            m->ELEVE_ID = p;
            m->REPAS_TYPE_ID = repas.id;
            m->DATE_REPAS = target;
            m->FLG_RESERVATION = true;
            meals.Add(m);
        }
        EXPECT_EQ(ecole->ImporteReservationsRepasLmv(c.text, p, ecole->GetTypesRepas(), &meals), c.skipped)
            << c.name;
        EXPECT_EQ(Stored(false, p, target).size(), c.rows) << c.name;
    }
}

// The imported meals are saved rows of the collection passed in: changed or
// deleted through it afterwards, their rows follow.
TEST_F(ReservationsLmv, ImportedMealsStayInTheCollection)
{
    auto ecole = LoadYear();
    const int p = PupilOfClass(*ecole, 'M')->ELEVE_ID;
    const TDateTime day = Day(2025, 3, 3);
    TRepasEleves meals(kYear, false);
    ASSERT_EQ(ecole->ImporteReservationsRepasLmv(Text({Line(p, day, sandwich.id, QStringLiteral("1"), 1),
                                                        Line(p, day, repas.id, QStringLiteral("1"), 2)}),
                                                  p, ecole->GetTypesRepas(), &meals),
              0);
    TRepasEleve *kept = meals.GetReservation(sandwich.id, p, day);
    TRepasEleve *dropped = meals.GetReservation(repas.id, p, day);
    ASSERT_TRUE(kept && dropped);
    EXPECT_FALSE(meals.IsModified());
    kept->AjouteSupplement(sauce.id);
    meals.Add(kept);
    meals.Delete(dropped);
    meals.Save();
    const QList<StoredMeal> rows = Stored(false, p, day);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, kept->Id);
    EXPECT_EQ(rows[0].supplements[0], sauce.id);
}

} // namespace
