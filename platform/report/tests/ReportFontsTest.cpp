/*
 * Checks that the families a report asks for resolve to installed twin fonts, and that a font
 * named Arial in the user's home changes no layout. The first test queries the mapping inside this
 * process. The second drives outside programs: fc-list proves that the decoy is visible to the
 * system, then a probe runs twice under this process's own font configuration, and its two outputs
 * must be equal. That comparison needs FONTCONFIG_FILE set in the environment of the test run.
 */
#include "platform/report/ReportFonts.h"
#include "tests/support/main/DecoyFonts.h"

#include <QFontInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

TEST(ReportFonts, TwinsAreInstalledAndNamesMapToThem)
{
    EXPECT_EQ(MissingReportFontFamilies(), QStringList());
    // The twin is what the application really prints in, not a substitute.
    for (const TReportFontTwin &t : ReportFontTwins())
        EXPECT_EQ(QFontInfo(ReportFont(QFont(QString::fromLatin1(t.family), 10))).family(),
                  QLatin1String(t.twin))
            << t.family;

    // Case does not matter in the lookup. A family without a twin, and an empty name as well, gets
    // the fallback family.
    const struct
    {
        const char *name;
        QString family;
    } cases[] = {{"arial", QStringLiteral("Liberation Sans")},
                 {"Times New Roman", QStringLiteral("Liberation Serif")},
                 {"courier new", QStringLiteral("Liberation Mono")},
                 {"Tahoma", QStringLiteral("Tahoma")},
                 {"Comic Sans MS", ReportFallbackFamily()},
                 {"", ReportFallbackFamily()}};
    for (const auto &c : cases)
        EXPECT_EQ(ReportFontFamily(QString::fromLatin1(c.name)), c.family) << c.name;
    EXPECT_EQ(ReportFallbackFamily(), QStringLiteral("Liberation Sans"));
}

TEST(ReportFonts, AnArialInstalledOutsideThePrivateFontsChangesNoPage)
{
    QTemporaryDir decoyHome, emptyHome;
    ASSERT_TRUE(decoyHome.isValid() && emptyHome.isValid());
    // Both are per-user font folders that fontconfig derives from HOME, so changing HOME is enough
    // to show or hide the decoy.
    const QStringList decoys = {decoyHome.filePath(QStringLiteral(".fonts/ArialDecoy.ttf")),
                                decoyHome.filePath(QStringLiteral(".local/share/fonts/ArialDecoy.ttf"))};
    for (const QString &decoy : decoys) {
        QString why;
        ASSERT_TRUE(WriteDecoyArial(decoy, why)) << why.toStdString();
    }

    // Under the system's configuration the decoy is a font named Arial.
    const QString fcList = QStandardPaths::findExecutable(QStringLiteral("fc-list"));
    ASSERT_FALSE(fcList.isEmpty()) << "fc-list not found: install fontconfig (packages.txt)";
    QProcessEnvironment system = WithHome(QProcessEnvironment::systemEnvironment(), decoyHome.path());
    // Without this variable fontconfig reads its default configuration. Left in place, fc-list
    // would describe the private fonts and prove nothing about the system.
    system.remove(QStringLiteral("FONTCONFIG_FILE"));
    const FontProgramRun listed = RunFontProgram(
        fcList, {QStringLiteral(":"), QStringLiteral("family"), QStringLiteral("file")}, system);
    ASSERT_TRUE(listed.ok) << listed.why.toStdString();
    const QStringList fonts = listed.out.split('\n');
    for (const QString &decoy : decoys)
        EXPECT_TRUE(fonts.contains(decoy + QStringLiteral(": Arial"))) << listed.out.toStdString();

    // The probe, under this process's private fonts, with and without it.
    const QStringList families = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                                  QStringLiteral("Courier New"), QStringLiteral("Tahoma"),
                                  QStringLiteral("Police Introuvable")};
    const QString probe = QString::fromUtf8(QUIO_REPORT_FONT_PROBE);
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    ASSERT_FALSE(own.value(QStringLiteral("FONTCONFIG_FILE")).isEmpty());
    // The empty home stands in for the real one, so fonts installed by the user cannot get in and
    // the decoy is the one difference between the runs.
    const FontProgramRun without = RunFontProgram(probe, families, WithHome(own, emptyHome.path()));
    ASSERT_TRUE(without.ok) << without.why.toStdString();
    const FontProgramRun with = RunFontProgram(probe, families, WithHome(own, decoyHome.path()));
    ASSERT_TRUE(with.ok) << with.why.toStdString();
    EXPECT_EQ(with.out.toStdString(), without.out.toStdString());

    // Not vacuous: every memo and the printer's text wrapped, in its twin.
    QStringList lines = without.out.split('\n', Qt::SkipEmptyParts);
    // The probe ends with a summary line, taken off below before the others are split into
    // tab-separated fields.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.takeLast(), QStringLiteral("Arial in QFontDatabase::families(): no"));
    std::map<QString, int> counts;
    for (const QString &line : lines) {
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        const QString &origin = fields[0];
        // Lines of the printer's text carry their origin instead of a family; that text is checked
        // as Arial.
        const QString asked = origin == QStringLiteral("printer") ? QStringLiteral("Arial") : origin;
        ASSERT_TRUE(families.contains(asked)) << line.toStdString();
        EXPECT_EQ(fields[3], ReportFontFamily(asked)) << line.toStdString();
        ++counts[origin];
    }
    // Five families and the printer make six origins. Three lines or more for each show that the
    // texts really wrapped, so equal outputs mean equal line breaks.
    EXPECT_EQ(counts.size(), size_t(families.size() + 1)) << without.out.toStdString();
    for (const auto &[origin, count] : counts)
        EXPECT_GE(count, 3) << origin.toStdString();
}
