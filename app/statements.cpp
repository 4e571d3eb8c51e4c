#include "app/statements.h"

#include "app/dialogs/paramsform.h"
#include "data/connection/connectionname.h"
#include "foundation/rpnexpr.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/variants.h"
#include "platform/widgets/modal.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

// The text less the characters of code 32 and below at both ends.
QString trim(QStringView text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start).toString();
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Where a statement's own text begins, past blanks, "--" line comments and
// "/* */" block comments.
qsizetype skipLeadingComments(const QString &text)
{
    qsizetype at = 0;
    for (;;) {
        while (at < text.size() && (isBlank(text.at(at)) || text.at(at).isSpace()))
            ++at;
        if (text.mid(at, 2) == QLatin1String("--")) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
            at = end < 0 ? text.size() : end + 1;
        } else if (text.mid(at, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), at + 2);
            at = end < 0 ? text.size() : end + 2;
        } else {
            return at;
        }
    }
}

// The first occurrence of word as a whole word, ignoring case; -1 when none.
qsizetype wordIndex(const QString &text, const QString &word, qsizetype from = 0)
{
    for (qsizetype at = text.indexOf(word, from, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + word.size();
        if ((at == 0 || !isWordChar(text.at(at - 1))) && (end == text.size() || !isWordChar(text.at(end))))
            return at;
    }
    return -1;
}

// A keyword of the IMPORT statement: blanks or line breaks (or the text's
// ends) on both sides. FIELDS as the second word of KEY FIELDS does not count.
qsizetype findKeyword(const QString &text, const QString &keyword, qsizetype from)
{
    static const QString keyPrefix = QStringLiteral("KEY ");
    const bool isFields = keyword.compare(QLatin1String("FIELDS"), Qt::CaseInsensitive) == 0;
    for (qsizetype at = text.indexOf(keyword, from, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(keyword, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + keyword.size();
        if ((at > 0 && !isBlank(text.at(at - 1))) || (end < text.size() && !isBlank(text.at(end))))
            continue;
        const qsizetype keyAt = at - keyPrefix.size();
        if (isFields && keyAt >= 0 && QStringView(text).mid(keyAt, keyPrefix.size()).compare(keyPrefix, Qt::CaseInsensitive) == 0
            && (keyAt == 0 || isBlank(text.at(keyAt - 1))))
            continue;
        return at;
    }
    return -1;
}

// A keyword that ends a clause. One that follows a comma is an item of
// the clause's list (a field named MODE), not the next clause.
qsizetype findFollowing(const QString &text, const QString &keyword, qsizetype from)
{
    for (qsizetype at = findKeyword(text, keyword, from); at >= 0; at = findKeyword(text, keyword, at + 1)) {
        qsizetype before = at;
        while (before > from && isBlank(text.at(before - 1)))
            --before;
        if (before == from || text.at(before - 1) != QLatin1Char(','))
            return at;
    }
    return -1;
}

// A number in the format settings, without a superfluous leading zero:
// an integer (32 bits when it fits) or a double.
bool readNumber(const QString &text, QVariant &value)
{
    const QString separator = QRegularExpression::escape(FormatSettings().DecimalSeparator);
    const QRegularExpression number(QStringLiteral("^[+-]?(?:(?:0|[1-9][0-9]*)(?:%1[0-9]*)?|%1[0-9]+)(?:[eE][+-]?[0-9]+)?$")
                                        .arg(separator));
    if (!number.match(text).hasMatch())
        return false;
    bool isInteger = false;
    const qlonglong integer = text.toLongLong(&isInteger);
    // digits beyond 64 bits would lose their last places as a double: a code, kept as text
    static const QRegularExpression digitsOnly(QStringLiteral("^[+-]?[0-9]+$"));
    if (!isInteger && digitsOnly.match(text).hasMatch())
        return false;
    if (isInteger) {
        value = integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max()
                    ? QVariant(int(integer))
                    : QVariant(integer);
        return true;
    }
    double real = 0;
    if (!TryStrToFloat(text, real))
        return false;
    value = real;
    return true;
}

// A date, a time or both in the ISO forms databases write them in
// (2024-03-05, 12:30:00.250, 2024-03-05 12:30:00 or with a T), read alike
// whatever the format settings.
bool readIsoDateTime(const QString &text, QVariant &value)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})?([ T])?(\\d{2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?$"));
    const QRegularExpressionMatch match = iso.match(text);
    const bool hasDate = match.capturedLength(1) > 0;
    const bool hasTime = match.capturedLength(3) > 0;
    if (!match.hasMatch() || (hasDate && hasTime) != (match.capturedLength(2) > 0) || !(hasDate || hasTime))
        return false;
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    const QTime time = QTime::fromString(IsoWithMilliseconds(match.captured(3)), Qt::ISODateWithMs);
    if ((hasDate && !date.isValid()) || (hasTime && !time.isValid()))
        return false;
    if (!hasTime)
        value = date;
    else if (!hasDate)
        value = time;
    else
        value = QDateTime(date, time);
    return true;
}

// A date, a time (with a time separator) or both, in ISO form or in the
// format settings.
bool readDateTime(const QString &text, QVariant &value)
{
    if (readIsoDateTime(text, value))
        return true;
    QDate date;
    QTime time;
    QDateTime dateTime;
    if (TryStrToDate(text, date)) {
        value = date;
    } else if (!text.contains(FormatSettings().TimeSeparator)) {
        return false;
    } else if (TryStrToTime(text, time)) {
        value = time;
    } else if (TryStrToDateTime(text, dateTime)) {
        value = dateTime;
    } else {
        return false;
    }
    return true;
}

// Digits joined by separators alone (0123, 05.03.2006, 555-1234, 1.2.3):
// codes, or dates and numbers in another format, never arithmetic.
bool looksLikeCode(const QString &text)
{
    const TFormatSettings &settings = FormatSettings();
    const QString joiners = QStringLiteral(".,-/:") + settings.DateSeparator + settings.TimeSeparator
                            + settings.DecimalSeparator;
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!joiners.contains(c))
            return false;
    }
    return digit;
}

} // namespace

