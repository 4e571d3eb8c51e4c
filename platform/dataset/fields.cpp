/*
 * Converts values into and out of each typed field's native QVariant. ConvertToNative takes any
 * value handed to a field, NativeFromString takes a text typed in the format settings, and the
 * NativeTo methods read a native value back as another type. The helpers in the anonymous
 * namespace do the shared parsing, range checks and formatting. Integer fields take values through
 * RangedInteger, which reads each value exactly into a sign and a 64-bit magnitude before checking
 * the range, so nothing wraps. A value with no usable form raises EConvertError; otherwise the
 * field's range or database error is raised.
 */
#include "platform/dataset/fields.h"

#include "platform/core/exceptions.h"
#include "platform/core/utf8text.h"
#include "platform/dataset/dataset.h"
#include "platform/core/sysutils.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Marked noreturn so a converter can end on this call with no return after it; the message names
// the variant's type name and the target type.
[[noreturn]] void ConversionError(const QVariant &value, const QString &target)
{
    throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(QString::fromLatin1(value.typeName()), target));
}

// Char, SChar and UChar count as integers here, so a character value converts by its code.
bool IsIntegerType(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsFloatType(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// Trims and reads base 10 into a qint64: " 42 " gives 42, while "4.2" or "" raise EConvertError
// quoting the untrimmed text.
qint64 ParseInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// An integer exactly, from -(2^64 - 1) to 2^64 - 1: every value of a 64-bit
// integer, signed or unsigned.
struct TWhole
{
    // Negative with a zero Magnitude is plain zero: Within, Value and Text all treat "-0" as 0.
    bool Negative = false;
    quint64 Magnitude = 0;

    // Negating through quint64 avoids the overflow of negating the qint64 minimum: -2^63 gives
    // Magnitude 2^63.
    static TWhole Of(qint64 value) { return {value < 0, value < 0 ? 0 - quint64(value) : quint64(value)}; }
    bool Within(qint64 min, quint64 max) const
    {
        // A negative value fits only when min is negative and its magnitude is at most min's. With
        // min the qint64 minimum, 0 - quint64(min) is 2^63, so -2^63 passes and -2^63 - 1 fails;
        // with min 0, every nonzero negative fails.
        if (Negative && Magnitude != 0)
            return min < 0 && Magnitude <= 0 - quint64(min);
        return Magnitude <= max;
    }
    // Within a 64-bit integer's range: a qint64, or a quint64 beyond the signed range.
    QVariant Value() const
    {
        // In RangedInteger, Within has passed first, so a negative magnitude is at most 2^63, and
        // the cast gives the exact value, 2^63 becoming the qint64 minimum.
        if (Negative)
            return qint64(0 - Magnitude);
        // A quint64 appears only above the qint64 maximum, the split TLargeintField::IsNative
        // expects.
        if (Magnitude <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(Magnitude);
        return qulonglong(Magnitude);
    }
    QString Text() const
    {
        const QString digits = QString::number(Magnitude);
        return Negative && Magnitude != 0 ? QLatin1Char('-') + digits : digits;
    }
};

// A text of an integer: blanks around it, a sign, and decimal digits only.
enum class TWholeText { Whole, Beyond64Bits, NoInteger };
// Fills the caller's default TWhole in place. An empty text, or a sign alone, is NoInteger.
TWholeText ReadWhole(QStringView text, TWhole &whole)
{
    text = text.trimmed();
    qsizetype i = 0;
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        whole.Negative = text.front() == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return TWholeText::NoInteger;
    bool beyond = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return TWholeText::NoInteger;
        const unsigned digit = c - u'0';
        // Magnitude * 10 + digit exceeds 2^64 - 1 exactly when Magnitude > (max - digit) / 10, a
        // test that cannot overflow itself. Scanning continues after overflow, so
        // "99999999999999999999x" is NoInteger while "99999999999999999999" is Beyond64Bits.
        if (whole.Magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            beyond = true;
        else
            whole.Magnitude = whole.Magnitude * 10 + digit;
    }
    return beyond ? TWholeText::Beyond64Bits : TWholeText::Whole;
}

// A value as a text field holds it: bytes as the text their UTF-8 is (a
// byte that is no UTF-8 kept, see platform/core/utf8text.h), other values
// as they are shown.
QString TextOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
        return TextFromUtf8(bytes.constData(), bytes.size());
    }
    return VarToStr(value);
}

QString GroupThousands(const QString &digits, QChar separator)
{
    // A null separator leaves the digits ungrouped.
    if (separator.isNull())
        return digits;
    QString result;
    for (int i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that starts a group of three counted from the right:
        // in "1234567" that is before indices 1 and 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += separator;
        result += digits.at(i);
    }
    return result;
}

// A decimal with "." for its point as the native value holds it: no zeros in
// front of the integer part, no sign on zero. Unassigned for any other text.
QVariant DecimalText(const QString &text)
{
    // Captures the sign, the integer digits and the fraction digits, with no exponent, blanks or
    // locale point. "", "." and "-" match but have both digit groups empty, so the next test
    // refuses them.
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = decimal.match(text);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return QVariant();
    QString integerPart = m.captured(2);
    // "-007.50" becomes "7" here and "-7.50" at the end, keeping the fraction's zeros as given.
    // ".5" gives "0.5", and "5." gives "5".
    while (integerPart.size() > 1 && integerPart.startsWith(QLatin1Char('0')))
        integerPart.remove(0, 1);
    if (integerPart.isEmpty())
        integerPart = QStringLiteral("0");
    QString result = integerPart;
    if (m.capturedLength(3) > 0)
        result += QLatin1Char('.') + m.captured(3);
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
    // The minus is kept only when some digit is nonzero, so "-0.00" yields "0.00".
    if (m.captured(1) == QLatin1String("-") && result.contains(nonZero))
        result.prepend(QLatin1Char('-'));
    return result;
}

const QDate &DateBase()
{
    static const QDate base(1899, 12, 30);
    return base;
}

QVariant WallDateTimeOrNull(const TWallDateTime &value)
{
    // An invalid reading becomes Null rather than a stored invalid value.
    return value.IsValid() ? QVariant::fromValue(value) : Null();
}

} // namespace

