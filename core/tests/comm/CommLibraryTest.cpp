/*
 * Checks the wrappers through which the program calls libQuioCommunication.so, in three settings:
 * no library at all, the real one beside the program, and a fake one that gives scripted answers
 * and records its calls. LoadCommLibrary hands out a handle, the wrappers take it as first
 * argument, and UnloadCommLibrary gives it back. The version functions take no handle because they
 * load and unload the library themselves. GlobalVar.InfoCommunication remembers the version found
 * and is shared by all the tests, so a test that depends on it has to reset it.
 */
#include "core/tests/comm/FakeComm.h"

#include "DllCommunication/abi/QuioCommunicationAbi.h"

#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"

#include <QSettings>

#include <functional>

namespace {
const QString kMissing = QStringLiteral("Le fichier libQuioCommunication.so est manquant.");
// The mail and FTPS wrappers return this sentence as their reply when there is no handle. It is
// not shown in a box, which is why the silent responder stays empty while they are called.
const QString kNotLoaded = QStringLiteral("La DLL QuioCommunication n'est pas chargée en mémoire");

// Pairs can be compared as a whole list, so one check covers the number of boxes, their order,
// their kinds and their texts.
QList<QPair<MessageKind, QString>> KindsAndTexts(const QList<MessageRequest> &shown)
{
    QList<QPair<MessageKind, QString>> out;
    for (const MessageRequest &m : shown)
        out.append({m.kind, m.text});
    return out;
}

// Every wrapper, called with a handle, answering what it returned as text so
// that one table holds them all. Fields that the wrapper must leave alone are
// set beforehand and shown too.
struct WrapperCase
{
    // Besides labelling failures, the name is looked up in kWrappersWithExport, so the two
    // spellings must agree. A wrapper not listed there is expected to give whenNotCalled even with
    // a valid handle.
    const char *name;
    // Must accept a null handle, since the test without a library passes one to every entry.
    std::function<QString(QLibrary *)> call;
    QString whenNotCalled;
};

QString B(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

std::vector<WrapperCase> AllWrappers()
{
    // Put into output arguments before the call. A wrapper that cleared or filled its reply
    // without reaching the library would change the text: "false/inchangé" means it returned false
    // and left the reply alone.
    const QString untouched = QStringLiteral("inchangé");
    // Stands for the result of wrappers that return nothing. For those the table shows only that
    // the call came back, and the responder that no box appeared. The lambdas copy both strings
    // because they are called after this function has returned.
    const QString none = QStringLiteral("rien");
    return {
        {"SendMailViaComm",
         [](QLibrary *h) -> QString { return SendMailViaComm(h, TSmtpParam{}, {}, {}, {}, {}, {}, {}, {}, {}); }, kNotLoaded},
        {"SendSmsSpryngViaComm",
         [=](QLibrary *h) -> QString {
             QString reply = untouched;
             return B(SendSmsSpryngViaComm(h, {}, {}, {}, {}, reply)) + QLatin1Char('/') + reply;
         },
         QStringLiteral("false/inchangé")},
        {"GetSmsReceiptsSpryngViaComm",
         [=](QLibrary *h) -> QString {
             QString reply = untouched;
             return B(GetSmsReceiptsSpryngViaComm(h, {}, {}, {}, TDateTime(), reply)) + QLatin1Char('/') + reply;
         },
         QStringLiteral("false/inchangé")},
        {"CreateSpryngSubAccountViaComm",
         [=](QLibrary *h) -> QString {
             QString reply = untouched;
             return B(CreateSpryngSubAccountViaComm(h, {}, reply)) + QLatin1Char('/') + reply;
         },
         QStringLiteral("false/inchangé")},
        {"ConvertRtfToHtml", [](QLibrary *h) -> QString { return ConvertRtfToHtml(h, QStringLiteral("{\\rtf1 a}")); },
         QString()},
        {"IsEidSoftwareInstalledViaComm", [](QLibrary *h) -> QString { return B(IsEidSoftwareInstalledViaComm(h)); },
         QStringLiteral("false")},
        {"IsEidReaderConnectedViaComm", [](QLibrary *h) -> QString { return B(IsEidReaderConnectedViaComm(h)); },
         QStringLiteral("false")},
        {"IsEidCardInsertedViaComm", [](QLibrary *h) -> QString { return B(IsEidCardInsertedViaComm(h)); },
         QStringLiteral("false")},
        {"GetEidCardInfoViaComm",
         [=](QLibrary *h) -> QString {
             // Two fields are marked beforehand, so the expected "-1/inchangé/inchangé" covers the
             // status and shows that neither the name nor the photo file was touched.
             TInfoCarteIdentite info;
             info.Nom = untouched;
             info.FichierPhoto = untouched;
             const int status = GetEidCardInfoViaComm(h, info, true);
             return QString::number(status) + QLatin1Char('/') + info.Nom + QLatin1Char('/') + info.FichierPhoto;
         },
         QStringLiteral("-1/inchangé/inchangé")},
        {"IsSmartphoneConnected", [](QLibrary *h) -> QString { return B(IsSmartphoneConnected(h, QStringLiteral("Tab"))); },
         QStringLiteral("false")},
        {"SmartphoneFileExists",
         [](QLibrary *h) -> QString { return B(SmartphoneFileExists(h, QStringLiteral("Tab"), QStringLiteral("a"))); },
         QStringLiteral("false")},
        {"SmartphoneFileExists2",
         [](QLibrary *h) -> QString { return B(SmartphoneFileExists2(h, QStringLiteral("Tab"), QStringLiteral("a"))); },
         QStringLiteral("false")},
        {"CopySmartphoneFileToPC", [=](QLibrary *h) -> QString { CopySmartphoneFileToPC(h, {}, {}, {}); return none; }, none},
        {"CopySmartphoneFileToPC2", [=](QLibrary *h) -> QString { CopySmartphoneFileToPC2(h, {}, {}, {}); return none; },
         none},
        {"CopySmartphoneImagesToPC", [=](QLibrary *h) -> QString { CopySmartphoneImagesToPC(h, {}, {}, {}); return none; },
         none},
        {"CopyPCFileToSmartphone", [=](QLibrary *h) -> QString { CopyPCFileToSmartphone(h, {}, {}, {}); return none; }, none},
        {"DeleteSmartphoneFile", [=](QLibrary *h) -> QString { DeleteSmartphoneFile(h, {}, {}); return none; }, none},
        {"DeleteSmartphoneFile2", [=](QLibrary *h) -> QString { DeleteSmartphoneFile2(h, {}, {}); return none; }, none},
        {"DeleteSmartphoneFilesByFolderViaComm",
         [=](QLibrary *h) -> QString { DeleteSmartphoneFilesByFolderViaComm(h, {}, {}, {}); return none; }, none},
        {"FtpsPutFileViaComm", [](QLibrary *h) -> QString { return FtpsPutFileViaComm(h, {}, {}, {}, {}, {}, {}, 21); },
         kNotLoaded},
        {"ConvertAnsiFileToUtf8ViaComm", [](QLibrary *h) -> QString { return B(ConvertAnsiFileToUtf8ViaComm(h, {}, {})); },
         QStringLiteral("false")},
        {"CreateZipFileViaComm", [](QLibrary *h) -> QString { return B(CreateZipFileViaComm(h, {}, {})); },
         QStringLiteral("false")},
        {"IsNissModuloCorrectViaComm",
         [](QLibrary *h) -> QString { return B(IsNissModuloCorrectViaComm(h, QStringLiteral("85000001128"))); },
         QStringLiteral("false")},
    };
}

// Wrappers whose export the real library has: each family's own tests call
// them on it; the others must answer as without the export.
const QStringList kWrappersWithExport = {
    QStringLiteral("IsNissModuloCorrectViaComm"),
    // Mail, FTPS and conversions
    QStringLiteral("SendMailViaComm"), QStringLiteral("FtpsPutFileViaComm"), QStringLiteral("ConvertRtfToHtml"),
    QStringLiteral("ConvertAnsiFileToUtf8ViaComm"), QStringLiteral("CreateZipFileViaComm"),
    // Identity cards and phone
    QStringLiteral("IsEidSoftwareInstalledViaComm"), QStringLiteral("IsEidReaderConnectedViaComm"),
    QStringLiteral("IsEidCardInsertedViaComm"), QStringLiteral("GetEidCardInfoViaComm"),
    QStringLiteral("IsSmartphoneConnected"), QStringLiteral("SmartphoneFileExists"),
    QStringLiteral("SmartphoneFileExists2"), QStringLiteral("CopySmartphoneFileToPC"),
    QStringLiteral("CopySmartphoneFileToPC2"), QStringLiteral("CopySmartphoneImagesToPC"),
    QStringLiteral("CopyPCFileToSmartphone"), QStringLiteral("DeleteSmartphoneFile"),
    QStringLiteral("DeleteSmartphoneFile2"), QStringLiteral("DeleteSmartphoneFilesByFolderViaComm"),
    // SMS gateways, Spryng, delivery reports, meal service
    QStringLiteral("SendSmsSpryngViaComm"), QStringLiteral("GetSmsReceiptsSpryngViaComm"),
    QStringLiteral("CreateSpryngSubAccountViaComm"),
};

class CommBinding : public ::testing::Test
{
protected:
    // The first test stores a site address under this group. Left in place, it would change the
    // end of the warning that ObsoleteLibraryRule expects when no site is configured.
    ~CommBinding() override { QSettings().remove(QStringLiteral("Deploiement")); }
    // Present in every test but not in force until Use() is called, so the tests of the real
    // library can share this fixture.
    FakeCommFolder fake;
    QTemporaryDir empty;
};
} // namespace

// No library: one French box naming the file, handle 0, every wrapper's
// value for handle 0, then the obsolete warning of a feature's check.
TEST_F(CommBinding, WithoutTheLibraryEveryWrapperGivesItsHandleZeroValue)
{
    SetCommLibraryFolderForTests(empty.path());
    {
        // Scoped so that this responder is gone before the silent one takes over; the single
        // answer is for the single box expected.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_EQ(LoadCommLibrary(), nullptr);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
        EXPECT_EQ(boxes.Shown()[0].text, kMissing);
    }
    ScriptedMessageResponder noBox;
    for (const WrapperCase &w : AllWrappers())
        EXPECT_EQ(w.call(nullptr), w.whenNotCalled) << w.name;
    EXPECT_TRUE(noBox.Shown().isEmpty());

    // The address is written before the check because the warning quotes it after its colon.
    QSettings().setValue(QStringLiteral("Deploiement/SiteEditeur"), QStringLiteral("https://quio.example"));
    // Two answers for two boxes, in this order: the check first tries to load the library and
    // reports the missing file, then warns that the version is obsolete. It loads only while no
    // version is remembered, so the remembered version must be empty at this point.
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
    EXPECT_FALSE(CheckCommLibraryVersion(kCommVersionSms));
    EXPECT_EQ(GlobalVar.InfoCommunication.Version, QString());
    const QList<QPair<MessageKind, QString>> expected{
        {MessageKind::Error, kMissing},
        {MessageKind::Warning,
         QStringLiteral("Le fichier libQuioCommunication.so installé sur votre ordinateur est obsolète.") + CRLF +
             QStringLiteral("Veuillez mettre à jour QUIO via notre site internet : https://quio.example")}};
    EXPECT_EQ(KindsAndTexts(boxes.Shown()), expected);
}

// The real library lacks most exports today: a wrapper whose export is
// missing calls nothing and answers as for handle 0.
TEST_F(CommBinding, TheRealLibraryBesideTheProgramAndItsMissingExports)
{
    ScriptedMessageResponder noBox;
    QLibrary *handle = LoadCommLibrary();
    ASSERT_NE(handle, nullptr);
    // The last two digits check the first nine: 850000011 leaves 69 when divided by 97, and 97 -
    // 69 = 28. The number ending in 28 is therefore correct and the one ending in 27 is not.
    EXPECT_TRUE(IsNissModuloCorrectViaComm(handle, QStringLiteral("85000001128")));
    EXPECT_FALSE(IsNissModuloCorrectViaComm(handle, QStringLiteral("85000001127")));
    for (const WrapperCase &w : AllWrappers()) {
        if (!kWrappersWithExport.contains(QString::fromLatin1(w.name))) {
            EXPECT_EQ(w.call(handle), w.whenNotCalled) << w.name;
        }
    }
    UnloadCommLibrary(handle);

    // Filled with an old version and true, so both fields must be overwritten for the checks below
    // to pass.
    TQuioCommunicationInfo info{QStringLiteral("ancienne"), true};
    GetCommLibraryVersion(info);
    EXPECT_EQ(info.Version, QStringLiteral("1.9.7.2"));
    EXPECT_FALSE(info.IsWindowsServer);
    EXPECT_TRUE(noBox.Shown().isEmpty());
}

// A window keeping its handle while a feature loads and unloads its own: the
// library stays, set up once for each handle still held.
TEST_F(CommBinding, HandlesAreCountedLoads)
{
    ScriptedMessageResponder noBox;
    QLibrary *kept = LoadCommLibrary();
    QLibrary *feature = LoadCommLibrary();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(feature, nullptr);
    // The library's own count of set-ups still in force. The pointer is good only while the
    // library stays loaded, so it is not used after the last handle is given back.
    const auto count = reinterpret_cast<QuioComm_dxInitializeCount>(GetProcAddressSafe("dxInitializeCount", kept));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 2);
    UnloadCommLibrary(feature);
    // The remaining handle must still work after the other one has been unloaded.
    EXPECT_TRUE(IsNissModuloCorrectViaComm(kept, QStringLiteral("85000001128")));
    EXPECT_EQ(count(), 1);
    TQuioCommunicationInfo info;
    GetCommLibraryVersion(info);
    // Asking for the version took a handle of its own and gave it back, so the count returns to 1
    // and does not stay at 2.
    EXPECT_EQ(count(), 1);
    UnloadCommLibrary(kept);
    QLibrary *again = LoadCommLibrary();
    ASSERT_NE(again, nullptr);
    // Looked up again because the library was released in between. A set-up left over from the
    // earlier handles would make this 2.
    EXPECT_EQ(reinterpret_cast<QuioComm_dxInitializeCount>(GetProcAddressSafe("dxInitializeCount", again))(), 1);
    UnloadCommLibrary(again);
    EXPECT_EQ(info.Version, QStringLiteral("1.9.7.2"));
    EXPECT_FALSE(info.IsWindowsServer);
    EXPECT_TRUE(noBox.Shown().isEmpty());
}

