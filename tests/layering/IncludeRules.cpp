/*
 * Reads a Markdown table of source layers and checks the quoted includes of a source tree against
 * it. The table's text becomes rows plus an index from layer name to row position, and the later
 * lookups go through that index. The rows are then checked against each other, so that a bad table
 * is reported along with bad includes. Each source path is mapped to its layer, as is each file it
 * includes, and the pair is judged by the needs the layers reach. Findings are collected as
 * "file:line: text" strings, and an empty list means nothing was found.
 */
#include "tests/layering/IncludeRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// Matched with exact case, so "UI" in a row is an unknown kind, although the header cells are
// compared without regard to case.
const QStringList kKinds = {QStringLiteral("logic"), QStringLiteral("ui"), QStringLiteral("library"),
                            QStringLiteral("program"), QStringLiteral("test")};

bool IsTestFolderName(const QString &name)
{
    return name == QLatin1String("tests") || name == QLatin1String("bench");
}

QString Quoted(const QString &layer)
{
    return QLatin1Char('`') + layer + QLatin1Char('`');
}

// Takes a copy so that it can sort and quote without touching the caller's list. Sorting matters
// because names gathered from a QSet come in no fixed order, and the message would otherwise vary
// from run to run.
QString QuotedList(QStringList layers)
{
    layers.sort();
    for (QString &layer : layers)
        layer = Quoted(layer);
    return layers.join(QStringLiteral(", "));
}

// The cells of a table line, without the outer pipes.
QStringList Cells(const QString &line)
{
    // One pipe at most is removed from each end, which keeps an empty last cell: "| `a` | ui | |"
    // becomes " `a` | ui | " and still splits into three cells, the last one empty.
    QString inner = line.trimmed();
    if (inner.startsWith(QLatin1Char('|')))
        inner.remove(0, 1);
    if (inner.endsWith(QLatin1Char('|')))
        inner.chop(1);
    QStringList cells = inner.split(QLatin1Char('|'));
    for (QString &cell : cells)
        cell = cell.trimmed();
    return cells;
}

// A layer as the table writes it: `folder`, relative to the root.
bool ReadLayerName(const QString &cell, QString *layer)
{
    static const QRegularExpression quoted(QStringLiteral("^`([^`]+)`$"));
    const QRegularExpressionMatch m = quoted.match(cell);
    if (!m.hasMatch())
        return false;
    *layer = m.captured(1).trimmed();
    // Layer names are later compared with paths as plain text, so one folder must have one
    // spelling. The cleanPath comparison refuses "a/", "a//b" and "a/../b", and the other tests
    // refuse absolute paths, paths leading out of the root, the root itself and backslashes.
    return !layer->isEmpty() && QDir::cleanPath(*layer) == *layer && !layer->startsWith(QLatin1Char('/')) &&
           !layer->startsWith(QLatin1String("..")) && *layer != QLatin1String(".") &&
           !layer->contains(QLatin1Char('\\'));
}

// The character after the folder must be a slash, so "src/ui2/a.h" is not under "src/ui". The size
// test keeps that index in range and means that a folder is not under itself.
bool UnderFolder(const QString &path, const QString &folder)
{
    return path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == QLatin1Char('/');
}

} // namespace

