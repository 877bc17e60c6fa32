/*
 * Checks the identity-card exports against two kinds of PKCS#11 module: SoftHSM2, with a token
 * filled by command-line tools, and a scripted module whose slots and failures each test writes as
 * JSON. The fixture loads the library and gives it a private INI file and TEMP folder. A test
 * picks a module with UseModule or UseFake, calls the exports through Check and Read, then
 * compares the return code, the twelve texts, the photo file, the module's call log and the trace.
 * Modules and folders change between calls on one loaded library, so new settings must take effect
 * without a reload.
 */
#include <gtest/gtest.h>

#include "DllCommunication/abi/QuioCommunicationAbi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The variables saved before each test and put back after it. A test that changes another one must
// add it here, or the change carries over into later tests.
const char *const kEidEnv[] = {
    "QUIO_COMM_SETTINGS", "QUIO_FAKEP11_SCRIPT", "SOFTHSM2_CONF", "TEMP", "TMP", "HOME"};

// The eleven labels in the order of the export's first eleven arguments.
const char *const kEidLabels[] = {
    "surname",           "firstnames",           "nationality",      "national_number",
    "location_of_birth", "date_of_birth",        "gender",           "address_street_and_number",
    "address_zip",       "address_municipality", "validity_end_date"};

// Repeats the library's own naming: base /x and effective user 1000 give
// /x/quio-eid-1000/eid-photo.jpg. The two must change together.
QString EidPhotoPath(const QString &base)
{
    return base + QStringLiteral("/quio-eid-%1/eid-photo.jpg").arg(geteuid());
}

// The same seed gives the same 3004 bytes, so a test can build the expected photo again instead of
// keeping it, and two seeds tell two cards apart.
QByteArray EidPhotoBytes(int seed)
{
    QRandomGenerator gen{quint32(seed)};
    QByteArray b("\xFF\xD8\xFF\xE0", 4);
    for (int i = 0; i < 3000; ++i)
        b.append(char(gen.bounded(256)));
    // A zero byte is certain to be inside, so a photo handled as a C string would be cut at 100
    // bytes and fail the comparison.
    b[100] = '\0';
    return b;
}

// The marker tells a missing file from an empty one; TakeTrace turns it back into an empty text,
// TakeCalls does not.
QByteArray EidReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

struct EidOutcome
{
    // Stays 0, the value of a successful reading, when the exports are missing; Read marks the
    // test as failed in that case.
    int code = 0;
    QStringList fields; // the twelve variables afterwards
};

