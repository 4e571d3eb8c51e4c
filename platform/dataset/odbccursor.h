#pragma once

#include "platform/dataset/sqlcursor.h"

#include <memory>

// How the driver is asked for a text column's values: as UTF-16, or as its
// 8-bit texts taken as UTF-8 (as Qt's driver reads them from a driver it
// finds unable to give UTF-16, and as SQLite's driver keeps them).
enum class TOdbcTexts { Wide, Utf8 };

// How the driver is asked for dates and date-times: as ODBC's structures,
// or as texts, for a database whose dates ODBC's structures do not all hold
// (MySQL's 0000-00-00, which its driver gives as no date).
enum class TOdbcDates { Structures, Texts };

// Whether a column of Qt's ODBC driver is of SQL's exact DECIMAL or NUMERIC type.
bool IsOdbcDecimal(const QSqlField &column);

// Whether a column the driver reports as a text or a float holds numbers,
// by the name of its type as the driver gives it: SQLite's driver reports a
// DECIMAL column as VARCHAR, where SQLite keeps the column's values as
// numbers, and a text in a float column is a text to SQLite, which its
// driver would read as a float (nan, inf) or none.
using TOdbcNumberType = bool (*)(const QString &typeName);

// The rows of a SELECT executed through Qt's ODBC driver (a forward-only
// QSqlQuery), read with ODBC's own calls on the query's statement: each value
// goes from the driver into the row store as the type the column has, with
// no QVariant on its way. The columns (Record) are the query's; values are
// those the query would give, except that integers are read 64 bits wide
// whatever the column's declared size, a DECIMAL or NUMERIC value is the text
// of its digits (the query gives a double), a time and a date-time are the
// wall-clock readings they are (TWallTime, TWallDateTime) with six digits of
// their fraction, a time beyond a day or negative (MySQL's) and, read as
// texts, a date with a zero part are their texts, a column of
// numberType a float column whose values are read as SQLite holds them (an
// integer, a float, or a text that is no number as that text), and a failure
// while reading raises (a value the driver cannot convert to its column's
// type stays NULL).
std::unique_ptr<TSqlCursor> OpenOdbcCursor(QSqlQuery executed, TOdbcTexts texts, TOdbcNumberType numberType = nullptr,
                                           TOdbcDates dates = TOdbcDates::Structures);
