/*
 * Compiles an expression text into a flat list of items in reverse Polish order and evaluates that
 * list with a value stack. TdsRPNParser reads the tokens and descends from comparisons through
 * sums and products to factors. It appends each operand as it is read and each operator after its
 * operands, so the list runs in evaluation order. Evaluate walks the list once: each item pushes
 * one value, and operators and functions first pop their operands. Variables live in TRPNVariables
 * and are read by name at evaluation, while fields and functions go through Provider; Compile must
 * run before Evaluate.
 */
#include "foundation/rpnexpr.h"

#include "platform/core/sysutils.h"
#include "platform/dataset/variants.h"

#include <cmath>
#include <limits>

namespace {

// Parentheses, signs, NOT and function arguments deeper than this are
// refused rather than recursed into.
constexpr int maxNesting = 200;

// Separates the failing calculation from the underlying message in EExprException texts.
const QString crlf = QStringLiteral("\r\n");

// ---------------------------------------------------------------------------
// Variant operations, with numbers as doubles and dates as days since the
// base date. A failing operation raises EVariantError with the class
// library's wording; the operator item wraps it into "Can't calculate ...".

TARVEL_EXCEPTION(EVariantError, Exception)

enum class VKind { Empty, Null, Boolean, Number, String, Date };

// Invalid variants count as Empty and null ones as Null before the type is looked at. Any unlisted
// type is String unless IsWallTime or IsWallDateTime accepts it.
VKind kindOf(const QVariant &value)
{
    if (!value.isValid())
        return VKind::Empty;
    if (value.isNull())
        return VKind::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return VKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return VKind::Number;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return VKind::Date;
    default:
        return IsWallTime(value) || IsWallDateTime(value) ? VKind::Date : VKind::String;
    }
}

// These are the names used in conversion messages; every number reports as Double, whatever type
// it is stored as.
const char *typeName(VKind kind)
{
    switch (kind) {
    case VKind::Empty: return "Empty";
    case VKind::Null: return "Null";
    case VKind::Boolean: return "Boolean";
    case VKind::Number: return "Double";
    case VKind::Date: return "Date";
    case VKind::String: return "String";
    }
    return "";
}

[[noreturn]] void cannotConvert(VKind from, VKind to)
{
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(QLatin1String(typeName(from)), QLatin1String(typeName(to))));
}

// The wall-clock value of a date operand, or of a string read as one, to
// the microsecond; a time alone stands on the day of date-time numbers.
TWallDateTime wallDate(const QVariant &value)
{
    // A string that does not parse as a date and time raises the String-to-Date conversion error.
    if (kindOf(value) == VKind::String) {
        TWallDateTime date;
        if (!TryStrToDateTime(value.toString(), date))
            cannotConvert(VKind::String, VKind::Date);
        return date;
    }
    QDate date;
    TWallTime time;
    WallClockOf(value, date, time);
    return TWallDateTime(date.isValid() ? date : ZeroDate(), time);
}

// Dates in arithmetic are doubles, days since the base date: within 65536
// days of it (1720-07-25 to 2079-06-05) a double tells every microsecond
// apart, beyond them its unit is above a microsecond (some 10 at the year
// 1), and a date computed there may land microseconds off. Comparisons of
// two dates compare the wall-clock values themselves (see compare).
double dateNumber(const QVariant &value)
{
    return DateTimeToDouble(wallDate(value));
}

// Empty becomes 0, TRUE -1 and FALSE 0, a date its day number, and a string must parse as a
// number. Null always raises Could not convert variant of type (Null) into type (Double).
double toNumber(const QVariant &value)
{
    switch (kindOf(value)) {
    case VKind::Empty: return 0;
    case VKind::Boolean: return value.toBool() ? -1 : 0;
    case VKind::Number: return value.toDouble();
    case VKind::Date: return dateNumber(value);
    case VKind::String: {
        double number = 0;
        if (!TryStrToFloat(value.toString(), number))
            cannotConvert(VKind::String, VKind::Number);
        return number;
    }
    case VKind::Null: break;
    }
    cannotConvert(VKind::Null, VKind::Number);
}

