#pragma once

#include "platform/core/wallclock.h"
#include "platform/dataset/field.h"

#include <limits>

// The typed fields. Each holds its values in one native QVariant type:
//   strings, memos        QString
//   integers              int (qint64 for TLargeintField, and for an unsigned
//                         one quint64 beyond the signed range)
//   float, currency       double
//   BCD                   QString, the exact decimal text with a '.' point
//   Boolean               bool
//   date                  QDate
//   time, date-time       TWallTime, TWallDateTime (platform/core/wallclock.h):
//                         wall-clock readings to the microsecond, in no zone
//   bytes, blobs          QByteArray

class TStringField : public TField
{
public:
    TStringField() : TField(ftString) {}
    int DataSize() const override { return Size() + 1; }

protected:
    explicit TStringField(TFieldType type) : TField(type) {}
    QVariant ConvertToNative(const QVariant &value) const override;
    bool IsNative(const QVariant &value) const override { return value.typeId() == QMetaType::QString; }
    QVariant NativeFromString(const QString &text) const override;
    qint64 NativeToLargeInt(const QVariant &native) const override;
    double NativeToFloat(const QVariant &native) const override;
    bool NativeToBoolean(const QVariant &native) const override;
    QDateTime NativeToDateTime(const QVariant &native) const override;
    QByteArray NativeToBytes(const QVariant &native) const override;
    int DefaultDisplayWidth() const override { return Size() > 0 ? Size() : 20; }
};

class TWideStringField : public TStringField
{
public:
    TWideStringField() : TStringField(ftWideString) {}
    int DataSize() const override { return (Size() + 1) * 2; }
};

// Fixed-length strings and GUIDs are kept as string fields of their own type.
class TFixedCharField : public TStringField
{
public:
    explicit TFixedCharField(TFieldType type = ftFixedChar) : TStringField(type) {}
};

class TNumericField : public TField
{
protected:
    explicit TNumericField(TFieldType type) : TField(type) {}
    Qt::Alignment DefaultAlignment() const override { return Qt::AlignRight; }
    // The integer a value holds (a float rounded half away from zero, a
    // text read as an integer), exactly, as a qint64 or, beyond the signed
    // range, a quint64, when it lies from min to max. Raises the field's
    // range error otherwise, with every digit of an integer or a text, and
    // "'x' is not a valid integer value" for a text that holds none.
    QVariant RangedInteger(const QVariant &value, qint64 min, quint64 max) const;
};

// 32-bit integers; TSmallintField, TWordField and TAutoIncField narrow the range.
class TIntegerField : public TNumericField
{
public:
    TIntegerField() : TNumericField(ftInteger) {}
    int DataSize() const override { return 4; }
    qint64 MinValue() const { return m_min; }
    qint64 MaxValue() const { return m_max; }

protected:
    TIntegerField(TFieldType type, qint64 min, qint64 max) : TNumericField(type), m_min(min), m_max(max) {}
    QVariant ConvertToNative(const QVariant &value) const override;
    bool IsNative(const QVariant &value) const override
    {
        return value.typeId() == QMetaType::Int && value.toInt() >= m_min && value.toInt() <= m_max;
    }
    QVariant NativeFromString(const QString &text) const override;
    qint64 NativeToLargeInt(const QVariant &native) const override;
    double NativeToFloat(const QVariant &native) const override;
    bool NativeToBoolean(const QVariant &native) const override;

private:
    qint64 m_min = std::numeric_limits<qint32>::min();
    qint64 m_max = std::numeric_limits<qint32>::max();
};

class TSmallintField : public TIntegerField
{
public:
    TSmallintField() : TIntegerField(ftSmallint, -32768, 32767) {}
    int DataSize() const override { return 2; }
};

class TWordField : public TIntegerField
{
public:
    TWordField() : TIntegerField(ftWord, 0, 65535) {}
    int DataSize() const override { return 2; }
};

class TAutoIncField : public TIntegerField
{
public:
    TAutoIncField() : TIntegerField(ftAutoInc, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()) {}
};

