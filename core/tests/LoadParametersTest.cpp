/*
 * Checks how the rows of the PARAM table become the fields of GlobalParams. A test built on the
 * LoadParameters fixture edits rows through the static helpers, calls
 * DataModule1->LoadParameters(), then looks at the globals and at the warnings caught by
 * WarningLog. The table-driven tests for single values go through LoadWith, which changes one row,
 * loads, and puts the default back. They first give the field a value that the case does not
 * expect, so that a field left unwritten is noticed. Other tests cover the code table itself, the
 * seeding of missing rows and the fields derived from several rows.
 */
#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/DateRoutines.h"
#include "core/GlobalRecords.h"
#include "core/ParamCodes.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

namespace {
using P = TQuioGlobalParams;

// Collects the warnings written while it lives.
class WarningLog
{
public:
    // A Qt message handler is a plain function pointer, so the lambda cannot capture this object
    // and finds it through Current(). Keep one WarningLog alive at a time: a second one would take
    // over the pointer and clear it when destroyed.
    WarningLog()
    {
        Current() = this;
        m_previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
                // The previous handler is not called from here, so messages of other types are
                // dropped while the log lives and warnings do not reach the test output.
                if (type == QtWarningMsg && Current())
                    Current()->m_lines << text;
            });
    }
    ~WarningLog()
    {
        // Puts back whatever handler was there before, so that warnings written after this test go
        // where they used to.
        qInstallMessageHandler(m_previous);
        Current() = nullptr;
    }
    // Empties the list as it returns it: each call gives the warnings written since the one
    // before.
    QStringList Take() { return std::exchange(m_lines, {}); }

private:
    static WarningLog *&Current()
    {
        // Being local to a static function, the pointer needs no definition outside the class.
        static WarningLog *current = nullptr;
        return current;
    }
    QtMessageHandler m_previous;
    QStringList m_lines;
};

// GlobalParams and the Deploiement settings outlive the fixture, so both are reset before and
// after each test; otherwise one test's school would show up in the next.
class LoadParameters : public ::testing::Test
{
protected:
    LoadParameters()
    {
        RegisterCoreSchema();
        env = std::make_unique<TestDataModule>();
        // Comes after the data module is built, so that whatever its construction put into the
        // globals is gone as well.
        GlobalParams = TQuioGlobalParams();
        QSettings().remove(QStringLiteral("Deploiement"));
    }
    ~LoadParameters() override
    {
        GlobalParams = TQuioGlobalParams();
        QSettings().remove(QStringLiteral("Deploiement"));
    }

    // Binds the values by position to parameters named s0, s1 and so on, whatever their order in
    // the SQL. In Set, :s1 comes first in the text, yet the code is still s0 and the value s1.
    static void Run(const QString &sql, std::initializer_list<QString> values)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        int i = 0;
        for (const QString &v : values)
            q.ParamByName(QStringLiteral("s%1").arg(i++)).SetAsString(v);
        q.ExecSQL();
    }
    // An UPDATE changes nothing when the row is absent, so after Remove the code has to come back
    // through Add or seeding before Set has any effect.
    static void Set(const QString &code, const QString &value)
    {
        Run(QStringLiteral("UPDATE PARAM SET VALEUR = :s1 WHERE CODE_PARAM = :s0"), {code, value});
    }
    static void SetActif(const QString &code, const QString &actif)
    {
        Run(QStringLiteral("UPDATE PARAM SET ACTIF = :s1 WHERE CODE_PARAM = :s0"), {code, actif});
    }
    static void Remove(const QString &code)
    {
        Run(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = :s0"), {code});
    }
    // The columns not named here take their database default.
    static void Add(const QString &code, const QString &value)
    {
        Run(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:s0, :s1)"), {code, value});
    }
    static QString Stored(const QString &code, const char *column = "VALEUR")
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT %1 FROM PARAM WHERE CODE_PARAM = :s0").arg(QLatin1String(column)));
        q.ParamByName(QStringLiteral("s0")).SetAsString(code);
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields(0).AsString();
    }
    // Loads with one value changed, then puts the row's default back so that
    // the next load warns only about its own value; the warnings written.
    QStringList LoadWith(const char *code, const char *value)
    {
        const QString c = QString::fromLatin1(code);
        Set(c, QString::fromUtf8(value));
        // Throws away the warnings of earlier steps, so that the returned list belongs to this
        // load alone.
        log.Take();
        DataModule1->LoadParameters();
        // Only the row goes back to its default. There is no second load, so GlobalParams still
        // holds the result for the caller to check.
        Set(c, ParamDefaultValue(c));
        return log.Take();
    }
    static void SetDeployment(const char *key, const QString &value)
    {
        QSettings().setValue(QStringLiteral("Deploiement/") + QLatin1String(key), value);
    }

    // Declared before env, so it is constructed first and destroyed last: warnings written while
    // the data module starts or closes are caught too.
    WarningLog log;
    std::unique_ptr<TestDataModule> env;
};
} // namespace