// --- strings ---

QVariant TStringField::ConvertToNative(const QVariant &value) const
{
    // Bytes become the text of their UTF-8; any other value becomes its VarToStr text.
    return TextOf(value);
}

QVariant TStringField::NativeFromString(const QString &text) const
{
    return text;
}

qint64 TStringField::NativeToLargeInt(const QVariant &native) const
{
    return ParseInteger(native.toString());
}

double TStringField::NativeToFloat(const QVariant &native) const
{
    return StrToFloat(native.toString().trimmed());
}

bool TStringField::NativeToBoolean(const QVariant &native) const
{
    const QString text = native.toString();
    // Only the first character counts: "yes", "True" and "10" give true, while "", "no" and "0"
    // give false.
    return !text.isEmpty() && QStringLiteral("YyTt1").contains(text.at(0));
}

QDateTime TStringField::NativeToDateTime(const QVariant &native) const
{
    const QString text = native.toString();
    TWallDateTime value;
    // Tries the format settings first, then ISO form; a text both refuse goes to StrToDateTime.
    if (TryStrToDateTime(text, value) || ReadIsoDateTime(text, value))
        return value.ToDateTime();
    return StrToDateTime(text);
}

QByteArray TStringField::NativeToBytes(const QVariant &native) const
{
    return Utf8Bytes(native.toString());
}

// --- integers ---

QVariant TNumericField::RangedInteger(const QVariant &value, qint64 min, quint64 max) const
{
    const auto outOfRange = [&](const QString &text) {
        RangeError(text, QString::number(min), QString::number(max));
    };
    TWhole whole;
    switch (value.typeId()) {
    // Unsigned types go straight into the magnitude, so values above the qint64 maximum are not
    // wrapped by toLongLong.
    case QMetaType::ULongLong: case QMetaType::ULong:
        whole.Magnitude = value.toULongLong();
        break;
    case QMetaType::Bool:
        whole.Magnitude = value.toBool() ? 1 : 0;
        break;
    case QMetaType::QString: case QMetaType::QByteArray: {
        // A QString is read in place; bytes are read as Latin-1 text.
        const QString text = value.typeId() == QMetaType::QString ? *static_cast<const QString *>(value.constData())
                                                                  : QString::fromLatin1(value.toByteArray());
        const TWholeText read = ReadWhole(text, whole);
        if (read == TWholeText::NoInteger)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        // A text beyond 64 bits is a range error, not a conversion error, and the error quotes all
        // its digits.
        if (read == TWholeText::Beyond64Bits)
            outOfRange(text.trimmed());
        break;
    }
    default:
        // The remaining integer types all fit a qint64.
        if (IsIntegerType(value)) {
            whole = TWhole::Of(value.toLongLong());
        } else if (IsFloatType(value)) {
            // std::round takes halves away from zero: 2.5 gives 3, and -2.5 gives -3.
            const double d = std::round(value.toDouble());
            // 2^64, the double a 64-bit unsigned maximum rounds to, is beyond every 64-bit integer
            if (!(std::fabs(d) < 0x1p64))
                outOfRange(FloatToStr(value.toDouble()));
            // A NaN also fails the test above, so it too is a range error. Below 2^64, the cast of
            // the rounded magnitude is exact.
            whole = {d < 0, quint64(std::fabs(d))};
            // Checked here so the error quotes the float as given, for example 2.7 rather than 3.
            if (!whole.Within(min, max))
                outOfRange(FloatToStr(value.toDouble()));
        } else {
            ConversionError(value, QStringLiteral("Integer"));
        }
    }
    // The shared check for the other branches, quoting the integer's digits; for example, -40000
    // in a small-int field raises the error with "-40000".
    if (!whole.Within(min, max))
        outOfRange(whole.Text());
    return whole.Value();
}