// A faulty row is reported and left out, and reading goes on, so one call can report several
// faults and still return the good rows. With a null errors pointer the same rows are dropped
// silently.
LayerTable LayerTable::Parse(const QString &markdown, QStringList *errors, const QString &fileName)
{
    LayerTable table;
    auto fault = [&](int line, const QString &text) {
        if (errors)
            errors->append(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(text));
    };
    // The title is captured without closing hashes: "## Layers ##" gives level 2 and the title
    // "Layers".
    static const QRegularExpression heading(QStringLiteral("^(#+)\\s+(.*?)\\s*#*\\s*$"));
    static const QRegularExpression separator(QStringLiteral("^:?-+:?$"));

    const QStringList lines = markdown.split(QLatin1Char('\n'));
    // Level 0 means the "Layers" heading has not been met yet; afterwards it holds that heading's
    // number of hashes.
    int sectionLevel = 0, sectionLine = 0;
    bool inFence = false, headerSeen = false, tableDone = false;
    for (qsizetype i = 0; i < lines.size() && !tableDone; ++i) {
        const int lineNo = int(i + 1);
        // Trimming also drops the carriage return left by Windows line ends, which would otherwise
        // stay attached to the last cell.
        const QString line = lines[i].trimmed();
        // Fences are handled before headings and tables, so an example table or a line starting
        // with # inside a code block is not taken for the real one.
        if (line.startsWith(QLatin1String("```"))) {
            inFence = !inFence;
            continue;
        }
        if (inFence)
            continue;
        const QRegularExpressionMatch h = heading.match(line);
        if (h.hasMatch()) {
            const int level = int(h.capturedLength(1));
            // With "## Layers", a "###" heading stays inside the section, while the next "##" or
            // "#" heading ends it.
            if (sectionLevel == 0 && h.captured(2) == QLatin1String("Layers")) {
                sectionLevel = level;
                sectionLine = lineNo;
            } else if (sectionLevel > 0 && level <= sectionLevel) {
                break;
            }
            continue;
        }
        if (sectionLevel == 0)
            continue;
        // Text and blank lines before the table are skipped, since headerSeen is still false
        // there.
        if (!line.startsWith(QLatin1Char('|'))) {
            // The first table of the section is the layering; the section ends with it.
            tableDone = headerSeen;
            continue;
        }
        const QStringList cells = Cells(line);
        if (!headerSeen) {
            headerSeen = true;
            // A wrong header is reported but does not stop the parse; the following rows are still
            // read in the order layer, kind, needs.
            if (cells.size() != 3 || cells[0].compare(QLatin1String("layer"), Qt::CaseInsensitive) != 0 ||
                cells[1].compare(QLatin1String("kind"), Qt::CaseInsensitive) != 0 ||
                cells[2].compare(QLatin1String("needs"), Qt::CaseInsensitive) != 0)
                fault(lineNo, QStringLiteral("the layer table's header must be | layer | kind | needs |"));
            continue;
        }
        // Tested before the cell count, so a separator line of any width is accepted. An empty
        // cell does not match, because at least one dash is required.
        if (std::all_of(cells.begin(), cells.end(),
                        [](const QString &cell) { return separator.match(cell).hasMatch(); }))
            continue;
        if (cells.size() != 3) {
            fault(lineNo, QStringLiteral("a row has three cells: | `layer` | kind | needs |"));
            continue;
        }
        LayerRow row;
        row.line = lineNo;
        if (!ReadLayerName(cells[0], &row.layer)) {
            fault(lineNo, QStringLiteral("%1 is not a `folder` relative to the root").arg(cells[0]));
            continue;
        }
        row.kind = cells[1];
        if (!kKinds.contains(row.kind)) {
            fault(lineNo, QStringLiteral("%1 has the unknown kind \"%2\"").arg(Quoted(row.layer), row.kind));
            continue;
        }
        bool needsRead = true;
        // Splitting an empty string gives one empty part, which would be reported as a bad need,
        // so a layer without needs skips the loop. One unreadable need drops the whole row, but
        // the loop runs on to report the others too.
        if (!cells[2].isEmpty()) {
            for (const QString &cell : cells[2].split(QLatin1Char(','))) {
                QString need;
                if (!ReadLayerName(cell.trimmed(), &need)) {
                    fault(lineNo, QStringLiteral("%1: the need \"%2\" is not a `folder` relative to the root")
                                      .arg(Quoted(row.layer), cell.trimmed()));
                    needsRead = false;
                } else if (!row.needs.contains(need)) {
                    row.needs.append(need);
                }
            }
        }
        if (!needsRead)
            continue;
        // The first row for a layer wins. This must come before the insert, which would replace
        // the stored position and leave the earlier row unreachable by name.
        if (table.index.contains(row.layer)) {
            fault(lineNo, QStringLiteral("%1 has a row already, on line %2")
                              .arg(Quoted(row.layer))
                              .arg(table.rows[table.index.value(row.layer)].line));
            continue;
        }
        // The size before the append is the position the new row will get: with three rows
        // present, the new one is number 3. Swapping these two lines would put each index entry
        // one too far.
        table.index.insert(row.layer, table.rows.size());
        table.rows.append(row);
    }
    if (sectionLevel == 0)
        fault(1, QStringLiteral("no \"Layers\" section"));
    else if (!headerSeen)
        fault(sectionLine, QStringLiteral("no layer table in the \"Layers\" section"));
    // Runs after the loop because a row may need a layer whose own row stands further down.
    table.CheckRows(fileName, errors);
    return table;
}

