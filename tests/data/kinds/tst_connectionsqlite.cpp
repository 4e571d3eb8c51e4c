#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"
#include "platform/widgets/dbgrideh.h"
#include "support/exportreadback.h"
#include "support/sqlitefile.h"

#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

// A SQLite file with a table t: in its column v of a declared type, a first
// row's value, then the value a case is about, then the first value again
// (SQLite keeps any value in any column: the first value decides the type of
// a column declared with none); other is a text beside it. Made by the
// sqlite3 client.
class StoredFile
{
public:
    StoredFile(const QString &path, const QString &declared, const QString &first, const QString &stored)
        : Path(path)
    {
        const QString made = SQLiteClient(path, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v %1, other TEXT);"
                                                               "INSERT INTO t VALUES (1, %2, 'one'), (2, %3, 'two'), (3, %2, 'three');")
                                                    .arg(declared, first, stored));
        if (!made.isEmpty())
            QTest::qFail(qPrintable(made), __FILE__, __LINE__);
    }

    // How SQLite holds v and other of the second row: their storage classes and quoted bytes.
    QString Forms() const
    {
        return SQLiteClient(Path, QStringLiteral("SELECT typeof(v), hex(quote(v)), typeof(other), hex(quote(other)) "
                                                 "FROM t WHERE id = 2"));
    }

    QString Path;
};

// The table of a file opened through the SQLite kind and shown in a grid.
class Shown
{
public:
    explicit Shown(const QString &path, const QString &encoding = QString(), const QString &table = QStringLiteral("t"))
    {
        Connection.SetDatabaseName(path);
        Connection.SetEncoding(encoding);
        Connection.Open();
        Table.reset(Connection.CreateTable(nullptr, table));
        Table->Open();
        Source.SetDataSet(Table.get());
    }
    ~Shown() { Source.SetDataSet(nullptr); }

    QString Text(int row, int column) const { return Grid.Model()->data(Grid.Model()->index(row, column)).toString(); }
    // Types a text into a cell and posts the row, as the grid's editor does.
    bool Type(int row, int column, const QString &text)
    {
        TDataSetModel *model = Grid.Model();
        return model->setData(model->index(row, column), text) && model->submit();
    }

    TConnectionSQLite Connection;
    std::unique_ptr<TDataSet> Table;
    TDataSource Source;
    TDBGridEh Grid{&Source};
};

constexpr int ValueColumn = 1;
constexpr int OtherColumn = 2;

// Runs a statement on a file through SQLite's own API, its text as bytes
// (names and texts that are no UTF-8 included); the first value of its first
// row as a text, or the error's.
QByteArray SQLiteBytes(const QString &file, const QByteArray &sql)
{
    sqlite3 *database = nullptr;
    sqlite3_open(file.toUtf8().constData(), &database);
    QByteArray first;
    char *error = nullptr;
    const auto keepFirst = [](void *to, int columns, char **values, char **) {
        auto *first = static_cast<QByteArray *>(to);
        if (first->isNull() && columns > 0)
            *first = values[0] ? QByteArray(values[0]) : QByteArray("NULL");
        return 0;
    };
    if (sqlite3_exec(database, sql.constData(), keepFirst, &first, &error) != SQLITE_OK) {
        first = QByteArray("error: ") + error;
        sqlite3_free(error);
    }
    sqlite3_close(database);
    return first;
}

} // namespace