// The library loaded as the program loads it, its settings in a private INI
// file, the photo folders private, the environment restored afterwards.
class EidCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the first ASSERT, so that TearDown has the full list even when the library
        // fails to load. The flag keeps a variable that was not set apart from one that was set
        // but empty.
        for (const char *name : kEidEnv)
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        m_lib = std::make_unique<QLibrary>(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUIO_COMM_FILE_NAME)));
        ASSERT_TRUE(m_lib->load()) << m_lib->errorString().toStdString();
        qputenv("QUIO_COMM_SETTINGS", m_dir.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
        qputenv("TEMP", Temp().toLocal8Bit());
        QDir().mkpath(Temp());
    }
    // Only the environment is put back. Destroying a QLibrary does not unload its file, so the
    // library can stay loaded from one test to the next.
    void TearDown() override
    {
        for (const auto &[name, value, wasSet] : m_saved)
            wasSet ? qputenv(name, value) : qunsetenv(name);
    }

    QString Temp() const { return m_dir.filePath(QStringLiteral("temp")); }
    QString Dir(const QString &name) const
    {
        const QString p = m_dir.filePath(name);
        QDir().mkpath(p);
        return p;
    }

    void UseModule(const QString &module)
    {
        // QSettings writes its pending values at the latest when it is destroyed, so the INI file
        // is complete once this method returns and the next export call can read it.
        QSettings s(m_dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Eid/Module"), module);
        s.setValue(QStringLiteral("Trace/Fichier"), m_dir.filePath(QStringLiteral("trace.log")));
    }
    // Reading removes the file, so each call returns just the lines traced since the one before.
    // Tests call it once merely to drop the lines of earlier checks.
    QByteArray TakeTrace()
    {
        const QByteArray t = EidReadFile(m_dir.filePath(QStringLiteral("trace.log")));
        QFile::remove(m_dir.filePath(QStringLiteral("trace.log")));
        return t == "<absent>" ? QByteArray() : t;
    }

    // The scripted module with these slots and failures; its call log read
    // back by TakeCalls.
    void UseFake(const QJsonArray &readers, const QJsonObject &fail = {})
    {
        const QString script = m_dir.filePath(QStringLiteral("p11.json"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("slots"), readers},
                                          {QStringLiteral("fail"), fail},
                                          {QStringLiteral("log"), m_dir.filePath(QStringLiteral("p11.log"))}})
                    .toJson());
        // Closed before any export runs, so that the module finds the whole script and not a part
        // still held in the buffer.
        f.close();
        qputenv("QUIO_FAKEP11_SCRIPT", script.toLocal8Bit());
        UseModule(QStringLiteral(FAKEP11_PATH));
    }
    // One entry for each line, such as "C_OpenSession 7", and the log is removed so that the next
    // reading starts afresh. A missing log gives the single entry "<absent>", so look for call
    // names rather than for an empty list.
    QStringList TakeCalls()
    {
        const QString log = m_dir.filePath(QStringLiteral("p11.log"));
        QStringList calls = QString::fromUtf8(EidReadFile(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QFile::remove(log);
        return calls;
    }

    // The three checks share one function type because they are called alike: no argument, and a
    // non-zero answer for yes. A name that does not resolve counts as false.
    bool Check(const char *name)
    {
        const auto fn = reinterpret_cast<QuioComm_IsCarteEIDInseree>(m_lib->resolve(name));
        return fn && fn() != 0;
    }

    // The twelve variables start as strings of the library ("1.9.7.2"), as
    // the program's record may hold earlier values.
    EidOutcome Read(bool withPhoto)
    {
        const auto read =
            reinterpret_cast<QuioComm_GetInformationCarteEID>(m_lib->resolve("GetInformationCarteEID"));
        const auto version = reinterpret_cast<QuioComm_GetDllVersion>(m_lib->resolve("GetDllVersion"));
        const auto release =
            reinterpret_cast<QuioComm_QuioCommFreeString>(m_lib->resolve("QuioCommFreeString"));
        EidOutcome o;
        if (!read || !version || !release) {
            ADD_FAILURE() << "exports missing";
            return o;
        }
        // Null at first, then filled by the library itself: the reading may free or replace what
        // it finds here, so the strings must come from the library's own allocator.
        char16_t *v[12] = {};
        for (auto &p : v)
            version(&p);
        // The order is that of kEidLabels, with the photo path as twelfth variable. EidFieldsOf
        // and the field numbers in the error table rely on the same positions.
        o.code = read(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                      withPhoto ? 1 : 0);
        // Copied before being released, and released even when the reading failed, since a kept
        // variable still owns its version string.
        for (auto &p : v) {
            o.fields.append(p ? QString::fromUtf16(p) : QStringLiteral("<null>"));
            release(p);
        }
        return o;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QLibrary> m_lib;
    QList<std::tuple<const char *, QByteArray, bool>> m_saved;
};

// The version text that Read puts into the variables beforehand; finding it afterwards proves that
// the reading left a variable alone. It has to follow the library's version.
const QString kEidUnchanged = QStringLiteral("1.9.7.2");

// Surname and municipality vary to tell cards apart, while the other texts are fixed and repeated
// in EidFieldsOf. The photo travels as base64 because JSON cannot carry raw bytes; an empty one
// leaves PHOTO_FILE off the card.
QJsonObject EidCardObjects(const QString &surname, const QString &municipality, const QByteArray &photo = {})
{
    QJsonObject card{{QStringLiteral("carddata_glob_os_version"), QStringLiteral("1")},
                     {QStringLiteral("CARD_DATA"), QStringLiteral("x")},
                     {QStringLiteral("surname"), surname},
                     {QStringLiteral("firstnames"), QStringLiteral("Anne")},
                     {QStringLiteral("nationality"), QStringLiteral("Belge")},
                     {QStringLiteral("national_number"), QStringLiteral("85073003328")},
                     {QStringLiteral("location_of_birth"), QStringLiteral("Liège")},
                     {QStringLiteral("date_of_birth"), QStringLiteral("30 JUIL 1985")},
                     {QStringLiteral("gender"), QStringLiteral("F")},
                     {QStringLiteral("address_street_and_number"), QStringLiteral("Rue Haute 1")},
                     {QStringLiteral("address_zip"), QStringLiteral("7190")},
                     {QStringLiteral("address_municipality"), municipality},
                     {QStringLiteral("validity_end_date"), QStringLiteral("14.03.2031")}};
    if (!photo.isEmpty())
        card.insert(QStringLiteral("PHOTO_FILE"),
                    QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(photo.toBase64())}});
    return card;
}

