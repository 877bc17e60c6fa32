#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A stand-in for the crontab command, in a folder of its own: "-l" prints the
// table (or "no crontab for ..." and fails), "-" replaces it from stdin; each
// call is appended to "calls". Like the real one, the new table replaces
// the old only once read whole. The machine's real crontab is never touched.
class FakeCrontab
{
public:
    FakeCrontab()
    {
        QFile script(Program());
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\n"
                         "d=$(dirname \"$0\")\n"
                         "echo \"$*\" >> \"$d/calls\"\n"
                         "case \"$1\" in\n"
                         "-l) if [ -f \"$d/table\" ]; then cat \"$d/table\"; "
                         "else echo \"no crontab for someone\" >&2; exit 1; fi ;;\n"
                         "-) cat > \"$d/table.new\" && mv \"$d/table.new\" \"$d/table\" ;;\n"
                         "*) exit 2 ;;\n"
                         "esac\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString Program() const { return m_dir.filePath(QStringLiteral("crontab")); }
    // The table as written, "(absent)" before any write.
    QString Table() const { return Read(QStringLiteral("table")); }
    void SetTable(const QByteArray &table) const
    {
        QFile f(m_dir.filePath(QStringLiteral("table")));
        if (f.open(QIODevice::WriteOnly))
            f.write(table);
    }
    QString Calls() const { return Read(QStringLiteral("calls")); }

private:
    QString Read(const QString &name) const
    {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(absent)");
    }
    QTemporaryDir m_dir;
};
