/*
 * Builds a self-contained fontconfig set-up under a given folder and switches the process to it
 * through environment variables. The font list feeds a folder of links, the generated
 * configuration names that folder and a cache beside it, and FONTCONFIG_FILE is set last.
 * Fontconfig reads the variables when it initialises, so this has to run before anything loads a
 * font, and the folder must stay in place as long as fonts are used.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdio>

// Tests and benchmarks see only the fonts the project installs
// (packages.txt): a fontconfig configuration of their own whose one folder
// links those files, so that a page lays out the same whatever else the
// machine has. Set before the application object exists.
inline const QStringList &PrivateFontFiles()
{
    static const QStringList files = {
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationMono-BoldItalic.ttf"),
        QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
        QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"),
    };
    return files;
}

// Writes `<home>/fontconfig/fonts.conf` and its font folder, and points
// FONTCONFIG_FILE at it. The interface's generic names resolve to DejaVu.
inline void UsePrivateFonts(const QString &home)
{
    const QDir root(home);
    // mkpath also creates the parent `fontconfig` folder, which fonts.conf needs later:
    // QFile::open makes no folders.
    root.mkpath(QStringLiteral("fontconfig/fonts"));
    root.mkpath(QStringLiteral("fontconfig/cache"));
    const QString fonts = root.filePath(QStringLiteral("fontconfig/fonts"));
    for (const QString &file : PrivateFontFiles()) {
        // A missing font is reported and skipped, so the run goes on with fewer families; without
        // the test, the link would be made but dangle.
        if (!QFile::exists(file)) {
            std::fprintf(stderr, "Police manquante (packages.txt) : %s\n", qPrintable(file));
            continue;
        }
        // The link keeps only the base name: /usr/share/wine/fonts/tahoma.ttf becomes
        // <home>/fontconfig/fonts/tahoma.ttf. Base names in the list must therefore differ, as
        // QFile::link does not replace an existing file.
        QFile::link(file, fonts + QLatin1Char('/') + QFileInfo(file).fileName());
    }
    QByteArray conf;
    // No <include> of the system configuration is written, which keeps the machine's own font
    // folders out.
    conf += "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    // TMPDIR may hold characters XML reserves.
    conf += "  <dir>" + fonts.toHtmlEscaped().toUtf8() + "</dir>\n";
    conf += "  <cachedir>" + root.filePath(QStringLiteral("fontconfig/cache")).toHtmlEscaped().toUtf8() +
            "</cachedir>\n";
    // With binding "same", the preferred family matches as strongly as the generic name it stands
    // in for.
    for (const char *generic : {"sans-serif", "serif", "monospace"}) {
        const char *family = qstrcmp(generic, "serif") == 0       ? "DejaVu Serif"
                             : qstrcmp(generic, "monospace") == 0 ? "DejaVu Sans Mono"
                                                                  : "DejaVu Sans";
        conf += QByteArray("  <alias binding=\"same\"><family>") + generic + "</family><prefer><family>" + family +
                "</family></prefer></alias>\n";
    }
    conf += "</fontconfig>\n";
    const QString path = root.filePath(QStringLiteral("fontconfig/fonts.conf"));
    QFile file(path);
    // Written bytes may stay buffered until `file` is destroyed on return, so nothing in this
    // function may start fontconfig.
    if (file.open(QIODevice::WriteOnly))
        file.write(conf);
    qputenv("FONTCONFIG_FILE", QFile::encodeName(path));
    // Inherited values could redirect the configuration lookup or prefix its paths with another
    // root.
    qunsetenv("FONTCONFIG_PATH");
    qunsetenv("FONTCONFIG_SYSROOT");
}