QJsonObject EidSlot(int id, const QJsonObject &card)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("card"), card}};
}
// Leaving out the "card" key is what makes a reader without a card.
QJsonObject EidEmptySlot(int id)
{
    return QJsonObject{{QStringLiteral("id"), id}};
}

// The expected outcome of a card from EidCardObjects, in argument order. A fixed value changed in
// one of the two functions must be changed in the other.
QStringList EidFieldsOf(const QString &surname, const QString &municipality, const QString &photo)
{
    return {surname,
            QStringLiteral("Anne"),
            QStringLiteral("Belge"),
            QStringLiteral("85073003328"),
            QStringLiteral("Liège"),
            QStringLiteral("30 JUIL 1985"),
            QStringLiteral("F"),
            QStringLiteral("Rue Haute 1"),
            QStringLiteral("7190"),
            municipality,
            QStringLiteral("14.03.2031"),
            photo};
}

// ---- SoftHSM2: a token written once per run by softhsm2-util and pkcs11-tool.

struct EidSoftHsmToken
{
    QString conf;
    QString module;
    // Empty when the token is ready, otherwise the reason why it is not. The tests then skip with
    // this text, also when one of the tools fails.
    QString skip;
    QByteArray photo = EidPhotoBytes(7);
    // In the order of kEidLabels, by which they are paired when written. The accents show whether
    // UTF-8 passes through the token and the export unchanged.
    QStringList values = {QStringLiteral("Van den Broeck"),
                          QStringLiteral("Émilie Anne"),
                          QStringLiteral("Belge"),
                          QStringLiteral("85073003328"),
                          QStringLiteral("Liège"),
                          QStringLiteral("30 JUIL 1985"),
                          QStringLiteral("F"),
                          QStringLiteral("Rue de l'Église 12"),
                          QStringLiteral("7190"),
                          QStringLiteral("Écaussinnes"),
                          QStringLiteral("14.03.2031")};
};

// A program that does not start, runs past 30 seconds, crashes or exits with another code than 0
// counts as failed. The kill matters for the timeout, and the second wait lets the process end
// before p is destroyed. The reason is filled in on failure only.
bool EidRunTool(const QString &program, const QStringList &args, const QProcessEnvironment &env, QString &why)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

