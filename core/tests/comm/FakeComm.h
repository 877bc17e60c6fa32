/*
 * Lets a test replace the communication library by a fake one and see what was called. Script puts
 * an export's result and reply into environment variables, the wrappers under test call the fake
 * library, and TakeCalls reads back the log it wrote. Use must come before the library is loaded,
 * since creating the object copies the file but does not redirect the loader.
 */
#pragma once

#include "core/CommLibrary.h"
#include "core/GlobalRecords.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// One recorded call of the stand-in library.
struct FakeCall
{
    // The export's name; the arguments follow as text, numbers included.
    QString call;
    QStringList args;
};

// The stand-in copied into a folder of its own under the real library's
// name, the binding pointed at it, its script in the environment; all undone
// afterwards, GlobalVar's library and version included.
class FakeCommFolder
{
public:
    FakeCommFolder()
    {
        m_file = m_dir.filePath(CommLibraryFileName());
        // EXPECT rather than ASSERT, because ASSERT returns from the function and does not compile
        // in a constructor.
        EXPECT_TRUE(QFile::copy(QStringLiteral(FAKECOMM_PATH), m_file));
        Set("QUIO_FAKECOMM_LOG", m_dir.filePath(QStringLiteral("calls.jsonl")).toUtf8());
    }
    ~FakeCommFolder()
    {
        // The library is unloaded while its file still exists: the temporary folder goes only
        // after this body has run.
        if (GlobalVar.CommLibrary)
            UnloadCommLibrary(GlobalVar.CommLibrary);
        GlobalVar.CommLibrary = nullptr;
        GlobalVar.InfoCommunication = TQuioCommunicationInfo();
        SetCommLibraryFolderForTests(QString());
        for (const QByteArray &name : m_set)
            qunsetenv(name.constData());
    }
    FakeCommFolder(const FakeCommFolder &) = delete;
    FakeCommFolder &operator=(const FakeCommFolder &) = delete;

    QString Folder() const { return m_dir.path(); }
    void Use() const { SetCommLibraryFolderForTests(m_dir.path()); }

    void Set(const char *name, const QByteArray &value)
    {
        qputenv(name, value);
        // The name is copied, so Script may pass a temporary buffer.
        m_set.append(name);
    }
    void Script(const char *exportName, int result, const QString &reply = QString())
    {
        Set(QByteArray("QUIO_FAKECOMM_").append(exportName).append("_RESULT").constData(),
            QByteArray::number(result));
        // Written even without a reply, so an earlier one cannot leak into the next call.
        Set(QByteArray("QUIO_FAKECOMM_").append(exportName).append("_REPLY").constData(), reply.toUtf8());
    }

    // The calls recorded so far, and forgets them.
    QList<FakeCall> TakeCalls()
    {
        QList<FakeCall> calls;
        QFile log(m_dir.filePath(QStringLiteral("calls.jsonl")));
        if (!log.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            FakeCall c{o.value(QStringLiteral("call")).toString(), {}};
            // Seventeen digits keep a double exact, yet short values stay short: 990 gives "990"
            // and 45356.5 gives "45356.5".
            for (const QJsonValue &v : o.value(QStringLiteral("args")).toArray())
                c.args.append(v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : v.toString());
            calls.append(c);
        }
        log.close();
        log.remove();
        return calls;
    }

private:
    QTemporaryDir m_dir;
    QString m_file;
    QList<QByteArray> m_set;
};
