/*
 * Makes Belgian French the default Qt locale and attaches the matching catalog to the running
 * application, or logs a warning when the catalog cannot be loaded.
 */
#include "core/base/QtTranslations.h"

#include "core/base/TraceLogs.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QtDebug>

QString QtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool InstallQtTranslations()
{
    const QLocale french(QLocale::French, QLocale::Belgium);
    // Stays in force even when the catalog is missing: a default-constructed QLocale is Belgian
    // French either way.
    QLocale::setDefault(french);
    // The application owns the translator, since an installed one must outlive this call.
    auto *translator = new QTranslator(QCoreApplication::instance());
    // Tries qtbase_fr_BE, then qtbase_fr.
    if (translator->load(french, QStringLiteral("qtbase"), QStringLiteral("_"), QtTranslationsFolder()) &&
        QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    const QString warning =
        QStringLiteral("Traductions françaises de Qt introuvables (qtbase_fr.qm dans « %1 ») : les boîtes de Qt "
                       "resteront en anglais.")
            .arg(QtTranslationsFolder());
    qWarning().noquote() << warning;
    try {
        WriteExceptionLog(warning);
    } catch (...) {
        // The program starts all the same.
    }
    return false;
}
