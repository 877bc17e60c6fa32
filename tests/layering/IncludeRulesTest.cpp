#include "tests/layering/IncludeRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct FileText
{
    QString path;
    QString text;
};

// The fixture layering: base <- mid <- top, a sibling `side`, window layers,
// the fixture school `demo`, two test-support layers of different reach, and a
// row that widens the test folder mid/tests by `side`.
const QStringList kRows = {
    QStringLiteral("| `base` | logic | |"),
    QStringLiteral("| `base/ui` | ui | `base` |"),
    QStringLiteral("| `mid` | logic | `base` |"),
    QStringLiteral("| `top` | logic | `mid` |"),
    QStringLiteral("| `top/ui` | ui | `top`, `base/ui` |"),
    QStringLiteral("| `side` | logic | `base` |"),
    QStringLiteral("| `demo` | logic | `top` |"),
    QStringLiteral("| `app` | program | `top/ui`, `demo` |"),
    QStringLiteral("| `support/narrow` | test | `base` |"),
    QStringLiteral("| `support/wide` | test | `top`, `support/narrow` |"),
    QStringLiteral("| `mid/tests` | test | `side` |"),
};
const int kFirstRowLine = 9;
const int kAfterLastRowLine = kFirstRowLine + int(kRows.size());

QString Architecture(const QStringList &rows)
{
    // The table of a later section is not the layering.
    return QStringLiteral("# Architecture\n\n## Layers\n\nEvery folder is a layer.\n\n"
                          "| layer | kind | needs |\n|---|---|---|\n") +
           rows.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nAfter the table.\n\n## Other\n\n| layer | kind | needs |\n|---|---|---|\n"
                          "| `base` | logic | `nowhere` |\n");
}

// A tree that keeps to the fixture layering, with the traps the checker must
// not fall into: commented and #if 0 includes, angle includes, build and
// hidden folders, files that are not sources, a file outside every layer
// without quoted includes.
const QList<FileText> kGoodTree = {
    {QStringLiteral("base/Text.h"), QStringLiteral("#pragma once\n#include <QString>\n")},
    {QStringLiteral("base/Text.cpp"), QStringLiteral("#include \"base/Text.h\"\n"
                                                     "// #include \"top/Top.h\"\n"
                                                     "#include <top/Top.h>\n"
                                                     "#if 0\n#include \"top/Top.h\"\n#endif\n")},
    {QStringLiteral("base/notes.txt"), QStringLiteral("#include \"top/Top.h\"\n")},
    {QStringLiteral("base/tests/Helpers.h"), QStringLiteral("#include \"base/Text.h\"\n")},
    {QStringLiteral("base/tests/TextTest.cpp"), QStringLiteral("#include \"base/Text.h\"\n"
                                                               "#include \"base/tests/Helpers.h\"\n"
                                                               "#include \"support/narrow/Main.h\"\n")},
    {QStringLiteral("base/ui/Box.h"), QStringLiteral("#include \"base/Text.h\"\n")},
    {QStringLiteral("mid/Mid.h"), QStringLiteral("  #  include \"base/Text.h\"\n")},
    {QStringLiteral("mid/tests/MidHelpers.hpp"), QStringLiteral("#include \"mid/Mid.h\"\n")},
    {QStringLiteral("mid/tests/MidTest.cc"), QStringLiteral("#include \"mid/tests/MidHelpers.hpp\"\n"
                                                            "#include \"side/Side.h\"\n")},
    {QStringLiteral("top/Top.h"), QStringLiteral("#include \"mid/Mid.h\"\n#include \"base/Text.h\"\n")},
    {QStringLiteral("top/ui/Window.h"), QStringLiteral("#include <QtWidgets/QWidget>\n"
                                                       "#include \"top/Top.h\"\n"
                                                       "#include \"base/ui/Box.h\"\n"
                                                       "#include \"base/Text.h\"\n")},
    {QStringLiteral("top/tests/deep/TopTest.cpp"), QStringLiteral("#include \"top/Top.h\"\n"
                                                                  "#include \"support/wide/Data.h\"\n"
                                                                  "#include \"demo/Fixture.h\"\n"
                                                                  "#include \"mid/tests/MidHelpers.hpp\"\n"
                                                                  "#include \"base/tests/Helpers.h\"\n")},
    {QStringLiteral("side/Side.h"), QStringLiteral("#include \"base/Text.h\"\n")},
    {QStringLiteral("demo/Fixture.h"), QStringLiteral("#include \"top/Top.h\"\n")},
    {QStringLiteral("support/narrow/Main.h"), QStringLiteral("#include \"base/Text.h\"\n")},
    {QStringLiteral("support/wide/Data.h"), QStringLiteral("#include \"top/Top.h\"\n"
                                                           "#include \"support/narrow/Main.h\"\n")},
    {QStringLiteral("app/Main.cpp"),
     QStringLiteral("#include \"top/ui/Window.h\"\n#include \"demo/Fixture.h\"\n")},
    {QStringLiteral("scripts/Tool.h"), QStringLiteral("#include <cstdio>\n")},
    {QStringLiteral("build-debug/gen/Moc.cpp"), QStringLiteral("#include \"Nowhere.h\"\n")},
    {QStringLiteral(".cache/Old.h"), QStringLiteral("#include \"Nowhere.h\"\n")},
};

