// Seeded random inputs for every text parser of core/base: none may crash or
// raise anything but EConvertError, what they accept must lie in the ranges of
// the program's values, and what the program writes must read back the same.
#include <gtest/gtest.h>

#include "core/base/tests/RandomInputs.h"

#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "core/base/SafeFileName.h"
#include "core/base/TextLists.h"
#include "core/base/TextRoutines.h"
#include "core/base/XmlReading.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <cfloat>
#include <climits>
#include <cmath>

namespace {
// A text routine that may raise EConvertError, and only that.
template <typename F> bool RaisesConvertError(F call)
{
    // Only EConvertError is caught. Any other exception leaves this function and fails the running
    // test, which is how the "and only that" half of the rule is checked.
    try {
        call();
        return false;
    } catch (const EConvertError &) {
        return true;
    }
}

// GoogleTest messages are built from standard streams, which don't take a QString directly.
std::string Std(const QString &text)
{
    return text.toStdString();
}

// The text of an amount as FormatAmount writes it, read back as a plain number.
Currency ReadShownAmount(const QString &shown)
{
    QString t = shown;
    t.remove(QChar(kThousandSeparator));
    t.remove(QStringLiteral("  €"));
    bool ok = false;
    const Currency c = Currency::FromString(t, &ok);
    // A text that can't be read becomes the lowest raw count. It isn't a multiple of 100, so it
    // can never equal a value from RoundedToCents or a whole amount, and the caller's comparison
    // fails as it should.
    return ok ? c : Currency::FromRaw(INT64_MIN);
}

// A raw count rounded to cents, ties away from zero, as the two-decimal form shows it.
std::int64_t RoundedToCents(std::int64_t raw)
{
    // Rounding works on the magnitude so that both signs move away from zero: 1250 gives 1300 and
    // -1250 gives -1300, while 1249 gives 1200. The raw count must stay clear of the ends of the
    // 64-bit range, where the negation or the added 50 would overflow.
    const std::int64_t a = raw < 0 ? -raw : raw;
    const std::int64_t cents = (a + 50) / 100 * 100;
    return raw < 0 ? -cents : cents;
}
} // namespace

