/*
 * Fills the database with the documents a school starts from, as one step of the database upgrade.
 * RunDocumentsUpgrade works in a fixed order: missing letter rows, the account field in the fee
 * reminders, texts for empty built-in documents, and last the discipline letters turned into RTF,
 * which needs the letter templates of the first step to be there. Each part touches only what is
 * absent, empty or still in its old form, which makes it repeatable. Conversion errors are
 * collected in run.Failures.
 */
#include "documents/DefaultDocuments.h"

#include "core/Class_DataRepository.h"
#include "core/DatabaseUpgrade.h"
#include "core/LetterToRtf.h"
#include "core/base/Exception.h"
#include "documents/Class_DocUsers.h"
#include "documents/DefaultLetterTexts.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QBuffer>

namespace {

// The user documents that the second documents project makes from the old
// discipline letters.
struct TConvertedLetter
{
    // DOCUMENT_USER_ID of the document to fill.
    int docUserId;
    // CODE_DOC of the letter template in DOCUMENTS that supplies its text.
    const char *code;
};

constexpr TConvertedLetter kConvertedLetters[] = {
    {114, "BILLETRETE"},
    {115, "LETRETPAR"},
    {117, "LETRENPAR"},
};

QString LetterTemplateText(TDatabase &db, const QString &code)
{
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT CONTENU FROM DOCUMENTS WHERE CODE_DOC = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    // A missing row and a NULL text both give a null string, which the caller skips like a blank
    // one.
    return q.IsEmpty() || q.Fields(0).IsNull() ? QString() : q.Fields(0).AsString();
}

QStringList LetterTemplateLines(const QString &text)
{
    // Cutting at LF and then dropping a final CR accepts both line endings: "a\r\nb" and "a\nb"
    // both give "a" and "b".
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

void ConvertDisciplineLetters(TUpgradeRun &run)
{
    TDocUsers docs(&run.Db);
    for (const TConvertedLetter &letter : kConvertedLetters) {
        const QString code = QString::fromLatin1(letter.code);
        // The try is inside the loop, so one letter that fails is reported and the others are
        // still converted.
        try {
            TDocUser *doc = docs.FindById(letter.docUserId);
            // A document with any text is left alone, which is also what makes a second run skip
            // those converted by the first.
            if (!doc || !doc->GetContent().trimmed().isEmpty())
                continue;
            const QString text = LetterTemplateText(run.Db, code);
            // An empty result would count as the school's text and block a
            // later conversion once the template is written.
            if (text.trimmed().isEmpty())
                continue;
            QBuffer rtf;
            rtf.open(QIODevice::WriteOnly);
            ConvertLetterToRtf(LetterTemplateLines(text), rtf);
            doc->SaveContent(rtf.data());
        } catch (const Exception &e) {
            // The code and the message are put in by one arg call, so a "%" followed by a digit in
            // either is not taken for a placeholder.
            run.Failures << QStringLiteral("Le document %1 n'a pas pu être créé à partir de la lettre %2 : %3")
                                .arg(letter.docUserId)
                                .arg(code, e.Message());
        }
    }
}

} // namespace

void RunDocumentsUpgrade(TUpgradeRun &run)
{
    TDataRepository &repo = run.Repository;
    const QString codeDoc = QStringLiteral("CODE_DOC");
    const QString contenu = QStringLiteral("CONTENU");

    // The repository reports its own failures with the run's.
    for (const TDefaultLetterRow &row : DefaultLetterRows()) {
        const QString code = QString::fromLatin1(row.code);
        repo.InsertRowIfAbsent(QString::fromLatin1(row.table), codeDoc, code, QStringLiteral("DESCRIPTION"),
                               QString::fromUtf8(row.description), contenu, DefaultLetterContent(code),
                               row.withAddress);
    }
    // Only the former account text is exchanged for the field; the rest of the letter stays as the
    // school has it.
    for (const char *code : {"FRAISRAP1", "FRAISRAP2", "FRAISRAP3"})
        repo.ReplaceInField(QStringLiteral("DOCUMENTS"), codeDoc, QString::fromLatin1(code), contenu,
                            FormerFeeReminderAccount(), QStringLiteral("[CompteBancaireEcole]"));
    for (int id : BuiltInDocUserIds())
        repo.SetFieldIfNull(QStringLiteral("DOCUMENT_USER"), QStringLiteral("DOCUMENT_USER_ID"), contenu,
                            QString::fromLatin1(BuiltInDocUserRtf(id)), id);

    // Read from the database, not from the loaded settings: an upgrade may
    // run before they are loaded.
    const bool bis = ProjectSwitchedOn(run.Db, QStringLiteral("PRJ_DOCBIS"));
    // This outer catch takes what the loop's own cannot, such as a failure to load the user
    // documents.
    if (bis) {
        try {
            ConvertDisciplineLetters(run);
        } catch (const Exception &e) {
            run.Failures << QStringLiteral("Les documents de discipline n'ont pas pu être créés : %1")
                                .arg(e.Message());
        }
    }
}

void InstallDocumentsUpgrade()
{
    RegisterUpgradeStep(QStringLiteral("documents"), &RunDocumentsUpgrade);
}
