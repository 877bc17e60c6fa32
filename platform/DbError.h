#pragma once

#include "core/base/Exception.h"

#include <QStringList>

class QSqlError;

// What went wrong at the database, told apart without reading driver texts.
enum class DbErrorKind {
    Other,
    CannotConnect,  // server or file unreachable, missing database
    LoginRefused,   // user unknown or password refused
    RowChanged,     // optimistic post refused: another user changed the row
    KeyViolation,   // primary or unique key violation
    ForeignKey,     // a referencing or referenced row prevents the change
    NotNull,        // a required column was left empty
    Busy,           // the database is locked by another workstation
};

class EDatabaseError : public Exception
{
public:
    EDatabaseError(DbErrorKind kind, const QString &message, const QString &nativeCode = QString())
        : Exception(message), m_kind(kind), m_nativeCode(nativeCode)
    {
    }
    DbErrorKind Kind() const { return m_kind; }
    const QString &NativeCode() const { return m_nativeCode; }

private:
    DbErrorKind m_kind;
    QString m_nativeCode;
};

// French message of the post refused because the row changed since it was read.
QString RowChangedMessage();
// The same, naming the fields that another user changed.
QString RowChangedMessage(const QStringList &fields);
