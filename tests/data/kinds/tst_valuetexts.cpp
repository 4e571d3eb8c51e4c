// Dates, times with milliseconds and exact decimals of a table on each kind
// that holds them typed (MariaDB, Firebird, and both through ODBC), and on
// SQLite, which holds dates and times as texts, under the C, American,
// German and French settings: the grid's text, the editor's text typed back
// unchanged and the database's own text of what it stored then, texts typed
// anew, and the exports and parameters of the same values. Dates and times
// with every digit a column keeps, in the hours time zones skip, under the
// zones that skip them; MySQL's zero dates; ODBC's fractions of a second.
#include "app/dialogs/paramsform.h"
#include "app/statements.h"
#include "data/connection/connection.h"
#include "data/kinds/ado/connectionado.h"
#include "data/kinds/ib/connectionib.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/modal.h"
#include "support/mariadbconnection.h"
#include "support/exportreadback.h"
#include "support/firebirdfile.h"
#include "support/sqlitefile.h"
#include "support/testservers.h"
#include "support/timezone.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

const QStringList Columns{"d", "t", "dt", "n"};

// One table v (id, d date, t time, dt date-time, n exact decimal of three
// places) with two rows, on a kind; the kind's connection to it, and the
// database's own text of the values of a row.
class Kind
{
public:
    virtual ~Kind() = default;
    virtual std::unique_ptr<TConnection> Connect() const = 0;
    // d|t|dt|n of the row as the database writes them.
    virtual QString Stored(int id) const = 0;
    // The table's name as the kind lists it.
    virtual QString Table() const { return QStringLiteral("v"); }
    // Whether a time alone has milliseconds: ODBC's structure of a time
    // has no fraction of a second, which its time-stamp has.
    virtual bool TimeFractions() const { return true; }
    // Whether n is an exact decimal; SQLite holds a float.
    virtual bool ExactDecimals() const { return true; }
    // Whether d, t and dt are dates and times; the SQLite kind reads the
    // texts SQLite holds in them.
    virtual bool TypedDates() const { return true; }
    // Runs a statement on the kind's database, by the test's own connection or client.
    virtual void Exec(const QString &statement) const = 0;
    // What the database's own client reads for a SELECT: a text a row, values joined by "|".
    virtual QStringList Rows(const QString &select) const = 0;
    // Its first row.
    QString Row(const QString &select) const { return Rows(select).value(0); }
    // The database's own text of a value of a column.
    virtual QString AsText(const QString &column) const { return column; }
    // The types of a date-time and of a time column that keep the digits of a
    // fraction of a second the database keeps (Digits: six or four).
    virtual QString DateTimeType() const = 0;
    virtual QString TimeType() const = 0;
    virtual int Digits() const { return 6; }
};

QString Row1(bool timeFractions)
{
    return QStringLiteral("1, '1969-07-20', '%1', '1969-07-20 12:30:45.500', 1.234")
        .arg(timeFractions ? QStringLiteral("00:30:05.123") : QStringLiteral("00:30:05"));
}
const QString Row2 = QStringLiteral("2, '2075-12-31', '23:59:59', '2024-02-29 00:00:00', -0.5");

// What the sqlite3 client reads: a text a row.
QStringList SQLiteRows(const QString &path, const QString &select)
{
    return SQLiteClient(path, select + QLatin1Char(';')).trimmed().split(QLatin1Char('\n'));
}

class MariaDBKind : public Kind
{
public:
    explicit MariaDBKind(bool odbc) : m_odbc(odbc)
    {
        m_database.Exec(QStringLiteral("CREATE TABLE v (id INT PRIMARY KEY, d DATE, t TIME(3), dt DATETIME(3), n DECIMAL(10,3))"));
        m_database.Exec(QStringLiteral("INSERT INTO v VALUES (%1), (%2)").arg(Row1(!odbc), Row2));
    }
    std::unique_ptr<TConnection> Connect() const override
    {
        return MariaDBConnection(m_database, m_odbc);
    }
    bool TimeFractions() const override { return !m_odbc; }
    const MariaDBDatabase &Database() const { return m_database; }
    void Exec(const QString &statement) const override { m_database.Exec(statement); }
    QString AsText(const QString &column) const override { return QStringLiteral("CAST(%1 AS CHAR)").arg(column); }
    QString DateTimeType() const override { return QStringLiteral("DATETIME(6)"); }
    QString TimeType() const override { return QStringLiteral("TIME(6)"); }
    QStringList Rows(const QString &select) const override { return m_database.Rows(select); }
    QString Stored(int id) const override
    {
        return m_database.Rows(QStringLiteral("SELECT CAST(d AS CHAR), CAST(t AS CHAR), CAST(dt AS CHAR), CAST(n AS CHAR) "
                                              "FROM v WHERE id = %1").arg(id)).value(0);
    }

private:
    bool m_odbc;
    MariaDBDatabase m_database;
};

class FirebirdKind : public Kind
{
public:
    FirebirdKind()
        : m_file({QStringLiteral("CREATE TABLE v (id INTEGER NOT NULL PRIMARY KEY, d DATE, t TIME, dt TIMESTAMP, n NUMERIC(10,3))"),
                  QStringLiteral("INSERT INTO v VALUES (%1)").arg(Row1(true)), QStringLiteral("INSERT INTO v VALUES (%1)").arg(Row2)})
    {
    }
    std::unique_ptr<TConnection> Connect() const override
    {
        auto fire = std::make_unique<TConnectionIB>();
        fire->SetDatabaseName(m_file.Path());
        fire->SetUserName(QStringLiteral("SYSDBA"));
        fire->SetSavePassword(true);
        return fire;
    }
    QString Stored(int id) const override
    {
        return m_file.Rows(QStringLiteral("SELECT CAST(d AS VARCHAR(30)), CAST(t AS VARCHAR(30)), CAST(dt AS VARCHAR(30)), "
                                          "CAST(n AS VARCHAR(30)) FROM v WHERE id = %1").arg(id)).value(0);
    }
    QString Table() const override { return QStringLiteral("V"); }
    void Exec(const QString &statement) const override { m_file.Exec(statement); }
    QString AsText(const QString &column) const override { return QStringLiteral("CAST(%1 AS VARCHAR(30))").arg(column); }
    QString DateTimeType() const override { return QStringLiteral("TIMESTAMP"); }
    QString TimeType() const override { return QStringLiteral("TIME"); }
    int Digits() const override { return 4; }
    QStringList Rows(const QString &select) const override { return m_file.Rows(select); }

private:
    FirebirdFile m_file;
};

