/*
 * Appends the terminal's actions to a semicolon-separated file for the day. LogAction takes one
 * moment, has EnsureFor create the folder and the headed file when they are missing, builds the
 * text with FormatLine and appends it in Windows-1252. SetPerson and ClearPerson change the person
 * held in the object, which goes into the lines logged after them. Failures are passed to the
 * trace log, and a trace that fails in its turn is swallowed so that the caller carries on.
 */
#include "kiosks/terminal/JournalActions.h"

#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/TextRoutines.h"
#include "core/base/TraceLogs.h"
#include "kiosks/JournalBorne.h"
#include "kiosks/KioskIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString kEnteteJournalActions =
    QStringLiteral("Matricule de l'élève ou du personnel;ID de la personne; Date; Heure; Action");

namespace {

// Gives one byte per QChar, so the reserved size is exact. A character for which Cp1252Code
// answers a negative number becomes '?' instead of stopping the line.
QByteArray JournalActionsEncode(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int code = Cp1252Code(c);
        bytes.append(code < 0 ? '?' : char(code));
    }
    return bytes;
}

void JournalActionsTrace(const QString &message)
{
    try {
        WriteTraceLog(QStringLiteral("Journal des actions : ") + ReplaceLineBreaks(message));
    } catch (const Exception &) {
        // Nothing is left to tell it.
    }
}

} // namespace

QString GetActionLogFolder(const QString &kioskFolder)
{
    const QString base = kioskFolder.isEmpty() ? KioskFolder() : kioskFolder;
    return QDir(base).filePath(QStringLiteral("JournalActions"));
}

QString FormatLogDate(TDateTime date)
{
    return GetMovementFileName(date);
}

TJournalActions::TJournalActions(bool actif, const QString &kioskFolder)
    : m_actif(actif), m_folder(GetActionLogFolder(kioskFolder))
{
}

QString TJournalActions::FilePath(TDateTime date) const
{
    return QDir(m_folder).filePath(FormatLogDate(date) + QStringLiteral(".csv"));
}

void TJournalActions::SetPerson(const QString &matricule, int personneId)
{
    m_matricule = matricule;
    m_personneId = personneId;
    m_personne = true;
}

void TJournalActions::ClearPerson()
{
    m_matricule.clear();
    m_personneId = 0;
    m_personne = false;
}

bool TJournalActions::EnsureActionLog(QString &erreur)
{
    return EnsureFor(Clock::Now(), erreur);
}

// An existing file is accepted as it is, without looking at its content: the header is written by
// whoever creates the file. `erreur` is assigned on failure alone, so a caller must go by the
// result and not by the text.
bool TJournalActions::EnsureFor(TDateTime moment, QString &erreur)
{
    const QString path = FilePath(moment);
    if (QFileInfo::exists(path))
        return true;
    QString cause;
    if (!QDir().mkpath(m_folder)) {
        cause = QStringLiteral("dossier %1 impossible à créer").arg(QDir::toNativeSeparators(m_folder));
    } else {
        // NewOnly: of two terminals creating the day's file, one header wins.
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // The flush is part of the test because write() may merely fill Qt's buffer: a full
            // disk can show up as late as here.
            if (f.write(JournalActionsEncode(kEnteteJournalActions + CRLF)) >= 0 && f.flush())
                return true;
            cause = f.errorString();
        } else if (QFileInfo::exists(path)) {
            // The file appeared between the first check and the open, so the other creator's file
            // serves as well.
            return true;
        } else {
            cause = f.errorString();
        }
    }
    erreur = QStringLiteral(
                 "Une erreur s'est produite pendant l'ouverture du fichier csv.\r\nLe code d'erreur est :") +
             cause;
    JournalActionsTrace(erreur);
    return false;
}

// The flag m_personne decides, not an id of zero. With matricule "A12" and id 57 the line starts
// "A12;57;"; with nobody set it starts ";;", so the date stays in the third column.
QString TJournalActions::FormatLine(const QString &action, TDateTime moment) const
{
    const QString matricule = m_personne ? m_matricule : QString();
    const QString id = m_personne ? QString::number(m_personneId) : QString();
    return QStringList{matricule, id, FormatDateShort(moment), FormatTimeLong(moment), action}.join(u';');
}

bool TJournalActions::LogAction(const QString &action, QString *erreur)
{
    if (!m_actif)
        return true;
    // One moment for the file and the line, even at midnight.
    const TDateTime moment = Clock::Now();
    QString texte;
    if (!EnsureFor(moment, texte)) {
        // Nobody answers a box on a terminal: the trace log keeps the warning.
        JournalActionsTrace(texte);
        if (erreur)
            *erreur = texte;
        return false;
    }
    // Line breaks would start a line of their own.
    const QString ligne = FormatLine(ReplaceLineBreaks(action), moment);
    // Opened and closed for each line, so no handle stays on yesterday's file after midnight.
    // Append puts the text at the end, after what another terminal may have added since.
    QFile f(FilePath(moment));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) ||
        f.write(JournalActionsEncode(ligne + CRLF)) < 0 || !f.flush())
        JournalActionsTrace(QStringLiteral("ligne perdue (%1) : %2").arg(f.errorString(), ligne));
    return true;
}