TEST(RandomInput, IntegersAndFloats)
{
    // The seed is fixed so that a failure can be reproduced, and each test has its own so that a
    // change in one doesn't alter the inputs of another. Within a test, adding or moving a draw
    // changes the inputs after it.
    RandomInputs in(0x5EED0001);
    for (int i = 0; i < 10000; ++i) {
        const QString t = in.NumberText();
        int n = 0;
        // TryStrToInt is the reference here: IsInteger must give the same verdict, and StrToInt
        // the same value or an EConvertError.
        const bool isInt = TryStrToInt(t, n);
        ASSERT_EQ(IsInteger(t), isInt) << Std(t);
        if (isInt) {
            // Qt's own reader agrees on what this one takes.
            bool qtOk = false;
            // Qt reads the text as 64 bits, so a value wrongly wrapped into an int would show up
            // as a different number.
            ASSERT_EQ(t.toLongLong(&qtOk), n) << Std(t);
            ASSERT_TRUE(qtOk) << Std(t);
            ASSERT_EQ(StrToInt(t), n) << Std(t);
        } else if (i % 4 == 0) { // raising costs microseconds: a quarter of the texts
            ASSERT_TRUE(RaisesConvertError([&] { StrToInt(t); })) << Std(t);
        }
        const QString digits = StripLeadingZeros(KeepDigits(t));
        // Nine digits always fit in an int and eleven never do. Ten digits may go either way
        // (2147483647 fits, 2147483648 doesn't), so that length is left unchecked. A text without
        // digits is compared as "0".
        if (digits.size() <= 9)
            ASSERT_EQ(QString::number(DigitsToInt(t)), digits) << Std(t);
        else if (digits.size() > 10)
            ASSERT_TRUE(RaisesConvertError([&] { DigitsToInt(t); })) << Std(t);

        double x = 0;
        const bool isFloat = TryStrToFloat(t, x);
        ASSERT_EQ(IsFloat(t), isFloat) << Std(t);
        // Accepting either separator must amount to turning dots into commas and asking IsFloat.
        ASSERT_EQ(IsFloatAnySeparator(t), IsFloat(QString(t).replace(u'.', QChar(kDecimalSeparator))))
            << Std(t);
        // The default -7.5 has an exact binary form, so it can be compared with plain equality
        // below.
        const float single = StrToSingleDefault(t, -7.5f);
        if (isFloat) {
            ASSERT_TRUE(std::isfinite(x)) << Std(t);
            // A text can be a valid double and still be too large for a float; the default must
            // then come back rather than an infinity.
            if (std::fabs(x) <= FLT_MAX)
                ASSERT_EQ(single, float(x)) << Std(t);
            else
                ASSERT_EQ(single, -7.5f) << Std(t);
            // Whatever is read, written again, reads back to fifteen digits.
            double again = 0;
            ASSERT_TRUE(TryStrToFloat(FloatToStr(x), again)) << Std(t);
            // Fifteen significant digits give a relative error of at most 5e-15, so 1e-14 leaves a
            // margin. For zero the bound is itself zero, so zero must come back exactly.
            ASSERT_LE(std::fabs(again - x), std::fabs(x) * 1e-14) << Std(t);
        } else {
            ASSERT_EQ(single, -7.5f) << Std(t);
        }
        if (isInt)
            ASSERT_TRUE(isFloat) << Std(t);
    }

    // Every int and every finite double reads back from the program's text.
    for (int i = 0; i < 5000; ++i) {
        const int n = in.AnyInt();
        int back = 0;
        ASSERT_TRUE(TryStrToInt(QString::number(n), back)) << n;
        ASSERT_EQ(back, n);
        // Blanks before the number are accepted, as in the number texts a user may type.
        ASSERT_TRUE(TryStrToInt(QStringLiteral("  ") + QString::number(n), back)) << n;
        ASSERT_EQ(back, n);

        const double x = in.AnyDouble();
        double y = 0;
        const bool read = TryStrToFloat(FloatToStr(x), y);
        // The drawn double may be infinite or not a number, and the text written for it must then
        // be refused by the reader.
        ASSERT_EQ(read, std::isfinite(x)) << x;
        // For the smallest doubles the relative bound itself underflows to zero, so it is never
        // allowed below the smallest positive double.
        if (read)
            ASSERT_LE(std::fabs(y - x), std::max(std::fabs(x) * 1e-14, DBL_TRUE_MIN)) << x;
    }
}

TEST(RandomInput, Rounding)
{
    RandomInputs in(0x5EED0002);
    for (int i = 0; i < 10000; ++i) {
        const double x = in.AnyDouble();
        // The limit is slightly below 2^63, about 9.223e18. Between the two, either a value or a
        // refusal is accepted here; the whole numbers further down test the exact edge.
        const bool fits = std::isfinite(x) && std::fabs(x) < 9.2e18;
        try {
            const qint64 r = RoundHalfUp(x);
            ASSERT_TRUE(std::isfinite(x)) << x;
            // A rounding moves the value by at most one half. The second term covers the error of
            // the double arithmetic, which exceeds one half for large values.
            ASSERT_LE(std::fabs(double(r) - x), 0.5 + std::fabs(x) * DBL_EPSILON * 4) << x;
        } catch (const EConvertError &) {
            ASSERT_FALSE(fits) << x;
        }
        // A whole number is its own rounding, however large.
        const double whole = double(in.AnyInt64() >> in.Below(64));
        // Integers close to the largest qint64 become exactly 2^63 when converted to double, one
        // past the range, and must be refused. The lower end, -2^63, still fits.
        if (whole < 0x1p63)
            ASSERT_EQ(RoundHalfUp(whole), static_cast<qint64>(whole)) << whole;
        else
            ASSERT_TRUE(RaisesConvertError([&] { RoundHalfUp(whole); })) << whole;

        // Half of the draws take a place from -20 to 20, where rounding does real work. The others
        // take any int to exercise the extremes.
        const int digits = in.Below(2) ? in.Below(41) - 20 : in.AnyInt();
        const double rounded = RoundToDigits(digits, x);
        // Within ordinary bounds the result may differ by half the kept place: 50 for digits 2, or
        // 0.005 for 0, which stands for hundredths like -2. The remaining factor and term absorb
        // double errors. Outside those bounds, a finite input must simply not turn into NaN.
        if (std::isnan(x))
            ASSERT_TRUE(std::isnan(rounded));
        else if (std::isfinite(x) && digits >= -15 && digits <= 15 && std::fabs(x) < 1e15)
            ASSERT_LE(std::fabs(rounded - x),
                      std::pow(10.0, digits == 0 ? -2 : digits) * 0.5000001 + std::fabs(x) * 4 * DBL_EPSILON)
                << digits << " " << x;
        else if (std::isfinite(x))
            ASSERT_FALSE(std::isnan(rounded)) << digits << " " << x;
    }
}