// SQLite through its ODBC driver, which gives the declared types as typed
// values; read back by the sqlite3 client.
class SQLiteODBCKind : public Kind
{
public:
    SQLiteODBCKind()
        : m_file({QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY, d DATE, t TIME, dt TIMESTAMP, n NUMERIC(10,3))"),
                  QStringLiteral("INSERT INTO v VALUES (%1), (%2)").arg(Row1(false), Row2)})
    {
    }
    bool TimeFractions() const override { return false; }
    bool ExactDecimals() const override { return false; }
    std::unique_ptr<TConnection> Connect() const override
    {
        auto ado = std::make_unique<TConnectionADO>();
        ado->SetPlainConnectionString(QStringLiteral("DRIVER={SQLite3};Database=") + m_file.Path());
        return ado;
    }
    QString Stored(int id) const override
    {
        // the date-time as the instant SQLite reads: the driver writes a
        // time stamp it is given with its milliseconds, .000 too
        return SQLiteClient(m_file.Path(), QStringLiteral("SELECT d, t, strftime('%Y-%m-%d %H:%M:%f', dt), n FROM v "
                                                          "WHERE id = %1;").arg(id)).trimmed();
    }
    QStringList Rows(const QString &select) const override { return SQLiteRows(m_file.Path(), select); }

    void Exec(const QString &statement) const override
    {
        QCOMPARE(SQLiteClient(m_file.Path(), statement + QLatin1Char(';')), QString());
    }
    QString DateTimeType() const override { return QStringLiteral("TIMESTAMP"); }
    QString TimeType() const override { return QStringLiteral("TIME"); }

private:
    SQLiteFile m_file;
};

// The SQLite kind, whose date and time columns are the texts SQLite holds;
// read back by the sqlite3 client, which says a value's storage class.
class SQLiteKind : public Kind
{
public:
    SQLiteKind()
        : m_file({QStringLiteral("CREATE TABLE v (id INTEGER PRIMARY KEY, d DATE, t TIME, dt DATETIME, n NUMERIC(10,3))"),
                  QStringLiteral("INSERT INTO v VALUES (%1), (%2)").arg(Row1(true), Row2)})
    {
    }
    bool ExactDecimals() const override { return false; }
    bool TypedDates() const override { return false; }
    std::unique_ptr<TConnection> Connect() const override
    {
        auto lite = std::make_unique<TConnectionSQLite>();
        lite->SetDatabaseName(m_file.Path());
        return lite;
    }
    QString Stored(int id) const override
    {
        return SQLiteClient(m_file.Path(), QStringLiteral("SELECT d, t, dt, n, typeof(d) || typeof(t) || typeof(dt) || typeof(n) "
                                                          "FROM v WHERE id = %1;").arg(id)).trimmed();
    }
    QStringList Rows(const QString &select) const override { return SQLiteRows(m_file.Path(), select); }

    void Exec(const QString &statement) const override
    {
        QCOMPARE(SQLiteClient(m_file.Path(), statement + QLatin1Char(';')), QString());
    }
    QString DateTimeType() const override { return QStringLiteral("DATETIME"); }
    QString TimeType() const override { return QStringLiteral("TIME"); }

private:
    SQLiteFile m_file;
};

// The kind of a test row, named "<kind>, <locale>"; without its server the
// test skips or fails there.
std::unique_ptr<Kind> MakeKind(const QString &kind)
{
    if (kind == QLatin1String("MariaDB"))
        return std::make_unique<MariaDBKind>(false);
    if (kind == QLatin1String("ODBC MariaDB"))
        return std::make_unique<MariaDBKind>(true);
    if (kind == QLatin1String("Firebird"))
        return std::make_unique<FirebirdKind>();
    if (kind == QLatin1String("SQLite"))
        return std::make_unique<SQLiteKind>();
    return std::make_unique<SQLiteODBCKind>();
}