QVariant TIntegerField::ConvertToNative(const QVariant &value) const
{
    // Every integer class has a nonnegative m_max no larger than the int32 maximum, so
    // quint64(m_max) is exact and the result fits an int.
    return int(RangedInteger(value, m_min, quint64(m_max)).toLongLong());
}

QVariant TIntegerField::NativeFromString(const QString &text) const
{
    // Blank text is Null. Any other text goes through RangedInteger as a QString, so "4.5" or
    // "1e3" raise "not a valid integer value".
    return text.trimmed().isEmpty() ? Null() : ConvertToNative(text);
}

qint64 TIntegerField::NativeToLargeInt(const QVariant &native) const
{
    return native.toLongLong();
}

double TIntegerField::NativeToFloat(const QVariant &native) const
{
    return native.toDouble();
}

bool TIntegerField::NativeToBoolean(const QVariant &native) const
{
    return native.toLongLong() != 0;
}

QVariant TLargeintField::ConvertToNative(const QVariant &value) const
{
    // Unsigned takes 0 to 2^64 - 1, so "-1" is a range error; signed takes the full qint64 range.
    if (m_unsigned)
        return RangedInteger(value, 0, std::numeric_limits<quint64>::max());
    return RangedInteger(value, std::numeric_limits<qint64>::min(), quint64(std::numeric_limits<qint64>::max()));
}

QVariant TLargeintField::NativeFromString(const QString &text) const
{
    return text.trimmed().isEmpty() ? Null() : ConvertToNative(text);
}

qint64 TLargeintField::NativeToLargeInt(const QVariant &native) const
{
    // A quint64 native holds a value above the qint64 maximum, so reading it as qint64 raises the
    // range error instead of wrapping.
    if (native.typeId() == QMetaType::ULongLong)
        RangeError(native.toString(), QString::number(std::numeric_limits<qint64>::min()),
                   QString::number(std::numeric_limits<qint64>::max()));
    return native.toLongLong();
}

double TLargeintField::NativeToFloat(const QVariant &native) const
{
    return native.toDouble();
}

bool TLargeintField::NativeToBoolean(const QVariant &native) const
{
    return native.toLongLong() != 0;
}

// --- floats ---

QVariant TFloatField::ConvertToNative(const QVariant &value) const
{
    if (IsIntegerType(value) || IsFloatType(value))
        return value.toDouble();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::QString:
        // The text is trimmed before StrToFloat reads it.
        return StrToFloat(value.toString().trimmed());
    case QMetaType::QByteArray:
        return StrToFloat(QString::fromLatin1(value.toByteArray()).trimmed());
    default: {
        QDate date;
        TWallTime time;
        // Date, time or date-time values become a date-time number; a time with no date counts
        // from DateBase.
        if (!WallClockOf(value, date, time))
            ConversionError(value, QStringLiteral("Double"));
        return DateTimeToDouble(date.isValid() ? date : DateBase(), time);
    }
    }
}

QVariant TFloatField::NativeFromString(const QString &text) const
{
    return text.trimmed().isEmpty() ? Null() : QVariant(StrToFloat(text.trimmed()));
}

QString TFloatField::NativeToString(const QVariant &native) const
{
    return FloatToStr(native.toDouble());
}

