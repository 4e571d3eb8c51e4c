// Where the records the extended filter accepts lie in the order of an
// index: the key to start reading at, and the records past which a read
// in either direction finds no more. Both only where the index orders the
// field as the client filter compares it: numbers and dates always, texts
// when the index and the filter both compare them by character code.

#include "data/btrieve/btrvcodepage.h"
#include "data/btrieve/btrvfields.h"
#include "data/btrieve/btrvfilter.h"
#include "data/btrieve/btrvindex.h"
#include "data/btrieve/btrvnumbers.h"
#include "data/btrieve/btrvvalues.h"
#include "foundation/dbfilter.h"
#include "foundation/filterparser.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"

#include <QLocale>

#include <cmath>
#include <optional>

// Filled by OrderedSegment: the name as the index field names list it, the table field found under
// that name, and whether the key sorts the segment descending.
struct TExtendedFilter::Segment
{
    QString name;
    const TBTRVField *field = nullptr;
    bool descending = false;
};

namespace {

using Number = long double;

// The key types that order a field's values as the client filter does.
bool keyTypeFits(TBTRVDataType type, int keyType)
{
    // Only the listed key type codes count as ordering a field type as the filter compares it.
    // Every other field type, blobs among them, returns false, so no start key or range test is
    // derived for it.
    switch (type) {
    case btTinyInt: case btSmallInt: case btInteger: case btInt64: case btAutoInc: case btAutoIncSmall:
        return keyType == 1 || keyType == 15;
    case btWord: case btCardinal: return keyType == 14;
    case btByte: return keyType == 14 || keyType == 0;
    case btSingle: case btDouble: return keyType == 2;
    case btCurrency: return keyType == 19;
    case btBCD: return keyType == 5;
    case btDate: return keyType == 3;
    case btTime: return keyType == 4;
    case btString: return keyType == 0;
    case btLString: return keyType == 10;
    case btZString: case btVarChar: return keyType == 11;
    default: return false;
    }
}

// Only characters 0x20 to 0x7E pass, and an empty text passes. QString comparison then orders the
// text the way the key's bytes sort.
bool printableAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// The bounds BTRVIntegerRange fills in are discarded; only whether the type has an integer range
// matters.
bool isIntegerType(TBTRVDataType type)
{
    qint64 minimum, maximum;
    return BTRVIntegerRange(type, minimum, maximum);
}

// The number a term's constant means for a field, as the client filter
// compares it; none for a constant the field cannot be compared with.
std::optional<Number> constantNumber(TBTRVDataType type, const QVariant &constant)
{
    // A constant that cannot be converted throws EConvertError, which becomes no value, so that
    // term just adds no bound. A double given for an integer field keeps its fraction, so
    // numberBound can round it toward the read direction.
    try {
        if (isIntegerType(type)) {
            if (constant.typeId() == QMetaType::Double)
                return Number(constant.toDouble());
            // Cardinal and Int64 go through AsLargeInt, because their values may be beyond what
            // AsInteger holds.
            if (type == btCardinal || type == btInt64)
                return Number(FilterConstant::AsLargeInt(constant));
            return Number(FilterConstant::AsInteger(constant));
        }
        switch (type) {
        // For a currency, numberBound later divides this order value by 10000 to write the key
        // text.
        case btCurrency: return FilterConstant::CurrencyOrder(FilterConstant::AsFloat(constant));
        case btDate: case btTime: return Number(FilterConstant::AsDateTime(constant));
        default: return Number(FilterConstant::AsFloat(constant));
        }
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

// The number the current value of a dataset field means, alike.
Number valueNumber(TBTRVDataType type, const TField &field)
{
    // This mirrors constantNumber for the field's current value, so PastRange compares like with
    // like. Nothing is caught here.
    if (isIntegerType(type))
        return Number(field.AsLargeInt());
    switch (type) {
    case btCurrency: return FilterConstant::CurrencyOrder(field.AsFloat());
    case btDate: case btTime: return Number(DateTimeToDouble(field.AsDateTime()));
    default: return Number(field.AsFloat());
    }
}

// A string constant up to its first wildcard.
QString literalPart(const QString &text, bool noPartialCompare)
{
    // With partial compare off, "*" and "?" are plain characters. Otherwise the text is cut at the
    // first "?" and then at the first "*". indexOf gives -1 when the character is absent, and
    // left(-1) keeps the whole text: "AB?C*D" gives "AB", "*X" gives "".
    if (noPartialCompare)
        return text;
    QString literal = text.left(text.indexOf(u'?'));
    return literal.left(literal.indexOf(u'*'));
}

bool hasWildcard(const QString &text, bool noPartialCompare)
{
    return !noPartialCompare && (text.contains(u'*') || text.contains(u'?'));
}

QString numberText(Number value)
{
    // Written in shortest round-trip form with no exponent, and with the decimal separator of
    // FormatSettings. For example, 1.5 with a comma separator gives "1,5".
    return QString::number(double(value), 'f', QLocale::FloatingPointShortest)
        .replace(u'.', FormatSettings().DecimalSeparator);
}

// A key value for a segment: its text, how it sorts, and whether every
// record the filter accepts holds exactly this value.
struct Bound
{
    QString text;
    Number number = 0;
    bool pinned = false;

    // Texts compare by UTF-16 code, and that agrees with the key's byte order only because
    // stringBound admits printable ASCII alone.
    bool before(const Bound &other, bool isString) const
    {
        return isString ? text < other.text : number < other.number;
    }
};

} // namespace

// Fails when the position is past the listed names, the name is empty, no index is selected,
// FindIndex throws, the index has fewer segments, the field is unknown, or the key segment belongs
// to another field. The segment's key type must also fit the field type. String segments must in
// addition be neither case-insensitive nor alternate-collated, and StringOrderAgrees must hold.
bool TExtendedFilter::OrderedSegment(const QString &indexFieldNames, int position, Segment &segment)
{
    const QStringList names = indexFieldNames.split(u';');
    if (position >= names.size() || names.at(position).isEmpty() || m_table->IndexName().isEmpty())
        return false;
    segment.name = names.at(position);
    const TBTRVIndex *index = nullptr;
    try {
        index = m_table->IndexDefs().FindIndex(m_table->IndexName());
    } catch (const Exception &) {
        return false;
    }
    if (position >= index->Segments()->Count())
        return false;
    const TBTRVSegment *keySegment = index->Segments()->Items(position);
    segment.field = m_table->BTRVFields().FindField(segment.name);
    if (!segment.field || keySegment->Field().compare(segment.name, Qt::CaseInsensitive) != 0)
        return false;
    segment.descending = keySegment->Flags().testFlag(Descending);
    const TBTRVDataType type = segment.field->DataType();
    if (!keyTypeFits(type, m_table->SegmentKeyType(index->Number(), position)))
        return false;
    if (!IsBTRVStringType(type))
        return true;
    return !keySegment->Flags().testAnyFlags(TBTIIndexFlags(::CaseInsensitive | ::BAlternate))
        && StringOrderAgrees(m_table->TextConversion(), m_caseInsensitive, m_noPartialCompare);
}

namespace {

// Gives no bound for an empty literal, for one that holds ";" (which separates the start key's
// segments), for one that is not printable ASCII, or for a wildcard text on a descending segment.
std::optional<Bound> stringBound(const TBTRVField &field, bool descending, const TBTRVExpression &term,
                                 bool noPartialCompare)
{
    const QString text = FilterConstant::AsString(term.Constant);
    const bool partial = hasWildcard(text, noPartialCompare);
    Bound bound;
    bound.text = literalPart(text, noPartialCompare);
    if (bound.text.isEmpty() || bound.text.contains(u';') || !printableAscii(bound.text) || (descending && partial))
        return std::nullopt;
    if (field.DataType() == btString && !descending) {
        // the key holds the text padded with blanks, the value may be padded
        // with bytes below them: the last character goes
        if (bound.text.back() <= u' ')
            return std::nullopt;
        // For example, "ABC" becomes "AB", so reading starts at or before every value that begins
        // with "ABC". A single character leaves nothing and gives no bound. A btString bound is
        // never pinned.
        bound.text.chop(1);
        if (bound.text.isEmpty())
            return std::nullopt;
        return bound;
    }
    // Only an equality with no wildcard pins a segment. Only then can a later segment narrow the
    // start.
    bound.pinned = term.Operator == opEqual && !partial && field.DataType() != btString;
    return bound;
}

std::optional<Bound> numberBound(const TBTRVField &field, bool descending, const TBTRVExpression &term)
{
    const TBTRVDataType type = field.DataType();
    const std::optional<Number> constant = constantNumber(type, term.Constant);
    if (!constant)
        return std::nullopt;
    const Number c = *constant;
    Bound bound;
    qint64 minimum, maximum;
    // Ascending: "> c" starts at floor(c)+1, anything else at ceil(c). Descending: "< c" starts at
    // ceil(c)-1, anything else at floor(c). For example, ">= 2.5" gives 3, "> 2" gives 3, and "=
    // 2.5" gives 3, which is unpinned because 3 differs from 2.5.
    if (BTRVIntegerRange(type, minimum, maximum)) {
        Number n = descending ? (term.Operator == opLess ? std::ceil(c) - 1 : std::floor(c))
                              : (term.Operator == opGreater ? std::floor(c) + 1 : std::ceil(c));
        // A clamped value no longer equals the constant, so it cannot pin the segment.
        n = qBound(Number(minimum), n, Number(maximum));
        bound.number = n;
        bound.text = QString::number(qint64(n));
        bound.pinned = term.Operator == opEqual && n == c;
        return bound;
    }
    bound.number = c;
    switch (type) {
    case btDate: {
        // Years outside 1 to 9999 give no bound. A format without "yyyy" has its "yy" widened, so
        // "dd/mm/yy" becomes "dd/mm/yyyy". Only a whole-day constant pins, because dates compare
        // as numbers that include the time.
        const QDate date = DoubleToDateTime(double(c)).date();
        if (date.year() < 1 || date.year() > 9999)
            return std::nullopt;
        QString format = FormatSettings().ShortDateFormat;
        if (!format.contains(QLatin1String("yyyy")))
            format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        bound.text = FormatDateTime(format, date, QTime(0, 0));
        bound.pinned = term.Operator == opEqual && c == std::floor(c);
        return bound;
    }
    case btTime:
        // Only a time of day in [0, 1) has a key text, and it is written with milliseconds. A time
        // bound is never pinned.
        if (c < 0 || c >= 1)
            return std::nullopt;
        bound.text = FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), DoubleToDateTime(double(c)));
        return bound;
    case btBCD:
        // The negated comparison also rejects NaN. The test is whether the value, scaled to four
        // decimals, stays below the all-nines maximum of the field's size.
        if (field.Decimals() > 4 || !(std::fabs(c) * 10000 < Number(MaxBCD(field.Size()))))
            return std::nullopt;
        break;
    case btCurrency:
        bound.text = numberText(c / 10000);
        return bound;
    default:
        break;
    }
    bound.text = numberText(c);
    return bound;
}

} // namespace