#define REQUIRE_KIND(kind)                                                              \
    do {                                                                                \
        if ((kind).contains(QLatin1String("MariaDB")))                                  \
            REQUIRE_MARIADB();                                                          \
        if ((kind) == QLatin1String("Firebird"))                                        \
            REQUIRE_FIREBIRD();                                                         \
        if ((kind).startsWith(QLatin1String("ODBC")))                                   \
            REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration");              \
    } while (false)

// The texts the grid shows for d, t, dt and n of the two rows under a locale.
QList<QStringList> ShownTexts(const QString &locale, const Kind &kind)
{
    QList<QStringList> texts;
    if (locale == QLatin1String("en_US"))
        texts = {{"7/20/1969", "12:30:05.123 AM", "7/20/1969 12:30:45.500 PM", "1.234"},
                 {"12/31/2075", "11:59:59 PM", "2/29/2024", "-0.500"}};
    else if (locale == QLatin1String("de_DE"))
        texts = {{"20.07.1969", "00:30:05,123", "20.07.1969 12:30:45,500", "1,234"},
                 {"31.12.2075", "23:59:59", "29.02.2024", "-0,500"}};
    else if (locale == QLatin1String("fr_FR"))
        texts = {{"20/07/1969", "00:30:05,123", "20/07/1969 12:30:45,500", "1,234"},
                 {"31/12/2075", "23:59:59", "29/02/2024", "-0,500"}};
    else
        texts = {{"1969-07-20", "00:30:05.123", "1969-07-20 12:30:45.500", "1.234"},
                 {"2075-12-31", "23:59:59", "2024-02-29", "-0.500"}};
    if (!kind.TypedDates()) {
        // the texts as SQLite holds them
        texts[0] = QStringList{"1969-07-20", "00:30:05.123", "1969-07-20 12:30:45.500"} + texts[0].mid(3);
        texts[1] = QStringList{"2075-12-31", "23:59:59", "2024-02-29 00:00:00"} + texts[1].mid(3);
    }
    if (!kind.TimeFractions())
        texts[0][1].remove(8, 4);
    if (!kind.ExactDecimals())
        texts[1][3].chop(2);
    return texts;
}

QStringList RowTexts(const TDataSet &dataSet)
{
    QStringList texts;
    for (const QString &column : Columns)
        texts << dataSet.FieldByName(column)->DisplayText();
    return texts;
}

QVariantList RowValues(const TDataSet &dataSet)
{
    QVariantList values;
    for (const QString &column : Columns)
        values << dataSet.FieldByName(column)->AsVariant();
    return values;
}

// The grid's cell editor now open; nullptr when none is.
QLineEdit *OpenEditor(const TDBGridEh &grid)
{
    for (QLineEdit *editor : grid.findChildren<QLineEdit *>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// A text typed in the parameters dialog for a column of table p, and the
// rows that hold the value typed; %1 stands for the locale's decimal
// separator, %2 for its text of the date 5 March 2024.
struct TypedParameter
{
    QString Column;
    QString Typed;
    QList<int> Ids;
};

// Table p of a kind: values at their column's full precision beside
// neighbours that a double or a time of milliseconds does not tell apart,
// and the texts typed to find them.
struct ParameterTable
{
    QStringList Statements;
    QList<TypedParameter> Typed;
};

ParameterTable ParametersOf(const QString &kind)
{
    // a double's every digit, and the double next to it
    const QList<TypedParameter> doubles{{"r", "0%130000000000000004", {1}}, {"r", "0%13", {2}}};
    if (kind.contains(QLatin1String("MariaDB"))) {
        return {
            {"CREATE TABLE p (id INT PRIMARY KEY, n DECIMAL(38,10), r DOUBLE, t TIME(6), dt DATETIME(6))",
             "INSERT INTO p VALUES (1, 1234567890123456789012345678.1234567891, 0.1e0 + 0.2e0, '12:30:15.123456', "
             "'2024-03-05 12:30:15.123456'), (2, 1234567890123456789012345678.1234567892, 0.3, '12:30:15.123', "
             "'2024-03-05 12:30:15.123'), (3, 0, 0, '24:00:00', '2024-03-05 00:00:00'), "
             "(4, 0, 0, '00:00:00', '2024-03-06 00:00:00')"},
            doubles + QList<TypedParameter>{{"n", "1234567890123456789012345678%11234567891", {1}},
                                           {"t", "12:30:15.123456", {1}},
                                           {"t", "12:30:15%1123456", {1}},
                                           {"t", "24:00:00", {3}},
                                           {"dt", "2024-03-05 12:30:15.123456", {1}},
                                           {"dt", "2024-03-05T12:30:15.123456", {1}},
                                           {"dt", "%2 12:30:15%1123456", {1}},
                                           {"t", "12:30:15.123", {2}}}};
    }
    if (kind == QLatin1String("Firebird")) {
        return {{"CREATE TABLE p (id INTEGER NOT NULL PRIMARY KEY, n NUMERIC(18,4), r DOUBLE PRECISION, t TIME, dt TIMESTAMP)",
                 "INSERT INTO p VALUES (1, 12345678901234.5678, 0.1e0 + 0.2e0, '12:30:15.1234', '2024-03-05 12:30:15.1234')",
                 "INSERT INTO p VALUES (2, 12345678901234.5679, 0.3, '12:30:15.1230', '2024-03-05 12:30:15.1230')"},
                doubles + QList<TypedParameter>{{"n", "12345678901234%15678", {1}},
                                               {"t", "12:30:15.1234", {1}},
                                               {"t", "12:30:15%11234", {1}},
                                               {"t", "12:30:15.123", {2}},
                                               {"dt", "2024-03-05 12:30:15.1234", {1}},
                                               {"dt", "2024-03-05T12:30:15.1234", {1}},
                                               {"dt", "%2 12:30:15%11234", {1}}}};
    }
    // SQLite compares the texts it holds: each form finds the rows written in it
    return {{"CREATE TABLE p (id INTEGER PRIMARY KEY, n TEXT, r REAL, t TIME, dt DATETIME)",
             "INSERT INTO p VALUES (1, '1234567890123456789012345678.1234567891', 0.1 + 0.2, '12:30', "
             "'2024-03-05T12:30:15.250'), (2, '1234567890123456789012345678.1234567892', 0.3, '12:30:00', "
             "'2024-03-05 12:30:15.250'), (3, NULL, NULL, '24:00:00', '2024-03-05 12:30'), "
             "(4, NULL, NULL, '00:00:00', '2024-03-05 12:30:00'), "
             "(5, NULL, NULL, '12:30:15.123456', '2024-03-05 12:30:15.123456'), "
             "(6, NULL, NULL, '12:30:15.123', '2024-03-05 12:30:15.123')"},
            doubles + QList<TypedParameter>{{"n", "1234567890123456789012345678%11234567891", {1}},
                                           {"t", "12:30", {1}},
                                           {"t", "12:30:00", {2}},
                                           {"t", "24:00:00", {3}},
                                           {"t", "00:00:00", {4}},
                                           {"t", "12:30:15.123456", {5}},
                                           {"t", "12:30:15.123", {6}},
                                           {"dt", "2024-03-05T12:30:15.250", {1}},
                                           {"dt", "2024-03-05 12:30:15.250", {2}},
                                           {"dt", "2024-03-05 12:30", {3}},
                                           {"dt", "2024-03-05 12:30:00", {4}},
                                           {"dt", "2024-03-05 12:30:15.123456", {5}},
                                           {"dt", "%2 12:30:15%1123456", {5}}}};
}

// The ids of the rows of p whose column equals the parameter p.
QList<int> FoundIds(TConnection &connection, const QString &column, const TTarvelParams &params)
{
    std::unique_ptr<TDataSet> query(
        connection.CreateQuery(nullptr, QStringLiteral("SELECT id FROM p WHERE %1 = :p ORDER BY id").arg(column), params));
    query->Open();
    QList<int> ids;
    for (; !query->Eof(); query->Next())
        ids << query->FieldByName(QStringLiteral("id"))->AsInteger();
    return ids;
}

void AddKindsAndLocales()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("locale");
    for (const char *kind : {"MariaDB", "Firebird", "ODBC MariaDB", "ODBC SQLite", "SQLite"}) {
        for (const char *locale : {"C", "en_US", "de_DE", "fr_FR"})
            QTest::addRow("%s, %s", kind, locale) << QString::fromLatin1(kind) << QString::fromLatin1(locale);
    }
}

// The rows of the table w of wall-clock values (id, dt, t, v): each dt and t
// with the digits of a fraction of a second the kind keeps (six, or four),
// in the hour Berlin skips on 2024-03-31 and at the midnight Sao Paulo
// skipped on 2018-11-04, and at their ranges' ends. Written with the fewest
// digits that hold the fraction, as the program writes a text.
QList<QStringList> WallRows(int digits)
{
    const auto cut = [digits](const QString &iso) {
        const qsizetype point = iso.indexOf(QLatin1Char('.'));
        return point < 0 ? iso : iso.left(point + 1 + digits);
    };
    return {{cut("2024-03-31 02:30:00.123456"), cut("12:30:15.123456")},
            {"2018-11-04 00:00:00", "00:00:00.0001"},
            {"0001-01-01 00:00:00.0001", cut("23:59:59.999999")}};
}

// An ISO date-time or time as the grid shows it under C's or German
// settings: the date in the locale's order, the fraction after its decimal
// separator, a date-time at midnight as its date.
QString ShownWallText(const QString &iso, const QString &locale)
{
    QString text = iso;
    if (text.endsWith(QLatin1String(" 00:00:00")))
        text.chop(9);
    if (locale != QLatin1String("de_DE"))
        return text;
    const bool hasDate = text.size() >= 10 && text.at(4) == QLatin1Char('-');
    const QString date = hasDate ? text.mid(8, 2) + QLatin1Char('.') + text.mid(5, 2) + QLatin1Char('.') + text.left(4) : QString();
    const QString time = (hasDate ? text.mid(11) : text).replace(QLatin1Char('.'), QLatin1Char(','));
    return date.isEmpty() ? time : time.isEmpty() ? date : date + QLatin1Char(' ') + time;
}

void AddWallKinds(const QStringList &kinds, const QStringList &locales)
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("locale");
    for (const QString &kind : kinds) {
        for (const char *zone : {"UTC", "Europe/Berlin", "America/Sao_Paulo"}) {
            for (const QString &locale : locales)
                QTest::addRow("%s, %s, %s", qPrintable(kind), zone, qPrintable(locale)) << kind << QByteArray(zone) << locale;
        }
    }
}

} // namespace

