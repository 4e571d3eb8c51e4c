#pragma once

#include "platform/dataset/odbccursor.h"
#include "platform/dataset/sqldialect.h"

#include <memory>

// The SQL of whatever database an ODBC driver reaches, on connections of Qt's
// QODBC driver, as the driver describes it once connected: its quote
// character for names, whether it allows only one statement with pending
// rows (SQL_MAX_CONCURRENT_ACTIVITIES of 1), and the catalogue through ODBC's
// own calls on the connection's current database (tables and views, columns,
// primary keys, and for a table without a key the driver's pseudo column
// that identifies rows). What depends on the database behind the driver (its
// SQL_DBMS_NAME) is kept to what standard SQL cannot say: how the key of a
// row just inserted is asked for, and whether an UPDATE counts changed rows.
class TOdbcDialect : public TSqlDialect
{
public:
    // What the driver of an open QODBC connection says; raises when it is none.
    static std::shared_ptr<const TOdbcDialect> ForConnection(const QSqlDatabase &database);

    // The facts the dialect stands on.
    struct TFacts
    {
        QString DbmsName;        // SQL_DBMS_NAME
        QChar Quote;             // SQL_IDENTIFIER_QUOTE_CHAR; a blank for none
        bool OneActiveStatement = false;
        // Qt's driver reads texts as UTF-16 (else as UTF-8 bytes), as it found the driver able to
        bool WideTexts = true;
    };
    explicit TOdbcDialect(const TFacts &facts);

    const TFacts &Facts() const { return m_facts; }

    QChar OpenQuote() const override;
    QChar CloseQuote() const override { return OpenQuote(); }
    QString EmptyInsert(const QString &table, const QStringList &columns) const override;
    TNewRowKey NewRowKey() const override;
    QString NewRowKeyQuery() const override { return m_newRowKeyQuery; }
    bool CountsChangedRows() const override { return m_countsChangedRows; }
    bool OneActiveStatement() const override { return m_facts.OneActiveStatement; }
    // The rows are read with ODBC's own calls on the statement Qt's driver
    // ran (platform/dataset/odbccursor.h), texts in the form Qt's driver asks
    // for them; SQLite's driver gives its texts as the UTF-8 they are stored
    // in, and reports a DECIMAL column as VARCHAR: those are float columns, as
    // the SQLite kind reads every column whose declared type is a number's.
    // MySQL's dates are read as texts, which its zero dates have.
    std::unique_ptr<TSqlCursor> OpenCursor(const QSqlDatabase &database, const QString &statement,
                                           const QVariantList &parameters) const override;
    // Qt's ODBC driver hands a text over with its terminating NUL counted,
    // which MySQL's driver stores as a character of the value: texts go to
    // it as their UTF-8 bytes, which the database takes as the same text.
    // A time with a fraction of a second goes as its text (ODBC's time
    // structure has none), and a date-time to MySQL and SQLite too, with
    // every digit; else as a QTime or a QDateTime in Qt::UTC.
    QVariantList BindValues(const QVariantList &values) const override;
    // SQLite's, through its driver (which would write a date-time with .000).
    QVariant TypedParameter(const QVariant &value, const QString &typed) const override;
    // An INSERT, UPDATE or DELETE run with ODBC's own calls (platform/dataset/odbcstatement.h).
    std::unique_ptr<TSqlStatement> PrepareStatement(const QSqlDatabase &database, const QString &statement) const override;
    // Many rows an INSERT where the database takes them and a statement that
    // fails leaves nothing: MySQL's and MariaDB's InnoDB tables, SQL Server,
    // SQLite; one row elsewhere.
    TInsertBatch InsertBatch(const QSqlDatabase &database, const QString &table, int columns) const override;
    // Those of MySQL and MariaDB, SQLite and SQL Server, from their own catalogues; none elsewhere.
    QStringList NullDefaultColumns(const QSqlDatabase &database, const QString &table) const override;
    // MySQL's and MariaDB's max_allowed_packet.
    TStatementLimit StatementLimit(const QSqlDatabase &database) const override;
    // MySQL's and MariaDB's MyISAM, Aria and MEMORY tables keep their rows.
    bool RollsBack(const QSqlDatabase &database, const QString &table) const override;
    // A connection the driver finds lost took its transaction with it; what
    // else ends one the driver does not tell.
    bool TransactionOpen(const QSqlDatabase &database) const override;

    // Tables and views.
    QStringList TableNames(const QSqlDatabase &database) const override;
    QStringList FieldNames(const QSqlDatabase &database, const QString &table) const override;
    QStringList KeyColumns(const QSqlDatabase &database, const QString &table) const override;
    QString RowIdColumn(const QSqlDatabase &database, const QString &table) const override;
    // DECIMAL and NUMERIC columns are BCD fields, their values the digits
    // the driver writes; SQLite's integer columns are 64-bit, as the SQLite
    // kind reads them.
    TFieldDef FieldDefFor(const QSqlField &column) const override;
    // SQLite's float columns keep what SQLite holds in them (an integer, a
    // text), and an integer typed into one that a double cannot hold, as the
    // SQLite kind does.
    QVariant FieldValue(const TField &field, const QVariant &stored) const override;
    QVariant TypedValue(const TField &field, const QString &text, const QVariant &native) const override;
    // SQLite's texts, whose bytes its driver writes as they are given.
    bool HoldsTextBytes() const override { return IsSQLite(); }
    // MySQL's and MariaDB's TIME beyond a day, as the MySQL kind takes it.
    QVariant KeptText(const TField &field, const QString &text) const override;
    QString KeptTextShown(const TField &field, const QString &kept) const override;
    // The types of MySQL and SQL Server for those databases.
    QString ColumnType(const TField &field) const override;

private:
    // A date, time or date-time value as BindValues gives it.
    QVariant BoundTemporal(const QVariant &value) const;
    bool IsMySQLFamily() const { return m_mySQLFamily; }
    bool IsSQLite() const { return m_sqlite; }
    bool IsSqlServer() const { return m_sqlServer; }

    TFacts m_facts;
    // the database behind the driver, by its name, told once: some of it is asked for every value read
    bool m_mySQLFamily = false;
    bool m_sqlite = false;
    bool m_sqlServer = false;
    QString m_newRowKeyQuery;
    bool m_countsChangedRows = false;
    TOdbcTexts m_texts = TOdbcTexts::Wide;
};