TEST(RandomInput, Amounts)
{
    RandomInputs in(0x5EED0003);
    // What the program writes reads back, to the ten-thousandth.
    for (int i = 0; i < 10000; ++i) {
        const Currency c = Currency::FromRaw(in.AmountRaw());
        bool ok = false;
        // The SQL text must give back the identical raw count, and the same must hold below with a
        // comma as separator and through a QVariant.
        ASSERT_EQ(Currency::FromString(c.ToSqlText(), &ok), c) << Std(c.ToSqlText());
        ASSERT_TRUE(ok);
        ASSERT_EQ(Currency::FromString(c.ToSqlText().replace(u'.', u','), &ok), c) << Std(c.ToSqlText());
        ASSERT_EQ(Currency::FromVariant(QVariant(c.ToSqlText())), c) << Std(c.ToSqlText());
        // Below 2^50 raw units, the errors of the division by 10000 and of the multiplication back
        // add up to less than half a unit, so the round trip through a double is exact. Larger
        // counts have no such guarantee.
        if (std::llabs(c.Raw()) < (1LL << 50))
            ASSERT_EQ(Currency::FromDouble(c.ToDouble()), c) << Std(c.ToSqlText());
        // The shown form keeps only two decimals, so it is compared with the raw count rounded to
        // cents, not with the amount itself.
        ASSERT_EQ(ReadShownAmount(FormatAmount2Dec(c)).Raw(), RoundedToCents(c.Raw())) << Std(c.ToSqlText());
        // Only whole amounts from zero up are written without decimals, so this checks the short
        // form, such as "1234", which the line above doesn't reach.
        if (c.Raw() >= 0 && c.Raw() % 10000 == 0)
            ASSERT_EQ(ReadShownAmount(FormatAmount(c)), c) << Std(c.ToSqlText());
        const QString words = AmountInWords(c);
        ASSERT_TRUE(words.contains(QStringLiteral("euro")) || words.contains(QStringLiteral("cent")))
            << Std(c.ToSqlText());
        ASSERT_EQ(CompareAmountOrder(true, c, c), 0);
    }

    // Any double: an amount within the range, or a refusal.
    for (int i = 0; i < 10000; ++i) {
        const double x = in.AnyDouble();
        bool ok = false;
        const Currency c = Currency::FromDouble(x, &ok);
        // The two conditions leave a narrow gap just below 100000000000000, where rounding decides
        // whether the amount still fits. Either answer is accepted there.
        const bool inRange = std::isfinite(x) && std::fabs(x) < 99999999999999.99;
        const bool beyond = !std::isfinite(x) || std::fabs(x) >= 100000000000000.0;
        if (inRange)
            ASSERT_TRUE(ok) << x;
        if (beyond)
            ASSERT_FALSE(ok) << x;
        if (ok) {
            ASSERT_LE(std::llabs(c.Raw()), Currency::kMaxRaw) << x;
            // The raw count may be half a unit off, plus a share that grows with the value: at
            // 1e13 euros the count is 1e17, where neighbouring doubles are 16 apart.
            ASSERT_LE(std::fabs(double(c.Raw()) - x * 10000.0), 0.5 + std::fabs(x) * 1e-11) << x;
        } else {
            // With a flag, a refusal is a false flag and a zero amount. Without one, the same
            // input must raise EConvertError.
            ASSERT_TRUE(c.IsZero());
            ASSERT_TRUE(RaisesConvertError([&] { Currency::FromDouble(x); })) << x;
            ASSERT_TRUE(RaisesConvertError([&] { Currency::FromVariant(QVariant(x)); })) << x;
        }
    }

    // Any text: an amount within the range, or a refusal.
    for (int i = 0; i < 10000; ++i) {
        const QString t = in.NumberText();
        bool exact = false, ok = false;
        const Currency c = Currency::FromString(t, &exact);
        const Currency v = Currency::FromVariant(QVariant(t), &ok);
        // The implication runs one way: whatever FromString takes, FromVariant must take with the
        // same value. Nothing is required of a text that FromString refuses but FromVariant
        // accepts.
        if (exact) {
            ASSERT_TRUE(ok) << Std(t);
            ASSERT_EQ(v, c) << Std(t);
            ASSERT_EQ(Currency::FromString(c.ToSqlText()), c) << Std(t);
        } else {
            ASSERT_TRUE(c.IsZero()) << Std(t);
        }
        if (ok) {
            ASSERT_LE(std::llabs(v.Raw()), Currency::kMaxRaw) << Std(t);
            ASSERT_EQ(Currency::FromVariant(QVariant(t)), v) << Std(t);
        } else {
            ASSERT_TRUE(v.IsZero()) << Std(t);
            if (i % 4 == 0) // raising costs microseconds: a quarter of the texts
                ASSERT_TRUE(RaisesConvertError([&] { Currency::FromVariant(QVariant(t)); })) << Std(t);
        }
    }
}