// 64-bit integers, signed, or unsigned (from 0 to 2^64 - 1, a value beyond
// the signed range held as a quint64).
class TLargeintField : public TNumericField
{
public:
    TLargeintField() : TNumericField(ftLargeint) {}
    int DataSize() const override { return 8; }
    bool Unsigned() const { return m_unsigned; }
    void SetUnsigned(bool isUnsigned) { m_unsigned = isUnsigned; }

protected:
    QVariant ConvertToNative(const QVariant &value) const override;
    bool IsNative(const QVariant &value) const override
    {
        if (value.typeId() == QMetaType::LongLong)
            return !m_unsigned || *static_cast<const qlonglong *>(value.constData()) >= 0;
        return m_unsigned && value.typeId() == QMetaType::ULongLong
            && value.toULongLong() > quint64(std::numeric_limits<qint64>::max());
    }
    QVariant NativeFromString(const QString &text) const override;
    qint64 NativeToLargeInt(const QVariant &native) const override;
    double NativeToFloat(const QVariant &native) const override;
    bool NativeToBoolean(const QVariant &native) const override;
    int DefaultDisplayWidth() const override { return 15; }

private:
    bool m_unsigned = false;
};

class TFloatField : public TNumericField
{
public:
    TFloatField() : TNumericField(ftFloat) {}
    int DataSize() const override { return 8; }
    // Significant digits shown (15 by default).
    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }

protected:
    explicit TFloatField(TFieldType type) : TNumericField(type) {}
    QVariant ConvertToNative(const QVariant &value) const override;
    bool IsNative(const QVariant &value) const override { return value.typeId() == QMetaType::Double; }
    QVariant NativeFromString(const QString &text) const override;
    QString NativeToString(const QVariant &native) const override;
    qint64 NativeToLargeInt(const QVariant &native) const override;
    double NativeToFloat(const QVariant &native) const override;

private:
    int m_precision = 15;
};

// Money: a float field that shows two decimals.
class TCurrencyField : public TFloatField
{
public:
    TCurrencyField() : TFloatField(ftCurrency) {}

protected:
    QString NativeToText(const QVariant &native, bool displayText) const override;
    bool ShowsOwnText() const override { return false; }
};

// Exact decimals of Precision digits, Size of them after the point.
class TBCDField : public TNumericField
{
public:
    TBCDField() : TNumericField(ftBCD) {}
    int DataSize() const override { return 34; }
    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }

protected:
    explicit TBCDField(TFieldType type) : TNumericField(type) {}
    QVariant ConvertToNative(const QVariant &value) const override;
    // Typed: with the locale's decimal separator.
    QVariant NativeFromString(const QString &text) const override;
    // Given: with "." as the native value holds it, or else as typed.
    QVariant NativeFromDataText(const QString &text) const override;
    QString NativeToString(const QVariant &native) const override;
    qint64 NativeToLargeInt(const QVariant &native) const override;
    double NativeToFloat(const QVariant &native) const override;
    int DefaultDisplayWidth() const override { return m_precision > 0 ? m_precision + 2 : 20; }

private:
    int m_precision = 0;
};

class TFMTBCDField : public TBCDField
{
public:
    TFMTBCDField() : TBCDField(ftFMTBcd) {}
};

class TBooleanField : public TField
{
public:
    TBooleanField() : TField(ftBoolean) {}
    int DataSize() const override { return 2; }
    // The texts of True and False, "True;False" by default.
    QString DisplayValues() const;
    void SetDisplayValues(const QString &values);

protected:
    QVariant ConvertToNative(const QVariant &value) const override;
    bool IsNative(const QVariant &value) const override { return value.typeId() == QMetaType::Bool; }
    QVariant NativeFromString(const QString &text) const override;
    QString NativeToString(const QVariant &native) const override;
    qint64 NativeToLargeInt(const QVariant &native) const override;
    bool NativeToBoolean(const QVariant &native) const override;
    int DefaultDisplayWidth() const override { return 5; }

private:
    QString m_true = QStringLiteral("True");
    QString m_false = QStringLiteral("False");
};

// Date-times; also time stamps (ftTimeStamp). A text typed is read in the
// format settings, or else in ISO form; a fraction of a second keeps six
// digits. AsDateTime gives a QDateTime in Qt::UTC, to the millisecond.
class TDateTimeField : public TField
{
public:
    explicit TDateTimeField(TFieldType type = ftDateTime) : TField(type) {}
    int DataSize() const override { return 8; }
    // The digits of a fraction of a second its column keeps (up to six),
    // where the database tells; 0 when it does not or keeps none.
    int Decimals() const { return m_decimals; }
    void SetDecimals(int decimals) { m_decimals = qBound(0, decimals, 6); }

protected:
    QVariant ConvertToNative(const QVariant &value) const override;
    bool IsNative(const QVariant &value) const override { return IsWallDateTime(value); }
    QVariant NativeFromString(const QString &text) const override;
    QString NativeToString(const QVariant &native) const override;
    double NativeToFloat(const QVariant &native) const override;
    QDateTime NativeToDateTime(const QVariant &native) const override;
    // The native value as a date and a time of day.
    virtual TWallDateTime NativeToWall(const QVariant &native) const { return ToWallDateTime(native); }
    int DefaultDisplayWidth() const override { return 18; }

private:
    int m_decimals = 0;
};

