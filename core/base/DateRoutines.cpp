/*
 * Turns dates into French text and places them in school years. Most Format functions pass a
 * pattern and an EmptyWhen rule to FormatDate, which decides whether the value shows as empty text
 * and otherwise lets FormatPattern expand the pattern field by field. The school-year functions
 * build on SchoolYearOf, whose turning point is 1 August, and the searches for a first or last day
 * rely on the numbering of WeekDayOf. Nothing is kept between calls: the results depend on the
 * arguments, except in MondayAfterNextWeek, which reads the clock.
 */
#include "core/base/DateRoutines.h"

#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/NumberRoutines.h"

namespace {
// Sunday first, as WeekDayOf counts.
const char16_t *const kLongDayNames[] = {u"dimanche", u"lundi",    u"mardi", u"mercredi",
                                         u"jeudi",    u"vendredi", u"samedi"};
const char16_t *const kShortDayNames[] = {u"dim.", u"lun.", u"mar.", u"mer.", u"jeu.", u"ven.", u"sam."};
// January comes first, so a lookup uses month() - 1. That index is valid only for a valid date, as
// an invalid QDate has month 0.
const char16_t *const kLongMonthNames[] = {u"janvier",   u"février", u"mars",     u"avril",
                                           u"mai",       u"juin",    u"juillet",  u"août",
                                           u"septembre", u"octobre", u"novembre", u"décembre"};
const char16_t *const kShortMonthNames[] = {u"janv.", u"févr.", u"mars",  u"avr.", u"mai",  u"juin",
                                            u"juil.", u"août",  u"sept.", u"oct.", u"nov.", u"déc."};

QString TwoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// The workstation's date patterns: d dd ddd dddd, m mm mmm mmmm, yy yyyy, h hh,
// n nn, s ss; m or mm right after an hour means minutes. Empty for a value
// outside the calendar.
QString FormatPattern(QStringView pattern, TDateTime value)
{
    const QDate d = value.ToDate();
    const QTime t = value.ToTime();
    if (!d.isValid())
        return QString();
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        // A field is a run of the same letter and its length picks the form: for 5 March, "d"
        // gives 5 and "dd" gives 05. Letters are matched in lower case only, and there is no
        // quoting, so a pattern cannot hold a literal d, m, y, h, n or s.
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        i += run;
        // In "hh:mm" the second field is minutes, while in "yyyymmdd" the same two letters are the
        // month.
        const bool minutes = c == u'n' || (c == u'm' && afterHour);
        if (c == u'd') {
            // Qt numbers Monday 1 to Sunday 7; the remainder by 7 sends Sunday to index 0, where
            // the tables start, and leaves the other days unchanged.
            out += run == 1   ? QString::number(d.day())
                   : run == 2 ? TwoDigits(d.day())
                   : run == 3 ? QString::fromUtf16(kShortDayNames[d.dayOfWeek() % 7])
                              : QString::fromUtf16(kLongDayNames[d.dayOfWeek() % 7]);
        } else if (minutes) {
            out += run == 1 ? QString::number(t.minute()) : TwoDigits(t.minute());
        } else if (c == u'm') {
            out += run == 1   ? QString::number(d.month())
                   : run == 2 ? TwoDigits(d.month())
                   : run == 3 ? QString::fromUtf16(kShortMonthNames[d.month() - 1])
                              : QString::fromUtf16(kLongMonthNames[d.month() - 1]);
        } else if (c == u'y') {
            out += run <= 2 ? TwoDigits(d.year() % 100) : QString::number(d.year()).rightJustified(4, u'0');
        } else if (c == u'h') {
            out += run == 1 ? QString::number(t.hour()) : TwoDigits(t.hour());
        } else if (c == u's') {
            out += run == 1 ? QString::number(t.second()) : TwoDigits(t.second());
        } else {
            out += QString(run, c);
            // Skipping the update below keeps afterHour set across a separator. Without it the ":"
            // of "hh:mm" would turn the minutes into a month.
            continue;
        }
        afterHour = c == u'h';
    }
    return out;
}

// Says which values a format shows as empty text: none, exactly zero, or zero and below. Even with
// Never, a value outside the calendar comes out empty, because FormatPattern refuses it.
enum class EmptyWhen { Never, Zero, NotPositive };