// A library of the same name elsewhere is taken only when the folder is named.
TEST_F(CommBinding, OnlyTheProgramFolderIsSearched)
{
    ScriptedMessageResponder noBox;
    // The fake has its own version number but is not in use yet, so the answer tells which of the
    // two libraries was loaded.
    fake.Set("QUIO_FAKECOMM_VERSION", "0.0.0.9");
    TQuioCommunicationInfo info;
    GetCommLibraryVersion(info);
    EXPECT_EQ(info.Version, QStringLiteral("1.9.7.2"));
    EXPECT_TRUE(fake.TakeCalls().isEmpty());

    fake.Use();
    GetCommLibraryVersion(info);
    EXPECT_EQ(info.Version, QStringLiteral("0.0.0.9"));
    // Set-up after the load, tear-down before the unload.
    const QList<FakeCall> calls = fake.TakeCalls();
    // Asking for the version leaves no entry of its own in the record, so one load and unload
    // shows as exactly two calls.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].call, QStringLiteral("dxInitialize"));
    EXPECT_EQ(calls[1].call, QStringLiteral("dxFinalize"));
}

// Versions compare number by number; the library is asked only while no
// version is known.
TEST_F(CommBinding, ObsoleteLibraryRule)
{
    fake.Use();
    struct Case
    {
        const char *installed;
        QString minimum;
        bool accepted;
    };
    const Case cases[] = {
        {"1.10.0.0", kCommVersionSms, true},         {"1.6.0.0", kCommVersionSms, true},
        {"1.5.9.9", kCommVersionSms, false},         {"1.9.7.2", kCommVersionSmsSecondWindow, true},
        {"1.9.6.12", kCommVersionSmsSecondWindow, false}, {"1.9.1.0", kCommVersionStatisticsUpload, true},
        {"", kCommVersionSms, false},                {"1.x.0.0", kCommVersionSms, false},
    };
    for (const Case &c : cases) {
        // Forgets the version of the previous row; otherwise the first one found would answer for
        // the whole table.
        GlobalVar.InfoCommunication = TQuioCommunicationInfo();
        fake.Set("QUIO_FAKECOMM_VERSION", c.installed);
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_EQ(CheckCommLibraryVersion(c.minimum), c.accepted) << c.installed;
        EXPECT_EQ(boxes.Shown().size(), c.accepted ? 0 : 1) << c.installed;
        if (!c.accepted && !boxes.Shown().isEmpty()) {
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
            // No site configured: the sentence does not end on a dangling colon.
            EXPECT_TRUE(boxes.Shown()[0].text.endsWith(QStringLiteral("Veuillez mettre à jour QUIO."))) << c.installed;
        }
    }
    // Drops the calls recorded by the rows above, so that the count below covers only the two
    // checks that follow.
    fake.TakeCalls();
    GlobalVar.InfoCommunication = TQuioCommunicationInfo();
    fake.Set("QUIO_FAKECOMM_VERSION", "1.9.7.2");
    ScriptedMessageResponder noBox;
    EXPECT_TRUE(CheckCommLibraryVersion(kCommVersionSms));
    // Answered from the version the first check remembered. A second load would bring the record
    // to four calls.
    EXPECT_TRUE(CheckCommLibraryVersion(kCommVersionSmsSecondWindow));
    EXPECT_EQ(fake.TakeCalls().size(), 2); // one load: set-up and tear-down
}

