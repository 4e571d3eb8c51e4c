// The extended filter text derived from the client filter: the part of its
// expression the record manager can evaluate, written so that the record
// manager's reading of the chain (each connector joins a term with the
// whole rest) selects every record the client filter accepts.

#include "data/btrieve/btrvfields.h"
#include "data/btrieve/btrvfilter.h"
#include "data/btrieve/btrvterms.h"
#include "foundation/dbfilter.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/field.h"

#include <QLocale>

namespace {

// What AnalyzeNode finds out about a sub-expression.
struct Analysis
{
    bool mixed = false;        // an AND below an OR
    bool unfilterable = false;
    int count = 0;             // comparisons in it
    int first = 0;             // lowest item index of the sub-expression
    bool isAnd = false;
    bool isOr = false;
};

// A number as text the filter reads back exactly (no exponent).
QString exactNumber(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest)
        .replace(u'.', FormatSettings().DecimalSeparator);
}

// A date-time as text the filter reads back exactly: four-digit years, the
// milliseconds, and the microseconds where there are any.
QString exactDateTime(const TWallDateTime &value)
{
    const TFormatSettings &settings = FormatSettings();
    QString dateFormat = settings.ShortDateFormat;
    if (!dateFormat.contains(QLatin1String("yyyy")))
        dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString text = FormatDateTime(dateFormat + QLatin1String(" hh:nn:ss.zzz"), value.Date(), value.Time(), settings);
    if (const int beyond = value.Time().Microsecond() % 1000)
        text += QString::number(beyond).rightJustified(3, u'0');
    return text;
}

