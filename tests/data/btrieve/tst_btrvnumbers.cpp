/*
 * Checks the packed-decimal and six-byte real conversions of btrvnumbers against bytes made by
 * outside compilers. For packed decimals, cobolPacked writes a COBOL program with one COMP-3 field
 * per entry of packedCases, compiles it with cobc and reads each field's raw bytes from its
 * output. The test compares EncodeBCD's bytes with those and decodes them back with DecodeBCD. For
 * reals, a Free Pascal program turns each six bytes made by DoubleToReal48 into a double and
 * prints its bits, which must equal the bits from Real48ToDouble. Both compiler tests skip when
 * the compiler is not on the path, while the limit tests need neither compiler.
 */
#include "data/btrieve/btrvnumbers.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>

// Packed decimals checked against GnuCOBOL's COMP-3 and 6-byte reals against
// Free Pascal's real48, both compiled from programs written here.

namespace {

// One packed-decimal case: size is the field's length in bytes, decimals its implied decimal
// places, and value the literal that both COBOL's MOVE and EncodeBCD receive.
struct PackedCase
{
    int size;
    int decimals;
    QByteArray value; // a decimal literal with at most four decimals
};

// The cases include a literal with more decimals than its field keeps (1.005 in two places), a
// field with more places than four (4 bytes, 6 places), signed and unsigned one-byte fields, zero,
// and fields of up to ten bytes.
const QList<PackedCase> packedCases = {
    {3, 2, "-123.45"}, {3, 2, "1.005"}, {1, 0, "7"}, {1, 0, "-7"}, {5, 0, "123456789"},
    {5, 3, "-12345.678"}, {8, 4, "-12345678901.2345"}, {10, 2, "123456789012.34"},
    {4, 6, "1.2345"}, {2, 3, "0.5"}, {6, 0, "0"}, {10, 4, "-922337203685.4775"},
};

// The value with four implied decimals.
qint64 scaled(const QByteArray &literal)
{
    const bool negative = literal.startsWith('-');
    QByteArray digits = negative ? literal.mid(1) : literal;
    const int point = digits.indexOf('.');
    QByteArray fraction = point < 0 ? QByteArray() : digits.mid(point + 1);
    // A leading minus is the only sign handled. For -123.45 the fraction 45 is padded to 4500 and
    // joined to 123, giving 1234500, which is returned negated. A fraction longer than four digits
    // is not cut by leftJustified, so the literals keep to four decimals.
    digits = (point < 0 ? digits : digits.left(point)) + fraction.leftJustified(4, '0');
    const qint64 value = digits.toLongLong();
    return negative ? -value : value;
}

QString picture(int size, int decimals, bool isSigned)
{
    // A packed field of size bytes holds 2*size-1 digits, the last nibble being the sign. Size 3
    // with 2 decimals gives 3 integer digits and S9(3)V9(2). Size 2 with 3 decimals leaves no
    // integer digits and gives V9(3) alone.
    const int integers = 2 * size - 1 - decimals;
    // Only negative literals get a signed picture (see cobolPacked), so positive cases come out as
    // unsigned COMP-3 fields.
    QString pic = isSigned ? QStringLiteral("S") : QString();
    if (integers > 0)
        pic += QStringLiteral("9(%1)").arg(integers);
    if (decimals > 0)
        pic += QStringLiteral("V9(%1)").arg(decimals);
    return pic;
}

// Runs a program and returns its output; fails the test on any error.
QByteArray run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // A run that fails to start, exceeds 60 s or exits nonzero logs both output streams and
    // returns an empty array. The tests then catch this as missing output.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << program << process.readAllStandardError() << process.readAllStandardOutput();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

QByteArray cobolPacked(const QString &folder)
{
    QString source = QStringLiteral("IDENTIFICATION DIVISION.\nPROGRAM-ID. PACKED.\nDATA DIVISION.\n"
                                    "WORKING-STORAGE SECTION.\n");
    QString procedure = QStringLiteral("PROCEDURE DIVISION.\n");
    for (int i = 0; i < packedCases.size(); ++i) {
        const PackedCase &c = packedCases[i];
        // Each X field REDEFINES its F field's storage as plain characters, so DISPLAY of X prints
        // the packed bytes unchanged, followed by a line end.
        source += QStringLiteral("01 F%1 PIC %2 COMP-3.\n01 X%1 REDEFINES F%1 PIC X(%3).\n")
                      .arg(i).arg(picture(c.size, c.decimals, c.value.startsWith('-'))).arg(c.size);
        procedure += QStringLiteral("    MOVE %1 TO F%2.\n    DISPLAY X%2.\n").arg(QString::fromLatin1(c.value)).arg(i);
    }
    QFile file(folder + QStringLiteral("/packed.cob"));
    if (!file.open(QIODevice::WriteOnly))
        return QByteArray();
    file.write((source + procedure + QStringLiteral("    STOP RUN.\n")).toLatin1());
    file.close();
    // The compile's result is not checked here. If it fails there is no program, the second run
    // returns empty, and the test's QVERIFY on the output fails.
    run(QStringLiteral("cobc"), {"-x", "-free", "-o", "packed", "packed.cob"}, folder);
    return run(folder + QStringLiteral("/packed"), {}, folder);
}

QByteArray realBytes(double value)
{
    char bytes[6];
    // DoubleToReal48 reports a refused value by returning false, and the empty array is what
    // realLimits checks for.
    return DoubleToReal48(value, bytes) ? QByteArray(bytes, 6) : QByteArray();
}

quint64 bitsOf(double value)
{
    quint64 bits;
    // Copying the double's bytes into an integer lets results be compared bit for bit, in the same
    // form that Pascal's inttohex prints them.
    memcpy(&bits, &value, 8);
    return bits;
}

} // namespace

