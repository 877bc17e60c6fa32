#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDatabase;

// What could not be done: the batch or the operation, and the server's word.
struct TRepositoryFailure
{
    int line = 0;      // first line of the failing batch in the script (1-based); 0 for a row operation
    QString statement; // the batch's text, or the operation and its row
    QString message;
};

// Runs the upgrade scripts batch by batch and writes single rows. Upgrades
// are loud: every batch or row that fails is returned in Failures() and
// written to Log() with its text; nothing is passed over unseen. The failure
// of one batch does not stop the next ones, since the scripts are made to be
// run again on databases that already hold part of them.
//
// Script text: batches end at a line holding only "go" (any case, blanks
// around); the last batch needs none. A comment that opens with "/*" drops
// its lines whole, from the one that opens it to the one that closes it.
// Batches of blanks only are not sent. A batch may hold several statements
// separated by ';'; outside a caller's transaction each batch runs in its
// own, so that a failing batch leaves nothing of itself.
//
// Row operations take table and column names that must be plain SQL names
// (they cannot be bound); every value is a bound parameter.
class TDataRepository
{
public:
    explicit TDataRepository(TDatabase *database);

    void SetScript(const QString &text);
    const QStringList &Script() const { return m_script; }

    // Runs the script; returns the number of failing batches (0: all ran).
    int Execute();

    // Adds the row keyed `keyValue` when the table has none; 1 in
    // FLG_ADRESSE when asked. True when the row is there afterwards.
    bool InsertRowIfAbsent(const QString &table, const QString &keyField, const QString &keyValue,
                           const QString &descriptionField, const QString &description,
                           const QString &contentField, const QString &content, bool withAddress);
    // Writes `value` into `field` of row `id` when the field is NULL there.
    // True unless an error occurred (also when the field was already set).
    bool SetFieldIfNull(const QString &table, const QString &keyField, const QString &field, const QVariant &value,
                        int id);
    // Replaces every `oldText` by `newText` in the text of `field`. True
    // unless an error occurred (also when the row is missing).
    bool ReplaceInField(const QString &table, const QString &keyField, const QString &keyValue, const QString &field,
                        const QString &oldText, const QString &newText);
    // Writes the layout and its version (column VERSION) into the existing
    // row `keyValue`, unless it already holds a layout of the same or a
    // newer version (compared number by number: "2023.10" is newer than
    // "2023.7"). A missing row is not created. False after an error.
    bool UpsertLayout(const QString &table, const QString &keyField, int keyValue, const QString &layoutField,
                      const QString &version, const QByteArray &stream);

    // What the last Execute and the row operations since met, in order;
    // Execute clears both first.
    const QStringList &Log() const { return m_log; }
    const QList<TRepositoryFailure> &Failures() const { return m_failures; }

private:
    void Fail(int line, const QString &statement, const QString &message);
    bool CheckNames(const QString &operation, const QStringList &names);
    void RunBatch(const QStringList &lines, int firstLine, int &failures);

    TDatabase *m_db;
    QStringList m_script;
    QStringList m_log;
    QList<TRepositoryFailure> m_failures;
};