TEST(ParamCodes, TheTableFitsTheCodeColumnWithoutDuplicates)
{
    QSet<QString> seen;
    for (QLatin1String code : ParamCodes) {
        EXPECT_FALSE(code.isEmpty());
        // A longer code could not be stored whole, and the lookup by code would then miss its row.
        EXPECT_LE(code.size(), 12) << code.data();
        EXPECT_FALSE(seen.contains(code)) << code.data();
        seen.insert(code);
    }
    // Positions that other features and the parameters window's tags rely on.
    EXPECT_EQ(ParamCodeIndex(QStringLiteral("ADRS_ECOLE")), 4);
    // These indexes are fixed numbers, so a code inserted ahead of one of them shifts it and fails
    // here; new codes belong after the last position relied on.
    EXPECT_EQ(ParamCodeIndex(QStringLiteral("NUM_ECOLE")), 5);
    EXPECT_EQ(ParamCodeIndex(QStringLiteral("ANNEE")), 8);
    EXPECT_EQ(ParamCodeIndex(QStringLiteral("PRJ_GARDER")), 189);
    EXPECT_EQ(ParamCodeIndex(QStringLiteral("SMS_SYNCH")), 216);
    EXPECT_EQ(ParamCodeIndex(QStringLiteral("TRONC_ABCD")), 278);
    // -1 means that the code is not in the table. The older spelling PRJ_GARDERI has no entry of
    // its own, and the lookup respects case, so "annee" does not find ANNEE.
    EXPECT_EQ(ParamCodeIndex(QStringLiteral("PRJ_GARDERI")), -1);
    EXPECT_EQ(ParamCodeIndex(QStringLiteral("annee")), -1);
}

TEST_F(LoadParameters, AFreshDatabaseHoldsEveryCodeAndLoadsCleanly)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT CODE_PARAM FROM PARAM"));
    q.Open();
    QSet<QString> stored;
    for (; !q.Eof(); q.Next())
        stored.insert(q.Fields(0).AsString());
    QSet<QString> expected;
    for (QLatin1String code : ParamCodes)
        expected.insert(code);
    // Comparing whole sets catches both a code without a row and a row whose code is not in the
    // table.
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(Stored(QStringLiteral("VERSIONDB")), QStringLiteral("1.0.0.0"));
    EXPECT_EQ(Stored(QStringLiteral("ABS_WORD"), "ACTIF"), QStringLiteral("0"));

    DataModule1->LoadParameters();
    // The later tests depend on this: LoadWith leaves the other rows at their defaults, so a
    // default that warned would add one to each count of warnings.
    EXPECT_EQ(log.Take(), QStringList());
    const P &g = GlobalParams;
    EXPECT_EQ(g.ABS_AM_FIN, 5);
    EXPECT_EQ(g.ABS_PM_DEB, 6);
    EXPECT_EQ(g.NB_J_LETR3, 999);
    EXPECT_EQ(g.PERIOD_PIA, 3);
    EXPECT_EQ(g.MODUL_MAX, 12);
    EXPECT_EQ(g.BORNE_EXTE, 1);
    EXPECT_EQ(g.TOTPERIODE, 0);
    EXPECT_EQ(g.REPA_HEURE, TDateTime());
    // A fresh database works in the current school year; the SMS date falls
    // back on its August.
    EXPECT_EQ(g.ANNEE, SchoolYearOf(Clock::Now()));
    // With ANNEE at 2026, for example, this is 28 August 2026 at 06:00.
    EXPECT_EQ(g.SMS_SYNCH, TDateTime::EncodeDateTime(g.ANNEE, 8, 28, 6, 0, 0));
    EXPECT_TRUE(g.NO_LOG_ELE);           // an empty value is not "1"
    EXPECT_FALSE(g.OLD_REGIST);
    EXPECT_EQ(g.ADRS_ECOLE, QString()); // an empty number adds nothing
    EXPECT_TRUE(g.ConseilClasseActif);
    EXPECT_TRUE(g.CentreAideActif);
    EXPECT_FALSE(g.NouveauModuleSmsActif);
    EXPECT_TRUE(g.Logo.isNull());
    EXPECT_TRUE(g.Signature.isNull());
    EXPECT_TRUE(g.SignatureJpeg.isEmpty());
    EXPECT_FALSE(DataModule1->TblParam.Active());
}

TEST_F(LoadParameters, SeedingAddsMissingRowsAndKeepsTheSchoolsValues)
{
    // Seeding may fill gaps but not overwrite: the 7 has to survive, while the removed row returns
    // with its default of 5.
    Set(QStringLiteral("TOTPERIODE"), QStringLiteral("7"));
    Remove(QStringLiteral("ABS_AM_FIN"));
    SeedParamRows(*DataModule1->DBItm);
    EXPECT_EQ(Stored(QStringLiteral("TOTPERIODE")), QStringLiteral("7"));
    EXPECT_EQ(Stored(QStringLiteral("ABS_AM_FIN")), QStringLiteral("5"));
}