TEST(RandomInput, Dates)
{
    RandomInputs in(0x5EED0004);
    // This default can't be mistaken for a result: it is negative, unlike any time of day, and has
    // a fraction, unlike any pure date.
    const TDateTime missing(-7.25);
    const qint64 kFirstMillisecond = DateTimeToMilliseconds(MakeDate(1, 1, 1));
    // The end is exclusive: the first millisecond after the last day, hence the added day.
    const qint64 kEndMillisecond = DateTimeToMilliseconds(MakeDate(31, 12, 9999)) + kMillisecondsPerDay;
    // What the program writes reads back, for every day of its calendar.
    for (int i = 0; i < 4000; ++i) {
        // The variables are initialised from left to right, so the day is drawn from the length of
        // the month and year just drawn, leap years included.
        const int y = 1 + in.Below(9999), m = 1 + in.Below(12), d = 1 + in.Below(DaysInMonth(y, m));
        const int h = in.Below(24), mi = in.Below(60), s = in.Below(60);
        const TDateTime day = MakeDate(d, m, y);
        TDateTime moment;
        // The milliseconds are zero because the expected times below are built from hours, minutes
        // and seconds alone.
        ASSERT_TRUE(TryEncodeDateTime(y, m, d, h, mi, s, 0, moment));
        ASSERT_EQ(day.ToDate(), QDate(y, m, d));
        ASSERT_TRUE(moment.InRange());
        ASSERT_EQ(DateOnly(moment), day) << y << "-" << m << "-" << d;
        ASSERT_EQ(moment.ToTime(), QTime(h, mi, s)) << y << "-" << m << "-" << d;
        ASSERT_EQ(AtTimeOfDay(day, TDateTime::EncodeTime(h, mi, s)), moment);

        ASSERT_EQ(StrToDateDefault(FormatDateShort(day), missing), day) << Std(FormatDateShort(day));
        ASSERT_TRUE(IsValidDate(FormatDateShort(day)));
        ASSERT_EQ(StrToTimeDefault(FormatTimeLong(moment), missing), TDateTime::EncodeTime(h, mi, s));
        bool ok = false;
        ASSERT_EQ(TDateTime::FromIsoText(moment.ToIsoText(), &ok), moment) << Std(moment.ToIsoText());
        ASSERT_TRUE(ok);
        ASSERT_EQ(ParseTimestampCompact(FormatTimestampCompact(moment)), moment)
            << Std(FormatTimestampCompact(moment));
        ASSERT_EQ(ParseDateYYYYMMDD(FormatDateYYYYMMDD(day)), day) << Std(FormatDateYYYYMMDD(day));
        if (day.Value() >= 0) {
            // These forms hold no date before the epoch.
            ASSERT_EQ(ParseDateIso(FormatDateTimeIso(day).left(10)), day) << Std(FormatDateTimeIso(day));
            ASSERT_EQ(ParseDateTimeIso(FormatDateTimeIso(moment)), moment) << Std(FormatDateTimeIso(moment));
            ASSERT_EQ(ParseDateDMYDash(FormatDateShort(day).replace(u'/', u'-')), day);
            if (y >= 100)
                ASSERT_EQ(ParseDateLenient(FormatDateShort(day)), day) << Std(FormatDateShort(day));
        }
        // The shift ranges from a few seconds to the whole 64 bits, so both outcomes occur: a
        // moment within the calendar and one far outside it.
        const qint64 shift = in.AnyInt64() >> in.Below(64);
        // Multiplying a 64-bit count of seconds by 1000 can overflow, so the expected moment is
        // computed in 128 bits.
        const __int128 target = __int128(DateTimeToMilliseconds(moment)) - __int128(shift) * 1000;
        if (target >= kFirstMillisecond && target < kEndMillisecond) {
            const TDateTime shifted = SubtractSeconds(shift, moment);
            ASSERT_TRUE(shifted.InRange()) << shift;
            // SubtractSeconds goes forward for a negative shift, and SecondsBetween returns the
            // distance without sign, hence the absolute value.
            ASSERT_EQ(SecondsBetween(shifted, moment), shift < 0 ? -shift : shift) << shift;
        } else {
            ASSERT_TRUE(RaisesConvertError([&] { SubtractSeconds(shift, moment); })) << shift;
        }
    }

    // Any text: a date of the calendar, or the parser's own refusal.
    for (int i = 0; i < 8000; ++i) {
        const QString t = in.DateText();
        for (TDateTime (*parse)(const QString &) :
             {ParseDateLenient, ParseDateDMYDash, ParseDateIso, ParseDateTimeIso}) {
            const TDateTime r = parse(t);
            // These four parsers don't raise: zero is their way of saying that there is no date.
            // Anything else must lie after the epoch and within the calendar.
            ASSERT_TRUE(r.IsZero() || (r.InRange() && r.Value() > 0)) << Std(t);
        }
        // Raising costs microseconds: the parsers that raise get a quarter of the texts.
        for (TDateTime (*parse)(const QString &) :
             {ParseDateIsoFixed, ParseDateYYYYMMDD, ParseTimestampCompact, ParseEidBirthDate}) {
            // This leaves only the loop over the parsers; the checks that follow still run for
            // every text.
            if (i % 4 != 0)
                break;
            try {
                ASSERT_TRUE(parse(t).InRange()) << Std(t);
            } catch (const EConvertError &) {
            }
        }
        const TDateTime shortDate = StrToDateDefault(t, missing);
        // IsValidDate and StrToDateDefault must agree on which texts are dates, and an accepted
        // one must have no time part.
        ASSERT_EQ(IsValidDate(t), shortDate != missing) << Std(t);
        ASSERT_TRUE(shortDate == missing || (shortDate.InRange() && DateOnly(shortDate) == shortDate))
            << Std(t);
        const TDateTime time = StrToTimeDefault(t, missing);
        // A time of day is a fraction of a day, so 1 itself would already be the next day.
        ASSERT_TRUE(time == missing || (time.Value() >= 0 && time.Value() < 1)) << Std(t);
        bool ok = false;
        const TDateTime iso = TDateTime::FromIsoText(t, &ok);
        if (ok) {
            ASSERT_TRUE(iso.InRange()) << Std(t);
            // The values are compared through their text: once a moment has been written, reading
            // and writing it again must not change it.
            ASSERT_EQ(TDateTime::FromIsoText(iso.ToIsoText()).ToIsoText(), iso.ToIsoText()) << Std(t);
        } else {
            ASSERT_TRUE(iso.IsZero()) << Std(t);
        }
    }

    // Any double: a moment of the calendar, or no date at all, never a wrong one.
    for (int i = 0; i < 4000; ++i) {
        // Drawn one by one: the order of operands and arguments is the compiler's.
        double x = 0;
        if (in.Below(2)) {
            x = in.AnyDouble();
        } else {
            // These 3800000 days are more than the 3652059 of the years 1 to 9999, so some draws
            // fall outside the calendar. The fraction moves in steps of a thousandth of a day, or
            // 86.4 seconds.
            const int days = in.Below(3800000) - 700000;
            x = days + in.Below(1000) / 1000.0;
        }
        const TDateTime v(x);
        bool ok = false;
        const TDateTime checked = TDateTime::FromDays(x, &ok);
        // An accepted value comes back unchanged, without rounding, and a refused one gives zero.
        ASSERT_TRUE(ok ? checked.Value() == x : checked.IsZero()) << x;
        // InRange, the conversions to Qt types and the raising calls must all share one idea of
        // the range, or a value could pass one check and fail in the next call.
        ASSERT_EQ(ok, v.InRange()) << x;
        ASSERT_EQ(v.ToDate().isValid(), ok) << x;
        ASSERT_EQ(v.ToTime().isValid(), ok) << x;
        ASSERT_EQ(RaisesConvertError([&] { TDateTime::FromDays(x); }), !ok) << x;
        ASSERT_EQ(RaisesConvertError([&] { DateTimeToMilliseconds(v); }), !ok) << x;
        // Joining the six texts lets one isEmpty check prove that every one of them is empty for a
        // value out of range.
        const QString shown = FormatDateTimeLong(v) + FormatDateFull(v) + FormatDateYYYYMMDD(v) +
                              FormatDateInWords(v) + FormatTimestampCompact(v) + v.ToIsoText();
        if (!ok) {
            ASSERT_TRUE(shown.isEmpty()) << x;
            continue;
        }
        // The moment, to the millisecond, comes back; so does the value, but
        // for the day before the epoch, where -0.25 and 0.25 are one moment.
        const TDateTime back = TDateTime::FromDateTime(v.ToDateTime());
        ASSERT_EQ(back.ToDateTime(), v.ToDateTime()) << x;
        // The way through QDateTime rounds to a whole millisecond, so the value may move by half
        // of one; 0.51 adds a little room for double errors.
        if (x >= 0 || x <= -1)
            ASSERT_LE(std::fabs(back.Value() - x), 0.51 / kMillisecondsPerDay) << x;
        ASSERT_EQ(ParseTimestampCompact(FormatTimestampCompact(v)).ToIsoText(), v.ToIsoText()) << x;
    }
}

