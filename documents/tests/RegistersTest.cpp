/*
 * Composes the school's registers (absence detail, absence card, attendance register, absence
 * summary, discipline register) into the page printer and checks the page model: texts, positions,
 * rules and page counts. A test writes absences, facts or settings to the database, calls one
 * print function and reads the pages through the fixture's finders. Changes made to pupil rows by
 * SQL need a new LoadYear before printing, and that replaces the school, so pupil and class
 * references must be taken again after it. The same printer serves several prints in a test, and
 * its pages are those of the latest one.
 */
#include "documents/tests/RegistersFixture.h"
#include "documents/tests/PrintableArea.h"

#include "core/base/DateRoutines.h"
#include "core/base/tests/TestCases.h"
#include "documents/Registers.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/tests/year/YearFixture.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>

namespace {

// Two positions closer than this count as the same line or the same column in the helpers below.
constexpr double kTol = 0.05; // report units

// Tells an absence text such as "05/11: ..." from a full date such as "03/10/2024", where a slash
// and not a colon follows the month.
bool IsDayText(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^\\d\\d/\\d\\d: "));
    return re.match(t).hasMatch();
}

// The name as the registers print it, used both to find a pupil's line and as the expected text.
QString NameOf(const TEleve &e)
{
    return e.GetNomMajuscule() + QLatin1Char(' ') + e.PRENOM;
}

// Inserts without replacing: a test that writes the same code twice has to delete the first row
// before.
void SetCardText(const char *code, const QString &text)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("INSERT INTO CARTE_ABSENCE (CODE_DOC, CONTENU) VALUES (:sCode, :sTexte)"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(QLatin1String(code));
    q.ParamByName(QStringLiteral("sTexte")).SetAsString(text);
    q.ExecSQL();
}

// The statement must contain the parameter :iEleve. Only the database changes; pupils already
// loaded keep their old values until the year is loaded again.
void Execute(const QString &sql, int eleve)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
    q.ExecSQL();
}

// ---------------------------------------------------------------- helpers

