/*
 * Maps each field type to its enumerator's name and back, and sorts field types into the string,
 * memo, blob and numeric groups. The name table is indexed by the enum value, so its entries must
 * stay in the order of TFieldType.
 */
#include "platform/dataset/dbtypes.h"

#include <array>

namespace {

constexpr std::array fieldTypeNames = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
    "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle",
    "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString",
    "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob",
    "ftVariant", "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd",
    "ftFixedWideChar", "ftWideMemo", "ftOraTimeStamp", "ftOraInterval"};
// Adding an enumerator without its name, or a name without its enumerator, fails to compile here;
// only the count is checked, not the order.
static_assert(fieldTypeNames.size() == ftOraInterval + 1);

} // namespace

QString FieldTypeName(TFieldType type)
{
    // at() throws std::out_of_range for a value past the table instead of reading beyond it.
    return QString::fromLatin1(fieldTypeNames.at(type));
}

TFieldType FieldTypeFromName(const QString &name)
{
    // A linear, case-sensitive scan: "ftstring" gives ftUnknown, and so does the text "ftUnknown",
    // which matches index 0.
    for (size_t i = 0; i < fieldTypeNames.size(); ++i) {
        if (name == QLatin1String(fieldTypeNames[i]))
            return TFieldType(i);
    }
    return ftUnknown;
}

bool IsStringFieldType(TFieldType type)
{
    return type == ftString || type == ftFixedChar || type == ftWideString
        || type == ftFixedWideChar || type == ftGuid;
}

bool IsMemoFieldType(TFieldType type)
{
    return type == ftMemo || type == ftFmtMemo || type == ftWideMemo || type == ftOraClob;
}

bool IsBlobFieldType(TFieldType type)
{
    switch (type) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
        return true;
    default:
        return false;
    }
}

bool IsNumericFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}
