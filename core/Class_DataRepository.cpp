/*
 * Sends an upgrade script to the database in batches and makes guarded changes to single rows.
 * SetScript cuts the text into lines, Execute gathers these into batches, and RunBatch sends them.
 * The row operations first check the names they put into the SQL, then write only if the row's
 * present state calls for it; they open no transaction of their own. Exceptions caught on the way
 * go through Fail into one shared log and failure list, and the caller sees them as a count or as
 * false.
 */
#include "core/Class_DataRepository.h"

#include "core/Class_UpdateChecker.h"
#include "core/base/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QRegularExpression>

namespace {

bool RepositoryIsGoLine(const QString &line)
{
    // The trimmed line must be exactly the word: "  go " ends a batch, while "GO;" or "GO 5" is
    // sent as ordinary text.
    return line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
}

// An empty list counts as blank too, so two separators in a row send nothing.
bool RepositoryIsBlank(const QStringList &lines)
{
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

// The connection is borrowed and never deleted here, so it must outlive this object.
TDataRepository::TDataRepository(TDatabase *database) : m_db(database) {}

void TDataRepository::SetScript(const QString &text)
{
    // Empty lines are kept, so that index i is always line i + 1 of the script, the number given
    // in failures.
    m_script = text.split(QLatin1Char('\n'));
    // A script with Windows line ends still carries a carriage return on each line after the
    // split.
    for (QString &line : m_script)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
}

void TDataRepository::Fail(int line, const QString &statement, const QString &message)
{
    m_failures.append({line, statement, message});
    // The line number is filled in first and the message last, so a "%1" inside the server's text
    // is not taken for a placeholder.
    if (line > 0)
        m_log << QStringLiteral("Échec du lot commençant à la ligne %1 : %2").arg(line).arg(message);
    else
        m_log << QStringLiteral("Échec : %1").arg(message);
    m_log << statement;
}

bool TDataRepository::CheckNames(const QString &operation, const QStringList &names)
{
    // Names are pasted into the SQL as they are, so only ASCII letters, digits and underscores
    // pass, and no digit in front. A name with a dot or brackets, such as "dbo.ELEVE", is refused.
    // The check stops at the first bad name and records one failure.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString &name : names)
        if (!plain.match(name).hasMatch()) {
            Fail(0, operation, QStringLiteral("Nom de table ou de colonne refusé : « %1 ».").arg(name));
            return false;
        }
    return true;
}

void TDataRepository::RunBatch(const QStringList &lines, int firstLine, int &failures)
{
    if (RepositoryIsBlank(lines))
        return;
    const QString text = lines.join(QLatin1Char('\n'));
    // Read once, before the transaction is opened: afterwards InTransaction() could no longer tell
    // the caller's transaction from this batch's own.
    const bool ownTransaction = !m_db->InTransaction();
    try {
        if (ownTransaction)
            m_db->StartTransaction();
        TQuery q(m_db);
        q.SetRequestLive(false);
        q.SQL().SetText(text);
        q.ExecSQL();
        if (ownTransaction)
            m_db->Commit();
    } catch (const Exception &e) {
        // Within a caller's transaction nothing is undone here; the failure is only recorded, and
        // ending the transaction stays with the caller.
        if (ownTransaction)
            m_db->Rollback();
        ++failures;
        Fail(firstLine, text, e.Message());
    }
}

int TDataRepository::Execute()
{
    m_log.clear();
    m_failures.clear();
    int failures = 0;
    QStringList batch;
    int batchStart = 0; // 0 while the batch holds only blanks
    bool inComment = false;
    for (int i = 0; i < m_script.size(); ++i) {
        const QString &line = m_script.at(i);
        // Tested before the separator, so a "GO" inside a comment does not cut the batch.
        if (inComment) {
            inComment = !line.contains(QLatin1String("*/"));
            continue;
        }
        const qsizetype open = line.indexOf(QLatin1String("/*"));
        if (open >= 0) {
            inComment = line.indexOf(QLatin1String("*/"), open + 2) < 0;
            continue;
        }
        if (RepositoryIsGoLine(line)) {
            RunBatch(batch, batchStart, failures);
            batch.clear();
            batchStart = 0;
            continue;
        }
        // Failures name the batch's first line of text.
        if (batchStart == 0 && !line.trimmed().isEmpty())
            batchStart = i + 1;
        batch << line;
    }
    // Sends the lines after the last separator; when the script ends with one, the batch is empty
    // and RunBatch returns at once.
    RunBatch(batch, batchStart, failures);
    m_log << QStringLiteral("<fin du fichier log>");
    return failures;
}

bool TDataRepository::InsertRowIfAbsent(const QString &table, const QString &keyField, const QString &keyValue,
                                        const QString &descriptionField, const QString &description,
                                        const QString &contentField, const QString &content, bool withAddress)
{
    // All three values go in with one arg() call, so a key that contains "%2" is kept as text.
    const QString what = QStringLiteral("Ajout de %1.%2 = %3").arg(table, keyField, keyValue);
    if (!CheckNames(what, {table, keyField, descriptionField, contentField}))
        return false;
    try {
        TQuery find(m_db);
        find.SetRequestLive(false);
        find.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :sCle").arg(table, keyField));
        find.ParamByName(QStringLiteral("sCle")).SetAsString(keyValue);
        find.Open();
        // An existing row is a success and is left as it is: its description and content are
        // neither compared nor updated.
        if (find.Fields(0).AsInteger() > 0)
            return true;
        TQuery add(m_db);
        QString columns = QStringLiteral("%1, %2, %3").arg(keyField, descriptionField, contentField);
        QString values = QStringLiteral(":sCle, :sDescription, :sContenu");
        // The column is named only on request, so the insert also works on tables that do not have
        // it.
        if (withAddress) {
            columns += QStringLiteral(", FLG_ADRESSE");
            values += QStringLiteral(", 1");
        }
        add.SQL().Add(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, values));
        add.ParamByName(QStringLiteral("sCle")).SetAsString(keyValue);
        // A text without content is stored empty, not NULL, on every server.
        const QString empty = QStringLiteral("");
        add.ParamByName(QStringLiteral("sDescription")).SetAsString(description.isNull() ? empty : description);
        add.ParamByName(QStringLiteral("sContenu")).SetAsString(content.isNull() ? empty : content);
        add.ExecSQL();
        return true;
    } catch (const Exception &e) {
        Fail(0, what, e.Message());
        return false;
    }
}

bool TDataRepository::SetFieldIfNull(const QString &table, const QString &keyField, const QString &field,
                                     const QVariant &value, int id)
{
    const QString what = QStringLiteral("Remplissage de %1.%2 où %3 = %4").arg(table, field, keyField).arg(id);
    if (!CheckNames(what, {table, keyField, field}))
        return false;
    try {
        TQuery q(m_db);
        // The NULL test is part of the update itself, so a value stored by someone else just
        // before is not overwritten. A missing row simply matches nothing.
        q.SQL().Add(QStringLiteral("UPDATE %1 SET %2 = :vValeur WHERE %3 = :iId AND %2 IS NULL")
                        .arg(table, field, keyField));
        q.ParamByName(QStringLiteral("vValeur")).SetValue(value);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ExecSQL();
        return true;
    } catch (const Exception &e) {
        Fail(0, what, e.Message());
        return false;
    }
}

bool TDataRepository::ReplaceInField(const QString &table, const QString &keyField, const QString &keyValue,
                                     const QString &field, const QString &oldText, const QString &newText)
{
    const QString what = QStringLiteral("Remplacement dans %1.%2 où %3 = %4").arg(table, field, keyField, keyValue);
    if (!CheckNames(what, {table, keyField, field}))
        return false;
    // Comes after the name check, so a refused name gives false even when there is no text to
    // replace.
    if (oldText.isEmpty())
        return true; // nothing to look for
    try {
        TQuery read(m_db);
        read.SetRequestLive(false);
        read.SQL().Add(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :sCle").arg(field, table, keyField));
        read.ParamByName(QStringLiteral("sCle")).SetAsString(keyValue);
        read.Open();
        // The change is made only when the key finds exactly one row; none or several leave the
        // table untouched.
        if (read.RecordCount() != 1 || read.Fields(0).IsNull())
            return true;
        // This comparison is case-sensitive and avoids an update when the text is not there.
        if (!read.Fields(0).AsString().contains(oldText))
            return true;
        // Replaced by the server in the text it holds, not written over with
        // the one read: a template saved from a window meanwhile keeps its edit.
        TQuery write(m_db);
        write.SQL().Add(QStringLiteral("UPDATE %1 SET %2 = REPLACE(%2, :sAncien, :sNouveau) WHERE %3 = :sCle")
                            .arg(table, field, keyField));
        write.ParamByName(QStringLiteral("sAncien")).SetAsString(oldText);
        // A NULL replacement would blank the whole text.
        write.ParamByName(QStringLiteral("sNouveau")).SetAsString(newText.isNull() ? QStringLiteral("") : newText);
        write.ParamByName(QStringLiteral("sCle")).SetAsString(keyValue);
        write.ExecSQL();
        return true;
    } catch (const Exception &e) {
        Fail(0, what, e.Message());
        return false;
    }
}

bool TDataRepository::UpsertLayout(const QString &table, const QString &keyField, int keyValue,
                                   const QString &layoutField, const QString &version, const QByteArray &stream)
{
    const QString what =
        QStringLiteral("Modèle %1.%2 = %3 (version %4)").arg(table, keyField).arg(keyValue).arg(version);
    if (!CheckNames(what, {table, keyField, layoutField}))
        return false;
    try {
        TQuery read(m_db);
        read.SetRequestLive(false);
        read.SQL().Add(
            QStringLiteral("SELECT %1, VERSION FROM %2 WHERE %3 = :iCle").arg(layoutField, table, keyField));
        read.ParamByName(QStringLiteral("iCle")).SetAsInteger(keyValue);
        read.Open();
        if (read.RecordCount() != 1)
            return true;
        // A row without a layout is filled whatever its version says. Otherwise the stored version
        // must be older: running the same upgrade again compares equal, gives 0 and writes
        // nothing.
        if (!read.Fields(0).IsNull() &&
            TUpdateChecker::CompareVersions(read.Fields(1).AsString().trimmed(), version) >= 0)
            return true;
        TQuery write(m_db);
        // Layout and version change in one statement, so a failure cannot leave a new layout under
        // an old version number.
        write.SQL().Add(QStringLiteral("UPDATE %1 SET %2 = :bLayout, VERSION = :sVersion WHERE %3 = :iCle")
                            .arg(table, layoutField, keyField));
        write.ParamByName(QStringLiteral("bLayout")).SetAsBytes(stream);
        write.ParamByName(QStringLiteral("sVersion")).SetAsString(version);
        write.ParamByName(QStringLiteral("iCle")).SetAsInteger(keyValue);
        write.ExecSQL();
        return true;
    } catch (const Exception &e) {
        Fail(0, what, e.Message());
        return false;
    }
}