class IncludeRules : public ::testing::Test
{
protected:
    void Write(const QList<FileText> &files)
    {
        for (const FileText &file : files) {
            const QString path = dir.filePath(file.path);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path())) << qPrintable(path);
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
            out.write(file.text.toUtf8());
        }
    }
    void WriteTable(const QStringList &rows)
    {
        Write({{QStringLiteral("docs/architecture.md"), Architecture(rows)}});
    }
    QStringList Check() const { return CheckIncludes(dir.path()); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(IncludeRules, AGoodTreePasses)
{
    ASSERT_TRUE(dir.isValid());
    WriteTable(kRows);
    Write(kGoodTree);
    const QStringList violations = Check();
    EXPECT_TRUE(violations.isEmpty()) << qPrintable(violations.join(QLatin1Char('\n')));
}

TEST_F(IncludeRules, EachFaultOfTheTreeIsNamedWithFileAndLine)
{
    struct Case
    {
        const char *what;
        QList<FileText> files;
        QString at; // "path:line: "
        QString why;
    };
    const QString twoLines = QStringLiteral("#pragma once\n");
    const QList<Case> cases = {
        {"a logic layer includes a window layer above it",
         {{QStringLiteral("top/Bad.cpp"), twoLines + "#include \"top/ui/Window.h\"\n"}},
         QStringLiteral("top/Bad.cpp:2: #include \"top/ui/Window.h\": "),
         QStringLiteral("`top` does not need `top/ui`")},
        {"a layer includes one above it",
         {{QStringLiteral("base/Bad.h"), "#include \"mid/Mid.h\"\n"}},
         QStringLiteral("base/Bad.h:1: "),
         QStringLiteral("`base` does not need `mid`")},
        {"a layer includes a sibling it does not reach",
         {{QStringLiteral("mid/Bad.cpp"), twoLines + twoLines + "#include \"side/Side.h\"\n"}},
         QStringLiteral("mid/Bad.cpp:3: "),
         QStringLiteral("`mid` does not need `side`")},
        {"a layer includes its own test folder",
         {{QStringLiteral("base/Bad.cpp"), "#include \"base/tests/Helpers.h\"\n"}},
         QStringLiteral("base/Bad.cpp:1: "),
         QStringLiteral("only a test folder may include the test folder `base/tests`")},
        {"a layer includes the test folder of a layer it needs",
         {{QStringLiteral("top/Bad.cpp"), "#include \"mid/tests/MidHelpers.hpp\"\n"}},
         QStringLiteral("top/Bad.cpp:1: "),
         QStringLiteral("only a test folder may include the test folder `mid/tests`")},
        {"a layer includes test support",
         {{QStringLiteral("top/Bad.cpp"), "#include \"support/narrow/Main.h\"\n"}},
         QStringLiteral("top/Bad.cpp:1: "),
         QStringLiteral("`support/narrow` is test support, for test folders only")},
        {"a test folder includes test support that reaches beyond its layer",
         {{QStringLiteral("base/tests/WideTest.cpp"), twoLines + "#include \"support/wide/Data.h\"\n"}},
         QStringLiteral("base/tests/WideTest.cpp:2: "),
         QStringLiteral("the test support `support/wide` reaches `mid`, `top`, beyond what `base/tests` may "
                        "include")},
        {"a test folder includes the fixture school above its layer",
         {{QStringLiteral("mid/tests/DemoTest.cpp"), "#include \"demo/Fixture.h\"\n"}},
         QStringLiteral("mid/tests/DemoTest.cpp:1: "),
         QStringLiteral("`demo` reaches `top`")},
        {"a test folder includes the test folder of a layer its layer does not reach",
         {{QStringLiteral("base/tests/Bad.cpp"), "#include \"mid/tests/MidHelpers.hpp\"\n"}},
         QStringLiteral("base/tests/Bad.cpp:1: "),
         QStringLiteral("`base/tests` may not include `mid`")},
        {"the row of mid/tests does not widen mid/bench",
         {{QStringLiteral("mid/bench/SideBench.cpp"), "#include \"side/Side.h\"\n"}},
         QStringLiteral("mid/bench/SideBench.cpp:1: "),
         QStringLiteral("`mid/bench` may not include `side`")},
        {"a bare include of a file beside the includer",
         {{QStringLiteral("mid/Bad.cpp"), twoLines + "#include \"Mid.h\"\n"}},
         QStringLiteral("mid/Bad.cpp:2: #include \"Mid.h\": "),
         QStringLiteral("include must name the file from the root: \"mid/Mid.h\"")},
        {"an include relative to the includer",
         {{QStringLiteral("mid/Bad.cpp"), "#include \"../base/Text.h\"\n"}},
         QStringLiteral("mid/Bad.cpp:1: "),
         QStringLiteral("include must name the file from the root: \"base/Text.h\"")},
        {"an include of a file that does not exist",
         {{QStringLiteral("mid/Bad.cpp"), "#include \"mid/Gone.h\"\n"}},
         QStringLiteral("mid/Bad.cpp:1: "),
         QStringLiteral("no such file from the root")},
        {"an include of a file outside every layer",
         {{QStringLiteral("mid/Bad.cpp"), "#include \"scripts/Tool.h\"\n"}},
         QStringLiteral("mid/Bad.cpp:1: "),
         QStringLiteral("the included file is outside every layer")},
        {"a file outside every layer, named once at its first quoted include",
         {{QStringLiteral("scripts/Tool.cpp"),
           "#include <cstdio>\n\n#include \"scripts/Tool.h\"\n#include \"base/Text.h\"\n"}},
         QStringLiteral("scripts/Tool.cpp:3: "),
         QStringLiteral("file outside every layer")},
        {"a folder whose name only begins with a layer's is not in that layer",
         {{QStringLiteral("basement/Bad.h"), "#include \"base/Text.h\"\n"}},
         QStringLiteral("basement/Bad.h:1: "),
         QStringLiteral("file outside every layer")},
        {"a logic layer includes a window module's header by its module path",
         {{QStringLiteral("mid/Bad.cpp"), "#include <QtCore/QString>\n#include <QtPrintSupport/QPrinter>\n"}},
         QStringLiteral("mid/Bad.cpp:2: #include <QtPrintSupport/QPrinter>: "),
         QStringLiteral("may not include window headers")},
        {"the #else of an #if 0 is read",
         {{QStringLiteral("mid/Bad.cpp"), "#if 0\n#include \"top/Top.h\"\n#if 1\n#endif\n#else\n"
                                          "#include \"top/Top.h\"\n#endif\n"}},
         QStringLiteral("mid/Bad.cpp:6: "),
         QStringLiteral("`mid` does not need `top`")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        dir.swap(caseDir);
        WriteTable(kRows);
        Write(kGoodTree);
        Write(c.files);
        const QStringList violations = Check();
        ASSERT_EQ(violations.size(), 1) << qPrintable(violations.join(QLatin1Char('\n')));
        EXPECT_TRUE(violations[0].startsWith(c.at)) << qPrintable(violations[0]);
        EXPECT_TRUE(violations[0].contains(c.why)) << qPrintable(violations[0]);
    }
}

TEST_F(IncludeRules, EachFaultOfTheTableIsNamedWithItsLine)
{
    struct Case
    {
        const char *what;
        QStringList rows; // after the fixture rows
        int line;
        QString why;
    };
    const QList<Case> cases = {
        {"a need without a row",
         {QStringLiteral("| `extra` | logic | `base`, `nowhere` |")},
         0,
         QStringLiteral("`extra` (logic) needs `nowhere`, which has no row")},
        {"a logic layer needs a window layer",
         {QStringLiteral("| `extra` | logic | `base/ui` |")},
         0,
         QStringLiteral("`extra` (logic) needs the ui layer `base/ui`")},
        {"a window layer needs the program",
         {QStringLiteral("| `extra` | ui | `app` |")},
         0,
         QStringLiteral("`extra` (ui) needs the program `app`")},
        {"a logic layer needs test support",
         {QStringLiteral("| `extra` | logic | `support/narrow` |")},
         0,
         QStringLiteral("`extra` (logic) needs the test layer `support/narrow`")},
        {"the program needs the communication library",
         {QStringLiteral("| `comms` | library | |"), QStringLiteral("| `app2` | program | `comms` |")},
         1,
         QStringLiteral("`app2` (program) needs `comms`: the communication library is loaded at run time")},
        {"a layer needs a test folder",
         {QStringLiteral("| `extra` | test | `mid/tests` |")},
         0,
         QStringLiteral("`extra` (test) needs `mid/tests`, a test folder")},
        {"a cycle of two",
         {QStringLiteral("| `loopa` | logic | `loopb` |"), QStringLiteral("| `loopb` | logic | `loopa` |")},
         1,
         QStringLiteral("`loopb` needs `loopa`, which closes the cycle `loopa` -> `loopb` -> `loopa`")},
        {"a layer needs itself",
         {QStringLiteral("| `extra` | logic | `extra` |")},
         0,
         QStringLiteral("cycle `extra` -> `extra`")},
        {"a layer without backquotes",
         {QStringLiteral("| extra | logic | |")},
         0,
         QStringLiteral("extra is not a `folder` relative to the root")},
        {"a need without backquotes",
         {QStringLiteral("| `extra` | logic | base |")},
         0,
         QStringLiteral("the need \"base\" is not a `folder`")},
        {"an unknown kind",
         {QStringLiteral("| `extra` | widget | |")},
         0,
         QStringLiteral("`extra` has the unknown kind \"widget\"")},
        {"a row too short",
         {QStringLiteral("| `extra` | logic |")},
         0,
         QStringLiteral("a row has three cells")},
        {"a second row for a layer",
         {QStringLiteral("| `mid` | logic | |")},
         0,
         QStringLiteral("`mid` has a row already, on line %1").arg(kFirstRowLine + 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        dir.swap(caseDir);
        WriteTable(kRows + c.rows);
        Write(kGoodTree);
        const QStringList violations = Check();
        ASSERT_EQ(violations.size(), 1) << qPrintable(violations.join(QLatin1Char('\n')));
        const QString at = QStringLiteral("docs/architecture.md:%1: ").arg(kAfterLastRowLine + c.line);
        EXPECT_TRUE(violations[0].startsWith(at)) << qPrintable(violations[0]);
        EXPECT_TRUE(violations[0].contains(c.why)) << qPrintable(violations[0]);
    }
}

TEST_F(IncludeRules, ATableThatIsMissingIsAFault)
{
    struct Case
    {
        const char *what;
        QString markdown;
        QString fault;
    };
    const QList<Case> cases = {
        {"no Layers section", QStringLiteral("# Architecture\n\n## Modules\n\n| layer | kind | needs |\n"),
         QStringLiteral("docs/architecture.md:1: no \"Layers\" section")},
        {"a section without a table", QStringLiteral("# Architecture\n\n## Layers\n\nNone yet.\n\n## Next\n"),
         QStringLiteral("docs/architecture.md:3: no layer table in the \"Layers\" section")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList errors;
        const LayerTable table = LayerTable::Parse(c.markdown, &errors);
        EXPECT_TRUE(table.Rows().isEmpty());
        EXPECT_EQ(errors, QStringList{c.fault});
    }
    ASSERT_TRUE(dir.isValid());
    Write(kGoodTree);
    EXPECT_EQ(Check(), QStringList{QStringLiteral("docs/architecture.md:1: cannot be read")});
}

TEST_F(IncludeRules, ReachIsTransitive)
{
    QStringList errors;
    const LayerTable table = LayerTable::Parse(Architecture(kRows), &errors);
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(QLatin1Char('\n')));
    ASSERT_EQ(table.Rows().size(), kRows.size());
    EXPECT_EQ(table.Rows()[4].line, kFirstRowLine + 4);
    EXPECT_EQ(table.Rows()[4].needs, (QStringList{QStringLiteral("top"), QStringLiteral("base/ui")}));

    using Set = QSet<QString>;
    EXPECT_EQ(table.Reach(QStringLiteral("base")), Set{});
    EXPECT_EQ(table.Reach(QStringLiteral("top")), (Set{QStringLiteral("mid"), QStringLiteral("base")}));
    EXPECT_EQ(table.Reach(QStringLiteral("app")),
              (Set{QStringLiteral("top/ui"), QStringLiteral("top"), QStringLiteral("mid"),
                   QStringLiteral("base"), QStringLiteral("base/ui"), QStringLiteral("demo")}));

    // top needs mid needs base: top may include base, not the other way round.
    const LayerPlace top{QStringLiteral("top"), QString()};
    const LayerPlace base{QStringLiteral("base"), QString()};
    EXPECT_EQ(table.WhyNot(top, base), QString());
    EXPECT_NE(table.WhyNot(base, top), QString());

    // And in a tree, with nothing of mid included.
    ASSERT_TRUE(dir.isValid());
    WriteTable(kRows);
    Write({{QStringLiteral("base/Text.h"), QString()},
           {QStringLiteral("top/Top.cpp"), QStringLiteral("#include \"base/Text.h\"\n")}});
    EXPECT_EQ(Check(), QStringList{});
    Write({{QStringLiteral("base/Text.h"), QStringLiteral("#include \"top/Top.cpp\"\n")}});
    EXPECT_EQ(Check(), QStringList{QStringLiteral(
                           "base/Text.h:1: #include \"top/Top.cpp\": `base` does not need `top`, directly or "
                           "through the layers it needs")});
}

TEST_F(IncludeRules, AFileBelongsToTheLongestLayerFolder)
{
    QStringList errors;
    const LayerTable table = LayerTable::Parse(Architecture(kRows), &errors);
    ASSERT_TRUE(errors.isEmpty()) << qPrintable(errors.join(QLatin1Char('\n')));
    struct Case
    {
        const char *path;
        const char *layer;
        const char *testFolder;
    };
    const Case cases[] = {
        {"top/ui/Window.h", "top/ui", ""},
        {"top/ui/tests/x/WindowTest.cpp", "top/ui", "top/ui/tests"},
        {"top/tests/TopTest.cpp", "top", "top/tests"},
        {"top/bench/TopBench.cpp", "top", "top/bench"},
        // A row naming a test folder is not a layer of its own.
        {"mid/tests/MidTest.cpp", "mid", "mid/tests"},
        {"top/sub/tests/X.cpp", "top", ""},
        {"top/tests", "top", ""},
        {"support/wide/Data.h", "support/wide", ""},
        {"basement/X.h", "", ""},
        {"support/Other.h", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const LayerPlace place = table.PlaceOf(QString::fromUtf8(c.path));
        EXPECT_EQ(place.layer, QString::fromUtf8(c.layer));
        EXPECT_EQ(place.testFolder, QString::fromUtf8(c.testFolder));
    }
}

TEST_F(IncludeRules, ATestFolderRowWidensThatFolder)
{
    ASSERT_TRUE(dir.isValid());
    const QStringList withoutRow = kRows.mid(0, kRows.size() - 1);
    ASSERT_TRUE(kRows.last().contains(QLatin1String("`mid/tests`")));
    Write({{QStringLiteral("base/Text.h"), QString()},
           {QStringLiteral("side/Side.h"), QStringLiteral("#include \"base/Text.h\"\n")},
           {QStringLiteral("mid/tests/MidTest.cpp"), QStringLiteral("#include \"side/Side.h\"\n")}});

    WriteTable(withoutRow);
    EXPECT_EQ(Check(),
              QStringList{QStringLiteral("mid/tests/MidTest.cpp:1: #include \"side/Side.h\": "
                                         "`mid/tests` may not include `side`: `mid` does not need it, "
                                         "directly or through the layers it needs")});
    WriteTable(kRows);
    EXPECT_EQ(Check(), QStringList{});
}

// The tree of this repository keeps to its own layering.
TEST(Layering, TheSourceTreeKeepsToDocsArchitecture)
{
    const QStringList violations = CheckIncludes(QStringLiteral(QUIO_SOURCE_DIR));
    EXPECT_TRUE(violations.isEmpty()) << violations.size() << " include(s) the layering does not allow:\n"
                                      << qPrintable(violations.join(QLatin1Char('\n')));
}
