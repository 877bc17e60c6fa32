// The school-wide absence lists and the lunch rows.

#include "absences/Class_AbsencesGlobale.h"
#include "absences/Class_AbsencesMidi.h"
#include "absences/tests/AbsencesFixture.h"

#include "core/base/DateRoutines.h"
#include "model/school/Class_Conge.h"

#include <map>
#include <ostream>
#include <vector>

namespace {

class AbsencesGlobale : public AbsencesDb
{
protected:
    AbsencesGlobale()
    {
        SetParam("ABS_AM_FIN", QStringLiteral("5"));
        SetParam("ABS_PM_DEB", QStringLiteral("6"));
        SetParam("MERCRED_PM", QStringLiteral("0"));
    }

    // A justification row as the grids write it; valide: 1, 0, or -1 for NULL.
    static int Justif(int modelId, int number, int valide = 1, const QString &user = QStringLiteral("SECR"),
                      const QString &remarques = QString())
    {
        const int id = DataModule1->NextCounter(QStringLiteral("JUSTIFICATIFS"));
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, "
                           "VALIDE, REMARQUES) VALUES (:iId, :iModele, :iNum, :sUser, :iValide, :sRem)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iModele")).SetAsInteger(modelId);
        q.ParamByName(QStringLiteral("iNum")).SetAsInteger(number);
        q.ParamByName(QStringLiteral("sUser")).SetAsString(user);
        if (valide < 0)
            q.ParamByName(QStringLiteral("iValide")).Clear();
        else
            q.ParamByName(QStringLiteral("iValide")).SetAsInteger(valide);
        q.ParamByName(QStringLiteral("sRem")).SetAsString(remarques);
        q.ExecSQL();
        return id;
    }

    static void Init(int eleve, int absences)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = :iInit WHERE ELEVE_ID = :iEleve"));
        q.ParamByName(QStringLiteral("iInit")).SetAsInteger(absences);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ExecSQL();
        ASSERT_EQ(q.RowsAffected(), 1);
    }

    static std::map<int, int> Paires(const QStringList &ids, const QStringList &values)
    {
        std::map<int, int> m;
        EXPECT_EQ(ids.size(), values.size());
        for (int i = 0; i < ids.size() && i < values.size(); ++i)
            m[ids[i].toInt()] = values[i].toInt();
        return m;
    }

    // The pupils of the list among those the test wrote.
    static std::map<int, int> Parmi(const std::map<int, int> &liste, const std::vector<int> &eleves)
    {
        std::map<int, int> m;
        for (int e : eleves)
            if (const auto it = liste.find(e); it != liste.end())
                m.insert(*it);
        return m;
    }

    // The year's bounds and holidays, as the year gives them.
    TAbsencesGlobale Globale(bool archive = false)
    {
        if (!conges)
            conges = std::make_unique<TConges>(kYear);
        TConges *c = conges.get();
        return TAbsencesGlobale(3, 2, c->DebutAnnee, c->FinAnnee, archive,
                                [c](TDateTime d) { return c->IsJourNonScolaire(d); });
    }

    std::unique_ptr<TConges> conges;

    int P(int i) const { return school.studentIds.at(i); }
};

