/*
 * Builds and tests QVariants so that two kinds of empty value stay apart: Unassigned, an invalid
 * QVariant, and Null, a QVariant holding nullptr. VarToStr turns any value into display text,
 * choosing a conversion by the held type, with format settings for numbers and dates.
 */
#include "platform/dataset/variants.h"

QVariant Null()
{
    return QVariant::fromValue(nullptr);
}

QVariant Unassigned()
{
    return QVariant();
}

bool VarIsNull(const QVariant &value)
{
    return value.isValid() && value.isNull();
}

bool VarIsEmpty(const QVariant &value)
{
    return !value.isValid();
}

bool VarIsNullOrEmpty(const QVariant &value)
{
    // QVariant::isNull is true both for an invalid variant and for one holding nullptr, so this
    // single test covers Unassigned as well as Null.
    return value.isNull();
}

bool VarIsArray(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList;
}

QVariant VarArrayOf(const QVariantList &values)
{
    return QVariant(values);
}

QString VarToStr(const QVariant &value, const TFormatSettings &settings)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString *>(value.constData());
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(value.toDouble(), settings);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return DateToStr(value.toDate(), settings);
    case QMetaType::QTime:
        return TimeToStr(value.toTime(), settings);
    case QMetaType::QDateTime:
        return DateTimeToStr(value.toDateTime(), settings);
    case QMetaType::QByteArray:
        // Each byte becomes one character, so any byte sequence converts without loss of length,
        // even bytes that are not text.
        return QString::fromLatin1(value.toByteArray());
    default:
        // Wall-clock times and date-times are custom types, so they are tested here before the
        // generic toString fallback.
        if (IsWallTime(value))
            return TimeToStr(WallTimeOf(value), settings);
        if (IsWallDateTime(value))
            return DateTimeToStr(WallDateTimeOf(value), settings);
        return value.toString();
    }
}
