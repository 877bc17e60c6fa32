/*
 * Stores the message also as UTF-8, so that what() points into memory the exception owns.
 */
#include "core/base/Exception.h"

Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString &message)
{
    m_message = message;
    m_utf8 = message.toUtf8();
}

void Abort()
{
    throw EAbort();
}