// Only reports and changes no row, so without a list to write to there is nothing to do.
void LayerTable::CheckRows(const QString &fileName, QStringList *errors) const
{
    if (!errors)
        return;
    auto fault = [&](int line, const QString &text) {
        errors->append(QStringLiteral("%1:%2: %3").arg(fileName).arg(line).arg(text));
    };
    for (const LayerRow &row : rows) {
        const QString from = QStringLiteral("%1 (%2)").arg(Quoted(row.layer), row.kind);
        for (const QString &need : row.needs) {
            // The kind is empty for a need without a row, which is why that case is tested first.
            // The chain reports at most one fault per need, and the early cases hold whatever the
            // row's own kind is: a library is refused even to a program, while a program may need
            // another program.
            const QString kind = KindOf(need);
            if (!HasRow(need))
                fault(row.line, QStringLiteral("%1 needs %2, which has no row").arg(from, Quoted(need)));
            else if (IsTestFolderRow(need))
                fault(row.line, QStringLiteral("%1 needs %2, a test folder").arg(from, Quoted(need)));
            else if (kind == QLatin1String("library"))
                fault(row.line, QStringLiteral("%1 needs %2: the communication library is loaded at run "
                                               "time, never included")
                                    .arg(from, Quoted(need)));
            else if (kind == QLatin1String("program") && row.kind != QLatin1String("program"))
                fault(row.line, QStringLiteral("%1 needs the program %2").arg(from, Quoted(need)));
            else if (kind == QLatin1String("test") && row.kind != QLatin1String("test"))
                fault(row.line, QStringLiteral("%1 needs the test layer %2").arg(from, Quoted(need)));
            else if (kind == QLatin1String("ui") && row.kind == QLatin1String("logic"))
                fault(row.line, QStringLiteral("%1 needs the ui layer %2").arg(from, Quoted(need)));
        }
    }

    // Depth-first search; each edge back onto the path closes a cycle.
    enum class Mark { None, OnPath, Done };
    // Done means the row's needs have been followed to the end, so meeting it again by another way
    // needs no second visit.
    QHash<QString, Mark> marks;
    QStringList path;
    // A std::function rather than auto, because the lambda has to call itself by name.
    std::function<void(const LayerRow &)> visit = [&](const LayerRow &row) {
        marks[row.layer] = Mark::OnPath;
        path.append(row.layer);
        for (const QString &need : row.needs) {
            // Already reported above. Without this skip, index.value would return its default of 0
            // and the search would wander into the first row.
            if (!HasRow(need))
                continue;
            const Mark mark = marks.value(need, Mark::None);
            if (mark == Mark::OnPath) {
                // If a needs b, b needs c and c needs a, the path at c is a, b, c. Cutting it from
                // a and appending a gives a -> b -> c -> a, without any layers that merely led to
                // the cycle.
                QStringList cycle = path.mid(path.indexOf(need));
                cycle.append(need);
                for (QString &layer : cycle)
                    layer = Quoted(layer);
                fault(row.line,
                      QStringLiteral("%1 needs %2, which closes the cycle %3")
                          .arg(Quoted(row.layer), Quoted(need), cycle.join(QStringLiteral(" -> "))));
            } else if (mark == Mark::None) {
                visit(rows[index.value(need)]);
            }
        }
        path.removeLast();
        marks[row.layer] = Mark::Done;
    };
    // Starting from each row not yet marked covers groups of layers that no earlier row leads to.
    for (const LayerRow &row : rows)
        if (marks.value(row.layer, Mark::None) == Mark::None)
            visit(row);
}