TEST(RandomInput, PhonesAndScores)
{
    RandomInputs in(0x5EED0005);
    for (int i = 0; i < 5000; ++i) {
        const QString t = in.PhoneText();
        for (bool plus : {false, true}) {
            const QString e164 = FormatPhoneE164(t, plus);
            if (t.isEmpty())
                ASSERT_TRUE(e164.isEmpty());
            // The result isn't compared: the call only has to return without raising, whatever the
            // text.
            FormatPhoneCountryCode(t, plus);
        }
        // The length decides alone: up to five characters give an empty text, and anything longer
        // gives some result.
        ASSERT_EQ(FormatPhoneInternational(t).isEmpty(), t.size() <= 5) << Std(t);

        // A Belgian national number, written any of the ways the program writes it.
        const QString digits = in.Digits(7 + in.Below(3));
        // The second digit is never 0, because a number starting with 00 would be taken for one
        // that already has a country code. The whole has nine to eleven digits.
        const QString national = QStringLiteral("0") + QChar(u'1' + in.Below(9)) + digits;
        ASSERT_EQ(FormatPhoneE164(national, false), QStringLiteral("32") + national.mid(1)) << Std(national);
        ASSERT_EQ(FormatPhoneE164(national, true), QStringLiteral("+32") + national.mid(1)) << Std(national);
        ASSERT_EQ(FormatPhoneCountryCode(national, true), FormatPhoneE164(national, true)) << Std(national);
        // For mobile numbers, the national text and its +32 form must lead to the same result.
        // Other national numbers are left out, since FormatPhoneInternational can leave them
        // without a country code.
        if (national.startsWith(QStringLiteral("04")))
            ASSERT_EQ(FormatPhoneInternational(FormatPhoneE164(national, true)),
                      FormatPhoneInternational(national))
                << Std(national);

        const QString s = in.ScoreText();
        // On a refusal both outputs must still hold -1, so a caller's values aren't half
        // overwritten.
        int points = -1, maximum = -1;
        if (ParseScoreFraction(s, points, maximum)) {
            ASSERT_NE(maximum, 0) << Std(s);
            ASSERT_LE(points, maximum) << Std(s);
            int p2 = -1, m2 = -1;
            // An accepted score, written in its plain form without blanks, must be accepted again
            // with the same two numbers.
            ASSERT_TRUE(
                ParseScoreFraction(QString::number(points) + u'/' + QString::number(maximum), p2, m2));
            ASSERT_EQ(QList<int>({p2, m2}), QList<int>({points, maximum})) << Std(s);
        } else {
            ASSERT_EQ(QList<int>({points, maximum}), QList<int>({-1, -1})) << Std(s);
        }
        // The points are drawn from 0 up to and including the maximum, so every pair is valid and
        // must be read despite the blanks around it.
        const int m = 1 + in.Below(1000), p = in.Below(m + 1);
        ASSERT_TRUE(ParseScoreFraction(QStringLiteral(" %1 / %2 ").arg(p).arg(m), points, maximum));
        ASSERT_EQ(QList<int>({points, maximum}), QList<int>({p, m}));
    }
}

