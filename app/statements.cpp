#include "app/statements.h"

#include "app/dialogs/paramsform.h"
#include "data/connection/connectionname.h"
#include "foundation/rpnexpr.h"
#include "platform/core/exceptions.h"
#include "platform/core/invariant.h"
#include "platform/core/sysutils.h"
#include "platform/core/wallclock.h"
#include "platform/dataset/variants.h"
#include "platform/widgets/modal.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <optional>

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

// A value read from a dialog text, and the text typed where the parameter
// keeps it beside the value (TTarvelParam::Text) to show it again.
struct TTyped
{
    QVariant Value;
    QString Text;
};

// A number as its digits: its sign, its digits without leading and
// trailing zeros, and the power of ten of the last one, so that 1.50, 15e-1
// and 0.15E1 are the same. Zero has no sign.
struct TNumberDigits
{
    bool Negative = false;
    QString Digits;
    qint64 Exponent = 0;
    bool operator==(const TNumberDigits &) const = default;
};

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The digits of a number written with point before its fraction, a sign
// and an exponent where it has them; nothing for another text.
std::optional<TNumberDigits> numberDigits(QStringView text, QChar point)
{
    TNumberDigits number;
    qsizetype at = 0;
    if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-')))
        number.Negative = text.at(at++) == QLatin1Char('-');
    qsizetype fraction = -1;   // digits after the point; none before it
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (isAsciiDigit(c)) {
            number.Digits += c;
            if (fraction >= 0)
                ++fraction;
        } else if (c == point && fraction < 0) {
            fraction = 0;
        } else {
            break;
        }
    }
    if (at < text.size()) {
        if (text.at(at) != QLatin1Char('e') && text.at(at) != QLatin1Char('E'))
            return std::nullopt;
        bool ok = false;
        number.Exponent = text.mid(at + 1).toLongLong(&ok);
        if (!ok || std::abs(number.Exponent) > 100000)
            return std::nullopt;
    }
    number.Exponent -= qMax<qsizetype>(fraction, 0);
    qsizetype first = 0;
    while (first < number.Digits.size() && number.Digits.at(first) == QLatin1Char('0'))
        ++first;
    number.Digits.remove(0, first);
    while (number.Digits.endsWith(QLatin1Char('0'))) {
        number.Digits.chop(1);
        ++number.Exponent;
    }
    if (number.Digits.isEmpty())
        return TNumberDigits{};
    return number;
}

// A number in the format settings, without a superfluous leading zero: an
// integer (32 bits when it fits), a double where one holds every digit
// typed, and else a decimal: its digits with a point, a text every database
// reads as that number, the text typed kept beside it. Digits beyond 64
// bits are such a decimal, never a double that would lose their last places.
bool readNumber(const QString &text, TTyped &typed)
{
    const QChar point = FormatSettings().DecimalSeparator;
    const QString separator = QRegularExpression::escape(point);
    const QRegularExpression number(QStringLiteral("^[+-]?(?:(?:0|[1-9][0-9]*)(?:%1[0-9]*)?|%1[0-9]+)(?:[eE][+-]?[0-9]+)?$")
                                        .arg(separator));
    if (!number.match(text).hasMatch())
        return false;
    bool isInteger = false;
    const qlonglong integer = text.toLongLong(&isInteger);
    if (isInteger) {
        typed.Value = integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max()
                          ? QVariant(int(integer))
                          : QVariant(integer);
        return true;
    }
    static const QRegularExpression digitsOnly(QStringLiteral("^[+-]?[0-9]+$"));
    double real = 0;
    if (!digitsOnly.match(text).hasMatch() && TryStrToFloat(text, real) && std::isfinite(real)
        && numberDigits(text, point) == numberDigits(InvariantFloat(real), QLatin1Char('.'))) {
        typed.Value = real;
        return true;
    }
    QString digits = text;
    digits.replace(point, QLatin1Char('.'));
    if (digits.startsWith(QLatin1Char('+')))
        digits.remove(0, 1);
    typed = {digits, text};
    return true;
}

