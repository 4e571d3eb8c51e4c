#pragma once

#include "platform/dataset/sqldialect.h"

// The SQL of MySQL and MariaDB servers, on connections of Qt's QMYSQL
// driver: names in backticks; a row of defaults is "INSERT INTO t () VALUES
// ()"; a new row's key is the server's LAST_INSERT_ID; an UPDATE counts the
// rows it changed, not those it matched; the catalogue is the current
// database's part of information_schema.
//
// Rows arrive as the server sends them: a statement without parameters is
// read through the client library's own unbuffered result, so the first
// rows are there at once, however many follow. Until its last row is read
// the connection can run nothing else (one active statement), so the rest
// is fetched first when another statement comes. A statement with
// parameters goes through the client library's prepared statement, which
// holds its whole result; its values are read as the same texts. Dates and
// times keep every digit of their microseconds, wall-clock readings in no
// zone; a date with a zero part, which no date value holds, is its text.
//
// Rows are written through the client library's own prepared statements,
// many rows an INSERT into an InnoDB table without triggers (whose
// statements are whole or nothing): on a MariaDB server the INSERT of one
// row run for arrays of rows (its bulk execution), where a row gives a
// column its default; on MySQL one INSERT of many rows.
class TMySQLDialect : public TSqlDialect
{
public:
    QChar OpenQuote() const override { return QLatin1Char('`'); }
    QChar CloseQuote() const override { return QLatin1Char('`'); }
    // The words MySQL and MariaDB reserve.
    bool IsReservedWord(const QString &word) const override;
    QString EmptyInsert(const QString &table, const QStringList &columns) const override;
    TNewRowKey NewRowKey() const override { return TNewRowKey::LastInsertId; }
    bool CountsChangedRows() const override { return true; }
    bool OneActiveStatement() const override { return true; }
    std::unique_ptr<TSqlCursor> OpenCursor(const QSqlDatabase &database, const QString &statement,
                                           const QVariantList &parameters) const override;
    // For the driver's statements (a row's INSERT, UPDATE or DELETE): times
    // and date-times as their texts, with every digit, which the server reads.
    QVariantList BindValues(const QVariantList &values) const override;
    // Through the client library's own statement: a SELECT's values read as
    // a cursor's are; dates and times bound as the library's time values, to
    // the microsecond.
    std::unique_ptr<TSqlStatement> PrepareStatement(const QSqlDatabase &database, const QString &statement) const override;
    // Into an InnoDB table without triggers, rows within the parameters of a
    // statement and half the server's packet; on a MariaDB server, as
    // arrays of rows (its bulk execution), in which a row gives a column
    // it leaves out its default, unless a default of the table is computed
    // from other columns.
    TInsertBatch InsertBatch(const QSqlDatabase &database, const QString &table, int columns) const override;
    // By information_schema.
    QStringList NullDefaultColumns(const QSqlDatabase &database, const QString &table) const override;
    // That, for any connection to MySQL or MariaDB; table as the connection's
    // driver is given a text parameter.
    static QStringList NullDefaultColumnsOf(const QSqlDatabase &database, const QVariant &table);
    // The server's max_allowed_packet: a longer statement ends the connection.
    TStatementLimit StatementLimit(const QSqlDatabase &database) const override;
    static TStatementLimit PacketLimit(const QSqlDatabase &database);
    // By the table's engine.
    bool RollsBack(const QSqlDatabase &database, const QString &table) const override;
    // That, for any connection to MySQL or MariaDB; table as the connection's
    // driver is given a text parameter.
    static bool TableRollsBack(const QSqlDatabase &database, const QVariant &table);
    // That, for any connection to MySQL or MariaDB whose statements read the
    // catalogue and the server's variables; table as the connection's driver
    // is given a text parameter.
    static TInsertBatch InnoDBInsertBatch(const QSqlDatabase &database, const QVariant &table, int columns);
    // Text lengths in characters (the driver gives bytes of its utf8mb4);
    // DECIMAL columns are BCD fields, their values the server's exact texts.
    TFieldDef FieldDefFor(const QSqlField &column) const override;
    // A TIME beyond a day or negative, as the server writes it ([-]h:mm:ss
    // with up to six decimals, up to 838 hours), and a DATE or DATETIME with
    // a zero part (0000-00-00, 2024-00-15 00:00:00, with up to six decimals):
    // the field keeps it as its text, which the server reads. It is shown and
    // typed with the decimal separator of the user's locale, as a time of
    // day is; a point is taken too.
    QVariant KeptText(const TField &field, const QString &text) const override;
    QString KeptTextShown(const TField &field, const QString &kept) const override;
    QStringList TableNames(const QSqlDatabase &database) const override;
    QStringList FieldNames(const QSqlDatabase &database, const QString &table) const override;
    QStringList KeyColumns(const QSqlDatabase &database, const QString &table) const override;
    QString OneRowLimit() const override { return QStringLiteral(" LIMIT 1"); }
    // The client library has not ended the connection, and the server has
    // not closed its end.
    bool TransactionOpen(const QSqlDatabase &database) const override;
    bool ConnectionAlive(const QSqlDatabase &database) const override;
    // From the status of the server's last answer and the database it
    // last reported chosen.
    TSession Session(const QSqlDatabase &database) const override;
    void ResumeSession(const QSqlDatabase &database, const TSession &session) const override;
    // DOUBLE for floats (FLOAT holds four bytes), dates and times of their
    // own (with microseconds), long texts and blobs, no MONEY and no IDENTITY.
    QString ColumnType(const TField &field) const override;
};
