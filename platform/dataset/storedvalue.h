#pragma once

#include <QtGlobal>

// A value as a row store keeps it, read in place without a QVariant: an
// integer, a float, a text as its stored UTF-8 (which may hold bytes that
// are no UTF-8), bytes, or null. Other values (Booleans, dates and times,
// values of 64 KiB or more) are Other: read them as QVariants. Data points
// into the store and stays valid until the dataset's rows change.
struct TStoredValue
{
    enum TKind : quint8 { Null, Integer, Float, Text, Bytes, Other };
    TKind Kind = Null;
    qint64 IntValue = 0;
    double FloatValue = 0;
    const char *Data = nullptr;   // Text, Bytes
    qsizetype Size = 0;
};