qint64 TFloatField::NativeToLargeInt(const QVariant &native) const
{
    // Rounded half away from zero and range-checked by RangedInteger: 2.5 gives 3, while 1e19,
    // above 2^63, raises the range error.
    return RangedInteger(native, std::numeric_limits<qint64>::min(), quint64(std::numeric_limits<qint64>::max())).toLongLong();
}

double TFloatField::NativeToFloat(const QVariant &native) const
{
    return native.toDouble();
}

QString TCurrencyField::NativeToText(const QVariant &native, bool displayText) const
{
    // Non-display text stays the float field's own text.
    if (!displayText)
        return NativeToString(native);
    const TFormatSettings &settings = FormatSettings();
    const double value = native.toDouble();
    // Two decimals of the absolute value; the sign is added at the end.
    const QString fixed = QString::number(std::fabs(value), 'f', 2);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    // For example, -1234.5 with "," and "." separators gives fixed "1234.50" and point 4, then
    // "1,234" + "." + "50", and finally "-1,234.50".
    QString text = GroupThousands(fixed.left(point), settings.ThousandSeparator)
        + settings.DecimalSeparator + fixed.mid(point + 1);
    // A negative value that rounds to "0.00", such as -0.001, shows no sign.
    return value < 0 && fixed != QLatin1String("0.00") ? QLatin1Char('-') + text : text;
}

// --- BCD ---

QVariant TBCDField::ConvertToNative(const QVariant &value) const
{
    // Unsigned types come first, so a value above the qint64 maximum keeps its digits.
    if (value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong)
        return QString::number(value.toULongLong());
    if (IsIntegerType(value))
        return QString::number(value.toLongLong());
    if (IsFloatType(value)) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            ConversionError(value, QStringLiteral("BCD"));
        // The shortest digits that read back as the same double, in fixed notation: 0.1 gives
        // "0.1", and 1e20 gives a 1 followed by twenty zeros.
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QString::number(value.toBool() ? 1 : 0);
    case QMetaType::QString:
        // Text given as data is tried in "." form first, then in typed form.
        return NativeFromDataText(value.toString());
    case QMetaType::QByteArray:
        return NativeFromDataText(QString::fromLatin1(value.toByteArray()));
    default:
        ConversionError(value, QStringLiteral("BCD"));
    }
}

QVariant TBCDField::NativeFromString(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Null();
    const QChar point = FormatSettings().DecimalSeparator;
    // a "." where the locale writes another point may group thousands (1.234
    // under German settings): refused as a float field refuses it, never read as 1.234
    if (point == QLatin1Char('.') || !t.contains(QLatin1Char('.'))) {
        // Under a "," locale "1,5" becomes "1.5"; under a "." locale the text is unchanged.
        const QVariant decimal = DecimalText(QString(t).replace(point, QLatin1Char('.')));
        if (decimal.isValid())
            return decimal;
    }
    // A text not in plain decimal form, or refused above, is taken through a double when
    // TryStrToFloat reads it.
    double d = 0;
    if (!TryStrToFloat(t, d))
        throw EConvertError(QStringLiteral("'%1' is not a valid BCD value").arg(text));
    // The double then takes the floating-point path of ConvertToNative.
    return ConvertToNative(d);
}

QVariant TBCDField::NativeFromDataText(const QString &text) const
{
    const QVariant decimal = DecimalText(text.trimmed());
    return decimal.isValid() ? decimal : NativeFromString(text);
}

QString TBCDField::NativeToString(const QVariant &native) const
{
    // Only the point is swapped: "-12.50" shows as "-12,50" under a "," locale.
    QString text = native.toString();
    return text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

qint64 TBCDField::NativeToLargeInt(const QVariant &native) const
{
    const QString text = native.toString();
    const bool negative = text.startsWith(QLatin1Char('-'));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? text : text.left(point);
    // An empty integer part, or "-" alone, is read as 0; "-0.7" has the integer part "-0", also
    // read as 0.
    qint64 value = ParseInteger(integerPart.isEmpty() || integerPart == QLatin1String("-") ? QStringLiteral("0") : integerPart);
    // Rounds half away from zero on the first fraction digit alone: "12.5" gives 13, "12.49" gives
    // 12, and "-0.7" gives -1.
    if (point >= 0 && point + 1 < text.size() && text.at(point + 1) >= QLatin1Char('5'))
        value += negative ? -1 : 1;
    return value;
}

double TBCDField::NativeToFloat(const QVariant &native) const
{
    return native.toString().toDouble();
}

// --- Boolean ---

QString TBooleanField::DisplayValues() const
{
    return m_true + QLatin1Char(';') + m_false;
}

void TBooleanField::SetDisplayValues(const QString &values)
{
    // Splits at the first ';': "Yes;No" gives "Yes" and "No", while a text with no ';' sets True
    // and leaves False empty.
    const qsizetype separator = values.indexOf(QLatin1Char(';'));
    m_true = separator < 0 ? values : values.left(separator);
    m_false = separator < 0 ? QString() : values.mid(separator + 1);
}

QVariant TBooleanField::ConvertToNative(const QVariant &value) const
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Any nonzero number is true; 0 and 0.0 are false.
    if (IsIntegerType(value) || IsFloatType(value))
        return value.toDouble() != 0;
    if (value.typeId() == QMetaType::QString)
        return NativeFromString(value.toString());
    ConversionError(value, QStringLiteral("Boolean"));
}