// Builds one ";"-terminated entry per non-empty index field name, for example "5;3;". An OR
// anywhere, or no terms at all, gives an empty key.
QString TExtendedFilter::GetStartKey(const QString &indexFieldNames)
{
    if (Terms().isEmpty() || HasOr())
        return QString();
    const int count = int(indexFieldNames.split(u';', Qt::SkipEmptyParts).size());
    QString key;
    bool open = true;
    for (int position = 0; position < count; ++position) {
        Segment segment;
        // Once a segment is unusable, or was not pinned by an equality, every later segment
        // contributes only its ";".
        open = open && OrderedSegment(indexFieldNames, position, segment);
        std::optional<Bound> best;
        bool pinned = false;
        // Evaluated only while the segment is usable, because segment.field is null otherwise.
        const bool isString = open && IsBTRVStringType(segment.field->DataType());
        for (const TBTRVExpression &term : std::as_const(m_terms)) {
            const quint8 op = term.Operator;
            // Only terms on this field count, and only equalities or bounds on the side the read
            // starts from: ">"/">=" ascending, "<"/"<=" descending.
            if (!open || term.FieldName.compare(segment.name, Qt::CaseInsensitive) != 0
                || (op != opEqual && op != (segment.descending ? opLess : opGreater)
                    && op != (segment.descending ? opLessEqual : opGreaterEqual)))
                continue;
            const std::optional<Bound> bound = isString
                ? stringBound(*segment.field, segment.descending, term, m_noPartialCompare)
                : numberBound(*segment.field, segment.descending, term);
            if (!bound)
                continue;
            // Among these bounds, the one that sorts first is kept; on a tie, the earlier term
            // stays.
            if (!best || bound->before(*best, isString))
                best = bound;
        }
        // A second pass checks whether some equality on the field yields a pinned bound with the
        // same text as the chosen one. For example, "A >= 5 and A = 5" chooses 5 and pins it.
        for (const TBTRVExpression &term : std::as_const(m_terms)) {
            if (!best || term.Operator != opEqual || term.FieldName.compare(segment.name, Qt::CaseInsensitive) != 0)
                continue;
            const std::optional<Bound> bound = isString
                ? stringBound(*segment.field, segment.descending, term, m_noPartialCompare)
                : numberBound(*segment.field, segment.descending, term);
            pinned = pinned || (bound && bound->pinned && bound->text == best->text);
        }
        if (best)
            key += best->text;
        key += u';';
        open = best && pinned;
    }
    // When the first segment gave no text, there is no start key at all. For example, "B > 2"
    // alone on index "A;B" gives "".
    return key.startsWith(u';') ? QString() : key;
}

