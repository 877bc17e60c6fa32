/*
 * Checks how a workstation picks its database alias and keeps its settings in a user key and a
 * machine key, both backed by QSettings files. The fixture deletes the two files around each test,
 * so a test sees only values it wrote itself. The later tests load those values into the shared
 * GlobalParams through TDataModule1, setting the flags beforehand so that a load which assigns
 * nothing is noticed.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/WorkstationSettings.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"

namespace {
// Sets or removes an environment variable for the scope's lifetime.
class ScopedEnv
{
public:
    // Only the pointer to the name is kept, and the destructor uses it again, so the name must
    // outlive the object; the callers pass literals.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        // Null and empty differ here: a null value removes the variable, an empty one sets it to
        // nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // m_had tells a variable that was unset from one that was set but empty, which m_old alone
        // would not make plain.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

void RemoveKeys()
{
    QFile::remove(UserRegistryKey()->fileName());
    QFile::remove(MachineRegistryKey()->fileName());
}

// Both keys start missing and are removed again afterwards.
class Workstation : public ::testing::Test
{
protected:
    Workstation() { RemoveKeys(); }
    ~Workstation() override { RemoveKeys(); }
    // It has no scripted answers and records the boxes shown, so a test can prove that there were
    // none.
    ScriptedMessageResponder noBox;
};
} // namespace

TEST(DatabaseAlias, FirstTwoParametersChooseTheAlias)
{
    // Only the first two parameters count, in either letter case. With both -DB2 and -DB4 the
    // result is QUIO4 whatever their order, so it is not simply the last one that wins. An unknown
    // number or a missing dash falls back to QUIO.
    const struct
    {
        QStringList args;
        const char *alias;
    } cases[] = {
        {{}, "QUIO"},
        {{"-db3"}, "QUIO3"},
        {{"-DB2", "-DB4"}, "QUIO4"},
        {{"-DB4", "-DB2"}, "QUIO4"},
        {{"-CU", "-DB2"}, "QUIO2"},
        {{"-CU", "-TAB", "-DB2"}, "QUIO"},
        {{"-DB5"}, "QUIO"},
        {{"DB2"}, "QUIO"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetDatabaseAlias(c.args), QString::fromLatin1(c.alias)) << c.args.join(' ').toStdString();
}

TEST_F(Workstation, ReadingAMissingKeyGivesNothingAndCreatesNothing)
{
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("QUIO_ANNEE")), 0);
    EXPECT_EQ(ReadRegistryFloat(QStringLiteral("QUIO_LAST_UPDATE")), 0.0);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("QUIO_CODE_USER")), QString());
    EXPECT_FALSE(IsOfflineMode());
    // Asked after the reads, to show that they did not create the key.
    EXPECT_FALSE(UserRegistryKeyExists());
    EXPECT_TRUE(noBox.Shown().isEmpty());
}

TEST_F(Workstation, ValuesComeBackAsWritten)
{
    ASSERT_TRUE(WriteRegistryFloat(QStringLiteral("QUIO_LAST_UPDATE"), 45123.6180555555));
    ASSERT_TRUE(WriteRegistryInteger(QStringLiteral("QUIO_ANNEE"), 2024));
    ASSERT_TRUE(WriteRegistryInteger(QStringLiteral("QUIO_NB_PERIODES"), -1));
    // Quotes, commas, semicolons and equals signs have a meaning in the settings file's text
    // format, so they must come back unharmed.
    ASSERT_TRUE(WriteRegistryString(QStringLiteral("QUIO_PERIODE_1"), QStringLiteral("8h25, \"première\"; = 1")));
    ASSERT_TRUE(WriteRegistryBool(QStringLiteral("QUIO_OFFLINE"), true));

    EXPECT_DOUBLE_EQ(ReadRegistryFloat(QStringLiteral("QUIO_LAST_UPDATE")), 45123.6180555555);
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("QUIO_ANNEE")), 2024);
    EXPECT_EQ(ReadRegistryInteger(QStringLiteral("QUIO_NB_PERIODES")), -1);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("QUIO_PERIODE_1")), QStringLiteral("8h25, \"première\"; = 1"));
    EXPECT_TRUE(IsOfflineMode());
    ASSERT_TRUE(WriteRegistryBool(QStringLiteral("QUIO_OFFLINE"), false));
    EXPECT_FALSE(IsOfflineMode());
    EXPECT_TRUE(noBox.Shown().isEmpty());
}

TEST_F(Workstation, AValueOfAnotherTypeRaisesExceptForTheOfflineFlag)
{
    WriteRegistryString(QStringLiteral("QUIO_ANNEE"), QStringLiteral("deux mille"));
    EXPECT_THROW(ReadRegistryInteger(QStringLiteral("QUIO_ANNEE")), EConvertError);
    EXPECT_THROW(ReadRegistryFloat(QStringLiteral("QUIO_ANNEE")), EConvertError);

    WriteRegistryString(QStringLiteral("QUIO_OFFLINE"), QStringLiteral("oui"));
    // Created only now, since the two conversions above must raise without showing a box. The
    // offline check instead catches the error, shows one plain box and answers false.
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_FALSE(IsOfflineMode());
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Plain);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("exception : problème d'accès à la clé OFFLINE"));
}

TEST_F(Workstation, KioskFlagNeedsARemoteSessionAndTheUserValueWins)
{
    TDataModule1 module(std::make_unique<TDatabase>(QStringLiteral("dbitm")));
    const QByteArray absent;
    // The user's value replaces the machine's when present, and the result then holds only in a
    // remote session: machine 1 with user 0 gives false even when remote.
    const struct
    {
        const char *name;
        QByteArray machine, user;
        bool remote, kiosk;
    } cases[] = {
        {"machine on, remote", "1", absent, true, true},
        {"machine on, local", "1", absent, false, false},
        {"machine on, user off", "1", "0", true, false},
        {"machine off, user on", "0", "1", true, true},
        {"user on, local", absent, "1", false, false},
        {"user on, remote", absent, "1", true, true},
        {"nothing", absent, absent, true, false},
    };
    for (const auto &c : cases) {
        // Without this, a value left by the previous row would stand in for an absent one.
        RemoveKeys();
        if (!c.machine.isNull())
            MachineRegistryKey()->setValue(QStringLiteral("ModeTerminalKiosk"), c.machine.toInt());
        if (!c.user.isNull())
            UserRegistryKey()->setValue(QStringLiteral("ModeTerminalKiosk"), c.user.toInt());
        ScopedEnv ssh("SSH_CONNECTION", c.remote ? QByteArray("10.0.0.5 50022 10.0.0.1 22") : QByteArray());
        // Removed for every row, so that only the SSH variable differs between local and remote.
        ScopedEnv rdp("XRDP_SESSION", QByteArray());
        // Starting from the opposite value proves that the load assigns the flag.
        GlobalParams.ModeTerminalKiosk = !c.kiosk;
        module.LoadRegistrySettings();
        EXPECT_EQ(GlobalParams.ModeTerminalKiosk, c.kiosk) << c.name;
    }
}

TEST_F(Workstation, DebugFlagFollowsTheUserValueOnly)
{
    TDataModule1 module(std::make_unique<TDatabase>(QStringLiteral("dbitm")));
    GlobalParams.ModeDebug = true;
    module.LoadRegistrySettings();
    EXPECT_TRUE(GlobalParams.ModeDebug);  // no value: unchanged

    MachineRegistryKey()->setValue(QStringLiteral("ModeDebug"), 0);
    module.LoadRegistrySettings();
    EXPECT_TRUE(GlobalParams.ModeDebug);  // the machine's value is not read

    // Without the key, switching debug mode changes nothing.
    module.SetDebugMode(false);
    EXPECT_TRUE(GlobalParams.ModeDebug);
    EXPECT_FALSE(UserRegistryKeyExists());

    // Any value will do: it makes the user key exist, and from then on SetDebugMode changes the
    // flag and stores it.
    WriteRegistryString(QStringLiteral("QUIO_CODE_USER"), QStringLiteral("DUPONT"));
    module.SetDebugMode(false);
    EXPECT_FALSE(GlobalParams.ModeDebug);
    // Flipped by hand, so the next load has to bring back the stored value.
    GlobalParams.ModeDebug = true;
    module.LoadRegistrySettings();
    EXPECT_FALSE(GlobalParams.ModeDebug);
    module.SetDebugMode(true);
    GlobalParams.ModeDebug = false;
    module.LoadRegistrySettings();
    EXPECT_TRUE(GlobalParams.ModeDebug);
}

TEST_F(Workstation, KioskSwitchIsWrittenForTheNextStart)
{
    TDataModule1 module(std::make_unique<TDatabase>(QStringLiteral("dbitm")));
    ScopedEnv ssh("SSH_CONNECTION", QByteArray("10.0.0.5 50022 10.0.0.1 22"));
    for (bool off : {false, true}) {
        GlobalParams.ModeTerminalKiosk = true;
        module.SetKioskTerminalMode(off);
        // The running session leaves kiosk mode whichever way the switch goes. With off false, 1
        // is stored and the flag stays false until the settings are loaded again.
        EXPECT_FALSE(GlobalParams.ModeTerminalKiosk);
        EXPECT_EQ(ReadRegistryInteger(QStringLiteral("ModeTerminalKiosk")), off ? 0 : 1);
        module.LoadRegistrySettings();
        EXPECT_EQ(GlobalParams.ModeTerminalKiosk, !off);
    }
}