QVariant TBooleanField::NativeFromString(const QString &text) const
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Null();
    // A case-insensitive prefix suffices, so "f" or "FAL" read as false under the default texts.
    // False is tested first, so a prefix of both texts reads as false; an empty False text matches
    // no nonempty input.
    if (m_false.startsWith(t, Qt::CaseInsensitive) || t == QLatin1String("0"))
        return false;
    if (m_true.startsWith(t, Qt::CaseInsensitive) || t == QLatin1String("1"))
        return true;
    // A text matching neither raises the invalid Boolean error, naming the text and the field.
    DatabaseError(DbMessages::InvalidBoolValue.arg(text, DisplayName()));
}

QString TBooleanField::NativeToString(const QVariant &native) const
{
    return native.toBool() ? m_true : m_false;
}

qint64 TBooleanField::NativeToLargeInt(const QVariant &native) const
{
    return native.toBool() ? 1 : 0;
}

bool TBooleanField::NativeToBoolean(const QVariant &native) const
{
    return native.toBool();
}

// --- dates and times ---

QVariant TDateTimeField::ConvertToNative(const QVariant &value) const
{
    if (value.typeId() == QMetaType::QString)
        return NativeFromString(value.toString());
    // Numbers are date-time numbers; a result that is not valid becomes Null.
    if (IsIntegerType(value) || IsFloatType(value))
        return WallDateTimeOrNull(DoubleToWallDateTime(value.toDouble()));
    QDate date;
    TWallTime time;
    if (!WallClockOf(value, date, time))
        ConversionError(value, QStringLiteral("Date"));
    // a time alone stands on the day of date-time numbers
    return WallDateTimeOrNull(TWallDateTime(date.isValid() ? date : DateBase(), time));
}

QVariant TDateTimeField::NativeFromString(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return Null();
    TWallDateTime value;
    // Tries the format settings, then ISO form; what both refuse goes to StrToWallDateTime.
    if (TryStrToDateTime(text, value) || ReadIsoDateTime(text, value))
        return QVariant::fromValue(value);
    return QVariant::fromValue(StrToWallDateTime(text));
}

QString TDateTimeField::NativeToString(const QVariant &native) const
{
    return DateTimeToStr(ToWallDateTime(native));
}

double TDateTimeField::NativeToFloat(const QVariant &native) const
{
    return DateTimeToDouble(NativeToWall(native));
}

QDateTime TDateTimeField::NativeToDateTime(const QVariant &native) const
{
    return NativeToWall(native).ToDateTime();
}

QVariant TDateField::ConvertToNative(const QVariant &value) const
{
    // An invalid QDate is Null, and a valid one is already native.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().isValid() ? value : Null();
    const QVariant dateTime = TDateTimeField::ConvertToNative(value);
    // Other values go through the date-time conversion and keep only the date, dropping any time
    // of day.
    return VarIsNull(dateTime) ? dateTime : QVariant(WallDateTimeOf(dateTime).Date());
}

QVariant TDateField::NativeFromString(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return Null();
    QDate value;
    // Tries the format settings, then an ISO date, then the date of an ISO date-time; what all
    // refuse goes to StrToDate.
    if (TryStrToDate(text, value))
        return value;
    value = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (value.isValid())
        return value;
    TWallDateTime dateTime;
    return ReadIsoDateTime(text, dateTime) ? dateTime.Date() : StrToDate(text);
}

QString TDateField::NativeToString(const QVariant &native) const
{
    return DateToStr(native.toDate());
}

TWallDateTime TDateField::NativeToWall(const QVariant &native) const
{
    return TWallDateTime(native.toDate());
}