class TestConnectionSQLite : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        FormatSettings() = TFormatSettings();
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { m_dir.reset(); }

    // Values SQLite holds in columns whose declared type names another kind
    // of value, shown in the grid (and printed, from the same text), and
    // written as a spreadsheet cell and an XML element: each as it is stored.
    void storedValues_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sheet");   // as xlrd reads the cell; "refused" where the writer refuses the text
        QTest::addColumn<QString>("xml");
        const QString null = QStringLiteral("NULL");
        const QString bom = QString(QChar(0xFEFF));
        const QString undecoded = QString(QChar(0xFFFD));
        QTest::newRow("text in a REAL column") << "REAL" << null << "'n/a'" << "n/a" << "s:n/a" << "n/a";
        QTest::newRow("NaN text in a REAL column") << "REAL" << null << "'NaN'" << "NaN" << "s:NaN" << "NaN";
        QTest::newRow("empty text in a REAL column") << "REAL" << null << "''" << "" << "s:" << "";
        QTest::newRow("NULL in a REAL column") << "REAL" << "0.5" << "NULL" << "" << "b:" << "";
        QTest::newRow("-0.0 in a REAL column") << "REAL" << null << "-0.0" << "0" << "n:0.0" << "0";
        QTest::newRow("real in a REAL column") << "REAL" << null << "12.75" << "12.75" << "n:12.75" << "12.75";
        QTest::newRow("text with a comma in a FLOAT column") << "FLOAT" << null << "'1,5'" << "1,5" << "s:1,5" << "1,5";
        QTest::newRow("integer in a DOUBLE column, a real there") << "DOUBLE" << null << "2" << "2" << "n:2.0" << "2";
        QTest::newRow("2^53 + 1 in a NUMERIC column")
            << "NUMERIC" << null << "9007199254740993" << "9007199254740993" << "s:9007199254740993" << "9007199254740993";
        QTest::newRow("2^63 - 1 in a NUMERIC column") << "NUMERIC" << null << "9223372036854775807"
                                                      << "9223372036854775807" << "s:9223372036854775807"
                                                      << "9223372036854775807";
        QTest::newRow("10^15 in a DECIMAL column")
            << "DECIMAL(18,2)" << null << "1000000000000000" << "1000000000000000" << "n:1000000000000000.0"
            << "1000000000000000";
        QTest::newRow("real in a DECIMAL column") << "DECIMAL" << null << "12.75" << "12.75" << "n:12.75" << "12.75";
        QTest::newRow("text in a NUMERIC column") << "NUMERIC" << null << "'12abc'" << "12abc" << "s:12abc" << "12abc";
        QTest::newRow("text in a BOOLEAN column") << "BOOLEAN" << null << "'no'" << "no" << "s:no" << "no";
        QTest::newRow("2 in a BOOLEAN column") << "BOOLEAN" << null << "2" << "2" << "n:2.0" << "2";
        QTest::newRow("-1 in a BOOLEAN column") << "BOOLEAN" << null << "-1" << "-1" << "n:-1.0" << "-1";
        QTest::newRow("empty text in a BOOLEAN column") << "BOOLEAN" << null << "''" << "" << "s:" << "";
        QTest::newRow("1 in a BOOLEAN column is True") << "BOOLEAN" << null << "1" << "True" << "s:True" << "True";
        QTest::newRow("0 in a BOOLEAN column is False") << "BOOLEAN" << null << "0" << "False" << "s:False" << "False";
        QTest::newRow("real in an INTEGER column") << "INTEGER" << null << "12.75" << "12.75" << "n:12.75" << "12.75";
        QTest::newRow("text in an INTEGER column") << "INTEGER" << null << "'abc'" << "abc" << "s:abc" << "abc";
        QTest::newRow("empty text in an INTEGER column") << "INTEGER" << null << "''" << "" << "s:" << "";
        QTest::newRow("2^53 + 1 in an INTEGER column")
            << "INTEGER" << null << "9007199254740993" << "9007199254740993" << "s:9007199254740993" << "9007199254740993";
        QTest::newRow("-2^63 in a BIGINT column") << "BIGINT" << null << "-9223372036854775808"
                                                  << "-9223372036854775808" << "s:-9223372036854775808"
                                                  << "-9223372036854775808";
        QTest::newRow("bytes in an INTEGER column") << "INTEGER" << null << "X'00FF'" << "(BLOB, 2 bytes)" << "s:(BLOB)"
                                                    << "AP8=";
        QTest::newRow("empty text in a TEXT column") << "TEXT" << null << "''" << "" << "s:" << "";
        QTest::newRow("empty text in a memo column") << "VARCHAR(10000)" << null << "''" << "" << "s:" << "";
        QTest::newRow("NULL in a memo column") << "VARCHAR(10000)" << "'x'" << "NULL" << "" << "b:" << "";
        QTest::newRow("byte-order mark at the start of a text")
            << "TEXT" << null << "CAST(X'EFBBBF616263' AS TEXT)" << bom + "abc" << "refused" << bom + "abc";
        QTest::newRow("byte-order mark inside a text")
            << "TEXT" << null << "'a' || CAST(X'EFBBBF' AS TEXT) || 'b'" << "a" + bom + "b" << "refused" << "a" + bom + "b";
        QTest::newRow("text that is no UTF-8")
            << "TEXT" << null << "CAST(X'636166E9' AS TEXT)" << "caf" + undecoded << "refused" << "caf" + undecoded;
        QTest::newRow("bytes in a TEXT column") << "TEXT" << null << "X'41'" << "(BLOB, 1 bytes)" << "s:(BLOB)" << "QQ==";
        QTest::newRow("text longer than its VARCHAR") << "VARCHAR(3)" << null << "'abcdef'" << "abcdef" << "s:abcdef"
                                                      << "abcdef";
        QTest::newRow("text in a BLOB column") << "BLOB" << null << "'café'" << "café" << "s:café" << "Y2Fmw6k=";
        QTest::newRow("bytes in a BLOB column") << "BLOB" << null << "X'00FF'" << "(BLOB, 2 bytes)" << "s:(BLOB)"
                                                << "AP8=";
        QTest::newRow("no bytes in a BLOB column") << "BLOB" << null << "X''" << "(BLOB, 0 bytes)" << "s:(BLOB)" << "";
        QTest::newRow("integer in a BLOB column") << "BLOB" << null << "7" << "7" << "n:7.0" << "Nw==";
        QTest::newRow("integer in a DATE column") << "DATE" << null << "20240105" << "20240105" << "n:20240105.0"
                                                  << "20240105";
        QTest::newRow("real in a DATETIME column") << "DATETIME" << null << "1.5" << "1.5" << "n:1.5" << "1.5";
        QTest::newRow("text after an integer in a column of no type")
            << "" << "1" << "'abc'" << "abc" << "s:abc" << "abc";
        QTest::newRow("real after a text in a column of no type") << "" << "'x'" << "0.5" << "0.5" << "n:0.5" << "0.5";
    }
    void storedValues()
    {
        QFETCH(QString, declared);
        QFETCH(QString, first);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, sheet);
        QFETCH(QString, xml);
        const StoredFile file(path(QStringLiteral("s.db")), declared, first, stored);
        Shown grid(file.Path);
        QCOMPARE(grid.Text(1, ValueColumn), shown);

        grid.Table->FieldByName(QStringLiteral("id"))->SetVisible(false);
        grid.Table->FieldByName(QStringLiteral("other"))->SetVisible(false);
        // the text formats write the display text, which for bytes is their type alone
        const QString text = shown.startsWith(QLatin1String("(BLOB, ")) ? QStringLiteral("(BLOB)") : shown;
        for (const QString &format : {"csv", "txt", "htm", "rtf"})
            QCOMPARE(ExportedRows(*grid.Table, format).value(2).value(0), text);
        if (sheet == QLatin1String("refused"))
            QVERIFY_THROWS_EXCEPTION(Exception, ExportedRows(*grid.Table, QStringLiteral("xls")));
        else
            QCOMPARE(ExportedRows(*grid.Table, QStringLiteral("xls")).value(2).value(0), sheet);
        QCOMPARE(ExportedRows(*grid.Table, QStringLiteral("xml")).value(1).value(0), QStringLiteral("v=") + xml);
    }

    // IMPORT from such a table into a table of the same declared types in
    // another SQLite file: the target holds what the source holds.
    void importedAsStored_data() { storedValues_data(); }
    void importedAsStored()
    {
        QFETCH(QString, declared);
        QFETCH(QString, first);
        QFETCH(QString, stored);
        const StoredFile source(path(QStringLiteral("s.db")), declared, first, stored);
        const StoredFile target(path(QStringLiteral("t.db")), declared, first, QStringLiteral("NULL"));
        SQLiteClient(target.Path, QStringLiteral("DELETE FROM t WHERE id = 2"));
        TConnectionSQLite from;
        from.SetDatabaseName(source.Path);
        from.Open();
        TConnectionSQLite to;
        to.SetDatabaseName(target.Path);
        to.Open();
        const std::unique_ptr<TDataSet> rows(
            from.CreateQuery(nullptr, QStringLiteral("SELECT id, v, other FROM t WHERE id = 2"), {}));
        rows->Open();
        QCOMPARE(to.ImportData(*rows, QStringLiteral("t"), QStringLiteral("id, v, other"), QString(), QString()), 1);
        QCOMPARE(target.Forms(), source.Forms());
    }

    // IMPORT from a column of one declared type into a column of another:
    // the target holds what SQLite itself makes of the stored value (the
    // sqlite3 client's INSERT ... SELECT between the two files), where the
    // field's conversion would lose it or change its kind.
    void importedIntoOtherType_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("into");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("held");   // typeof and quote in the target
        QTest::newRow("empty text into INTEGER") << "TEXT" << "INTEGER" << "''" << "text|''";
        QTest::newRow("empty text into REAL") << "TEXT" << "REAL" << "''" << "text|''";
        QTest::newRow("empty text into BOOLEAN") << "TEXT" << "BOOLEAN" << "''" << "text|''";
        QTest::newRow("blank text into NUMERIC") << "TEXT" << "NUMERIC" << "' '" << "text|' '";
        QTest::newRow("2^53 + 1 as text into NUMERIC")
            << "TEXT" << "NUMERIC" << "'9007199254740993'" << "integer|9007199254740993";
        QTest::newRow("-2^63 as text into DECIMAL")
            << "TEXT" << "DECIMAL" << "'-9223372036854775808'" << "integer|-9223372036854775808";
        QTest::newRow("2^53 + 1 as text into REAL, a real there")
            << "TEXT" << "REAL" << "'9007199254740993'" << "real|9.00719925474099199994e+15";
        QTest::newRow("decimal text into REAL") << "TEXT" << "REAL" << "'1.5'" << "real|1.5";
        QTest::newRow("bytes into TEXT") << "BLOB" << "TEXT" << "X'00FF'" << "blob|X'00FF'";
        QTest::newRow("bytes into INTEGER") << "BLOB" << "INTEGER" << "X'3132'" << "blob|X'3132'";
        QTest::newRow("text into BLOB") << "TEXT" << "BLOB" << "'café'" << "text|'café'";
        QTest::newRow("integer into BLOB") << "INTEGER" << "BLOB" << "7" << "integer|7";
        QTest::newRow("real into BLOB") << "REAL" << "BLOB" << "12.75" << "real|12.75";
    }
    void importedIntoOtherType()
    {
        QFETCH(QString, from);
        QFETCH(QString, into);
        QFETCH(QString, stored);
        QFETCH(QString, held);
        const QString source = path(QStringLiteral("s.db"));
        const QString target = path(QStringLiteral("t.db"));
        QCOMPARE(SQLiteClient(source, QStringLiteral("CREATE TABLE t (v %1); INSERT INTO t VALUES (%2);").arg(from, stored)),
                 QString());
        QCOMPARE(SQLiteClient(target, QStringLiteral("CREATE TABLE t (v %1);").arg(into)), QString());
        const QString form = QStringLiteral("SELECT typeof(v), quote(v) FROM t");
        QCOMPARE(SQLiteClient(target, QStringLiteral("ATTACH '%1' AS s; INSERT INTO t SELECT v FROM s.t; %2; DELETE FROM t")
                                          .arg(source, form)),
                 held);
        TConnectionSQLite fromConnection;
        fromConnection.SetDatabaseName(source);
        fromConnection.Open();
        TConnectionSQLite toConnection;
        toConnection.SetDatabaseName(target);
        toConnection.Open();
        const std::unique_ptr<TDataSet> rows(fromConnection.CreateQuery(nullptr, QStringLiteral("SELECT v FROM t"), {}));
        rows->Open();
        QCOMPARE(toConnection.ImportData(*rows, QStringLiteral("t"), QStringLiteral("v"), QString(), QString()), 1);
        QCOMPARE(SQLiteClient(target, form), held);
    }

    // Editing one field of a row writes that field alone: the value beside
    // it stays as it is stored, and so does a value whose cell is edited
    // without a change.
    void editingKeepsStored_data() { storedValues_data(); }
    void editingKeepsStored()
    {
        QFETCH(QString, declared);
        QFETCH(QString, first);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const StoredFile file(path(QStringLiteral("s.db")), declared, first, stored);
        const QString before = file.Forms();
        Shown grid(file.Path);
        const QModelIndex cell = grid.Grid.Model()->index(1, ValueColumn);
        QVERIFY(grid.Type(1, ValueColumn, grid.Grid.Model()->data(cell, Qt::EditRole).toString()));
        QCOMPARE(file.Forms(), before);
        QVERIFY(grid.Type(1, OtherColumn, QStringLiteral("edited")));
        QCOMPARE(file.Forms(), before.section(QLatin1Char('|'), 0, 1) + QStringLiteral("|text|2765646974656427"));
        QCOMPARE(grid.Text(1, ValueColumn), shown);
    }

    // A number typed into a cell is written as SQLite itself stores that
    // text in the column (the sqlite3 client's UPDATE with the text): an
    // integer a double cannot hold keeps every digit in a NUMERIC column.
    void typedAsWritten_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("held");   // typeof and quote
        QTest::newRow("2^53 + 1 into NUMERIC") << "NUMERIC" << "9007199254740993" << "integer|9007199254740993";
        QTest::newRow("-(2^53 + 1) into DECIMAL") << "DECIMAL" << "-9007199254740993" << "integer|-9007199254740993";
        QTest::newRow("2^63 - 1 into NUMERIC") << "NUMERIC" << "9223372036854775807" << "integer|9223372036854775807";
        QTest::newRow("2^53 + 1 into REAL, a real there")
            << "REAL" << "9007199254740993" << "real|9.00719925474099199994e+15";
        QTest::newRow("2^53 into NUMERIC") << "NUMERIC" << "9007199254740992" << "integer|9007199254740992";
        QTest::newRow("decimal into NUMERIC") << "NUMERIC" << "12.5" << "real|12.5";
        QTest::newRow("2^53 + 1 into INTEGER") << "INTEGER" << "9007199254740993" << "integer|9007199254740993";
    }
    void typedAsWritten()
    {
        QFETCH(QString, declared);
        QFETCH(QString, typed);
        QFETCH(QString, held);
        const QString file = path(QStringLiteral("n.db"));
        const QString form = QStringLiteral("SELECT typeof(v), quote(v) FROM t");
        QCOMPARE(SQLiteClient(file, QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v %1); INSERT INTO t VALUES (1, 7);"
                                                   "UPDATE t SET v = '%2'; %3; UPDATE t SET v = 7")
                                        .arg(declared, typed, form)),
                 held);
        Shown grid(file);
        QVERIFY(grid.Type(0, ValueColumn, typed));
        QCOMPARE(SQLiteClient(file, form), held);
        QCOMPARE(grid.Text(0, ValueColumn), Shown(file).Text(0, ValueColumn));
    }

    // A date or time given as a parameter is bound as the text SQLite's own
    // date and time functions write for it, milliseconds only where the
    // value has them: it equals what a table holds, and is stored so.
    void dateAndTimeParameters_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("sqlite");   // SQLite's function writing the same value
        QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << "date('2024-03-05')";
        QTest::newRow("date of the first century") << QVariant(QDate(99, 12, 31)) << "date('0099-12-31')";
        QTest::newRow("time") << QVariant(QTime(12, 30)) << "time('12:30')";
        QTest::newRow("time with milliseconds") << QVariant(QTime(23, 59, 59, 999))
                                                << "strftime('%H:%M:%f', '23:59:59.999')";
        QTest::newRow("midnight") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << "datetime('2024-03-05')";
        QTest::newRow("date and time with milliseconds")
            << QVariant(QDateTime(QDate(1899, 12, 30), QTime(8, 0, 0, 40)))
            << "strftime('%Y-%m-%d %H:%M:%f', '1899-12-30 08:00:00.040')";
    }
    void dateAndTimeParameters()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, sqlite);
        const QString file = path(QStringLiteral("p.db"));
        QCOMPARE(SQLiteClient(file, QStringLiteral("CREATE TABLE t (v)")), QString());
        TConnectionSQLite connection;
        connection.SetDatabaseName(file);
        connection.Open();
        const TTarvelParams params{TTarvelParam{QStringLiteral("v"), value}};
        std::unique_ptr<TDataSet> query(connection.CreateQuery(nullptr, QStringLiteral("SELECT :v, %1").arg(sqlite), params));
        query->Open();
        const QString expected = query->Fields()[1]->AsString();
        QCOMPARE(query->Fields()[0]->AsString(), expected);
        connection.ExecSQL(QStringLiteral("INSERT INTO t VALUES (:v)"), params);
        QCOMPARE(SQLiteClient(file, QStringLiteral("SELECT typeof(v), v FROM t")), QStringLiteral("text|") + expected);
        QCOMPARE(SQLiteClient(file, QStringLiteral("SELECT count(*) FROM t WHERE v = %1").arg(sqlite)), QStringLiteral("1"));
    }

    // The kind's Encoding: empty or "UTF8" in any case reads texts as UTF-8;
    // any other value as Windows-1252, names of tables and columns too.
    void encodingReads_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("shown");
        const QString eightBit = QStringLiteral("caf\u00e9");
        const QString undecoded = QStringLiteral("caf\uFFFD");
        QTest::newRow("ANSI") << "ANSI" << eightBit << eightBit;
        QTest::newRow("utf8") << "utf8" << QString(QStringLiteral("caf") + QChar(0xDCE9)) << undecoded;
        QTest::newRow("none") << "" << QString(QStringLiteral("caf") + QChar(0xDCE9)) << undecoded;
    }
    void encodingReads()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, table);
        QFETCH(QString, shown);
        const QString file = path(QStringLiteral("e.db"));
        QCOMPARE(SQLiteBytes(file, "CREATE TABLE \"caf\xe9\" (id INTEGER PRIMARY KEY, \"n\xe9\" TEXT, other TEXT);"
                                   "INSERT INTO \"caf\xe9\" VALUES (1, 'caf\xe9', 'x')"),
                 QByteArray());
        TConnectionSQLite connection;
        connection.SetDatabaseName(file);
        connection.SetEncoding(encoding);
        connection.Open();
        QStringList tables;
        connection.GetTableNames(tables);
        QCOMPARE(tables, QStringList{table});
        Shown grid(file, encoding, table);
        QCOMPARE(grid.Text(0, ValueColumn), shown);
        QCOMPARE(grid.Grid.Model()->headerData(ValueColumn, Qt::Horizontal).toString(),
                 encoding == QLatin1String("ANSI") ? QStringLiteral("n\u00e9") : QStringLiteral("n\uFFFD"));
        QVERIFY(grid.Type(0, OtherColumn, QStringLiteral("edited")));
        QCOMPARE(SQLiteBytes(file, "SELECT hex(\"n\xe9\") || ' ' || other FROM \"caf\xe9\""), QByteArray("636166E9 edited"));
    }

    // A table without row ids is written by its key, whose column's name is
    // read in the database's encoding like every other name.
    void encodingKeys_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("table");
        QTest::newRow("ANSI") << "ANSI" << QStringLiteral("caf\u00e9");
        QTest::newRow("UTF8") << "UTF8" << QString(QStringLiteral("caf") + QChar(0xDCE9));
    }
    void encodingKeys()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, table);
        const QString file = path(QStringLiteral("k.db"));
        QCOMPARE(SQLiteBytes(file, "CREATE TABLE \"caf\xe9\" (\"k\xe9\" TEXT PRIMARY KEY, v TEXT) WITHOUT ROWID;"
                                   "INSERT INTO \"caf\xe9\" VALUES ('a', 'x'), ('b', 'y')"),
                 QByteArray());
        Shown grid(file, encoding, table);
        QVERIFY(grid.Type(1, 1, QStringLiteral("edited")));
        QCOMPARE(SQLiteBytes(file, "SELECT group_concat(\"k\xe9\" || '=' || v, ' ') FROM \"caf\xe9\""),
                 QByteArray("a=x b=edited"));
    }

    // Texts written through an 8-bit encoding: their Windows-1252 bytes; a
    // character the code page has no byte for is refused, and nothing written.
    void encodingWrites_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("accented letter") << QStringLiteral("caf\u00e9s") << QByteArray("636166E973");
        QTest::newRow("euro sign, 0x80") << QStringLiteral("\u20ac1") << QByteArray("8031");
        QTest::newRow("C1 control the code page leaves out, 0x81") << QStringLiteral("\u0081") << QByteArray("81");
        QTest::newRow("beyond the code page") << QStringLiteral("caf\u00e9 \u65e5") << QByteArray("636166E9");
    }
    void encodingWrites()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        const QString file = path(QStringLiteral("e.db"));
        SQLiteBytes(file, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, other TEXT);"
                          "INSERT INTO t VALUES (1, 'caf\xe9', 'x')");
        Shown grid(file, QStringLiteral("ANSI"));
        QSignalSpy errors(grid.Grid.Model(), &TDataSetModel::DataError);
        const bool written = grid.Type(0, ValueColumn, typed);
        QCOMPARE(written, errors.isEmpty());
        QCOMPARE(SQLiteBytes(file, "SELECT hex(name) FROM t"), stored);
        if (written)
            QCOMPARE(grid.Text(0, ValueColumn), typed);
        else
            QVERIFY2(errors.first().first().toString().contains(QLatin1String("U+65E5")),
                     qPrintable(errors.first().first().toString()));
    }
};

QTEST_MAIN(TestConnectionSQLite)
#include "tst_connectionsqlite.moc"