// Unjustified half-days and initial absences, bounded by the range and the
// minimum and maximum; a NULL VALIDE is justified for these lists.
TEST_F(AbsencesGlobale, IrregularPupilsCountUnjustifiedHalfDaysAndInitialAbsences)
{
    const TDateTime mon = Day(2024, 10, 7), tue = Day(2024, 10, 8), fri = Day(2024, 10, 11);
    Init(P(0), 4);                                                     // no absence
    AddPeriods(P(1), mon, {1, 2}, kAbsent);                            // a morning below 3: nothing
    AddPeriods(P(1), mon, {6, 7}, kAbsent);                            // an afternoon of 2
    AddPeriods(P(2), mon, {1, 2, 3}, kAbsent, Justif(medical, 0, -1)); // NULL VALIDE: justified
    AddPeriods(P(2), tue, {1, 2, 3}, kAbsent, Justif(medical, 0, 0));  // not valid
    AddPeriods(P(3), mon, {1, 2, 3}, kAbsent, Justif(medical, 0, 1));  // justified
    AddPeriods(P(3), tue, {6, 7}, kRetard);                            // late: nothing
    AddPeriods(P(4), mon, {1, 2, 3}, kAbsent);
    AddPeriods(P(4), fri, {6, 7, 8}, kAbsent);               // the range's last day
    AddPeriods(P(4), Day(2024, 10, 14), {6, 7, 8}, kAbsent); // after it
    AddPeriods(P(5), tue, {6}, kAbsent);
    AddPeriods(P(5), tue, {12}, kAbsent); // a stored period beyond the day's: no afternoon
    const std::vector<int> ecrits{P(0), P(1), P(2), P(3), P(4), P(5)};

    struct Cas
    {
        const char *name;
        int minimum, maximum;
        std::map<int, int> attendu;
    };
    const Cas cas[] = {
        {"from 1", 1, 100, {{P(0), 4}, {P(1), 1}, {P(2), 1}, {P(4), 2}}},
        {"from 3", 3, 100, {{P(0), 4}}},
        {"below 4", 1, 4, {{P(1), 1}, {P(2), 1}, {P(4), 2}}},
        {"2 only", 2, 3, {{P(4), 2}}},
    };
    TAbsencesGlobale g = Globale();
    for (const Cas &c : cas) {
        QStringList ids{QStringLiteral("stale")}, totals;
        g.GetElevesIrreguliersPeriode(c.minimum, c.maximum, ids, totals, mon, fri);
        EXPECT_EQ(Parmi(Paires(ids, totals), ecrits), c.attendu) << c.name;
        EXPECT_FALSE(ids.contains(QStringLiteral("stale"))) << c.name;
    }
    // The whole year takes the 14th too.
    QStringList ids, totals;
    g.GetElevesIrreguliers(1, 100, ids, totals);
    EXPECT_EQ(Parmi(Paires(ids, totals), ecrits).at(P(4)), 3);
}

// A closed year reads its archived rows, and its initial absences no more.
TEST_F(AbsencesGlobale, AClosedYearReadsTheArchiveWithoutInitialAbsences)
{
    const TDateTime mon = Day(2024, 10, 7);
    Init(P(0), 4);
    AddPeriods(P(1), mon, {1, 2, 3}, kAbsent); // live rows: not the closed year's
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO ARCHIVES_ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) "
                               "VALUES (:iEleve, :dJour, :iHeure, :iType)"));
    for (const auto &[heure, type] : {std::pair{6, kAbsent}, std::pair{7, kAbsent}, std::pair{1, kRetard}}) {
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(P(2));
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(mon);
        q.ParamByName(QStringLiteral("iHeure")).SetAsInteger(heure);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
        q.ExecSQL();
    }
    const std::vector<int> ecrits{P(0), P(1), P(2)};
    for (const bool archive : {false, true}) {
        TAbsencesGlobale g = Globale(archive);
        QStringList ids, totals;
        g.GetElevesIrreguliers(1, 100, ids, totals);
        const std::map<int, int> attendu =
            archive ? std::map<int, int>{{P(2), 1}} : std::map<int, int>{{P(0), 4}, {P(1), 1}};
        EXPECT_EQ(Parmi(Paires(ids, totals), ecrits), attendu) << archive;
        QStringList retards, periodes;
        g.GetRetards(retards, periodes, mon, mon);
        EXPECT_EQ(retards, archive ? QStringList{QString::number(P(2))} : QStringList{}) << archive;
    }
    // The year's object is made once, with its archive switch.
    std::unique_ptr<TEcole> ecole = LoadYear();
    TAbsencesGlobale *g = ecole->GetAbsencesGlobale();
    EXPECT_EQ(g, ecole->GetAbsencesGlobale());
    EXPECT_FALSE(g->Archive());
}

