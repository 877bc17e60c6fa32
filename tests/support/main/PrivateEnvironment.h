#pragma once

#include "tests/support/main/PrivateFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// Tests and benchmarks run with private settings, data folders and fonts, so
// that nothing touches the user's own and pages lay out alike everywhere;
// create before the application object and call AfterApplication right
// after it.
class PrivateEnvironment
{
public:
    PrivateEnvironment()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Every location a process of its own: Qt's test mode would put them
        // all under the one ~/.qttest, where test executables running side
        // by side clear each other's download folder.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
        qputenv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toUtf8());
        const QString runtime = m_home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        UsePrivateFonts(m_home.path());
        // A proxy of the machine would carry the calls meant for the tests'
        // peers on 127.0.0.1 elsewhere; the proxy tests set their own.
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
    }

    void AfterApplication() const
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Valdurix"));
        QCoreApplication::setApplicationName(QStringLiteral("Quio"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.filePath(QStringLiteral("settings")));
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_home.filePath(QStringLiteral("system")));
    }

private:
    QTemporaryDir m_home;
};
