/*
 * Turns a filter text into a postfix list of field comparisons and AND, OR and NOT items, and
 * tests the data set's current record against it. Compiler parses by recursive descent, with OR
 * binding loosest, then AND, then a term, and appends each operator after its operands. Evaluate
 * compiles when the list is empty and runs the list on a stack of booleans. Each comparison
 * converts its constant through FilterConstant to the left field's type.
 */
#include "foundation/dbfilter.h"

#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/variants.h"

#include <QLocale>
#include <QVarLengthArray>

#include <cmath>
#include <vector>

namespace {

// Parentheses and NOT deeper than this are refused rather than recursed into.
constexpr int maxNesting = 200;

[[noreturn]] void undefinedOperator()
{
    throw Exception(QStringLiteral("Undefined operator."));
}

// Only the six ordering operators are handled; opBitAnd or any other code throws, so a caller that
// allows a bit test checks for it first.
template <typename T>
bool compareOrdered(const T &a, const T &b, quint8 op)
{
    switch (op) {
    case opEqual: return a == b;
    case opGreater: return a > b;
    case opLess: return a < b;
    case opNotEqual: return a != b;
    case opGreaterEqual: return a >= b;
    case opLessEqual: return a <= b;
    default: undefinedOperator();
    }
}

// A bit test holds when every bit of the constant is set in the value: 13 with 5 gives 5 and
// holds, while 13 with 6 gives 4 and fails.
template <typename T>
bool compareIntegers(T value, T constant, quint8 op)
{
    if (op == opBitAnd)
        return (value & constant) == constant;
    return compareOrdered(value, constant, op);
}

// Decides whether an integer field may take a double constant as an integer: the value must lie
// inside the 32-bit range and have no fraction. NaN fails every test and counts as not whole.
bool isWholeInteger(double value)
{
    return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()
           && value == std::trunc(value);
}

[[noreturn]] void cannotConvert(const QVariant &constant, const char *type)
{
    throw EConvertError(QStringLiteral("Could not convert '%1' into type (%2)")
                            .arg(constant.toString(), QLatin1String(type)));
}

// A constant rounded to the nearest integer of type T.
template <typename T>
T wholeNumber(const QVariant &constant, const char *type)
{
    double value = 0;
    // A text is first read as a trimmed plain integer and kept if it fits T; otherwise it is read
    // as a floating number. Other constants go through AsFloat.
    if (constant.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 integer = constant.toString().trimmed().toLongLong(&ok);
        if (ok && integer >= std::numeric_limits<T>::min() && integer <= std::numeric_limits<T>::max())
            return T(integer);
        if (!TryStrToFloat(constant.toString(), value))
            cannotConvert(constant, type);
    } else {
        value = FilterConstant::AsFloat(constant);
    }
    // Rounds by the current rounding mode, which by default goes to nearest with ties to even: 2.5
    // becomes 2 and 3.5 becomes 4.
    value = std::nearbyint(value);
    // the limits as doubles: 2^63 itself is beyond the 64-bit integers
    if (!(value >= double(std::numeric_limits<T>::min()) && value < -double(std::numeric_limits<T>::min())))
        cannotConvert(constant, type);
    // The negated range test also rejects NaN; for qint32, 2147483647.6 rounds to 2147483648,
    // which equals minus the minimum and is refused.
    return T(value);
}

// The date and time a field's value reads, to the microsecond: a date at
// its midnight, a time on the day date-time numbers count from; a text as a
// date-time field reads it; any other value as its AsDateTime gives it.
TWallDateTime wallClockOf(const TField &field)
{
    const QVariant value = field.AsVariant();
    QDate date;
    TWallTime time;
    if (WallClockOf(value, date, time))
        return TWallDateTime(date.isValid() ? date : ZeroDate(), time);
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        TWallDateTime read;
        // TryStrToDateTime is tried before the ISO reading, so a text both can read takes its
        // reading; StrToWallDateTime comes last.
        return TryStrToDateTime(text, read) || ReadIsoDateTime(text, read) ? read : StrToWallDateTime(text);
    }
    return TWallDateTime::FromDateTime(field.AsDateTime());
}