QVariant TTimeField::ConvertToNative(const QVariant &value) const
{
    if (value.typeId() == QMetaType::QTime) {
        // An invalid QTime becomes Null.
        const TWallTime time = TWallTime::FromTime(value.toTime());
        return time.IsValid() ? QVariant::fromValue(time) : Null();
    }
    const QVariant dateTime = TDateTimeField::ConvertToNative(value);
    // A date-time given keeps only its time of day.
    return VarIsNull(dateTime) ? dateTime : QVariant::fromValue(WallDateTimeOf(dateTime).Time());
}

QVariant TTimeField::NativeFromString(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return Null();
    TWallTime value;
    // Tries the format settings, then ISO form; what both refuse goes to StrToWallTime.
    if (TryStrToTime(text, value) || ReadIsoTime(text, value))
        return QVariant::fromValue(value);
    return QVariant::fromValue(StrToWallTime(text));
}

QString TTimeField::NativeToString(const QVariant &native) const
{
    return TimeToStr(ToWallTime(native));
}

TWallDateTime TTimeField::NativeToWall(const QVariant &native) const
{
    // Dates a time on DateBase, so NativeToFloat gives the date-time number of that day and time.
    return TWallDateTime(DateBase(), ToWallTime(native));
}

// --- bytes and blobs ---

QVariant TBinaryField::ConvertToNative(const QVariant &value) const
{
    if (value.typeId() == QMetaType::QByteArray)
        return value;
    if (value.typeId() == QMetaType::QString)
        return NativeFromString(value.toString());
    ConversionError(value, QStringLiteral("Bytes"));
}

QVariant TBinaryField::NativeFromString(const QString &text) const
{
    // Latin-1 is used only when every character is at most U+00FF. A single higher character makes
    // the whole text UTF-8, so "é" alone is one byte but "é€" is five.
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return Utf8Bytes(text);
    }
    return text.toLatin1();
}

QVariant TBinaryField::NativeFromDataText(const QString &text) const
{
    return Utf8Bytes(text);
}

QString TBinaryField::NativeToString(const QVariant &native) const
{
    // One character per byte, the inverse of the Latin-1 path in NativeFromString.
    return QString::fromLatin1(native.toByteArray());
}

QString TBinaryField::NativeToText(const QVariant &native, bool displayText) const
{
    if (!displayText)
        return NativeToString(native);
    // Drops the first two characters of the type's name and upper-cases the rest, giving "(BYTES)"
    // for ftBytes.
    return QLatin1Char('(') + FieldTypeName(DataType()).mid(2).toUpper() + QLatin1Char(')');
}

QByteArray TBinaryField::NativeToBytes(const QVariant &native) const
{
    return native.toByteArray();
}

QVariant TMemoField::ConvertToNative(const QVariant &value) const
{
    // Converts like a string field: bytes are read as UTF-8, and other values as their text.
    return TextOf(value);
}

QByteArray TMemoField::NativeToBytes(const QVariant &native) const
{
    return Utf8Bytes(native.toString());
}

TField *CreateFieldOfType(TFieldType type)
{
    switch (type) {
    case ftString: return new TStringField;
    // Types that share a class pass their own type, so the field's DataType stays the one
    // requested.
    case ftFixedChar: case ftFixedWideChar: case ftGuid: return new TFixedCharField(type);
    case ftWideString: return new TWideStringField;
    case ftSmallint: return new TSmallintField;
    case ftInteger: return new TIntegerField;
    case ftWord: return new TWordField;
    case ftAutoInc: return new TAutoIncField;
    case ftLargeint: return new TLargeintField;
    case ftFloat: return new TFloatField;
    case ftCurrency: return new TCurrencyField;
    case ftBCD: return new TBCDField;
    case ftFMTBcd: return new TFMTBCDField;
    case ftBoolean: return new TBooleanField;
    case ftDate: return new TDateField;
    case ftTime: return new TTimeField;
    case ftDateTime: case ftTimeStamp: case ftOraTimeStamp: return new TDateTimeField(type);
    case ftBytes: return new TBytesField;
    case ftVarBytes: return new TVarBytesField;
    case ftBlob: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftOraBlob:
        return new TBlobField(type);
    case ftGraphic: return new TGraphicField;
    case ftMemo: case ftFmtMemo: case ftOraClob: return new TMemoField(type);
    case ftWideMemo: return new TWideMemoField;
    // Any type not listed yields nullptr, and TFieldDef::CreateField then returns nullptr as well.
    default: return nullptr;
    }
}