TEST(RegisterHelpers, CardDayPeriodsNameTheHalfDaysOrTheirPeriods)
{
    struct Case
    {
        int code;
        std::vector<int> periods;
        const char *text;
    };
    // Code 1 is expected to name the morning, 2 the afternoon, 3 the whole day and 0 no half-day
    // at all. Periods outside a named half-day are written one by one, in order of the day: code 1
    // with periods 1 to 5 and 7 gives "Avant midi, 7ème heure".
    const Case cases[] = {
        {3, {1, 2, 3, 4, 5, 6, 7, 8}, "Toute la journée"},
        {1, {1, 2, 3, 4, 5, 7}, "Avant midi, 7ème heure"},
        {0, {1, 3, 6}, "1ère heure, 3ème heure, 6ème heure"},
        {2, {2, 6, 7, 8}, "2ème heure, Après midi"},
    };
    for (const Case &c : cases) {
        TJourCarteAbsence day;
        day.Code = c.code;
        // The period number is the index itself, with no shift by one.
        for (int p : c.periods)
            day.Periodes[size_t(p)] = true;
        // With 5, 6 and 8 the morning of these cases is periods 1 to 5 and the afternoon periods 6
        // to 8.
        EXPECT_EQ(CardDayPeriods(day, 5, 6, 8), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST(RegisterHelpers, CardTextsGiveTheirFirstThreeLines)
{
    // An empty line between two others is kept and counts as one of the three, while empty lines
    // at the end are dropped. CR LF, LF alone and CR alone each end a line.
    const std::pair<const char *, QStringList> cases[] = {
        {"", {}},
        {"Une ligne", {QStringLiteral("Une ligne")}},
        {"A\r\n\r\nC", {QStringLiteral("A"), QString(), QStringLiteral("C")}},
        {"A\r\nB\r\n\r\n", {QStringLiteral("A"), QStringLiteral("B")}},
        // A fourth line does not take the third one with it.
        {"A\r\nB\r\nC\r\nD", {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
        {"A\nB\rC", {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
    };
    for (const auto &[text, lines] : cases)
        EXPECT_EQ(CardTextLines(QString::fromUtf8(text)), lines) << text;
}

TEST(RegisterHelpers, YearOfStudyOrdinalTakesTheHighestNumberOfTheText)
{
    // "10e année" has to give "10ème": reading only its first digit would give "1ère". A text
    // without a number gives an empty ordinal.
    const std::pair<const char *, const char *> cases[] = {
        {"1e année", "1ère"}, {"3e année", "3ème"}, {"10e année", "10ème"}, {"Année complémentaire", ""}};
    for (const auto &[text, ordinal] : cases)
        EXPECT_EQ(YearOfStudyOrdinal(QString::fromUtf8(text)), QString::fromUtf8(ordinal)) << text;
}

// ---------------------------------------------------------------- absence detail

class Registers : public RegistersDb
{
protected:
    // Present pupils of a class other than those named.
    QList<TEleve *> Present(const TClasse &classe, QList<const TEleve *> but = {}) const
    {
        // The result keeps the class's own order. Exclusion compares pointers, so the pupils named
        // in `but` must come from the same loaded year as the class.
        QList<TEleve *> found;
        for (int i = 0; i < classe.NbEleves(); ++i) {
            TEleve *e = classe.GetEleve(i);
            if (e->DATE_SORTIE.IsZero() && !but.contains(e))
                found << e;
        }
        return found;
    }
    // The given day is included when it is a weekday. From Monday 2 September 2024, 34 days are
    // six full weeks and four days more, ending on Thursday 17 October.
    static std::vector<TDateTime> Weekdays(TDateTime from, int count)
    {
        std::vector<TDateTime> days;
        for (TDateTime d = from; int(days.size()) < count; d = d + 1)
            if (!IsWeekend(d))
                days.push_back(d);
        return days;
    }
};

TEST_F(Registers, AbsenceDetailWritesFourDayTextsARowAndNeantForAPupilWithout)
{
    TEleve &left = Pupil(school.leftIds.at(0));
    const TDateTime exit = DateOnly(left.DATE_SORTIE);
    ASSERT_FALSE(exit.IsZero());
    const QList<TEleve *> present = Present(*left.Classe, {&left});
    // One pupil receives absences and another stays without, so that both kinds of line are on the
    // page.
    ASSERT_GE(present.size(), 2);
    TEleve &absent = *present.at(0);
    TEleve &never = *present.at(1);
    // Nine weekdays fill two rows of four and leave one text for a third row. Starting two weeks
    // after the exit, they lie inside the period of both cases, which ends 60 days after it.
    for (TDateTime d : Weekdays(exit + 14, 9))
        AddPeriods(absent.ELEVE_ID, d, {1, 2}, kAbsent);

    struct Case
    {
        const char *name;
        TDateTime from;
        bool leftPrinted;
    };
    // A pupil whose exit is the period's first day is still printed here; one day later he is not.
    const Case cases[] = {{"left the day before the period", exit + 1, false},
                          {"left on the period's first day", exit, true}};
    for (const Case &c : cases) {
        // The keys end at the first empty one.
        PrintAbsenceDetail(prn, *ecole, QString(), {KeyOf(left.ELEVE_ID), QString(), KeyOf(school.studentIds.at(0))},
                           c.from, exit + 60);
        // One page only: the class of the third key, which comes after the empty one, must not be
        // printed.
        ASSERT_EQ(prn.PageCount(), 1) << c.name;
        const QStringList texts = PageAt(1).Texts();
        EXPECT_TRUE(texts.contains(QStringLiteral("Détail des absences de ") + left.Classe->ClasseCode +
                                   QStringLiteral(" - Sous-Classe : ") + left.Classe->SousClasse))
            << c.name;
        EXPECT_TRUE(texts.contains(QStringLiteral("Edition du 15/01/2025"))) << c.name;
        EXPECT_TRUE(texts.contains(QStringLiteral("Période du ") + FormatDateShort(c.from) +
                                   QStringLiteral(" au ") + FormatDateShort(exit + 60)))
            << c.name;
        EXPECT_EQ(Count(1, NameOf(left)), c.leftPrinted ? 1 : 0) << c.name;
        // Everyone present except the absent pupil shows the mark, and so does the one who left
        // when he is printed. With 12 present that is 11, or 12 with him.
        EXPECT_EQ(Count(1, QStringLiteral("< NEANT >")), int(present.size()) - 1 + (c.leftPrinted ? 1 : 0)) << c.name;

        // The absent pupil: nine day texts, four a row from the name's line on.
        ASSERT_EQ(Count(1, NameOf(absent)), 1) << c.name;
        // The first row of day texts must stand on the same line as the name, so the name's top is
        // the reference for the rows.
        const double nameTop = Find(1, NameOf(absent)).front()->rect.top();
        // Grouping on the exact top works because the texts of one row are placed at the same
        // height; the map also sorts the rows from top to bottom.
        std::map<double, std::vector<double>> rows; // top -> x of the texts
        for (const TPageItem *item : Items(1, TPageItemKind::Text))
            if (IsDayText(item->text))
                rows[item->rect.top()].push_back(item->rect.left());
        ASSERT_EQ(rows.size(), 3u) << c.name;
        std::vector<size_t> perRow;
        // Within a row the texts start at 2.0, 3.4, 4.8 and 6.2 inches from the left margin.
        for (const auto &[top, xs] : rows) {
            perRow.push_back(xs.size());
            for (size_t k = 0; k < xs.size(); ++k)
                EXPECT_NEAR(xs[k], X(2.0 + 1.4 * double(k)), kTol) << c.name;
        }
        EXPECT_EQ(perRow, (std::vector<size_t>{4, 4, 1})) << c.name;
        EXPECT_NEAR(rows.begin()->first, nameTop, kTol) << c.name;
        // The second row lies 0.2 inch under the first.
        EXPECT_NEAR(std::next(rows.begin())->first - nameTop, 0.2 * kUnitsPerInch, kTol) << c.name;

        // The pupil without absences: "< NEANT >" on his name's line.
        ASSERT_EQ(Count(1, NameOf(never)), 1) << c.name;
        // Several pupils carry the same mark, so the right one is found by its height, which must
        // be that of this pupil's name.
        const TPageItem *neant = nullptr;
        for (const TPageItem *item : Find(1, QStringLiteral("< NEANT >")))
            if (std::abs(item->rect.top() - Find(1, NameOf(never)).front()->rect.top()) < kTol)
                neant = item;
        ASSERT_NE(neant, nullptr) << c.name;
        EXPECT_NEAR(neant->rect.left(), X(2.0), kTol) << c.name;
        EXPECT_EQ(RulesThroughText(1), 0) << c.name;
    }
    EXPECT_EQ(prn.JobTitle(), QStringLiteral("Détail des absences"));
}

// Without a last day, the month of the first one: its name in the header and
// every day of that month with absences (not none at all).
TEST_F(Registers, AbsenceDetailWithoutLastDayPrintsTheWholeMonthOfThePupil)
{
    TEleve &pupil = *Present(*Pupil(school.studentIds.at(20)).Classe).at(0);
    // The period starts on 12 November with no end. The 5th, before that day, and the 26th must
    // both be printed, and 3 December must not: the day given only selects its month.
    AddPeriods(pupil.ELEVE_ID, Day(2024, 11, 5), {1}, kAbsent);
    AddPeriods(pupil.ELEVE_ID, Day(2024, 11, 26), {2}, kRetard);
    AddPeriods(pupil.ELEVE_ID, Day(2024, 12, 3), {2}, kAbsent);
    PrintAbsenceDetail(prn, *ecole, QString::number(pupil.ELEVE_ID), {}, Day(2024, 11, 12), TDateTime());
    const QStringList texts = AllTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("novembre 2024          ")));
    // Keeps only the "dd/mm" of each day text; the order of the list is the printing order.
    QStringList days;
    for (const QString &t : texts)
        if (IsDayText(t))
            days << t.left(5);
    EXPECT_EQ(days, (QStringList{QStringLiteral("05/11"), QStringLiteral("26/11")}));
    EXPECT_FALSE(texts.contains(QStringLiteral("< NEANT >")));
    // Only that pupil.
    int names = 0;
    // Adds up the names of the whole class over the pages: one in all means that the pupil id
    // alone decides who is printed, not his class.
    for (const TEleve *e : Present(*pupil.Classe))
        names += texts.count(NameOf(*e));
    EXPECT_EQ(names, 1);
}

// ---------------------------------------------------------------- absence card

TEST_F(Registers, AbsenceCardOfAPupilWithoutAbsenceSaysSoAndLeavesNoPage)
{
    // Has to be in place before the print call, which shows a message; it answers Ok and records
    // what was shown.
    ScriptedMessageResponder answers{MessageAnswer::Ok};
    // The journal starts with an old entry so that finding it empty afterwards proves that the
    // call clears it.
    QList<TRegisterLogEntry> journal{{nullptr, QStringLiteral("avant")}};
    EXPECT_FALSE(PrintAbsenceCard(prn, *ecole, QString::number(school.studentIds.at(5)), {}, Day(2024, 10, 1),
                                  Day(2024, 10, 31), journal));
    ASSERT_EQ(answers.Shown().size(), 1);
    EXPECT_EQ(answers.Shown().front().kind, MessageKind::Information);
    EXPECT_EQ(answers.Shown().front().text, QStringLiteral("Il n'y a aucune information à imprimer !"));
    EXPECT_EQ(prn.PageCount(), 0);
    EXPECT_TRUE(journal.isEmpty());
}

// The addressee and the sentence by the pupil's age and where his letters go.
TEST_F(Registers, AbsenceCardAddressesTheFamilyOrTheAdultPupil)
{
    // The minor is picked by his place in the list; the adult is the one set up by the demo
    // school, so his id is checked first.
    const int minor = school.studentIds.at(30);
    const int adult = school.adultId;
    ASSERT_NE(adult, 0);
    struct Case
    {
        const char *name;
        int pupil;
        const char *courrier; // INFO_ELEVE.COURRIER_RESPONSABLE
        const char *second;   // RESPONSABLE2_NOM; null: none
        const char *source;   // SRCINFELEV
        QString to;           // filled below
        bool family;
    };
    // The columns after the pupil are the letter flag, the second responsable's name and the
    // source setting. For the adult, flag "0" sends the card to himself; with "1" it goes to the
    // second responsable if there is one, else to the first. The family sentence is used in every
    // case but the adult's own.
    std::vector<Case> cases = {
        {"minor", minor, "1", nullptr, "", {}, true},
        {"minor, special school's files", minor, "1", nullptr, "Siel (spécialisé)", {}, true},
        {"adult, letters to himself", adult, "0", nullptr, "", {}, false},
        {"adult, letters to the second responsable", adult, "1", "DUBOIS", "", {}, true},
        // Without a second responsable the first one as recorded, never a blank line.
        {"adult, letters to the responsable", adult, "1", nullptr, "", {}, true},
    };
    // Both pupils get the same two days once, before the loop, so the cases differ only by their
    // addressee. The single 7th period of the second day is named on the card but adds no half-day
    // to the total.
    for (int id : {minor, adult}) {
        AddPeriods(id, Day(2024, 10, 8), {1, 2, 3, 4, 5, 6, 7, 8}, kAbsent);
        AddPeriods(id, Day(2024, 10, 9), {1, 2, 3, 4, 5, 7}, kAbsent);
    }

    for (Case &c : cases) {
        // The flag is written into the statement as text; only the pupil's id is passed as a
        // parameter.
        Execute(QStringLiteral("UPDATE INFO_ELEVE SET COURRIER_RESPONSABLE = '%1' WHERE ELEVE_ID = :iEleve")
                    .arg(QLatin1String(c.courrier)),
                c.pupil);
        // The adult's row is used by three cases, so a case without a second responsable must set
        // the names back to NULL or it would keep DUBOIS from the case before.
        Execute(c.second ? QStringLiteral("UPDATE ADRESSE SET RESPONSABLE2_NOM = '%1', RESPONSABLE2_PRENOM = 'Anne' "
                                          "WHERE ELEVE_ID = :iEleve")
                               .arg(QLatin1String(c.second))
                         : QStringLiteral("UPDATE ADRESSE SET RESPONSABLE2_NOM = NULL, RESPONSABLE2_PRENOM = NULL "
                                          "WHERE ELEVE_ID = :iEleve"),
                c.pupil);
        SetParam("SRCINFELEV", QString::fromUtf8(c.source));
        // The updates above reach the pupils only through a new load. The pupil is looked up after
        // it, since the former school and its pupils are gone.
        ecole = LoadYear();
        TEleve &e = Pupil(c.pupil);
        const tAdresseEleve a = e.GetAdresse();
        // The conditions go from the most specific case to the general one. The minor's letter has
        // "Mme/M. " before the name only while the source setting is empty; the adult's
        // responsable is written without it.
        if (c.pupil == adult && !c.family)
            c.to = NameOf(e);
        else if (c.second)
            c.to = QStringLiteral("DUBOIS Anne");
        else if (c.pupil == adult)
            c.to = a.NOM_RESP + QLatin1Char(' ') + a.PRENOM_RESP;
        else
            c.to = (QString::fromUtf8(c.source).isEmpty() ? QStringLiteral("Mme/M. ") : QString()) + a.NOM_RESP +
                   QLatin1Char(' ') + a.PRENOM_RESP;
        // An empty addressee would make the searches below meaningless, so the demo data must
        // supply a name.
        ASSERT_FALSE(c.to.trimmed().isEmpty()) << c.name;

        QList<TRegisterLogEntry> journal;
        ASSERT_TRUE(PrintAbsenceCard(prn, *ecole, QString::number(c.pupil), {}, Day(2024, 10, 1), Day(2024, 10, 31),
                                     journal))
            << c.name;
        ASSERT_EQ(prn.PageCount(), 1) << c.name;
        const QStringList texts = PageAt(1).Texts();
        // Texts are listed in drawing order, so the addressee and then the full address must
        // directly follow this label.
        const int at = int(texts.indexOf(QStringLiteral("A l'attention de")));
        ASSERT_GE(at, 0) << c.name;
        EXPECT_EQ(texts.value(at + 1), c.to) << c.name;
        EXPECT_EQ(texts.value(at + 2), e.GetAdresseComplete()) << c.name;
        // The addressee must stand on the card once, 4 inches from the left margin.
        ASSERT_EQ(Count(1, c.to), 1) << c.name;
        EXPECT_NEAR(Find(1, c.to).front()->rect.left(), X(4.0), kTol) << c.name;
        EXPECT_TRUE(texts.contains(QStringLiteral("             CARTE D'ABSENCE"))) << c.name;
        EXPECT_TRUE(texts.contains(QStringLiteral("Concerne:  ") + e.NOM + QLatin1Char(' ') + e.PRENOM +
                                   QStringLiteral(", ") + e.Classe->GetLibelle()))
            << c.name;
        const QString period = QStringLiteral("pour la période du 1 octobre 2024 au 31 octobre 2024");
        EXPECT_TRUE(texts.contains(c.family ? QStringLiteral("Votre fils (fille) s'est absenté(e) ") + period : period))
            << c.name;
        // For an adult writing to himself this sentence takes the place of the family one; it must
        // be missing from the other cards.
        EXPECT_EQ(texts.contains(QStringLiteral("Notre relevé des absences montre que vous vous êtes absenté(e)")),
                  !c.family)
            << c.name;
        EXPECT_TRUE(texts.contains(QStringLiteral("mardi 8 octobre : Toute la journée"))) << c.name;
        EXPECT_TRUE(texts.contains(QStringLiteral("mercredi 9 octobre : Avant midi, 7ème heure"))) << c.name;
        // 2 half-days on the 8th, the morning of the 9th.
        EXPECT_TRUE(texts.contains(c.family ? QStringLiteral("A ce jour, votre fils (fille) compte 3 demi-jour(s) "
                                                             "d'absences injustifiées.")
                                            : QStringLiteral("A ce jour, vous comptez 3 demi-jour(s) d'absences "
                                                             "injustifiées.")))
            << c.name;
        // The journal is new for each case, so it must hold exactly one entry: this pupil, by
        // pointer, with the period in short dates.
        EXPECT_EQ(journal, (QList<TRegisterLogEntry>{
                               {&e, QStringLiteral("Carte d'absence du 01/10/2024 au 31/10/2024")}}))
            << c.name;
    }
}

// A long list goes on on another page after the continuation mark; the
// complement follows the list and the footer sits on the last page's bottom.
TEST_F(Registers, AbsenceCardContinuesLongListsAndWritesItsFooterFromTheBottom)
{
    const int id = school.studentIds.at(31);
    // Enough days to need a second page. Only the 2nd period is set, so that each line of the list
    // ends with the same words and can be counted.
    const std::vector<TDateTime> days = Weekdays(Day(2024, 9, 2), 34);
    for (TDateTime d : days)
        AddPeriods(id, d, {2}, kAbsent);
    // Four lines are stored although only three are printed, which the end of the loop checks.
    SetCardText("CRTABS_CPL", QStringLiteral("Complément 1\r\nComplément 2\r\nComplément 3\r\nComplément 4"));
    struct Case
    {
        const char *footer;
        std::vector<const char *> lines;
    };
    // Two footers of different height show that the place is worked out from the number of lines,
    // not fixed.
    const Case cases[] = {{"Bas 1\r\nBas 2\r\nBas 3", {"Bas 1", "Bas 2", "Bas 3"}}, {"Bas A\r\nBas B", {"Bas A", "Bas B"}}};
    for (const Case &c : cases) {
        // The first pass leaves its footer in the table and SetCardText only inserts, so the old
        // row is removed first.
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM CARTE_ABSENCE WHERE CODE_DOC = 'CRTABS_BAS'"));
        SetCardText("CRTABS_BAS", QString::fromUtf8(c.footer));
        QList<TRegisterLogEntry> journal;
        ASSERT_TRUE(PrintAbsenceCard(prn, *ecole, QString::number(id), {}, Day(2024, 9, 1), Day(2024, 12, 20),
                                     journal));
        ASSERT_GE(prn.PageCount(), 2) << c.footer;
        const int last = prn.PageCount();
        // Counted over all the pages, so that a day lost or printed twice at a page break is
        // noticed.
        int listed = 0;
        for (int page = 1; page <= last; ++page) {
            // The continuation mark ends each page but the last, once.
            EXPECT_EQ(Count(page, QStringLiteral(" ../..               ")), page < last ? 1 : 0) << page;
            for (const TPageItem *item : Items(page, TPageItemKind::Text))
                if (item->text.endsWith(QStringLiteral(" : 2ème heure"))) {
                    // The limit of 0.6 inch is three footer lines of 0.2. It is checked for the
                    // two-line footer too, and on pages where the footer itself is not printed.
                    ++listed;
                    // Above the footer's first line, on every page.
                    EXPECT_LE(item->rect.bottom(), Y(prn.PrintableHeight() - 0.6) + kTol) << item->text.toStdString();
                }
        }
        EXPECT_EQ(listed, int(days.size()));
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const QString line = QString::fromUtf8(c.lines[i]);
            ASSERT_EQ(Count(last, line), 1) << c.footer;
            const TPageItem &item = *Find(last, line).front();
            // Lines are measured up from the bottom, 0.2 inch each. With three lines they start
            // 0.6, 0.4 and 0.2 inch above it; with two, 0.4 and 0.2.
            EXPECT_NEAR(item.rect.top(), Y(prn.PrintableHeight() - 0.2 * double(c.lines.size() - i)), kTol) << line.toStdString();
            EXPECT_NEAR(item.rect.left(), X(0.5), kTol) << line.toStdString();
            EXPECT_TRUE(item.font.bold()) << line.toStdString();
            // The earlier pages must not carry the footer, though their list leaves room for it.
            for (int page = 1; page < last; ++page)
                EXPECT_EQ(Count(page, line), 0) << line.toStdString();
        }
        // The complement may land on any page, so it is looked for in the texts of all of them.
        const QStringList texts = AllTexts();
        for (const char *line : {"Complément 1", "Complément 2", "Complément 3"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(line))) << line;
        EXPECT_FALSE(texts.contains(QStringLiteral("Complément 4")));
    }
}

// In class mode, a card per pupil with absences, each on its own page; the
// header from the class's site when the setting asks for it.
TEST_F(Registers, AbsenceCardsOfAClassStartEachPupilOnANewPageAndLogThemAll)
{
    const TClasse &classe = *Pupil(school.studentIds.at(40)).Classe;
    const QList<TEleve *> present = Present(classe);
    ASSERT_GE(present.size(), 3);
    // The first and third pupils have unjustified absences; the second, with a medical
    // justification for his, must get no card. The first pupil's falls on the 8th and the third's
    // on the 10th.
    AddPeriods(present.at(0)->ELEVE_ID, Day(2024, 10, 8), {1, 2, 3, 4, 5}, kAbsent);
    AddPeriods(present.at(2)->ELEVE_ID, Day(2024, 10, 10), {6, 7, 8}, kAbsent);
    AddPeriods(present.at(1)->ELEVE_ID, Day(2024, 10, 10), {6, 7, 8}, kAbsent, AddJustification(medical));
    // With this setting the header takes the name and the town of the class's site, and the
    // school's own name must not appear.
    SetParam("ABSCOURIMP", QStringLiteral("1"));
    QList<TRegisterLogEntry> journal;
    ASSERT_TRUE(PrintAbsenceCard(prn, *ecole, QString(), {classe.CleClasse}, Day(2024, 10, 8), Day(2024, 10, 8),
                                 journal));
    // The 10th is outside the period: one card.
    EXPECT_EQ(prn.PageCount(), 1);
    // Same class over the whole month: now the absence of the 10th counts as well, and the two
    // cards follow the class order.
    ASSERT_TRUE(PrintAbsenceCard(prn, *ecole, QString(), {classe.CleClasse}, Day(2024, 10, 1), Day(2024, 10, 31),
                                 journal));
    ASSERT_EQ(prn.PageCount(), 2);
    EXPECT_EQ(Count(1, QStringLiteral("mardi 8 octobre : Avant midi")), 1);
    EXPECT_EQ(Count(2, QStringLiteral("jeudi 10 octobre : Après midi")), 1);
    // The same journal served both calls, and the first logged a card too. Two entries in all show
    // that each call starts the journal afresh.
    EXPECT_EQ(journal, (QList<TRegisterLogEntry>{
                           {present.at(0), QStringLiteral("Carte d'absence du 01/10/2024 au 31/10/2024")},
                           {present.at(2), QStringLiteral("Carte d'absence du 01/10/2024 au 31/10/2024")}}));
    // The site is taken from the class, not from the pupils, as both cards must show the same one.
    const TImplantation *site = classe.GetImplantation();
    ASSERT_NE(site, nullptr);
    for (int page : {1, 2}) {
        EXPECT_EQ(Count(page, site->LIBELLE_LONG), 1) << page;
        EXPECT_EQ(Count(page, site->LOCALITE + QStringLiteral(", le 15 janvier 2025")), 1) << page;
        EXPECT_EQ(Count(page, GlobalParams.NOM_ECOLE), 0) << page;
    }
    EXPECT_EQ(prn.JobTitle(), QStringLiteral("Carte d'absence"));
}

// ---------------------------------------------------------------- attendance register

struct Cell
{
    // Where a row begins, kept with its text, so that a column can be searched by height.
    double top;
    QString text;
};

class AttendanceRegister : public Registers
{
protected:
    // Left side of a day's column, in inches from the left margin. The columns share the width
    // left after 1.6 inches of names and 0.5 at the right, divided by 31 whatever the month. For a
    // printable width of 10 inches a column is 7.9 / 31 = 0.255 wide: day 1 gives 1.56 and day 2
    // about 1.81.
    double Edge(int day) const
    {
        const double first = 0.8 + 0.8;
        const double width = (prn.PrintableWidth() - first - 0.5) / 31;
        return first + (day - 1) * width - 0.04;
    }
    // The texts written in a day's column of a page.
    std::vector<Cell> Column(int page, int day) const
    {
        // Only texts that start 0.06 inch inside the column are taken. The number of a
        // justification is centred instead and has its own check.
        std::vector<Cell> cells;
        for (const TPageItem *item : Items(page, TPageItemKind::Text))
            if (std::abs(item->rect.left() - X(Edge(day) + 0.06)) < kTol)
                cells.push_back({item->rect.top(), item->text});
        return cells;
    }
    // The text of a day's column on a row, empty when none.
    QString At(int page, int day, double top) const
    {
        // The row is given by the top of a pupil's surname for the morning or of his first name
        // for the afternoon.
        for (const Cell &c : Column(page, day))
            if (std::abs(c.top - top) < kTol)
                return c.text;
        return QString();
    }
    // The top of the pupil's grid line, the first under his afternoon row.
    double GridLine(double pmTop) const
    {
        // Several pupils have such a line, so the nearest one under the given row is kept. Without
        // one the result is 1e9, which no position on the page can match. Only the first page is
        // searched.
        double top = 1e9;
        for (const TPageItem *item : Items(1, TPageItemKind::Text))
            if (item->text.startsWith(QStringLiteral("Grille : ")) && item->rect.top() > pmTop + kTol)
                top = std::min(top, item->rect.top());
        return top;
    }
    double TopOf(int page, const QString &text) const
    {
        // Gives the first occurrence in drawing order, and -1 when the page does not hold the
        // text.
        const auto found = Find(page, text);
        return found.empty() ? -1 : found.front()->rect.top();
    }
};

TEST_F(AttendanceRegister, EntriesExitsAndCodesOfTheMonth)
{
    // Only the ids leave this block: the year is loaded again further down, and references into
    // the first school would not survive that.
    int entrantId = 0, absentId = 0;
    {
        TEleve &left = Pupil(school.leftIds.at(0));
        const QList<TEleve *> present = Present(*left.Classe, {&left});
        ASSERT_GE(present.size(), 2);
        entrantId = present.at(0)->ELEVE_ID;
        absentId = present.at(1)->ELEVE_ID;
    }
    // An entry on 3 October leaves two school days of the month, the 1st and the 2nd, before it.
    Execute(QStringLiteral("UPDATE ETUDES SET DATE_INS_CLASSE = '2024-10-03 00:00:00' WHERE ELEVE_ID = :iEleve"),
            entrantId);
    // Morning periods without justification and afternoon periods with an excuse numbered 17, on
    // the same day, so that the two rows of one column get different codes.
    AddPeriods(absentId, Day(2024, 10, 8), {1, 2, 3}, kAbsent);
    AddPeriods(absentId, Day(2024, 10, 8), {6, 7}, kAbsent, AddJustification(excuse, 17));
    ecole = LoadYear();
    TEleve &left = Pupil(school.leftIds.at(0));
    const TDateTime exit = DateOnly(left.DATE_SORTIE);
    // The exit day is used below as a column of the October page, so it has to fall in that month.
    ASSERT_EQ(exit.Month(), 10);
    TEleve &entrant = Pupil(entrantId);
    TEleve &absent = Pupil(absentId);
    const QString key = KeyOf(left.ELEVE_ID);

    // The 20th is given and the whole month is expected: the day only selects the month.
    ASSERT_TRUE(PrintAttendanceRegister(prn, *ecole, QString(), {key}, Day(2024, 10, 20)));
    ASSERT_EQ(prn.PageCount(), 1);
    EXPECT_EQ(Count(1, QStringLiteral("octobre 2024          ")), 1);
    for (int day : {1, 9, 31})
        EXPECT_EQ(Count(1, QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'))), 1) << day;

    // The later entrant comes last, with "-" before his entry and his date in bold.
    const double entrantTop = TopOf(1, entrant.GetNomMajuscule());
    // Integrated pupils are passed over because their ordinary class's register does not print
    // them.
    for (int i = 0; i < left.Classe->NbEleves(); ++i) {
        const TEleve *e = left.Classe->GetEleve(i);
        if (e != &entrant && !e->IsIntegre())
            EXPECT_LT(TopOf(1, e->GetNomMajuscule()), entrantTop) << e->NOM.toStdString();
    }
    // A pupil takes two rows: the surname marks the morning one and the first name the afternoon
    // one. The two marks are joined, so "--" means a dash in both.
    const double entrantPm = TopOf(1, entrant.PRENOM);
    for (int day : {1, 2})
        EXPECT_EQ(At(1, day, entrantTop) + At(1, day, entrantPm), QStringLiteral("--")) << day;
    // The entry day itself already counts as present, shown by "|".
    EXPECT_EQ(At(1, 3, entrantTop), QStringLiteral("|"));
    ASSERT_EQ(Count(1, QStringLiteral("03/10/2024")), 1);
    // The entry date must stand at the height of his grid line, under the afternoon row.
    const TPageItem &entry = *Find(1, QStringLiteral("03/10/2024")).front();
    EXPECT_TRUE(entry.font.bold());
    EXPECT_NEAR(GridLine(entrantPm), entry.rect.top(), kTol);

    // The pupil who left: his days from the exit on are "-".
    const double leftTop = TopOf(1, left.GetNomMajuscule());
    // The day before the exit must still show a presence mark; the dashes begin on the exit day
    // itself and go on to the 31st.
    EXPECT_EQ(At(1, exit.Day() - 1, leftTop), QStringLiteral("|"));
    for (int day : {exit.Day(), 31})
        EXPECT_EQ(At(1, day, leftTop), QStringLiteral("-")) << day;

    // Codes: an unjustified morning, an excused afternoon with its number
    // under its code; nothing on Saturday 12.
    const double amTop = TopOf(1, absent.GetNomMajuscule());
    const double pmTop = TopOf(1, absent.PRENOM);
    EXPECT_EQ(At(1, 8, amTop), QStringLiteral("O"));
    EXPECT_EQ(At(1, 8, pmTop), QStringLiteral("E"));
    EXPECT_EQ(At(1, 12, amTop), QString());
    ASSERT_EQ(Count(1, QStringLiteral("17")), 2); // the day number and the justification's
    // The last of the two in drawing order is the justification's number; the other is the heading
    // of day 17. It must lie between the afternoon row and the grid line, centred in the column of
    // the 8th.
    const TPageItem *number = Find(1, QStringLiteral("17")).back();
    EXPECT_GT(number->rect.top(), pmTop);
    EXPECT_LT(number->rect.top(), GridLine(pmTop));
    EXPECT_NEAR(number->rect.center().x(), X(Edge(8) + 0.09), kTol);

    // September: the entrant is not there yet; November: the pupil who left
    // shows "-" every day.
    ASSERT_TRUE(PrintAttendanceRegister(prn, *ecole, QString(), {key}, Day(2024, 9, 2)));
    EXPECT_EQ(Count(1, entrant.GetNomMajuscule()), 0);
    ASSERT_TRUE(PrintAttendanceRegister(prn, *ecole, QString(), {key}, Day(2024, 11, 2)));
    // All 30 days carry the dash, Saturdays and Sundays too, unlike the empty Saturday of the
    // present pupil in October.
    const double novemberTop = TopOf(1, left.GetNomMajuscule());
    for (int day = 1; day <= 30; ++day)
        EXPECT_EQ(At(1, day, novemberTop), QStringLiteral("-")) << day;
    EXPECT_EQ(prn.JobTitle(), QStringLiteral("Registre de fréquentation"));
}

// The year's writers of pupils and study rows, as the year's tests use them.
struct RegYearRows : YearDb
{
    using YearDb::AddPupil;
    using YearDb::AddStudy;
};

// A newcomer integrated in an ordinary class is printed in the reception
// class's register, with his ordinary class, and left out of his class's.
TEST_F(AttendanceRegister, IntegratedNewcomersArePrintedInTheReceptionClass)
{
    ::Etude e;
    // The study row holds two places: the ordinary class 3G with the date of integration, and the
    // reception class DASPA, sub-class A, with its own grid and site.
    e.classe = e.grille = QStringLiteral("3G");
    e.site = school.secondarySite;
    e.integration = Day(2024, 9, 2);
    e.classeDaspa = QStringLiteral("DASPA");
    e.sousClasseDaspa = QStringLiteral("A");
    e.grilleDaspa = QStringLiteral("D");
    e.siteDaspa = school.secondarySite;
    const int id = RegYearRows::AddPupil(QStringLiteral("Nouveau"), QStringLiteral("Arrivant"));
    RegYearRows::AddStudy(id, e);
    // The new pupil is in the database only, so the year is loaded before he can be found.
    ecole = LoadYear();
    TEleve &newcomer = Pupil(id);
    ASSERT_TRUE(newcomer.IsIntegre());
    // A class key is the site followed by the class and the sub-class: "DASPA" and "A" give
    // "DASPAA".
    const TClasse *reception = ecole->GetClasseByKey(school.secondarySite + QStringLiteral("DASPAA"));
    ASSERT_NE(reception, nullptr);

    ASSERT_TRUE(PrintAttendanceRegister(prn, *ecole, QString(), {reception->CleClasse}, Day(2024, 10, 1)));
    ASSERT_EQ(Count(1, QStringLiteral("NOUVEAU")), 1);
    const double pm = TopOf(1, QStringLiteral("Arrivant"));
    // His grid line in the reception class must show 3G, from his ordinary study, and not the
    // reception grid D.
    EXPECT_NEAR(GridLine(pm), TopOf(1, QStringLiteral("Grille : 3G")), kTol);

    // The register of his ordinary class must leave him out; the "AM" labels show that it did
    // print other pupils.
    ASSERT_TRUE(PrintAttendanceRegister(prn, *ecole, QString(), {newcomer.Classe->CleClasse}, Day(2024, 10, 1)));
    EXPECT_EQ(Count(1, QStringLiteral("NOUVEAU")), 0);
    EXPECT_GT(Count(1, QStringLiteral("AM")), 0);
}

// ---------------------------------------------------------------- absence summary

// The row of a pupil: the texts on his name's line, left to right.
QStringList RowOf(const TReportPage &page, const QString &name)
{
    // Empty when the name is not on the page, which then differs from any expected row.
    const TPageItem *first = page.FindText(name);
    if (!first)
        return {};
    std::vector<const TPageItem *> row;
    for (const TPageItem &item : page.items)
        if (item.kind == TPageItemKind::Text && std::abs(item.rect.top() - first->rect.top()) < kTol)
            row.push_back(&item);
    // Drawing order need not be left to right, so the texts are sorted by position before they are
    // compared.
    std::sort(row.begin(), row.end(), [](auto *a, auto *b) { return a->rect.left() < b->rect.left(); });
    QStringList texts;
    for (const TPageItem *item : row)
        texts << item->text;
    return texts;
}

TEST_F(Registers, AbsenceSummaryCountsThePeriodAndLeavesOutWhoLeftBeforeIt)
{
    TEleve &left = Pupil(school.leftIds.at(0));
    const TDateTime exit = DateOnly(left.DATE_SORTIE);
    TEleve &pupil = *Present(*left.Classe, {&left}).at(0);
    const TDateTime day = Day(2024, 10, 1);
    // Keeps the days filled below ahead of both periods of the cases, the earlier of which begins
    // the day before the exit.
    ASSERT_GT(exit, day + 2);
    // On the first day, period 1 is a lateness, periods 2 to 4 a medical half-day and 6 and 7 an
    // excused one; the next morning is unjustified. The absence total is 1 + 1 + 1 = 3, and the
    // lateness is counted apart from it.
    AddPeriods(pupil.ELEVE_ID, day, {1}, kRetard);
    AddPeriods(pupil.ELEVE_ID, day, {2, 3, 4}, kAbsent, AddJustification(medical));
    AddPeriods(pupil.ELEVE_ID, day, {6, 7}, kAbsent, AddJustification(excuse));
    AddPeriods(pupil.ELEVE_ID, day + 1, {1, 2, 3}, kAbsent);

    struct Case
    {
        const char *name;
        TDateTime from;
        bool leftPrinted;
    };
    // The limit differs from the absence detail: a pupil whose exit is the first day of the period
    // is left out here, and appears only when the exit is later.
    const Case cases[] = {{"left on the period's first day", exit, false},
                          {"left the day after it", exit - 1, true}};
    for (const Case &c : cases) {
        ASSERT_TRUE(PrintAbsenceSummary(prn, *ecole,
                                        {QString::number(pupil.ELEVE_ID), QString::number(left.ELEVE_ID)}, c.from,
                                        exit + 10))
            << c.name;
        ASSERT_EQ(prn.PageCount(), 1) << c.name;
        EXPECT_EQ(Count(1, NameOf(left)), c.leftPrinted ? 1 : 0) << c.name;
    }
    // Late 1, general 1, excused 1, unjustified 1, absent 3.
    ASSERT_TRUE(PrintAbsenceSummary(prn, *ecole, {QString::number(pupil.ELEVE_ID)}, day, day + 5));
    // The whole row is compared, so a count in the wrong column or an extra text fails as well.
    EXPECT_EQ(RowOf(PageAt(1), NameOf(pupil)),
              (QStringList{NameOf(pupil), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                           QStringLiteral("1"), QStringLiteral("3")}));
    const QStringList texts = PageAt(1).Texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("RAPPORT RECAPITULATIF DES ABSENCES")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Classe: ") + pupil.CLASSE_CODE + QStringLiteral(" - ") +
                               YearOfStudyOrdinal(pupil.GetEtude().ANNEE) + QLatin1Char(' ') + pupil.GRILLE_CODE));
    EXPECT_TRUE(texts.contains(QStringLiteral("Période du 01/10/2024 au 06/10/2024")));
    EXPECT_EQ(RulesThroughText(1), 0);
    EXPECT_EQ(prn.JobTitle(), QStringLiteral("Récapitulatif des absences"));

    // Another class starts another page.
    const TEleve *elsewhere = nullptr;
    // Stops at the first class, other than the pupil's, that has anyone in it.
    for (int i = 0; i < ecole->NbClasses() && !elsewhere; ++i)
        if (ecole->GetClasse(i) != pupil.Classe && ecole->GetClasse(i)->NbEleves() > 0)
            elsewhere = ecole->GetClasse(i)->GetEleve(0);
    ASSERT_NE(elsewhere, nullptr);
    ASSERT_TRUE(PrintAbsenceSummary(prn, *ecole,
                                    {QString::number(pupil.ELEVE_ID), QString::number(elsewhere->ELEVE_ID)}, day,
                                    day + 5));
    // Two pupils would easily share a page; only the change of class makes the second one, with
    // its own title.
    EXPECT_EQ(prn.PageCount(), 2);
    EXPECT_EQ(Count(2, QStringLiteral("RAPPORT RECAPITULATIF DES ABSENCES")), 1);

    // With no pupil at all the summary shows a message and returns false, as the card does when it
    // has nothing to print.
    ScriptedMessageResponder answers{MessageAnswer::Ok};
    EXPECT_FALSE(PrintAbsenceSummary(prn, *ecole, {}, day, day + 5));
    ASSERT_EQ(answers.Shown().size(), 1);
    EXPECT_EQ(answers.Shown().front().text, QStringLiteral("Il n'y a aucune information à imprimer !"));
}

// ---------------------------------------------------------------- pupils a page

class LargeSchool : public RegistersDb
{
protected:
    // Asks for 130 where the base fixture has 60, to get a class that fills more than two register
    // pages; the tests check its size before they rely on it.
    LargeSchool() : RegistersDb({130, 5, kYear}) {}
    TClasse &Largest() const
    {
        // Among classes of equal size the first one wins. The school must have at least one class.
        TClasse *best = nullptr;
        for (int i = 0; i < ecole->NbClasses(); ++i)
            if (!best || ecole->GetClasse(i)->NbEleves() > best->NbEleves())
                best = ecole->GetClasse(i);
        return *best;
    }
};

TEST_F(LargeSchool, AttendanceRegisterHoldsTenPupilsAPageAndTheSummaryEighteen)
{
    TClasse &classe = Largest();
    const int n = classe.NbEleves();
    // At least 21 pupils make three register pages and leave more than the 20 that the summary
    // needs.
    ASSERT_GE(n, 21);
    ASSERT_TRUE(PrintAttendanceRegister(prn, *ecole, QString(), {classe.CleClasse}, Day(2024, 10, 1)));
    // Rounds up to full tens: 21 pupils give (21 + 9) / 10 = 3 pages, holding 10, 10 and 1. Each
    // pupil has one "AM" and one "PM", so these labels count the pupils of a page.
    ASSERT_EQ(prn.PageCount(), (n + 9) / 10);
    for (int page = 1; page <= prn.PageCount(); ++page) {
        EXPECT_EQ(Count(page, QStringLiteral("AM")), std::min(10, n - 10 * (page - 1))) << page;
        EXPECT_EQ(Count(page, QStringLiteral("PM")), std::min(10, n - 10 * (page - 1))) << page;
        EXPECT_EQ(Count(page, QStringLiteral("Nom et prénom")), 1) << page;
        for (const TPageItem *item : Items(page, TPageItemKind::Text))
            EXPECT_LE(item->rect.bottom(), BottomMargin(page) + kTol) << item->text.toStdString();
    }

    QStringList ids;
    QStringList names;
    // Twenty pupils of a single class: the page break can then come only from the limit of rows,
    // not from a change of class.
    for (int i = 0; i < 20; ++i) {
        ids << QString::number(classe.GetEleve(i)->ELEVE_ID);
        names << NameOf(*classe.GetEleve(i));
    }
    ASSERT_TRUE(PrintAbsenceSummary(prn, *ecole, ids, Day(2024, 9, 1), Day(2024, 12, 31)));
    ASSERT_EQ(prn.PageCount(), 2);
    for (int page : {1, 2}) {
        int rows = 0;
        for (const QString &name : names)
            rows += Count(page, name);
        // Eighteen rows on the first page leave two for the second, which repeats the title and
        // the column headings.
        EXPECT_EQ(rows, page == 1 ? 18 : 2) << page;
        EXPECT_EQ(Count(page, QStringLiteral("RAPPORT RECAPITULATIF DES ABSENCES")), 1) << page;
        EXPECT_EQ(Count(page, QStringLiteral("Nb Retards")), 1) << page;
        for (const TPageItem *item : Items(page, TPageItemKind::Text))
            EXPECT_LE(item->rect.bottom(), BottomMargin(page) + kTol) << item->text.toStdString();
    }
}

// The registers that print long lists keep every text inside the printable
// area and page as their rules say: ten pupils a register page, eighteen a
// summary page, a fact longer than a page carried over its pages whole.
TEST_F(LargeSchool, RegistersStayInsideThePrintableArea)
{
    TClasse &classe = Largest();
    const int n = classe.NbEleves();
    ASSERT_GE(n, 21);
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QString::number(classe.GetEleve(i)->ELEVE_ID);
    TEleve &pupil = *classe.GetEleve(0);
    // 120 numbered clauses make a text longer than a page. The numbers make each clause unique, so
    // a lost or repeated piece would show, and the "|" inside must print as it is.
    QString longFact;
    for (int i = 1; i <= 120; ++i)
        longFact += QStringLiteral("coups | menaces %1, refus d'obtempérer ; ").arg(i);
    // The last clause ends with a blank, which would never be found at the end of the joined
    // pieces.
    longFact = longFact.trimmed();
    // The long fact is the eighth of fifteen, so there are ordinary facts both before and after
    // it.
    for (int i = 0; i < 15; ++i)
        AddDisciplineFact({pupil.ELEVE_ID, Day(2024, 9, 2) + 3 * i, TDateTime(), QStringLiteral("Résumé"),
                           i == 7 ? longFact : QStringLiteral("Bagarre | insultes dans la cour pendant la récréation"),
                           QString(), QString(), QStringLiteral("M. Lambert"), QStringLiteral("B12"),
                           QStringLiteral("D24-%1").arg(i)});
    // The first two registers have an exact number of pages, so their limits are equal; the
    // discipline register gets a range. It must stay last, because the checks after the loop read
    // the pages it leaves in the printer.
    const struct
    {
        const char *what;
        std::function<bool()> compose;
        int minPages, maxPages;
    } cases[] = {
        {"registre de fréquentation",
         [&] { return PrintAttendanceRegister(prn, *ecole, QString(), {classe.CleClasse}, Day(2024, 10, 1)); },
         (n + 9) / 10, (n + 9) / 10},
        {"récapitulatif des absences",
         [&] { return PrintAbsenceSummary(prn, *ecole, twenty, Day(2024, 9, 1), Day(2024, 12, 31)); }, 2, 2},
        {"registre disciplinaire",
         [&] {
             // This register draws into a job that is already open, so the margins, BeginDoc and
             // EndDoc are up to the caller. The page hook is cleared afterwards so that it cannot
             // run in a later print.
             prn.SetMarginLeft(0.8);
             prn.SetMarginRight(0.8);
             prn.BeginDoc();
             const bool ok = PrintDisciplineRegister(prn, pupil);
             prn.EndDoc();
             prn.OnNewPage = nullptr;
             return ok;
         },
         3, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.compose());
        EXPECT_GE(prn.PageCount(), c.minPages);
        EXPECT_LE(prn.PageCount(), c.maxPages);
        // The area is worked out after composing, from the margins in force then, since the last
        // case changes them.
        EXPECT_EQ(TextsOutside(prn.Pages(), PrintableArea(prn.MarginLeft(), prn.MarginTop(), prn.MarginRight(),
                                                          prn.MarginBottom())),
                  QStringList());
    }
    // The long fact went on over pages under the repeated headings, every
    // word of it printed, its "|" with it.
    ASSERT_EQ(Count(1, QStringLiteral("Relation des faits")), 1);
    // The pieces of the facts are recognised by the left side of their column, which is that of
    // its heading; the heading itself is left out.
    const double factColumn = Find(1, QStringLiteral("Relation des faits")).front()->rect.left();
    QStringList facts;
    for (int page = 1; page <= prn.PageCount(); ++page)
        for (const TPageItem *item : Items(page, TPageItemKind::Text))
            if (std::abs(item->rect.left() - factColumn) < kTol && item->text != QStringLiteral("Relation des faits"))
                facts << item->text;
    // The text is cut at its blanks, so joining the pieces with one blank in page order must give
    // the fact back whole.
    EXPECT_TRUE(facts.join(QLatin1Char(' ')).contains(longFact)) << facts.join(QLatin1Char('\n')).toStdString();
    for (int page = 1; page <= prn.PageCount(); ++page)
        EXPECT_EQ(Count(page, QStringLiteral("Relation des faits")), 1) << page;
}

// A page is begun for a pupil who prints on it: the later entrants of a
// class, left out of the month before their entry, leave no page of a
// header alone.
TEST_F(LargeSchool, AttendanceRegisterBeginsNoPageForPupilsItLeavesOut)
{
    // The key and the size are copied out of the block, as the class itself is replaced when the
    // year is loaded again.
    QString key;
    int n = 0;
    {
        TClasse &classe = Largest();
        key = classe.CleClasse;
        n = classe.NbEleves();
        ASSERT_GE(n, 12);
        // The first ten pupils keep their entry date and exactly fill one page. The others enter
        // on 3 October, so a page begun before it is known whether anyone prints on it would show
        // up as a second one.
        for (int i = 10; i < n; ++i)
            Execute(QStringLiteral("UPDATE ETUDES SET DATE_INS_CLASSE = '2024-10-03 00:00:00' WHERE ELEVE_ID = "
                                   ":iEleve"),
                    classe.GetEleve(i)->ELEVE_ID);
    }
    ecole = LoadYear();
    ASSERT_TRUE(PrintAttendanceRegister(prn, *ecole, QString(), {key}, Day(2024, 9, 1)));
    EXPECT_EQ(prn.PageCount(), 1);
    EXPECT_EQ(Count(1, QStringLiteral("AM")), 10);
    // In October the same pupils are all printed, which shows that the single page of September
    // came from the entry dates.
    ASSERT_TRUE(PrintAttendanceRegister(prn, *ecole, QString(), {key}, Day(2024, 10, 1)));
    EXPECT_EQ(prn.PageCount(), (n + 9) / 10);
}

// ---------------------------------------------------------------- discipline register

TEST_F(Registers, DisciplineRegisterRepeatsTheIdentityOnItsContinuationPages)
{
    TEleve &pupil = Pupil(school.studentIds.at(45));
    // Long enough to wrap in its column, with a "|" inside.
    const QString detail = QStringLiteral("Échange de coups | menaces dans le couloir du deuxième étage pendant "
                                          "l'interclasse, puis refus d'obtempérer aux demandes de l'éducateur "
                                          "présent et sortie du bâtiment sans autorisation.");
    QList<int> facts;
    // One fact, the fourth, has no detail, and its summary must be printed in place of it.
    for (int i = 0; i < 15; ++i)
        facts << AddDisciplineFact({pupil.ELEVE_ID, Day(2024, 9, 2) + 3 * i, TDateTime(), QStringLiteral("Résumé"),
                                    i == 3 ? QString() : detail, QString(), QString(),
                                    QStringLiteral("M. Lambert"), QStringLiteral("B12"),
                                    QStringLiteral("D24-%1").arg(i)});
    // Both sanctions belong to the newest fact. They differ in their last argument, and only the
    // one with 1 must be printed.
    AddDisciplineSanction(facts.last(), QStringLiteral("Retenue 1H"), 0);
    AddDisciplineSanction(facts.last(), QStringLiteral("Retenue 2H"), 1);

    // A print job of the preview: portrait, inches, side margins 0.8.
    prn.SetOrientation(poPortrait);
    prn.SetMarginLeft(0.8);
    prn.SetMarginRight(0.8);
    prn.BeginDoc();
    ASSERT_TRUE(PrintDisciplineRegister(prn, pupil));
    // Read before the next page is begun, so the letter's page is not counted as part of the
    // register.
    const int registerPages = prn.PageCount();
    ASSERT_GE(registerPages, 2);
    // A letter printed after it in the same job breaks its own page.
    prn.NewPage();
    prn.WriteLine(QStringLiteral("Lettre suivante"));
    prn.EndDoc();
    EXPECT_EQ(prn.JobTitle(), QStringLiteral("Dossier disciplinaire"));

    const QString name = pupil.GetNomMajuscule() + QLatin1Char(' ') + pupil.PRENOM;
    EXPECT_EQ(Count(1, QStringLiteral("REGISTRE DISCIPLINAIRE")), 1);
    EXPECT_EQ(Count(1, pupil.Classe->GetLibelle()), 1);
    for (int page = 1; page <= registerPages; ++page) {
        // Labels may wrap inside their cells, at their blanks.
        const QString all = PageAt(page).Texts().join(QLatin1Char(' '));
        // Counted in the joined texts because a wrapped label is several runs, which Count,
        // comparing whole runs, would miss.
        EXPECT_EQ(all.count(QStringLiteral("Nom de l'élève :")), 1) << page;
        ASSERT_EQ(Count(page, name), 1) << page;
        EXPECT_TRUE(Find(page, name).front()->font.bold()) << page;
        EXPECT_EQ(all.count(QStringLiteral("Date faits")), 1) << page;
        if (page > 1) {
            // An empty year of study would make the count below say nothing, so the demo pupil
            // must have one.
            ASSERT_FALSE(pupil.GetEtude().ANNEE.isEmpty());
            EXPECT_EQ(Count(page, pupil.GetEtude().ANNEE), 1) << page;
        }
        // Every text within the printable width, the identity's telephones too.
        for (const TPageItem *item : Items(page, TPageItemKind::Text))
            EXPECT_LE(item->rect.right(), X(prn.PrintableWidth()) + kTol) << item->text.toStdString();

        // Under the headings, the fact rows alternate with empty rows.
        std::vector<std::pair<double, bool>> rows; // top, holds a text
        // The rows are rebuilt from the frames of the first column, as an empty row has no text to
        // be found by.
        for (const TPageItem *frame : Items(page, TPageItemKind::Rect)) {
            // The date's column; the title's frame spans the page.
            if (std::abs(frame->rect.left() - X(0)) > kTol || frame->rect.width() > kUnitsPerInch)
                continue;
            bool text = false;
            // A text belongs to the cell when it starts within the frame's height and to the left
            // of its right side.
            for (const TPageItem *item : Items(page, TPageItemKind::Text))
                text = text || (item->rect.top() >= frame->rect.top() - kTol && item->rect.top() < frame->rect.bottom() &&
                                item->rect.left() < frame->rect.right());
            rows.emplace_back(frame->rect.top(), text);
        }
        // The frames are sorted from top to bottom before they are numbered. Row 0 is the headings
        // and row 1 empty, then facts take the even rows and empty ones the odd rows.
        std::sort(rows.begin(), rows.end());
        ASSERT_GE(rows.size(), 4u) << page;
        EXPECT_TRUE(rows[0].second) << "the headings, page " << page;
        EXPECT_FALSE(rows[1].second) << "the headings' empty row, page " << page;
        for (size_t r = 2; r < rows.size(); ++r)
            EXPECT_EQ(rows[r].second, r % 2 == 0) << "row " << r << ", page " << page;
        // Only the register's last page must end with a fact; earlier pages may end with either
        // kind of row.
        if (page == registerPages)
            EXPECT_TRUE(rows.back().second) << "no empty row after the last fact";
    }
    // Newest first, each date whole, with the fact's most postponed sanction.
    const QStringList texts = AllTexts();
    // The facts are three days apart, so the newest is 14 x 3 = 42 days after the oldest and must
    // be printed before it. A date cut over two lines would not be counted.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(texts.count(FormatDateShort(Day(2024, 9, 2) + 3 * i)), 1) << i;
    EXPECT_LT(texts.indexOf(FormatDateShort(Day(2024, 9, 2) + 42)), texts.indexOf(FormatDateShort(Day(2024, 9, 2))));
    EXPECT_EQ(texts.count(QStringLiteral("Retenue 2H")), 1);
    EXPECT_EQ(texts.count(QStringLiteral("Retenue 1H")), 0);
    EXPECT_EQ(texts.count(QStringLiteral("Résumé")), 1) << "the summary when the detail is empty";
    // The page of the letter after the register has no register header.
    EXPECT_EQ(PageAt(prn.PageCount()).Texts(), QStringList{QStringLiteral("Lettre suivante")});
}

} // namespace