// Every arithmetic result passes here, so no NaN or infinity reaches the stack; 1e308 * 10
// overflows to infinity and raises Floating point overflow.
double checked(double result)
{
    if (std::isnan(result))
        throw EVariantError(QStringLiteral("Invalid floating point operation"));
    if (std::isinf(result))
        throw EVariantError(QStringLiteral("Floating point overflow"));
    return result;
}

// A date result must be finite and accepted by IsDateTimeValue; one out of that range is also
// reported as an overflow.
QVariant dateResult(double days)
{
    checked(days);
    if (!IsDateTimeValue(days))
        throw EVariantError(QStringLiteral("Floating point overflow"));
    return QVariant::fromValue(DoubleToWallDateTime(days));
}

// A Boolean operand of AND, OR and NOT: a Boolean, or a string "True"/"False".
bool asBoolean(const QVariant &value, bool &result)
{
    // Numbers are not Boolean here, so 1 AND 1 goes bitwise through logic. A string counts only
    // when its trimmed text is True or False, in any case.
    if (kindOf(value) == VKind::Boolean) {
        result = value.toBool();
        return true;
    }
    if (kindOf(value) == VKind::String) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            result = text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
            return true;
        }
    }
    return false;
}

// The test fails for NaN and for magnitudes of 9.2e18 and beyond, which might not fit a qint64.
// Other values round with nearbyint, ties to even under the default rounding mode, so 2.5 gives 2.
qint64 toInteger(const QVariant &value)
{
    const double number = toNumber(value);
    if (!(std::fabs(number) < 9.2e18))
        cannotConvert(kindOf(value), VKind::Number);
    return qint64(std::nearbyint(number));
}

// Text wins: if either side is a string, both sides are joined as text, so 'a' + 1 concatenates
// and a date plus a string joins their texts. A date plus a non-date gives a date, so a date plus
// 1 is the next day at the same time. Two dates add as plain numbers.
QVariant add(const QVariant &left, const QVariant &right)
{
    const VKind l = kindOf(left), r = kindOf(right);
    if (l == VKind::String || r == VKind::String)
        return VarToStr(left) + VarToStr(right);
    if ((l == VKind::Date) != (r == VKind::Date))
        return dateResult(toNumber(left) + toNumber(right));
    return checked(toNumber(left) + toNumber(right));
}

QVariant subtract(const QVariant &left, const QVariant &right)
{
    // Only a date minus a non-date stays a date. Two dates give the days between them as a number,
    // such as 1.5 for a day and twelve hours.
    if (kindOf(left) == VKind::Date && kindOf(right) != VKind::Date)
        return dateResult(toNumber(left) - toNumber(right));
    return checked(toNumber(left) - toNumber(right));
}

QVariant divide(const QVariant &left, const QVariant &right)
{
    // 0 / 0 reports an invalid operation; any other dividend over zero reports a division by zero.
    const double divisor = toNumber(right);
    const double dividend = toNumber(left);
    if (divisor == 0)
        throw EVariantError(dividend == 0 ? QStringLiteral("Invalid floating point operation")
                                          : QStringLiteral("Floating point division by zero"));
    return checked(dividend / divisor);
}