// Without the zeros that end a fraction of a second, and its point when
// nothing follows: 12:30:15.250 and 12:30:15.25 are the same time.
QString withoutTrailingZeros(QString iso)
{
    if (!iso.contains(QLatin1Char('.')))
        return iso;
    while (iso.endsWith(QLatin1Char('0')))
        iso.chop(1);
    if (iso.endsWith(QLatin1Char('.')))
        iso.chop(1);
    return iso;
}

// The value that holds a date, a time of day or both given in ISO form
// (date yyyy-MM-dd, time HH:mm:ss with any digits of a second; either may
// be empty) where a value holds them exactly: read back, its text is the
// same date and time. A time of day stops before 24:00:00, and a value
// keeps six digits of a second. Invalid where none does. A date and time
// is a wall-clock reading: none of its times is skipped or doubled.
QVariant exactDateTime(const QString &date, const QString &time)
{
    const QDate day = QDate::fromString(date, Qt::ISODate);
    TWallTime clock;
    if ((!date.isEmpty() && !day.isValid()) || (!time.isEmpty() && !ReadIsoTime(time, clock)))
        return QVariant();
    const QVariant value = time.isEmpty()   ? QVariant(day)
                           : date.isEmpty() ? QVariant::fromValue(clock)
                                            : QVariant::fromValue(TWallDateTime(day, clock));
    const QString written = date.isEmpty() || time.isEmpty() ? date + time : date + QLatin1Char(' ') + time;
    return withoutTrailingZeros(InvariantText(value)) == withoutTrailingZeros(written) ? value : QVariant();
}

// A date, a time or both in the ISO forms databases write them in
// (2024-03-05, 12:30, 12:30:00.250, 2024-03-05 12:30:00 or with a T), read
// alike whatever the format settings, the text typed kept beside the value.
// A date or time no value holds exactly stays that text (a blank for a T).
bool readIsoDateTime(const QString &text, TTyped &typed)
{
    const std::optional<TIsoDateTimeParts> parts = IsoDateTimeParts(text);
    if (!parts || (!parts->Date.isEmpty() && !QDate::fromString(parts->Date, Qt::ISODate).isValid()))
        return false;
    const QString time = parts->Time.size() == 5 ? parts->Time + QStringLiteral(":00") : parts->Time;
    const QVariant value = exactDateTime(parts->Date, time);
    typed = {value.isValid() ? value : QVariant(QString(text).replace(QLatin1Char('T'), QLatin1Char(' '))), text};
    return true;
}

// The digits of a second's fraction in a time of the format settings: the
// fourth number, where the decimal separator stands before it.
QString typedFraction(const QString &time)
{
    static const QRegularExpression numbers(QStringLiteral("[0-9]+"));
    int count = 0;
    for (const QRegularExpressionMatch &match : numbers.globalMatch(time)) {
        if (++count == 4) {
            const qsizetype at = match.capturedStart();
            return at > 0 && time.at(at - 1) == FormatSettings().DecimalSeparator ? match.captured() : QString();
        }
    }
    return QString();
}

// A time of the format settings, read as clock (whose fraction is cut
// beyond six digits), after date (ISO, or empty), in text: the value that
// holds it, or its ISO text where none holds every digit typed, text kept
// beside it.
TTyped localTime(const QString &text, const QString &date, const QString &time, const TWallTime &clock)
{
    const QString fraction = typedFraction(time);
    const QString iso = InvariantTime(TWallTime(clock.Hour(), clock.Minute(), clock.Second()))
                        + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    const QVariant value = exactDateTime(date, iso);
    if (value.isValid())
        return {value, QString()};
    return {date.isEmpty() ? iso : date + QLatin1Char(' ') + iso, text};
}