const EidSoftHsmToken &EidToken()
{
    // Declared before the token because the lambda below uses it. Being static, the folder
    // outlives the single test that happens to fill it and serves the whole run.
    static QTemporaryDir dir;
    static EidSoftHsmToken token = [] {
        EidSoftHsmToken t;
        // The first path that exists wins; with neither present the module stays empty and the
        // tests skip.
        for (const char *m :
             {"/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"})
            if (QFileInfo::exists(QString::fromLatin1(m))) {
                t.module = QString::fromLatin1(m);
                break;
            }
        const QString util = QStandardPaths::findExecutable(QStringLiteral("softhsm2-util"));
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pkcs11-tool"));
        if (t.module.isEmpty() || util.isEmpty() || tool.isEmpty()) {
            t.skip = QStringLiteral("SoftHSM2 (softhsm2) or pkcs11-tool (opensc) is not installed");
            return t;
        }
        QDir().mkpath(dir.filePath(QStringLiteral("tokens")));
        t.conf = dir.filePath(QStringLiteral("softhsm2.conf"));
        QFile conf(t.conf);
        conf.open(QIODevice::WriteOnly);
        // The token store lies in the temporary folder, so tokens that the user keeps in the
        // default store are not touched.
        conf.write("directories.tokendir = " + dir.filePath(QStringLiteral("tokens")).toLocal8Bit() +
                   "\nobjectstore.backend = file\nlog.level = ERROR\n");
        conf.close();
        // Reaches the two tools only. A test that uses the token must also set SOFTHSM2_CONF in
        // its own process, where the library loads the module.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SOFTHSM2_CONF"), t.conf);
        if (!EidRunTool(util,
                        {QStringLiteral("--init-token"), QStringLiteral("--free"), QStringLiteral("--label"),
                         QStringLiteral("eid"), QStringLiteral("--so-pin"), QStringLiteral("87654321"),
                         QStringLiteral("--pin"), QStringLiteral("1234")},
                        env, t.skip))
            return t;
        // Three objects besides the eleven texts, so fourteen in all, each written by its own run
        // of pkcs11-tool.
        QList<QPair<QString, QByteArray>> objects{{QStringLiteral("carddata_glob_os_version"), "\x01\x02"},
                                                  {QStringLiteral("CARD_DATA"), "card"},
                                                  {QStringLiteral("PHOTO_FILE"), t.photo}};
        for (int i = 0; i < 11; ++i)
            objects.append({QString::fromLatin1(kEidLabels[i]), t.values[i].toUtf8()});
        for (const auto &[label, value] : objects) {
            // The same file serves for each value; it is truncated so that the 3004-byte photo
            // leaves no tail behind the short texts that follow.
            const QString file = dir.filePath(QStringLiteral("value.bin"));
            QFile f(file);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(value);
            f.close();
            // The token is named by its label because SoftHSM2 gives a token another slot number
            // once it is initialised.
            if (!EidRunTool(tool,
                            {QStringLiteral("--module"), t.module, QStringLiteral("--token-label"),
                             QStringLiteral("eid"), QStringLiteral("--login"), QStringLiteral("--pin"),
                             QStringLiteral("1234"), QStringLiteral("--write-object"), file,
                             QStringLiteral("--type"), QStringLiteral("data"), QStringLiteral("--label"),
                             label},
                            env, t.skip))
                return t;
        }
        return t;
    }();
    return token;
}
} // namespace

