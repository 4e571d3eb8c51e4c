#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

// The error every part of the program raises: an English message, shown to
// the user by whoever catches it (or by the application's last-resort handler).
class Exception : public std::exception
{
public:
    explicit Exception(const QString &message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Ends the current operation without any further message.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

#define TARVEL_EXCEPTION(Name, Base)                      \
    class Name : public Base                              \
    {                                                     \
    public:                                               \
        explicit Name(const QString &message) : Base(message) {} \
    };

TARVEL_EXCEPTION(EConvertError, Exception)    // a text that is not a value of the wanted type
TARVEL_EXCEPTION(EListError, Exception)       // an index outside a list
TARVEL_EXCEPTION(EAbstractError, Exception)   // an operation a subclass must provide
TARVEL_EXCEPTION(EDatabaseError, Exception)   // datasets, fields and connections
TARVEL_EXCEPTION(EStreamError, Exception)     // files and streams
TARVEL_EXCEPTION(EReadError, EStreamError)    // reading streamed objects
TARVEL_EXCEPTION(EParserError, Exception)     // object text that cannot be parsed
TARVEL_EXCEPTION(EClassNotFound, Exception)   // a class name no registry knows