TEST_F(CommBinding, MailArgumentsAndReplies)
{
    fake.Use();
    ScriptedMessageResponder noBox;
    QLibrary *handle = LoadCommLibrary();
    ASSERT_NE(handle, nullptr);
    // Empties the record of the set-up call, so that the first entry read below is the first mail.
    fake.TakeCalls();
    const TSmtpParam smtp{QStringLiteral("smtp.ecole.be"), 587, 1, QStringLiteral("secretariat"),
                          QStringLiteral("mdp")};
    // The arguments are the same each time, so a different reply can come only from the scripted
    // result.
    auto send = [&] {
        return SendMailViaComm(handle, smtp, QStringLiteral("Objet"), QStringLiteral("Athénée"),
                               QStringLiteral("info@ecole.be"), QStringLiteral("a@x.be;b@x.be"),
                               QStringLiteral("c@x.be"), QStringLiteral("texte"), QStringLiteral("<p>html</p>"),
                               QStringLiteral("/tmp/pj.pdf"));
    };
    struct Case
    {
        int code;
        QString error;
        QString reply;
    };
    // Code 0 gives an empty reply, which means success. On failure the library's own text is
    // passed on, and when there is none a French sentence with the code replaces it, so that a
    // failure is never mistaken for a success.
    const Case cases[] = {
        {0, QString(), QString()},
        {1, QStringLiteral("535 Authentication failed"), QStringLiteral("535 Authentication failed")},
        {1, QString(), QStringLiteral("L'envoi du mail a échoué (code 1).")},
    };
    for (const Case &c : cases) {
        fake.Script("SendMail", c.code, c.error);
        EXPECT_EQ(send(), c.reply) << c.code;
    }
    const QList<FakeCall> calls = fake.TakeCalls();
    ASSERT_EQ(calls.size(), 3);
    // The order is the one the library receives, not that of TSmtpParam: the structure has the
    // port and the 1 before the user and password, the call has them after.
    const QStringList expected{QStringLiteral("smtp.ecole.be"), QStringLiteral("secretariat"), QStringLiteral("mdp"),
                               QStringLiteral("587"),           QStringLiteral("1"),           QStringLiteral("Objet"),
                               QStringLiteral("Athénée"),       QStringLiteral("info@ecole.be"),
                               QStringLiteral("a@x.be;b@x.be"), QStringLiteral("c@x.be"),      QStringLiteral("texte"),
                               QStringLiteral("<p>html</p>"),   QStringLiteral("/tmp/pj.pdf")};
    EXPECT_EQ(calls[0].args, expected);
    UnloadCommLibrary(handle);
}