// A new school, or one whose year was never set, starts in the current
// school year (from August, as the program counts it); a school's own year is
// kept.
TEST_F(LoadParameters, SeedingGivesAnEmptyYearTheCurrentSchoolYear)
{
    // The year changes on 1 August: 31 July 2027 still gives 2026, the next day 2027. An empty
    // text, "0" and a blank all count as never set, while 2019 stays although the clock says 2027.
    const struct
    {
        const char *stocke;
        TDateTime maintenant;
        const char *attendu;
    } cas[] = {
        {"", TDateTime::EncodeDate(2026, 12, 15), "2026"},
        {"0", TDateTime::EncodeDate(2027, 7, 31), "2026"},
        {" ", TDateTime::EncodeDate(2027, 8, 1), "2027"},
        {"2019", TDateTime::EncodeDate(2027, 9, 1), "2019"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.stocke);
        Set(QStringLiteral("ANNEE"), QString::fromLatin1(c.stocke));
        Clock::SetFixed(c.maintenant);
        SeedParamRows(*DataModule1->DBItm);
        // Back to the real clock at once, since the check after the loop compares with the school
        // year of today.
        Clock::Reset();
        EXPECT_EQ(Stored(QStringLiteral("ANNEE")), QString::fromLatin1(c.attendu));
    }
    // A row that is missing altogether ends up like an empty one, with the current school year as
    // its value.
    Remove(QStringLiteral("ANNEE"));
    SeedParamRows(*DataModule1->DBItm);
    EXPECT_EQ(Stored(QStringLiteral("ANNEE")), QString::number(SchoolYearOf(Clock::Now())));
}

TEST_F(LoadParameters, OnlyTheFullUpgradeRestoresARowOfAnUpToDateDatabase)
{
    // With the stored version equal to the program's, the ordinary run (first argument false)
    // finds nothing to upgrade and leaves the gap. The full run fills it whatever the version, and
    // still keeps the school's 7.
    Set(QStringLiteral("VERSIONDB"), GetProgramVersion());
    Set(QStringLiteral("TOTPERIODE"), QStringLiteral("7"));
    Remove(QStringLiteral("ABS_AM_FIN"));
    DataModule1->RunUpdateScripts(false, QString());
    EXPECT_EQ(Stored(QStringLiteral("ABS_AM_FIN")), QStringLiteral("<none>"));
    DataModule1->RunUpdateScripts(true, QStringLiteral("ZAVEZUZID"));
    EXPECT_EQ(Stored(QStringLiteral("ABS_AM_FIN")), QStringLiteral("5"));
    EXPECT_EQ(Stored(QStringLiteral("TOTPERIODE")), QStringLiteral("7"));
    // The test makes no load of its own, so the value has to be in the globals once the upgrade
    // returns.
    EXPECT_EQ(GlobalParams.ABS_AM_FIN, 5);
}

TEST_F(LoadParameters, IntegerRules)
{
    Set(QStringLiteral("ANNEE"), QStringLiteral("2020"));
    struct Case
    {
        const char *code;
        // A pointer to member lets one table serve many fields: GlobalParams.*c.field is the field
        // that the case names.
        int P::*field;
        const char *value;
        int expected;
        bool warns;
    };
    // Blanks are accepted before a number but not after it: " 7" gives 7 and "7 " the default.
    // 99999999999 does not fit an int and counts as unreadable. The default belongs to the code,
    // for instance 0 for NB_J_LETR1 but 999 for NB_J_LETR3. In the last group a single blank is
    // not an empty value, so REPAS_LMV warns for it while an empty CODE_BORNE is silent.
    const Case cases[] = {
        // Lenient: the default, silently.
        {"NB_J_LETR1", &P::NB_J_LETR1, "12", 12, false},
        {"NB_J_LETR1", &P::NB_J_LETR1, " 7", 7, false},
        {"NB_J_LETR1", &P::NB_J_LETR1, "7 ", 0, false},
        {"NB_J_LETR1", &P::NB_J_LETR1, "-3", -3, false},
        {"NB_J_LETR1", &P::NB_J_LETR1, "99999999999", 0, false},
        {"NB_J_LETR3", &P::NB_J_LETR3, "lettres", 999, false},
        {"PERIOD_PIA", &P::PERIOD_PIA, "", 3, false},
        {"MODUL_MAX", &P::MODUL_MAX, "", 12, false},
        {"MODUL_MAX", &P::MODUL_MAX, "8", 8, false},
        // Strict: the default, with a warning instead of a failed connection.
        {"TOTPERIODE", &P::TOTPERIODE, "9", 9, false},
        {"TOTPERIODE", &P::TOTPERIODE, "", 0, true},
        {"TOTPERIODE", &P::TOTPERIODE, "8.5", 0, true},
        {"TOTPERIODE", &P::TOTPERIODE, "huit", 0, true},
        {"ABS_AM_FIN", &P::ABS_AM_FIN, "4", 4, false},
        {"ABS_AM_FIN", &P::ABS_AM_FIN, "", 5, true},
        {"ABS_PM_DEB", &P::ABS_PM_DEB, "x", 6, true},
        {"BORNE_EXTE", &P::BORNE_EXTE, "zz", 1, true},
        // Empty is 0 without a word; otherwise strict.
        {"CODE_BORNE", &P::CODE_BORNE, "", 0, false},
        {"CODE_BORNE", &P::CODE_BORNE, "4242", 4242, false},
        {"CODE_BORNE", &P::CODE_BORNE, "42 42", 0, true},
        {"REPAS_LMV", &P::REPAS_LMV, " ", 0, true},
        {"MODIF_JOUR", &P::MODIF_JOUR, "3", 3, false},
        {"RAP_LIMDAY", &P::RAP_LIMDAY, "le 15", 0, true},
    };
    for (const Case &c : cases) {
        // No case expects -77, so a field that the load did not write fails the next check.
        GlobalParams.*c.field = -77;
        const QStringList warnings = LoadWith(c.code, c.value);
        EXPECT_EQ(GlobalParams.*c.field, c.expected) << c.code << " '" << c.value << "'";
        EXPECT_EQ(warnings.size(), c.warns ? 1 : 0) << c.code << " '" << c.value << "'";
        if (c.warns) {
            // The warning has to name both the code and the refused text, which is what someone
            // needs to find and correct the row.
            EXPECT_TRUE(warnings.value(0).contains(QLatin1String(c.code)) &&
                        warnings.value(0).contains(QString::fromUtf8(c.value)))
                << warnings.value(0).toStdString();
        }
    }
}