// A date, a time (with a time separator) or both, in ISO form or in the
// format settings; the date and the time of a date and time are read
// apart, so that no zone has a say.
bool readDateTime(const QString &text, TTyped &typed)
{
    if (readIsoDateTime(text, typed))
        return true;
    QDate date;
    TWallTime time;
    if (TryStrToDate(text, date)) {
        typed = {date, QString()};
        return true;
    }
    if (!text.contains(FormatSettings().TimeSeparator))
        return false;
    if (TryStrToTime(text, time)) {
        typed = localTime(text, QString(), text, time);
        return true;
    }
    for (qsizetype blank = text.indexOf(QLatin1Char(' ')); blank > 0; blank = text.indexOf(QLatin1Char(' '), blank + 1)) {
        const QString timeText = text.mid(blank + 1);
        if (TryStrToDate(text.left(blank), date) && TryStrToTime(timeText, time)) {
            typed = localTime(text, InvariantDate(date), timeText, time);
            return true;
        }
    }
    return false;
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
        if (param != params.end()) {
            param->Value = last.Value;
            param->Text = last.Text;
        }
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
    case QMetaType::Double:
    case QMetaType::Float:
        // every digit that tells the double from every other, so that it reads back as the same double
        return InvariantFloat(value.toDouble()).replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    default: {
        QDate date;
        TWallTime time;
        if (WallClockOf(value, date, time))
            return QLatin1Char('"') + VarToStr(value) + QLatin1Char('"');
        return value;
    }
    }
}

namespace {

// The typed value of a dialog text T, the first rule that applies:
// 1. Null, nothing, a value that is no text, and a blank text stay as they are.
// 2. A number, date, time or date and time in the format settings is that
//    value, also a date or time between double quotes (the dialog's own
//    form); integers are integers. A number with a superfluous leading zero
//    is no number. Dates and times in ISO form are read in every locale.
//    A number with more digits than a double holds is a decimal, and a date
//    or time that no value holds exactly (24:00:00, more digits of a second
//    than a value keeps) a text: neither finds another value's rows. These
//    and dates and times in ISO form keep the text typed beside the value.
// 3. Digits joined by . , - / : alone stay text: 0123, 05.03.2006 where the
//    dates are written otherwise, 555-1234.
// 4. The expression evaluator's value: 'text', TRUE, NOT FALSE, 2 * 3, (5-3).
// 5. Anything else stays text.
TTyped typeParamText(const QVariant &value)
{
    if (VarIsNullOrEmpty(value) || value.typeId() != QMetaType::QString)
        return {value, QString()};
    const QString text = trim(value.toString());
    if (text.isEmpty())
        return {value, QString()};
    TTyped typed;
    if (readNumber(text, typed) || readDateTime(text, typed))
        return typed;
    if (text.size() > 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))
        && !text.mid(1, text.size() - 2).contains(QLatin1Char('"'))
        && readDateTime(trim(QStringView(text).mid(1, text.size() - 2)), typed))
        return typed;
    if (looksLikeCode(text))
        return {value, QString()};
    try {
        TdsRPNExpr expr;
        expr.Expression = text;
        expr.Compile();
        const QVariant result = expr.Evaluate();
        if (result.isValid())
            return {result, QString()};
    } catch (const Exception &) {
        // not an expression: the text stays as typed
    }
    return {value, QString()};
}

} // namespace

QVariant TypeParamValue(const QVariant &value)
{
    return typeParamText(value).Value;
}

void TypeParam(TTarvelParam &param, const QVariant &value)
{
    const TTyped typed = typeParamText(value);
    param.Value = typed.Value;
    // the value's own text where that is the text typed (a date in the
    // dialog's form, where dates are written in ISO form)
    const bool ownText = ParamValueText(typed.Value).toString() == trim(value.toString());
    param.Text = ownText ? QString() : typed.Text;
}

void EditParams(TTarvelParams &params, const TTarvelParams &lastParams, QWidget *parent)
{
    if (params.isEmpty())
        return;
    TParametersForm form(parent);
    RestoreParamValues(params, lastParams);
    for (const TTarvelParam &param : std::as_const(params))
        form.AddRow(param.Name, param.Text.isEmpty() ? ParamValueText(param.Value) : QVariant(param.Text));
    if (ExecModal(form) != mrOk)
        throw EAbort();
    for (int row = 0; row < form.RowCount(); ++row)
        TypeParam(params[row], form.RowValue(row));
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
