#include "platform/printing/QuioPrintingAbi.h"
#include "platform/printing/tests/PrintingFixture.h"
#include "tests/support/main/PdfPages.h"

#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

const char16_t *Utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

class PrintingLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library.setFileName(QStringLiteral(QUIO_PRINTING_LIBRARY));
        library.setLoadHints(QLibrary::PreventUnloadHint);
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    }

    QLibrary library;
};

} // namespace

// The program finds the two functions by name, and nothing else is in the
// library's dynamic symbol table: none of the program's own libraries linked
// inside, which a host's symbol of the same name could otherwise replace.
TEST_F(PrintingLibrary, ExportsItsTwoFunctionsOnly)
{
    EXPECT_NE(library.resolve("ShowRepport"), nullptr);
    EXPECT_NE(library.resolve("CreatePDFRepport"), nullptr);
    const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
    if (nm.isEmpty())
        GTEST_SKIP() << "nm is not installed";
    QProcess p;
    p.start(nm, {QStringLiteral("-D"), QStringLiteral("--defined-only"), library.fileName()});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);
    // The link editor's own markers are not ours.
    const QStringList linker = {"_init", "_fini", "__bss_start", "_edata", "_end"};
    QStringList defined;
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 3 && !linker.contains(parts[2]))
            defined << parts[2];
    }
    defined.sort();
    EXPECT_EQ(defined, (QStringList{"CreatePDFRepport", "ShowRepport"}));
}

TEST_F(PrintingLibrary, CreatesThePdfOfTheFilesItIsGiven)
{
    const auto create = reinterpret_cast<QuioPrinting_CreatePDFRepport>(library.resolve("CreatePDFRepport"));
    ASSERT_NE(create, nullptr);
    const QString record = QStringLiteral(R"(<Eleve NomEleve="A" NumRTF="%1" Cordonnee="0"/>)");
    const struct
    {
        QByteArray data;
        int pages; // -1: no PDF
    } cases[] = {
        {PrintingData({record.arg(0), record.arg(1)}), 2},
        // Malformed: the library says so (on stderr here) and writes nothing.
        {"<Root><Eleve NumRTF=\"0\"", -1},
        // A record asking for a third document of two.
        {PrintingData({record.arg(2)}), -1},
    };
    for (const auto &c : cases) {
        PrintingRunFolder run;
        const TPrintingFiles files =
            run.Write(PrintingTestTemplate(), c.data, {PrintingRtf("a"), PrintingRtf("b")});
        const QString pdf = run.Path("sortie.pdf");
        create(Utf16(files.TemplatePath), Utf16(files.DataPath), files.Documents, Utf16(pdf), 1);
        if (c.pages < 0)
            EXPECT_FALSE(QFile::exists(pdf)) << c.data.constData();
        else
            EXPECT_EQ(PdfFilePageCount(pdf), c.pages);
    }
}