TEST_F(LoadParameters, ByteRules)
{
    struct Case
    {
        const char *value;
        int expected;
        bool warns;
    };
    // The accepted range is 0 to 255. A bare cast to a byte would also turn 256 into 0, so in that
    // case it is the warning that proves the range check; -1 would have become 255.
    for (const Case &c : {Case{"3", 3, false}, Case{"255", 255, false}, Case{"256", 0, true},
                          Case{"-1", 0, true}, Case{"", 0, true}}) {
        GlobalParams.CLASSDISPL = 99;
        EXPECT_EQ(LoadWith("CLASSDISPL", c.value).size(), c.warns ? 1 : 0) << c.value;
        EXPECT_EQ(GlobalParams.CLASSDISPL, c.expected) << c.value;
    }
}

TEST_F(LoadParameters, BooleanRules)
{
    struct Case
    {
        const char *code;
        bool P::*field;
        const char *value;
        bool expected;
        bool warns;
    };
    // The flags do not share one rule. MERCRED_PM is true for the exact text "1", so " 1" and "01"
    // are false. NO_LOG_ELE is reversed, false for "1" and true for "0". OLD_REGIST is true for
    // the exact "0", not for "00". PRJ_BULPVE and PRJ_ATTRIB are true for "2". FIX_APOSTR is read
    // as a number: " 01" is true, 2 is false, and a word is false with a warning.
    const Case cases[] = {
        {"MERCRED_PM", &P::MERCRED_PM, "1", true, false},
        {"MERCRED_PM", &P::MERCRED_PM, " 1", false, false},
        {"MERCRED_PM", &P::MERCRED_PM, "true", false, false},
        {"MERCRED_PM", &P::MERCRED_PM, "01", false, false},
        {"MERCRED_PM", &P::MERCRED_PM, "", false, false},
        {"NO_LOG_ELE", &P::NO_LOG_ELE, "0", true, false},
        {"NO_LOG_ELE", &P::NO_LOG_ELE, "1", false, false},
        {"OLD_REGIST", &P::OLD_REGIST, "0", true, false},
        {"OLD_REGIST", &P::OLD_REGIST, "00", false, false},
        {"PRJ_BULPVE", &P::PRJ_BULPVE, "2", true, false},
        {"PRJ_BULPVE", &P::PRJ_BULPVE, "1", false, false},
        {"PRJ_ATTRIB", &P::PRJ_ATTRIB, "2", true, false},
        {"FIX_APOSTR", &P::FIX_APOSTR, "1", true, false},
        {"FIX_APOSTR", &P::FIX_APOSTR, " 01", true, false},
        {"FIX_APOSTR", &P::FIX_APOSTR, "2", false, false},
        {"FIX_APOSTR", &P::FIX_APOSTR, "oui", false, true},
        {"PRJ_GARDER", &P::PRJ_GARDERI, "1", true, false},
    };
    for (const Case &c : cases) {
        // A bool has no spare value to mark an unwritten field, so it starts as the opposite of
        // what the case expects.
        GlobalParams.*c.field = !c.expected;
        EXPECT_EQ(LoadWith(c.code, c.value).size(), c.warns ? 1 : 0) << c.code << " '" << c.value << "'";
        EXPECT_EQ(GlobalParams.*c.field, c.expected) << c.code << " '" << c.value << "'";
    }
}