class TestValueTexts : public QObject
{
    Q_OBJECT

    std::optional<TimeZoneScope> m_zone;   // the running test's

private slots:
    void initTestCase() { RegisterConnections(); }
    void cleanup()
    {
        FormatSettings() = TFormatSettings();
        m_zone.reset();
    }

    // The grid shows each value in the locale's form with four digits of
    // its year and the milliseconds it has; each text typed back unchanged
    // leaves the database holding what it held.
    void shownTextsTypedBackKeepTheStoredValues_data() { AddKindsAndLocales(); }
    void shownTextsTypedBackKeepTheStoredValues()
    {
        QFETCH(QString, kind);
        QFETCH(QString, locale);
        REQUIRE_KIND(kind);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        const auto target = MakeKind(kind);
        const QStringList stored{target->Stored(1), target->Stored(2)};
        const auto connection = target->Connect();
        connection->Open();
        std::unique_ptr<TDataSet> table(connection->CreateTable(nullptr, target->Table()));
        table->Open();
        const QList<QStringList> shown = ShownTexts(locale, *target);
        QList<QVariantList> values;
        for (int row = 0; row < 2; ++row, table->Next()) {
            QCOMPARE(RowTexts(*table), shown.at(row));
            values << RowValues(*table);
            table->Edit();
            for (const QString &column : Columns) {
                TField *field = table->FieldByName(column);
                field->SetText(field->Text());
            }
            table->Post();
        }
        QCOMPARE(target->Stored(1), stored.at(0));
        QCOMPARE(target->Stored(2), stored.at(1));
        table->Close();
        table->Open();
        for (int row = 0; row < 2; ++row, table->Next())
            QCOMPARE(RowValues(*table), values.at(row));
    }