// Days with many absent periods, and the late rows of a range.
TEST_F(AbsencesGlobale, DaysOfManyPeriodsAndLateRows)
{
    const TDateTime mon = Day(2024, 10, 7), tue = Day(2024, 10, 8);
    AddPeriods(P(0), mon, {1, 2, 3, 4}, kAbsent);
    AddPeriods(P(0), tue, {1, 2, 3, 4}, kAbsent, Justif(medical, 0));
    AddPeriods(P(1), mon, {1, 2, 3}, kAbsent, Justif(medical, 0, -1));
    AddPeriods(P(1), mon, {4}, kAbsent);
    AddPeriods(P(2), mon, {1, 2, 3}, kRetard);
    AddPeriods(P(2), tue, {5}, kRetard);
    AddPeriods(P(3), Day(2024, 10, 9), {2}, kRetard);
    const std::vector<int> ecrits{P(0), P(1), P(2), P(3)};
    TAbsencesGlobale g = Globale();
    struct Cas
    {
        int minimum;
        bool injustifies;
        std::map<int, int> attendu;
    };
    const Cas cas[] = {
        {4, false, {{P(0), 2}, {P(1), 1}}},
        {4, true, {{P(0), 1}}},
        {1, true, {{P(0), 1}, {P(1), 1}}},
        {5, false, {}},
    };
    for (const Cas &c : cas) {
        QStringList ids, counts;
        g.GetElevesHeuresJour(c.minimum, c.injustifies, ids, counts, mon, tue);
        EXPECT_EQ(Parmi(Paires(ids, counts), ecrits), c.attendu) << c.minimum << c.injustifies;
    }
    QStringList ids, periodes;
    g.GetRetards(ids, periodes, mon, tue);
    const QString p2 = QString::number(P(2));
    EXPECT_EQ(ids, (QStringList{p2, p2, p2, p2}));
    EXPECT_EQ(periodes, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                     QStringLiteral("5")}));
}

// The text of a numbered justification's day, from its periods.
TEST(JourJustificatif, DayTextsFromThePeriods)
{
    struct Cas
    {
        std::vector<int> periodes;
        int finMatin, debutApresMidi, total;
        bool mercredi;
        const char *texte;
        bool journee;
    };
    const Cas cas[] = {
        {{1, 2}, 5, 6, 8, false, "1re,2e heure", false},
        {{1, 2, 3, 4, 5, 7}, 5, 6, 8, false, "le matin,7e heure", false},
        {{6, 7, 8}, 5, 6, 8, false, "l'après-midi", false},
        {{3, 6, 7, 8}, 5, 6, 8, false, "3e,l'après-midi", false},
        {{1, 2, 3, 4, 5, 6, 7, 8}, 5, 6, 8, false, "le matin,l'après-midi", true},
        {{1, 2, 3, 4, 5}, 5, 6, 8, true, "le matin", true}, // Wednesday without afternoon lessons
        {{1, 2, 3, 4, 5}, 5, 6, 8, false, "le matin", false},
        {{1, 2}, 5, 6, 5, false, "1re,2e heure", false}, // no afternoon periods: not "l'après-midi"
        {{1, 2, 3, 4, 5}, 5, 6, 5, false, "le matin", true},
        {{5, 6, 11}, 4, 6, 11, false, "6e,11e heure", false}, // period 5 in neither half-day
    };
    for (const Cas &c : cas) {
        std::array<bool, 12> periodes{};
        for (int p : c.periodes)
            periodes[size_t(p)] = true;
        const TJourJustificatif j =
            DecritJourJustificatif(periodes, c.finMatin, c.debutApresMidi, c.total, c.mercredi);
        EXPECT_EQ(j.texte, QString::fromUtf8(c.texte)) << c.texte;
        EXPECT_EQ(j.journeeComplete, c.journee) << c.texte;
    }
}

