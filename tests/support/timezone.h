#pragma once

#include <QByteArray>

// The machine's time zone (TZ) set to zone for as long as the object lives;
// the zone before, or none, comes back when it goes.
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const QByteArray &zone);
    ~TimeZoneScope();
    TimeZoneScope(const TimeZoneScope &) = delete;
    TimeZoneScope &operator=(const TimeZoneScope &) = delete;

private:
    bool m_wasSet;
    QByteArray m_previous;
};
