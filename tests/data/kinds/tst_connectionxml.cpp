/*
 * Tests the XML connection by reading XML files through SQL statements, table tabs, exports and
 * parameters, and comparing the result with expected rows and with what xmllint reports for the
 * same file. Each test builds a Folder, which is a temporary directory with a TConnectionXML over
 * it. For each file it adds one table with its root, record node, fields and settings, then
 * queries it by the file's base name. Data-driven rows describe fields and settings as short
 * strings, which addFields and applySettings turn into table calls. FormatSettings is global, so
 * init resets it before every test function; tests that need a locale set it themselves.
 */
#include "app/rezovuzifile.h"
#include "app/statements.h"
#include "data/kinds/xml/connectionxml.h"
#include "foundation/dfmutils.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"
#include "support/errormessage.h"
#include "support/exportreadback.h"
#include "support/savedfiles.h"
#include "support/xmllint.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <numeric>

namespace {

// Settings of a table in a test row: "key=value" pairs separated by "|".
void applySettings(TXmlTable &table, const QString &settings)
{
    // SkipEmptyParts makes an empty settings string apply nothing, so a row with "" leaves the
    // table's defaults in place.
    for (const QString &pair : settings.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Takes the text before the first "=". A pair with no "=" becomes a key with an empty
        // value.
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first "=", so a value may itself contain "=". For example,
        // "decimal=," gives the value ",".
        const QString value = pair.section(QLatin1Char('='), 1);
        // Only the first character of a separator value is used. "attributes" and "expand" are
        // switched on by their key alone, and any value after them is ignored.
        if (key == QLatin1String("thousands"))
            table.SetThousandSeparator(value.at(0));
        else if (key == QLatin1String("decimal"))
            table.SetDecimalSeparator(value.at(0));
        else if (key == QLatin1String("true"))
            table.SetBoolTrue(value);
        else if (key == QLatin1String("false"))
            table.SetBoolFalse(value);
        else if (key == QLatin1String("date"))
            table.SetDateFormat(value);
        else if (key == QLatin1String("attributes"))
            table.SetAttributesAsFields(true);
        else if (key == QLatin1String("expand"))
            table.SetExpandNodeAsFields(true);
        else
            QTest::qFail(qPrintable(QStringLiteral("unknown setting ") + key), __FILE__, __LINE__);
    }
}

// Fields of a test row: "name:type:size" separated by ",", the type an
// index of TTxtDataType.
void addFields(TXmlTable &table, const QString &fields)
{
    // Each field needs all three parts. For example, "id:1:5" adds field id with type index 1 and
    // size 5.
    for (const QString &field : fields.split(QLatin1Char(','))) {
        const QStringList parts = field.split(QLatin1Char(':'));
        table.Fields().Add(parts.at(0), TTxtDataType(parts.at(1).toInt()), quint16(parts.at(2).toInt()));
    }
}

// Walks the data set from First to Eof and writes each row as its field values joined by "|". A
// null field is written as "null", so "null|" means a null first field and an empty second one.
// The cursor is left at Eof.
QStringList rowsOf(TDataSet &dataSet)
{
    QStringList rows;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QStringList values;
        for (const TField *field : dataSet.Fields())
            values << (field->IsNull() ? QStringLiteral("null") : field->AsVariant().toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// A folder of XML files and a connection over it.
struct Folder
{
    // The trailing "/" lets the connection join the folder path with a table's bare file name.
    Folder() { connection.SetDatabase(dir.path() + QLatin1Char('/')); }

    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes the file before registering the table, so it exists on disk when a statement reads
    // it. Returns the table so the caller can apply more settings. Tests query the table by the
    // file's base name, so "t.xml" is queried as t.
    TXmlTable &add(const QString &fileName, const QByteArray &xml, const QString &root, const QString &record,
                   const QString &fields)
    {
        WriteFile(path(fileName), xml);
        TXmlTable &table = *connection.Tables().Add();
        table.SetFileName(fileName);
        table.SetRoot(root);
        table.SetRecordNode(record);
        addFields(table, fields);
        return table;
    }
    QStringList rows(const QString &sql)
    {
        // The unique_ptr frees the query even when Open throws. Tests catch that exception through
        // ErrorOf and check its message.
        std::unique_ptr<TDataSet> query(connection.CreateQuery(nullptr, sql, {}));
        query->Open();
        return rowsOf(*query);
    }

    // Declared before connection, so the directory exists when the constructor reads dir.path().
    // It is also destroyed only after the connection.
    QTemporaryDir dir;
    TConnectionXML connection;
};

// Besides its records, this shared file holds a comment node and a record spelled "Order". Tests
// expect both to count: the comment as a row with a null id and an empty name, and "Order" as an
// ordinary record. That gives four rows.
const QByteArray Orders = "<?xml version=\"1.0\"?>\n"
                          "<orders>\n"
                          "  <!-- exported -->\n"
                          "  <order><id>1</id><name>Ann</name></order>\n"
                          "  <order><id>2</id><name>Bob</name></order>\n"
                          "  <Order><id>3</id><name>Cid</name></Order>\n"
                          "</orders>\n";

} // namespace

class TestConnectionXML : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before every test function, so the XML kind is registered before any Folder
    // creates a connection.
    void initTestCase() { RegisterConnections(); }

    // Qt calls this before each test function. A locale set by the previous test therefore cannot
    // leak into the next one.
    void init()
    {
        // numbers as the C locale writes them: "." for decimals, "," for thousands
        FormatSettings() = TFormatSettings();
    }

    // Every row through SQL; the row count as xmllint counts the nodes
    // under the root (or the records at the top).
    void rows_data()
    {
        // The xml, root, record and fields columns feed Folder::add, and settings feeds
        // applySettings. countXPath is an xmllint expression whose result must equal the number of
        // expected rows.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("countXPath");
        QTest::addColumn<QStringList>("rows");
        // Two fields: id with type index 1 and size 5, and name with type index 0 and size 10.
        const QString stringsAndNumbers = QStringLiteral("id:1:5,name:0:10");
        // The count counts every non-text node under the root: the comment and all three records,
        // so 4. The comment gives the row "null|", and "Order" in capitals is read like the
        // others.
        QTest::newRow("a comment and three records, one named in capitals")
            << Orders << "/orders" << "/orders/order" << stringsAndNumbers << ""
            << "count(/orders/node()[not(self::text())])"
            << QStringList{"null|", "1|Ann", "2|Bob", "3|Cid"};
        // The root and record paths and the field names all differ in letter case from the file,
        // yet they match. The unlisted element extra adds no column.
        QTest::newRow("paths and field names in other letter cases")
            << QByteArray("<Shop><Orders><ORDER><ID>4</ID><Name>Dee</Name><extra>x</extra></ORDER></Orders></Shop>")
            << "/shop/ORDERS" << "/shop/ORDERS/order" << stringsAndNumbers << "" << "count(/Shop/Orders/*)"
            << QStringList{"4|Dee"};
        // Four rows are expected. The non-blank loose text is a row, and so is <other/>, and both
        // have a null id. The whitespace between elements is not a row, which the count's
        // normalize-space() filter mirrors.
        QTest::newRow("text among the records is a row, blanks are not")
            << QByteArray("<r>\n  <p><id>1</id></p>\n  loose text\n  <other/>\n  <p><id>2</id></p>\n</r>") << "/r"
            << "/r/p" << "id:1:5" << "" << "count(/r/*|/r/text()[normalize-space()])"
            << QStringList{"1", "null", "null", "2"};
        QTest::newRow("records at the top") << QByteArray("<!-- top --><order><id>7</id><name>Gus</name></order>")
                                            << "" << "/order" << stringsAndNumbers << "" << "count(/*)"
                                            << QStringList{"7|Gus"};
        const QByteArray attributes = "<r><p id=\"1\" name=\"Ann\"><city code=\"OS\">Oslo</city></p></r>";
        const QString attributeFields = QStringLiteral("id:1:5,name:0:10,code:0:5,city:0:10");
        // With attributes as fields, id and name come from the record's attributes and code from
        // the attribute of the child city. city takes that element's text, giving "1|Ann|OS|Oslo".
        QTest::newRow("attributes as fields") << attributes << "/r" << "/r/p" << attributeFields << "attributes"
                                              << "count(/r/p)" << QStringList{"1|Ann|OS|Oslo"};
        // With the same file but attributes off, id is null, name and code are empty strings, and
        // only city's text is read.
        QTest::newRow("attributes not fields") << attributes << "/r" << "/r/p" << attributeFields << ""
                                               << "count(/r/p)" << QStringList{"null|||Oslo"};
        const QByteArray nested = "<r><p><n>Ann</n><addr><street>Main</street><geo><city>Oslo</city></geo></addr>"
                                  "</p></r>";
        const QString nestedFields = QStringLiteral("n:0:5,street:0:10,city:0:10");
        // With expanding on, text of elements nested at any depth fills fields of the same name.
        // Here street sits two levels down and city three.
        QTest::newRow("nested elements expanded") << nested << "/r" << "/r/p" << nestedFields << "expand"
                                                  << "count(/r/p)" << QStringList{"Ann|Main|Oslo"};
        // Without expanding, only direct children of the record are read, so street and city stay
        // empty.
        QTest::newRow("nested elements not expanded") << nested << "/r" << "/r/p" << nestedFields << ""
                                                      << "count(/r/p)" << QStringList{"Ann||"};
        // The last value read for a name wins. In the first record, the attribute n is overwritten
        // by both elements, so "second" is kept. In the second record, q's attribute n comes after
        // the element n, so "late" replaces "one".
        QTest::newRow("a value given twice: the later wins")
            << QByteArray("<r><p n=\"attribute\"><n>first</n><n>second</n></p><p><n>one</n><q n=\"late\"/></p></r>")
            << "/r" << "/r/p" << "n:0:10" << "attributes" << "count(/r/p)" << QStringList{"second", "late"};
        // Both separators are pinned here, so "1.234,5" is read with "." grouping and "," as the
        // decimal separator, giving 1234.5.
        QTest::newRow("pinned separators") << QByteArray("<r><p><v>1.234,5</v></p><p><v>-0,25</v></p></r>") << "/r"
                                           << "/r/p" << "v:2:12" << "thousands=.|decimal=," << "count(/r/p)"
                                           << QStringList{"1234.5", "-0.25"};
        // The field of type index 2 keeps all fifteen significant digits. The field of type index
        // 6 shows 0.00001 as "0".
        QTest::newRow("every digit kept") << QByteArray("<r><p><v>3.14159265358979</v><c>0.00001</c></p></r>")
                                          << "/r" << "/r/p" << "v:2:20,c:6:20" << "" << "count(/r/p)"
                                          << QStringList{"3.14159265358979|0"};
        // The texts are matched without regard to case, so "YES" is true and "No" is false. "true"
        // is also read as true even though the true text is set to "yes".
        QTest::newRow("Boolean texts")
            << QByteArray("<r><p><b>yes</b></p><p><b>No</b></p><p><b>YES</b></p><p><b>true</b></p></r>") << "/r"
            << "/r/p" << "b:4:5" << "true=yes|false=no" << "count(/r/p)"
            << QStringList{"true", "false", "true", "true"};
        // The mask reads 31.12.2020 as that date. A value of only blanks gives a null.
        QTest::newRow("dates by mask") << QByteArray("<r><p><d>31.12.2020</d></p><p><d> </d></p></r>") << "/r"
                                       << "/r/p" << "d:3:10" << "date=dd.mm.yyyy" << "count(/r/p)"
                                       << QStringList{"2020-12-31", "null"};
        // The CDATA section is read as raw text. &amp; and the hexadecimal character reference are
        // decoded, so the expected text holds "&" and the code point itself.
        QTest::newRow("CDATA, entities and character references")
            << QByteArray("<r><p><s><![CDATA[a<b]]></s><t>x &amp; &#x263A;</t></p></r>") << "/r" << "/r/p"
            << "s:0:10,t:0:10" << "" << "count(/r/p)" << QStringList{"a<b|x & \u263A"};
    }
    void rows()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, root);
        QFETCH(QString, record);
        QFETCH(QString, fields);
        QFETCH(QString, settings);
        QFETCH(QString, countXPath);
        QFETCH(QStringList, rows);
        Folder f;
        // The settings are applied to the table that add returns, before any statement reads the
        // file.
        applySettings(f.add(QStringLiteral("t.xml"), xml, root, record, fields), settings);
        // Checks the expected row count against an independent parser before the connection's own
        // rows are compared.
        QCOMPARE(XmlLintXPath(f.path(QStringLiteral("t.xml")), countXPath), QString::number(rows.size()));
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM t")), rows);
        // a table tab reads the same rows
        std::unique_ptr<TDataSet> table(f.connection.CreateTable(nullptr, QStringLiteral("T")));
        QVERIFY(table->Active());
        QVERIFY(!table->CanModify());
        QCOMPARE(table->RecordCount(), rows.size());
    }

    // Without both separators given (the wizard's default, or one of them
    // alone) a number is read in the user's locale, save that the file's
    // first number may show it writes decimals with the other one of point
    // and comma: then all its numbers are read so. A grouped number, or one
    // written the other way than the file's, is refused: never read as
    // another number. The grid shows each value in the locale, and that
    // text reads back as the same value.
    void numbersInTheUsersLocale_data()
    {
        // values holds the numbers the table should read, in file order.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QList<double>>("values");   // none: the table does not open
        // Every case is repeated under four locales. C and en_US write decimal points; de_DE and
        // fr_FR write decimal commas.
        for (const char *locale : {"C", "en_US", "de_DE", "fr_FR"}) {
            // Adds a row named "locale: case" with its locale and settings. It returns the
            // QTestData so the numbers and values can be streamed on after it.
            const auto row = [locale](const char *name, const char *settings = "") -> QTestData & {
                return QTest::addRow("%s: %s", locale, name) << locale << settings;
            };
            // True for the locales whose decimal separator is a comma. Two cases below expect a
            // refusal for one group of locales and values for the other.
            const bool commas = QLocale(locale).decimalPoint() == QLatin1String(",");
            // In every locale, a first number with a point shows the file uses points, so all its
            // numbers are read that way. The blanks around " 3.0 " are ignored.
            row("decimal points") << QStringList{"1.5", "1.234", "-0.25", " 3.0 "}
                                  << QList<double>{1.5, 1.234, -0.25, 3};
            row("decimal commas") << QStringList{"2,5", "0,25", "-1234,5"} << QList<double>{2.5, 0.25, -1234.5};
            // the first number decides, a whole one too
            row("whole numbers before decimal points") << QStringList{"12", "-7", "1.5", "1e3"}
                                                       << (commas ? QList<double>{} : QList<double>{12, -7, 1.5, 1000});
            // The reverse of the previous case: "2,5" is read only where the locale writes commas.
            row("a whole number before decimal commas") << QStringList{"12", "2,5"}
                                                        << (commas ? QList<double>{12, 2.5} : QList<double>{});
            // one separator given alone says nothing
            row("only a decimal comma given", "decimal=,") << QStringList{"1.5", "2.25"} << QList<double>{1.5, 2.25};
            row("only a thousands point given", "thousands=.") << QStringList{"2,5", "1,5"} << QList<double>{2.5, 1.5};
            // A thousands separator given alone does not allow grouping either, so "1.234,5" is
            // refused.
            row("only a thousands point given, a grouped number", "thousands=.")
                << QStringList{"1.234,5"} << QList<double>{};
            row("whole numbers only") << QStringList{"12", "1234567"} << QList<double>{12, 1234567};
            // The first number fixes points. A later number written with a comma contradicts it
            // and fails the table rather than being read as another value.
            row("a comma after points") << QStringList{"1.5", "2,5"} << QList<double>{};
            row("a point after commas") << QStringList{"2,5", "1.5"} << QList<double>{};
            row("grouped with points") << QStringList{"1.234,5"} << QList<double>{};
            row("grouped with commas") << QStringList{"1,234.5"} << QList<double>{};
            // A blank is not accepted as a group separator, so "1 234" is refused.
            row("grouped with a blank") << QStringList{"1 234"} << QList<double>{};
        }
    }
    void numbersInTheUsersLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, settings);
        QFETCH(QStringList, numbers);
        QFETCH(QList<double>, values);
        // Sets the global format for this row only; init restores the C format before the next
        // test.
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        QByteArray xml = "<r>";
        for (const QString &number : numbers)
            xml += "<p><v>" + number.toUtf8() + "</v></p>";
        Folder f;
        applySettings(f.add(QStringLiteral("t.xml"), xml + "</r>", QStringLiteral("/r"), QStringLiteral("/r/p"),
                            QStringLiteral("v:2:20")),
                      settings);
        // An empty expectation means the file must be refused. The error should come from the
        // float conversion.
        if (values.isEmpty()) {
            const QString error = ErrorOf([&] { f.rows(QStringLiteral("SELECT * FROM t")); });
            QVERIFY2(error.contains(QStringLiteral("is not a valid floating point value")), qPrintable(error));
            return;
        }
        std::unique_ptr<TDataSet> table(f.connection.CreateTable(nullptr, QStringLiteral("t")));
        TField *v = table->Fields()[0];
        QList<double> read;
        for (table->First(); !table->Eof(); table->Next()) {
            read << v->AsFloat();
            // The grid's text is the value formatted in the current locale. The next line requires
            // that text to parse back to the identical value.
            QCOMPARE(v->DisplayText(), FloatToStr(v->AsFloat()));
            QCOMPARE(StrToFloat(v->DisplayText()), v->AsFloat());
        }
        QCOMPARE(read, values);
        // SUM through SQL must equal the sum of the expected values. For the decimal-points case
        // that is 1.5 + 1.234 − 0.25 + 3 = 5.484.
        QCOMPARE(f.rows(QStringLiteral("SELECT SUM(v) FROM t")).value(0).toDouble(),
                 std::accumulate(values.cbegin(), values.cend(), 0.0));
    }

    // Dates by the table's mask, times as they stand with their milliseconds
    // and decimals are shown in the locale's form, dates with four digits of
    // their year, and exported so; each value given as a parameter in the
    // dialog's text finds its row.
    void datesTimesAndDecimalsInEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        // Each row of shown lists the texts of d, t and n.
        QTest::addColumn<QList<QStringList>>("shown");   // d, t, n of each row
        QTest::newRow("C") << "C"
                           << QList<QStringList>{{"1969-07-20", "00:30:05.123", "1.234"}, {"2075-12-31", "23:59:59", "-0.5"}};
        // In en_US the 00:30 time is shown as "12:30:05.123 AM", and dates lose their leading
        // zeros.
        QTest::newRow("en_US") << "en_US"
                               << QList<QStringList>{{"7/20/1969", "12:30:05.123 AM", "1.234"},
                                                     {"12/31/2075", "11:59:59 PM", "-0.5"}};
        QTest::newRow("de_DE") << "de_DE"
                               << QList<QStringList>{{"20.07.1969", "00:30:05,123", "1,234"}, {"31.12.2075", "23:59:59", "-0,5"}};
        QTest::newRow("fr_FR") << "fr_FR"
                               << QList<QStringList>{{"20/07/1969", "00:30:05,123", "1,234"}, {"31/12/2075", "23:59:59", "-0,5"}};
    }
    void datesTimesAndDecimalsInEveryLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QList<QStringList>, shown);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        Folder f;
        // The dates follow the mask dd.mm.yyyy. The times and decimals in the file are written
        // with points whatever the locale is.
        applySettings(f.add(QStringLiteral("t.xml"),
                            "<r><p><id>1</id><d>20.07.1969</d><t>00:30:05.123</t><n>1.234</n></p>"
                            "<p><id>2</id><d>31.12.2075</d><t>23:59:59</t><n>-0.5</n></p></r>",
                            QStringLiteral("/r"), QStringLiteral("/r/p"), QStringLiteral("id:1:5,d:3:10,t:5:12,n:2:12")),
                      QStringLiteral("date=dd.mm.yyyy"));
        const QStringList columns{"d", "t", "n"};
        std::unique_ptr<TDataSet> table(f.connection.CreateTable(nullptr, QStringLiteral("t")));
        // The CSV export starts with a header of every column, including id.
        QList<QStringList> exported{{"id", "d", "t", "n"}};
        QList<TTarvelParams> rows;
        // row counts and the cursor advance together; the table opens at its first row.
        for (int row = 0; row < 2; ++row, table->Next()) {
            QStringList texts;
            TTarvelParams params;
            for (const QString &column : columns) {
                const TField *field = table->FieldByName(column);
                texts << field->DisplayText();
                // Turns the value into the text the parameters dialog would show, then reads that
                // text back as a typed parameter. The next line requires ToNative to give back the
                // field's own value.
                const QVariant typed = TypeParamValue(ParamValueText(field->AsVariant()));
                QCOMPARE(field->ToNative(typed), field->AsVariant());
                params << TTarvelParam{column, typed};
            }
            QCOMPARE(texts, shown.at(row));
            // The expected exported row is the id followed by the texts the grid shows.
            exported << QStringList{QString::number(row + 1)} + texts;
            rows << params;
        }
        QCOMPARE(ExportedRows(*table, QStringLiteral("csv")), exported);
        for (int row = 0; row < 2; ++row) {
            // Each row's three typed parameters must find that row's id and no other.
            std::unique_ptr<TDataSet> found(f.connection.CreateQuery(
                nullptr, QStringLiteral("SELECT id FROM t WHERE d = :d AND t = :t AND n = :n"), rows.at(row)));
            found->Open();
            QCOMPARE(rowsOf(*found), QStringList{QString::number(row + 1)});
        }
    }

    // The values xmllint finds are the values the table gives.
    void valuesAsXmllintFindsThem()
    {
        Folder f;
        f.add(QStringLiteral("orders.xml"), Orders, QStringLiteral("/orders"), QStringLiteral("/orders/order"),
              QStringLiteral("id:1:5,name:0:10"));
        const QString file = f.path(QStringLiteral("orders.xml"));
        QStringList expected;
        for (int i = 1; i <= 3; ++i)
            expected << XmlLintXPath(file, QStringLiteral("string(/orders/*[%1]/name)").arg(i));
        // IS NOT NULL drops the comment's row, and ORDER BY id puts the names in file order.
        QCOMPARE(f.rows(QStringLiteral("SELECT name FROM orders WHERE id IS NOT NULL ORDER BY id")), expected);
        // xmllint sums the three ids as "6", which must match SQL's SUM text.
        QCOMPARE(f.rows(QStringLiteral("SELECT SUM(id) FROM orders")),
                 QStringList{XmlLintXPath(file, QStringLiteral("sum(/orders/*/id)"))});
    }

    // A statement reads only the files of its tables: one bad file fails
    // only the statements that use it, and names the file and the line.
    void aBadFileFailsOnlyItsStatements()
    {
        Folder f;
        f.add(QStringLiteral("orders.xml"), Orders, QStringLiteral("/orders"), QStringLiteral("/orders/order"),
              QStringLiteral("id:1:5,name:0:10"));
        // The second p is never closed, so the file is not well-formed XML.
        f.add(QStringLiteral("broken.xml"), "<r>\n<p><id>1</id></p>\n<p><id>2</id>\n</r>\n", QStringLiteral("/r"),
              QStringLiteral("/r/p"), QStringLiteral("id:1:5"));
        // This table has only a file name, and the file is never written.
        f.connection.Tables().Add()->SetFileName(QStringLiteral("missing.xml"));
        // Open is expected to succeed although one file is broken and one is missing, because
        // files are read by the statements that use them.
        f.connection.Open();
        // The count of 4 includes the row of Orders' comment.
        QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM orders")), QStringList{"4"});
        const QString broken = ErrorOf([&] { f.rows(QStringLiteral("SELECT * FROM broken")); });
        // The message must name the file's path and the line xmllint gives for the same fault.
        QVERIFY2(broken.contains(f.path(QStringLiteral("broken.xml")) + QStringLiteral(", line ")
                                 + QString::number(XmlLintErrorLine(f.path(QStringLiteral("broken.xml"))))),
                 qPrintable(broken));
        const QString missing = ErrorOf([&] { f.rows(QStringLiteral("SELECT * FROM missing")); });
        QVERIFY2(missing.contains(f.path(QStringLiteral("missing.xml"))), qPrintable(missing));
        // The failures left the connection usable, and the good file still reads.
        QCOMPARE(f.rows(QStringLiteral("SELECT name FROM orders WHERE id = 2")), QStringList{"Bob"});

        // mended, the file is read by the next statement
        WriteFile(f.path(QStringLiteral("broken.xml")), "<r><p><id>1</id></p><p><id>2</id></p></r>");
        // Once the file is repaired, the next statement reads it again, giving 1 + 2 = 3.
        QCOMPARE(f.rows(QStringLiteral("SELECT SUM(id) FROM broken")), QStringList{"3"});
    }

    void aChangedFileIsReadAgain()
    {
        Folder f;
        f.add(QStringLiteral("t.xml"), "<r><p><v>1</v></p></r>", QStringLiteral("/r"), QStringLiteral("/r/p"),
              QStringLiteral("v:1:5"));
        // This first read must not stick: after the file is rewritten, the next statement sees
        // both rows.
        QCOMPARE(f.rows(QStringLiteral("SELECT v FROM t")), QStringList{"1"});
        WriteFile(f.path(QStringLiteral("t.xml")), "<r><p><v>1</v></p><p><v>22</v></p></r>");
        QCOMPARE(f.rows(QStringLiteral("SELECT v FROM t")), QStringList({"1", "22"}));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("inError");
        // Each error must quote the root path and name the file.
        QTest::newRow("a root path that matches nothing")
            << QByteArray("<orders><order><id>1</id></order></orders>") << "/orders/pending" << "id:1:5"
            << QStringList{"\"/orders/pending\"", "t.xml"};
        QTest::newRow("a top element of another name")
            << QByteArray("<orders><order><id>1</id></order></orders>") << "/shop" << "id:1:5"
            << QStringList{"\"/shop\"", "t.xml"};
        // The entity points to a file outside the folder. Reading is refused at the declaration,
        // with its line and name, so the entity is never expanded.
        QTest::newRow("an external entity")
            << QByteArray("<!DOCTYPE orders [<!ENTITY e SYSTEM \"/etc/hostname\">]>\n<orders><order><id>&e;</id>"
                          "</order></orders>")
            << "/orders" << "id:0:50" << QStringList{"t.xml, line 1", "declares the entity \"e\""};
        QTest::newRow("a value its field cannot take")
            << QByteArray("<orders>\n<order><id>1</id></order>\n<order><id>two</id></order>\n</orders>")
            << "/orders" << "id:1:5" << QStringList{"t.xml, line 3", "'two'", "field 'id'"};
        // No true or false texts are set, and "maybe" is refused as a Boolean.
        QTest::newRow("a Boolean that is none of its texts")
            << QByteArray("<orders><order><id>maybe</id></order></orders>") << "/orders" << "id:4:5"
            << QStringList{"'maybe'"};
        // The time carries microseconds, while the time field keeps only milliseconds, so the
        // value is refused.
        QTest::newRow("a time with digits beyond the millisecond")
            << QByteArray("<orders><order><id>12:30:15.123456</id></order></orders>") << "/orders" << "id:5:15"
            << QStringList{"'12:30:15.123456'", "field 'id'", "millisecond"};
    }
    void refusals()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, root);
        QFETCH(QString, fields);
        QFETCH(QStringList, inError);
        Folder f;
        // Every row uses the same record path. The faults lie in the root, the file or the values.
        f.add(QStringLiteral("t.xml"), xml, root, QStringLiteral("/orders/order"), fields);
        const QString query = ErrorOf([&] { f.rows(QStringLiteral("SELECT * FROM t")); });
        // Opening the table must fail with the same parts as the query. The temporary unique_ptr
        // frees a table if one is created.
        const QString table = ErrorOf([&] { std::unique_ptr<TDataSet>(f.connection.CreateTable(nullptr, QStringLiteral("t"))); });
        for (const QString &error : {query, table}) {
            for (const QString &part : inError)
                QVERIFY2(error.contains(part), qPrintable(error));
        }
    }

    // A statement that would change a table says the table is read-only, as
    // the same statement run as a query does; nothing changes.
    void statementsChangeNothing_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("error");
        QTest::newRow("update") << "UPDATE orders SET name = 'x'" << "Table orders is read-only";
        QTest::newRow("insert") << "INSERT INTO orders (id, name) VALUES (9, 'Ike')" << "Table orders is read-only";
        QTest::newRow("delete, as the query tab has it") << "DELETE FROM [orders]" << "Table orders is read-only";
        QTest::newRow("drop") << "DROP TABLE orders" << "Table orders is read-only";
        // A table new to the connection is refused under its own name.
        QTest::newRow("a table of its own") << "CREATE TABLE extra (a)" << "Table extra is read-only";
        // A WITH statement that only reads runs without error, and ExecSQL returns -1 for it.
        QTest::newRow("a statement that only reads") << "WITH o AS (SELECT * FROM orders) SELECT count(*) FROM o" << "";
        // A statement SQLite cannot parse passes on SQLite's own syntax error, not the read-only
        // message.
        QTest::newRow("no statement SQLite reads") << "DELETE orders" << "near \"orders\": syntax error";
    }
    void statementsChangeNothing()
    {
        QFETCH(QString, sql);
        QFETCH(QString, error);
        Folder f;
        f.add(QStringLiteral("orders.xml"), Orders, QStringLiteral("/orders"), QStringLiteral("/orders/order"),
              QStringLiteral("id:1:5,name:0:10"));
        // Taken before the statement runs, so a rewrite of the file would show as a changed time
        // even if the content were the same.
        const QDateTime modified = QFileInfo(f.path(QStringLiteral("orders.xml"))).lastModified();
        int rows = 0;
        // ErrorOf yields an empty text when nothing is thrown, which matches the rows that expect
        // no error.
        QCOMPARE(ErrorOf([&] { rows = f.connection.ExecSQL(sql, {}); }), error);
        if (error.isEmpty())
            QCOMPARE(rows, -1);
        // Both the bytes and the modification time must stay as they were.
        QCOMPARE(ReadFile(f.path(QStringLiteral("orders.xml"))), Orders);
        QCOMPARE(QFileInfo(f.path(QStringLiteral("orders.xml"))).lastModified(), modified);
        // nor through a query
        QVERIFY(!ErrorOf([&] { f.rows(QStringLiteral("UPDATE orders SET name = 'x'")); }).isEmpty());
        // The data is unchanged after both refused updates.
        QCOMPARE(f.rows(QStringLiteral("SELECT name FROM orders WHERE id = 1")), QStringList{"Ann"});
    }

    // A table and columns named like SQL's key words, through every statement
    // the connection writes: the selects read the rows, the others are read
    // whole and refused as changes.
    void keyWordsAsNamesThroughEveryStatement()
    {
        Folder f;
        // The file, the table and both columns are named after SQL key words.
        f.add(QStringLiteral("select.xml"), "<t><r><order>1</order><group>a</group></r><r><order>2</order></r></t>",
              QStringLiteral("/t"), QStringLiteral("/t/r"), QStringLiteral("order:1:5,group:0:5"));
        const QString table = QStringLiteral("select");
        // The generated selects quote these names. The second record has no group element, so that
        // field is empty, not null.
        QCOMPARE(f.rows(f.connection.GetSelectSQL(table)), QStringList({"1|a", "2|"}));
        QCOMPARE(f.rows(f.connection.GetSelectAllSQL(table)), QStringList({"1|a", "2|"}));
        // Only opened to pass its fields to GetCreateTableSQL below.
        std::unique_ptr<TDataSet> source(f.connection.CreateTable(nullptr, table));
        const QStringList changes = {f.connection.GetInsertSQL(table), f.connection.GetUpdateSQL(table),
                                     f.connection.GetDeleteSQL(table), f.connection.GetDropSQL(table)};
        for (QString sql : changes) {
            // The generated update and delete carry a "WHERE conditions" placeholder. Replacing it
            // with a true condition lets them parse and reach the read-only refusal.
            sql.replace(QStringLiteral("WHERE conditions"), QStringLiteral("WHERE 1 = 1"));
            QCOMPARE(ErrorOf([&] { f.connection.ExecSQL(sql, {}); }), QStringLiteral("Table select is read-only"));
        }
        // Creating a table named where from select's fields is refused under the new name.
        QCOMPARE(ErrorOf([&] { f.connection.ExecSQL(f.connection.GetCreateTableSQL(QStringLiteral("where"), *source), {}); }),
                 QStringLiteral("Table where is read-only"));
    }

    void contract()
    {
        Folder f;
        f.add(QStringLiteral("orders.xml"), Orders, QStringLiteral("/orders"), QStringLiteral("/orders/order"),
              QStringLiteral("id:1:5,name:0:10"));
        QStringList names;
        f.connection.GetTableNames(names);
        QCOMPARE(names, QStringList{"orders"});
        names.clear();
        // The table name is matched without regard to case.
        f.connection.GetFieldNames(QStringLiteral("ORDERS"), names);
        QCOMPARE(names, QStringList({"id", "name"}));
        // The generated select wraps the table name in brackets.
        QCOMPARE(f.connection.GetSelectSQL(QStringLiteral("orders")), QStringLiteral("SELECT * FROM [orders]"));
        QCOMPARE(f.connection.GetTypeName(), QStringLiteral("XML"));
        QVERIFY(f.connection.IsReadOnly());
        QVERIFY(!f.connection.HasNativeEngine());
        QCOMPARE(ErrorOf([&] { f.connection.CreateTable(nullptr, QStringLiteral("nowhere")); }),
                 QStringLiteral("Table nowhere doesn't exists."));
        // A connection of its own, over a folder that was never created. Open must fail with that
        // path.
        TConnectionXML missing;
        missing.SetDatabase(f.path(QStringLiteral("gone")));
        QCOMPARE(ErrorOf([&] { missing.Open(); }), f.path(QStringLiteral("gone")) + QStringLiteral(" doesn't exists."));
    }

    void savedConnectionRoundTrip()
    {
        TTarvelRezovuziFile saved;
        saved.SetConnectionType(QStringLiteral("TConnectionXML"));
        // Relies on SetConnectionType having created a TConnectionXML for the cast to hold.
        auto &connection = static_cast<TConnectionXML &>(*saved.Connection());
        // This path is only written into the saved text; nothing on disk is touched.
        connection.SetDatabase(QStringLiteral("/data/xml/"));
        TXmlTable *table = connection.Tables().Add();
        table->SetFileName(QStringLiteral("orders.xml"));
        table->SetRoot(QStringLiteral("/shop/orders"));
        table->SetRecordNode(QStringLiteral("/shop/orders/order"));
        table->SetAttributesAsFields(true);
        table->SetDecimalSeparator(QLatin1Char(','));
        table->SetDateFormat(QStringLiteral("dd.mm.yyyy"));
        table->SetBoolTrue(QStringLiteral("yes"));
        table->Fields().Add(QStringLiteral("id"), tdtInteger, 4);
        QStringList lines;
        QVERIFY(ComponentToStrings(saved, lines));
        const QString text = lines.join(QLatin1Char('\n'));
        // The fields are written before RecordNode. Settings left unset still appear, such as
        // ExpandNodeAsFields False and the empty thousands separator as #0. BoolFalse, left unset
        // here, does not appear.
        const QString expected = QStringLiteral(
            "  ConnectionType = 'TConnectionXML'\n"
            "  Connection.Database = '/data/xml/'\n"
            "  Connection.Tables = <\n"
            "    item\n"
            "      FileName = 'orders.xml'\n"
            "      Root = '/shop/orders'\n"
            "      Fields = <\n"
            "        item\n"
            "          FieldName = 'id'\n"
            "          DataType = tdtInteger\n"
            "          Size = 4\n"
            "        end>\n"
            "      RecordNode = '/shop/orders/order'\n"
            "      AttributesAsFields = True\n"
            "      ExpandNodeAsFields = False\n"
            "      ThousandSeparator = #0\n"
            "      DecimalSeparator = ','\n"
            "      DateFormat = 'dd.mm.yyyy'\n"
            "      BoolTrue = 'yes'\n"
            "    end>\n");
        // contains is used because other lines of the saved file come before and after this block.
        QVERIFY2(text.contains(expected), qPrintable(text));
        TTarvelRezovuziFile read;
        // Reads the lines into a new file object. The next lines write it out again and require
        // the same lines, so every property survives the round trip.
        QVERIFY(StringsToComponent(read, lines, false));
        QStringList again;
        QVERIFY(ComponentToStrings(read, again));
        QCOMPARE(again, lines);
    }
};

// Creates the application Qt needs and runs every private slot of TestConnectionXML.
QTEST_MAIN(TestConnectionXML)
#include "tst_connectionxml.moc"