// Gives an empty string for a layer without a row, including the empty layer of a file outside the
// table, so callers can compare the kind without checking first.
QString LayerTable::KindOf(const QString &layer) const
{
    const auto it = index.constFind(layer);
    return it == index.constEnd() ? QString() : rows[*it].kind;
}

// Follows needs of needs: if app needs ui and ui needs core, the result for app is ui and core. A
// layer is queued only when first added to the set, so the loop ends even when the table has a
// cycle.
QSet<QString> LayerTable::Reach(const QString &layer) const
{
    QSet<QString> reach;
    QStringList pending = {layer};
    while (!pending.isEmpty()) {
        const auto it = index.constFind(pending.takeLast());
        if (it == index.constEnd())
            continue;
        for (const QString &need : rows[*it].needs)
            if (!reach.contains(need)) {
                reach.insert(need);
                pending.append(need);
            }
    }
    // A cycle can bring the starting layer into its own set; callers that want it add it
    // themselves.
    reach.remove(layer);
    return reach;
}

// "src/net/tests" counts when "src/net" has a row too. A plain "tests" has no slash and is an
// ordinary layer.
bool LayerTable::IsTestFolderRow(const QString &layer) const
{
    const qsizetype slash = layer.lastIndexOf(QLatin1Char('/'));
    return slash > 0 && IsTestFolderName(layer.mid(slash + 1)) && HasRow(layer.left(slash));
}

// The longest matching row wins, whatever the row order: with rows "src/net" and "src/net/http",
// "src/net/http/a.h" belongs to the latter. Rows for test folders are passed over, so their files
// belong to the parent layer and are told apart by testFolder.
LayerPlace LayerTable::PlaceOf(const QString &path) const
{
    LayerPlace place;
    for (const LayerRow &row : rows)
        if (row.layer.size() > place.layer.size() && UnderFolder(path, row.layer) &&
            !IsTestFolderRow(row.layer))
            place.layer = row.layer;
    if (place.layer.isEmpty())
        return place;
    // The first part below the layer decides, and it must be a folder, hence more than one part.
    // "src/net/tests/a.cpp" in layer "src/net" gives the test folder "src/net/tests", but
    // "src/net/x/tests/a.cpp" gives none.
    const QStringList rest = path.mid(place.layer.size() + 1).split(QLatin1Char('/'));
    if (rest.size() > 1 && IsTestFolderName(rest.first()))
        place.testFolder = place.layer + QLatin1Char('/') + rest.first();
    return place;
}

