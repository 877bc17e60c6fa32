#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <utility>
#include <vector>

// What the font tests share: a decoy font installed where the system's
// fontconfig would find it, and programs run under a chosen environment.

// --- A decoy font: DejaVu Sans Mono's outlines and metrics under the name
// "Arial", so that a machine "having Arial" would lay pages out differently.

inline void DecoyPut16(QByteArray &bytes, quint16 value)
{
    char be[2];
    qToBigEndian(value, be);
    bytes.append(be, 2);
}

// A 'name' table, format 0, of Windows Unicode BMP records in US English
// (records sorted by name ID, as the format wants).
inline QByteArray DecoyNameTable(const std::vector<std::pair<quint16, QString>> &names)
{
    QByteArray records, strings;
    for (const auto &[id, text] : names) {
        QByteArray utf16;
        for (const QChar c : text)
            DecoyPut16(utf16, c.unicode());
        for (const quint16 field :
             {quint16(3), quint16(1), quint16(0x409), id, quint16(utf16.size()), quint16(strings.size())})
            DecoyPut16(records, field);
        strings += utf16;
    }
    QByteArray table;
    DecoyPut16(table, 0);
    DecoyPut16(table, quint16(names.size()));
    DecoyPut16(table, quint16(6 + records.size()));
    return table + records + strings;
}

// `font` with its 'name' table replaced by `names`, appended 4-byte aligned
// at the end; empty when `font` has no such table. Checksums are left stale:
// FreeType does not verify them.
inline QByteArray RenamedFont(QByteArray font, const std::vector<std::pair<quint16, QString>> &names)
{
    if (font.size() < 12)
        return {};
    const int tables = qFromBigEndian<quint16>(font.constData() + 4);
    for (int i = 0; i < tables && 12 + 16 * (i + 1) <= font.size(); ++i) {
        const qsizetype record = 12 + 16 * i;
        if (font.mid(record, 4) != "name")
            continue;
        while (font.size() % 4 != 0)
            font.append('\0');
        const QByteArray table = DecoyNameTable(names);
        qToBigEndian(quint32(font.size()), font.data() + record + 8);
        qToBigEndian(quint32(table.size()), font.data() + record + 12);
        return font + table;
    }
    return {};
}

inline bool WriteDecoyArial(const QString &path, QString &why)
{
    const QString source = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        why = source + QStringLiteral(" unreadable (fonts-dejavu-core is in packages.txt)");
        return false;
    }
    const QByteArray decoy = RenamedFont(in.readAll(), {{1, QStringLiteral("Arial")},
                                                        {2, QStringLiteral("Regular")},
                                                        {3, QStringLiteral("Quio: Arial decoy")},
                                                        {4, QStringLiteral("Arial")},
                                                        {6, QStringLiteral("ArialDecoy")}});
    QFile out(path);
    if (decoy.isEmpty() || !QDir().mkpath(QFileInfo(path).path()) || !out.open(QIODevice::WriteOnly) ||
        out.write(decoy) != decoy.size()) {
        why = QStringLiteral("cannot write the decoy ") + path;
        return false;
    }
    return true;
}

// --- Programs run under a given environment.

struct FontProgramRun
{
    bool ok = false; // finished in time with exit code 0
    QString out;
    QString why; // when not ok: what happened, and stderr
};

// Runs `program` to its end, bounded by `timeoutMs`.
inline FontProgramRun RunFontProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                                     int timeoutMs = 30000)
{
    FontProgramRun run;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted(30000)) {
        run.why = program + QStringLiteral(" did not start: ") + process.errorString();
        return run;
    }
    const bool finished = process.waitForFinished(timeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    run.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!run.ok)
        run.why = program +
                  (finished ? QStringLiteral(" failed (exit code %1):\n").arg(process.exitCode())
                            : QStringLiteral(" did not finish in %1 s:\n").arg(timeoutMs / 1000)) +
                  err;
    return run;
}

// `env` with HOME and the XDG data and cache folders inside `home`.
inline QProcessEnvironment WithHome(QProcessEnvironment env, const QString &home)
{
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    return env;
}