// Date-times compare as the wall-clock values they are, every digit of a
// second counted; a number as the days it is.
bool compareDateTimes(const TWallDateTime &value, const TField *right, const QVariant &constant, quint8 op)
{
    // A right field is read by wallClockOf like the left one, so a date field and a text field
    // holding a date compare as dates.
    if (right)
        return compareOrdered(value, wallClockOf(*right), op);
    const TWallDateTime other = FilterConstant::AsWallDateTime(constant);
    if (other.IsValid())
        return compareOrdered(value, other, op);
    // a number beyond the last (or before the first) date lies above (below) every date
    return compareOrdered(DateTimeToDouble(value), FilterConstant::AsFloat(constant), op);
}

// Compiles a filter text into postfix items.
class Compiler
{
public:
    Compiler(const QString &text, TDataSet *dataSet, QList<TDBFilterItem> &items)
        : m_parser(text), m_dataSet(dataSet), m_items(items)
    {
    }

    void compile()
    {
        parseOr();
        // text after a complete expression is not silently dropped
        if (m_parser.TokenKind != tkEnd)
            fail(": Unexpected token '", "'");
    }

private:
    [[noreturn]] void fail(const char *text, const char *closing) const
    {
        throw Exception(m_dataSet->Name() + QLatin1String(text) + m_parser.WrittenToken() + QLatin1String(closing));
    }

    bool isWord(const char *word) const
    {
        return m_parser.TokenKind == tkWord && m_parser.Token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Each call counts one level, both at the start and after each NOT or open parenthesis; past
    // maxNesting the compile throws. The level is given back only on a normal return, since a
    // throw ends the compile.
    void parseOr()
    {
        if (++m_depth > maxNesting)
            throw Exception(m_dataSet->Name() + QStringLiteral(": Filter nested too deeply."));
        // Steps past the NOT or open parenthesis that led here, or reads the first token at the
        // start.
        m_parser.NextToken();
        parseAnd();
        while (m_parser.TokenKind == tkWord) {
            if (!isWord("OR"))
                fail(": Unexpected token '", "'");
            m_parser.NextToken();
            parseAnd();
            m_items.append(TLogicExpr{opOr});
        }
        --m_depth;
    }

    void parseAnd()
    {
        parseTerm();
        while (isWord("AND")) {
            m_parser.NextToken();
            parseTerm();
            m_items.append(TLogicExpr{opAnd});
        }
    }

    void parseTerm()
    {
        switch (m_parser.TokenKind) {
        case tkWord:
            // NOT covers the whole OR-expression after it, up to a closing parenthesis or the end:
            // NOT A = 1 OR B = 2 negates both comparisons together. parseOr has already moved past
            // that expression, so no NextToken follows.
            if (!isWord("NOT"))
                fail(": NOT operator expected but '", " ' found.");
            parseOr();
            m_items.append(TLogicExpr{opNot});
            return;
        case tkOpen:
            parseOr();
            if (m_parser.TokenKind != tkClose)
                fail(": ) expected but '", " ' found.");
            break;
        case tkIdentifier:
            parseComparison();
            break;
        default:
            fail(": Unexpected token '", "'");
        }
        m_parser.NextToken();
    }

    TField *field() const
    {
        TField *const found = m_dataSet->FindField(m_parser.Token);
        if (!found)
            fail(": Field '", "' not found.");
        return found;
    }

    void parseComparison()
    {
        TCustomExpr expr;
        expr.LeftField = field();
        m_parser.NextToken();
        if (m_parser.TokenKind != tkOperator)
            fail(": Compare operator expected but '", "' found.");
        // Only the code of the operator token's first character is kept as the operator.
        expr.Operator = quint8(m_parser.Token.at(0).unicode());
        m_parser.NextToken();
        switch (m_parser.TokenKind) {
        case tkIdentifier: expr.RightField = field(); break;
        case tkString: expr.Constant = m_parser.Token; break;
        case tkNumber: expr.Constant = StrToFloat(m_parser.Token); break;
        case tkDate:
            expr.Constant = m_parser.Token.isEmpty() ? QVariant(0)
                                                     : QVariant::fromValue(StrToWallDateTime(m_parser.Token));
            break;
        case tkBoolean: expr.Constant = m_parser.Token == QLatin1String("TRUE"); break;
        // With NULL, <> becomes IS NOT NULL and every other operator, not only =, becomes IS NULL;
        // no constant is stored.
        case tkNull: expr.Operator = expr.Operator == opNotEqual ? opIsNotNull : opIsNull; break;
        default: fail(": NULL, FieldName, string, number, date, time or bool expected but '", "' found.");
        }
        m_items.append(expr);
    }

    TdsFilterParser m_parser;
    TDataSet *m_dataSet;
    QList<TDBFilterItem> &m_items;
    int m_depth = 0;
};

} // namespace