// An empty result means the include is allowed. The including file must have a layer, which
// CheckIncludes makes sure of before calling.
QString LayerTable::WhyNot(const LayerPlace &from, const LayerPlace &to) const
{
    if (to.layer.isEmpty())
        return QStringLiteral("the included file is outside every layer");
    QSet<QString> allowed = Reach(from.layer);
    allowed.insert(from.layer);
    // Outside test folders, a file may use its own layer and what that layer reaches, but not
    // their test folders, not even its own layer's.
    if (!from.InTestFolder()) {
        if (allowed.contains(to.layer)) {
            if (to.InTestFolder())
                return QStringLiteral("only a test folder may include the test folder %1")
                    .arg(Quoted(to.testFolder));
            return {};
        }
        if (KindOf(to.layer) == QLatin1String("test"))
            return QStringLiteral("%1 is test support, for test folders only").arg(Quoted(to.layer));
        return QStringLiteral("%1 does not need %2, directly or through the layers it needs")
            .arg(Quoted(from.layer), Quoted(to.layer));
    }

    // A row naming this very test folder widens it by its needs and their reach.
    const auto row = index.constFind(from.testFolder);
    if (row != index.constEnd())
        for (const QString &need : rows[*row].needs) {
            allowed.insert(need);
            allowed.unite(Reach(need));
        }
    // Unlike the branch above, this does not look at to.InTestFolder(), so a test folder may also
    // include the test folders of the layers it is allowed.
    if (allowed.contains(to.layer))
        return {};
    // Test support needs no mention in the table, but it must not bring in more than the test
    // folder may use itself. If it reaches core and ui while the test folder is allowed just core,
    // ui is left in beyond and the include is refused. The layer "demo" is treated the same way
    // whatever its kind.
    if (KindOf(to.layer) == QLatin1String("test") || to.layer == QLatin1String("demo")) {
        if (to.InTestFolder())
            return QStringLiteral("%1 is a test folder, not test support").arg(Quoted(to.testFolder));
        QStringList beyond;
        for (const QString &layer : Reach(to.layer))
            if (KindOf(layer) != QLatin1String("test") && !allowed.contains(layer))
                beyond.append(layer);
        if (beyond.isEmpty())
            return {};
        return QStringLiteral("the test support %1 reaches %2, beyond what %3 may include")
            .arg(Quoted(to.layer), QuotedList(beyond), Quoted(from.testFolder));
    }
    return QStringLiteral(
               "%1 may not include %2: %3 does not need it, directly or through the layers it needs")
        .arg(Quoted(from.testFolder), Quoted(to.layer), Quoted(from.layer));
}

namespace {

// Appends paths relative to the root with forward slashes, the form PlaceOf compares with layer
// names. Entries are visited by name, which keeps the order of the findings steady.
void CollectSources(const QString &root, const QString &relative, QStringList *files)
{
    static const QStringList kSuffixes = {QStringLiteral("h"), QStringLiteral("hpp"), QStringLiteral("cpp"),
                                          QStringLiteral("cc")};
    const QDir dir(relative.isEmpty() ? root : root + QLatin1Char('/') + relative);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const QString path = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        // The name test is on the prefix, so "build-debug" is skipped as well as "build".
        if (entry.isDir()) {
            // Build folders and hidden folders hold generated or foreign files; links could loop.
            if (!name.startsWith(QLatin1Char('.')) && !name.startsWith(QLatin1String("build")) &&
                !entry.isSymLink())
                CollectSources(root, path, files);
        } else if (kSuffixes.contains(entry.suffix())) {
            files->append(path);
        }
    }
}

// Filled by position in ReadIncludes, so the order of the members matters. Lines count from 1, and
// the path is kept as written in the source.
struct QuotedInclude
{
    int line;
    QString path;
    bool windowModule = false; // <QtWidgets/...> or <QtPrintSupport/...>
};

// The quoted includes of a source, leaving out those in #if 0 blocks.
QList<QuotedInclude> ReadIncludes(const QString &fileName)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    // The bare names (<QTreeWidget>) are not on a logic library's include path;
    // the module-qualified ones are, since Qt Core's include root holds them.
    static const QRegularExpression window(
        QStringLiteral("^\\s*#\\s*include\\s*<((QtWidgets|QtPrintSupport)/[^>]+)>"));
    static const QRegularExpression directive(QStringLiteral("^\\s*#\\s*(\\w+)\\s*(.*)$"));
    // The word boundary accepts "0" followed by a comment but not "01" or "0x1".
    static const QRegularExpression zero(QStringLiteral("^0\\b"));
    QList<QuotedInclude> includes;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return includes;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Counts the open conditionals from the "#if 0" inward; 0 means the line is live. Other
    // conditions are not evaluated, so both branches of an "#ifdef" are read.
    int skipDepth = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch d = directive.match(lines[i]);
        if (!d.hasMatch())
            continue;
        const QString word = d.captured(1);
        // The prefix "if" also covers ifdef and ifndef. An else or elif revives the text only at
        // depth 1: for #if 0, #ifdef A, #else, #endif, #else the depth runs 1, 2, 2, 1, 0, so the
        // inner #else does not end the skipping.
        if (skipDepth > 0) {
            if (word.startsWith(QLatin1String("if")))
                ++skipDepth;
            else if (word == QLatin1String("endif"))
                --skipDepth;
            else if (skipDepth == 1 && (word == QLatin1String("else") || word == QLatin1String("elif")))
                skipDepth = 0;
            continue;
        }
        if (word == QLatin1String("if") && zero.match(d.captured(2)).hasMatch()) {
            skipDepth = 1;
            continue;
        }
        const QRegularExpressionMatch m = include.match(lines[i]);
        if (m.hasMatch())
            includes.append({int(i + 1), m.captured(1)});
        const QRegularExpressionMatch w = window.match(lines[i]);
        if (w.hasMatch())
            includes.append({int(i + 1), w.captured(1), true});
    }
    return includes;
}