// The phone wrappers pass the device's identifier, found from its name; an
// unknown name gives an empty identifier, passed on as it is.
TEST_F(CommBinding, SmartphoneWrappersPassTheDeviceIdentifier)
{
    fake.Use();
    // A device name and its identifier, joined by an equals sign; the wrappers are given the name
    // and the library must receive dev-42.
    fake.Set("QUIO_FAKECOMM_DEVICE", "Tablette 1=dev-42");
    fake.Set("QUIO_FAKECOMM_FILES", "DCIM/a.jpg;Quio/scan.xml");
    ScriptedMessageResponder noBox;
    QLibrary *handle = LoadCommLibrary();
    ASSERT_NE(handle, nullptr);
    const QString tab = QStringLiteral("Tablette 1");
    EXPECT_TRUE(IsSmartphoneConnected(handle, tab));
    // The name is compared with its letter case, so the lower-case spelling is another, unknown
    // device.
    EXPECT_FALSE(IsSmartphoneConnected(handle, QStringLiteral("tablette 1")));
    EXPECT_TRUE(SmartphoneFileExists(handle, tab, QStringLiteral("DCIM/a.jpg")));
    EXPECT_FALSE(SmartphoneFileExists(handle, tab, QStringLiteral("DCIM/b.jpg")));
    // The file is in the fake's list, but the unknown device has no identifier to find it under.
    EXPECT_FALSE(SmartphoneFileExists2(handle, QStringLiteral("Autre"), QStringLiteral("Quio/scan.xml")));
    // The checks above were recorded too and would otherwise head the list compared below.
    fake.TakeCalls();

    CopySmartphoneFileToPC(handle, tab, QStringLiteral("s"), QStringLiteral("t"));
    CopySmartphoneFileToPC2(handle, tab, QStringLiteral("s"), QStringLiteral("t"));
    CopySmartphoneImagesToPC(handle, tab, QStringLiteral("Photos"), QStringLiteral("/tmp/p"));
    CopyPCFileToSmartphone(handle, tab, QStringLiteral("/tmp/f.xml"), QStringLiteral("Quio"));
    DeleteSmartphoneFile(handle, tab, QStringLiteral("a"));
    DeleteSmartphoneFile2(handle, QStringLiteral("Autre"), QStringLiteral("b"));
    DeleteSmartphoneFilesByFolderViaComm(handle, tab, QStringLiteral("Scan"), QStringLiteral("x.xml"));
    QStringList seen;
    for (const FakeCall &c : fake.TakeCalls())
        if (c.call != QLatin1String("GetSmartphoneDeviceID"))
            seen.append(c.call + QLatin1Char('(') + c.args.join(QLatin1Char(',')) + QLatin1Char(')'));
    // Each wrapper must reach its own export with the arguments in order. The entry "(,b)" is the
    // unknown device: its empty identifier is passed on and the call is still made.
    const QStringList expected{
        QStringLiteral("CopieFichierSmartphoneDansPC(dev-42,s,t)"),
        QStringLiteral("CopieFichierSmartphoneDansPC2(dev-42,s,t)"),
        QStringLiteral("CopieImagesSmartphoneDansPC(dev-42,Photos,/tmp/p)"),
        QStringLiteral("CopieFichierPCDansSmartphone(dev-42,/tmp/f.xml,Quio)"),
        QStringLiteral("SupprimeFichierSmartphone(dev-42,a)"),
        QStringLiteral("SupprimeFichierSmartphone2(,b)"),
        QStringLiteral("SupprimeFichierSmartphoneByFolderInKestraScan(dev-42,Scan,x.xml)"),
    };
    EXPECT_EQ(seen, expected);
    UnloadCommLibrary(handle);
}