QStringList SplitStatements(const QString &text)
{
    QStringList statements;
    auto add = [&](qsizetype start, qsizetype end) {
        const QString statement = trim(QStringView(text).mid(start, end - start));
        if (!statement.isEmpty())
            statements.append(statement);
    };
    qsizetype start = -1;   // where the statement being collected begins
    for (qsizetype pos = 0; pos <= text.size();) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), pos);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = QStringView(text).mid(pos, lineEnd - pos);
        const QString trimmed = trim(line);
        if (trimmed.endsWith(QLatin1Char(';'))) {
            add(start < 0 ? pos : start, pos + line.lastIndexOf(QLatin1Char(';')));
            start = -1;
        } else if (trimmed.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            if (start >= 0)
                add(start, pos);
            start = -1;
        } else if (!trimmed.isEmpty() && start < 0) {
            start = pos;
        }
        pos = lineEnd + 1;
    }
    if (start >= 0)
        add(start, text.size());
    return statements;
}

bool IsSelectStatement(const QString &statement)
{
    const qsizetype begin = skipLeadingComments(statement);
    if (wordIndex(statement, QStringLiteral("SELECT"), begin) != begin)
        return false;
    const qsizetype into = wordIndex(statement, QStringLiteral("INTO"), begin);
    const qsizetype from = wordIndex(statement, QStringLiteral("FROM"), begin);
    return !(into >= 0 && from >= 0 && into < from);
}

bool IsImportStatement(const QString &statement)
{
    const qsizetype begin = skipLeadingComments(statement);
    return QStringView(statement).mid(begin, 6).compare(QLatin1String("IMPORT"), Qt::CaseInsensitive) == 0;
}

bool OnlySelectStatements(const QString &text)
{
    const QStringList statements = SplitStatements(text);
    return !statements.isEmpty() && std::all_of(statements.begin(), statements.end(), IsSelectStatement);
}

void CollectParams(TConnection &connection, const QString &statement, TTarvelParams &params)
{
    TTarvelParams found;
    connection.GetParams(trim(statement), found);
    for (const TTarvelParam &param : std::as_const(found)) {
        const bool known = std::any_of(params.cbegin(), params.cend(),
                                       [&](const TTarvelParam &p) { return p.Name == param.Name; });
        if (!known)
            params.append(param);
    }
}

void RestoreParamValues(TTarvelParams &params, const TTarvelParams &lastParams)
{
    for (const TTarvelParam &last : lastParams) {
        const auto param = std::find_if(params.begin(), params.end(), [&](const TTarvelParam &p) {
            return p.Name.compare(last.Name, Qt::CaseInsensitive) == 0;
        });
        if (param != params.end())
            param->Value = last.Value;
    }
}

void RememberParams(const TTarvelParams &params, TTarvelParams &lastParams)
{
    lastParams = params;
}

QVariant ParamValueText(const QVariant &value)
{
    if (VarIsNullOrEmpty(value))
        return value;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::QString:
        return QLatin1Char('\'') + value.toString().replace(QLatin1Char('\''), QLatin1String("''"))
               + QLatin1Char('\'');
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return QLatin1Char('"') + VarToStr(value) + QLatin1Char('"');
    case QMetaType::Double:
    case QMetaType::Float:
        return VarToStr(value);
    default:
        if (IsWallTime(value) || IsWallDateTime(value))
            return QLatin1Char('"') + VarToStr(value) + QLatin1Char('"');
        return value;
    }
}

