#pragma once

#include <QFlags>
#include <QStringList>

// The record manager's key flags, one bit each of a 16-bit word (bit 0 first).
enum TBTIIndexFlag : quint16 {
    Duplicates = 0x0001,
    Modifiable = 0x0002,
    BBinary = 0x0004,
    BNull = 0x0008,
    Segmented = 0x0010,
    BAlternate = 0x0020,
    Descending = 0x0040,
    RepeatDuplicates = 0x0080,
    BExtended = 0x0100,
    BNullAnySegment = 0x0200,
    CaseInsensitive = 0x0400,
    ForNamedACS = 0x0800,
    AutoIncrement = 0x1000,
    None2 = 0x2000,
    KeyOnly = 0x4000,
    PendingKey = 0x8000,
};
Q_DECLARE_FLAGS(TBTIIndexFlags, TBTIIndexFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TBTIIndexFlags)

// The flags that belong to a whole key rather than to one of its segments.
constexpr TBTIIndexFlags IndexLevelFlags =
    TBTIIndexFlags(Duplicates | Modifiable | BNull | RepeatDuplicates | BNullAnySegment);

// The flags' names, by bit.
inline QStringList BTIIndexFlagNames()
{
    return {"Duplicates", "Modifiable", "BBinary", "BNull", "Segmented", "BAlternate",
            "Descending", "RepeatDuplicates", "BExtended", "BNullAnySegment", "CaseInsensitive",
            "ForNamedACS", "AutoIncrement", "None2", "KeyOnly", "PendingKey"};
}
