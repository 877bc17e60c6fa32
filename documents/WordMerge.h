#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// The merge of a Word model (.docx) with the data of a list of pupils, in
// our own code: the model's XML parts are read once into templates whose
// placeholders become slots, and every pupil's copy is those templates
// filled with his values.

// The 139 placeholders, brackets included, in the order they are replaced.
const QStringList &ChampsFusion();

// The field list: one "placeholder=value" line per placeholder. The value
// is the text after the first "=".
QStringList NewMergeFields();
QString MergeFieldName(const QString &line);
QString MergeFieldValue(const QString &line);
// -1 when the list has no line for the name.
int MergeFieldIndex(const QStringList &fields, const QString &name);
// Stores a single space for an empty value, so that the line stays and the
// placeholder disappears from the letter; a name without a line gets one at
// the end of the list.
void SetFieldValue(QStringList &fields, const QString &name, const QString &value);
void RemoveMergeField(QStringList &fields, const QString &name);

// One merge: Open the model, add one copy per pupil in order, Finish.
class TWordMerge
{
public:
    TWordMerge();
    ~TWordMerge();
    TWordMerge(const TWordMerge &) = delete;
    TWordMerge &operator=(const TWordMerge &) = delete;

    // Reads the model. `names` are the texts to replace, by priority when two
    // overlap (the placeholders in table order, then the extra ones). False
    // with a French reason for a file that is not a usable .docx.
    bool Open(const QByteArray &docx, const QStringList &names, QString *error = nullptr);
    // The model shows the placeholder somewhere it is merged.
    bool Uses(const QString &name) const;
    // One copy filled from "name=value" lines: the first line of a name wins;
    // a name without a line stays as written.
    void AddCopy(const QStringList &values);
    int CopyCount() const;
    // The result .docx holding every copy in order, each ending its own
    // section; empty with a French reason on failure (or without copies).
    QByteArray Finish(QString *error = nullptr);

    struct TImpl;

private:
    std::unique_ptr<TImpl> d;
};

// The same over a whole list at once.
QByteArray MergeWordDocument(const QByteArray &docx, const QStringList &names,
                             const QList<QStringList> &copies, QString *error = nullptr);