TEST_F(LoadParameters, AbsWordFollowsTheActifColumn)
{
    // VALEUR and ACTIF are made to disagree, once each way, so that the result shows which column
    // was read.
    Set(QStringLiteral("ABS_WORD"), QStringLiteral("1"));
    SetActif(QStringLiteral("ABS_WORD"), QStringLiteral("0"));
    DataModule1->LoadParameters();
    EXPECT_FALSE(GlobalParams.ABS_WORD);

    Set(QStringLiteral("ABS_WORD"), QStringLiteral("0"));
    SetActif(QStringLiteral("ABS_WORD"), QStringLiteral("1"));
    DataModule1->LoadParameters();
    EXPECT_TRUE(GlobalParams.ABS_WORD);

    // An unreadable ACTIF counts as false and warns once. The log is emptied first, so the count
    // covers this load alone.
    SetActif(QStringLiteral("ABS_WORD"), QStringLiteral("x"));
    log.Take();
    DataModule1->LoadParameters();
    EXPECT_FALSE(GlobalParams.ABS_WORD);
    EXPECT_EQ(log.Take().size(), 1);
}

TEST_F(LoadParameters, DecimalAndTimeRules)
{
    struct Case
    {
        const char *code;
        const char *value;
        qint64 expected; // ten-thousandths, or whole seconds of the day
        bool warns;
    };
    // Comma and point both serve as decimal separator, but a number holding both is refused:
    // "1.234,5" gives 0 and a warning. PRIX_REPAS is a Currency with four decimals, so 2.123456 is
    // rounded to 2.1235, written here as 21235. The expected values are whole numbers so that the
    // times below can share the same struct.
    const Case floats[] = {
        {"REPA_LIMIT", "12,5", 125000, false},
        {"REPA_LIMIT", "12.5", 125000, false},
        {"REPA_ALERT", "-3", -30000, false},
        {"REPA_LIMIF", "1.234,5", 0, true},
        {"REPA_LIMIF", "", 0, true},
        {"PRIX_REPAS", "3,75", 37500, false},
        {"PRIX_REPAS", "2.123456", 21235, false},
        {"PRIX_REPAS", "trois", 0, true},
    };
    for (const Case &c : floats) {
        // 99 is not the expected value of any case, so an unwritten field shows up.
        GlobalParams.REPA_LIMIT = GlobalParams.REPA_ALERT = GlobalParams.REPA_LIMIF = 99;
        GlobalParams.PRIX_REPAS = Currency::FromInt(99);
        const qsizetype warnings = LoadWith(c.code, c.value).size();
        const QString code = QString::fromLatin1(c.code);
        // PRIX_REPAS is not a double like the other three, so a single pointer to member would not
        // do and the field is picked by its code. A code that matches none of the first three
        // reads REPA_LIMIF, so a new code in the table needs its own branch.
        const double field = code == u"PRIX_REPAS"   ? GlobalParams.PRIX_REPAS.ToDouble()
                             : code == u"REPA_LIMIT" ? GlobalParams.REPA_LIMIT
                             : code == u"REPA_ALERT" ? GlobalParams.REPA_ALERT
                                                     : GlobalParams.REPA_LIMIF;
        EXPECT_DOUBLE_EQ(field, c.expected / 10000.0) << c.code << " '" << c.value << "'";
        EXPECT_EQ(warnings, c.warns ? 1 : 0) << c.code << " '" << c.value << "'";
    }
    // 9 * 3600 + 1800 is 34200 seconds, half past nine. Seconds and the leading zero may be left
    // out, but 24:00 is past the last hour of the day and is refused. A refused time becomes 0,
    // that is midnight.
    const Case times[] = {
        {"REPA_HEURE", "9:30:00", 9 * 3600 + 1800, false},
        {"REPA_HEURE", "09:30", 9 * 3600 + 1800, false},
        {"REPA_HEURF", "24:00", 0, true},
        {"REPA_HEURF", "9h30", 0, true},
        {"REPA_HEURF", "", 0, true},
    };
    for (const Case &c : times) {
        // 0.75 of a day is 18:00, which no case expects.
        GlobalParams.REPA_HEURE = GlobalParams.REPA_HEURF = TDateTime(0.75);
        const qsizetype warnings = LoadWith(c.code, c.value).size();
        const TDateTime field =
            QByteArray(c.code) == "REPA_HEURE" ? GlobalParams.REPA_HEURE : GlobalParams.REPA_HEURF;
        // For 34200 this gives 34200 / 3600 = 9 hours and 570 % 60 = 30 minutes. Seconds are
        // passed as 0, so a case with seconds would need this line changed.
        EXPECT_EQ(field, TDateTime::EncodeTime(int(c.expected / 3600), int(c.expected / 60 % 60), 0))
            << c.code << " '" << c.value << "'";
        EXPECT_EQ(warnings, c.warns ? 1 : 0) << c.code << " '" << c.value << "'";
    }
}

