#pragma once

#include <QString>
#include <exception>

// Base of every exception of the program: a French message for the user.
class Exception : public std::exception
{
public:
    explicit Exception(QString message = QString());
    ~Exception() override;

    const QString &Message() const { return m_message; }
    void SetMessage(const QString &message);
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Ends an operation without any message: the user has been told already.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// A text that is not a valid number or date, or date parts that make no date.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A remote service or the network failed (mail, SMS, the online platform).
class ENetworkError : public Exception
{
public:
    using Exception::Exception;
};

// Raises the silent abort.
[[noreturn]] void Abort();
