/*
 * Tests the text-file dataset TdsTxtDataset: typed values read from and written to delimited and
 * fixed-width files, edits that rewrite only the changed field, posts refused before they reach
 * the file, header lines, AutoSave, saves that fail under a file size limit, and filtering,
 * locating and lookups. The Table helper writes the given bytes to table.txt in one temporary
 * folder shared by all tests and defines the dataset's fields over it. Each test then opens,
 * edits, posts or saves, and compares the file's bytes read back through readFile. init() resets
 * the format settings so only the separators a test sets apply.
 */
#include "data/files/txtdataset.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "support/fulldisk.h"
#include "support/savedfiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened yields "(missing)" rather than empty bytes, so a comparison with
// expected bytes fails with a readable value.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Each entry becomes one TxtFields().Add call. size is the field's width in characters: a fixed
// file's slot (Num 4 rejects "123456") and the length a delimited value is cut to (3 turns
// "abcdef" into "abc").
struct FieldShape
{
    const char *name;
    TTxtDataType type;
    quint16 size;
};

// A dataset over a file of the temporary folder holding bytes.
class Table
{
public:
    // Every Table writes to the same table.txt, so it replaces whatever an earlier test or data
    // row left there. The file is written before the dataset is set up, so Open reads these bytes.
    Table(const QTemporaryDir &dir, const QByteArray &bytes, const QList<FieldShape> &fields,
          TTxtFileType type = tftDelimiter, QChar delimiter = QLatin1Char(','))
        : fileName(dir.filePath(QStringLiteral("table.txt")))
    {
        WriteFile(fileName, bytes);
        dataSet.SetName(QStringLiteral("Table"));
        dataSet.SetFileName(fileName);
        dataSet.SetFileType(type);
        dataSet.SetDelimiter(delimiter);
        for (const FieldShape &f : fields)
            dataSet.TxtFields().Add(QString::fromLatin1(f.name), f.type, f.size);
    }
    TField *field(const char *name) const { return dataSet.FieldByName(QString::fromLatin1(name)); }
    QByteArray bytes() const { return readFile(fileName); }

    QString fileName;
    TdsTxtDataset dataSet;
};