TEST_F(LoadParameters, DateTimeRules)
{
    // Fixes the year because SMS_SYNCH and SMS_SYNCH2 fall back on a day of it, here 28 and 20
    // August 2020.
    Set(QStringLiteral("ANNEE"), QStringLiteral("2020"));
    struct Case
    {
        const char *code;
        TDateTime P::*field;
        const char *value;
        const char *expected; // "-" for the date 0
        bool warns;
    };
    // Year-first and day-first dates are both read. A date without a time means midnight for
    // SYNCH_ABS, but the date 0, silently, for SYNCH_EVAL and TABL_PHOTO. 31/02/2020 is refused,
    // not carried over into March. The compact form needs its 14 digits: "2020030112" has 10, so
    // SMS_SYNCH warns and takes its August day, which an empty value gives without a warning.
    const Case cases[] = {
        {"SYNCH_ABS", &P::SYNCH_ABS, "2020-12-25 14:30:00", "2020-12-25 14:30:00", false},
        {"SYNCH_ABS", &P::SYNCH_ABS, "25-12-2020 14:30:00", "2020-12-25 14:30:00", false},
        {"SYNCH_ABS", &P::SYNCH_ABS, "25/12/2020 14:30:00", "2020-12-25 14:30:00", false},
        {"SYNCH_ABS", &P::SYNCH_ABS, "25/12/2020", "2020-12-25 00:00:00", false},
        {"SYNCH_ABS", &P::SYNCH_ABS, "", "-", false},
        {"SYNCH_ABS", &P::SYNCH_ABS, "31/02/2020 10:00:00", "-", true},
        {"SYNCH_RPS", &P::SYNCH_RPS, "hier", "-", true},
        // These three need both parts.
        {"SYNCH_EVAL", &P::SYNCH_EVAL, "25/12/2020", "-", false},
        {"SYNCH_EVAL", &P::SYNCH_EVAL, "25/12/2020 08:00:00", "2020-12-25 08:00:00", false},
        {"TABL_PHOTO", &P::TABL_PHOTO, "2021-01-04", "-", false},
        {"TABL_PHOTO", &P::TABL_PHOTO, "2021-01-04 10:11:12", "2021-01-04 10:11:12", false},
        // The compact form, then the fixed one; else a day of August of ANNEE.
        {"SMS_SYNCH", &P::SMS_SYNCH, "20200301120000", "2020-03-01 12:00:00", false},
        {"SMS_SYNCH", &P::SMS_SYNCH, "2020-03-01 12:00:00", "2020-03-01 12:00:00", false},
        {"SMS_SYNCH", &P::SMS_SYNCH, "2020030112", "2020-08-28 06:00:00", true},
        {"SMS_SYNCH", &P::SMS_SYNCH, "", "2020-08-28 06:00:00", false},
        {"SMS_SYNCH2", &P::SMS_SYNCH2, "n'importe", "2020-08-20 06:00:00", true},
        {"SMS_SYNCH2", &P::SMS_SYNCH2, "20211231235959", "2021-12-31 23:59:59", false},
    };
    for (const Case &c : cases) {
        // 1.5 is noon on day 1, a date that differs from each expected one, the date 0 included.
        GlobalParams.*c.field = TDateTime(1.5);
        const QStringList warnings = LoadWith(c.code, c.value);
        EXPECT_EQ(Shown(GlobalParams.*c.field), QString::fromUtf8(c.expected))
            << c.code << " '" << c.value << "'";
        EXPECT_EQ(warnings.size(), c.warns ? 1 : 0) << c.code << " '" << c.value << "'";
    }
}

TEST_F(LoadParameters, MissingCodesKeepThePreviousValue)
{
    for (const char *code :
         {"NOM_ECOLE", "TOTPERIODE", "MERCRED_PM", "SYNCH_ABS", "ABS_AM_FIN", "ABS_PM_DEB"})
        Remove(QString::fromLatin1(code));
    // This first load runs on freshly reset globals, so the fields without a row show their
    // initial values.
    DataModule1->LoadParameters();
    EXPECT_EQ(GlobalParams.NOM_ECOLE, QString());
    EXPECT_EQ(GlobalParams.TOTPERIODE, 0);
    // These two are the exception to the rule: without a row they are set to 5 and 6 at each load,
    // even over the 2 and 3 given below.
    EXPECT_EQ(GlobalParams.ABS_AM_FIN, 5);
    EXPECT_EQ(GlobalParams.ABS_PM_DEB, 6);

    GlobalParams.NOM_ECOLE = QStringLiteral("Athénée");
    GlobalParams.TOTPERIODE = 9;
    GlobalParams.MERCRED_PM = true;
    GlobalParams.SYNCH_ABS = TDateTime(40000.5);
    GlobalParams.ABS_AM_FIN = 2;
    GlobalParams.ABS_PM_DEB = 3;
    // The rows are still missing, so the load has nothing to put in the first four fields and has
    // to leave them as they are.
    DataModule1->LoadParameters();
    EXPECT_EQ(GlobalParams.NOM_ECOLE, QStringLiteral("Athénée"));
    EXPECT_EQ(GlobalParams.TOTPERIODE, 9);
    EXPECT_TRUE(GlobalParams.MERCRED_PM);
    EXPECT_EQ(GlobalParams.SYNCH_ABS, TDateTime(40000.5));
    EXPECT_EQ(GlobalParams.ABS_AM_FIN, 5);
    EXPECT_EQ(GlobalParams.ABS_PM_DEB, 6);
}