// The typed value of a dialog text T, the first rule that applies:
// 1. Null, nothing, a value that is no text, and a blank text stay as they are.
// 2. A number, date, time or date and time in the format settings is that
//    value, also a date or time between double quotes (the dialog's own
//    form); integers are integers. A number with a superfluous leading zero
//    is no number. Dates and times in ISO form are read in every locale.
// 3. Digits joined by . , - / : alone stay text: 0123, 05.03.2006 where the
//    dates are written otherwise, 555-1234.
// 4. The expression evaluator's value: 'text', TRUE, NOT FALSE, 2 * 3, (5-3).
// 5. Anything else stays text.
QVariant TypeParamValue(const QVariant &value)
{
    if (VarIsNullOrEmpty(value) || value.typeId() != QMetaType::QString)
        return value;
    const QString text = trim(value.toString());
    if (text.isEmpty())
        return value;
    QVariant typed;
    if (readNumber(text, typed) || readDateTime(text, typed))
        return typed;
    if (text.size() > 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))
        && !text.mid(1, text.size() - 2).contains(QLatin1Char('"'))
        && readDateTime(trim(QStringView(text).mid(1, text.size() - 2)), typed))
        return typed;
    if (looksLikeCode(text))
        return value;
    try {
        TdsRPNExpr expr;
        expr.Expression = text;
        expr.Compile();
        typed = expr.Evaluate();
        if (typed.isValid())
            return typed;
    } catch (const Exception &) {
        // not an expression: the text stays as typed
    }
    return value;
}

void EditParams(TTarvelParams &params, const TTarvelParams &lastParams, QWidget *parent)
{
    if (params.isEmpty())
        return;
    TParametersForm form(parent);
    RestoreParamValues(params, lastParams);
    for (const TTarvelParam &param : std::as_const(params))
        form.AddRow(param.Name, ParamValueText(param.Value));
    if (ExecModal(form) != mrOk)
        throw EAbort();
    for (int row = 0; row < form.RowCount(); ++row)
        params[row].Value = TypeParamValue(form.RowValue(row));
}

QString ExtractKeywordValue(const QString &text, const QString &keyword, const QStringList &following,
                            bool required, qsizetype &from)
{
    const qsizetype at = findKeyword(text, keyword, from);
    if (at < 0) {
        if (required)
            throw Exception(QStringLiteral("Can't find ") + keyword + QStringLiteral(" keyword."));
        return QString();
    }
    const qsizetype valueStart = at + keyword.size();
    qsizetype end = -1;
    for (const QString &next : following) {
        end = next.isEmpty() ? text.size() : findFollowing(text, next, valueStart);
        if (end >= 0)
            break;
    }
    if (end < 0)
        throw Exception(QStringLiteral("Can't find ") + following.value(0) + QStringLiteral(" keyword."));
    from = end;
    return trim(QStringView(text).mid(valueStart, end - valueStart));
}

TImportStatement ParseImportStatement(const QString &statement)
{
    static const QString fromConnection = QStringLiteral("FROM CONNECTION");
    static const QString into = QStringLiteral("INTO");
    static const QString fields = QStringLiteral("FIELDS");
    static const QString keyFields = QStringLiteral("KEY FIELDS");
    static const QString mode = QStringLiteral("MODE");
    qsizetype from = skipLeadingComments(statement);
    TImportStatement import;
    import.SourceSQL = ExtractKeywordValue(statement, QStringLiteral("IMPORT"), {fromConnection}, true, from);
    import.ConnectionName = ExtractKeywordValue(statement, fromConnection, {into}, true, from);
    import.TableName = ExtractKeywordValue(statement, into, {fields}, true, from);
    import.Fields = ExtractKeywordValue(statement, fields, {keyFields, mode, QString()}, true, from);
    const qsizetype afterFields = from;
    import.KeyFields = ExtractKeywordValue(statement, keyFields, {mode}, false, from);
    import.Mode = ExtractKeywordValue(statement, mode, {QString()}, false, from).toUpper();
    if (import.TableName.isEmpty())
        throw Exception(QStringLiteral("The INTO clause names no table."));
    if (import.Fields.isEmpty())
        throw Exception(QStringLiteral("The FIELDS clause names no field."));
    // an empty key list would turn the import into a plain append (a key
    // field named MODE first in the list ends up here)
    if (import.KeyFields.isEmpty() && findKeyword(statement, keyFields, afterFields) >= 0)
        throw Exception(QStringLiteral("The KEY FIELDS clause names no field."));
    CheckConnectionName(import.ConnectionName);
    return import;
}

QString ImportSourceSQL(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (trim(line).compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("The source SQL holds a GO line; an import runs one statement."));
    }
    const QStringList statements = SplitStatements(text);
    if (statements.isEmpty())
        throw Exception(QStringLiteral("The source SQL holds no statement."));
    if (statements.size() > 1)
        throw Exception(QStringLiteral("The source SQL holds %1 statements; an import runs one.").arg(statements.size()));
    return statements.first();
}

QString SourceConnectionFile(const QString &dataPath, const QString &name)
{
    CheckConnectionName(name);
    const QDir folder(dataPath);
    const QString wanted = name + QStringLiteral(".tvlnk");
    if (QFileInfo(folder.filePath(wanted)).isFile())
        return folder.filePath(wanted);
    QStringList alike;
    for (const QString &file : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (file.compare(wanted, Qt::CaseInsensitive) == 0)
            alike << file;
    }
    if (alike.size() > 1)
        throw Exception(QStringLiteral("There is no saved connection %1, and more than one whose name differs from "
                                       "it only in case (%2): give the name as it is written.")
                            .arg(name, alike.join(QStringLiteral(", "))));
    return folder.filePath(alike.isEmpty() ? wanted : alike.first());
}