class TDateField : public TDateTimeField
{
public:
    TDateField() : TDateTimeField(ftDate) {}
    int DataSize() const override { return 4; }

protected:
    QVariant ConvertToNative(const QVariant &value) const override;
    bool IsNative(const QVariant &value) const override { return value.typeId() == QMetaType::QDate; }
    QVariant NativeFromString(const QString &text) const override;
    QString NativeToString(const QVariant &native) const override;
    TWallDateTime NativeToWall(const QVariant &native) const override;
    int DefaultDisplayWidth() const override { return 10; }
};

// Times of day; a date-time given is its time.
class TTimeField : public TDateTimeField
{
public:
    TTimeField() : TDateTimeField(ftTime) {}
    int DataSize() const override { return 4; }

protected:
    QVariant ConvertToNative(const QVariant &value) const override;
    bool IsNative(const QVariant &value) const override { return IsWallTime(value); }
    QVariant NativeFromString(const QString &text) const override;
    QString NativeToString(const QVariant &native) const override;
    // On the date a time alone stands on, 1899-12-30.
    TWallDateTime NativeToWall(const QVariant &native) const override;
};

// Bytes: fixed (TBytesField) or variable (TVarBytesField) length. A grid
// shows the type's name in capitals, "(BYTES)".
class TBinaryField : public TField
{
protected:
    explicit TBinaryField(TFieldType type) : TField(type) {}
    QVariant ConvertToNative(const QVariant &value) const override;
    bool IsNative(const QVariant &value) const override { return value.typeId() == QMetaType::QByteArray; }
    // Typed: the field's own text, one character a byte (Latin-1), so that
    // a text shown and typed back keeps every byte; a text with characters
    // beyond Latin-1 as its UTF-8.
    QVariant NativeFromString(const QString &text) const override;
    // Given (by a database, an import): the text's UTF-8, a byte that was
    // no UTF-8 as that byte (platform/core/utf8text.h).
    QVariant NativeFromDataText(const QString &text) const override;
    QString NativeToString(const QVariant &native) const override;
    QString NativeToText(const QVariant &native, bool displayText) const override;
    QByteArray NativeToBytes(const QVariant &native) const override;
};

class TBytesField : public TBinaryField
{
public:
    TBytesField() : TBinaryField(ftBytes) {}
    int DataSize() const override { return Size(); }
};

class TVarBytesField : public TBinaryField
{
public:
    TVarBytesField() : TBinaryField(ftVarBytes) {}
    int DataSize() const override { return Size() + 2; }
};

// Binary large objects; also the OLE and typed-binary types. Their text is
// the bytes as Latin-1 (one character per byte, so a text round trip keeps
// every byte); a grid shows "(BLOB)".
class TBlobField : public TBinaryField
{
public:
    explicit TBlobField(TFieldType type = ftBlob) : TBinaryField(type) {}
    int DataSize() const override { return 0; }
};

class TGraphicField : public TBlobField
{
public:
    TGraphicField() : TBlobField(ftGraphic) {}
};

// Long texts (also formatted memos and character large objects): a grid
// shows the text itself.
class TMemoField : public TField
{
public:
    explicit TMemoField(TFieldType type = ftMemo) : TField(type) {}
    int DataSize() const override { return 0; }

protected:
    QVariant ConvertToNative(const QVariant &value) const override;
    QByteArray NativeToBytes(const QVariant &native) const override;
    int DefaultDisplayWidth() const override { return 30; }
    // An empty text is a text, as in a string field.
    bool IsNative(const QVariant &value) const override { return value.typeId() == QMetaType::QString; }
};

class TWideMemoField : public TMemoField
{
public:
    TWideMemoField() : TMemoField(ftWideMemo) {}
};

// A new field of the class that holds values of that type (ftFmtMemo a memo,
// ftTimeStamp a date-time, ftGuid a fixed string and so on); nullptr for the
// types no field class holds (ADT, array, reference, dataset, cursor, interface).
TField *CreateFieldOfType(TFieldType type);
