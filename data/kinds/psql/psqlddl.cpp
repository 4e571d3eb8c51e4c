/*
 * Turns Pervasive dictionary rows into CREATE TABLE text. PSQLFieldsQuery selects a table's
 * X$Field rows, joined through X$File by table name. PSQLColumnType maps each row's data type code
 * and size to a column type. PSQLTableDDL drops rows with codes from 227 up, orders the rest as
 * they lie in the record, and quotes names through the dialect it is given.
 */
#include "data/kinds/psql/psqlddl.h"

#include "platform/dataset/sqldialect.h"

#include <QStringList>

#include <algorithm>

namespace {

// Codes from here on describe indexes and constraints, not columns.
constexpr int FirstSpecialType = 227;
// Several bit fields share one byte, so the sort below orders them by bit number, held in
// Decimals.
constexpr int BitType = 16;
// Flag bit that makes type 21 binary.
constexpr int BinaryFlag = 0x1000;

// The first pair whose size matches gives the name; for example, size 8 matches none and gives
// other.
QString bySize(int size, std::initializer_list<std::pair<int, const char *>> names, const char *other)
{
    for (const auto &[s, name] : names)
        if (s == size)
            return QString::fromLatin1(name);
    return QString::fromLatin1(other);
}

QString sized(const char *type, int size)
{
    // For example, ("CHAR", 10) gives "CHAR(10)".
    return QStringLiteral("%1(%2)").arg(QLatin1String(type)).arg(size);
}

QString scaled(const char *type, int precision, int scale)
{
    return QStringLiteral("%1(%2,%3)").arg(QLatin1String(type)).arg(precision).arg(scale);
}

} // namespace

QString PSQLFieldsQuery()
{
    // The single placeholder takes the table name.
    return QStringLiteral("SELECT Xe$Id, Xe$Name, Xe$DataType, Xe$Offset, Xe$Size, Xe$Dec, Xe$Flags\r\n"
                          "FROM X$File\r\n"
                          "INNER JOIN X$Field ON X$Field.Xe$File = X$File.Xf$Id\r\n"
                          "WHERE X$File.Xf$Name = ?");
}

QString PSQLColumnType(const TPSQLField &field)
{
    const int size = field.Size;
    switch (field.DataType) {
    // Size 10 gives CHAR(10).
    case 0: return sized("CHAR", size);
    // Sizes 1, 2 and 4 have their own names; any other size gives BIGINT.
    case 1: return bySize(size, {{1, "TINYINT"}, {2, "SMALLINT"}, {4, "INTEGER"}}, "BIGINT");
    // Any size other than 4 gives DOUBLE.
    case 2: return size == 4 ? QStringLiteral("REAL") : QStringLiteral("DOUBLE");
    case 3: return QStringLiteral("DATE");
    case 4: return QStringLiteral("TIME");
    // packed decimals: two digits a byte, the last half byte the sign
    case 5: return scaled("DECIMAL", size * 2 - 1, field.Decimals);
    case 6: return scaled("MONEY", size * 2 - 1, field.Decimals);
    case 7: return QStringLiteral("BIT");
    // one digit a byte, the sign inside the last one (NUMERICSTS: a byte of its own)
    case 8: return scaled("NUMERIC", size, field.Decimals);
    case 9: return size == 4 ? QStringLiteral("BFLOAT4") : QStringLiteral("BFLOAT8");
    case 10: return sized("LSTRING", size);
    // Size 21 gives VARCHAR(20).
    case 11: return sized("VARCHAR", size - 1);
    case 12: return sized("NOTE", size);
    case 13: return sized("LVAR", size);
    case 14: return bySize(size, {{1, "UTINYINT"}, {2, "USMALLINT"}, {4, "UINTEGER"}}, "UBIGINT");
    case 15: return size == 2 ? QStringLiteral("SMALLIDENTITY") : QStringLiteral("IDENTITY");
    case BitType: return QStringLiteral("BIT");
    // Size 6 gives NUMERICSTS(5,d).
    case 17: return scaled("NUMERICSTS", size - 1, field.Decimals);
    case 18: return scaled("NUMERICSA", size, field.Decimals);
    case 19: return QStringLiteral("CURRENCY");
    case 20: return QStringLiteral("TIMESTAMP");
    case 21: return field.Flags & BinaryFlag ? QStringLiteral("LONGVARBINARY") : QStringLiteral("LONGVARCHAR");
    // two bytes a character; NVARCHAR's size counts its terminating zero
    case 25: return sized("NCHAR", size / 2);
    // Size 42 gives NVARCHAR(20).
    case 26: return sized("NVARCHAR", size / 2 - 1);
    case 27: return QStringLiteral("UNIQUEIDENTIFIER");
    case 30: return QStringLiteral("DATETIME");
    // Codes not listed, such as 22 to 24, 28, 29 and 31 up to 226, give UNKNOWN.
    default: return QStringLiteral("UNKNOWN");
    }
}

// fields is taken by value, so the removal and sorting do not touch the caller's list.
QString PSQLTableDDL(const TSqlDialect &dialect, const QString &table, QList<TPSQLField> fields)
{
    fields.removeIf([](const TPSQLField &field) { return field.DataType >= FirstSpecialType; });
    // A table with no column rows, or with only index and constraint rows, gives the fixed text.
    if (fields.isEmpty())
        return QStringLiteral("Unable to retrieve struct");
    // the order of the record; bits of one byte by their number
    std::sort(fields.begin(), fields.end(), [](const TPSQLField &a, const TPSQLField &b) {
        const auto key = [](const TPSQLField &f) {
            // Offset first, then, for bit fields only, the bit number, then Id to break ties. Two
            // bits at offset 10 with bit numbers 1 and 0 come out with bit 0 first.
            return std::tuple(f.Offset, f.DataType == BitType ? f.Decimals : 0, f.Id);
        };
        return key(a) < key(b);
    });
    QStringList lines;
    for (const TPSQLField &field : fields)
        lines << QStringLiteral(" ") + dialect.QuoteName(field.Name) + QLatin1Char(' ') + PSQLColumnType(field);
    // Each column is indented by one space, and columns are joined with a comma and CRLF.
    return QStringLiteral("CREATE TABLE ") + dialect.QuoteTableName(table) + QStringLiteral(" (\r\n")
         + lines.join(QStringLiteral(",\r\n")) + QStringLiteral("\r\n)");
}