TEST_F(LoadParameters, TheOldLongChildcareCodeIsStillRead)
{
    Remove(QStringLiteral("PRJ_GARDER"));
    // The old code is not in ParamCodes and seeding never creates it, so the row is added by hand,
    // as a database from before the change would hold it.
    Add(QStringLiteral("PRJ_GARDERI"), QStringLiteral("1"));
    DataModule1->LoadParameters();
    EXPECT_TRUE(GlobalParams.PRJ_GARDERI);

    // With both rows present the current code decides: its 0 beats the 1 of the old one.
    Add(QStringLiteral("PRJ_GARDER"), QStringLiteral("0"));
    DataModule1->LoadParameters();
    EXPECT_FALSE(GlobalParams.PRJ_GARDERI);
}

TEST_F(LoadParameters, TheStreetNumberIsAppendedOnce)
{
    Set(QStringLiteral("ADRS_ECOLE"), QStringLiteral("Rue Haute"));
    Set(QStringLiteral("NUM_ECOLE"), QStringLiteral("12"));
    DataModule1->LoadParameters();
    EXPECT_EQ(GlobalParams.ADRS_ECOLE, QStringLiteral("Rue Haute, 12"));
    // The globals already hold "Rue Haute, 12" at this point. The address has to start again from
    // its row at each load, or this one would give "Rue Haute, 12, 12".
    DataModule1->LoadParameters();
    EXPECT_EQ(GlobalParams.ADRS_ECOLE, QStringLiteral("Rue Haute, 12"));

    // Without the address row there is nothing to append to.
    Remove(QStringLiteral("ADRS_ECOLE"));
    // The address kept from the load before already carries its number, and two more loads must
    // not add another.
    DataModule1->LoadParameters();
    DataModule1->LoadParameters();
    EXPECT_EQ(GlobalParams.ADRS_ECOLE, QStringLiteral("Rue Haute, 12"));

    Add(QStringLiteral("ADRS_ECOLE"), QStringLiteral("Rue Haute"));
    // An empty or blank number adds neither digits nor a comma.
    for (const char *number : {"", "  "}) {
        Set(QStringLiteral("NUM_ECOLE"), QString::fromLatin1(number));
        DataModule1->LoadParameters();
        EXPECT_EQ(GlobalParams.ADRS_ECOLE, QStringLiteral("Rue Haute")) << "'" << number << "'";
    }
    // A number row that is missing altogether acts like a blank one.
    Remove(QStringLiteral("NUM_ECOLE"));
    DataModule1->LoadParameters();
    EXPECT_EQ(GlobalParams.ADRS_ECOLE, QStringLiteral("Rue Haute"));
}

TEST_F(LoadParameters, DerivedFields)
{
    Set(QStringLiteral("WEB_URL"), QStringLiteral("athenee.plateforme.be"));
    Set(QStringLiteral("REPA_COMPT"), QStringLiteral("BE12 3456 7890 1234"));
    Set(QStringLiteral("REPA_BIC"), QStringLiteral("GEBABEBB"));
    Set(QStringLiteral("REPA_ECOLE"), QStringLiteral("Athénée"));
    Set(QStringLiteral("REPA_ADRES"), QStringLiteral("Rue Haute 12"));
    Set(QStringLiteral("REPA_LOCAL"), QStringLiteral("Namur"));
    Set(QStringLiteral("REPA_CP"), QStringLiteral("5000"));
    DataModule1->LoadParameters();
    // Being a reference, g also shows the result of the second load further down.
    const P &g = GlobalParams;
    // No platform domain configured: nothing is removed, not even the dots.
    EXPECT_EQ(g.IdentifiantLumeval, QStringLiteral("athenee.plateforme.be"));
    EXPECT_EQ(g.CompteGarderie, QStringLiteral("BE12 3456 7890 1234"));
    EXPECT_EQ(g.BicGarderie, QStringLiteral("GEBABEBB"));
    EXPECT_EQ(g.EcoleGarderie, QStringLiteral("Athénée"));
    EXPECT_EQ(g.AdresseGarderie, QStringLiteral("Rue Haute 12"));
    EXPECT_EQ(g.LocaliteGarderie, QStringLiteral("Namur"));
    EXPECT_EQ(g.CpGarderie, QStringLiteral("5000"));

    SetDeployment("DomainePlateforme", QStringLiteral("plateforme.be"));
    // Both lower-case domains go, each with the dot before it, while the upper-case text after the
    // slash stays: what is left is "athenee/PLATEFORME.BE".
    Set(QStringLiteral("WEB_URL"), QStringLiteral("athenee.plateforme.be.plateforme.be/PLATEFORME.BE"));
    DataModule1->LoadParameters();
    EXPECT_EQ(g.IdentifiantLumeval, QStringLiteral("athenee/PLATEFORME.BE"));
}