// Runs action while no file may grow beyond 16 bytes; the message of the
// stream error it raises, empty when none.
QString errorWithSmallFiles(const std::function<void()> &action)
{
    // The limit lives until the function returns, so it covers only the action. Only stream errors
    // are caught; any other exception passes to the caller.
    const FileSizeLimit limit(16);
    try {
        action();
    } catch (const EStreamError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestTxtDataset : public QObject
{
    Q_OBJECT
private:
    // One folder for the whole test object; the file names inside it are reused by every test.
    QTemporaryDir m_dir;

private slots:
    // Runs before every test function and before every data row.
    void init()
    {
        // the system's separators differ from those the tables set
        FormatSettings() = TFormatSettings();
    }

    // One field of one line read as a typed value.
    void readValues_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("separators"); // decimal and thousands of the table
        QTest::addColumn<int>("options");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QVariant>("expected"); // Null: the field is null
        // QTest data columns hold the enumerations as int; readValues casts them back.
        const int delimited = tftDelimiter, fixed = tftFixed;
        const QVariant null = Null();
        QTest::newRow("string") << delimited << int(tdtString) << 10 << ".," << 0 << QByteArray("abc") << QVariant("abc");
        QTest::newRow("string, empty delimited") << delimited << int(tdtString) << 10 << ".," << 0 << QByteArray("") << QVariant("");
        QTest::newRow("string cut to its size") << delimited << int(tdtString) << 3 << ".," << 0 << QByteArray("abcdef") << QVariant("abc");
        QTest::newRow("string, blanks kept") << delimited << int(tdtString) << 10 << ".," << 0 << QByteArray(" ab ") << QVariant(" ab ");
        QTest::newRow("string, blanks trimmed") << delimited << int(tdtString) << 10 << ".," << int(tfoTrimStrFields) << QByteArray(" ab ") << QVariant("ab");
        // In a fixed slot trailing blanks are dropped and leading ones kept: " ab   " in width 6
        // reads " ab".
        QTest::newRow("string, fixed") << fixed << int(tdtString) << 6 << ".," << 0 << QByteArray(" ab   ") << QVariant(" ab");
        // An all-blank fixed slot reads as null, while an empty delimited field (the row above)
        // reads as an empty string.
        QTest::newRow("string, empty fixed") << fixed << int(tdtString) << 6 << ".," << 0 << QByteArray("      ") << null;
        QTest::newRow("string, UTF-8") << delimited << int(tdtString) << 10 << ".," << 0 << QByteArray("Stra\xc3\x9f" "e") << QVariant("Stra\u00dfe");
        // The byte 0xDF alone is not UTF-8, so the file is read as windows-1252 and the byte
        // becomes ß.
        QTest::newRow("string, windows-1252") << delimited << int(tdtString) << 10 << ".," << 0 << QByteArray("Stra\xdf" "e") << QVariant("Stra\u00dfe");
        QTest::newRow("integer") << delimited << int(tdtInteger) << 5 << ".," << 0 << QByteArray(" 42 ") << QVariant(42);
        QTest::newRow("integer, fixed") << fixed << int(tdtInteger) << 5 << ".," << 0 << QByteArray("  -42") << QVariant(-42);
        QTest::newRow("integer, not a number") << delimited << int(tdtInteger) << 5 << ".," << 0 << QByteArray("12a") << null;
        QTest::newRow("integer, empty") << delimited << int(tdtInteger) << 5 << ".," << 0 << QByteArray("") << null;
        QTest::newRow("float, comma") << fixed << int(tdtFloat) << 10 << ",." << 0 << QByteArray("      12,5") << QVariant(12.5);
        // With '.' as the thousands separator, "1.250" reads as 1250.
        QTest::newRow("float, thousands") << fixed << int(tdtFloat) << 10 << ",." << 0 << QByteArray("1.250") << QVariant(1250.0);
        QTest::newRow("float, thousands with system separators") << fixed << int(tdtFloat) << 10 << ".," << 0 << QByteArray("1,250.5") << QVariant(1250.5);
        // A decimal separator of character 0 falls back to the system's, which init() reset to the
        // default; under it "12.5" reads as 12.5.
        QTest::newRow("float, separator 0 is the system's") << delimited << int(tdtFloat) << 10 << QString(QChar(0)) + "," << 0 << QByteArray("12.5") << QVariant(12.5);
        QTest::newRow("float, text") << delimited << int(tdtFloat) << 10 << ".," << 0 << QByteArray("n/a") << null;
        // A currency value is rounded to four decimals: 1.23456 reads as 1.2346.
        QTest::newRow("currency, four decimals") << delimited << int(tdtCurrency) << 10 << ".," << 0 << QByteArray("1.23456") << QVariant(1.2346);
        QTest::newRow("date") << delimited << int(tdtDate) << 10 << ".," << 0 << QByteArray("31.12.2006") << QVariant(QDate(2006, 12, 31));
        // 30.12.1899 reads as a date and not as null.
        QTest::newRow("date, day 0 is a date") << delimited << int(tdtDate) << 10 << ".," << 0 << QByteArray("30.12.1899") << QVariant(QDate(1899, 12, 30));
        QTest::newRow("date, empty") << delimited << int(tdtDate) << 10 << ".," << 0 << QByteArray(" ") << null;
        // 31 February is no date, so the field is null.
        QTest::newRow("date, no date") << delimited << int(tdtDate) << 10 << ".," << 0 << QByteArray("31.02.2006") << null;
        QTest::newRow("time, midnight is a time") << delimited << int(tdtTime) << 8 << ".," << 0 << QByteArray("00:00:00") << QVariant::fromValue(TWallTime(0, 0, 0));
        QTest::newRow("time") << delimited << int(tdtTime) << 8 << ".," << 0 << QByteArray("07:05:09") << QVariant::fromValue(TWallTime(7, 5, 9));
        QTest::newRow("time, out of range") << delimited << int(tdtTime) << 8 << ".," << 0 << QByteArray("25:00:00") << null;
        QTest::newRow("Boolean true") << delimited << int(tdtBool) << 1 << ".," << 0 << QByteArray("T") << QVariant(true);
        // Only an upper-case "T" reads true; "t" reads false, not null.
        QTest::newRow("Boolean, case counts") << delimited << int(tdtBool) << 1 << ".," << 0 << QByteArray("t") << QVariant(false);
        QTest::newRow("Boolean, empty") << delimited << int(tdtBool) << 1 << ".," << 0 << QByteArray("") << null;
    }
    void readValues()
    {
        QFETCH(int, fileType);
        QFETCH(int, dataType);
        QFETCH(int, size);
        QFETCH(QString, separators);
        QFETCH(int, options);
        QFETCH(QByteArray, line);
        QFETCH(QVariant, expected);
        // a second field after the one read shows the line is split right
        Table table(m_dir, line + (fileType == tftFixed ? "" : ",after") + "\n",
                    {{"F", TTxtDataType(dataType), quint16(size)}, {"After", tdtString, 10}}, TTxtFileType(fileType));
        // The first character of separators is the decimal separator and the second the thousands
        // separator.
        table.dataSet.SetDecimalSeparator(separators.at(0));
        table.dataSet.SetThousandSeparator(separators.at(1));
        table.dataSet.SetOptions(TTxtFileOptions(options));
        table.dataSet.Open();
        // The final newline does not make a second, empty record.
        QCOMPARE(table.dataSet.RecordCount(), 1);
        TField *f = table.field("F");
        if (VarIsNull(expected)) {
            QVERIFY2(f->IsNull(), qPrintable(f->AsString()));
        } else {
            QVERIFY(!f->IsNull());
            QCOMPARE(f->AsVariant(), expected);
        }
        if (fileType == tftDelimiter)
            QCOMPARE(table.field("After")->AsString(), QStringLiteral("after"));
    }

    // One field of an appended record, as the file has it after saving.
    void writeValues_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("separators");
        QTest::addColumn<QString>("format"); // date, time or float format; empty for the default
        QTest::addColumn<bool>("csv");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("line");
        const int delimited = tftDelimiter, fixed = tftFixed;
        QTest::newRow("string") << delimited << int(tdtString) << 10 << ".," << "" << false << QVariant("abc") << QByteArray("abc");
        // A fixed string is padded with blanks on the right to its width: "abc" in 6 becomes "abc
        // ".
        QTest::newRow("string, fixed") << fixed << int(tdtString) << 6 << ".," << "" << false << QVariant("abc") << QByteArray("abc   ");
        QTest::newRow("string, blanks kept") << delimited << int(tdtString) << 10 << ".," << "" << false << QVariant(" a ") << QByteArray(" a ");
        // A null field is written as an empty field.
        QTest::newRow("null") << delimited << int(tdtInteger) << 5 << ".," << "" << false << Null() << QByteArray("");
        QTest::newRow("integer") << delimited << int(tdtInteger) << 5 << ".," << "" << false << QVariant(-42) << QByteArray("-42");
        // A fixed integer is aligned right in its width: 42 in 5 becomes "   42".
        QTest::newRow("integer, fixed") << fixed << int(tdtInteger) << 5 << ".," << "" << false << QVariant(42) << QByteArray("   42");
        // Without a format a float is written with two decimals in the table's decimal separator:
        // 12.5 becomes "12,50".
        QTest::newRow("float, default format") << delimited << int(tdtFloat) << 10 << ",." << "" << false << QVariant(12.5) << QByteArray("12,50");
        QTest::newRow("float, fixed") << fixed << int(tdtFloat) << 8 << ",." << "" << false << QVariant(12.5) << QByteArray("   12,50");
        // The format's ',' and '.' mark grouping and the decimal point, and are written with the
        // table's separators: 1250.5 under "#,##0.00" with ',' decimal and '.' thousands becomes
        // "1.250,50".
        QTest::newRow("float, thousands") << delimited << int(tdtFloat) << 12 << ",." << "#,##0.00" << false << QVariant(1250.5) << QByteArray("1.250,50");
        QTest::newRow("float, separator 0 is the system's") << delimited << int(tdtFloat) << 10 << QString(QChar(0)) + "," << "" << false << QVariant(12.5) << QByteArray("12.50");
        // Currency is written with four decimals, rounded: 1.23456 becomes "1.2346".
        QTest::newRow("currency") << delimited << int(tdtCurrency) << 10 << ".," << "" << false << QVariant(1.23456) << QByteArray("1.2346");
        QTest::newRow("date") << delimited << int(tdtDate) << 10 << ".," << "" << false << QVariant(QDate(2006, 12, 31)) << QByteArray("31.12.2006");
        QTest::newRow("date, slashes as written") << delimited << int(tdtDate) << 10 << ".," << "dd/mm/yyyy" << false << QVariant(QDate(2006, 12, 31)) << QByteArray("31/12/2006");
        QTest::newRow("time") << delimited << int(tdtTime) << 8 << ".," << "" << false << QVariant::fromValue(TWallTime(7, 5, 9)) << QByteArray("07:05:09");
        QTest::newRow("Boolean") << delimited << int(tdtBool) << 1 << ".," << "" << false << QVariant(false) << QByteArray("F");
        // A value holding the delimiter or a quote is enclosed in quotes, with each inner quote
        // doubled.
        QTest::newRow("csv, comma and quote") << delimited << int(tdtString) << 20 << ".," << "" << true << QVariant("a,\"b\"") << QByteArray("\"a,\"\"b\"\"\"");
        QTest::newRow("csv, quote only") << delimited << int(tdtString) << 20 << ".," << "" << true << QVariant("say \"hi\"") << QByteArray("\"say \"\"hi\"\"\"");
        QTest::newRow("csv, bare") << delimited << int(tdtString) << 20 << ".," << "" << true << QVariant("plain") << QByteArray("plain");
        // é goes to the windows-1252 file as the single byte 0xE9, not as two UTF-8 bytes.
        QTest::newRow("windows-1252 kept") << delimited << int(tdtString) << 20 << ".," << "" << false << QVariant("\u00e9t\u00e9") << QByteArray("\xe9t\xe9");
    }
    void writeValues()
    {
        QFETCH(int, fileType);
        QFETCH(int, dataType);
        QFETCH(int, size);
        QFETCH(QString, separators);
        QFETCH(QString, format);
        QFETCH(bool, csv);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, line);
        // a file in windows-1252 stays in it
        const QByteArray first = QTest::currentDataTag() == QByteArray("windows-1252 kept") ? "\xe0" : "x";
        // The delimiter is ';' so that the ',' and '.' the rows write as separators, as in
        // "1.250,50", cannot split the line.
        Table table(m_dir, first + "\n", {{"F", TTxtDataType(dataType), quint16(size)}}, TTxtFileType(fileType),
                    QLatin1Char(';'));
        TdsTxtDataset &ds = table.dataSet;
        ds.SetDecimalSeparator(separators.at(0));
        ds.SetThousandSeparator(separators.at(1));
        ds.SetCsvFormat(csv);
        if (!format.isEmpty()) {
            // The same string goes to both formats; the row's field type decides which of the two
            // the row tests.
            ds.SetDateFormat(format);
            ds.SetFloatFormat(format);
        }
        ds.Open();
        ds.Append();
        table.field("F")->SetAsVariant(value);
        ds.Post();
        ds.SaveTable();
        // The first line stays as it was, and the new record is appended after it with its own
        // newline.
        QCOMPARE(table.bytes(), first + "\n" + line + "\n");
        // and reads back as written
        ds.Close();
        ds.Open();
        ds.Last();
        if (VarIsNull(value))
            QVERIFY(table.field("F")->IsNull());
        else if (dataType == tdtCurrency)
            QCOMPARE(table.field("F")->AsFloat(), 1.2346);
        else
            QCOMPARE(table.field("F")->AsVariant(), value);
    }

    // A number the format would write rounded, or as a text that reads back
    // as no number, is refused, naming the value, the field and the format;
    // what the format writes whole, to the 15 digits a float field shows, is
    // taken and reads back as it was shown.
    void numbersTheFormatWouldRound_data()
    {
        QTest::addColumn<int>("dataType");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("separators");   // decimal, then thousands
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");   // empty: written as the line says
        QTest::addColumn<QByteArray>("line");
        const QString us = QStringLiteral(".,");
        // 1.2345 under "#0.00" would be written "1.23", losing the 45, so it is refused.
        QTest::newRow("four decimals, two kept") << int(tdtFloat) << "#0.00" << us << 1.2345
                                                 << "Table: The value 1.2345 of field 'F' has more decimals than its format #0.00 keeps."
                                                 << QByteArray();
        QTest::newRow("five decimals, four kept") << int(tdtFloat) << "#0.00##" << us << 1.23456
                                                  << "Table: The value 1.23456 of field 'F' has more decimals than its format #0.00## keeps."
                                                  << QByteArray();
        QTest::newRow("no decimals kept") << int(tdtFloat) << "#,##0" << us << 1234.5
                                          << "Table: The value 1234.5 of field 'F' has more decimals than its format #,##0 keeps."
                                          << QByteArray();
        QTest::newRow("currency beyond its format") << int(tdtCurrency) << "#0.00" << us << 2.125
                                                    << "Table: The value 2.125 of field 'F' has more decimals than its format #0.00 keeps."
                                                    << QByteArray();
        // Sixteen decimal places write the value whole, so nothing is lost and the value is
        // accepted.
        QTest::newRow("a sixteenth digit") << int(tdtFloat) << "#0.0000000000000000" << us << 0.1234567890123456
                                           << "" << QByteArray("0.1234567890123456");
        // The negative section writes -1.5 as "(1.50)", which does not parse as a number, so it is
        // refused even though no digit is lost.
        QTest::newRow("a negative section") << int(tdtFloat) << "#0.00;(#0.00)" << us << -1.5
                                            << "Table: The value -1.5 of field 'F' would be written (1.50) by its format #0.00;(#0.00), which does not read back as a number."
                                            << QByteArray();
        QTest::newRow("a unit after the number") << int(tdtFloat) << "#0.00 kg" << us << 1.5
                                                 << "Table: The value 1.5 of field 'F' would be written 1.50 kg by its format #0.00 kg, which does not read back as a number."
                                                 << QByteArray();
        QTest::newRow("as many decimals as kept") << int(tdtFloat) << "#0.00" << us << 1.25 << "" << QByteArray("1.25");
        QTest::newRow("fewer decimals, padded") << int(tdtFloat) << "#0.00" << us << 1.5 << "" << QByteArray("1.50");
        QTest::newRow("thousands grouped") << int(tdtFloat) << "#,##0" << us << 1234.0 << "" << QByteArray("1,234");
        QTest::newRow("negative") << int(tdtFloat) << "#0.00" << us << -1.5 << "" << QByteArray("-1.50");
        QTest::newRow("negative currency") << int(tdtCurrency) << "#0.00" << us << -2.5 << "" << QByteArray("-2.50");
        // 1e20 is written with every digit rather than as an exponent.
        QTest::newRow("large") << int(tdtFloat) << "#0.00" << us << 1e20 << "" << QByteArray("100000000000000000000.00");
        QTest::newRow("an exponent") << int(tdtFloat) << "0.00E+00" << us << 1500.0 << "" << QByteArray("1.50E+03");
        QTest::newRow("decimal comma") << int(tdtFloat) << "#,##0.00" << ",." << 1234.5 << "" << QByteArray("1.234,50");
        // With a blank as the thousands separator and ',' as the decimal one, -1234567.25 is
        // written "-1 234 567,25".
        QTest::newRow("thousands by blanks") << int(tdtFloat) << "#,##0.00" << ", " << -1234567.25 << ""
                                             << QByteArray("-1 234 567,25");
        // the digits beyond the 15th of a sum are no decimals of the value shown
        QTest::newRow("a sum shown as 0.3") << int(tdtFloat) << "#0.00" << us << 0.1 + 0.2 << "" << QByteArray("0.30");
        // 1.1 * 1.1 is 1.2100000000000002 as a double, which shows as 1.21 to 15 digits and is
        // taken.
        QTest::newRow("a product shown as 1.21") << int(tdtFloat) << "#0.00" << us << 1.1 * 1.1 << "" << QByteArray("1.21");
    }
    void numbersTheFormatWouldRound()
    {
        QFETCH(int, dataType);
        QFETCH(QString, format);
        QFETCH(QString, separators);
        QFETCH(double, value);
        QFETCH(QString, message);
        QFETCH(QByteArray, line);
        // A width of 30 leaves room for every written value, and the ';' delimiter keeps the ','
        // of "1,234" inside its field.
        Table table(m_dir, "x\n", {{"F", TTxtDataType(dataType), 30}}, tftDelimiter, QLatin1Char(';'));
        TdsTxtDataset &ds = table.dataSet;
        ds.SetDecimalSeparator(separators.at(0));
        ds.SetThousandSeparator(separators.at(1));
        // Both formats are set, so float and currency rows take the same path.
        ds.SetFloatFormat(format);
        ds.SetCurrencyFormat(format);
        ds.Open();
        ds.Append();
        QString error;
        try {
            // The check happens when the value is assigned, before any Post.
            table.field("F")->SetAsFloat(value);
        } catch (const Exception &e) {
            error = e.message();
        }
        QCOMPARE(error, message);
        // A refused value leaves the record to be cancelled, and the file's single line "x" is all
        // the dataset holds.
        if (!message.isEmpty()) {
            ds.Cancel();
            QCOMPARE(ds.Lines().Count(), 1);
            return;
        }
        ds.Post();
        ds.SaveTable();
        QCOMPARE(table.bytes(), "x\n" + line + "\n");
        ds.Close();
        ds.Open();
        ds.Last();
        // Values are compared to the 15 significant digits a float field shows, because the file
        // holds the written text: 0.30 reads back as 0.3, which is 0.1 + 0.2 shown to 15 digits.
        const auto shown = [](double number) { return QString::number(number, 'g', 15); };
        QCOMPARE(shown(table.field("F")->AsFloat()), shown(value));
    }

    // Editing one field rewrites only that field: long values, quoting,
    // values beyond the defined fields and the other lines keep their bytes.
    void editKeepsOtherText_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // In the second line Name's quoted value is longer than 5 and Num's 123456 longer than 4,
        // and two values follow the last field. All of them keep their bytes; only "old" becomes
        // "new".
        QTest::newRow("delimited") << int(tftDelimiter)
                                   << QByteArray("first,1,x\r\n\"a long, quoted value\",123456,old,extra,values\r\nlast,2,y\r\n")
                                   << QByteArray("first,1,x\r\n\"a long, quoted value\",123456,new,extra,values\r\nlast,2,y\r\n");
        // A line shorter than the fields gets an empty Num and then the new Code: "only" becomes
        // "only,,new".
        QTest::newRow("delimited, short line") << int(tftDelimiter)
                                               << QByteArray("first,1,x\nonly\n")
                                               << QByteArray("first,1,x\nonly,,new\n");
        // a quote the file left open gets closed, or it would take in the fields written after it
        QTest::newRow("delimited, quote left open") << int(tftDelimiter)
                                                    << QByteArray("first,1,x\n\"open,1\n")
                                                    << QByteArray("first,1,x\n\"open,1\",,new\n");
        // the shorter line is written over the file's bytes; the next line keeps its own
        QTest::newRow("delimited, multi-byte text made shorter") << int(tftDelimiter)
                                                                 << QByteArray("first,1,x\n\xc3\xa9t\xc3\xa9,2,c\xc5\x93ur\nlast,3,y\n")
                                                                 << QByteArray("first,1,x\n\xc3\xa9t\xc3\xa9,2,new\nlast,3,y\n");
        // The widths are 5, 4 and 5, so "old  " is Code's slot and "tail" lies beyond the fields
        // and is kept.
        QTest::newRow("fixed") << int(tftFixed)
                               << QByteArray("aaaaa    1x\nbbbbb1234old  tail\n")
                               << QByteArray("aaaaa    1x\nbbbbb1234new  tail\n");
        // A short fixed line is padded to every slot: "bb" plus 3 blanks for Name, 4 blanks for
        // the empty Num, then "new  ".
        QTest::newRow("fixed, short line") << int(tftFixed)
                                           << QByteArray("aaaaa    1x\nbb\n")
                                           << QByteArray("aaaaa    1x\nbb       new  \n");
    }
    void editKeepsOtherText()
    {
        QFETCH(int, fileType);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        Table table(m_dir, before, {{"Name", tdtString, 5}, {"Num", tdtInteger, 4}, {"Code", tdtString, 5}},
                    TTxtFileType(fileType));
        // CSV format is needed to read the quoted value with a comma as one field.
        table.dataSet.SetCsvFormat(true);
        // Each Post writes the file, so the bytes can be compared right after it.
        table.dataSet.SetOptions(tfoSaveTableAfterPost);
        table.dataSet.Open();
        // The edit is made on the second line, so the first and the last show that other lines
        // keep their bytes.
        table.dataSet.Next();
        table.dataSet.Edit();
        table.field("Code")->SetAsString(QStringLiteral("new"));
        table.dataSet.Post();
        QCOMPARE(table.bytes(), after);
    }

    // The old values of an edit are the record as it was when the edit
    // began, also right after a post of the same record; a cancel brings
    // them back without touching the line.
    void oldValuesOfAnEdit()
    {
        // The second record's name is quoted because it holds the delimiter.
        Table table(m_dir, "first,1,x\n\"se, cond\",2,y\n", {{"Name", tdtString, 10}, {"Num", tdtInteger, 4}, {"Code", tdtString, 5}});
        table.dataSet.SetCsvFormat(true);
        table.dataSet.Open();
        table.dataSet.Next();
        table.dataSet.Edit();
        table.field("Num")->SetAsInteger(5);
        table.field("Name")->SetAsString(QStringLiteral("other"));
        // After new values are set, OldValue still gives the values the record had when Edit
        // began.
        QCOMPARE(table.field("Num")->OldValue(), QVariant(2));
        QCOMPARE(table.field("Name")->OldValue(), QVariant(QStringLiteral("se, cond")));
        QCOMPARE(table.field("Code")->OldValue(), QVariant(QStringLiteral("y")));
        table.dataSet.Cancel();
        QCOMPARE(table.field("Num")->AsInteger(), 2);
        QCOMPARE(table.field("Name")->AsString(), QStringLiteral("se, cond"));
        QCOMPARE(table.dataSet.Lines().Line(1), QStringLiteral("\"se, cond\",2,y"));

        table.dataSet.Edit();
        table.field("Num")->SetAsInteger(7);
        table.dataSet.Post();
        table.dataSet.Edit();
        table.field("Code")->SetAsString(QStringLiteral("z"));
        // A post ends the edit, so the next Edit's old values are the posted ones: Num is 7, not
        // the file's 2.
        QCOMPARE(table.field("Num")->OldValue(), QVariant(7));
        QCOMPARE(table.field("Code")->OldValue(), QVariant(QStringLiteral("y")));
        table.dataSet.Post();
        // Without saving after post, the changed line lives only in Lines(), with the untouched
        // name still quoted.
        QCOMPARE(table.dataSet.Lines().Line(1), QStringLiteral("\"se, cond\",7,z"));
    }

    // When an edit takes out the only bytes of a windows-1252 file that are
    // no UTF-8, the file must not read back as UTF-8: its other rows keep their text.
    void windows1252ThatLooksLikeUtf8AfterAnEdit()
    {
        // Row 1 holds the only non-UTF-8 byte (0xDF of "Straße"). Row 2's bytes are valid UTF-8
        // for "été" but belong to the windows-1252 file.
        Table table(m_dir, QByteArray("Stra\xdf" "e,1\n\xc3\xa9t\xc3\xa9,2\n"), {{"Name", tdtString, 10}, {"Num", tdtInteger, 4}});
        table.dataSet.SetOptions(tfoSaveTableAfterPost);
        table.dataSet.Open();
        table.dataSet.Edit();
        table.field("Name")->SetAsString(QStringLiteral("Strasse"));
        table.dataSet.Post();
        table.dataSet.Close();
        table.dataSet.Open();
        QCOMPARE(table.field("Name")->AsString(), QStringLiteral("Strasse"));
        table.dataSet.Next();
        // Read as windows-1252, each of row 2's UTF-8 bytes is a character of its own, giving
        // "Ã©tÃ©".
        QCOMPARE(table.field("Name")->AsString(), QStringLiteral("\u00c3\u00a9t\u00c3\u00a9"));
    }

    // A post whose line would read back as another row is refused, and
    // nothing reaches the file.
    void refusedPosts_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<bool>("csv");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        const int delimited = tftDelimiter, fixed = tftFixed;
        // Without CSV format a value holding the delimiter cannot be quoted, so it is refused.
        QTest::newRow("delimiter") << delimited << false << "Name" << QVariant("a,b")
                                   << "Table: Field 'Name' holds the delimiter of the file; the value would split the row.";
        // Even with CSV quoting a line break is refused.
        QTest::newRow("line break") << delimited << true << "Name" << QVariant("a\nb")
                                    << "Table: Field 'Name' holds a line break, which a line of a text file cannot hold.";
        QTest::newRow("carriage return, fixed") << fixed << false << "Name" << QVariant("a\rb")
                                                << "Table: Field 'Name' holds a line break, which a line of a text file cannot hold.";
        // The fixed Num slot is 4 wide and "123456" takes 6.
        QTest::newRow("number longer than its slot") << fixed << false << "Num" << QVariant(123456)
                                                     << "Table: The value '123456' of field 'Num' is longer than its 4 characters.";
        // The date is written "02.01.2006", 10 characters, so the width of 8 also bounds a
        // delimited field.
        QTest::newRow("date longer than its slot") << delimited << false << "Day" << QVariant(QDate(2006, 1, 2))
                                                   << "Table: The value '02.01.2006' of field 'Day' is longer than its 8 characters.";
        // The message quotes the whole line as it would be written, with the untouched fields in
        // their file text such as "01.01.06".
        QTest::newRow("character the code page lacks") << delimited << false << "Name" << QVariant("\u20ac\u4e2d")
                                                       << "The text \"\u20ac\u4e2d,1,01.01.06\" holds characters that the file's code page windows-1252 cannot hold.";
    }
    void refusedPosts()
    {
        QFETCH(int, fileType);
        QFETCH(bool, csv);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        // The leading 0xE0 makes the file windows-1252. The fixed layout follows the widths 5, 4
        // and 8 of Name, Num and Day.
        const QByteArray bytes = fileType == tftFixed ? QByteArray("\xe0    1   01.01.06\n") : QByteArray("\xe0,1,01.01.06\n");
        Table table(m_dir, bytes, {{"Name", tdtString, 5}, {"Num", tdtInteger, 4}, {"Day", tdtDate, 8}},
                    TTxtFileType(fileType));
        table.dataSet.SetCsvFormat(csv);
        table.dataSet.SetOptions(tfoSaveTableAfterPost);
        table.dataSet.Open();
        table.dataSet.Edit();
        table.dataSet.FieldByName(field)->SetAsVariant(value);
        try {
            table.dataSet.Post();
            QFAIL("the post was accepted");
        } catch (const Exception &e) {
            QCOMPARE(e.message(), message);
        }
        // A refused post leaves the dataset in edit, with the typed values still there to correct.
        QCOMPARE(table.dataSet.State(), dsEdit);
        table.dataSet.Cancel();
        // Although each post saves, the refused post wrote nothing, and after the cancel the
        // dataset holds only the one line.
        QCOMPARE(table.bytes(), bytes);
        QCOMPARE(table.dataSet.Lines().Count(), 1);
    }

    // A memory dataset has no file lines, so a value with a line break is posted and survives a
    // close and reopen.
    void inMemoryRowsMayHoldLineBreaks()
    {
        TdsTxtDataset ds;
        ds.SetIsMemory(true);
        ds.TxtFields().Add(QStringLiteral("Text"), tdtString, 40);
        ds.Open();
        ds.Append();
        ds.FieldByName(QStringLiteral("Text"))->SetAsString(QStringLiteral("two\nlines"));
        ds.Post();
        ds.Close();
        ds.Open(); // the rows stay with the dataset
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(ds.FieldByName(QStringLiteral("Text"))->AsString(), QStringLiteral("two\nlines"));
    }

    // Python's own csv reader parses the saved file and prints its rows as JSON. The rows cover
    // commas, doubled quotes, a value made only of quotes, a semicolon, and empty fields: B is
    // left unset in row 3, so it is written empty.
    void csvReadByPython()
    {
        Table table(m_dir, "", {{"A", tdtString, 30}, {"B", tdtInteger, 5}, {"C", tdtString, 30}});
        TdsTxtDataset &ds = table.dataSet;
        ds.SetCsvFormat(true);
        ds.Open();
        const QList<QStringList> rows = {
            {"plain", "1", "x"},
            {"with, comma", "2", "say \"hi\""},
            {"\"quoted\"", "", ""},
            {"", "3", "semi;colon"},
        };
        for (const QStringList &row : rows) {
            ds.Append();
            table.field("A")->SetAsString(row.at(0));
            if (!row.at(1).isEmpty())
                table.field("B")->SetAsString(row.at(1));
            table.field("C")->SetAsString(row.at(2));
            ds.Post();
        }
        ds.SaveTable();
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='')))))"),
                      table.fileName});
        // waitForFinished uses Qt's default timeout. A missing python3 makes it return false,
        // which fails here.
        QVERIFY(python.waitForFinished());
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray read = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        // Equal counts show that no quoted value was split into, or merged with, another row.
        QCOMPARE(read.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(read.at(i).toVariant().toStringList(), rows.at(i));
    }

    // The existing first line is taken as the header: it counts as no record and is kept once,
    // above the appended rows.
    void headerWrittenOnce()
    {
        Table table(m_dir, "Name,Num\n", {{"Name", tdtString, 10}, {"Num", tdtInteger, 5}});
        TdsTxtDataset &ds = table.dataSet;
        ds.SetOptions(tfoHeader | tfoSaveTableAfterPost);
        ds.Open();
        QCOMPARE(ds.RecordCount(), 0);
        QCOMPARE(ds.HeaderLine(), QStringLiteral("Name,Num"));
        ds.AppendRecord({QStringLiteral("a"), 1});
        ds.AppendRecord({QStringLiteral("b"), 2});
        ds.SaveTable();
        QCOMPARE(table.bytes(), QByteArray("Name,Num\na,1\nb,2\n"));
        ds.Close();
        ds.Open();
        QCOMPARE(ds.RecordCount(), 2);
    }

    // Rows added to an empty file with a header line get one above them, so
    // that reading the file again loses none of them to it.
    void headerMadeForNewRows_data()
    {
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QByteArray>("bytes");
        // The header quotes the field name "Num,ber" because it holds the delimiter.
        QTest::newRow("delimited") << int(tftDelimiter) << QByteArray("Name,\"Num,ber\"\na,1\nb,2\n");
        // In a fixed file the names are cut or padded to their widths: "Name " takes 5 and "Num,"
        // is "Num,ber" cut to 4.
        QTest::newRow("fixed") << int(tftFixed) << QByteArray("Name Num,\na       1\nb       2\n");
    }
    void headerMadeForNewRows()
    {
        QFETCH(int, fileType);
        QFETCH(QByteArray, bytes);
        Table table(m_dir, "", {{"Name", tdtString, 5}, {"Num,ber", tdtInteger, 4}}, TTxtFileType(fileType));
        TdsTxtDataset &ds = table.dataSet;
        ds.SetCsvFormat(true);
        ds.SetOptions(tfoHeader | tfoSaveTableAfterPost);
        ds.Open();
        ds.AppendRecord({QStringLiteral("a"), 1});
        ds.AppendRecord({QStringLiteral("b"), 2});
        QCOMPARE(table.bytes(), bytes);
        ds.Close();
        ds.Open();
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(table.field("Name")->AsString(), QStringLiteral("a"));
    }

    // Insert on the second record still appends at the end. The new record becomes current as
    // record 4, and deleting the first record moves the current record to "b".
    void insertIsAppendedAndCurrent()
    {
        Table table(m_dir, "a,1\nb,2\nc,3\n", {{"Name", tdtString, 10}, {"Num", tdtInteger, 5}});
        TdsTxtDataset &ds = table.dataSet;
        ds.SetOptions(tfoSaveTableAfterPost);
        ds.Open();
        ds.Next();
        ds.Insert();
        table.field("Name")->SetAsString(QStringLiteral("new"));
        table.field("Num")->SetAsInteger(9);
        ds.Post();
        QCOMPARE(table.bytes(), QByteArray("a,1\nb,2\nc,3\nnew,9\n"));
        QCOMPARE(table.field("Name")->AsString(), QStringLiteral("new"));
        QCOMPARE(ds.RecNo(), 4);
        ds.Edit();
        table.field("Num")->SetAsInteger(10);
        ds.Post();
        QCOMPARE(table.bytes(), QByteArray("a,1\nb,2\nc,3\nnew,10\n"));
        ds.First();
        ds.Delete();
        QCOMPARE(table.bytes(), QByteArray("b,2\nc,3\nnew,10\n"));
        QCOMPARE(table.field("Name")->AsString(), QStringLiteral("b"));
    }

    // The file is rewritten by the other writer while the dataset is open. Closing an unchanged
    // table leaves it alone, and the next open reads "other,2", so the edit writes "other,3".
    void autoSaveWritesOnlyChanges()
    {
        Table table(m_dir, "a,1\n", {{"Name", tdtString, 10}, {"Num", tdtInteger, 5}});
        TdsTxtDataset &ds = table.dataSet;
        ds.SetAutoSave(true);
        ds.Open();
        // someone else writes the file meanwhile: an unchanged table leaves it be
        WriteFile(table.fileName, "other,2\n");
        ds.Close();
        QCOMPARE(table.bytes(), QByteArray("other,2\n"));
        ds.Open();
        ds.Edit();
        table.field("Num")->SetAsInteger(3);
        ds.Post();
        ds.Close();
        QCOMPARE(table.bytes(), QByteArray("other,3\n"));
    }

    // Opening a missing file raises ETxtException with this exact text and leaves the dataset
    // inactive.
    void missingFile()
    {
        TdsTxtDataset ds;
        const QString name = m_dir.filePath(QStringLiteral("none.txt"));
        ds.SetFileName(name);
        ds.TxtFields().Add(QStringLiteral("A"), tdtString, 5);
        try {
            ds.Open();
            QFAIL("opened a missing file");
        } catch (const ETxtException &e) {
            QCOMPARE(e.message(), QStringLiteral("TdsTxtDataset.InternalOpen: File : \"%1\" doesn't exists.").arg(name));
        }
        QVERIFY(!ds.Active());
    }

    // A save that cannot complete leaves the old file whole and the change
    // to the rows undone; the change can be made again.
    void failedSaveKeepsFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("after");
        // The 43-byte second line makes the file larger than the 16 bytes errorWithSmallFiles
        // allows, so every save in these rows fails.
        const QByteArray second = QByteArray(40, 'b') + ",2\n";
        // The new name takes 80 characters, longer than the line it replaces.
        QTest::newRow("edit") << "edit" << QString(80, QLatin1Char('z')) << QByteArray(80, 'z') + ",1\n" + second;
        // the new line fits the old one's bytes in the file's buffer
        QTest::newRow("edit, same length") << "edit" << "z" << "z,1\n" + second;
        QTest::newRow("insert") << "insert" << "new" << "a,1\n" + second + "new,3\n";
        QTest::newRow("delete") << "delete" << QString() << second;
    }
    void failedSaveKeepsFile()
    {
        QFETCH(QString, change);
        QFETCH(QString, name);
        QFETCH(QByteArray, after);
        const QByteArray bytes = "a,1\n" + QByteArray(40, 'b') + ",2\n";
        Table table(m_dir, bytes, {{"Name", tdtString, 100}, {"Num", tdtInteger, 5}});
        TdsTxtDataset &ds = table.dataSet;
        ds.SetOptions(tfoSaveTableAfterPost);
        ds.Open();
        // A delete row needs no edit first. Every other row posts what was typed.
        const std::function<void()> action = [&] { change == QLatin1String("delete") ? ds.Delete() : ds.Post(); };
        if (change == QLatin1String("edit")) {
            ds.Edit();
            table.field("Name")->SetAsString(name);
        } else if (change == QLatin1String("insert")) {
            ds.Append();
            table.field("Name")->SetAsString(name);
            table.field("Num")->SetAsInteger(3);
        }
        // The state before the failing save is recorded so the test can show it is unchanged after
        // the failure.
        const TDataSetState state = ds.State();
        const QString error = errorWithSmallFiles(action);
        // The save fails with a stream error whose message names the file and the size limit's
        // reason.
        QCOMPARE(error, QStringLiteral("Cannot create file \"%1\". %2").arg(table.fileName, FileSizeLimit::Reason()));
        QCOMPARE(table.bytes(), bytes);
        // The rows in memory are back to the file's two lines, with "a,1" first, even for the edit
        // and the delete.
        QCOMPARE(ds.Lines().Count(), 2);
        QCOMPARE(ds.Lines().Line(0), QStringLiteral("a,1"));
        // the typed values are still there to post again
        QCOMPARE(ds.State(), state);
        // The limit ended with errorWithSmallFiles, so repeating the same action now saves and
        // gives the row's expected bytes.
        action();
        QCOMPARE(table.bytes(), after);
    }

    // Closing with AutoSave when the file cannot be written: the rows stay
    // with the dataset and the next close writes them.
    void failedAutoSaveKeepsRows()
    {
        const QByteArray bytes = "a,1\n";
        Table table(m_dir, bytes, {{"Name", tdtString, 100}, {"Num", tdtInteger, 5}});
        TdsTxtDataset &ds = table.dataSet;
        ds.SetAutoSave(true);
        ds.Open();
        // The 80-character row makes the file larger than the 16-byte limit.
        ds.AppendRecord({QString(80, QLatin1Char('z')), 2});
        QVERIFY(!errorWithSmallFiles([&] { ds.Close(); }).isEmpty());
        QCOMPARE(table.bytes(), bytes);
        // After the failed close the dataset keeps its two rows in memory rather than reading the
        // one-row file.
        ds.Open();
        QCOMPARE(ds.RecordCount(), 2);
        ds.Close();
        // The close without the limit writes both rows.
        QCOMPARE(table.bytes(), "a,1\n" + QByteArray(80, 'z') + ",2\n");
    }

    // Without AutoSave closing drops the changes: opened again the table
    // shows the file's rows.
    void reopeningWithoutAutoSaveReadsTheFile()
    {
        Table table(m_dir, "a,1\n", {{"Name", tdtString, 10}, {"Num", tdtInteger, 5}});
        TdsTxtDataset &ds = table.dataSet;
        ds.Open();
        ds.Edit();
        table.field("Name")->SetAsString(QStringLiteral("changed"));
        ds.Post();
        ds.AppendRecord({QStringLiteral("added"), 2});
        // Without AutoSave the edit and the appended row are dropped here, and the file keeps
        // "a,1".
        ds.Close();
        QCOMPARE(table.bytes(), QByteArray("a,1\n"));
        ds.Open();
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(table.field("Name")->AsString(), QStringLiteral("a"));
    }

    // Unsaved rows stay with the file they belong to: pointed at another
    // file, the dataset shows that file's rows and never writes the old ones there.
    void unsavedRowsStayWithTheirFile()
    {
        Table table(m_dir, "a,1\n", {{"Name", tdtString, 100}, {"Num", tdtInteger, 5}});
        TdsTxtDataset &ds = table.dataSet;
        ds.SetAutoSave(true);
        ds.Open();
        ds.AppendRecord({QString(80, QLatin1Char('z')), 2});
        // The failed close leaves the unsaved 80-character row with the dataset.
        QVERIFY(!errorWithSmallFiles([&] { ds.Close(); }).isEmpty());
        const QString other = m_dir.filePath(QStringLiteral("other.txt"));
        WriteFile(other, "x,9\n");
        ds.SetFileName(other);
        ds.Open();
        // After the file name changes, the dataset shows the other file's single row instead of
        // the unsaved one.
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(table.field("Name")->AsString(), QStringLiteral("x"));
        ds.Close();
        // The close with AutoSave on leaves the other file's bytes as they were.
        QCOMPARE(readFile(other), QByteArray("x,9\n"));
    }

    void filterLocateLookup()
    {
        Table table(m_dir, "Smith,7\nSm,5\nJones,12\n,3\n", {{"Name", tdtString, 10}, {"Qty", tdtInteger, 5}});
        TdsTxtDataset &ds = table.dataSet;
        // 'Sm*' matches the start of a name, so Smith and Sm pass; Jones passes on Qty > 10, and
        // the empty name with Qty 3 does not.
        ds.SetFilter(QStringLiteral("Name = 'Sm*' OR Qty > 10"));
        ds.SetFiltered(true);
        ds.Open();
        QStringList names;
        for (ds.First(); !ds.Eof(); ds.Next())
            names << table.field("Name")->AsString();
        QCOMPARE(names, (QStringList{"Smith", "Sm", "Jones"}));
        // With partial compare off, 'Sm*' no longer matches Smith or Sm, and only Jones remains
        // through its Qty.
        ds.SetFilterOptions(foNoPartialCompare);
        names.clear();
        for (ds.First(); !ds.Eof(); ds.Next())
            names << table.field("Name")->AsString();
        QCOMPARE(names, QStringList{"Jones"});
        ds.SetFiltered(false);

        // A case-insensitive locate finds "Jones" from "jones" and moves to that record.
        QVERIFY(ds.Locate(QStringLiteral("Name"), QStringLiteral("jones"), loCaseInsensitive));
        QCOMPARE(table.field("Qty")->AsInteger(), 12);
        // A lookup returns another field of the matching record, or null when no record matches,
        // and leaves the current record on Jones.
        QCOMPARE(ds.Lookup(QStringLiteral("Qty"), 5, QStringLiteral("Name")), QVariant(QStringLiteral("Sm")));
        QVERIFY(VarIsNull(ds.Lookup(QStringLiteral("Qty"), 99, QStringLiteral("Name"))));
        QCOMPARE(table.field("Qty")->AsInteger(), 12);
        // a failed search keeps the current record, as on every other dataset
        QVERIFY(!ds.Locate(QStringLiteral("Name"), QStringLiteral("nobody"), {}));
        QCOMPARE(table.field("Qty")->AsInteger(), 12);
        QVERIFY(!ds.Eof());
    }

    void fieldDefinitions()
    {
        TTxtFields fields;
        fields.Add(QStringLiteral("Name"), tdtString, 10);
        fields.Add(QStringLiteral("When"), tdtDate, 10);
        // The name search ignores case, so "WHEN" finds "When"; an unknown name gives null.
        QCOMPARE(fields.FindByName(QStringLiteral("WHEN")), fields.Items(1));
        QVERIFY(!fields.FindByName(QStringLiteral("none")));
        TTxtFields copy;
        // Assign copies every definition, with its type.
        copy.Assign(fields);
        QCOMPARE(copy.Count(), 2);
        QCOMPARE(copy.Items(1)->DataType(), tdtDate);
        // A field without a name shows its class name.
        QCOMPARE(TTxtField().DisplayName(), QStringLiteral("TTxtField"));
        QCOMPARE(TxtDataTypeToFieldType(tdtCurrency), ftCurrency);
    }
};

QTEST_MAIN(TestTxtDataset)
#include "tst_txtdataset.moc"