QString FormatDate(TDateTime date, QStringView pattern, EmptyWhen empty)
{
    if ((empty == EmptyWhen::Zero && date.IsZero()) || (empty == EmptyWhen::NotPositive && date.Value() <= 0))
        return QString();
    return FormatPattern(pattern, date);
}

// Position n counts from 1. The parameter is a reference to an array of exactly 7 entries, so a
// table of another length does not compile and the range test always matches the table.
QString FromTable(const char16_t *const (&table)[7], int n)
{
    return n >= 1 && n <= 7 ? QString::fromUtf16(table[n - 1]) : QString();
}

// The pairs are applied in order, each to the result of the one before, so a replacement must not
// contain a later search text. Matching is case-sensitive and takes no account of word boundaries.
QString ReplaceEach(const QString &text,
                    std::initializer_list<std::pair<const char16_t *, const char16_t *>> pairs)
{
    QString s = text;
    for (const auto &[from, to] : pairs)
        s.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    return s;
}

QString TranslateDayNames(const QString &text)
{
    return ReplaceEach(text, {{u"Sunday", u"Dimanche"},
                              {u"Monday", u"Lundi"},
                              {u"Tuesday", u"Mardi"},
                              {u"Wednesday", u"Mercredi"},
                              {u"Thursday", u"Jeudi"},
                              {u"Friday", u"Vendredi"},
                              {u"Saturday", u"Samedi"}});
}
} // namespace

// July still belongs to the year that began the previous summer: 31 July 2024 gives 2023 and 1
// August 2024 gives 2024.
int SchoolYearOf(TDateTime date)
{
    const QDate d = date.ToDate();
    return d.month() <= 7 ? d.year() - 1 : d.year();
}

// Any date of the school year gives the same answer, since only its SchoolYearOf counts.
TDateTime SchoolYearStartDate(TDateTime date)
{
    const int y = SchoolYearOf(date);
    // 31 August 2026 is itself a Monday, so the search below would return that day; this year
    // starts a week earlier and has to be tested first.
    if (y == 2026)
        return MakeDate(24, 8, 2026);
    if (y < 2022)
        return MakeDate(1, 9, y);
    // From 2022 on, the year starts on the last Monday of August, 2 in WeekDayOf's numbering. For
    // 2022 the search goes from Wednesday 31 back to Monday 29 August.
    TDateTime day = MakeDate(31, 8, y);
    while (WeekDayOf(day) != 2)
        day = day - 1;
    return day;
}

// Up to the school year 2021 the end is 30 June; from 2022 on it is the first Friday of July.
TDateTime SchoolYearEndDate(TDateTime date)
{
    const int e = SchoolYearOf(date) + 1;
    if (e < 2023)
        return MakeDate(30, 6, e);
    // 6 is Friday in WeekDayOf's numbering. For the school year 2022 the search starts on Saturday
    // 1 July 2023 and stops on Friday 7 July.
    TDateTime day = MakeDate(1, 7, e);
    while (WeekDayOf(day) != 6)
        day = day + 1;
    return day;
}

bool IsDateWithinSchoolYear(int year, TDateTime date)
{
    // 1 September lies after the August turning point, so both bounds are worked out for the
    // school year named by `year`.
    const TDateTime september = MakeDate(1, 9, year);
    return SchoolYearStartDate(september) <= date && date <= SchoolYearEndDate(september);
}

bool IsDateInSchoolYear(int year, TDateTime date)
{
    return SchoolYearOf(date) == year;
}

// Every date outside the school year gives 2, an earlier one as well as a later one.
int SessionOfDate(int year, TDateTime date)
{
    return IsDateInSchoolYear(year, date) ? 1 : 2;
}

// Keeps day and month and picks the calendar year in which they fall within the school year: for
// 2024, 10 October goes to 2024 and 10 March to 2025. The time of day is not carried over.
TDateTime MoveDateIntoSchoolYear(int year, TDateTime date)
{
    const QDate d = date.ToDate();
    // Beyond the calendar MakeDate raises; the int must not overflow on the way.
    const int targetYear = d.month() <= 7 && year < 10000 ? year + 1 : year;
    TDateTime moved;
    // 29 February becomes 28 February when the target year is not a leap year; for school year
    // 2024 the target is 2025, so the result is 28 February 2025.
    if (d.month() == 2 && d.day() == 29 && !TryEncodeDate(targetYear, 2, 29, moved))
        return MakeDate(28, 2, targetYear);
    return MakeDate(d.day(), d.month(), targetYear);
}

