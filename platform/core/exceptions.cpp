/*
 * Keeps the UTF-8 bytes beside the message so that what() can return them.
 */
#include "platform/core/exceptions.h"

Exception::Exception(const QString &message)
    : m_message(message)
    , m_utf8(message.toUtf8())
{
}
