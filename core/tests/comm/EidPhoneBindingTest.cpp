/*
 * Drives the identity card and smartphone wrappers against two libraries: a fake one whose answers
 * come from environment variables, and the real one fed by a scripted card module. The fixture
 * points the settings, the module script and the temporary folder into one private directory
 * before a test loads the library. A test then loads a handle, calls the wrappers on it, compares
 * the results with what it scripted and unloads the handle. Card records start out filled with old
 * values, so a field left alone and a field overwritten with nothing can be told apart.
 */
#include "core/tests/comm/FakeComm.h"

#include "core/base/Messages.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <unistd.h>

namespace {
// Flattens the record so that one comparison covers all twelve fields. The order is also that of
// the pieces in the '|' separated reply scripted below, with the photo path last.
QStringList EidRecordFields(const TInfoCarteIdentite &i)
{
    return {i.Nom,  i.Prenoms,   i.Nationalite, i.NumeroNational, i.LieuNaissance, i.DateNaissance,
            i.Sexe, i.RueNumero, i.CodePostal,  i.Commune,        i.FinValidite,   i.FichierPhoto};
}

// Old content for the record. A failed read must leave these three values in place, while a
// successful read must replace them even where the card has nothing to give.
TInfoCarteIdentite EidEarlierRecord()
{
    TInfoCarteIdentite i;
    i.Nom = QStringLiteral("Ancien");
    i.Commune = QStringLiteral("Ancienne");
    i.FichierPhoto = QStringLiteral("/ancienne/photo.jpg");
    return i;
}

// The real library's settings and the scripted PKCS#11 module, the
// environment restored afterwards.
class EidPhoneBinding : public ::testing::Test
{
protected:
    EidPhoneBinding()
    {
        // The previous values are taken before they are overwritten below. The flag is needed
        // because qgetenv returns an empty array both for an empty variable and for an unset one.
        for (const char *name : {"QUIO_COMM_SETTINGS", "QUIO_FAKEP11_SCRIPT", "TEMP"})
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("QUIO_COMM_SETTINGS", m_dir.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
        qputenv("QUIO_FAKEP11_SCRIPT", m_dir.filePath(QStringLiteral("p11.json")).toLocal8Bit());
        // The card's photo is expected below this folder, so it disappears together with the
        // temporary directory.
        qputenv("TEMP", m_dir.path().toLocal8Bit());
    }
    ~EidPhoneBinding() override
    {
        // A variable that did not exist is removed again rather than left behind empty.
        for (const auto &[name, value, wasSet] : m_saved)
            wasSet ? qputenv(name, value) : qunsetenv(name);
    }

    void Cards(const QString &module, const QJsonArray &readers)
    {
        // The unnamed QSettings object is destroyed at the end of the statement and writes the
        // file at that moment, so the library can read it on its next call.
        QSettings(m_dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat)
            .setValue(QStringLiteral("Eid/Module"), module);
        QFile f(m_dir.filePath(QStringLiteral("p11.json")));
        // A failed assertion returns from this helper only; the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("slots"), readers}}).toJson());
    }

    FakeCommFolder fake;
    QTemporaryDir m_dir;
    QList<std::tuple<const char *, QByteArray, bool>> m_saved;
};

// One reader holding a card with a surname, first names, a municipality and a photo. The other
// identity fields are absent, which is why the real library's record is expected to be empty
// there.
QJsonObject EidCardSlot(int id, const QString &surname)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("card"),
                        QJsonObject{{QStringLiteral("CARD_DATA"), QStringLiteral("x")},
                                    {QStringLiteral("surname"), surname},
                                    {QStringLiteral("firstnames"), QStringLiteral("Zoé")},
                                    {QStringLiteral("address_municipality"), QStringLiteral("Évere")},
                                    {QStringLiteral("PHOTO_FILE"),
                                     QJsonObject{{QStringLiteral("base64"), QStringLiteral("/9j/4AA=")}}}}}};
}
} // namespace

// The stand-in: the checks' answers, the status and exactly the fields the
// library wrote reach the caller; the photo flag reaches the library.
TEST_F(EidPhoneBinding, StandInAnswersReachTheRecord)
{
    fake.Use();
    ScriptedMessageResponder noBox;
    QLibrary *handle = LoadCommLibrary();
    ASSERT_NE(handle, nullptr);
    fake.Script("IsSoftwareEIDInstalle", 1);
    fake.Script("IsLecteurEIDConnecte", 1);
    fake.Script("IsCarteEIDInseree", 0);
    EXPECT_TRUE(IsEidSoftwareInstalledViaComm(handle));
    EXPECT_TRUE(IsEidReaderConnectedViaComm(handle));
    EXPECT_FALSE(IsEidCardInsertedViaComm(handle));

    TInfoCarteIdentite info = EidEarlierRecord();
    // The reply ends with '|', so it splits into twelve pieces of which the last is empty: the old
    // photo path has to give way to an empty string.
    fake.Script("GetInformationCarteEID", 0,
                QStringLiteral(
                    "Nom|Prénoms|Belge|85073003328|Liège|30.07.1985|M|Rue 1|4000|Écaussinnes|01.01.2030|"));
    EXPECT_EQ(GetEidCardInfoViaComm(handle, info, false), 0);
    EXPECT_EQ(
        EidRecordFields(info),
        QStringList({QStringLiteral("Nom"), QStringLiteral("Prénoms"), QStringLiteral("Belge"),
                     QStringLiteral("85073003328"), QStringLiteral("Liège"), QStringLiteral("30.07.1985"),
                     QStringLiteral("M"), QStringLiteral("Rue 1"), QStringLiteral("4000"),
                     QStringLiteral("Écaussinnes"), QStringLiteral("01.01.2030"), QString()}));
    info = EidEarlierRecord();
    // Scripting without a reply also clears the previous reply. The status must come back
    // unchanged and the old record must survive.
    fake.Script("GetInformationCarteEID", 0xE1);
    EXPECT_EQ(GetEidCardInfoViaComm(handle, info, true), 0xE1);
    EXPECT_EQ(EidRecordFields(info), EidRecordFields(EidEarlierRecord()));
    QStringList flags;
    for (const FakeCall &c : fake.TakeCalls())
        if (c.call == QLatin1String("GetInformationCarteEID"))
            flags.append(c.args.join(QLatin1Char(',')));
    EXPECT_EQ(flags, QStringList({QStringLiteral("0"), QStringLiteral("1")}));
    UnloadCommLibrary(handle);
}