TEST(RandomInput, Texts)
{
    RandomInputs in(0x5EED0006);
    for (int i = 0; i < 5000; ++i) {
        const QString t = in.AnyText();
        const int n = in.AnyInt();
        ASSERT_EQ(UnquotedToIntDef(DoubleQuote(QString::number(n))), n);
        // The result is ignored on purpose: arbitrary text must only not raise. The same goes for
        // CapitalizeName, SplitGenderText and the token calls without a comparison.
        UnquotedToIntDef(t);
        if (!t.contains(u'@'))
            ASSERT_FALSE(IsValidEmailAddress(t)) << Std(t);
        // Unsuitable characters must be replaced one for one, never dropped or expanded, so the
        // length stays the same.
        ASSERT_EQ(SanitizeSmsText(t).size(), t.size()) << Std(t);
        ASSERT_EQ(TrimBlanks(TrimBlanks(t)), TrimBlanks(t)) << Std(t);
        CapitalizeName(t);
        QString masculine, feminine, line1, line2;
        SplitGenderText(t, masculine, feminine);
        // The token readers against Qt's own split.
        const QChar separator = QStringLiteral(",;-@ ")[in.Below(5)];
        QStringList skipping, keeping, quoted;
        SplitToList2(t, separator, skipping);
        QStringList expected = t.split(separator, Qt::SkipEmptyParts);
        // For "a,,b," with a comma this reader gives "a", "b" and an empty token, where Qt's split
        // gives only "a" and "b".
        if (t.endsWith(separator))
            expected << QString(); // the documented empty token after a final separator
        ASSERT_EQ(skipping, expected) << Std(t);
        SplitToList(t, separator, keeping);
        expected = t.isEmpty() ? QStringList() : t.split(separator);
        // The reader that keeps empty fields differs from Qt in three ways: an empty text gives no
        // token, a final separator adds none, and an empty field comes back as CRLF. For "a,,b,"
        // the result is "a", CRLF, "b".
        if (t.endsWith(separator))
            expected.removeLast();
        for (QString &field : expected)
            if (field.isEmpty())
                field = CRLF;
        ASSERT_EQ(keeping, expected) << Std(t);
        ExtractStringsQuoted(QStringLiteral(",;"), QStringLiteral(" "), t, quoted);
        // The start position runs from -2 to 2, so it may lie before the text or past the end of a
        // very short one.
        int pos = in.Below(5) - 2;
        QString token;
        NextTokenSkipEmpty(t, separator, pos, token);
        pos = in.Below(5) - 2;
        NextTokenKeepEmpty(t, separator, pos, token);

        // The widths may be negative or too small for the text. The routine then has to report
        // failure, since a success must respect both limits.
        const int first = in.Below(40) - 2, second = in.Below(40) - 2;
        if (SplitInTwoLines(t, first, second, line1, line2)) {
            // The cut is made at one space, which is dropped, so putting it back must restore the
            // text.
            ASSERT_EQ(line1 + u' ' + line2, t) << Std(t);
            ASSERT_LE(line1.size(), first) << Std(t);
            ASSERT_LE(line2.size(), second) << Std(t);
        }
    }
}