// The eleven texts as written on the token (accents intact), the photo in a
// private folder under TEMP. SoftHSM2 also lists a free token that cannot be
// opened: it does not spoil the card read before it.
TEST_F(EidCard, SoftHsmCardGivesTheElevenFieldsAndThePhoto)
{
    const EidSoftHsmToken &t = EidToken();
    if (!t.skip.isEmpty())
        GTEST_SKIP() << t.skip.toStdString();
    // Set before the first export call, since SoftHSM2 reads its configuration when it is
    // initialised.
    qputenv("SOFTHSM2_CONF", t.conf.toLocal8Bit());
    UseModule(t.module);
    EXPECT_TRUE(Check("IsSoftwareEIDInstalle"));
    EXPECT_TRUE(Check("IsLecteurEIDConnecte"));
    EXPECT_TRUE(Check("IsCarteEIDInseree"));

    const EidOutcome o = Read(true);
    EXPECT_EQ(o.code, 0);
    const QString photo = EidPhotoPath(Temp());
    EXPECT_EQ(o.fields, QStringList(t.values) << photo);
    EXPECT_EQ(EidReadFile(photo), t.photo);
    struct stat st;
    ASSERT_EQ(stat(photo.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(QFileInfo(photo).path().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // Hidden files are listed too, so a temporary file left over from writing the photo would
    // show.
    EXPECT_EQ(QDir(QFileInfo(photo).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("eid-photo.jpg")});

    // The trace tells codes and steps, never a card's text.
    const QByteArray trace = TakeTrace();
    EXPECT_TRUE(trace.contains("error 0x000000E1 C_OpenSession")) << trace.constData();
    // The values include the gender "F", so here no trace line may hold a capital F, not even in
    // the name of a step such as C_Finalize.
    for (const QString &v : t.values)
        EXPECT_FALSE(trace.contains(v.toUtf8())) << v.toStdString();
}

// TEMP, then TMP when TEMP is blank, then HOME; without the photo flag the
// twelfth variable is emptied and no file is written.
TEST_F(EidCard, SoftHsmPhotoFolderOrderAndPhotoFlagOff)
{
    const EidSoftHsmToken &t = EidToken();
    if (!t.skip.isEmpty())
        GTEST_SKIP() << t.skip.toStdString();
    qputenv("SOFTHSM2_CONF", t.conf.toLocal8Bit());
    UseModule(t.module);
    struct Case
    {
        const char *temp;
        const char *tmp;
        const char *home;
        bool photo;
        const char *expectedBase; // "" when no photo
    };
    // The blank TEMP of the second case is a value of spaces, which must count as no folder. The
    // last case asks for no photo, so none of its three folders may receive one.
    const Case cases[] = {
        {"a", "b", "c", true, "a"},
        {"   ", "b", "c", true, "b"},
        {"", "", "c", true, "c"},
        {"d", "e", "f", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expectedBase);
        // Turns a table entry into a variable's value: a name becomes a folder made under m_dir,
        // given by its absolute path; spaces are passed on as they are; an empty entry leaves the
        // variable set but empty.
        auto place = [&](const char *v) {
            return *v && QByteArray(v).trimmed().isEmpty() ? QByteArray(v)
                   : *v                                    ? Dir(QString::fromLatin1(v)).toLocal8Bit()
                                                           : QByteArray();
        };
        qputenv("TEMP", place(c.temp));
        qputenv("TMP", place(c.tmp));
        qputenv("HOME", place(c.home));
        // Photos of earlier cases are removed, because the check at the end of the loop expects a
        // photo in one folder at most.
        for (const char *base : {"a", "b", "c", "d", "e", "f"})
            QFile::remove(EidPhotoPath(m_dir.filePath(QString::fromLatin1(base))));
        const EidOutcome o = Read(c.photo);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.fields.mid(0, 11), t.values);
        const QString expected =
            *c.expectedBase ? EidPhotoPath(m_dir.filePath(QString::fromLatin1(c.expectedBase))) : QString();
        EXPECT_EQ(o.fields.value(11), expected);
        if (!expected.isEmpty())
            EXPECT_EQ(EidReadFile(expected), t.photo);
        for (const char *other : {"a", "b", "c", "d", "e", "f"})
            if (QLatin1String(other) != QLatin1String(c.expectedBase))
                EXPECT_FALSE(QFileInfo::exists(EidPhotoPath(m_dir.filePath(QString::fromLatin1(other)))))
                    << other;
    }
}

// No module, or a library that is no PKCS#11 module, or one whose function
// list fails: the checks answer false, the reading 5 with the variables kept.
TEST_F(EidCard, MissingModuleGivesFalseAndFive)
{
    // The library under test serves as a file that loads properly but does not export
    // C_GetFunctionList.
    const QString notPkcs11 = m_lib->fileName();
    // Four ways to have no usable module: an absolute path that does not exist, a bare name the
    // loader cannot find, a library of another kind, and the scripted module with its function
    // list failing.
    for (const QString &module :
         {m_dir.filePath(QStringLiteral("absent/libnone.so")), QStringLiteral("libnone-quio.so"), notPkcs11,
          QStringLiteral(FAKEP11_PATH)}) {
        SCOPED_TRACE(module.toStdString());
        if (module == QLatin1String(FAKEP11_PATH))
            UseFake({EidSlot(1, EidCardObjects(QStringLiteral("A"), QStringLiteral("B")))},
                    {{QStringLiteral("C_GetFunctionList"), 0x30}});
        else
            UseModule(module);
        EXPECT_FALSE(Check("IsSoftwareEIDInstalle"));
        EXPECT_FALSE(Check("IsLecteurEIDConnecte"));
        EXPECT_FALSE(Check("IsCarteEIDInseree"));
        const EidOutcome o = Read(true);
        EXPECT_EQ(o.code, 5);
        EXPECT_EQ(o.fields, QStringList(12, kEidUnchanged));
        // With the first three modules no log is written, and the "<absent>" entry does not match
        // the filter either.
        EXPECT_TRUE(TakeCalls().filter(QStringLiteral("C_Initialize")).isEmpty());
    }
}

// A reader without a card is connected but holds no card, and the reading
// changes nothing; without any reader nothing is connected.
TEST_F(EidCard, ReaderWithoutCard)
{
    UseFake({EidEmptySlot(3)});
    EXPECT_TRUE(Check("IsSoftwareEIDInstalle"));
    EXPECT_TRUE(Check("IsLecteurEIDConnecte"));
    EXPECT_FALSE(Check("IsCarteEIDInseree"));
    // Drops what the three checks traced, so that the message looked for below can only come from
    // the reading.
    TakeTrace();
    const EidOutcome o = Read(true);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.fields, QStringList(12, kEidUnchanged));
    EXPECT_TRUE(TakeTrace().contains("no slots found"));
    EXPECT_EQ(TakeCalls().last(), QStringLiteral("C_Finalize"));

    UseFake({});
    EXPECT_FALSE(Check("IsLecteurEIDConnecte"));
    EXPECT_FALSE(Check("IsCarteEIDInseree"));
    // One card among the readers is enough, even when an empty reader is listed before it.
    UseFake({EidEmptySlot(3), EidSlot(4, EidCardObjects(QStringLiteral("A"), QStringLiteral("B")))});
    EXPECT_TRUE(Check("IsCarteEIDInseree"));
}

// Two readers with a card each: both are opened and closed, the second card's
// texts and photo are returned; a reader that cannot be opened does not undo
// a card read before or after it.
TEST_F(EidCard, LastCardWins)
{
    const QByteArray first = EidPhotoBytes(1), second = EidPhotoBytes(2);
    UseFake({EidSlot(7, EidCardObjects(QStringLiteral("Premier"), QStringLiteral("Ath"), first)),
             EidSlot(9, EidCardObjects(QStringLiteral("Second"), QStringLiteral("Érezée"), second))});
    EidOutcome o = Read(true);
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.fields,
              EidFieldsOf(QStringLiteral("Second"), QStringLiteral("Érezée"), EidPhotoPath(Temp())));
    // Both cards use the same photo path, so the second photo must have replaced the first.
    EXPECT_EQ(EidReadFile(EidPhotoPath(Temp())), second);
    const QStringList calls = TakeCalls();
    EXPECT_EQ(calls.filter(QStringLiteral("C_OpenSession")),
              QStringList({QStringLiteral("C_OpenSession 7"), QStringLiteral("C_OpenSession 9")}));
    EXPECT_EQ(calls.filter(QStringLiteral("C_CloseSession")).size(), 2);
    EXPECT_EQ(calls.last(), QStringLiteral("C_Finalize"));

    // With reader 7 failing, the texts of "Second" remain; with 9 failing, those of "Premier". The
    // code is 0 both times because a card was read; in the error table, where the only reader
    // fails, its code comes back.
    for (const int failing : {7, 9}) {
        SCOPED_TRACE(failing);
        UseFake({EidSlot(7, EidCardObjects(QStringLiteral("Premier"), QStringLiteral("Ath"))),
                 EidSlot(9, EidCardObjects(QStringLiteral("Second"), QStringLiteral("Érezée")))},
                {{QStringLiteral("C_OpenSession@%1").arg(failing), 0xE1}});
        o = Read(false);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(o.fields, failing == 9
                                ? EidFieldsOf(QStringLiteral("Premier"), QStringLiteral("Ath"), QString())
                                : EidFieldsOf(QStringLiteral("Second"), QStringLiteral("Érezée"), QString()));
        // Just the session that was opened is closed; the failed opening gives nothing to close.
        EXPECT_EQ(TakeCalls().filter(QStringLiteral("C_CloseSession")).size(), 1);
    }
}