// Why an include does not name a file from the root; empty when it does.
QString NotFromRoot(const QString &root, const QString &includer, const QString &included)
{
    // The "../" test is needed besides cleanPath, which leaves leading parent steps in place. The
    // path must also name an existing file.
    if (QDir::cleanPath(included) == included && !included.startsWith(QLatin1Char('/')) &&
        !included.startsWith(QLatin1String("../")) && QFileInfo(root + QLatin1Char('/') + included).isFile())
        return {};
    // Looks for the file where a compiler would look first, beside the includer, so the message
    // can give the right spelling: "b.h" in "src/net/a.cpp" becomes "src/net/b.h". A result
    // outside the root is not suggested.
    const QString besideIncluder = QDir::cleanPath(QFileInfo(includer).path() + QLatin1Char('/') + included);
    if (!besideIncluder.startsWith(QLatin1String("..")) &&
        QFileInfo(root + QLatin1Char('/') + besideIncluder).isFile())
        return QStringLiteral("include must name the file from the root: \"%1\"").arg(besideIncluder);
    return QStringLiteral("no such file from the root; include must name the file from the root");
}

} // namespace

QStringList CheckIncludes(const QString &root, const LayerTable &table)
{
    QStringList violations;
    QStringList files;
    CollectSources(root, QString(), &files);
    for (const QString &file : files) {
        const LayerPlace from = table.PlaceOf(file);
        for (const QuotedInclude &include : ReadIncludes(root + QLatin1Char('/') + file)) {
            // Handled before the layer checks because a toolkit header has no place in the table.
            // The kind is that of the file's layer, so the test folders of a logic or library
            // layer are held to this too.
            if (include.windowModule) {
                const QString kind = table.KindOf(from.layer);
                if (kind == QLatin1String("logic") || kind == QLatin1String("library"))
                    violations.append(QStringLiteral("%1:%2: #include <%3>: `%4` (%5) may not include window headers")
                                          .arg(file)
                                          .arg(include.line)
                                          .arg(include.path, from.layer, kind));
                continue;
            }
            const QString head =
                QStringLiteral("%1:%2: #include \"%3\": ").arg(file).arg(include.line).arg(include.path);
            if (from.layer.isEmpty()) {
                // The file's place is the fault, so once per file.
                violations.append(head + QStringLiteral("file outside every layer"));
                break;
            }
            // Must come first: PlaceOf reads the path as relative to the root, so its answer means
            // something only once the include is known to name a file from there.
            QString why = NotFromRoot(root, file, include.path);
            if (why.isEmpty())
                why = table.WhyNot(from, table.PlaceOf(include.path));
            if (!why.isEmpty())
                violations.append(head + why);
        }
    }
    return violations;
}

// An unreadable table gives that single finding and no source is checked. Faults inside the table
// do not stop the check; they are listed first, and the includes are then judged by the rows that
// were kept.
QStringList CheckIncludes(const QString &root)
{
    const QString tableFile = QStringLiteral("docs/architecture.md");
    QFile file(root + QLatin1Char('/') + tableFile);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("%1:1: cannot be read").arg(tableFile)};
    QStringList violations;
    const LayerTable table = LayerTable::Parse(QString::fromUtf8(file.readAll()), &violations, tableFile);
    violations.append(CheckIncludes(root, table));
    return violations;
}