// Numbered justifications: runs of whole days, a line for each other day;
// one group a justification, a run broken by an uncovered school day.
TEST_F(AbsencesGlobale, NumberedJustificationLinesGroupByJustification)
{
    const std::vector<int> journee{1, 2, 3, 4, 5, 6, 7, 8};
    // Number 12 of one pupil: Monday and Tuesday whole, Wednesday's first two periods.
    const int j12 = Justif(medical, 12, 1, QStringLiteral("SECR"), QStringLiteral("grippe"));
    AddPeriods(P(0), Day(2024, 10, 7), journee, kAbsent, j12);
    AddPeriods(P(0), Day(2024, 10, 8), journee, kAbsent, j12);
    AddPeriods(P(0), Day(2024, 10, 9), {1, 2}, kAbsent, j12);
    // The same number for another pupil: never merged with the first.
    const int autre12 = Justif(excuse, 12, 1, QStringLiteral("secr"));
    AddPeriods(P(1), Day(2024, 10, 10), journee, kAbsent, autre12);
    // Thursday and Monday whole around a weekend: one run; then Wednesday
    // whole after an uncovered Tuesday: a new run.
    const int j20 = Justif(medical, 20);
    AddPeriods(P(2), Day(2024, 10, 3), journee, kAbsent, j20);
    AddPeriods(P(2), Day(2024, 10, 4), journee, kAbsent, j20);
    AddPeriods(P(2), Day(2024, 10, 7), journee, kAbsent, j20);
    AddPeriods(P(2), Day(2024, 10, 9), journee, kAbsent, j20);
    // Across the holiday of 27 September and the weekend.
    const int j21 = Justif(excuse, 21);
    AddPeriods(P(3), Day(2024, 9, 26), journee, kAbsent, j21);
    AddPeriods(P(3), Day(2024, 9, 30), journee, kAbsent, j21);
    // Another user's, unnumbered, and out of range: none listed.
    AddPeriods(P(4), Day(2024, 10, 7), journee, kAbsent, Justif(medical, 30, 1, QStringLiteral("AUTRE")));
    AddPeriods(P(4), Day(2024, 10, 8), journee, kAbsent, Justif(medical, 0));
    AddPeriods(P(4), Day(2024, 11, 8), journee, kAbsent, Justif(medical, 31));

    TAbsencesGlobale g = Globale();
    QStringList lignes{QStringLiteral("stale")};
    g.GetJustificatifsNumerotes(QStringLiteral("Secr"), lignes, Day(2024, 9, 1), Day(2024, 10, 31));
    const QString m = QStringLiteral("Certificat médical"), e = QStringLiteral("Mot des parents");
    auto l = [](int num, int eleve, const QString &texte, const QString &rem = QString()) -> QString {
        return QString::number(num) + QLatin1Char(';') + QString::number(eleve) + QStringLiteral(";;") +
               texte + QLatin1Char(';') + rem;
    };
    const QStringList attendu{
        l(12, P(0), m + QStringLiteral(" du 07/10/2024 au 08/10/2024"), QStringLiteral("grippe")),
        l(12, P(0), m + QStringLiteral(" le 09/10/2024 1re,2e heure"), QStringLiteral("grippe")),
        l(12, P(1), e + QStringLiteral(" le 10/10/2024")),
        l(20, P(2), m + QStringLiteral(" du 03/10/2024 au 07/10/2024")),
        l(20, P(2), m + QStringLiteral(" le 09/10/2024")),
        l(21, P(3), e + QStringLiteral(" du 26/09/2024 au 30/09/2024")),
    };
    EXPECT_EQ(lignes, attendu);
}

// Lunch rows: one a pupil and day, recorded twice without harm.
TEST_F(AbsencesGlobale, LunchRowsAreRecordedOnceAndListedByDay)
{
    TAbsencesMidi midi;
    const TDateTime day = Day(2025, 1, 15);
    EXPECT_TRUE(midi.AjouteAbsenceMidi(P(0), day));
    EXPECT_TRUE(midi.AjouteAbsenceMidi(P(0), day + 0.5)) << "the same day at noon";
    EXPECT_TRUE(midi.AjouteAbsenceMidi(P(1), day));
    EXPECT_TRUE(midi.AjouteAbsenceMidi(P(0), day + 1));
    QStringList liste{QStringLiteral("stale")};
    midi.GetAbsencesMidi(liste, day);
    liste.sort();
    QStringList attendu{QString::number(P(0)), QString::number(P(1))};
    attendu.sort();
    EXPECT_EQ(liste, attendu);
    // Inside a caller's transaction the day's row is looked for first.
    DataModule1->DBItm->StartTransaction();
    EXPECT_TRUE(midi.AjouteAbsenceMidi(P(1), day));
    DataModule1->DBItm->Commit();
    midi.GetAbsencesMidi(liste, day);
    EXPECT_EQ(liste.size(), 2);
    // Another error is no "already there".
    DataModule1->DBItm->Execute(QStringLiteral("DROP TABLE ABSENCES_MIDI"));
    EXPECT_FALSE(midi.AjouteAbsenceMidi(P(2), day));
}

} // namespace