// Looks only at the first index field. It tells whether the filter dataset's current value already
// lies beyond a bound on the side the read has left. Field lists shorter than two characters, OR
// filters, unordered segments, and a missing or null value all give false.
bool TExtendedFilter::PastRange(const QString &indexFieldNames, bool before)
{
    if (indexFieldNames.size() < 2 || HasOr())
        return false;
    Segment segment;
    if (!OrderedSegment(indexFieldNames, 0, segment))
        return false;
    const TField *value = m_table->FilterDataSet()->FindField(segment.name);
    if (!value || value->IsNull())
        return false;
    // the bounds behind the read: lower ones when it goes down the values
    const bool lowerBounds = before != segment.descending;
    const TBTRVDataType type = segment.field->DataType();
    for (const TBTRVExpression &term : std::as_const(m_terms)) {
        const quint8 op = term.Operator;
        if (term.FieldName.compare(segment.name, Qt::CaseInsensitive) != 0
            || (op != opEqual && op != (lowerBounds ? opGreater : opLess)
                && op != (lowerBounds ? opGreaterEqual : opLessEqual)))
            continue;
        if (IsBTRVStringType(type)) {
            const QString literal = literalPart(FilterConstant::AsString(term.Constant), m_noPartialCompare);
            if (literal.isEmpty() || !printableAscii(literal))
                continue;
            // Only as many leading characters as the literal has are compared, by character code.
            // For example, literal "M" and value "Apple" compare "A" with "M", which is below.
            const int order = value->AsString().left(literal.size()).compare(literal);
            if (lowerBounds ? order < 0 : order > 0)
                return true;
            continue;
        }
        const std::optional<Number> c = constantNumber(type, term.Constant);
        const Number v = valueNumber(type, *value);
        // A constant that cannot be converted skips the term.
        if (c && (lowerBounds ? v < *c : v > *c))
            return true;
    }
    return false;
}

bool TExtendedFilter::IsBeforeRange(const QString &indexFieldNames)
{
    return PastRange(indexFieldNames, true);
}

bool TExtendedFilter::IsAfterRange(const QString &indexFieldNames)
{
    return PastRange(indexFieldNames, false);
}