// From 10 March 2024 this gives 15 September 2024, but from 20 August 2024 it gives 15 September
// 2025, since August already counts as the new school year.
TDateTime NextSchoolYearSeptember15(TDateTime date)
{
    return MakeDate(15, 9, SchoolYearOf(date) + 1);
}

int DayOf(TDateTime date)
{
    return date.ToDate().day();
}

int MonthOf(TDateTime date)
{
    return date.ToDate().month();
}

int YearOf(TDateTime date)
{
    return date.ToDate().year();
}

int DayOf2(TDateTime date)
{
    return DayOf(date);
}

int MonthOf2(TDateTime date)
{
    return MonthOf(date);
}

int YearOf2(TDateTime date)
{
    return YearOf(date);
}

int WeekDayOf(TDateTime date)
{
    // Qt's Sunday, 7, becomes 1 and its Monday, 1, becomes 2. The school-year searches and
    // MondayAfterNextWeek depend on this numbering.
    return date.ToDate().dayOfWeek() % 7 + 1;
}

int IsoDayOfWeek(TDateTime date)
{
    return date.ToDate().dayOfWeek();
}

bool IsWeekend(TDateTime date)
{
    // The ISO numbering puts Saturday and Sunday side by side as 6 and 7, so one comparison is
    // enough; with WeekDayOf they would be 7 and 1.
    return IsoDayOfWeek(date) >= 6;
}

int QuarterOf(TDateTime date)
{
    return (MonthOf(date) - 1) / 3 + 1;
}

bool QuarterBounds(int quarter, int year, TDateTime &first, TDateTime &last)
{
    if (quarter < 1 || quarter > 4) {
        first = last = TDateTime();
        return true;
    }
    // Quarter 2 gives lastMonth 6, hence 1 April to 30 June. The last day is looked up by year and
    // month rather than fixed.
    const int lastMonth = quarter * 3;
    first = MakeDate(1, lastMonth - 2, year);
    last = MakeDate(DaysInMonth(year, lastMonth), lastMonth, year);
    return true;
}

TDateTime MondayAfterNextWeek()
{
    const TDateTime today = Clock::Today();
    const int weekDay = WeekDayOf(today);
    // Sunday closes the week here: the next Monday is tomorrow and the one after is 8 days away,
    // where 16 - 1 would go a week too far. Monday gives 14 days and Saturday 9.
    return today + (weekDay == 1 ? 8 : 16 - weekDay);
}

int YearTwoDigits(TDateTime date)
{
    return YearOf(date) % 100;
}

// Counts completed years, the anniversary itself included. Someone born on 29 February 2004 is
// still 17 on 28 February 2022 and turns 18 on 1 March. The result is negative when `to` comes
// before `from`.
int YearsBetween(TDateTime from, TDateTime to)
{
    const QDate f = from.ToDate(), t = to.ToDate();
    const bool beforeAnniversary = t.month() < f.month() || (t.month() == f.month() && t.day() < f.day());
    return t.year() - f.year() - (beforeAnniversary ? 1 : 0);
}

bool IsAdult(TDateTime birth, TDateTime reference)
{
    return HasReachedAge(18, birth, reference);
}

bool HasReachedAge(int age, TDateTime birth, TDateTime reference)
{
    return YearsBetween(birth, reference) >= age;
}