// The real library beside the program on the scripted module: two cards, the
// last one read; a missing module: 5 and the record kept.
TEST_F(EidPhoneBinding, RealLibraryReadsTheLastCard)
{
    ScriptedMessageResponder noBox;
    QLibrary *handle = LoadCommLibrary();
    ASSERT_NE(handle, nullptr);
    // Both cards differ only in surname, so "Second" in the record shows which reader was used.
    Cards(QStringLiteral(FAKEP11_PATH),
          {EidCardSlot(1, QStringLiteral("Premier")), EidCardSlot(2, QStringLiteral("Second"))});
    EXPECT_TRUE(IsEidSoftwareInstalledViaComm(handle));
    EXPECT_TRUE(IsEidReaderConnectedViaComm(handle));
    EXPECT_TRUE(IsEidCardInsertedViaComm(handle));
    TInfoCarteIdentite info = EidEarlierRecord();
    EXPECT_EQ(GetEidCardInfoViaComm(handle, info, true), 0);
    // The library's folder name carries the effective user id, and it lies below TEMP, which the
    // fixture redirected.
    const QString photo = m_dir.filePath(QStringLiteral("quio-eid-%1/eid-photo.jpg").arg(geteuid()));
    EXPECT_EQ(EidRecordFields(info), QStringList({QStringLiteral("Second"), QStringLiteral("Zoé"), QString(),
                                                  QString(), QString(), QString(), QString(), QString(),
                                                  QString(), QStringLiteral("Évere"), QString(), photo}));
    QFile f(photo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray::fromBase64("/9j/4AA="));

    // The handle stays loaded while the settings change underneath it, so this part relies on the
    // library looking up the module again on later calls.
    Cards(m_dir.filePath(QStringLiteral("absent.so")), {});
    EXPECT_FALSE(IsEidSoftwareInstalledViaComm(handle));
    EXPECT_FALSE(IsEidReaderConnectedViaComm(handle));
    EXPECT_FALSE(IsEidCardInsertedViaComm(handle));
    info = EidEarlierRecord();
    EXPECT_EQ(GetEidCardInfoViaComm(handle, info, true), 5);
    EXPECT_EQ(EidRecordFields(info), EidRecordFields(EidEarlierRecord()));
    UnloadCommLibrary(handle);
}

// The phone wrappers on the real library with no phone connected: no
// device, no file, and the picture folder made but left empty.
TEST_F(EidPhoneBinding, RealLibraryWithoutAPhone)
{
    ScriptedMessageResponder noBox;
    QLibrary *handle = LoadCommLibrary();
    ASSERT_NE(handle, nullptr);
    const QString phone = QStringLiteral("EA630");
    EXPECT_FALSE(IsSmartphoneConnected(handle, phone));
    EXPECT_FALSE(SmartphoneFileExists(handle, phone, QStringLiteral("scan.xml")));
    EXPECT_FALSE(SmartphoneFileExists2(handle, phone, QStringLiteral("scan.xml")));
    const QString local = m_dir.filePath(QStringLiteral("scan.xml"));
    // These copies and deletions return nothing, so their effect is judged afterwards from the
    // local disk.
    CopySmartphoneFileToPC(handle, phone, QStringLiteral("scan.xml"), local);
    CopySmartphoneFileToPC2(handle, phone, QStringLiteral("scan.xml"), local);
    CopyPCFileToSmartphone(handle, phone, m_dir.filePath(QStringLiteral("comm.ini")),
                           QStringLiteral("KestraScan"));
    DeleteSmartphoneFile(handle, phone, QStringLiteral("scan.xml"));
    DeleteSmartphoneFile2(handle, phone, QStringLiteral("scan.xml"));
    DeleteSmartphoneFilesByFolderViaComm(handle, phone, QStringLiteral("Repas"), QStringLiteral("scan.xml"));
    // Neither level of this path exists yet; the image copy has to create both.
    const QString pictures = m_dir.filePath(QStringLiteral("photos/6A"));
    CopySmartphoneImagesToPC(handle, phone, QStringLiteral("Photos"), pictures);
    EXPECT_FALSE(QFile::exists(local));
    // Existence is checked separately because QDir also counts a missing folder as empty.
    EXPECT_TRUE(QDir(pictures).exists());
    EXPECT_TRUE(QDir(pictures).isEmpty());
    UnloadCommLibrary(handle);
}
