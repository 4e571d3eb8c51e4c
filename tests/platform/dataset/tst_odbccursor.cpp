// The ODBC dialect's cursor over real drivers: SQLite's (no server; texts
// read as UTF-8) and MariaDB's (the test server; texts read as UTF-16). Its
// rows are held against those Qt's ODBC driver reads value by value from the
// same statement, and against the values that were written.
#include "platform/core/exceptions.h"
#include "platform/dataset/odbcdialect.h"
#include "platform/dataset/variants.h"
#include "support/sqlitefile.h"
#include "support/testservers.h"

#include <QtSql>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

#define REQUIRE_ODBC() REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration")

// A database reached through Qt's ODBC driver, set up through its own client.
class Target
{
public:
    virtual ~Target()
    {
        m_odbc.close();
        m_odbc = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    virtual void Exec(const QString &statement) = 0;

    // Connects through the driver, with connection string options added.
    void Connect(const QString &options = QString())
    {
        m_odbc = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
        m_odbc.setDatabaseName(ConnectionString() + options);
        if (!m_odbc.open())
            qFatal("ODBC: %s", qPrintable(m_odbc.lastError().text()));
        m_dialect = TOdbcDialect::ForConnection(m_odbc);
    }
    std::unique_ptr<TSqlCursor> Cursor(const QString &select, const QVariantList &parameters = {}) const
    {
        return m_dialect->OpenCursor(m_odbc, select, parameters);
    }
    const TOdbcDialect &Dialect() const { return *m_dialect; }
    // The same rows read by Qt's driver, one QVariant a value.
    std::unique_ptr<TSqlCursor> QtCursor(const QString &select) const
    {
        return OpenQueryCursor(m_odbc, select, {});
    }

protected:
    virtual QString ConnectionString() const = 0;

private:
    QString m_name = QStringLiteral("odbc-under-test");
    QSqlDatabase m_odbc;
    std::shared_ptr<const TOdbcDialect> m_dialect;
};

class SQLiteTarget : public Target
{
public:
    void Exec(const QString &statement) override { m_file.Exec(statement); }

protected:
    QString ConnectionString() const override { return QStringLiteral("DRIVER={SQLite3};Database=") + m_file.Path(); }

private:
    SQLiteFile m_file;
};

class MariaDBTarget : public Target
{
public:
    void Exec(const QString &statement) override { m_database.Exec(statement); }

protected:
    QString ConnectionString() const override
    {
        const MariaDBServer &server = m_database.Server();
        return QStringLiteral("DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
            .arg(server.Host).arg(server.Port).arg(m_database.Name(), server.User, server.Password);
    }

private:
    MariaDBDatabase m_database;
};

// Whether the test row's tag names MariaDB ("MariaDB ...") rather than SQLite.
bool onMariaDB()
{
    return QString::fromLatin1(QTest::currentDataTag()).startsWith(QLatin1String("MariaDB"));
}

// The target the test row's tag names.
std::unique_ptr<Target> makeTarget()
{
    if (onMariaDB())
        return std::make_unique<MariaDBTarget>();
    return std::make_unique<SQLiteTarget>();
}

#define MAKE_TARGET(target)                                                        \
    REQUIRE_ODBC();                                                                \
    if (onMariaDB())                                                               \
        REQUIRE_MARIADB();                                                         \
    const std::unique_ptr<Target> target = makeTarget();

// One row for each target, for tests that need no other data.
void addTargetRows()
{
    QTest::addColumn<int>("unused");
    QTest::newRow("SQLite") << 0;
    QTest::newRow("MariaDB") << 0;
}

QList<QVariantList> readAll(TSqlCursor &cursor)
{
    TRowStore store(cursor.Record().count());
    while (cursor.Fetch(store)) {
    }
    QList<QVariantList> rows;
    for (int i = 0; i < store.Count(); ++i)
        rows << store.Row(i);
    return rows;
}

// One column's values, in the order of the table's ids.
QVariantList column(Target &target, const QString &select)
{
    QVariantList values;
    for (const QVariantList &row : readAll(*target.Cursor(select)))
        values << row.value(0);
    return values;
}

// A table v of an id and one column x of a type, holding the values (SQL literals).
void makeTable(Target &target, const QString &type, const QStringList &values)
{
    target.Exec(QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY, x %1)").arg(type));
    for (int i = 0; i < values.size(); ++i)
        target.Exec(QStringLiteral("INSERT INTO v VALUES (%1, %2)").arg(i + 1).arg(values.at(i)));
}

// An unsigned integer that fits is kept as the integer it is; Qt's driver
// gives it unsigned.
QVariant normalised(const QVariant &value)
{
    if (value.typeId() == QMetaType::ULongLong && value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
        return value.toLongLong();
    return value;
}

QString describe(const QVariant &value)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString());
}

} // namespace