    // A fraction of a second typed is that fraction (a text column keeps the
    // text typed); a decimal with the locale's separator is that decimal,
    // and one with a point where the locale writes a comma is refused with
    // the field's message, the stored value left as it was.
    void typedTexts_data() { AddKindsAndLocales(); }
    void typedTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, locale);
        REQUIRE_KIND(kind);
        const TFormatSettings settings = TFormatSettings::fromLocale(QLocale(locale));
        FormatSettings() = settings;
        const auto target = MakeKind(kind);
        const auto connection = target->Connect();
        connection->Open();
        std::unique_ptr<TDataSet> table(connection->CreateTable(nullptr, target->Table()));
        table->Open();
        const QString point(settings.DecimalSeparator);
        table->Edit();
        const QString fraction = target->TimeFractions() ? point + QStringLiteral("5") : QString();
        const QString time = QStringLiteral("12:30:45") + fraction;
        const QString dateTime = DateToStr(QDate(2024, 3, 5)) + QStringLiteral(" 08:00:00") + point + QStringLiteral("25");
        table->FieldByName(QStringLiteral("t"))->SetText(time);
        table->FieldByName(QStringLiteral("dt"))->SetText(dateTime);
        table->FieldByName(QStringLiteral("n"))->SetText(QStringLiteral("2") + point + QStringLiteral("5"));
        table->Post();
        const QStringList stored = target->Stored(1).split(QLatin1Char('|'));
        if (target->TypedDates()) {
            QVERIFY2(stored.value(1).startsWith(target->TimeFractions() ? QLatin1String("12:30:45.5") : QLatin1String("12:30:45")),
                     qPrintable(stored.join(u'|')));
            QVERIFY2(stored.value(2).endsWith(QLatin1String("08:00:00.25"))
                         || stored.value(2).contains(QLatin1String("08:00:00.250")),
                     qPrintable(stored.join(u'|')));
            QVERIFY2(stored.value(2).startsWith(QLatin1String("2024-03-05")), qPrintable(stored.join(u'|')));
        } else {
            QCOMPARE(stored.mid(1, 2), (QStringList{time, dateTime}));
        }
        QVERIFY2(stored.value(3).startsWith(QLatin1String("2.5")), qPrintable(stored.join(u'|')));

        if (settings.DecimalSeparator != QLatin1Char('.')) {
            const QString before = target->Stored(1);
            table->Edit();
            try {
                table->FieldByName(QStringLiteral("n"))->SetText(QStringLiteral("1.234"));
                QFAIL("1.234 was taken");
            } catch (const EConvertError &e) {
                QCOMPARE(e.message(), target->ExactDecimals() ? QStringLiteral("'1.234' is not a valid BCD value")
                                                              : QStringLiteral("'1.234' is not a valid floating point value"));
            }
            table->Post();
            QCOMPARE(target->Stored(1), before);
        }
    }

    // In a shown grid, part of a date changed in its editor keeps the rest
    // of it (the century too), and a time typed anew with a fraction of a
    // second is stored with it.
    void editingInTheGrid_data()
    {
        QTest::addColumn<QString>("locale");
        for (const char *locale : {"C", "en_US", "de_DE", "fr_FR"})
            QTest::newRow(locale) << QString::fromLatin1(locale);
    }
    void editingInTheGrid()
    {
        QFETCH(QString, locale);
        REQUIRE_MARIADB();
        const TFormatSettings settings = TFormatSettings::fromLocale(QLocale(locale));
        FormatSettings() = settings;
        MariaDBKind target(false);
        const auto connection = target.Connect();
        connection->Open();
        std::unique_ptr<TDataSet> table(connection->CreateTable(nullptr, target.Table()));
        table->Open();
        TDataSource source;
        source.SetDataSet(table.get());
        TDBGridEh grid(&source);
        grid.resize(900, 300);
        grid.show();
        grid.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&grid));

        grid.setFocus();
        grid.setCurrentIndex(grid.model()->index(0, 1));
        QTest::keyClick(&grid, Qt::Key_F2);
        QLineEdit *editor = OpenEditor(grid);
        QVERIFY(editor);
        const QString date = ShownTexts(locale, target).at(0).at(0);
        QCOMPARE(editor->text(), date);
        editor->setCursorPosition(int(date.indexOf(QLatin1String("20"))));
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, QStringLiteral("21"));
        QTest::keyClick(editor, Qt::Key_Return);

        grid.setCurrentIndex(grid.model()->index(0, 2));
        const QString time = TimeToStr(QTime(12, 30, 45, 500), settings);
        QTest::keyClicks(&grid, time.left(1));
        editor = OpenEditor(grid);
        QVERIFY(editor);
        QTest::keyClicks(editor, time.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(table->State(), dsBrowse);
        QCOMPARE(target.Stored(1).section(QLatin1Char('|'), 0, 1), QStringLiteral("1969-07-21|12:30:45.500"));
    }

    // A MySQL TIME beyond a day or negative, with milliseconds, is shown and
    // exported with the locale's decimal separator as a time of day is;
    // typed back it leaves the server's value, and one typed with the
    // locale's separator or a point is stored as that time.
    void timesBeyondADay_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("locale");
        for (const char *kind : {"MariaDB", "ODBC MariaDB"}) {
            for (const char *locale : {"C", "en_US", "de_DE", "fr_FR"})
                QTest::addRow("%s, %s", kind, locale) << QString::fromLatin1(kind) << QString::fromLatin1(locale);
        }
    }
    void timesBeyondADay()
    {
        QFETCH(QString, kind);
        QFETCH(QString, locale);
        REQUIRE_KIND(kind);
        const TFormatSettings settings = TFormatSettings::fromLocale(QLocale(locale));
        FormatSettings() = settings;
        const MariaDBKind target(kind.startsWith(QLatin1String("ODBC")));
        const MariaDBDatabase &database = target.Database();
        database.Exec(QStringLiteral("CREATE TABLE w (id INT PRIMARY KEY, t TIME(3))"));
        database.Exec(QStringLiteral("INSERT INTO w VALUES (1, '25:00:00.500'), (2, '-01:00:00.250'), (3, '-838:59:59')"));
        const QString select = QStringLiteral("SELECT CAST(t AS CHAR) FROM w ORDER BY id");
        const QStringList held = database.Rows(select);
        QCOMPARE(held, (QStringList{"25:00:00.500", "-01:00:00.250", "-838:59:59.000"}));
        QList<QStringList> shown{{"t"}};
        for (const QString &time : held)
            shown << QStringList{QString(time).replace(QLatin1Char('.'), settings.DecimalSeparator)};

        const auto connection = target.Connect();
        connection->Open();
        std::unique_ptr<TDataSet> table(connection->CreateTable(nullptr, QStringLiteral("w")));
        table->Open();
        TField *t = table->FieldByName(QStringLiteral("t"));
        for (int row = 1; row <= 3; ++row, table->Next()) {
            QCOMPARE(t->DisplayText(), shown.at(row).at(0));
            QCOMPARE(t->Text(), shown.at(row).at(0));
            QCOMPARE(t->AsString(), shown.at(row).at(0));
            table->Edit();
            t->SetText(t->Text());
            table->Post();
        }
        QCOMPARE(database.Rows(select), held);
        std::unique_ptr<TDataSet> query(connection->CreateQuery(nullptr, QStringLiteral("SELECT t FROM w ORDER BY id"), {}));
        query->Open();
        QCOMPARE(ExportedRows(*query, QStringLiteral("csv")), shown);

        table->First();
        table->Edit();
        t->SetText(QStringLiteral("100:00:00") + settings.DecimalSeparator + QStringLiteral("5"));
        table->Post();
        table->Next();
        table->Edit();
        t->SetText(QStringLiteral(" -02:30:00.25 "));
        table->Post();
        QCOMPARE(database.Rows(select).mid(0, 2), (QStringList{"100:00:00.500", "-02:30:00.250"}));
    }

    // A value typed in the parameters dialog as its column holds it finds
    // the rows that hold it, every digit of it, and no other; the next run
    // shows the text typed again (a date or time the locale's way as the
    // value's own text), and confirmed unchanged it is the same value and
    // finds the same rows.
    void typedParametersFindTheRowsHoldingThem_data() { AddKindsAndLocales(); }
    void typedParametersFindTheRowsHoldingThem()
    {
        QFETCH(QString, kind);
        QFETCH(QString, locale);
        REQUIRE_KIND(kind);
        const TFormatSettings settings = TFormatSettings::fromLocale(QLocale(locale));
        FormatSettings() = settings;
        const auto target = MakeKind(kind);
        const ParameterTable table = ParametersOf(kind);
        for (const QString &statement : table.Statements)
            target->Exec(statement);
        const auto connection = target->Connect();
        connection->Open();
        QStringList faults;
        for (const TypedParameter &parameter : table.Typed) {
            const QString typed = QString(parameter.Typed)
                                      .replace(QStringLiteral("%1"), settings.DecimalSeparator)
                                      .replace(QStringLiteral("%2"), DateToStr(QDate(2024, 3, 5)));
            const QString what = parameter.Column + QStringLiteral(" = ") + typed;
            TTarvelParams last;
            QStringList shown;
            QVariantList values;
            for (int run = 0; run < 2; ++run) {
                TTarvelParams params{{QStringLiteral("p"), QVariant()}};
                ScopedModalHook hook([&](QDialog &dialog) {
                    auto &form = static_cast<TParametersForm &>(dialog);
                    form.show();
                    shown << form.eValue->text();
                    if (run == 0)
                        form.eValue->setText(typed);
                    QTest::mouseClick(form.btnOk, Qt::LeftButton);
                    return form.result();
                });
                EditParams(params, last);
                values << params.at(0).Value;
                const QList<int> ids = FoundIds(*connection, parameter.Column, params);
                if (ids != parameter.Ids)
                    faults << QStringLiteral("%1: run %2 found %3 rows, the first %4").arg(what).arg(run + 1).arg(ids.size()).arg(ids.value(0));
                RememberParams(params, last);
            }
            const bool exact = values.at(0).typeId() == values.at(1).typeId() && values.at(0) == values.at(1);
            const bool local = parameter.Typed.contains(QLatin1Char('%'));
            const bool clock = IsWallTime(values.at(0)) || IsWallDateTime(values.at(0));
            if (!exact || (shown.value(1) != typed && !(local && clock)))
                faults << QStringLiteral("%1: shown the next run as %2").arg(what, shown.value(1));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Every export writes the texts the grid shows (a spreadsheet the
    // decimals as numbers), and each value given as a parameter in the
    // dialog's text finds its row.
    void exportsAndParameters_data() { AddKindsAndLocales(); }
    void exportsAndParameters()
    {
        QFETCH(QString, kind);
        QFETCH(QString, locale);
        REQUIRE_KIND(kind);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        const auto target = MakeKind(kind);
        const auto connection = target->Connect();
        connection->Open();
        std::unique_ptr<TDataSet> query(
            connection->CreateQuery(nullptr, QStringLiteral("SELECT d, t, dt, n FROM v ORDER BY id"), {}));
        query->Open();
        const QList<QStringList> shown = ShownTexts(locale, *target);
        for (const QString &format : {QStringLiteral("csv"), QStringLiteral("txt")})
            QCOMPARE(ExportedRows(*query, format).mid(1), shown);
        const QList<QStringList> xml = ExportedRows(*query, QStringLiteral("xml"));
        QCOMPARE(xml.size(), 2);
        const QList<QStringList> xls = ExportedRows(*query, QStringLiteral("xls"));
        QCOMPARE(xls.size(), 3);
        for (int row = 0; row < 2; ++row) {
            for (int c = 0; c < 3; ++c) {
                QCOMPARE(xml.at(row).at(c).section(QLatin1Char('='), 1), shown.at(row).at(c));
                QCOMPARE(xls.at(row + 1).at(c), QStringLiteral("s:") + shown.at(row).at(c));
            }
        }
        QCOMPARE(xls.at(1).at(3), QStringLiteral("n:1.234"));

        query->First();
        for (const QString &column : {QStringLiteral("d"), QStringLiteral("t"), QStringLiteral("dt")}) {
            const QVariant value = query->FieldByName(column)->AsVariant();
            const QVariant typed = TypeParamValue(ParamValueText(value));
            if (target->TypedDates())
                QCOMPARE(query->FieldByName(column)->ToNative(typed), value);
            std::unique_ptr<TDataSet> found(connection->CreateQuery(
                nullptr, QStringLiteral("SELECT id FROM v WHERE %1 = :p").arg(column), {{QStringLiteral("p"), typed}}));
            found->Open();
            QVERIFY2(!found->Eof(), qPrintable(column));
            QCOMPARE(found->FieldByName(QStringLiteral("id"))->AsInteger(), 1);
        }
    }

    // Dates and times with every digit their columns keep (MariaDB's
    // microseconds, Firebird's ten-thousandths, SQLite's texts), in the hours
    // time zones skip, under each of those zones: shown with their digits,
    // typed back as they are, kept when another cell of the row is posted and
    // the row read back, read again, found as parameters and exported as
    // shown; one typed anew in the skipped hour is stored with its digits.
    void wallClockValues_data()
    {
        AddWallKinds({"MariaDB", "Firebird", "ODBC MariaDB", "ODBC SQLite", "SQLite"}, {"C", "de_DE"});
    }
    void wallClockValues()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, zone);
        QFETCH(QString, locale);
        REQUIRE_KIND(kind);
        m_zone.emplace(zone);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        const auto target = MakeKind(kind);
        const QList<QStringList> rows = WallRows(target->Digits());
        target->Exec(QStringLiteral("CREATE TABLE w (id INTEGER NOT NULL PRIMARY KEY, dt %1, t %2, v INTEGER)")
                         .arg(target->DateTimeType(), target->TimeType()));
        for (int r = 0; r < rows.size(); ++r)
            target->Exec(QStringLiteral("INSERT INTO w VALUES (%1, '%2', '%3', %1)").arg(r + 1).arg(rows[r][0], rows[r][1]));
        const QString held = QStringLiteral("SELECT %1, %2 FROM w WHERE id = %3").arg(target->AsText("dt"), target->AsText("t"));
        QStringList stored;
        QList<QStringList> shown;
        for (int r = 0; r < rows.size(); ++r) {
            stored << target->Row(held.arg(r + 1));
            shown << (target->TypedDates() ? QStringList{ShownWallText(rows[r][0], locale), ShownWallText(rows[r][1], locale)}
                                           : rows[r]);
        }

        const auto connection = target->Connect();
        connection->Open();
        std::unique_ptr<TDataSet> table(connection->CreateTable(nullptr, kind == QLatin1String("Firebird") ? "W" : "w"));
        table->Open();
        TField *dt = table->FieldByName(QStringLiteral("dt"));
        TField *t = table->FieldByName(QStringLiteral("t"));
        QList<QVariantList> values;
        for (int r = 0; r < rows.size(); ++r, table->Next()) {
            QCOMPARE((QStringList{dt->DisplayText(), t->DisplayText()}), shown.at(r));
            QCOMPARE((QStringList{dt->Text(), t->Text()}), shown.at(r));
            values << QVariantList{dt->AsVariant(), t->AsVariant()};
            table->Edit();
            dt->SetText(dt->Text());
            t->SetText(t->Text());
            table->Post();
            QCOMPARE(target->Row(held.arg(r + 1)), stored.at(r));
            table->Edit();
            table->FieldByName(QStringLiteral("v"))->SetAsInteger(r + 10);
            table->Post();
            QCOMPARE((QVariantList{dt->AsVariant(), t->AsVariant()}), values.at(r));
            QCOMPARE(target->Row(held.arg(r + 1)), stored.at(r));
        }
        table->Close();
        table->Open();
        dt = table->FieldByName(QStringLiteral("dt"));
        t = table->FieldByName(QStringLiteral("t"));
        for (int r = 0; r < rows.size(); ++r, table->Next())
            QCOMPARE((QVariantList{dt->AsVariant(), t->AsVariant()}), values.at(r));

        for (int r = 0; r < rows.size(); ++r) {
            std::unique_ptr<TDataSet> found(connection->CreateQuery(
                nullptr, QStringLiteral("SELECT id FROM w WHERE dt = :p AND t = :q"),
                {{QStringLiteral("p"), values.at(r).at(0)}, {QStringLiteral("q"), values.at(r).at(1)}}));
            found->Open();
            QVERIFY2(!found->Eof(), qPrintable(rows.at(r).join(u' ')));
            QCOMPARE(found->FieldByName(QStringLiteral("id"))->AsInteger(), r + 1);
            found->Next();
            QVERIFY(found->Eof());
        }

        std::unique_ptr<TDataSet> query(connection->CreateQuery(nullptr, QStringLiteral("SELECT dt, t FROM w ORDER BY id"), {}));
        query->Open();
        QCOMPARE(ExportedRows(*query, QStringLiteral("csv")).mid(1), shown);
        const QList<QStringList> xml = ExportedRows(*query, QStringLiteral("xml"));
        QCOMPARE(xml.size(), rows.size());
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE((QStringList{xml[r][0].section(u'=', 1), xml[r][1].section(u'=', 1)}), shown.at(r));

        // a value typed anew in the hour Berlin skips, with every digit
        const QString anew = QString(rows.at(0).at(0)).replace(QStringLiteral("02:30:00"), QStringLiteral("02:45:59"));
        const QString typed = target->TypedDates() ? ShownWallText(anew, locale) : anew;
        table->First();
        table->Edit();
        dt->SetText(typed);
        table->Post();
        QCOMPARE(target->Row(held.arg(1)).section(u'|', 0, 0),
                 QString(stored.at(0)).section(u'|', 0, 0).replace(QStringLiteral("02:30:00"), QStringLiteral("02:45:59")));
    }

    // MySQL's zero dates and dates with a zero part are what the server holds
    // on every way: shown as the server writes them (a fraction after the
    // locale's decimal separator), kept when another cell of the row is
    // posted and the row read back, typed back, typed anew, and shown by a
    // query with a parameter; a row holding one can be edited again and
    // again, in a table with a key and in one without (written by all its values).
    void zeroDates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QString>("locale");
        for (const char *locale : {"C", "de_DE"}) {
            QTest::addRow("MariaDB, keyed, %s", locale) << "MariaDB" << true << QString::fromLatin1(locale);
            QTest::addRow("MariaDB, no key, %s", locale) << "MariaDB" << false << QString::fromLatin1(locale);
            QTest::addRow("ODBC MariaDB, keyed, %s", locale) << "ODBC MariaDB" << true << QString::fromLatin1(locale);
        }
    }
    void zeroDates()
    {
        QFETCH(QString, kind);
        QFETCH(bool, keyed);
        QFETCH(QString, locale);
        REQUIRE_KIND(kind);
        const TFormatSettings settings = TFormatSettings::fromLocale(QLocale(locale));
        FormatSettings() = settings;
        const MariaDBKind target(kind.startsWith(QLatin1String("ODBC")));
        const MariaDBDatabase &database = target.Database();
        database.Exec(QStringLiteral("CREATE TABLE z (id INT NOT NULL%1, dt0 DATETIME, d0 DATE, dt6 DATETIME(6), t6 TIME(6), v INT)")
                          .arg(keyed ? QStringLiteral(" PRIMARY KEY") : QString()));
        database.Exec(QStringLiteral("INSERT INTO z VALUES (1, '0000-00-00 00:00:00', '0000-00-00', '2024-03-05 12:30:15.123456', "
                                     "'12:30:15.123456', 1), (2, '2024-00-15 00:00:00', '2024-03-00', '0000-00-00 00:00:00', "
                                     "'-01:00:00.5', 2)"));
        const QString select = QStringLiteral("SELECT CAST(dt0 AS CHAR), CAST(d0 AS CHAR), CAST(dt6 AS CHAR), CAST(t6 AS CHAR), v "
                                              "FROM z ORDER BY id");
        const QStringList held = database.Rows(select);
        QCOMPARE(held, (QStringList{"0000-00-00 00:00:00|0000-00-00|2024-03-05 12:30:15.123456|12:30:15.123456|1",
                                    "2024-00-15 00:00:00|2024-03-00|0000-00-00 00:00:00.000000|-01:00:00.500000|2"}));
        const QString point(settings.DecimalSeparator);
        const QList<QStringList> shown{
            {"0000-00-00 00:00:00", "0000-00-00", ShownWallText("2024-03-05 12:30:15.123456", locale),
             ShownWallText("12:30:15.123456", locale)},
            {"2024-00-15 00:00:00", "2024-03-00", "0000-00-00 00:00:00" + point + "000000", "-01:00:00" + point + "500000"}};
        const QStringList columns{"dt0", "d0", "dt6", "t6"};
        const auto texts = [&](const TDataSet &dataSet) {
            QStringList row;
            for (const QString &column : columns)
                row << dataSet.FieldByName(column)->DisplayText();
            return row;
        };

        const auto connection = target.Connect();
        connection->Open();
        std::unique_ptr<TDataSet> table(connection->CreateTable(nullptr, QStringLiteral("z")));
        table->Open();
        TField *v = table->FieldByName(QStringLiteral("v"));
        for (int r = 0; r < 2; ++r, table->Next()) {
            QCOMPARE(texts(*table), shown.at(r));
            for (int edit = 1; edit <= 2; ++edit) {
                table->Edit();
                v->SetAsInteger(v->AsInteger() + 10);
                table->Post();
                QCOMPARE(texts(*table), shown.at(r));
            }
            table->Edit();
            for (const QString &column : columns)
                table->FieldByName(column)->SetText(table->FieldByName(column)->Text());
            table->Post();
            QCOMPARE(texts(*table), shown.at(r));
        }
        QStringList edited = held;
        for (QString &row : edited)
            row = row.section(u'|', 0, 3) + QLatin1Char('|') + QString::number(row.section(u'|', 4).toInt() + 20);
        QCOMPARE(database.Rows(select), edited);

        std::unique_ptr<TDataSet> query(connection->CreateQuery(
            nullptr, QStringLiteral("SELECT dt0, d0, dt6, t6 FROM z WHERE v = :v"), {{QStringLiteral("v"), 21}}));
        query->Open();
        QCOMPARE(texts(*query), shown.at(0));

        table->Last();
        table->Edit();
        table->FieldByName(QStringLiteral("d0"))->SetText(QStringLiteral("0000-00-00"));
        table->FieldByName(QStringLiteral("dt0"))->SetText(QStringLiteral("0000-01-00 12:00:00"));
        table->Post();
        QCOMPARE(database.Rows(select).at(1).section(u'|', 0, 1), QStringLiteral("0000-01-00 12:00:00|0000-00-00"));
    }

    // A shown grid's columns of dates and times are as wide as the digits
    // of a fraction their columns keep: every digit of a value is seen.
    void gridColumnsHoldEveryDigit_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"MariaDB", "Firebird", "ODBC MariaDB"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void gridColumnsHoldEveryDigit()
    {
        QFETCH(QString, kind);
        REQUIRE_KIND(kind);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(QStringLiteral("en_US")));
        const auto target = MakeKind(kind);
        target->Exec(QStringLiteral("CREATE TABLE w (id INTEGER NOT NULL PRIMARY KEY, dt %1, t %2)")
                         .arg(target->DateTimeType(), target->TimeType()));
        target->Exec(QStringLiteral("INSERT INTO w VALUES (1, '2024-09-27 23:58:58.888888', '23:58:58.888888')")
                         .replace(QStringLiteral("888888"), target->Digits() == 4 ? QStringLiteral("8888") : QStringLiteral("888888")));
        const auto connection = target->Connect();
        connection->Open();
        std::unique_ptr<TDataSet> table(connection->CreateTable(nullptr, kind == QLatin1String("Firebird") ? "W" : "w"));
        TDataSource source;
        source.SetDataSet(table.get());
        TDBGridEh grid(&source);
        grid.resize(900, 300);
        grid.show();
        table->Open();
        for (const int column : {1, 2}) {
            const QString shown = table->Fields().Fields(column)->DisplayText();
            QVERIFY2(shown.contains(target->Digits() == 4 ? QLatin1String(".8888") : QLatin1String(".888888")), qPrintable(shown));
            QVERIFY2(grid.columnWidth(column) > grid.fontMetrics().horizontalAdvance(shown), qPrintable(shown));
        }
    }

    // Through ODBC a time's fraction of a second is kept in a grid's post
    // and found as a parameter, as IMPORT keeps it: a time edited keeps its
    // milliseconds, one typed with a fraction is stored with it, and a
    // parameter with milliseconds finds its row and not the whole second's.
    void odbcFractions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("locale");
        for (const char *kind : {"ODBC MariaDB", "ODBC SQLite"}) {
            for (const char *locale : {"C", "de_DE"})
                QTest::addRow("%s, %s", kind, locale) << QString::fromLatin1(kind) << QString::fromLatin1(locale);
        }
    }
    void odbcFractions()
    {
        QFETCH(QString, kind);
        QFETCH(QString, locale);
        REQUIRE_KIND(kind);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        const auto target = MakeKind(kind);
        const bool sqlite = kind.contains(QLatin1String("SQLite"));
        target->Exec(QStringLiteral("CREATE TABLE f (id INTEGER NOT NULL PRIMARY KEY, t %1)")
                         .arg(sqlite ? QStringLiteral("TIME") : QStringLiteral("TIME(3)")));
        target->Exec(QStringLiteral("INSERT INTO f VALUES (1, '12:30:15.123'), (2, '12:30:15')"));
        const auto connection = target->Connect();
        connection->Open();

        std::unique_ptr<TDataSet> found(connection->CreateQuery(
            nullptr, QStringLiteral("SELECT id FROM f WHERE t = :p"),
            {{QStringLiteral("p"), QVariant::fromValue(TWallTime(12, 30, 15, 123000))}}));
        found->Open();
        QVERIFY(!found->Eof());
        QCOMPARE(found->FieldByName(QStringLiteral("id"))->AsInteger(), 1);
        found->Next();
        QVERIFY(found->Eof());

        std::unique_ptr<TDataSet> table(connection->CreateTable(nullptr, QStringLiteral("f")));
        table->Open();
        TField *t = table->FieldByName(QStringLiteral("t"));
        QCOMPARE(t->Text(), ShownWallText(QStringLiteral("12:30:15.123"), locale));
        table->Edit();
        t->SetText(QString(t->Text()).replace(0, 2, QStringLiteral("13")));
        table->Post();
        table->Next();
        table->Edit();
        t->SetText(ShownWallText(QStringLiteral("20:17:40.5"), locale));
        table->Post();
        const QString held = QStringLiteral("SELECT %1 FROM f WHERE id = %2").arg(target->AsText(QStringLiteral("t")));
        QCOMPARE(target->Row(held.arg(1)), QStringLiteral("13:30:15.123"));
        QCOMPARE(target->Row(held.arg(2)), QStringLiteral("20:17:40.500"));
    }

    // Every integer a column holds is shown with all its digits and, typed
    // back, leaves it as it was: MariaDB's BIGINT UNSIGNED beyond the signed
    // range (through its kind and through ODBC), and SQLite's 64-bit
    // integers in its INTEGER and SMALLINT columns (through ODBC as through
    // the kind). An integer typed anew is stored with every digit; one
    // beyond the column's range is refused with every digit of it and of the
    // range, the stored value kept.
    void integersTypedBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("beyond");
        QTest::addColumn<QString>("range");
        const QString unsignedRange = QStringLiteral("0 to 18446744073709551615");
        const QString signedRange = QStringLiteral("-9223372036854775808 to 9223372036854775807");
        for (const char *kind : {"MariaDB", "ODBC MariaDB"}) {
            QTest::addRow("%s, BIGINT UNSIGNED", kind)
                << QString::fromLatin1(kind) << "BIGINT UNSIGNED"
                << QStringList{"18446744073709551615", "9223372036854775808", "0"} << "18446744073709551614"
                << "18446744073709551616" << unsignedRange;
            QTest::addRow("%s, BIGINT UNSIGNED below zero", kind)
                << QString::fromLatin1(kind) << "BIGINT UNSIGNED" << QStringList{"1"} << "9223372036854775807" << "-1"
                << unsignedRange;
            QTest::addRow("%s, BIGINT", kind) << QString::fromLatin1(kind) << "BIGINT"
                                              << QStringList{"-9223372036854775808", "9223372036854775807"}
                                              << "-9007199254740993" << "9223372036854775808" << signedRange;
        }
        for (const char *kind : {"ODBC SQLite", "SQLite"}) {
            QTest::addRow("%s, INTEGER", kind) << QString::fromLatin1(kind) << "INTEGER"
                                               << QStringList{"9007199254740993", "-9223372036854775808"} << "5000000000"
                                               << "9223372036854775808" << signedRange;
            QTest::addRow("%s, SMALLINT", kind) << QString::fromLatin1(kind) << "SMALLINT" << QStringList{"70000"}
                                                << "-5000000000" << "99999999999999999999" << signedRange;
        }
    }
    void integersTypedBack()
    {
        QFETCH(QString, kind);
        QFETCH(QString, type);
        QFETCH(QStringList, held);
        QFETCH(QString, typed);
        QFETCH(QString, beyond);
        QFETCH(QString, range);
        REQUIRE_KIND(kind);
        const auto target = MakeKind(kind);
        target->Exec(QStringLiteral("CREATE TABLE w (id INTEGER NOT NULL PRIMARY KEY, x %1)").arg(type));
        for (int i = 0; i < held.size(); ++i)
            target->Exec(QStringLiteral("INSERT INTO w VALUES (%1, %2)").arg(i + 1).arg(held.at(i)));
        const QString select = QStringLiteral("SELECT CAST(x AS CHAR(30)) FROM w ORDER BY id");
        QCOMPARE(target->Rows(select), held);

        const auto connection = target->Connect();
        connection->Open();
        std::unique_ptr<TDataSet> table(connection->CreateTable(nullptr, QStringLiteral("w")));
        table->Open();
        TField *x = table->FieldByName(QStringLiteral("x"));
        for (const QString &value : held) {
            QCOMPARE(x->DisplayText(), value);
            QCOMPARE(x->Text(), value);
            table->Edit();
            x->SetText(x->Text());
            table->Post();
            table->Next();
        }
        QCOMPARE(target->Rows(select), held);

        table->First();
        table->Edit();
        x->SetText(typed);
        table->Post();
        QCOMPARE(target->Rows(select).value(0), typed);

        table->Edit();
        try {
            x->SetText(beyond);
            QFAIL("the value beyond the range was taken");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), QStringLiteral("%1 is not a valid value for field 'x'. The allowed range is %2").arg(beyond, range));
        }
        table->Cancel();
        QCOMPARE(target->Rows(select).value(0), typed);
    }
};

QTEST_MAIN(TestValueTexts)
#include "tst_valuetexts.moc"
