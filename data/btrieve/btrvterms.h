#pragma once

#include "data/btrieve/btrvfields.h"

#include <QByteArray>
#include <QVariant>

#include <array>

class TBTRVTextConversion;

// One comparison of an extended-get descriptor, as the record manager
// evaluates it on the bytes of a record.
struct TBTRVTerm
{
    // Comparison codes, and the flags added to them.
    enum : quint8 { Equal = 1, Greater = 2, Less = 3, NotEqual = 4, GreaterOrEqual = 5, LessOrEqual = 6 };
    static constexpr quint8 UseACS = 32;
    static constexpr quint8 IgnoreCase = 128;

    quint8 Type = 0;
    quint16 Offset = 0;
    quint8 Comparison = 0;
    QByteArray Value; // its size is the compared length

    // A term every record passes.
    static TBTRVTerm AcceptAll();
    bool operator==(const TBTRVTerm &other) const = default;
};

// What a term is built with besides its field: the table's filter options
// and text conversion, and the alternate collating sequence of the field's key.
struct TBTRVTermContext
{
    bool CaseInsensitive = false;
    bool NoPartialCompare = false;
    const TBTRVTextConversion *Text = nullptr;
    // A key segment on the field has an alternate collating sequence ...
    bool FieldHasACS = false;
    // ... whose 256 weights are these (nullptr when they are not known).
    const uchar *AcsTable = nullptr;
};

// The record manager's data type code of a field type in a filter.
quint8 ExtendedTypeCode(TBTRVDataType type);
// Whether the record manager can compare values of a type at all.
bool CanFilterType(TBTRVDataType type);

// The term of "field op constant" (op a comparison code 1 to 6, constant as
// a filter compiles it). The term selects every record whose field the
// client filter would find matching, and as few others as it can: where the
// record manager cannot decide the comparison as the client filter does, it
// is widened, up to accepting every record.
TBTRVTerm BuildTerm(const TBTRVField &field, quint8 op, const QVariant &constant, const TBTRVTermContext &context);

// The term of a string comparison (the field of a string type).
TBTRVTerm WriteStringTerm(const TBTRVField &field, quint8 op, const QString &text, const TBTRVTermContext &context);

// How strings compare where the client filter compares them with the user's
// locale: plainly by character code (the C locale) or otherwise.
bool LocaleOrdersByCode();
// Whether the client filter orders the texts of a file as the record
// manager orders their bytes, when compared with printable ASCII texts.
bool StringOrderAgrees(const TBTRVTextConversion &text, bool caseInsensitive, bool noPartialCompare);
