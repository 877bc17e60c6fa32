#include <gtest/gtest.h>

#include "DllCommunication/abi/QuioCommunicationAbi.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {
// The library as the program loads it: by absolute path from the
// executable's own folder, every export by its exact name.
class CommLibraryFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lib = std::make_unique<QLibrary>(Path());
        ASSERT_TRUE(lib->load()) << lib->errorString().toStdString();
    }
    void TearDown() override { lib->unload(); }

    static QString Path()
    {
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUIO_COMM_FILE_NAME));
    }

    template <typename Fn>
    Fn Entry(const char *name)
    {
        return reinterpret_cast<Fn>(lib->resolve(name));
    }

    QString Text(char16_t *text) { return text ? QString::fromUtf16(text) : QString(); }

    std::unique_ptr<QLibrary> lib;
};

const char *const kExports[] = {
    "dxInitialize", "dxFinalize", "dxInitializeCount", "QuioCommFreeString", "GetDllVersion", "IsWindowsServer",
    "IsModuloNissCorrect",
    // Mail, FTPS and conversions
    "SendMail", "FTPsPutFile", "ConvertRTFToHTML", "ConvertAnsiFileToUtf8", "CreateZipFile",
    // Identity cards and phone
    "IsSoftwareEIDInstalle", "IsLecteurEIDConnecte", "IsCarteEIDInseree", "GetInformationCarteEID",
    "GetSmartphoneDeviceID", "IsSmartphoneFichierExiste", "IsSmartphoneFichierExiste2",
    "CopieFichierSmartphoneDansPC", "CopieFichierSmartphoneDansPC2", "CopieFichierPCDansSmartphone",
    "SupprimeFichierSmartphone", "SupprimeFichierSmartphone2", "SupprimeFichierSmartphoneByFolderInKestraScan",
    "CopieImagesSmartphoneDansPC",
    // SMS gateways, Spryng, delivery reports, meal service
    "EnvoiSmsOVH", "EnvoiSmsOVH2", "EnvoiSMSExtraPro", "EnvoiSmsSpryng", "CreerSousCompteSpryng",
    "GetSmsAccuseSpryng", "LMVGetReservationAllEleveFromDate", "LMVGetReservationAllEleveOneDay",
    "LMVGetReservationAllEleveOneDayWithID", "LMVGetReservationEleveFromDate",
    "LMVGetReservationEleveFromDateWithID", "LMVGetReservationEleveOneDay", "LMVSetReservationEleve",
    "LMVDeleteReservationEleve", "LMVPutSoldeRepas", "LMVCheckInternetTCP",
};
} // namespace

TEST_F(CommLibraryFile, ExportsAreFoundByExactNameOnly)
{
    for (const char *name : kExports)
        EXPECT_NE(lib->resolve(name), nullptr) << name;
    for (const char *name : {"getdllversion", "GetDLLVersion", "DxInitialize", "isModuloNissCorrect",
                             "ISWINDOWSSERVER", "quioCommFreeString"})
        EXPECT_EQ(lib->resolve(name), nullptr) << name;
}

// Nothing but the exports is visible: no helper of ours, no Qt or OpenSSL
// symbol re-exported.
TEST_F(CommLibraryFile, DynamicSymbolTableHoldsTheExportsAlone)
{
    const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
    if (nm.isEmpty())
        GTEST_SKIP() << "nm is not installed";
    QProcess p;
    p.start(nm, {QStringLiteral("-D"), QStringLiteral("--defined-only"), Path()});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);
    QStringList defined;
    for (const QString &line : QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Text symbols only: the loader's own (_init, _fini) are not ours.
        if (parts.size() == 3 && parts[1] == QLatin1String("T") && !parts[2].startsWith(QLatin1Char('_')))
            defined.append(parts[2]);
    }
    defined.sort();
    QStringList expected;
    for (const char *name : kExports)
        expected.append(QString::fromLatin1(name));
    expected.sort();
    EXPECT_EQ(defined, expected);
}

