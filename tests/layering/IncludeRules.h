#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The layering of docs/architecture.md (section "Layers") and the check of the
// tree's quoted includes against it. Paths are relative to the repository root,
// with '/' separators and no trailing '/'.

struct LayerRow
{
    QString layer;
    QString kind;
    QStringList needs;
    int line = 0; // 1-based, in the markdown
};

// Where a file sits: its layer (empty when none) and, when it is in a test
// folder of that layer (tests/ or bench/ right under the layer's folder), that
// folder, e.g. "model/school/tests".
struct LayerPlace
{
    QString layer;
    QString testFolder;

    bool InTestFolder() const { return !testFolder.isEmpty(); }
};

class LayerTable
{
public:
    // Reads the table of the "Layers" section. Malformed rows (left out) and the
    // faults of the table itself go to errors, one line each, as
    // "<fileName>:<line>: ...".
    static LayerTable Parse(const QString &markdown, QStringList *errors,
                            const QString &fileName = QStringLiteral("docs/architecture.md"));

    const QList<LayerRow> &Rows() const { return rows; }
    bool HasRow(const QString &layer) const { return index.contains(layer); }
    QString KindOf(const QString &layer) const;
    // The layers needed directly or through other layers' needs, never the layer itself.
    QSet<QString> Reach(const QString &layer) const;
    // The layer whose folder is the longest prefix of path; a row naming a test
    // folder of another layer is not a layer of its own.
    LayerPlace PlaceOf(const QString &path) const;
    // Empty when a file at from may include a file at to; otherwise why not.
    QString WhyNot(const LayerPlace &from, const LayerPlace &to) const;

private:
    bool IsTestFolderRow(const QString &layer) const;
    void CheckRows(const QString &fileName, QStringList *errors) const;

    QList<LayerRow> rows;
    QHash<QString, qsizetype> index;
};

// The violations of the tree at root against root/docs/architecture.md, one
// line each, "path:line: #include "x": reason"; empty when the tree keeps to
// its layering.
QStringList CheckIncludes(const QString &root);
QStringList CheckIncludes(const QString &root, const LayerTable &table);
