/*
 * Tests TBTRVField and TBTRVFields: how GetValue reads each Btrieve data type from record bytes
 * and how SetValue writes it. It also covers true-null indicator bytes, refused values, size
 * limits, lookup and copying, the layout checks made when a table opens, fields built from key
 * segments, extended type codes and UTC time stamps. A field reads and writes at its own offset in
 * the whole record buffer, and GetValue returns false for an empty or null value. Errors go
 * through the TBTRVTableInfo given to TBTRVFields, so the Table below supplies the T1 and CUST.BTR
 * that appear in every expected message.
 */
#include "data/btrieve/btrvcodepage.h"
#include "data/btrieve/btrvfields.h"
#include "data/btrieve/btrvvalues.h"
#include "platform/dataset/fielddefs.h"
#include "support/dialogrecorder.h"

#include <QTimeZone>
#include "platform/core/sysutils.h"
#include "platform/core/wallclock.h"
#include "support/errormessage.h"

#include <QtTest>

#include <ctime>

namespace {

// A table that names its errors.
class Table : public TBTRVTableInfo
{
public:
    // These two names give the prefix and the parenthesised suffix of each expected error message.
    QString ComponentName() const override { return QStringLiteral("T1"); }
    QString TableName() const override { return QStringLiteral("CUST.BTR"); }
};

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QByteArray ticks(const QDateTime &utc)
{
    // Eight bytes, lowest first, of the tick count for a UTC instant: the stored form of a
    // btTimeStamp.
    QByteArray out(8, '\0');
    quint64 value = quint64(BTRVTicksFromDateTime(utc));
    for (int i = 0; i < 8; ++i, value >>= 8)
        out[i] = char(value);
    return out;
}

QByteArray doubleBytes(double value)
{
    // The double's eight bytes in host order.
    return QByteArray(reinterpret_cast<const char *>(&value), 8);
}

// "Name:type:size@offset" for every field.
QString describe(const TBTRVFields &fields)
{
    // A true-null field gets a trailing "?", so "Field1:btInt64:8@1?" is an eight-byte Int64 at
    // offset 1 with a null indicator.
    QStringList out;
    for (int i = 0; i < fields.Count(); ++i) {
        const TBTRVField *f = fields.Items(i);
        out << QStringLiteral("%1:%2:%3@%4%5").arg(f->FieldName(), BTRVDataTypeNames().at(f->DataType()))
                   .arg(f->Size()).arg(f->Offset()).arg(f->TrueNull() ? QStringLiteral("?") : QString());
    }
    return out.join(u' ');
}

} // namespace

class TestBtrvFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // a zone with summer time: time stamps are stored in UTC
        qputenv("TZ", "Europe/Ljubljana");
        // tzset makes the C library take up the new TZ before any local time is computed; this
        // zone is one hour ahead of UTC in winter and two hours ahead in summer.
        tzset();
    }

    // Every type: stored bytes read as a value (or as empty), and the value
    // written back as bytes.
    void values_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("written"); // empty: as stored

        // none is an invalid QVariant; rows that use it only check emptiness and the written
        // bytes.
        const QVariant none;
        QTest::newRow("tinyint negative") << int(btTinyInt) << 1 << 0 << hex("fb") << false << QVariant(-5) << QByteArray();
        // 0x80 as a signed byte is -128.
        QTest::newRow("tinyint lowest") << int(btTinyInt) << 1 << 0 << hex("80") << false << QVariant(-128) << QByteArray();
        // Values are little-endian: 0080 is 0x8000, the lowest smallint.
        QTest::newRow("smallint") << int(btSmallInt) << 2 << 0 << hex("0080") << false << QVariant(-32768) << QByteArray();
        QTest::newRow("integer") << int(btInteger) << 4 << 0 << hex("2a000000") << false << QVariant(42) << QByteArray();
        QTest::newRow("integer lowest") << int(btInteger) << 4 << 0 << hex("00000080") << false << QVariant(-2147483647 - 1) << QByteArray();
        // The lowest int32 is a value, but the one just above it, 01000080, reads as empty.
        QTest::newRow("integer sentinel") << int(btInteger) << 4 << 0 << hex("01000080") << true << none << QByteArray();
        QTest::newRow("word 65535 is a value") << int(btWord) << 2 << 0 << hex("ffff") << false << QVariant(65535) << QByteArray();
        // The bytes that are empty for btInteger are a value for the unsigned btCardinal.
        QTest::newRow("cardinal 2147483649 is a value") << int(btCardinal) << 4 << 0 << hex("01000080") << false << QVariant(qint64(2147483649LL)) << QByteArray();
        QTest::newRow("cardinal 0") << int(btCardinal) << 4 << 0 << hex("00000000") << false << QVariant(qint64(0)) << QByteArray();
        QTest::newRow("single") << int(btSingle) << 4 << 0 << hex("0000c03f") << false << QVariant(1.5) << QByteArray();
        QTest::newRow("single sentinel") << int(btSingle) << 4 << 0 << hex("01008080") << true << none << QByteArray();
        QTest::newRow("real48 one") << int(btReal48) << 6 << 0 << hex("810000000000") << false << QVariant(1.0) << QByteArray();
        QTest::newRow("real48 minus two") << int(btReal48) << 6 << 0 << hex("820000000080") << false << QVariant(-2.0) << QByteArray();
        QTest::newRow("real48 sentinel") << int(btReal48) << 6 << 0 << hex("010000000080") << true << none << QByteArray();
        QTest::newRow("double") << int(btDouble) << 8 << 0 << doubleBytes(2.5) << false << QVariant(2.5) << QByteArray();
        QTest::newRow("double sentinel") << int(btDouble) << 8 << 0 << doubleBytes(-1.0E308) << true << none << QByteArray();
        // Trailing blanks are dropped on reading; zero padding reads the same but is written back
        // as blanks.
        QTest::newRow("string padded with blanks") << int(btString) << 5 << 0 << hex("4142202020") << false << QVariant("AB") << QByteArray();
        QTest::newRow("string padded with zeros") << int(btString) << 5 << 0 << hex("4142000000") << false << QVariant("AB") << hex("4142202020");
        // A string of only zeros reads as empty and is written back as five blanks.
        QTest::newRow("string all zeros") << int(btString) << 5 << 0 << hex("0000000000") << true << none << hex("2020202020");
        QTest::newRow("lstring") << int(btLString) << 4 << 0 << hex("02414200") << false << QVariant("AB") << QByteArray();
        // The length byte 5 exceeds the three bytes behind it, so three characters are read and
        // the written length byte is 3.
        QTest::newRow("lstring length beyond size") << int(btLString) << 4 << 0 << hex("05414243") << false << QVariant("ABC") << hex("03414243");
        QTest::newRow("zstring") << int(btZString) << 4 << 0 << hex("41420000") << false << QVariant("AB") << QByteArray();
        // A zstring may fill its whole size with no terminating zero.
        QTest::newRow("zstring full") << int(btZString) << 4 << 0 << hex("41424344") << false << QVariant("ABCD") << QByteArray();
        // A varchar of size 3 takes four bytes, one more than its size.
        QTest::newRow("varchar") << int(btVarChar) << 3 << 0 << hex("41420000") << false << QVariant("AB") << QByteArray();
        // Day, month, then a two-byte year, lowest first: 1f 0c e4 07 is 31, 12, 0x07E4 = 2020.
        QTest::newRow("date") << int(btDate) << 4 << 0 << hex("1f0ce407") << false << QVariant(QDate(2020, 12, 31)) << QByteArray();
        QTest::newRow("date zero") << int(btDate) << 4 << 0 << hex("00000000") << true << none << QByteArray();
        // A day that its month lacks reads as empty, and the empty value is written as zeros.
        QTest::newRow("date invalid") << int(btDate) << 4 << 0 << hex("1f02e407") << true << none << hex("00000000");
        // Hundredths, seconds, minutes, hour: 0x32 0x1E 0x0A 0x08 is 50, 30, 10, 8.
        QTest::newRow("time") << int(btTime) << 4 << 0 << hex("321e0a08") << false << QVariant(QTime(8, 10, 30, 500)) << QByteArray();
        // Zero bytes mean an empty time, so midnight is written as one hundredth of a second and
        // read back as midnight.
        QTest::newRow("time 00:00:00.01 is midnight") << int(btTime) << 4 << 0 << hex("01000000") << false << QVariant(QTime(0, 0)) << QByteArray();
        QTest::newRow("time zero") << int(btTime) << 4 << 0 << hex("00000000") << true << none << QByteArray();
        // The last hundredth of the day also reads as empty and is written as zeros.
        QTest::newRow("time 23:59:59.99") << int(btTime) << 4 << 0 << hex("633b3b17") << true << none << hex("00000000");
        // The stored ticks are UTC and read as local time: 12:00 UTC is 14:00 in summer and 13:00
        // in winter.
        QTest::newRow("timestamp summer") << int(btTimeStamp) << 8 << 0
            << ticks(QDateTime(QDate(2020, 6, 15), QTime(12, 0, 0, 123), Qt::UTC)) << false
            << QVariant(QDateTime(QDate(2020, 6, 15), QTime(14, 0, 0, 123))) << QByteArray();
        QTest::newRow("timestamp winter") << int(btTimeStamp) << 8 << 0
            << ticks(QDateTime(QDate(2020, 1, 15), QTime(12, 0), Qt::UTC)) << false
            << QVariant(QDateTime(QDate(2020, 1, 15), QTime(13, 0))) << QByteArray();
        QTest::newRow("timestamp zero") << int(btTimeStamp) << 8 << 0 << hex("0000000000000000") << true << none << QByteArray();
        QTest::newRow("autoinc") << int(btAutoInc) << 4 << 0 << hex("05000000") << false << QVariant(5) << QByteArray();
        QTest::newRow("autoinc sentinel") << int(btAutoInc) << 4 << 0 << hex("01000080") << true << none << QByteArray();
        QTest::newRow("currency") << int(btCurrency) << 8 << 0 << hex("87d6120000000000") << false << QVariant(123.4567) << QByteArray();
        QTest::newRow("currency sentinel") << int(btCurrency) << 8 << 0 << hex("f0d8c06ff2862300") << true << none << QByteArray();
        QTest::newRow("bit set") << int(btBit) << 1 << 0 << hex("04") << false << QVariant(true) << QByteArray();
        QTest::newRow("bit clear") << int(btBit) << 1 << 0 << hex("fb") << false << QVariant(false) << hex("00");
        // A blob reference reads no value but counts as present, and writing the null value stores
        // zeros.
        QTest::newRow("blob present") << int(btBLOB) << 8 << 0 << hex("0500000008000000") << false << none << hex("0000000000000000");
        QTest::newRow("blob empty") << int(btBLOB) << 8 << 0 << hex("0000000000000000") << true << none << QByteArray();
        QTest::newRow("memo present") << int(btMemo) << 8 << 0 << hex("0500000008000000") << false << none << hex("0000000000000000");
        QTest::newRow("byte") << int(btByte) << 1 << 0 << hex("fb") << false << QVariant(251) << QByteArray();
        // Unlike btInteger, an Int64 has no empty pattern: zero is a value.
        QTest::newRow("int64 0 is a value") << int(btInt64) << 8 << 0 << hex("0000000000000000") << false << QVariant(qint64(0)) << QByteArray();
        QTest::newRow("int64 negative") << int(btInt64) << 8 << 0 << hex("fbffffffffffffff") << false << QVariant(qint64(-5)) << QByteArray();
        // The last nibble carries the sign: d and b read negative and d is what gets written,
        // while f is positive.
        QTest::newRow("bcd negative") << int(btBCD) << 3 << 2 << hex("12345d") << false << QVariant(-123.45) << QByteArray();
        QTest::newRow("bcd sign b is negative") << int(btBCD) << 3 << 2 << hex("12345b") << false << QVariant(-123.45) << hex("12345d");
        // Six stored decimals are read rounded to four, and the rounded value is what gets written
        // back.
        QTest::newRow("bcd six decimals") << int(btBCD) << 4 << 6 << hex("1234567f") << false << QVariant(1.2346) << hex("1234600f");
        QTest::newRow("bcd zero") << int(btBCD) << 2 << 0 << hex("000f") << false << QVariant(0.0) << QByteArray();
        // btAutoIncSmall reads its two bytes signed: fbff is -5.
        QTest::newRow("autoincsmall is signed") << int(btAutoIncSmall) << 2 << 0 << hex("fbff") << false << QVariant(-5) << QByteArray();
        // An LVAR with data reads no value but is present; writing the null value clears all 1024
        // bytes.
        QTest::newRow("lvar present") << int(btLVAR) << 1024 << 0 << QByteArray(1024, '\1') << false << none << QByteArray(1024, '\0');
        QTest::newRow("note empty") << int(btNOTE) << 1024 << 0 << QByteArray(1024, '\0') << true << none << QByteArray();
        // A non-zero byte reads true, and true is written with all bits set.
        QTest::newRow("smallbool") << int(btSmallBool) << 1 << 0 << hex("01") << false << QVariant(true) << hex("ff");
        QTest::newRow("smallbool false") << int(btSmallBool) << 1 << 0 << hex("00") << false << QVariant(false) << QByteArray();
        QTest::newRow("longbool") << int(btLongBool) << 2 << 0 << hex("0100") << false << QVariant(true) << hex("ffff");
        // Only the first byte decides: 0001 reads false and is written as zeros.
        QTest::newRow("longbool second byte only") << int(btLongBool) << 2 << 0 << hex("0001") << false << QVariant(false) << hex("0000");
    }

    void values()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, decimals);
        QFETCH(QByteArray, stored);
        QFETCH(bool, empty);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, written);

        TBTRVFields fields;
        TBTRVField *field = fields.AddField(QStringLiteral("F"), TBTRVDataType(type));
        field->SetSize(quint16(size));
        field->SetDecimals(quint8(decimals));
        field->SetOffsetBit(4);
        // The physical length must equal the row's byte count, e.g. four bytes for a varchar of
        // size 3.
        QCOMPARE(field->PhysicalLength(), stored.size());
        const TBTRVTextConversion text;

        QVariant read;
        QCOMPARE(field->GetValue(stored, text, read), !empty);
        if (!empty && value.isValid()) {
            QCOMPARE(read.typeId(), value.typeId());
            // Doubles are compared as numbers, which QCOMPARE matches fuzzily.
            if (value.typeId() == QMetaType::Double)
                QCOMPARE(read.toDouble(), value.toDouble());
            else
                QCOMPARE(read, value);
        }
        // Starting from zeros, any byte the field does not write stays zero in the comparison.
        QByteArray record(stored.size(), '\0');
        // An empty row writes a null QVariant, giving the type's empty form.
        field->SetValue(record, empty ? QVariant() : value, text);
        // A null written value means the bytes must come back exactly as stored.
        QCOMPARE(record.toHex(), (written.isNull() ? stored : written).toHex());
    }

    void trueNull()
    {
        TBTRVFields fields;
        TBTRVField *field = fields.AddField(QStringLiteral("Amount"), btInt64);
        field->SetTrueNull(true);
        // The null indicator byte comes first, so the value starts at offset 1.
        fields.ComputeOffsets();
        QCOMPARE(field->Offset(), 1);
        const TBTRVTextConversion text;
        // The template marks the field null with indicator 1 and zeros the value.
        QByteArray record = fields.TemplateRecord(9);
        QCOMPARE(record.toHex(), QByteArray("010000000000000000"));
        QVariant value;
        QVERIFY(!field->GetValue(record, text, value));
        // Writing 0 clears the indicator, and the zero Int64 then reads as a value.
        field->SetValue(record, qint64(0), text);
        QCOMPARE(record.toHex(), QByteArray("000000000000000000"));
        QVERIFY(field->GetValue(record, text, value));
        QCOMPARE(value, QVariant(qint64(0)));
        // A null QVariant sets the indicator back to 1.
        field->SetValue(record, QVariant(), text);
        QCOMPARE(record.at(0), '\1');

        // auto-increment and bit fields have no null indicator
        field->SetDataType(btAutoInc);
        field->SetTrueNull(true);
        QVERIFY(!field->TrueNull());
    }

    // Values a field cannot hold are refused, naming the field.
    void refusedValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        // Three BCD bytes hold five digits and a sign nibble, as "bcd negative" shows, while
        // 12345.67 needs seven digits.
        QTest::newRow("bcd digits beyond the size") << int(btBCD) << 3 << 2 << QVariant(12345.67)
            << "T1: The value 12345.67 does not fit into field PRICE(CUST.BTR).";
        QTest::newRow("tinyint") << int(btTinyInt) << 1 << 0 << QVariant(300)
            << "T1: 300 is not a valid value for field 'PRICE'. The allowed range is -128 to 127(CUST.BTR).";
        QTest::newRow("cardinal negative") << int(btCardinal) << 4 << 0 << QVariant(qint64(-1))
            << "T1: -1 is not a valid value for field 'PRICE'. The allowed range is 0 to 4294967295(CUST.BTR).";
        QTest::newRow("text beyond the code page") << int(btString) << 10 << 0 << QVariant(QStringLiteral("5\u20ac"))
            << "T1: The text of field PRICE holds characters that the code page IBM437 cannot hold(CUST.BTR).";
        QTest::newRow("string longer than the field") << int(btString) << 5 << 0 << QVariant("Smithson")
            << "T1: The value 'Smithson' is longer than the 5 characters of field PRICE(CUST.BTR).";
        QTest::newRow("zstring longer than the field") << int(btZString) << 4 << 0 << QVariant("ABCDE")
            << "T1: The value 'ABCDE' is longer than the 4 characters of field PRICE(CUST.BTR).";
        // An lstring's first byte is its length, so size 4 leaves three characters, and trailing
        // blanks count against them.
        QTest::newRow("lstring counts its blanks") << int(btLString) << 4 << 0 << QVariant("ABC ")
            << "T1: The value 'ABC ' is longer than the 3 characters of field PRICE(CUST.BTR).";
        // the hour the zone's clocks skip holds no instant
        const TWallDateTime skipped(QDate(2024, 3, 31), TWallTime(2, 30, 0));
        QTest::newRow("time stamp in a skipped hour") << int(btTimeStamp) << 8 << 0 << QVariant::fromValue(skipped)
            << "T1: The time " + DateTimeToStr(skipped) + " of field PRICE does not exist in the time zone "
                   "Europe/Ljubljana: its clocks skip it(CUST.BTR).";
    }

    void refusedValues()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, decimals);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        const Table table;
        TBTRVFields fields(&table);
        TBTRVField *field = fields.AddField(QStringLiteral("PRICE"), TBTRVDataType(type));
        field->SetSize(quint16(size));
        field->SetDecimals(quint8(decimals));
        TBTRVTextConversion text;
        text.ConvertStrings = csConvertOEM;
        // Filled with 0x55 so that a partial write before the refusal shows up as a changed byte.
        QByteArray record(field->PhysicalLength(), '\x55');
        const QByteArray before = record;
        // ErrorOf gives the message of the error the call raises, or an empty string when none is
        // raised.
        QCOMPARE(ErrorOf([&] { field->SetValue(record, value, text); }), message);
        // For these types the refusal leaves the record untouched; for the other types only the
        // message is checked.
        if (type == btBCD || type == btTimeStamp || IsBTRVStringType(TBTRVDataType(type)))
            QCOMPARE(record, before);
    }

    // A text longer than its field only by the padding the field adds
    // anyway is held whole.
    void textsHeldWhole_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        // Five letters fit, and the trailing blanks are the padding a string gets anyway.
        QTest::newRow("string with trailing blanks") << int(btString) << 5 << "Smith   " << QByteArray("Smith");
        QTest::newRow("zstring with trailing zeros") << int(btZString) << 4 << QString::fromLatin1("ABCD\0\0", 6)
                                                     << QByteArray("ABCD");
        // A varchar of size 2 takes three bytes, the last one zero.
        QTest::newRow("varchar with trailing zeros") << int(btVarChar) << 2 << QString::fromLatin1("AB\0", 3)
                                                     << QByteArray("AB\0", 3);
        QTest::newRow("shorter string, padded") << int(btString) << 5 << "Smi" << QByteArray("Smi  ");
    }
    void textsHeldWhole()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        TBTRVFields fields;
        TBTRVField *field = fields.AddField(QStringLiteral("F"), TBTRVDataType(type), quint16(size));
        // Filling with 0x55 makes sure every byte, padding included, is written.
        QByteArray record(field->PhysicalLength(), '\x55');
        field->SetValue(record, text, TBTRVTextConversion());
        QCOMPARE(record, written);
    }

    void sizes()
    {
        // Messages collects the warnings raised while the field is resized below.
        DialogRecorder dialogs;
        TBTRVFields fields;
        TBTRVField *field = fields.Add();
        field->SetFieldName(QStringLiteral("F"));
        // A new field is a varchar of size 1, two bytes in the record.
        QCOMPARE(field->DataType(), btVarChar);
        QCOMPARE(field->Size(), 1);
        QCOMPARE(field->PhysicalLength(), 2);
        field->SetSize(300);
        // Sizes above 254 are clamped, with one warning naming the field.
        QCOMPARE(field->Size(), 254);
        QCOMPARE(dialogs.Messages, QStringList{"TBTRVTable: F: size not in 1..254, changed to 254."});

        field->SetDataType(btInteger);
        field->SetSize(2);
        // Fixed-size types keep their own size: the integer stays 4 whatever size is set, BCD then
        // keeps the 4, and no further warning is raised.
        QCOMPARE(field->Size(), 4);
        field->SetDataType(btBCD);
        QCOMPARE(field->Size(), 4);
        QCOMPARE(dialogs.Messages.size(), 1);

        // a field added behind the last one starts where it ends
        fields.AddField(QStringLiteral("G"), btVarChar, 10);
        // F, now a four-byte BCD at offset 0, ends at 4.
        QCOMPARE(fields.Items(1)->Offset(), 4);
        fields.AddField(QStringLiteral("H"), btInteger);
        // G takes 11 bytes from offset 4, so H starts at 15.
        QCOMPARE(fields.Items(2)->Offset(), 15);
    }

    void lookUpAndCopy()
    {
        const Table table;
        TBTRVFields fields(&table);
        TBTRVField *field = fields.AddField(QStringLiteral("Price"), btBCD, 5);
        field->SetDecimals(2);
        field->SetFlags(ffRequired | ffTrueNull);
        // Lookup by name ignores case.
        QCOMPARE(fields.FindField(QStringLiteral("PRICE")), field);
        QCOMPARE(ErrorOf([&] { fields.FieldByName(QStringLiteral("X")); }), QStringLiteral("T1: Field X doesn't exists(CUST.BTR)."));

        TBTRVFields copy;
        // Assign copies the field list with decimals and flags.
        copy.Assign(fields);
        QCOMPARE(describe(copy), describe(fields));
        QCOMPARE(copy.Items(0)->Decimals(), 2);
        QCOMPARE(copy.Items(0)->Flags(), TBTRVFieldFlags(ffRequired | ffTrueNull));

        TFieldDefs defs;
        fields.AddFieldDefs(defs);
        // A BCD field becomes a float field def, and ffRequired makes it required.
        QCOMPARE(defs[0].DataType, ftFloat);
        QVERIFY(defs[0].Required());
    }

    void errorsWithoutAName()
    {
        class Unnamed : public Table
        {
            QString ComponentName() const override { return QString(); }
        } table;
        // An empty component name still leaves the colon and blank in front of the text.
        QCOMPARE(EBTRVException(&table, QStringLiteral("Bad")).message(), QStringLiteral(": Bad(CUST.BTR)."));
    }

    // The checks made when a table opens.
    void layout_data()
    {
        QTest::addColumn<QStringList>("fields"); // type:size
        QTest::addColumn<QString>("message");
        QTest::newRow("blob and lvar") << QStringList{"btInteger:4", "btBLOB:8", "btLVAR:100"}
                                       << "T1: Cannot mix btBLOB, btMemo with btLVAR, btNote(CUST.BTR).";
        QTest::newRow("two lvars") << QStringList{"btInteger:4", "btLVAR:100", "btLVAR:100"}
                                   << "T1: There can be only one btLVAR, btNote field in record(CUST.BTR).";
        QTest::newRow("lvar not last") << QStringList{"btNOTE:100", "btInteger:4"}
                                       << "T1: btLVAR, btNote must be the last field in the record(CUST.BTR).";
        QTest::newRow("lvar too long") << QStringList{"btString:200", "btLVAR:32600"}
                                       << "T1: btLVAR, btNote can be at most 32561 bytes long(CUST.BTR).";
        // An empty message means CheckLayout raises nothing.
        QTest::newRow("lvar last") << QStringList{"btString:200", "btNOTE:1000"} << "";
        QTest::newRow("blobs") << QStringList{"btBLOB:8", "btMemo:8"} << "";
    }

    void layout()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        const Table table;
        TBTRVFields list(&table);
        for (const QString &field : fields) {
            const QStringList parts = field.split(u':');
            // The type is found by its index in BTRVDataTypeNames, and the fields stay unnamed.
            list.AddField(QString(), TBTRVDataType(BTRVDataTypeNames().indexOf(parts[0])), quint16(parts[1].toInt()));
        }
        QCOMPARE(ErrorOf([&] { list.CheckLayout(); }), message);
    }

    void recordLength()
    {
        const Table table;
        TBTRVFields fields(&table);
        fields.AddField(QStringLiteral("A"), btInteger);
        fields.AddField(QStringLiteral("B"), btString, 10);
        fields.AddField(QStringLiteral("C"), btLVAR, 100);
        // A and B end at byte 14, so a length of 13 is too short for them.
        QCOMPARE(fields.PhysicalRecordLength(14), 16);
        QCOMPARE(ErrorOf([&] { fields.PhysicalRecordLength(13); }),
                 QStringLiteral("T1: Bad record definition, a field's offset + size reaches beyond physical record "
                                "definition(CUST.BTR)."));
        // trueNull shows the indicator byte just before the value; at offset 0 a true-null B has
        // no byte in front of it, and TemplateRecord refuses it.
        fields.Items(1)->SetTrueNull(true);
        fields.Items(1)->SetOffset(0);
        QCOMPARE(ErrorOf([&] { fields.TemplateRecord(20); }),
                 QStringLiteral("T1: Offset of the field B is out of bounds(CUST.BTR)."));
    }

    // A file without a description gets fields over its key segments and
    // string pieces over the bytes between.
    void fieldsFromKeys_data()
    {
        QTest::addColumn<int>("recordLength");
        QTest::addColumn<QList<int>>("segments"); // position, length, type
        QTest::addColumn<QString>("fields");
        // Segment positions are 1-based: position 5 is offset 4, and the gap in front becomes a
        // varchar of size 3, which takes four bytes.
        QTest::newRow("integer at 5") << 20 << QList<int>{5, 4, 1}
            << "Field0:btVarChar:3@0 Field4:btInteger:4@4 Field8:btString:12@8";
        QTest::newRow("middle gap and two gaps") << 40 << QList<int>{1, 2, 1, 20, 8, 11}
            << "Field0:btSmallInt:2@0 Field2:btString:17@2 Field19:btZString:8@19 Field27:btString:13@27";
        // The 596-byte gap is split into strings of at most 255 bytes: 255, 255 and 86.
        QTest::newRow("long gap in pieces") << 600 << QList<int>{1, 4, 2}
            << "Field0:btSingle:4@0 Field4:btString:255@4 Field259:btString:255@259 Field514:btString:86@514";
        QTest::newRow("one-byte gap") << 6 << QList<int>{2, 4, 14, 1, 1, 14}
            << "Field0:btByte:1@0 Field1:btCardinal:4@1 Field5:btString:1@5";
        // A one-byte segment of type 255 becomes the null indicator of the Int64 behind it instead
        // of a field of its own.
        QTest::newRow("null indicator") << 9 << QList<int>{1, 1, 255, 2, 8, 1}
            << "Field1:btInt64:8@1?";
        // A segment inside another adds no field of its own.
        QTest::newRow("overlapping keys") << 8 << QList<int>{1, 8, 0, 3, 2, 1}
            << "Field0:btString:8@0";
    }

    void fieldsFromKeys()
    {
        QFETCH(int, recordLength);
        QFETCH(QList<int>, segments);
        QFETCH(QString, fields);
        QList<TBTRVKeySpec> specs;
        for (int i = 0; i < segments.size(); i += 3)
            specs.append({segments[i], segments[i + 1], segments[i + 2]});
        TBTRVFields list;
        list.AddField(QStringLiteral("Old"), btInteger);
        // The field added before is replaced; none of the expected lists holds Old.
        list.BuildFromKeys(recordLength, specs);
        QCOMPARE(describe(list), fields);
        // Together the fields must reach exactly to the record length, and CheckLayout must accept
        // them.
        int end = 0;
        for (int i = 0; i < list.Count(); ++i)
            end = qMax(end, list.Items(i)->Offset() + list.Items(i)->PhysicalLength());
        QCOMPARE(end, recordLength);
        list.CheckLayout();
    }

    void extendedTypes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("type");
        QTest::newRow("integer 1") << 1 << 1 << int(btTinyInt);
        QTest::newRow("integer 8") << 1 << 8 << int(btInt64);
        // No integer type is three bytes long, so that size falls back to a string.
        QTest::newRow("integer 3") << 1 << 3 << int(btString);
        QTest::newRow("float 8") << 2 << 8 << int(btDouble);
        QTest::newRow("logical 2") << 7 << 2 << int(btLongBool);
        QTest::newRow("unsigned 4") << 14 << 4 << int(btCardinal);
        QTest::newRow("autoinc 2") << 15 << 2 << int(btAutoIncSmall);
        // The money code maps to a string field.
        QTest::newRow("money") << 6 << 8 << int(btString);
        QTest::newRow("real48") << 255 << 6 << int(btReal48);
        QTest::newRow("timestamp") << 20 << 8 << int(btTimeStamp);
    }

    void extendedTypes()
    {
        QFETCH(int, code);
        QFETCH(int, size);
        QFETCH(int, type);
        QCOMPARE(int(TypeFromExtendedType(code, size)), type);
    }

    // Decided: time stamps hold UTC and show local time; a local time
    // written and read back is the same, also across the change to summer time.
    void timeStampsInUtc()
    {
        TBTRVFields fields;
        TBTRVField *field = fields.AddField(QStringLiteral("At"), btTimeStamp);
        const TBTRVTextConversion text;
        QByteArray record(8, '\0');
        // Clocks moved from 02:00 to 03:00 that night, so 03:30 local time is 01:30 UTC.
        const QDateTime local(QDate(2021, 3, 28), QTime(3, 30, 0, 250)); // just after the change
        field->SetValue(record, local, text);
        QCOMPARE(record, ticks(QDateTime(QDate(2021, 3, 28), QTime(1, 30, 0, 250), Qt::UTC)));
        QVariant value;
        QVERIFY(field->GetValue(record, text, value));
        // Reading turns the UTC ticks back into the same local time.
        QCOMPARE(value.toDateTime(), local);
        // one tick is 100 ns: ticks below a millisecond are dropped
        QCOMPARE(BTRVDateTimeFromTicks(BTRVTicksFromDateTime(local) + 9999), local);
    }
};

QTEST_MAIN(TestBtrvFields)
#include "tst_btrvfields.moc"
