#pragma once

#include "tests/support/main/PrivateFonts.h"

#include <QCoreApplication>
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
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        UsePrivateFonts(m_home.path());
        QStandardPaths::setTestModeEnabled(true);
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