QString FormatDateShort(TDateTime date)
{
    if (date.IsZero())
        return QString();
    // The most written form (a printed sheet has several): its ten
    // characters set at once, the calendar worked out once.
    int y = 0, m = 0, d = 0;
    date.ToDate().getDate(&y, &m, &d);
    // An invalid date leaves the three parts at 0 and so takes this path too, where FormatPattern
    // returns the empty text. The array below has room for exactly four year digits.
    if (y < 1 || y > 9999)
        return FormatDate(date, u"dd/mm/yyyy", EmptyWhen::Zero);
    const char16_t texte[10] = {
        char16_t(u'0' + d / 10),   char16_t(u'0' + d % 10),       u'/',
        char16_t(u'0' + m / 10),   char16_t(u'0' + m % 10),       u'/',
        char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
        char16_t(u'0' + y % 10)};
    // This constructor copies the ten characters, so the local array may go away on return.
    return QString(reinterpret_cast<const QChar *>(texte), 10);
}
QString FormatDateShort2(TDateTime date)
{
    return FormatDateShort(date);
}
QString FormatDateAbbrev(TDateTime date)
{
    return FormatDate(date, u"d mmm yyyy", EmptyWhen::Zero);
}
// Unlike FormatDateShort, a zero date is written out here, not left empty.
QString FormatDateShortYY(TDateTime date)
{
    return FormatDate(date, u"dd/mm/yy", EmptyWhen::Never);
}
QString FormatDateLong(TDateTime date)
{
    return FormatDate(date, u"d mmmm yyyy", EmptyWhen::NotPositive);
}
// Same pattern as FormatDateLong, but zero and negative values are written out as dates as long as
// they lie in the calendar.
QString FormatDateLong2(TDateTime date)
{
    return FormatDate(date, u"d mmmm yyyy", EmptyWhen::Never);
}
QString FormatDateTimeLong(TDateTime date)
{
    return FormatDate(date, u"d mmmm yyyy hh:nn:ss", EmptyWhen::NotPositive);
}
QString FormatDateLongHourMin(TDateTime date)
{
    return FormatDate(date, u"d mmmm yyyy hh:nn", EmptyWhen::NotPositive);
}
QString FormatDateFull(TDateTime date)
{
    return FormatDate(date, u"dddd d mmmm yyyy", EmptyWhen::Never);
}
QString FormatDayMonth(TDateTime date)
{
    return FormatDate(date, u"dddd d mmmm", EmptyWhen::Never);
}
QString FormatDayMonthLong(TDateTime date)
{
    return FormatDate(date, u"d mmmm", EmptyWhen::Never);
}
QString FormatMonthYear(TDateTime date)
{
    return FormatDate(date, u"mmmm yyyy", EmptyWhen::Zero);
}
QString FormatTimeLong(TDateTime date)
{
    // The "mm" means minutes because it follows the hour, so this reads the same as "hh:nn:ss".
    return FormatDate(date, u"hh:mm:ss", EmptyWhen::Never);
}
QString FormatTimeShort(TDateTime date)
{
    return FormatDate(date, u"hh:nn", EmptyWhen::Never);
}
// Only a value of exactly zero gives the empty text; midnight on a real date shows as 00:00.
QString FormatTimeOrEmpty(TDateTime date)
{
    return FormatDate(date, u"hh:mm", EmptyWhen::Zero);
}
// 5 March 2024 at 14:07:09 gives 20240305140709. With every field at a fixed width, such stamps
// sort as text in order of time.
QString FormatTimestampCompact(TDateTime date)
{
    return FormatDate(date, u"yyyymmddhhnnss", EmptyWhen::Never);
}
QString FormatTimestampFileName(TDateTime date)
{
    return FormatDate(date, u"yyyymmdd-hhnnss", EmptyWhen::Never);
}
QString FormatDateTimeIso(TDateTime date)
{
    return FormatDate(date, u"yyyy-mm-dd hh:nn:ss", EmptyWhen::Never);
}

QString FormatDateYYYYMMDD(TDateTime date)
{
    const QDate d = date.ToDate();
    if (!d.isValid())
        return QString();
    // Four digits for the years before 1000 too, so that the fixed positions hold.
    return QString::number(d.year()).rightJustified(4, u'0') + TwoDigits(d.month()) + TwoDigits(d.day());
}

QString FormatDateInWords(TDateTime date)
{
    const QDate d = date.ToDate();
    // The validity test also protects the month lookup below, which would otherwise read before
    // the start of the table.
    if (date.Value() <= 0 || !d.isValid())
        return QString();
    return NumberInWords(d.day()) + u' ' + QString::fromUtf16(kLongMonthNames[d.month() - 1]) +
           NumberInWords(d.year());
}

