/*
 * Runs an external office program to turn one document into another format. Each conversion looks
 * the program up again, starts it without a window on a throwaway profile, waits for it, then
 * checks that the expected file really exists. A failed step returns an empty text, with its
 * reason in `error` when the caller gave one. The call blocks until the program ends or the time
 * limit passes, and nothing is kept between calls.
 */
#include "platform/office/OfficeConverter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

void SetOfficeError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QString OfficeConverterProgram()
{
    // A configured program is final: when it is not executable the result is empty, and the PATH
    // is not searched instead.
    const QString configured = qEnvironmentVariable("QUIO_SOFFICE").trimmed();
    if (!configured.isEmpty())
        return QFileInfo(configured).isExecutable() ? configured : QString();
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool OfficeConverterAvailable()
{
    return !OfficeConverterProgram().isEmpty();
}

QString ConvertWithOffice(const QString &input, const QString &format, const QString &outputFolder, QString *error,
                          int timeoutMs)
{
    const QString program = OfficeConverterProgram();
    if (program.isEmpty()) {
        SetOfficeError(error, QStringLiteral("LibreOffice n'est pas installé sur cet ordinateur : "
                                             "la conversion du document Word est impossible."));
        return {};
    }
    const QFileInfo source(input);
    if (!source.isFile()) {
        SetOfficeError(error, QStringLiteral("Le fichier à convertir est introuvable : %1").arg(input));
        return {};
    }
    // Declared before `process`, so it is destroyed after it: the profile folder outlives the
    // program that uses it.
    QTemporaryDir profile;
    if (!profile.isValid()) {
        SetOfficeError(error, QStringLiteral("Impossible de préparer la conversion du document Word."));
        return {};
    }
    QProcess process;
    process.setProgram(program);
    // Arguments, never a shell line: the file names are the user's.
    process.setArguments({QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(profile.path()).toString(QUrl::FullyEncoded),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outputFolder,
                          source.absoluteFilePath()});
    // Puts error output in the same stream, so the readAll() below picks up messages from both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(15000)) {
        SetOfficeError(error, QStringLiteral("LibreOffice n'a pas pu être démarré : %1").arg(process.errorString()));
        return {};
    }
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait lets the killed program end before the profile folder is deleted.
        process.kill();
        process.waitForFinished(5000);
        SetOfficeError(error, QStringLiteral("La conversion du document Word par LibreOffice n'a pas abouti "
                                             "dans le temps imparti."));
        return {};
    }
    // completeBaseName() drops only the last extension: "a.b.doc" converted to "docx" is expected
    // as "a.b.docx". `format` must therefore be a bare extension.
    const QString made = QDir(outputFolder).filePath(source.completeBaseName() + QLatin1Char('.') + format);
    // A zero exit code is not enough: the file must be there too.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo(made).isFile()) {
        const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
        SetOfficeError(error, QStringLiteral("LibreOffice n'a pas pu convertir le document Word.") +
                                  (said.isEmpty() ? QString() : QStringLiteral("\r\n") + said.left(500)));
        return {};
    }
    return made;
}
