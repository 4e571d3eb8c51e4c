/*
 * Turns named parameters in SQL (:name or :"quoted name") into positional ? marks, and keeps the
 * named TParam objects a statement is run with. The scan copies quoted texts, bracketed names,
 * comments and :: untouched, so a colon inside them is not a parameter. TParams owns its params
 * and finds them by name regardless of case. A param with no type takes one from its first value.
 */
#include "platform/dataset/params.h"

#include "platform/core/wallclock.h"
#include "platform/dataset/dataset.h"

#include <algorithm>

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

TFieldType TypeOfValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return ftString;
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: return ftInteger;
    // UInt goes to ftLargeint, as its values can exceed an int.
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: return ftLargeint;
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    default:
        // Values from platform/core/wallclock.h count as a time or a date-time; anything else is
        // ftUnknown.
        if (IsWallTime(value))
            return ftTime;
        return IsWallDateTime(value) ? ftDateTime : ftUnknown;
    }
}

// Index just past a quoted run that starts at i with the quote character open;
// closed, when given, tells whether its closing quote was found.
qsizetype SkipQuoted(const QString &sql, qsizetype i, QChar close, bool *closed = nullptr)
{
    for (++i; i < sql.size(); ++i) {
        if (sql.at(i) == close) {
            // For 'it''s' at the text's start, the doubled quote at 3 and 4 is skipped and the run
            // returns 7. Brackets have no doubling.
            if (i + 1 < sql.size() && sql.at(i + 1) == close && close != QLatin1Char(']')) {
                ++i;   // a doubled quote stands for itself
            } else {
                if (closed)
                    *closed = true;
                return i + 1;
            }
        }
    }
    if (closed)
        *closed = false;
    // An unclosed run reaches the end of the text.
    return i;
}

} // namespace

void TParam::SetValue(const QVariant &value)
{
    m_value = value;
    // Only the first value decides an unset type: given 5 the param becomes ftInteger, and a later
    // text keeps ftInteger.
    if (DataType == ftUnknown)
        DataType = TypeOfValue(value);
}

void TParam::SetTyped(const QVariant &value, TFieldType type)
{
    m_value = value;
    DataType = type;
}

int TParam::AsInteger() const
{
    return IsNull() ? 0 : m_value.toInt();
}

qint64 TParam::AsLargeInt() const
{
    return IsNull() ? 0 : m_value.toLongLong();
}

double TParam::AsFloat() const
{
    return IsNull() ? 0.0 : m_value.toDouble();
}

bool TParam::AsBoolean() const
{
    return !IsNull() && m_value.toBool();
}

QDateTime TParam::AsDateTime() const
{
    if (IsNull())
        return QDateTime();
    // A date alone becomes its midnight in UTC.
    if (m_value.typeId() == QMetaType::QDate)
        return QDateTime(m_value.toDate(), QTime(0, 0), Qt::UTC);
    return m_value.toDateTime();
}

// SELECT * FROM t WHERE a = :a AND b = ':b' -- :c gives the same SQL with ? for :a, and the names
// [a].
TParsedSQL ParseSQLParams(const QString &sql)
{
    TParsedSQL result;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            end = SkipQuoted(sql, i, c);
        } else if (c == QLatin1Char('[')) {
            end = SkipQuoted(sql, i, QLatin1Char(']'));
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // A line comment runs up to its newline, which the next step copies.
            end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? sql.size() : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            end = sql.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? sql.size() : end + 2;
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // A :: such as x::int is copied whole, so its colon starts no name.
            end = i + 2;
        } else if (c == QLatin1Char(':') && (i == 0 || !IsNameChar(sql.at(i - 1)))
                   && (next == QLatin1Char('"') || (!next.isNull() && IsNameChar(next)))) {
            QString name;
            if (next == QLatin1Char('"')) {
                // an unterminated name runs to the end of the text
                bool closed = false;
                end = SkipQuoted(sql, i + 1, QLatin1Char('"'), &closed);
                // :"a""b" gives a"b. For :"ab" at the text's start, end is 5 and the name runs 2
                // characters from index 2.
                name = sql.mid(i + 2, end - i - (closed ? 3 : 2)).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            } else {
                end = i + 1;
                while (end < sql.size() && IsNameChar(sql.at(end)))
                    ++end;
                name = sql.mid(i + 1, end - i - 1);
            }
            // Each use adds a name, so a name used twice appears twice, once for each ?.
            result.Names << name;
            result.SQL += QLatin1Char('?');
            i = end;
            continue;
        }
        result.SQL += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return result;
}

QString SQLParamReference(const QString &name)
{
    // Plain names come back as :name; any other, even an empty one, is quoted with its quotes
    // doubled, as the parser reads it back.
    if (!name.isEmpty() && std::all_of(name.cbegin(), name.cend(), IsNameChar))
        return QLatin1Char(':') + name;
    return QStringLiteral(":\"") + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

TParam *TParams::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_params.at(size_t(index)).get();
}

TParam *TParams::CreateParam(TFieldType dataType, const QString &name, TParamType paramType)
{
    // The vector holds unique_ptrs, so a returned pointer stays valid as more params are added.
    m_params.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return m_params.back().get();
}

TParam *TParams::FindParam(const QString &name) const
{
    for (const auto &param : m_params) {
        if (param->Name.compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    }
    return nullptr;
}

TParam *TParams::ParamByName(const QString &name) const
{
    TParam *param = FindParam(name);
    if (!param)
        DatabaseError(DbMessages::ParameterNotFound.arg(name));
    return param;
}

void TParams::AssignValues(const TParams &source)
{
    for (const auto &param : m_params) {
        if (const TParam *from = source.FindParam(param->Name)) {
            param->SetValue(from->Value());
            // SetValue may infer a type; a known type in the source overrides it.
            if (from->DataType != ftUnknown)
                param->DataType = from->DataType;
        }
    }
}

QString TParams::ParseSQL(const QString &sql, bool doCreate)
{
    const TParsedSQL parsed = ParseSQLParams(sql);
    if (doCreate) {
        for (const QString &name : parsed.Names) {
            // Only names not found yet are created, once each, in the order of their first use.
            if (!FindParam(name))
                CreateParam(ftUnknown, name);
        }
    }
    return parsed.SQL;
}
