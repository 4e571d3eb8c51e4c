#pragma once

#include "foundation/filterparser.h"
#include "platform/core/wallclock.h"
#include "platform/dataset/dbtypes.h"

#include <QCollator>
#include <QList>
#include <QString>
#include <QVariant>

#include <variant>

class TDataSet;
class TField;

// A compiled comparison: a field of the dataset on the left, a constant or
// another field on the right.
struct TCustomExpr
{
    TField *LeftField = nullptr;
    // a TFilterOperator, or the first character of an operator text that is
    // none of them (evaluating it raises "Undefined operator.")
    quint8 Operator = 0;
    // QString (string), double (number), TWallDateTime (date, with every
    // digit of a second typed up to the sixth), int 0 (empty date), bool
    // (TRUE/FALSE); invalid for NULL and for a field
    QVariant Constant;
    TField *RightField = nullptr;
};

// A compiled connector: opAnd, opOr or opNot.
struct TLogicExpr
{
    quint8 Operator = 0;
};

using TDBFilterItem = std::variant<TCustomExpr, TLogicExpr>;

// The record filter of a dataset: the text of its Filter compiled into a
// postfix list of comparisons and connectors, evaluated against the
// dataset's current record. Numbers are written with the decimal separator
// of FormatSettings(), dates in double quotes in its date format, strings
// in apostrophes; "*" and "?" are wildcards in string comparisons unless
// foNoPartialCompare is set.
//
// AND binds tighter than OR; NOT applies to the whole OR-expression after
// it, up to the ")" that closes its parenthesis or the end of the text.
class TdsDBFilter
{
public:
    explicit TdsDBFilter(TDataSet *dataSet);

    TDataSet *DataSet() const { return m_dataSet; }
    const QString &FilterText() const { return m_filterText; }
    // The compiled list; empty before compiling and after a failed compile.
    const QList<TDBFilterItem> &Items() const { return m_items; }

    // Stores the text; it is compiled at the next Evaluate.
    void SetFilterText(const QString &text);
    void Clear();
    bool IsEmpty() const { return m_items.isEmpty(); }
    // Compiles FilterText. Raises Exception with the dataset's name and the
    // token at fault; the items stay empty then, so every Evaluate raises
    // the same error until the text changes.
    void Compile();
    // True when the dataset's current record passes (always, for an empty
    // text). Compiles first when needed.
    bool Evaluate();

    // Options of string comparisons; they take effect at the next Evaluate.
    TFilterOptions Options;

private:
    bool evaluateComparison(const TCustomExpr &expr) const;
    bool compareStringValues(QString value, QString constant, quint8 op) const;

    TDataSet *m_dataSet;
    QString m_filterText;
    QList<TDBFilterItem> m_items;
    QCollator m_collator;
};

// The conversions a comparison applies to its constant, by the type of the
// field it is compared with; they raise EConvertError for a constant that
// is no value of that type.
namespace FilterConstant {
QString AsString(const QVariant &constant);
double AsFloat(const QVariant &constant);
// Rounded to the nearest integer.
qint32 AsInteger(const QVariant &constant);
qint64 AsLargeInt(const QVariant &constant);
bool AsBoolean(const QVariant &constant);
// Days since 1899-12-30, the fraction of a day as the time.
double AsDateTime(const QVariant &constant);
// The same as a wall-clock value to the microsecond: a text read in the
// format settings, a number as the days it is (invalid for a number no
// date-time is, see IsDateTimeValue).
TWallDateTime AsWallDateTime(const QVariant &constant);
// A currency amount as currencies compare: its ten-thousandths rounded to
// an integer, or scaled as they are beyond what a currency holds.
long double CurrencyOrder(double value);
}

// "*" in the pattern matches any run of characters, "?" any one character;
// other characters match themselves exactly. A trailing run of several "*"
// needs at least one character: "a**" does not match "a".
bool MatchWildcard(const QString &value, const QString &pattern);

// ">", "<", ">=" or "<=" of value against a constant that may hold "*"
// (the constant ends there) and "?" (any one character), characters
// compared by the collator.
bool ComparePartial(const QString &value, const QString &constant, quint8 op, const QCollator &collator);
