#include "platform/dataset/fields.h"

#include "platform/core/exceptions.h"
#include "platform/core/utf8text.h"
#include "platform/dataset/dataset.h"
#include "platform/core/sysutils.h"

#include <QRegularExpression>

#include <cmath>

namespace {

[[noreturn]] void ConversionError(const QVariant &value, const QString &target)
{
    throw EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(QString::fromLatin1(value.typeName()), target));
}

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

qint64 ParseInteger(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// Any integer-like value, or a float rounded; a text is parsed.
qint64 ToInt64(const QVariant &value, double min, double max, const std::function<void(double)> &rangeError)
{
    if (IsIntegerType(value)) {
        if (value.typeId() == QMetaType::ULongLong && value.toULongLong() > quint64(max))
            rangeError(double(value.toULongLong()));
        return value.toLongLong();
    }
    if (IsFloatType(value)) {
        const double d = std::round(value.toDouble());
        // 2^63, the double a 64-bit maximum rounds to, is beyond every 64-bit integer
        if (!std::isfinite(d) || d < min || d > max || d >= 0x1p63)
            rangeError(value.toDouble());
        return qint64(d);
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
        return ParseInteger(value.toString());
    case QMetaType::QByteArray:
        return ParseInteger(QString::fromLatin1(value.toByteArray()));
    default:
        ConversionError(value, QStringLiteral("Integer"));
    }
}

QString GroupThousands(const QString &digits, QChar separator)
{
    if (separator.isNull())
        return digits;
    QString result;
    for (int i = 0; i < digits.size(); ++i) {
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
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = decimal.match(text);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
        return QVariant();
    QString integerPart = m.captured(2);
    while (integerPart.size() > 1 && integerPart.startsWith(QLatin1Char('0')))
        integerPart.remove(0, 1);
    if (integerPart.isEmpty())
        integerPart = QStringLiteral("0");
    QString result = integerPart;
    if (m.capturedLength(3) > 0)
        result += QLatin1Char('.') + m.captured(3);
    static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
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
    return value.IsValid() ? QVariant::fromValue(value) : Null();
}

} // namespace

// --- strings ---

QVariant TStringField::ConvertToNative(const QVariant &value) const
{
    return VarToStr(value);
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
    return !text.isEmpty() && QStringLiteral("YyTt1").contains(text.at(0));
}

QDateTime TStringField::NativeToDateTime(const QVariant &native) const
{
    const QString text = native.toString();
    TWallDateTime value;
    if (TryStrToDateTime(text, value) || ReadIsoDateTime(text, value))
        return value.ToDateTime();
    return StrToDateTime(text);
}

QByteArray TStringField::NativeToBytes(const QVariant &native) const
{
    return Utf8Bytes(native.toString());
}

// --- integers ---

QVariant TIntegerField::ConvertToNative(const QVariant &value) const
{
    const qint64 n = ToInt64(value, double(m_min), double(m_max), [this](double v) { RangeError(v, double(m_min), double(m_max)); });
    if (n < m_min || n > m_max)
        RangeError(double(n), double(m_min), double(m_max));
    return int(n);
}

QVariant TIntegerField::NativeFromString(const QString &text) const
{
    return text.trimmed().isEmpty() ? Null() : ConvertToNative(ParseInteger(text));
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
    constexpr double min = double(std::numeric_limits<qint64>::min());
    constexpr double max = double(std::numeric_limits<qint64>::max());
    return ToInt64(value, min, max, [this](double v) { RangeError(v, min, max); });
}

QVariant TLargeintField::NativeFromString(const QString &text) const
{
    return text.trimmed().isEmpty() ? Null() : QVariant(ParseInteger(text));
}

qint64 TLargeintField::NativeToLargeInt(const QVariant &native) const
{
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
        return StrToFloat(value.toString().trimmed());
    case QMetaType::QByteArray:
        return StrToFloat(QString::fromLatin1(value.toByteArray()).trimmed());
    default: {
        QDate date;
        TWallTime time;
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
    constexpr double min = double(std::numeric_limits<qint64>::min());
    constexpr double max = double(std::numeric_limits<qint64>::max());
    return ToInt64(native, min, max, [this](double v) { RangeError(v, min, max); });
}

double TFloatField::NativeToFloat(const QVariant &native) const
{
    return native.toDouble();
}

QString TCurrencyField::NativeToText(const QVariant &native, bool displayText) const
{
    if (!displayText)
        return NativeToString(native);
    const TFormatSettings &settings = FormatSettings();
    const double value = native.toDouble();
    const QString fixed = QString::number(std::fabs(value), 'f', 2);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString text = GroupThousands(fixed.left(point), settings.ThousandSeparator)
        + settings.DecimalSeparator + fixed.mid(point + 1);
    return value < 0 && fixed != QLatin1String("0.00") ? QLatin1Char('-') + text : text;
}

// --- BCD ---

QVariant TBCDField::ConvertToNative(const QVariant &value) const
{
    if (IsIntegerType(value))
        return QString::number(value.toLongLong());
    if (IsFloatType(value)) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            ConversionError(value, QStringLiteral("BCD"));
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QString::number(value.toBool() ? 1 : 0);
    case QMetaType::QString:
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
        const QVariant decimal = DecimalText(QString(t).replace(point, QLatin1Char('.')));
        if (decimal.isValid())
            return decimal;
    }
    double d = 0;
    if (!TryStrToFloat(t, d))
        throw EConvertError(QStringLiteral("'%1' is not a valid BCD value").arg(text));
    return ConvertToNative(d);
}

QVariant TBCDField::NativeFromDataText(const QString &text) const
{
    const QVariant decimal = DecimalText(text.trimmed());
    return decimal.isValid() ? decimal : NativeFromString(text);
}

QString TBCDField::NativeToString(const QVariant &native) const
{
    QString text = native.toString();
    return text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

qint64 TBCDField::NativeToLargeInt(const QVariant &native) const
{
    const QString text = native.toString();
    const bool negative = text.startsWith(QLatin1Char('-'));
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? text : text.left(point);
    qint64 value = ParseInteger(integerPart.isEmpty() || integerPart == QLatin1String("-") ? QStringLiteral("0") : integerPart);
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
    const qsizetype separator = values.indexOf(QLatin1Char(';'));
    m_true = separator < 0 ? values : values.left(separator);
    m_false = separator < 0 ? QString() : values.mid(separator + 1);
}

QVariant TBooleanField::ConvertToNative(const QVariant &value) const
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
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
    if (m_false.startsWith(t, Qt::CaseInsensitive) || t == QLatin1String("0"))
        return false;
    if (m_true.startsWith(t, Qt::CaseInsensitive) || t == QLatin1String("1"))
        return true;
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
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().isValid() ? value : Null();
    const QVariant dateTime = TDateTimeField::ConvertToNative(value);
    return VarIsNull(dateTime) ? dateTime : QVariant(WallDateTimeOf(dateTime).Date());
}

QVariant TDateField::NativeFromString(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return Null();
    QDate value;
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
        const TWallTime time = TWallTime::FromTime(value.toTime());
        return time.IsValid() ? QVariant::fromValue(time) : Null();
    }
    const QVariant dateTime = TDateTimeField::ConvertToNative(value);
    return VarIsNull(dateTime) ? dateTime : QVariant::fromValue(WallDateTimeOf(dateTime).Time());
}

QVariant TTimeField::NativeFromString(const QString &text) const
{
    if (text.trimmed().isEmpty())
        return Null();
    TWallTime value;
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
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return text.toUtf8();
    }
    return text.toLatin1();
}

QString TBinaryField::NativeToString(const QVariant &native) const
{
    return QString::fromLatin1(native.toByteArray());
}

QString TBinaryField::NativeToText(const QVariant &native, bool displayText) const
{
    if (!displayText)
        return NativeToString(native);
    return QLatin1Char('(') + FieldTypeName(DataType()).mid(2).toUpper() + QLatin1Char(')');
}

QByteArray TBinaryField::NativeToBytes(const QVariant &native) const
{
    return native.toByteArray();
}

QVariant TMemoField::ConvertToNative(const QVariant &value) const
{
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return TextFromUtf8(bytes.constData(), bytes.size());
    }
    return VarToStr(value);
}

QByteArray TMemoField::NativeToBytes(const QVariant &native) const
{
    return Utf8Bytes(native.toString());
}

TField *CreateFieldOfType(TFieldType type)
{
    switch (type) {
    case ftString: return new TStringField;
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
    default: return nullptr;
    }
}
