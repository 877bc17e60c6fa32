#include <gtest/gtest.h>

#include "DllCommunication/abi/QuioCommunicationAbi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

// The phone exports on the system's devices (libmtp): with no phone
// connected every search is empty and nothing is written, except the local
// folder that the picture copy makes first.
TEST(SmartphoneExports, WithoutAPhoneEverythingIsEmpty)
{
    QLibrary lib(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUIO_COMM_FILE_NAME)));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    const auto getId = reinterpret_cast<QuioComm_GetSmartphoneDeviceID>(lib.resolve("GetSmartphoneDeviceID"));
    const auto version = reinterpret_cast<QuioComm_GetDllVersion>(lib.resolve("GetDllVersion"));
    const auto release = reinterpret_cast<QuioComm_QuioCommFreeString>(lib.resolve("QuioCommFreeString"));
    ASSERT_TRUE(getId && version && release);

    char16_t *id = nullptr;
    version(&id); // an earlier value of the caller's variable
    getId(&id, u"EA630");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(QString::fromUtf16(id), QString());
    release(id);

    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("scan.xml"));
    const QString pictures = dir.filePath(QStringLiteral("photos/classe"));
    const std::u16string localPath = local.toStdU16String();
    const std::u16string picturesPath = pictures.toStdU16String();
    for (const char *name : {"IsSmartphoneFichierExiste", "IsSmartphoneFichierExiste2"}) {
        const auto exists = reinterpret_cast<QuioComm_IsSmartphoneFichierExiste>(lib.resolve(name));
        ASSERT_NE(exists, nullptr) << name;
        EXPECT_EQ(exists(u"usb:1:2", u"scan.xml"), 0) << name;
        EXPECT_EQ(exists(nullptr, nullptr), 0) << name;
    }
    for (const char *name : {"CopieFichierSmartphoneDansPC", "CopieFichierSmartphoneDansPC2"}) {
        const auto copy = reinterpret_cast<QuioComm_CopieFichierSmartphoneDansPC>(lib.resolve(name));
        ASSERT_NE(copy, nullptr) << name;
        copy(u"usb:1:2", u"scan.xml", localPath.c_str());
    }
    reinterpret_cast<QuioComm_CopieFichierPCDansSmartphone>(lib.resolve("CopieFichierPCDansSmartphone"))(
        u"usb:1:2", localPath.c_str(), u"KestraScan");
    reinterpret_cast<QuioComm_SupprimeFichierSmartphone>(lib.resolve("SupprimeFichierSmartphone"))(u"usb:1:2",
                                                                                                   u"a");
    reinterpret_cast<QuioComm_SupprimeFichierSmartphone2>(lib.resolve("SupprimeFichierSmartphone2"))(
        u"usb:1:2", u"a");
    reinterpret_cast<QuioComm_SupprimeFichierSmartphoneByFolderInKestraScan>(
        lib.resolve("SupprimeFichierSmartphoneByFolderInKestraScan"))(u"usb:1:2", u"Repas", u"a");
    reinterpret_cast<QuioComm_CopieImagesSmartphoneDansPC>(lib.resolve("CopieImagesSmartphoneDansPC"))(
        u"usb:1:2", u"Photos", picturesPath.c_str());
    EXPECT_FALSE(QFile::exists(local));
    EXPECT_TRUE(QDir(pictures).exists());
    EXPECT_TRUE(QDir(pictures).isEmpty());
}