// <0, 0 or >0: strings by their characters, dates by time, anything else by number.
int compare(const QVariant &left, const QVariant &right)
{
    // Two strings, or a string and Empty, compare as text with QString::compare, case-sensitively
    // by code unit. A date against a date or a string parses the string as a date. Any other pair
    // compares as numbers, so 'x' < 1 raises a conversion error.
    const VKind l = kindOf(left), r = kindOf(right);
    if ((l == VKind::String || l == VKind::Empty) && (r == VKind::String || r == VKind::Empty))
        return VarToStr(left).compare(VarToStr(right));
    const auto dateOrString = [](VKind kind) { return kind == VKind::Date || kind == VKind::String; };
    if (dateOrString(l) && dateOrString(r)) {
        // a date and a date or its text: every digit of a second counts, in every year
        const TWallDateTime a = wallDate(left), b = wallDate(right);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const double a = toNumber(left), b = toNumber(right);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// When both operands are Boolean or True/False strings, the result is Boolean. Otherwise both
// become integers, combine bitwise and come back as a double: 6 AND 3 gives 2, and TRUE OR 4 gives
// -1 | 4 = -1.
QVariant logic(TRPNTokenKind op, const QVariant &left, const QVariant &right)
{
    bool a = false, b = false;
    if (asBoolean(left, a) && asBoolean(right, b))
        return op == TRPNTokenKind::And ? (a && b) : (a || b);
    const qint64 x = toInteger(left), y = toInteger(right);
    return double(op == TRPNTokenKind::And ? (x & y) : (x | y));
}

QVariant binary(TRPNTokenKind op, const QVariant &left, const QVariant &right)
{
    if (op == TRPNTokenKind::DivAssign || op == TRPNTokenKind::ModAssign)
        return QVariant();
    // Null on either side makes the result Null before any conversion, comparisons included.
    if (VarIsNull(left) || VarIsNull(right))
        return Null();
    switch (op) {
    case TRPNTokenKind::Mul: return checked(toNumber(left) * toNumber(right));
    case TRPNTokenKind::Div: return divide(left, right);
    case TRPNTokenKind::Plus: return add(left, right);
    case TRPNTokenKind::Minus: return subtract(left, right);
    case TRPNTokenKind::Less: return compare(left, right) < 0;
    case TRPNTokenKind::Greater: return compare(left, right) > 0;
    case TRPNTokenKind::LessEqual: return compare(left, right) <= 0;
    case TRPNTokenKind::GreaterEqual: return compare(left, right) >= 0;
    case TRPNTokenKind::NotEqual: return compare(left, right) != 0;
    case TRPNTokenKind::Equal: return compare(left, right) == 0;
    case TRPNTokenKind::And:
    case TRPNTokenKind::Or: return logic(op, left, right);
    default: break;
    }
    throw EVariantError(QStringLiteral("Invalid variant operation"));
}

QVariant unary(TRPNTokenKind op, const QVariant &operand)
{
    // A unary plus returns its operand untouched, even Null or a string, so +'a' is 'a'.
    if (op == TRPNTokenKind::UnaryPlus)
        return operand;
    if (VarIsNull(operand))
        return Null();
    if (op == TRPNTokenKind::UnaryMinus)
        return checked(-toNumber(operand));
    // NOT negates a Boolean or a True/False string. Anything else takes the bitwise complement, so
    // NOT 0 gives -1 and NOT -1 gives 0.
    bool value = false;
    if (asBoolean(operand, value))
        return !value;
    return double(~toInteger(operand));
}

// ---------------------------------------------------------------------------
// The items.

class TRPNOperand : public TRPNObject
{
public:
    // Holds a literal, or a value set later through SetValue; evaluation pushes it unchanged.
    TRPNOperand(TdsRPNExpr &owner, const QVariant &value) : TRPNObject(owner, Constant), m_value(value) {}
    QString AsString() const override { return VarToStr(m_value); }
    QVariant Evaluate(QList<QVariant> &) const override { return m_value; }
    void SetValue(const QVariant &value) override { m_value = value; }

private:
    QVariant m_value;
};

// An empty stack yields Null instead of failing, so an operator that is short of operands computes
// with Null.
QVariant pop(QList<QVariant> &stack)
{
    return stack.isEmpty() ? Null() : stack.takeLast();
}

class TRPNOperator : public TRPNObject
{
public:
    TRPNOperator(TdsRPNExpr &owner, TRPNTokenKind code, const QString &text)
        : TRPNObject(owner, Operator), m_code(code), m_text(text)
    {
    }
    QString AsString() const override { return m_text; }
    TRPNTokenKind Code() const { return m_code; }

    // The right operand is on top of the stack, so it comes off first. A failure is rewrapped as
    // Can't calculate, then the left operand, the operator text and the right operand, a period,
    // CRLF, the original message and a period.
    QVariant Evaluate(QList<QVariant> &stack) const override
    {
        const bool isUnary = m_code == TRPNTokenKind::Not || m_code == TRPNTokenKind::UnaryPlus
                             || m_code == TRPNTokenKind::UnaryMinus;
        const QVariant right = pop(stack);
        if (isUnary) {
            try {
                return unary(m_code, right);
            } catch (const Exception &e) {
                throw EExprException(QStringLiteral("Can't calculate ") + m_text + QLatin1Char(' ')
                                     + VarToStr(right) + QLatin1Char('.') + crlf + e.message() + QLatin1Char('.'));
            }
        }
        const QVariant left = pop(stack);
        try {
            return binary(m_code, left, right);
        } catch (const Exception &e) {
            throw EExprException(QStringLiteral("Can't calculate ") + VarToStr(left) + m_text + VarToStr(right)
                                 + QLatin1Char('.') + crlf + e.message() + QLatin1Char('.'));
        }
    }

private:
    TRPNTokenKind m_code;
    QString m_text;
};

class TRPNDataField : public TRPNObject
{
public:
    TRPNDataField(TdsRPNExpr &owner, const QString &name) : TRPNObject(owner, DataField), m_name(name) {}
    QString AsString() const override { return m_name; }
    bool IsDataField() const override { return true; }
    QVariant Evaluate(QList<QVariant> &) const override
    {
        // Field values come from Provider at every evaluation; with no Provider set, the error
        // names the field.
        if (!Owner().Provider)
            throw EExprException(QStringLiteral("No data for field >") + m_name + QStringLiteral("<."));
        return Owner().Provider->FieldValue(m_name);
    }

private:
    QString m_name;
};

class TRPNVariable : public TRPNObject
{
public:
    TRPNVariable(TdsRPNExpr &owner, const QString &name) : TRPNObject(owner, Variable), m_name(name) {}
    QString AsString() const override { return m_name; }
    QVariant Evaluate(QList<QVariant> &) const override
    {
        // The name is looked up at every evaluation. A value changed after Compile is therefore
        // seen, and a variable removed since then raises.
        const TRPNVariableItem *item = Owner().Variables.Find(m_name);
        if (!item)
            throw EExprException(QStringLiteral("Can't find Variable ") + m_name + QLatin1Char('.'));
        return item->Value;
    }

private:
    QString m_name;
};

class TRPNFunction : public TRPNObject
{
public:
    TRPNFunction(TdsRPNExpr &owner, const QString &name, int argCount)
        : TRPNObject(owner, Function), m_name(name), m_argCount(argCount)
    {
    }
    QString AsString() const override { return m_name; }
    QVariant Evaluate(QList<QVariant> &stack) const override
    {
        // Arguments are popped last first, so args[0] holds the first one written. ParseIdentifier
        // accepts a name as a function only when Provider is set.
        QList<QVariant> args(m_argCount);
        for (int i = m_argCount; i-- > 0;)
            args[i] = pop(stack);
        return Owner().Provider->CallFunction(m_name, args);
    }

private:
    QString m_name;
    int m_argCount;
};

// A dot may start and continue a name, so a.b and .x are single identifiers. Only ASCII letters
// count.
bool isIdentStart(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('_') || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isIdentChar(QChar c)
{
    return isIdentStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// % starts an operator token, but only %= is an operator; readOperator turns a lone % into
// Unknown.
bool isOperatorChar(QChar c)
{
    return QStringView(u"%*+-/<=>").contains(c);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// ---------------------------------------------------------------------------

class TdsRPNParser
{
public:
    explicit TdsRPNParser(TdsRPNExpr &expr) : m_expr(expr), m_text(expr.Expression) {}

    void NextToken();
    void ParseComparison();

private:
    void ParseSimple();
    void ParseTerm();
    void ParseFactor();
    void ParseIdentifier();
    void Expect(TRPNTokenKind kind, const QString &text);

    void append(std::unique_ptr<TRPNObject> item) { m_expr.m_items.push_back(std::move(item)); }
    void appendOperator(TRPNTokenKind kind, const QString &text)
    {
        append(std::make_unique<TRPNOperator>(m_expr, kind, text));
    }
    void readDelimited(QChar closing, TRPNTokenKind kind, const char *what, bool doubledQuote);
    void readOperator();
    [[noreturn]] void unexpected() const;
    QString position() const { return QString::number(m_pos); }

    TdsRPNExpr &m_expr;
    const QString m_text;
    qsizetype m_pos = 0;
    // The depth of the ParseFactor calls in progress, kept by the Nesting guard.
    int m_depth = 0;
    TRPNTokenKind m_token = TRPNTokenKind::Eof;
    QString m_tokenText;
};

// Characters 1 to 32, space and control characters, are skipped. A NUL character is not skipped
// and ends up as an Unknown token. At the end the token text becomes EOF, which is what error
// messages show.
void TdsRPNParser::NextToken()
{
    while (m_pos < m_text.size() && m_text.at(m_pos).unicode() >= 1 && m_text.at(m_pos).unicode() <= 32)
        ++m_pos;
    if (m_pos >= m_text.size()) {
        m_token = TRPNTokenKind::Eof;
        m_tokenText = QStringLiteral("EOF");
        return;
    }
    const QChar c = m_text.at(m_pos);
    const qsizetype start = m_pos;
    if (isIdentStart(c)) {
        while (m_pos < m_text.size() && isIdentChar(m_text.at(m_pos)))
            ++m_pos;
        m_tokenText = m_text.mid(start, m_pos - start);
        // Keywords match in any case and are stored upper-cased, so True reaches ParseFactor as
        // TRUE. Identifiers keep their case.
        const QString upper = m_tokenText.toUpper();
        m_token = TRPNTokenKind::Ident;
        if (upper == QLatin1String("AND"))
            m_token = TRPNTokenKind::And;
        else if (upper == QLatin1String("OR"))
            m_token = TRPNTokenKind::Or;
        else if (upper == QLatin1String("NOT"))
            m_token = TRPNTokenKind::Not;
        else if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE"))
            m_token = TRPNTokenKind::Boolean;
        if (m_token != TRPNTokenKind::Ident)
            m_tokenText = upper;
    } else if (c == QLatin1Char('\'')) {
        readDelimited(QLatin1Char('\''), TRPNTokenKind::String, "String", true);
    } else if (isOperatorChar(c)) {
        readOperator();
    } else if (isDigit(c)) {
        // A number is only digits and the expression's own separator, never a sign or exponent.
        // The separator is then swapped for the locale's so that StrToFloat reads it: with
        // DecimalSeparator ',' and a '.' locale, 1,5 becomes 1.5.
        while (m_pos < m_text.size() && (isDigit(m_text.at(m_pos)) || m_text.at(m_pos) == m_expr.DecimalSeparator))
            ++m_pos;
        m_token = TRPNTokenKind::Number;
        m_tokenText = m_text.mid(start, m_pos - start);
        m_tokenText.replace(m_expr.DecimalSeparator, FormatSettings().DecimalSeparator);
    } else if (c == QLatin1Char('"')) {
        readDelimited(QLatin1Char('"'), TRPNTokenKind::Date, "Date", false);
    } else if (c == QLatin1Char('[')) {
        readDelimited(QLatin1Char(']'), TRPNTokenKind::Field, "Square Bracket", false);
    } else if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(';')) {
        m_token = c == QLatin1Char('(') ? TRPNTokenKind::LParen
                  : c == QLatin1Char(')') ? TRPNTokenKind::RParen : TRPNTokenKind::Semicolon;
        m_tokenText = c;
        ++m_pos;
    } else {
        // Any other character makes the rest of the text one Unknown token, so the error message
        // shows everything from there on.
        m_token = TRPNTokenKind::Unknown;
        m_tokenText = m_text.mid(start);
        m_pos = m_text.size();
    }
}

// Only strings double their quote, so 'it''s' reads as it's. Dates and bracketed field names end
// at the first closing character and may hold anything else, spaces included. Running off the end
// raises, for example String not terminated in expression >'abc<.
void TdsRPNParser::readDelimited(QChar closing, TRPNTokenKind kind, const char *what, bool doubledQuote)
{
    QString text;
    for (++m_pos;; ++m_pos) {
        if (m_pos >= m_text.size())
            throw EExprException(QLatin1String(what) + QStringLiteral(" not terminated in expression >")
                                 + m_text + QStringLiteral("<."));
        const QChar c = m_text.at(m_pos);
        if (c == closing) {
            if (!doubledQuote || m_pos + 1 >= m_text.size() || m_text.at(m_pos + 1) != closing)
                break;
            ++m_pos;
        }
        text += c;
    }
    // Steps past the closing character.
    ++m_pos;
    m_token = kind;
    m_tokenText = text;
}

void TdsRPNParser::readOperator()
{
    static const struct { const char *text; TRPNTokenKind kind; } pairs[] = {
        {"/=", TRPNTokenKind::DivAssign}, {"%=", TRPNTokenKind::ModAssign}, {"<=", TRPNTokenKind::LessEqual},
        {"<>", TRPNTokenKind::NotEqual}, {">=", TRPNTokenKind::GreaterEqual},
    };
    // Two-character operators are tried first, so <= is not read as < followed by =. mid clips at
    // the end of the text.
    const QStringView two = QStringView(m_text).mid(m_pos, 2);
    for (const auto &pair : pairs) {
        if (two == QLatin1String(pair.text)) {
            m_token = pair.kind;
            m_tokenText = two.toString();
            m_pos += 2;
            return;
        }
    }
    const QChar c = m_text.at(m_pos);
    static const QString singles = QStringLiteral("*/+-<>=");
    static const TRPNTokenKind kinds[] = {TRPNTokenKind::Mul, TRPNTokenKind::Div, TRPNTokenKind::Plus,
                                          TRPNTokenKind::Minus, TRPNTokenKind::Less, TRPNTokenKind::Greater,
                                          TRPNTokenKind::Equal};
    const qsizetype index = singles.indexOf(c);
    if (index < 0) {
        // a "%" that is not part of "%=" is no operator of the language
        m_token = TRPNTokenKind::Unknown;
        m_tokenText = m_text.mid(m_pos);
        m_pos = m_text.size();
        return;
    }
    m_token = kinds[index];
    m_tokenText = c;
    ++m_pos;
}

void TdsRPNParser::unexpected() const
{
    // The position is the index just after the offending token. For 1 2 the message reads
    // Unexpected token >2< in expression >1 2< at position 3.
    throw EExprException(QStringLiteral("Unexpected token >") + m_tokenText + QStringLiteral("< in expression >")
                         + m_text + QStringLiteral("< at position ") + position() + QLatin1Char('.'));
}

// On a match, the expected token is consumed.
void TdsRPNParser::Expect(TRPNTokenKind kind, const QString &text)
{
    if (m_token != kind)
        throw EExprException(QStringLiteral("Token >") + text + QStringLiteral("< expected but >") + m_tokenText
                             + QStringLiteral("< found in expression >") + m_text + QStringLiteral("< at position ")
                             + position() + QLatin1Char('.'));
    NextToken();
}

// Comparisons bind loosest and chain from the left, so 1 < 2 = TRUE compares (1 < 2) with TRUE.
// The loop relies on the comparison kinds lying between Less and Equal in TRPNTokenKind. A closing
// parenthesis or a semicolon also ends the expression here and is left for the caller to consume.
void TdsRPNParser::ParseComparison()
{
    ParseSimple();
    while (m_token >= TRPNTokenKind::Less && m_token <= TRPNTokenKind::Equal) {
        const TRPNTokenKind op = m_token;
        const QString text = m_tokenText;
        NextToken();
        ParseSimple();
        appendOperator(op, text);
    }
    if (m_token != TRPNTokenKind::Eof && m_token != TRPNTokenKind::RParen && m_token != TRPNTokenKind::Semicolon)
        unexpected();
}

// OR binds like +, and both bind tighter than comparisons, so a = 1 OR b = 2 groups as a = (1 OR
// b) = 2. Comparisons joined by AND or OR need parentheses.
void TdsRPNParser::ParseSimple()
{
    ParseTerm();
    while (m_token == TRPNTokenKind::Plus || m_token == TRPNTokenKind::Minus || m_token == TRPNTokenKind::Or) {
        const TRPNTokenKind op = m_token;
        const QString text = m_tokenText;
        NextToken();
        ParseTerm();
        appendOperator(op, text);
    }
}

// AND binds like * and /, and /= and %= are parsed at this level too.
void TdsRPNParser::ParseTerm()
{
    ParseFactor();
    while (m_token == TRPNTokenKind::Mul || m_token == TRPNTokenKind::Div || m_token == TRPNTokenKind::DivAssign
           || m_token == TRPNTokenKind::ModAssign || m_token == TRPNTokenKind::And) {
        const TRPNTokenKind op = m_token;
        const QString text = m_tokenText;
        NextToken();
        ParseFactor();
        appendOperator(op, text);
    }
}

// The guard counts every ParseFactor in progress, which covers parentheses, signs, NOT and
// function arguments. Its destructor undoes the count even when parsing raises.
void TdsRPNParser::ParseFactor()
{
    struct Nesting
    {
        explicit Nesting(TdsRPNParser &p) : parser(p)
        {
            if (++parser.m_depth > maxNesting)
                throw EExprException(QStringLiteral("Expression nested too deeply in expression >") + parser.m_text
                                     + QStringLiteral("<."));
        }
        ~Nesting() { --parser.m_depth; }
        TdsRPNParser &parser;
    } nesting(*this);

    switch (m_token) {
    // A parenthesis opens a full comparison that must be closed. It returns at once because Expect
    // has already read the next token.
    case TRPNTokenKind::LParen:
        NextToken();
        ParseComparison();
        Expect(TRPNTokenKind::RParen, QStringLiteral(")"));
        return;
    case TRPNTokenKind::Ident:
        ParseIdentifier();
        return;
    case TRPNTokenKind::String:
        append(std::make_unique<TRPNOperand>(m_expr, m_tokenText));
        break;
    case TRPNTokenKind::Number:
        append(std::make_unique<TRPNOperand>(m_expr, StrToFloat(m_tokenText)));
        break;
    case TRPNTokenKind::Date:
        append(std::make_unique<TRPNOperand>(m_expr, QVariant::fromValue(StrToWallDateTime(m_tokenText))));
        break;
    case TRPNTokenKind::Boolean:
        append(std::make_unique<TRPNOperand>(m_expr, m_tokenText == QLatin1String("TRUE")));
        break;
    case TRPNTokenKind::Field:
        append(std::make_unique<TRPNDataField>(m_expr, m_tokenText));
        break;
    case TRPNTokenKind::Not:
    case TRPNTokenKind::Plus:
    case TRPNTokenKind::Minus: {
        // a sign wherever an operand is expected is the operand's own
        const TRPNTokenKind op = m_token == TRPNTokenKind::Plus    ? TRPNTokenKind::UnaryPlus
                                 : m_token == TRPNTokenKind::Minus ? TRPNTokenKind::UnaryMinus
                                                                   : TRPNTokenKind::Not;
        // The sign applies to the next factor only, so -2*3 is (-2)*3 and NOT a = b is (NOT a) =
        // b. Repeated signs such as - -1 nest.
        const QString text = m_tokenText;
        NextToken();
        ParseFactor();
        appendOperator(op, text);
        return;
    }
    // Only an empty or blank text gets here at depth 1 with no items. Texts such as 1 + or ( raise
    // Unexpected token >EOF<.
    case TRPNTokenKind::Eof:
        // an empty text compiles to nothing; a missing operand anywhere else is an error
        if (m_expr.m_items.empty() && m_depth == 1)
            return;
        unexpected();
    default:
        unexpected();
    }
    // Literals and fields have not yet moved past their own token, so they do it here.
    NextToken();
}

void TdsRPNParser::ParseIdentifier()
{
    const QString name = m_tokenText;
    const QString upper = name.toUpper();
    // Function names are matched upper-cased through Provider. -1 means the name is no function,
    // which is always the case when no Provider is set. A function wins over a variable of the
    // same name.
    const int argCount = m_expr.Provider ? m_expr.Provider->FunctionArgCount(upper) : -1;
    if (argCount >= 0) {
        NextToken();
        // A function with no arguments is written without parentheses. Others take exactly
        // argCount arguments separated by semicolons, so a two-argument function is written F(a;
        // b).
        if (argCount > 0) {
            Expect(TRPNTokenKind::LParen, QStringLiteral("("));
            for (int i = 0; i < argCount; ++i) {
                if (i > 0)
                    Expect(TRPNTokenKind::Semicolon, QStringLiteral(";"));
                ParseComparison();
            }
            Expect(TRPNTokenKind::RParen, QStringLiteral(")"));
        }
        append(std::make_unique<TRPNFunction>(m_expr, upper, argCount));
        return;
    }
    std::unique_ptr<TRPNObject> variable = m_expr.FindVariable(name);
    // OnUnknownIdent may supply a value for an unknown name. A non-Null value is stored as a new
    // variable, so later uses of the name, and later compiles, find it directly. A Null answer
    // leaves the name unknown.
    if (!variable && m_expr.OnUnknownIdent) {
        QVariant value = Null();
        m_expr.OnUnknownIdent(m_expr, name, value);
        if (!VarIsNull(value)) {
            m_expr.Variables.Add(name, value);
            variable = m_expr.FindVariable(name);
        }
    }
    if (!variable)
        throw EExprException(QStringLiteral("Unknown ident >") + name + QStringLiteral("< in expression >") + m_text
                             + QStringLiteral("<."));
    append(std::move(variable));
    NextToken();
}

// ---------------------------------------------------------------------------

TRPNVariableItem &TRPNVariables::Add(const QString &name, const QVariant &value)
{
    // Names are not checked for duplicates. Find returns the earliest match, so a later Add of a
    // name already present is not found while the first item remains.
    m_items.append(TRPNVariableItem{name, value});
    return m_items.last();
}

TRPNVariableItem *TRPNVariables::Find(const QString &name)
{
    for (TRPNVariableItem &item : m_items) {
        // Names match case-insensitively.
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

void TRPNVariables::Remove(const QString &name)
{
    // Removes every item with that name, duplicates included.
    m_items.removeIf([&](const TRPNVariableItem &item) { return item.Name.compare(name, Qt::CaseInsensitive) == 0; });
}

// Expressions use the locale's decimal separator until DecimalSeparator is changed.
TdsRPNExpr::TdsRPNExpr() : DecimalSeparator(FormatSettings().DecimalSeparator) {}

TdsRPNExpr::~TdsRPNExpr() = default;

void TdsRPNExpr::Compile()
{
    // Any earlier list is dropped first, and again on failure, so a failed Compile leaves no items
    // and a following Evaluate raises.
    m_items.clear();
    try {
        TdsRPNParser parser(*this);
        parser.NextToken();
        parser.ParseComparison();
    } catch (...) {
        m_items.clear();
        throw;
    }
}

QVariant TdsRPNExpr::Evaluate() const
{
    // An empty text compiles to no items, and evaluating that raises this list error.
    if (m_items.empty())
        throw EListError(QStringLiteral("List index out of bounds (-1)"));
    QList<QVariant> stack;
    // Every item's result is pushed, operators included, so a well-formed list ends with its value
    // on top.
    for (const auto &item : m_items)
        stack.append(item->Evaluate(stack));
    return stack.last();
}

std::unique_ptr<TRPNObject> TdsRPNExpr::FindVariable(const QString &name)
{
    // The item holds only the name; its value is read at evaluation.
    if (!Variables.Find(name))
        return nullptr;
    return std::make_unique<TRPNVariable>(*this, name);
}
