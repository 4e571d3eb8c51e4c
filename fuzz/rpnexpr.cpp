// Arithmetic expressions: compiled, written back item by item and
// evaluated, with variables, an unknown-identifier handler and a provider
// of functions and fields. The first byte picks the decimal separator and
// whether there is a provider; the rest is the expression.

#include "foundation/rpnexpr.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/variants.h"

namespace {

// Stands in for the functions and fields an expression can call: a fixed set of names, with no
// state, so one static instance serves every input.
class Provider : public TRPNProvider
{
public:
    int FunctionArgCount(const QString &name) const override
    {
        if (name == QLatin1String("MAX"))
            return 2;
        if (name == QLatin1String("UPPER"))
            return 1;
        // Any name other than MAX, UPPER or PI gets -1.
        return name == QLatin1String("PI") ? 0 : -1;
    }
    QVariant CallFunction(const QString &name, const QList<QVariant> &args) override
    {
        if (name == QLatin1String("PI"))
            return 3.0;
        if (name == QLatin1String("UPPER"))
            return args.at(0).toString().toUpper();
        // Every name but PI and UPPER lands here and reads two arguments.
        return qMax(args.at(0).toDouble(), args.at(1).toDouble());
    }
    QVariant FieldValue(const QString &name) override
    {
        if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Smith");
        if (name.compare(QLatin1String("Born"), Qt::CaseInsensitive) == 0)
            return QDate(2006, 3, 5);
        // Names other than Name and Born (matched in any case) give 42.5 at an odd length and null
        // at an even one, e.g. "Qty" gives 42.5 and "At" gives null.
        return name.size() % 2 ? QVariant(42.5) : Null();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const quint8 flags = data[0];
    static Provider provider;
    // Puts the format settings back to their defaults, so each input starts from the same
    // settings.
    FormatSettings() = TFormatSettings();

    TdsRPNExpr expr;
    expr.Expression = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    expr.DecimalSeparator = flags & 1 ? QLatin1Char(',') : QLatin1Char('.');
    if (flags & 2)
        expr.Provider = &provider;
    expr.Variables.Add(QStringLiteral("X"), 2.5);
    expr.Variables.Add(QStringLiteral("S"), QStringLiteral("text"));
    expr.Variables.Add(QStringLiteral("N"), Null());
    // With bit 2 set, an unknown identifier's value is its length: "abc" evaluates to 3.
    if (flags & 4)
        expr.OnUnknownIdent = [](TdsRPNExpr &, const QString &name, QVariant &value) {
            value = name.size();
        };
    try {
        expr.Compile();
        for (const auto &item : expr.Items())
            item->AsString();
        // Evaluation runs only when compiling left items.
        if (!expr.Items().empty())
            expr.Evaluate();
    } catch (const Exception &) {
    }
    return 0;
}