TEST_F(CommLibraryFile, VersionAndServerFlag)
{
    const auto version = Entry<QuioComm_GetDllVersion>("GetDllVersion");
    const auto release = Entry<QuioComm_QuioCommFreeString>("QuioCommFreeString");
    char16_t *text = nullptr;
    version(&text);
    EXPECT_EQ(Text(text), QStringLiteral("1.9.7.2"));
    release(text);
    EXPECT_EQ(Entry<QuioComm_IsWindowsServer>("IsWindowsServer")(), 0);
}

// An out-parameter's old content is the library's to free: writing twice
// into one variable leaves one string for the caller to release (a leak or a
// double free shows under the sanitizers), and a null out-parameter is ignored.
TEST_F(CommLibraryFile, OutStringsAreReplacedAndReleasedByTheLibrary)
{
    const auto version = Entry<QuioComm_GetDllVersion>("GetDllVersion");
    const auto release = Entry<QuioComm_QuioCommFreeString>("QuioCommFreeString");
    char16_t *text = nullptr;
    version(&text);
    char16_t *first = text;
    ASSERT_NE(first, nullptr);
    version(&text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Text(text), QStringLiteral("1.9.7.2"));
    release(text);
    version(nullptr);
    release(nullptr);
}

TEST_F(CommLibraryFile, SetUpIsCountedAndAnUnmatchedFinalizeDoesNothing)
{
    const auto init = Entry<QuioComm_dxInitialize>("dxInitialize");
    const auto fini = Entry<QuioComm_dxFinalize>("dxFinalize");
    const auto count = Entry<QuioComm_dxInitializeCount>("dxInitializeCount");
    ASSERT_EQ(count(), 0);
    fini();
    EXPECT_EQ(count(), 0);
    init();
    init();
    EXPECT_EQ(count(), 2);
    // A second load of the same file shares the one copy and its count (left
    // loaded: Qt's unload would close the copy for every QLibrary of the file).
    QLibrary again(Path());
    ASSERT_TRUE(again.load());
    EXPECT_EQ(reinterpret_cast<QuioComm_dxInitializeCount>(again.resolve("dxInitializeCount"))(), 2);
    fini();
    EXPECT_EQ(count(), 1);
    fini();
    fini();
    EXPECT_EQ(count(), 0);
    init();
    EXPECT_EQ(count(), 1);
    fini();
}

TEST_F(CommLibraryFile, NationalNumberChecks)
{
    struct Case
    {
        const char *niss;
        bool correct;
        const char *why;
    };
    const Case cases[] = {
        {"85000001128", true, "year 85: no prefix, remainder 69 gives 28"},
        {"85000001127", false, "year 85: wrong check"},
        {"05011234518", true, "year 05: computed over 2 and the nine digits"},
        {"05011234586", true, "year 05 without the prefix: born 1905"},
        {"05011234519", false, "year 05: neither check"},
        {"45011234553", true, "year 45: computed without the prefix"},
        {"45011234582", false, "year 45: the prefixed check does not count"},
        {"30010100153", true, "year 30 is the last prefixed year"},
        {"31010100145", true, "year 31: no prefix"},
        {"31010100174", false, "year 31: the prefixed check does not count"},
        {"50010105797", true, "remainder 0 needs 97"},
        {"50010105700", false, "remainder 0 is not 00"},
        {"70010108405", true, "a check of 5 is written 05"},
        {"7001010845", false, "ten characters: one-digit check"},
        {"700101084050", false, "twelve characters"},
        {"", false, "empty"},
        {"8500000112a", false, "a letter"},
        {"85.00.00-011.28", false, "separators left in"},
        {" 85000001128", false, "a leading blank"},
        {"-5000001128", false, "a sign"},
    };
    const auto check = Entry<QuioComm_IsModuloNissCorrect>("IsModuloNissCorrect");
    for (const Case &c : cases) {
        const QString niss = QString::fromLatin1(c.niss);
        EXPECT_EQ(check(reinterpret_cast<const char16_t *>(niss.utf16())) != 0, c.correct) << c.niss << ": " << c.why;
    }
    // Digits of another script are not digits here.
    const QString arabic = QString(11, QChar(0x0665));
    EXPECT_EQ(check(reinterpret_cast<const char16_t *>(arabic.utf16())), 0);
    EXPECT_EQ(check(nullptr), 0);
}