class TestOdbcCursor : public QObject
{
    Q_OBJECT
private slots:
    // Every type a column can have: the same columns and values as Qt's
    // driver reads, NULLs and values the driver cannot convert included.
    void valuesAsQtsDriverReadsThem_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("values");
        const QString nul = QStringLiteral("NULL");
        QTest::newRow("SQLite INTEGER") << "INTEGER" << QStringList{"1", "-5", "2147483647", "'abc'", nul};
        QTest::newRow("SQLite BIGINT") << "BIGINT" << QStringList{"9000000000", "-9000000000", nul};
        QTest::newRow("SQLite SMALLINT") << "SMALLINT" << QStringList{"7", "-7", nul};
        QTest::newRow("SQLite VARCHAR") << "VARCHAR(10)"
                                        << QStringList{"'abc'", "''", "'longer than its ten characters'",
                                                       "'Grüße, € and 😀'", nul};
        QTest::newRow("SQLite TEXT") << "TEXT" << QStringList{"'hello'", "'ÆØÅ 中文 😀'", "''", nul};
        QTest::newRow("SQLite BLOB") << "BLOB" << QStringList{"x'00ff00'", "x'41'", nul};
        QTest::newRow("SQLite DATE") << "DATE" << QStringList{"'2024-01-31'", "'not a date'", nul};
        QTest::newRow("SQLite TIME") << "TIME" << QStringList{"'12:34:56'", nul};
        QTest::newRow("SQLite TIMESTAMP") << "TIMESTAMP" << QStringList{"'2024-01-31 12:34:56.789'", nul};
        QTest::newRow("SQLite no type") << "" << QStringList{"'any'", "1.25", "5", nul};