// A value injected at one step comes back as the return code or as the
// field's error text; the module is finalised whenever it was initialised.
TEST_F(EidCard, ErrorCodesArePassedThrough)
{
    struct Case
    {
        const char *step;
        int value;
        int code;
        int field;        // -1: no field differs; -2: nothing read
        const char *text; // that field's text
        int sessions;     // opened, and so closed
    };
    // A step is named alone, with @ and a slot number, or with a colon and an object's label.
    // Failing on CARD_DATA returns the code but keeps the texts. Failing on one text returns 0 and
    // puts the error in that field: 0xB3 on gender gives "error 0x000000B3 Beidsdk_GetObjectValue"
    // in field 6. A failing photo just empties field 11.
    const Case cases[] = {
        {"C_Initialize", 0x6, 0x6, -1, "", 0},
        {"C_GetSlotList", 0x30, 0x30, -2, "", 0}, // -2: nothing read at all
        {"C_OpenSession@5", 0xB3, 0xB3, -2, "", 0},
        {"C_FindObjectsInit:CARD_DATA", 0x30, 0x30, -1, "", 1},
        {"C_FindObjectsFinal:CARD_DATA", 0xB3, 0xB3, -1, "", 1},
        {"C_FindObjectsInit:carddata_glob_os_version", 0x30, 0, -1, "", 1},
        {"C_GetAttributeValue:gender", 0xB3, 0, 6, "error 0x000000B3 Beidsdk_GetObjectValue", 1},
        {"C_FindObjects:surname", 0x30, 0, 0, "error 0x00000030 Beidsdk_GetObjectValue", 1},
        {"C_FindObjectsFinal:address_municipality", 0x1A0, 0, 9, "error 0x000001A0 Beidsdk_GetObjectValue",
         1},
        {"C_GetAttributeValue:PHOTO_FILE", 0x30, 0, 11, "", 1},
        {"C_CloseSession", 0x82, 0x82, -1, "", 1},
        {"C_Finalize", 0x6, 0x6, -1, "", 1},
    };
    const QByteArray photo = EidPhotoBytes(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        UseFake({EidSlot(5, EidCardObjects(QStringLiteral("Dupont"), QStringLiteral("Éghezée"), photo))},
                {{QString::fromLatin1(c.step), c.value}});
        const EidOutcome o = Read(true);
        EXPECT_EQ(o.code, c.code);
        QStringList expected =
            EidFieldsOf(QStringLiteral("Dupont"), QStringLiteral("Éghezée"), EidPhotoPath(Temp()));
        // C_Initialize has -1 in the table although nothing is read after it, so it is recognised
        // by name.
        if (c.field == -2 || QByteArray(c.step) == "C_Initialize")
            expected = QStringList(12, kEidUnchanged);
        else if (c.field >= 0)
            expected[c.field] = QString::fromLatin1(c.text);
        EXPECT_EQ(o.fields, expected);
        const QStringList calls = TakeCalls();
        // A module that refused to initialise must not be finalised; after any other failure
        // C_Finalize has to be the last call.
        if (QByteArray(c.step) == "C_Initialize")
            EXPECT_FALSE(calls.contains(QStringLiteral("C_Finalize")));
        else
            EXPECT_EQ(calls.last(), QStringLiteral("C_Finalize"));
        EXPECT_EQ(calls.filter(QStringLiteral("C_CloseSession")).size(), c.sessions);
        EXPECT_FALSE(TakeTrace().contains("Dupont"));
    }
}