QString FilterConstant::AsString(const QVariant &constant)
{
    return VarToStr(constant);
}

double FilterConstant::AsFloat(const QVariant &constant)
{
    switch (constant.typeId()) {
    case QMetaType::QString: {
        double value = 0;
        if (!TryStrToFloat(constant.toString(), value))
            cannotConvert(constant, "Double");
        return value;
    }
    case QMetaType::QDateTime: return DateTimeToDouble(constant.toDateTime());
    case QMetaType::Bool: return constant.toBool() ? 1 : 0;
    default: return IsWallDateTime(constant) ? DateTimeToDouble(WallDateTimeOf(constant)) : constant.toDouble();
    }
}

qint32 FilterConstant::AsInteger(const QVariant &constant)
{
    return wholeNumber<qint32>(constant, "Integer");
}

// Besides True and False, trimmed and in any case, a constant is true when its number is non-zero:
// "2" is true, "0" is false, and "yes" throws from AsFloat.
bool FilterConstant::AsBoolean(const QVariant &constant)
{
    if (constant.typeId() == QMetaType::QString) {
        const QString text = constant.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return AsFloat(constant) != 0;
}

double FilterConstant::AsDateTime(const QVariant &constant)
{
    if (constant.typeId() == QMetaType::QString)
        return DateTimeToDouble(AsWallDateTime(constant));
    return AsFloat(constant);
}

// A text must read as a date-time, or the conversion throws naming Date; any constant that is
// neither a text nor a date-time is taken as a day number.
TWallDateTime FilterConstant::AsWallDateTime(const QVariant &constant)
{
    if (IsWallDateTime(constant))
        return WallDateTimeOf(constant);
    if (constant.typeId() == QMetaType::QString) {
        TWallDateTime value;
        if (!TryStrToDateTime(constant.toString(), value))
            cannotConvert(constant, "Date");
        return value;
    }
    return DoubleToWallDateTime(AsFloat(constant));
}

long double FilterConstant::CurrencyOrder(double value)
{
    constexpr double limit = 9.2e18; // within the 64-bit integers, scaled
    const double scaled = value * 10000;
    return std::fabs(scaled) < limit ? static_cast<long double>(qRound64(scaled)) : static_cast<long double>(scaled);
}

qint64 FilterConstant::AsLargeInt(const QVariant &constant)
{
    return wholeNumber<qint64>(constant, "Int64");
}

TdsDBFilter::TdsDBFilter(TDataSet *dataSet) : m_dataSet(dataSet)
{
}

void TdsDBFilter::SetFilterText(const QString &text)
{
    m_filterText = text;
    Clear();
}

void TdsDBFilter::Clear()
{
    m_items.clear();
}

void TdsDBFilter::Compile()
{
    Clear();
    if (m_filterText.isEmpty())
        return;
    // The collator is taken from the default locale at each compile, so a later locale change
    // reaches ordering comparisons of text only after a recompile.
    m_collator = QCollator(QLocale());
    try {
        Compiler(m_filterText, m_dataSet, m_items).compile();
    } catch (...) {
        Clear();
        throw;
    }
}

bool TdsDBFilter::Evaluate()
{
    if (m_filterText.isEmpty())
        return true;
    if (m_items.isEmpty())
        Compile();
    // Each comparison pushes its result. NOT replaces the top with its negation, while AND and OR
    // pop the right operand into the new top, and a compiled list leaves one value. Both sides are
    // evaluated before they combine, so every comparison runs, and may throw, even after the
    // outcome is decided.
    QVarLengthArray<bool, 64> stack;
    for (const TDBFilterItem &item : std::as_const(m_items)) {
        if (const auto *expr = std::get_if<TCustomExpr>(&item)) {
            stack.append(evaluateComparison(*expr));
            continue;
        }
        const quint8 op = std::get<TLogicExpr>(item).Operator;
        const bool right = stack.last();
        stack.removeLast();
        if (op == opNot)
            stack.append(!right);
        else if (op == opAnd)
            stack.last() = stack.last() && right;
        else
            stack.last() = stack.last() || right;
    }
    return stack.last();
}

bool TdsDBFilter::evaluateComparison(const TCustomExpr &expr) const
{
    // The null checks come first: a null left field satisfies only IS NULL, a non-null one
    // satisfies IS NOT NULL, and a null right field fails every operator, <> included.
    const TField &left = *expr.LeftField;
    if (left.IsNull())
        return expr.Operator == opIsNull;
    if (expr.Operator == opIsNull || expr.Operator == opIsNotNull)
        return expr.Operator == opIsNotNull;
    const TField *right = expr.RightField;
    if (right && right->IsNull())
        return false;
    const QVariant &constant = expr.Constant;
    switch (left.DataType()) {
    case ftString:
    case ftWideString:
        return compareStringValues(left.AsString(), right ? right->AsString() : FilterConstant::AsString(constant),
                                   expr.Operator);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        // a number constant with a fraction, or beyond the integers, is not
        // rounded: Qty > 1.5 holds for 2, Qty = 1.5 for nothing
        if (!right && expr.Operator != opBitAnd && constant.typeId() == QMetaType::Double
            && !isWholeInteger(constant.toDouble()))
            return compareOrdered(double(left.AsInteger()), constant.toDouble(), expr.Operator);
        // A whole double such as 3.0, a text or any other constant goes through AsInteger, which
        // throws when the value does not fit 32 bits.
        return compareIntegers(left.AsInteger(), right ? right->AsInteger() : FilterConstant::AsInteger(constant),
                               expr.Operator);
    case ftLargeint:
        // Every double constant, whole or not, is compared as a long double instead of being
        // rounded into 64 bits, so a fraction or an out-of-range value compares by size instead of
        // throwing.
        if (!right && expr.Operator != opBitAnd && constant.typeId() == QMetaType::Double)
            return compareOrdered(static_cast<long double>(left.AsLargeInt()),
                                  static_cast<long double>(constant.toDouble()), expr.Operator);
        return compareIntegers(left.AsLargeInt(), right ? right->AsLargeInt() : FilterConstant::AsLargeInt(constant),
                               expr.Operator);
    case ftBoolean:
        return compareOrdered(left.AsBoolean(), right ? right->AsBoolean() : FilterConstant::AsBoolean(constant),
                              expr.Operator);
    case ftFloat:
        return compareOrdered(left.AsFloat(), right ? right->AsFloat() : FilterConstant::AsFloat(constant),
                              expr.Operator);
    case ftCurrency:
        return compareOrdered(FilterConstant::CurrencyOrder(left.AsCurrency()),
                              FilterConstant::CurrencyOrder(right ? right->AsCurrency() : FilterConstant::AsFloat(constant)),
                              expr.Operator);
    case ftDate:
    case ftTime:
    case ftDateTime:
        return compareDateTimes(wallClockOf(left), right, constant, expr.Operator);
    default:
        // types a filter cannot compare never pass
        return false;
    }
}

// Case folding uppercases both sides with the default locale first. With foNoPartialCompare the
// texts compare code unit by code unit, with no wildcards. Otherwise = and <> match the constant
// as a pattern of * and ?, and the ordering operators go through ComparePartial. A bit test on
// text throws either way.
bool TdsDBFilter::compareStringValues(QString value, QString constant, quint8 op) const
{
    if (Options.testFlag(foCaseInsensitive)) {
        const QLocale locale;
        value = locale.toUpper(value);
        constant = locale.toUpper(constant);
    }
    if (Options.testFlag(foNoPartialCompare))
        return compareOrdered(value.compare(constant), 0, op);
    switch (op) {
    case opEqual: return MatchWildcard(value, constant);
    case opNotEqual: return !MatchWildcard(value, constant);
    default: return ComparePartial(value, constant, op, m_collator);
    }
}

// Characters must match exactly, so any case folding happens beforehand. The work is the value's
// length times the pattern's, using two rows of m + 1 flags. For abc and a*c: a moves the pattern
// past its a, and the star takes b. At c the star yields to the pattern's c, which matches, so
// position m is reached as the value ends.
bool MatchWildcard(const QString &value, const QString &pattern)
{
    // reachable[j]: the first i characters of the value can be matched by
    // the first j characters of the pattern; one row per value position
    const qsizetype n = value.size(), m = pattern.size();
    const QChar star = QLatin1Char('*'), any = QLatin1Char('?');
    std::vector<char> row(m + 1, 0), next(m + 1, 0);
    row[0] = 1;
    for (qsizetype i = 0;; ++i) {
        std::fill(next.begin(), next.end(), 0);
        bool advanced = false;
        for (qsizetype j = 0; j <= m; ++j) {
            if (!row[j])
                continue;
            if (j == m - 1 && pattern.at(j) == star)
                return true; // a lone final "*" takes the rest
            if (i == n) {
                if (j == m)
                    return true;
                continue;
            }
            if (j == m)
                continue;
            if (pattern.at(j) == star) {
                // The flag is set in the row being scanned, so the loop, rising in j, tries the
                // rest of the pattern at this same character.
                row[j + 1] = 1; // the star matches nothing more
                next[j] = 1;    // the star takes one more character
                advanced = true;
            } else if (pattern.at(j) == any || pattern.at(j) == value.at(i)) {
                next[j + 1] = 1;
                advanced = true;
            }
        }
        if (i == n || !advanced)
            return false;
        row.swap(next);
    }
}

bool ComparePartial(const QString &value, const QString &constant, quint8 op, const QCollator &collator)
{
    // Only >, >=, < and <= are accepted. Equal characters and ? pass. The first differing pair is
    // ordered by the collator on those single characters, and a pair it calls equal also passes. A
    // * ends the constant: Smith > Sm* holds, since the constant ends first.
    const bool greater = op == opGreater || op == opGreaterEqual;
    if (!greater && op != opLess && op != opLessEqual)
        undefinedOperator();
    qsizetype i = 0;
    bool reachedStar = false;
    for (; i < value.size() && i < constant.size(); ++i) {
        const QChar c = constant.at(i);
        if (c == QLatin1Char('*')) {
            reachedStar = true;
            break;
        }
        if (c == QLatin1Char('?') || c == value.at(i))
            continue;
        const int order = collator.compare(QStringView(value).mid(i, 1), QStringView(constant).mid(i, 1));
        if (order != 0)
            return greater ? order > 0 : order < 0;
    }
    // a star the value ends before does not end the constant
    const bool valueEnded = !reachedStar && i == value.size();
    const bool constantEnded = reachedStar || i == constant.size();
    // Both ended together, equal up to the end or the star, and only >= and <= accept that.
    if (valueEnded && constantEnded)
        return op == opGreaterEqual || op == opLessEqual;
    if (constantEnded)
        return greater;
    return !greater; // the value ended first: it is the smaller
}