        QTest::newRow("MariaDB INT") << "INT" << QStringList{"1", "-5", "2147483647", nul};
        QTest::newRow("MariaDB INT UNSIGNED") << "INT UNSIGNED" << QStringList{"4294967295", "0", nul};
        QTest::newRow("MariaDB BIGINT") << "BIGINT" << QStringList{"9000000000", "-9000000000", nul};
        QTest::newRow("MariaDB BIGINT UNSIGNED") << "BIGINT UNSIGNED" << QStringList{"9000000000", nul};
        QTest::newRow("MariaDB SMALLINT") << "SMALLINT" << QStringList{"-32768", "7", nul};
        QTest::newRow("MariaDB TINYINT UNSIGNED") << "TINYINT UNSIGNED" << QStringList{"255", nul};
        QTest::newRow("MariaDB DOUBLE") << "DOUBLE" << QStringList{"1.5", "-1e300", nul};
        QTest::newRow("MariaDB VARCHAR") << "VARCHAR(20)" << QStringList{"'abc'", "''", "'Grüße, € and 😀'", nul};
        QTest::newRow("MariaDB CHAR") << "CHAR(5)" << QStringList{"'ab'", nul};
        QTest::newRow("MariaDB TEXT") << "TEXT" << QStringList{"'hello'", "'ÆØÅ 中文'", nul};
        QTest::newRow("MariaDB VARBINARY") << "VARBINARY(10)" << QStringList{"x'00ff00'", "x''", nul};
        QTest::newRow("MariaDB BLOB") << "BLOB" << QStringList{"x'0102'", nul};
        QTest::newRow("MariaDB DATE") << "DATE" << QStringList{"'2024-01-31'", nul};
        QTest::newRow("MariaDB TIME") << "TIME" << QStringList{"'12:34:56'", nul};
        QTest::newRow("MariaDB DATETIME") << "DATETIME(3)" << QStringList{"'2024-01-31 12:34:56.789'", nul};
        QTest::newRow("MariaDB BIT") << "BIT(1)" << QStringList{"1", "0", nul};
    }
    void valuesAsQtsDriverReadsThem()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, values);
        MAKE_TARGET(target);
        makeTable(*target, type, values);
        target->Connect();
        const QString select = QStringLiteral("SELECT x, id FROM v ORDER BY id");

        const std::unique_ptr<TSqlCursor> ours = target->Cursor(select);
        const std::unique_ptr<TSqlCursor> qts = target->QtCursor(select);
        QCOMPARE(ours->Record(), qts->Record());
        const QList<QVariantList> ourRows = readAll(*ours);
        const QList<QVariantList> qtRows = readAll(*qts);
        QCOMPARE(ourRows.size(), values.size());
        QCOMPARE(qtRows.size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            for (int c = 0; c < 2; ++c) {
                const QVariant &mine = ourRows.at(i).at(c);
                const QVariant theirs = normalised(qtRows.at(i).at(c));
                const QString where = QStringLiteral("row %1 (%2), column %3").arg(i + 1).arg(values.at(i)).arg(c);
                QVERIFY2(mine.isNull() == theirs.isNull() && mine.typeId() == theirs.typeId() && mine == theirs,
                         qPrintable(where + QStringLiteral(": ") + describe(mine) + QStringLiteral(" against ")
                                    + describe(theirs)));
            }
        }
    }

    // DECIMAL values are the digits the driver writes, every one of them,
    // in BCD fields (Qt's driver reads them through a double).
    void decimalsKeepTheirDigits()
    {
        REQUIRE_ODBC();
        REQUIRE_MARIADB();
        MariaDBTarget target;
        makeTable(target, QStringLiteral("DECIMAL(30,10)"),
                  {QStringLiteral("'12345678.1234567891'"), QStringLiteral("-0.01"), QStringLiteral("NULL")});
        target.Connect();
        const std::unique_ptr<TSqlCursor> cursor = target.Cursor(QStringLiteral("SELECT x FROM v ORDER BY id"));
        const TFieldDef def = target.Dialect().FieldDefFor(cursor->Record().field(0));
        QCOMPARE(def.DataType, ftBCD);
        QCOMPARE(def.Size, 10);
        QCOMPARE(def.Precision, 30);
        const QList<QVariantList> rows = readAll(*cursor);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).at(0), QVariant(QStringLiteral("12345678.1234567891")));
        QCOMPARE(rows.at(1).at(0), QVariant(QStringLiteral("-0.0100000000")));
        QVERIFY(VarIsNullOrEmpty(rows.at(2).at(0)));
    }

    // Integers are read 64 bits wide whatever the column's declared size.
    void integersBeyondTheirDeclaredSize_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qlonglong>("expected");
        QTest::newRow("SQLite INTEGER holding 64 bits") << "INTEGER" << "9000000000" << 9000000000LL;
        QTest::newRow("SQLite SMALLINT holding 64 bits") << "SMALLINT" << "-9000000000" << -9000000000LL;
        QTest::newRow("MariaDB TINYINT below zero") << "TINYINT" << "-5" << -5LL;
    }
    void integersBeyondTheirDeclaredSize()
    {
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(qlonglong, expected);
        MAKE_TARGET(target);
        makeTable(*target, type, {value});
        target->Connect();
        QCOMPARE(column(*target, QStringLiteral("SELECT x FROM v")), QVariantList{expected});
    }

    // SQLite's number columns (REAL, NUMERIC; DECIMAL, which its driver
    // reports as a text) are read as SQLite holds their values, where Qt's
    // driver reads a float or nothing: its integers and reals as the
    // numbers they are (an infinite real as SQLite writes it, Inf), any
    // text as the text it is, also one that names a float in C's way.
    void sqliteNumbersAndTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QVariantList>("expected");
        const double infinity = std::numeric_limits<double>::infinity();
        const QStringList texts{"'nan'", "'inf'", "'-inf'", "'infinity'", "'NaN'", "'0x10'", "'+5x'", "'12abc'", "1e999",
                                "-1e999", "12.5", "-7", "9007199254740993", "NULL"};
        const QVariantList read{"nan", "inf", "-inf", "infinity", "NaN", "0x10", "+5x", "12abc", infinity, -infinity, 12.5,
                                qlonglong(-7), qlonglong(9007199254740993LL), Null()};
        QTest::newRow("SQLite NUMERIC") << "NUMERIC" << texts << read;
        QTest::newRow("SQLite DECIMAL") << "DECIMAL(10,2)" << texts << read;
        QTest::newRow("SQLite NUMERIC(10,2)") << "NUMERIC(10,2)" << QStringList{"12.34", "-1", "NULL"}
                                              << QVariantList{12.34, qlonglong(-1), Null()};
        QTest::newRow("SQLite REAL") << "REAL" << QStringList{"1.5", "-0.25", "1e308", "'x'", "'nan'", "2", "NULL"}
                                     << QVariantList{1.5, -0.25, 1e308, "x", "nan", 2.0, Null()};
    }
    void sqliteNumbersAndTexts()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, values);
        QFETCH(QVariantList, expected);
        MAKE_TARGET(target);
        makeTable(*target, type, values);
        target->Connect();
        const QVariantList read = column(*target, QStringLiteral("SELECT x FROM v ORDER BY id"));
        QCOMPARE(read.size(), expected.size());
        for (int i = 0; i < read.size(); ++i)
            QCOMPARE(describe(read.at(i)), describe(expected.at(i)));
    }

    // Values longer than any buffer the cursor starts with come whole, in
    // any number of parts: texts of characters of one to four UTF-8 bytes
    // (and two UTF-16 units), bytes with zeros among them.
    void longValuesComeWhole_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<int>("size");
        for (const int size : {4095, 4096, 4097, 70000, 300000}) {
            QTest::addRow("SQLite text of %d", size) << "TEXT" << false << size;
            QTest::addRow("SQLite bytes of %d", size) << "BLOB" << true << size;
            QTest::addRow("MariaDB text of %d", size) << "LONGTEXT" << false << size;
            QTest::addRow("MariaDB bytes of %d", size) << "LONGBLOB" << true << size;
        }
    }
    void longValuesComeWhole()
    {
        QFETCH(QString, type);
        QFETCH(bool, binary);
        QFETCH(int, size);
        MAKE_TARGET(target);
        QString text = QStringLiteral("aé€😀 ").repeated(size / 5 + 1).left(size);
        if (text.back().isHighSurrogate())
            text.back() = QLatin1Char('z');
        QByteArray bytes;
        for (int i = 0; i < size; ++i)
            bytes += char(i * 7 % 256);
        const QString literal = binary ? QStringLiteral("x'%1'").arg(QString::fromLatin1(bytes.toHex()))
                                       : QStringLiteral("'%1'").arg(text);
        makeTable(*target, type, {literal, literal});
        target->Connect();
        const QVariant expected = binary ? QVariant(bytes) : QVariant(text);
        QCOMPARE(column(*target, QStringLiteral("SELECT x FROM v ORDER BY id")), (QVariantList{expected, expected}));
    }

    // Column names beyond ASCII are the names the driver reports, whatever
    // form Qt's driver read them in (SQLite's and MariaDB's drivers hold UTF-8).
    void columnNamesBeyondAscii_data() { addTargetRows(); }
    void columnNamesBeyondAscii()
    {
        MAKE_TARGET(target);
        target->Exec(QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY, Größe INTEGER)"));
        target->Connect();
        const std::unique_ptr<TSqlCursor> cursor = target->Cursor(QStringLiteral("SELECT id, Größe, Größe AS Maß€ FROM v"));
        QCOMPARE(cursor->Record().fieldName(1), QStringLiteral("Größe"));
        QCOMPARE(cursor->Record().fieldName(2), QStringLiteral("Maß€"));
    }

    // A result of no rows has its columns, and stays at its end.
    void anEmptyResult_data() { addTargetRows(); }
    void anEmptyResult()
    {
        MAKE_TARGET(target);
        makeTable(*target, QStringLiteral("VARCHAR(10)"), {QStringLiteral("'a'")});
        target->Connect();
        const std::unique_ptr<TSqlCursor> cursor = target->Cursor(QStringLiteral("SELECT id, x FROM v WHERE id = ?"), {42});
        QCOMPARE(cursor->Record().count(), 2);
        QCOMPARE(cursor->Record().fieldName(1), QStringLiteral("x"));
        TRowStore store(2);
        QVERIFY(!cursor->Fetch(store));
        QVERIFY(!cursor->Fetch(store));
        QCOMPARE(store.Count(), 0);
    }

    // A statement the database refuses raises its message; so does an error
    // the database meets after the first rows were read, and those rows stay.
    void errors_data() { addTargetRows(); }
    void errors()
    {
        MAKE_TARGET(target);
        makeTable(*target, QStringLiteral("INTEGER"), {QStringLiteral("1")});
        target->Connect();
        try {
            target->Cursor(QStringLiteral("SELECT nowhere FROM v"));
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("nowhere")), qPrintable(e.message()));
        }
        try {
            target->Cursor(QStringLiteral("UPDATE v SET x = 2"));
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("The statement returns no rows"));
        }
    }
    void anErrorAfterTheFirstRows()
    {
        REQUIRE_ODBC();
        SQLiteTarget target;
        makeTable(target, QStringLiteral("INTEGER"), {"1", "2", "3", "4"});
        // the driver then steps through the statement as it is fetched,
        // rather than reading the whole result when it runs
        target.Connect(QStringLiteral(";StepAPI=1"));
        const std::unique_ptr<TSqlCursor> cursor = target.Cursor(
            QStringLiteral("SELECT CASE WHEN id = 3 THEN abs(-9223372036854775807 - 1) ELSE id END FROM v ORDER BY id"));
        TRowStore store(1);
        QVERIFY(cursor->Fetch(store));
        QVERIFY(cursor->Fetch(store));
        try {
            cursor->Fetch(store);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("integer overflow")), qPrintable(e.message()));
        }
        QCOMPARE(store.Count(), 2);
        QCOMPARE(store.Value(1, 0), QVariant(2LL));
    }
};

QTEST_GUILESS_MAIN(TestOdbcCursor)
#include "tst_odbccursor.moc"