// A single day is introduced by "le" and carries its weekday, as in "le mardi 5 mars 2024"; a
// longer period names both ends without weekdays. FormatPattern is called directly, so a zero date
// is not blanked.
QString FormatPeriodPhrase(TDateTime from, TDateTime to)
{
    if (from == to)
        return QStringLiteral("le ") + FormatPattern(u"dddd d mmmm yyyy", from);
    return QStringLiteral("la période comprise entre le ") + FormatPattern(u"d mmmm yyyy", from) +
           QStringLiteral(" et le ") + FormatPattern(u"d mmmm yyyy", to);
}

QString FormatPeriodShort(TDateTime from, TDateTime to)
{
    if (from == to)
        return FormatPattern(u"dddd d mmmm yyyy", from);
    return QStringLiteral("du ") + FormatPattern(u"d mmmm yyyy", from) + QStringLiteral(" au ") +
           FormatPattern(u"d mmmm yyyy", to);
}

QString FormatPeriodFull(TDateTime from, TDateTime to)
{
    if (from == to)
        return FormatDateFull(from);
    return FormatDateFull(from) + QStringLiteral(" au ") + FormatDateFull(to);
}

QString OrdinalWordFeminine(int n)
{
    static const char16_t *const table[7] = {u"première",  u"deuxième", u"troisième", u"quatrième",
                                             u"cinquième", u"sixième",  u"septième"};
    return FromTable(table, n);
}

QString OrdinalWordFeminineAscii(int n)
{
    static const char16_t *const table[7] = {u"premiere",  u"deuxieme", u"troisieme", u"quatrieme",
                                             u"cinquieme", u"sixieme",  u"septieme"};
    return FromTable(table, n);
}

QString OrdinalYearLabel(int n)
{
    static const char16_t *const table[7] = {u"1ère", u"2e", u"3e", u"4e", u"5e", u"6e", u"7e"};
    return FromTable(table, n);
}

QString YearOfStudyLabel(int n)
{
    static const char16_t *const table[7] = {u"1re année", u"2e année", u"3e année", u"4e année",
                                             u"5e année",  u"6e année", u"7e année"};
    return FromTable(table, n);
}

QString TranslateDateNamesToFrench(const QString &text)
{
    return ReplaceEach(TranslateDayNames(text), {{u"January", u"Janvier"},
                                                 {u"February", u"Février"},
                                                 {u"March", u"Mars"},
                                                 {u"April", u"Avril"},
                                                 {u"May", u"Mai"},
                                                 {u"June", u"Juin"},
                                                 {u"July", u"Juillet"},
                                                 {u"August", u"Août"},
                                                 {u"September", u"Septembre"},
                                                 {u"October", u"Octobre"},
                                                 {u"November", u"Novembre"},
                                                 {u"December", u"Décembre"}});
}

// Works in two passes, English names first and then lower-case French month names, so a text in
// either language ends up abbreviated.
QString TranslateDateNamesToFrenchShort(const QString &text)
{
    const QString englishDone = ReplaceEach(TranslateDayNames(text), {{u"January", u"Jan."},
                                                                      {u"February", u"Fév."},
                                                                      {u"March", u"Mars"},
                                                                      {u"April", u"Avr."},
                                                                      {u"May", u"Mai"},
                                                                      {u"June", u"Juin"},
                                                                      {u"July", u"Juil."},
                                                                      {u"August", u"Août"},
                                                                      {u"September", u"Sept."},
                                                                      {u"October", u"Oct."},
                                                                      {u"November", u"Nov."},
                                                                      {u"December", u"Déc."}});
    // The first pass writes its months with a capital, so this case-sensitive pass does not touch
    // them again.
    return ReplaceEach(englishDone, {{u"janvier", u"Jan."},
                                     {u"février", u"Fév."},
                                     {u"mars", u"Mars"},
                                     {u"avril", u"Avr."},
                                     {u"mai", u"Mai"},
                                     {u"juin", u"Juin"},
                                     {u"juillet", u"Jui."},
                                     {u"août", u"Aoû."},
                                     {u"septembre", u"Sep."},
                                     {u"octobre", u"Oct."},
                                     {u"novembre", u"Nov."},
                                     {u"décembre", u"Déc."}});
}