QString quoted(const QString &text, QChar quote)
{
    QString doubled = text;
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

class Analyzer
{
public:
    Analyzer(const QList<TDBFilterItem> &items, const TBTRVFields &fields, bool noPartialCompare)
        : m_items(items), m_fields(fields), m_noPartialCompare(noPartialCompare)
    {
    }

    QStringList output;

    Analysis analyze(int i, bool underOr, bool reduce, bool write)
    {
        Analysis result;
        result.first = i;
        if (i < 0)
            return result;
        if (const auto *expr = std::get_if<TCustomExpr>(&m_items[i]))
            return comparison(*expr, i, write);
        switch (std::get<TLogicExpr>(m_items[i]).Operator) {
        case opNot:
            result = analyze(i - 1, underOr, reduce, write);
            result.unfilterable = true;
            return result;
        case opAnd:
            return conjunction(i, underOr, reduce, write);
        default:
            return disjunction(i, reduce, write);
        }
    }

private:
    Analysis comparison(const TCustomExpr &expr, int i, bool write)
    {
        Analysis result;
        result.first = i;
        result.count = 1;
        QString valueText;
        QString written;
        if (!expr.RightField) {
            switch (expr.Constant.typeId()) {
            case QMetaType::QString:
                valueText = expr.Constant.toString();
                written = quoted(valueText, u'\'');
                break;
            case QMetaType::Bool:
                valueText = written = expr.Constant.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                break;
            default:
                if (IsWallDateTime(expr.Constant)) {
                    valueText = exactDateTime(WallDateTimeOf(expr.Constant));
                    written = quoted(valueText, u'"');
                } else {
                    valueText = written = exactNumber(expr.Constant.toDouble());
                }
                break;
            }
        }
        if (expr.Operator < opEqual || (expr.Operator > opLessEqual && expr.Operator != opBitAnd))
            throw Exception(QStringLiteral("TExtendedFilter.AnalyzeFilter Unknown operator in AnalyzeFilter."));
        const QString op = u' ' + FilterOperatorText(expr.Operator) + u' ';
        if (write)
            output.append(expr.LeftField->FieldName() + op + written);
        const TBTRVField *field = m_fields.FindField(expr.LeftField->FieldName());
        result.unfilterable = expr.LeftField->FieldKind() != fkData || expr.Operator == opBitAnd
            || expr.RightField || !field || !CanFilterType(field->DataType())
            || !canFilterValue(valueText, expr.Operator);
        return result;
    }

    // Whether the record manager can take a string constant (wildcards at
    // its front leave it nothing to compare).
    bool canFilterValue(const QString &text, quint8 op) const
    {
        if (m_noPartialCompare)
            return true;
        if (op == opNotEqual && (text.contains(u'?') || text.contains(u'*')))
            return false;
        for (const QChar c : text) {
            if (c == u'*')
                return false;
            if (c != u'?')
                return true;
            if (op != opEqual)
                return false;
        }
        return false;
    }

    Analysis conjunction(int i, bool underOr, bool reduce, bool write)
    {
        const Analysis right = analyze(i - 1, underOr, reduce, false);
        const int leftRoot = right.first - 1;
        const Analysis left = analyze(leftRoot, underOr, reduce, false);
        Analysis result;
        if (right.unfilterable && left.unfilterable) {
            result.unfilterable = true;
        } else {
            bool keepLeft = !left.unfilterable, keepRight = !right.unfilterable;
            if (reduce && keepLeft && keepRight) {
                if (right.mixed != left.mixed)
                    keepRight = !right.mixed;
                else
                    keepRight = right.count < left.count;
                keepLeft = !keepRight;
            }
            if (keepLeft != keepRight) {
                result = analyze(keepLeft ? leftRoot : i - 1, underOr, reduce, write);
            } else {
                if (right.mixed && !left.mixed) {
                    analyze(leftRoot, underOr, reduce, write);
                    append(write, "AND");
                    result = analyze(i - 1, underOr, reduce, write);
                } else {
                    analyze(i - 1, underOr, reduce || right.mixed, write);
                    append(write, "AND");
                    result = analyze(leftRoot, underOr, reduce || left.mixed, write);
                }
                result.count = left.count + right.count;
                result.mixed = underOr;
            }
        }
        result.first = left.first;
        result.isAnd = true;
        result.isOr = false;
        return result;
    }

    // An operand holding an AND under this OR (mixed) is reduced when it is
    // written first: the record manager joins the rest of the chain to its
    // last term, which keeps the meaning of the OR only when no AND comes before.
    Analysis disjunction(int i, bool reduce, bool write)
    {
        const Analysis right = analyze(i - 1, true, reduce, false);
        const int leftRoot = right.first - 1;
        const Analysis left = analyze(leftRoot, true, reduce, false);
        Analysis result;
        if (right.unfilterable || left.unfilterable) {
            result.unfilterable = true;
        } else {
            const bool leftFirst = left.isOr;
            analyze(leftFirst ? leftRoot : i - 1, true, reduce || (leftFirst ? left.mixed : right.mixed), write);
            append(write, "OR");
            result = analyze(leftFirst ? i - 1 : leftRoot, true, reduce, write);
            result.count = left.count + right.count;
        }
        result.first = left.first;
        result.isAnd = false;
        result.isOr = true;
        return result;
    }

    void append(bool write, const char *word)
    {
        if (write)
            output.append(QLatin1String(word));
    }

    const QList<TDBFilterItem> &m_items;
    const TBTRVFields &m_fields;
    bool m_noPartialCompare;
};

} // namespace

void TExtendedFilter::AnalyzeFilter(TdsDBFilter &filter)
{
    if (m_table->HasRange()) {
        SetText(QString());
        return;
    }
    filter.Compile();
    try {
        Analyzer analyzer(filter.Items(), m_table->BTRVFields(), m_noPartialCompare);
        const Analysis result = analyzer.analyze(int(filter.Items().size()) - 1, false, false, true);
        SetText(result.unfilterable ? QString() : analyzer.output.join(u' '));
        // a text the filter cannot read back is not sent
        if (!m_text.isEmpty())
            ParseExtendedChain();
        Clear();
    } catch (...) {
        SetText(QString());
    }
}