class TestBtrvNumbers : public QObject
{
    Q_OBJECT

private slots:
    void packedDecimalsAsCobol()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("cobc")).isEmpty())
            QSKIP("GnuCOBOL (gnucobol3) is not installed; scripts/test installs it");
        QTemporaryDir folder;
        const QByteArray output = cobolPacked(folder.path());
        QVERIFY(!output.isEmpty());
        int at = 0;
        for (const PackedCase &c : packedCases) {
            // Packed bytes can themselves include a newline byte, so values are cut out by
            // position rather than by splitting lines.
            const QByteArray cobol = output.mid(at, c.size);
            at += c.size + 1; // each value on a line of its own
            QByteArray ours(c.size, '\0');
            // EncodeBCD takes the value with four implied decimals, whatever the field's own
            // number of decimals.
            QVERIFY(EncodeBCD(ours.data(), c.size, c.decimals, scaled(c.value)));
            QCOMPARE(ours.toHex(), cobol.toHex());
            // four decimals at most travel; fewer places truncate
            qint64 expected = scaled(c.value);
            // Dividing and then multiplying by 10 once per missing place truncates toward zero.
            // For 1.005 in two places, 10050 becomes 100 and then 10000, i.e. 1.00, as COBOL's
            // MOVE stored it. Fields with four places or more keep the value unchanged.
            for (int i = c.decimals; i < 4; ++i)
                expected /= 10;
            for (int i = c.decimals; i < 4; ++i)
                expected *= 10;
            QCOMPARE(DecodeBCD(cobol.constData(), c.size, c.decimals), std::optional<qint64>(expected));
        }
    }

    void packedDecimalsThatDoNotFit()
    {
        // The 0x55 fill shows that a refused encode writes nothing into the buffer.
        char bytes[3] = {'\x55', '\x55', '\x55'};
        // Three bytes hold five digits, two of them decimals, so 999.99 is the largest magnitude.
        // Both 12345.67 and -1000 need more integer digits than that.
        QVERIFY(!EncodeBCD(bytes, 3, 2, scaled("12345.67")));
        QCOMPARE(QByteArray(bytes, 3), QByteArray("\x55\x55\x55"));
        QVERIFY(EncodeBCD(bytes, 3, 2, scaled("999.99")));
        QVERIFY(!EncodeBCD(bytes, 3, 2, scaled("-1000")));
        // 21 digits: beyond 64 bits on reading, still read as a double
        const QByteArray big = QByteArray::fromHex("12345678901234567890123f");
        // The digits exceed the range of qint64, so DecodeBCD returns nullopt. DecodeBCDToDouble
        // still returns them divided by 100 for the two decimals.
        QCOMPARE(DecodeBCD(big.constData(), 12, 2), std::nullopt);
        QCOMPARE(DecodeBCDToDouble(big.constData(), 12, 2), 12345678901234567890123.0 / 100);
    }

    void realsAsFreePascal()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("fpc")).isEmpty())
            QSKIP("Free Pascal (fp-compiler) is not installed; scripts/test installs it");
        // The list includes 2^-128, the smallest value expected to stay nonzero, and 1.5e-39,
        // which lies below it and must come back as zero. There are also large values up to
        // 1.7e38.
        const QList<double> values = {0, 1, -1, 0.1, 0.5, 1e30, -123.456, 1.7e38, 3.14159265358979,
                                      std::ldexp(1.0, -128), 1.5e-39, -2.5e-37};
        QList<QByteArray> encoded;
        QString calls;
        for (const double value : values) {
            encoded << realBytes(value);
            QVERIFY(encoded.last().size() == 6);
            QStringList bytes;
            for (const char b : encoded.last())
                bytes << QStringLiteral("$%1").arg(uchar(b), 2, 16, QLatin1Char('0'));
            calls += QStringLiteral("  show([%1]);\n").arg(bytes.join(u','));
        }
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("reals.pas")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The Pascal program copies the six bytes into a real48 and converts it to a double by
        // assignment. It then prints the double's 64 bits as 16 hex digits, read through the qword
        // declared absolute over it.
        file.write(("program reals;\n{$mode objfpc}\nuses sysutils;\n"
                    "var r: real48; d: double; q: qword absolute d;\n"
                    "procedure show(const b: array of byte);\nvar i: integer;\nbegin\n"
                    "  for i := 0 to 5 do r[i] := b[i];\n  d := r;\n  writeln(inttohex(q, 16));\nend;\n"
                    "begin\n" + calls.toLatin1() + "end.\n"));
        file.close();
        run(QStringLiteral("fpc"), {"-v0", "reals.pas"}, folder.path());
        const QList<QByteArray> lines = run(folder.filePath(QStringLiteral("reals")), {}, folder.path()).split('\n');
        // The final writeln ends in a line break, so splitting yields one more element than there
        // are values.
        QVERIFY(lines.size() > values.size());
        for (int i = 0; i < values.size(); ++i) {
            const double ours = Real48ToDouble(encoded[i].constData());
            // QByteArray::number drops leading zeros, hence the padding to 16 digits and the upper
            // case to match Pascal's output.
            QCOMPARE(QByteArray::number(bitsOf(ours), 16).rightJustified(16, '0').toUpper(), lines[i]);
            // rounded to 40 significant bits; below the smallest real48, zero
            if (std::fabs(values[i]) < std::ldexp(1.0, -128))
                QCOMPARE(ours, 0.0);
            else
                QVERIFY2(std::fabs(ours - values[i]) <= std::fabs(values[i]) * std::ldexp(1.0, -40),
                         qPrintable(QString::number(values[i])));
        }
    }

    void realLimits()
    {
        // Fixed encodings of 1 and -2 pin down the byte layout. 1e39 lies beyond what a real48
        // holds, unlike 1.7e38 above, and NaN has no encoding, so both give the empty array.
        QCOMPARE(realBytes(1.0).toHex(), QByteArray("810000000000"));
        QCOMPARE(realBytes(-2.0).toHex(), QByteArray("820000000080"));
        QVERIFY(realBytes(1e39).isEmpty());
        QVERIFY(realBytes(std::nan("")).isEmpty());
        // These bytes must decode to -2^-128, the smallest magnitude that realsAsFreePascal
        // expects to stay nonzero.
        QCOMPARE(Real48ToDouble(QByteArray::fromHex("010000000080").constData()), -std::ldexp(1.0, -128));
    }
};

// QTEST_MAIN supplies main, which creates the application object and runs every private slot of
// TestBtrvNumbers.
QTEST_MAIN(TestBtrvNumbers)
#include "tst_btrvnumbers.moc"
