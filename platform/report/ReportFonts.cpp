/*
 * Replaces the font families a report asks for with a fixed set of substitutes, so that text is
 * laid out with known families whatever names the caller passes. One table drives it all: names
 * are looked up through a case-folded index, and a name outside the table gets the fallback
 * family. Single fonts and whole text documents go through the same lookup, which also turns
 * hinting off. Font registration happens on demand, at most once per process, and needs a running
 * GUI application.
 */
#include "platform/report/ReportFonts.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// Liberation 2 is metric-compatible with Arial, Times New Roman and Courier
// New; wine's Tahoma with Tahoma. Names a program may hand over for "the
// default" print in the fallback's families.
const std::vector<TReportFontTwin> kReportFontTwins = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Liberation Sans", "Liberation Sans"},
    {"Sans Serif", "Liberation Sans"},
    {"sans-serif", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Liberation Serif", "Liberation Serif"},
    {"Serif", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Liberation Mono", "Liberation Mono"},
    {"Monospace", "Liberation Mono"},
    {"Tahoma", "Tahoma"},
    {"DejaVu Sans", "DejaVu Sans"},
    {"DejaVu Serif", "DejaVu Serif"},
    {"DejaVu Sans Mono", "DejaVu Sans Mono"},
};

// Installed by fonts-wine outside fontconfig's folders.
const char *const kWineTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

// Both the keys here and the name looked up are case-folded, so the two sides must keep using the
// same folding. The index is built on the first call and only read afterwards.
const QHash<QString, QString> &TwinsByName()
{
    static const QHash<QString, QString> twins = [] {
        QHash<QString, QString> h;
        for (const TReportFontTwin &t : kReportFontTwins)
            h.insert(QString::fromLatin1(t.family).toCaseFolded(), QString::fromLatin1(t.twin));
        return h;
    }();
    return twins;
}

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

const std::vector<TReportFontTwin> &ReportFontTwins()
{
    return kReportFontTwins;
}

QString ReportFallbackFamily()
{
    return QStringLiteral("Liberation Sans");
}

// Surrounding spaces and case are ignored: " ARIAL " becomes "arial" and gives Liberation Sans. An
// empty or unlisted name gives the fallback. Each twin is also listed as its own name, so mapping
// a mapped family changes nothing; a new twin needs such a row too.
QString ReportFontFamily(const QString &family)
{
    const QString twin = TwinsByName().value(family.trimmed().toCaseFolded());
    return twin.isEmpty() ? ReportFallbackFamily() : twin;
}

QFont ReportFont(const QFont &font)
{
    // A page asks for a few fonts many times in a row.
    thread_local std::optional<std::pair<QFont, QFont>> last;
    // The key is the font as asked for, not the mapped one. The single entry is per thread, so it
    // needs no lock.
    if (last && last->first == font)
        return last->second;
    EnsureReportFonts();
    QFont mapped = font;
    const QString twin = ReportFontFamily(font.family());
    // Only the family list and the hinting change; size, weight and style stay those of the font
    // passed in.
    if (font.families() != QStringList{twin} || font.hintingPreference() != QFont::PreferNoHinting) {
        mapped.setFamilies({twin});
        mapped.setHintingPreference(QFont::PreferNoHinting);
    }
    last.emplace(font, mapped);
    return mapped;
}

// The default font is mapped first, and fragments that name no family take theirs from it. Only
// family and hinting are merged into a fragment, so its other formatting stays.
void MapReportDocumentFonts(QTextDocument &document)
{
    document.setDefaultFont(ReportFont(document.defaultFont()));
    // Ranges first: changing a fragment's format may merge it with its
    // neighbours under the iterator.
    struct Change
    {
        int from, to;
        QString twin;
    };
    std::vector<Change> changes;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const QStringList families = format.fontFamilies().toStringList();
            const QString family = families.isEmpty() ? document.defaultFont().family() : families.first();
            const QString twin = ReportFontFamily(family);
            if (families == QStringList{twin} && format.fontHintingPreference() == QFont::PreferNoHinting)
                continue;
            // A fragment at position 5 with length 3 is stored as 5 to 8, the end being exclusive
            // as the cursor selection expects. Format changes move no text, so stored positions
            // stay valid while the changes are applied.
            changes.push_back({fragment.position(), fragment.position() + fragment.length(), twin});
        }
    }
    QTextCursor cursor(&document);
    for (const Change &c : changes) {
        QTextCharFormat change;
        change.setFontFamilies(QStringList{c.twin});
        change.setFontHintingPreference(QFont::PreferNoHinting);
        cursor.setPosition(c.from);
        cursor.setPosition(c.to, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(change);
    }
}

void EnsureReportFonts()
{
    static std::once_flag once;
    // Tested before the once flag: a call made before the GUI application exists must not use up
    // the single registration.
    if (!HasGuiApplication())
        return;
    std::call_once(once, [] {
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            return;
        for (const char *file : kWineTahomaFiles)
            if (QFile::exists(QString::fromLatin1(file)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    });
}

QStringList MissingReportFontFamilies()
{
    EnsureReportFonts();
    const QStringList installed = QFontDatabase::families();
    QStringList missing;
    // Several names share a twin, so a missing family is listed once, in table order.
    for (const TReportFontTwin &t : kReportFontTwins) {
        const QString twin = QString::fromLatin1(t.twin);
        if (!installed.contains(twin) && !missing.contains(twin))
            missing << twin;
    }
    return missing;
}