TEST_F(LoadParameters, ParticularSchoolSwitches)
{
    struct Case
    {
        const char *fase, *nomOffic, *source;
        bool fase1, nom1, nom2, specialise;
    };
    SetDeployment("FaseParticulier1", QStringLiteral("1234"));
    SetDeployment("FaseParticulier2", QStringLiteral("5678"));
    SetDeployment("NomOfficielParticulier1", QStringLiteral("Institut Spécial"));
    // NomOfficielParticulier2 left unconfigured.
    const Case cases[] = {
        {"5678", "Autre école", "Siel", true, false, false, false},
        {"1234", "Institut Spécial", "Siel", true, true, false, true},
        {"12345", "institut spécial", "Siel (spécialisé)", false, false, false, true},
        {"", "", "QUIO", false, false, false, true},
        {"", "", "quio", false, false, false, false},
    };
    for (const Case &c : cases) {
        Set(QStringLiteral("FASE"), QString::fromUtf8(c.fase));
        Set(QStringLiteral("NOM_OFFIC"), QString::fromUtf8(c.nomOffic));
        Set(QStringLiteral("SRCINFELEV"), QString::fromUtf8(c.source));
        DataModule1->LoadParameters();
        EXPECT_EQ(GlobalParams.FaseParticulier, c.fase1) << c.fase;
        EXPECT_EQ(GlobalParams.NomOfficielParticulier1, c.nom1) << c.nomOffic;
        EXPECT_EQ(GlobalParams.NomOfficielParticulier2, c.nom2) << c.nomOffic;
        EXPECT_EQ(GlobalParams.ModeSpecialise, c.specialise) << c.nomOffic << " / " << c.source;
    }
}

TEST_F(LoadParameters, LongSchoolParametersAndTheNewSmsModule)
{
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM PARAM_ECOLE"));
    // Row 1 holds the key of the new SMS module. Blanks do not count as a key, so the module stays
    // off until the row gets real text below.
    DataModule1->DBItm->Execute(QStringLiteral("INSERT INTO PARAM_ECOLE (PARAM_ECOLE_ID, VALEUR) "
                                               "VALUES (3, 'Note des activités'), (1, '  ')"));
    DataModule1->LoadParameters();
    EXPECT_EQ(GlobalParams.ParamEcole3, QStringLiteral("Note des activités"));
    EXPECT_FALSE(GlobalParams.NouveauModuleSmsActif);

    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE PARAM_ECOLE SET VALEUR = 'cle-123' WHERE PARAM_ECOLE_ID = 1"));
    DataModule1->LoadParameters();
    EXPECT_EQ(GlobalParams.CleSmsNouveauModule, QStringLiteral("cle-123"));
    EXPECT_TRUE(GlobalParams.NouveauModuleSmsActif);
}

TEST_F(LoadParameters, SecretsAreDecipheredAndNeverLogged)
{
    QTemporaryDir keys;
    const QString previousKey = Secrets::SchoolKeyFile();
    // The key lies in a temporary folder, so the key file in use before the test is left alone.
    // This comes before Encrypt, because the load has to decipher with the same key.
    Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
    Set(QStringLiteral("SMTP_PASS"), Secrets::Encrypt(QStringLiteral("s3cret-mail")));
    // Marked as encrypted, but not made by Encrypt with this key. It cannot be deciphered, so the
    // field has to end up empty, with one warning.
    Set(QStringLiteral("SMS_PASCLI"), QStringLiteral("enc:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo="));
    Set(QStringLiteral("SMTP_USER"), QStringLiteral("secretariat"));
    log.Take();
    DataModule1->LoadParameters();
    const QStringList warnings = log.Take();
    // Restored before the checks, since a failed ASSERT leaves the test at once and would skip it.
    Secrets::SetSchoolKeyFile(previousKey);

    EXPECT_EQ(GlobalParams.SMTP_PASS, QStringLiteral("s3cret-mail"));
    EXPECT_EQ(GlobalParams.SMTP_USER, QStringLiteral("secretariat"));
    EXPECT_EQ(GlobalParams.SMS_PASCLI, QString());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QLatin1String("SMS_PASCLI")));
    // The stored text begins with these letters after its prefix: even the encrypted form must
    // stay out of the log.
    EXPECT_FALSE(warnings[0].contains(QLatin1String("QUJD")));
}
