/*
 * Sets TZ for the object's lifetime and calls tzset after each change so the C library's
 * local-time functions see it.
 */
#include "timezone.h"

#include <QtGlobal>

#include <ctime>

TimeZoneScope::TimeZoneScope(const QByteArray &zone)
    : m_wasSet(qEnvironmentVariableIsSet("TZ"))
    , m_previous(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    tzset();
}

TimeZoneScope::~TimeZoneScope()
{
    if (m_wasSet)
        qputenv("TZ", m_previous);
    else
        qunsetenv("TZ");
    tzset();
}