// The photo is replaced at each reading, in a folder brought back to 0700;
// a folder that is not ours (here a link) is refused: code 1, nothing written.
TEST_F(EidCard, PhotoIsReplacedAndItsFolderKeptPrivate)
{
    const QString folder = QFileInfo(EidPhotoPath(Temp())).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Starts with a folder open to others, so the 0700 found after the readings must have been set
    // by the library.
    ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0755), 0);
    // Both photos have the same length, so only the comparison of their bytes shows that the
    // second reading replaced the first.
    for (const int seed : {11, 12}) {
        UseFake({EidSlot(1, EidCardObjects(QStringLiteral("A"), QStringLiteral("B"), EidPhotoBytes(seed)))});
        const EidOutcome o = Read(true);
        EXPECT_EQ(o.code, 0);
        EXPECT_EQ(EidReadFile(EidPhotoPath(Temp())), EidPhotoBytes(seed));
    }
    struct stat st;
    ASSERT_EQ(stat(folder.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    const QString elsewhere = Dir(QStringLiteral("shared"));
    const QString linked = Dir(QStringLiteral("linked"));
    qputenv("TEMP", linked.toLocal8Bit());
    // The link sits exactly where the photo folder would be. Its target belongs to the same user,
    // so the refusal must come from its being a link.
    ASSERT_TRUE(QFile::link(elsewhere, QFileInfo(EidPhotoPath(linked)).path()));
    // The script of the last loop round still applies and its card has a photo, so only the folder
    // can cause code 1.
    const EidOutcome o = Read(true);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