// Names from the database or a peer: whatever comes in, what the routine
// keeps names one file inside the folder, and cleaning twice changes nothing.
// XML: the byte scan sees every declaration the reader would meet.
TEST(RandomInput, FileNamesAndXml)
{
    RandomInputs in(0x5EED0007);
    // The pieces are those that give a name special meaning: parent folders, separators of both
    // kinds, Windows device names, a null character and a line break.
    const QStringList morceaux = {QStringLiteral(".."), QStringLiteral("/"), QStringLiteral("\\"),
                                  QStringLiteral("CON"), QStringLiteral("nul.txt"), QStringLiteral(" "),
                                  QStringLiteral("."), QStringLiteral(":"), QStringLiteral("élève"),
                                  QString(QChar(0)), QStringLiteral("\n")};
    const QString dossier = QStringLiteral("/srv/quio/photos");
    for (int i = 0; i < 5000; ++i) {
        QString nom = in.AnyText();
        for (int k = in.Below(4); k > 0; --k) {
            const QString &morceau = morceaux[in.Below(int(morceaux.size()))];
            // The added one lets a piece land after the last character, and also makes the draw
            // valid for an empty name.
            nom.insert(in.Below(int(nom.size()) + 1), morceau);
        }
        const QString propre = SafeFileName(nom);
        // An empty result means that nothing usable was left of the name, so there is nothing
        // further to check.
        if (!propre.isEmpty()) {
            ASSERT_TRUE(IsSafeFileName(propre)) << Std(nom);
            ASSERT_EQ(SafeFileName(propre), propre) << Std(nom);
        }
        const QString chemin = PathInFolder(dossier, nom);
        // PathInFolder doesn't repair a name: it gives an empty path exactly when the name, as
        // received, isn't acceptable.
        ASSERT_EQ(chemin.isEmpty(), !IsSafeFileName(nom)) << Std(nom);
        if (!chemin.isEmpty())
            ASSERT_EQ(QFileInfo(chemin).absolutePath(), dossier) << Std(nom);
    }

    // Joined at random, these pieces give mostly malformed documents. One of them holds the word
    // DOCTYPE inside a CDATA section, where it is plain text and declares nothing.
    const QStringList xml = {QStringLiteral("<r>"), QStringLiteral("</r>"), QStringLiteral("<!DOCTYPE r>"),
                             QStringLiteral("<!doctype r [<!ENTITY a \"b\">]>"), QStringLiteral("&a;"),
                             QStringLiteral("<?xml version=\"1.0\"?>"), QStringLiteral("<!-- -->"),
                             QStringLiteral("<![CDATA[<!DOCTYPE]]>"), QStringLiteral("<s a=\"&lt;\"/>")};
    for (int i = 0; i < 3000; ++i) {
        QString texte;
        // Up to seven pieces are joined, and about one in four is arbitrary text instead of
        // markup.
        for (int k = in.Below(8); k > 0; --k)
            texte += in.Below(4) == 0 ? in.AnyText() : xml[in.Below(int(xml.size()))];
        const QByteArray octets = texte.toUtf8();
        QXmlStreamReader lecteur(octets);
        bool dtd = false;
        // The limit on the number of steps turns a reader that never reaches the end into a
        // failure of the check below instead of an endless loop.
        for (int n = 0; !lecteur.atEnd() && n < 10000; ++n)
            if (XmlLitSuivant(lecteur, QStringLiteral("x.xml")) == QXmlStreamReader::Invalid &&
                lecteur.errorString() == XmlDtdRefusee(QStringLiteral("x.xml")))
                dtd = true;
        ASSERT_TRUE(lecteur.atEnd()) << Std(texte);
        // The check runs one way: the scan of the bytes may report more than the reader, but it
        // must never miss a declaration for which the reader stopped.
        if (dtd)
            ASSERT_TRUE(XmlDeclareDtd(octets)) << Std(texte);
    }
}
