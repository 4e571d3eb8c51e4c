/*
 * Tests streaming of published properties. A small family of TPersistent and TComponent classes
 * declares every kind of property through the Published builder. The tests write these objects to
 * the object text form, compare the result with golden fixtures, and read it back with TReader.
 * They also convert text to the binary form and back, comparing that binary with the output of a
 * Free Pascal program when one is built in. Other slots check the error messages of the text
 * parser and the binary reader, reading past bad properties, Assign, and the eight-bit encoding of
 * strings. TSampleChild must be registered in initTestCase before any text naming it is read.
 */
#include "platform/core/exceptions.h"
#include "platform/streaming/filer.h"

#include <QtTest>

// A small family of persistent classes covering every kind of property.

class TSampleItem : public TCollectionItem
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TCollectionItem::TCollectionItem;
    QString FieldName;
    int Width = 0;
};

// Published starts from the base class's list and appends each property with its getter and
// setter, here the same member pointer for both.
const PropertyList &TSampleItem::properties()
{
    static const PropertyList list = Published<TSampleItem>(TCollectionItem::properties())
        .string("FieldName", &TSampleItem::FieldName, &TSampleItem::FieldName)
        .integer("Width", &TSampleItem::Width, &TSampleItem::Width);
    return list;
}

class TSampleInner : public TPersistent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TPersistent::TPersistent;
    QString Host;
    int Port = 3306;
};

const PropertyList &TSampleInner::properties()
{
    // 3306 is Port's default, so a Port equal to it is left out when written.
    static const PropertyList list = Published<TSampleInner>(TPersistent::properties())
        .string("Host", &TSampleInner::Host, &TSampleInner::Host)
        .integer("Port", &TSampleInner::Port, &TSampleInner::Port, 3306);
    return list;
}

// The names given for Kind below follow this order, starting with skOne.
enum TSampleKind { skOne, skTwo, skThree };

class TSample : public TComponent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TComponent::TComponent;

    int Count = 0;
    qint64 Big = 0;
    bool Enabled = true;
    QString Caption;
    TSampleKind Kind = skOne;
    uint Options = 0;
    QStringList Lines;
    // Not published itself; it only decides, through storedWhen below, whether Items is written.
    bool SaveItems = true;
    TCollectionOf<TSampleItem> *Items = new TCollectionOf<TSampleItem>(this);
    TSampleInner *Inner = new TSampleInner(this);
    // GetChildren returns this list, so its order is the order children are written in.
    QList<TComponent *> Children;

    TSampleKind kind() const { return Kind; }
    void setKind(TSampleKind k) { Kind = k; }
    void setCaption(const QString &c)
    {
        // "refused" makes the setter throw. The reader test expects that message to be collected
        // while reading goes on.
        if (c == QLatin1String("refused"))
            throw Exception(QStringLiteral("Caption refused"));
        Caption = c;
    }
    QList<TComponent *> GetChildren() const override { return Children; }
};

const PropertyList &TSample::properties()
{
    using T = TSample;
    // Count, Big, Enabled and Kind carry defaults that are not written when matched, as the
    // "defaults left out" fixture needs. Items is written only while SaveItems is true.
    static const PropertyList list = Published<T>(TComponent::properties())
        .integer("Count", &T::Count, &T::Count, 0)
        .int64("Big", &T::Big, &T::Big, 0)
        .boolean("Enabled", &T::Enabled, &T::Enabled, true)
        .string("Caption", &T::Caption, &T::setCaption)
        .enumeration("Kind", &T::kind, &T::setKind, {"skOne", "skTwo", "skThree"}, skOne)
        .set("Options", &T::Options, &T::Options, {"soFirst", "soSecond", "soThird"})
        .strings("Lines", &T::Lines, &T::Lines)
        .collection("Items", &T::Items).storedWhen(&T::SaveItems)
        .object("Inner", &T::Inner);
    return list;
}

class TSampleChild : public TComponent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TComponent::TComponent;
    QString Title;
    bool Locked = false;
};

const PropertyList &TSampleChild::properties()
{
    static const PropertyList list = Published<TSampleChild>(TComponent::properties())
        .string("Title", &TSampleChild::Title, &TSampleChild::Title)
        .boolean("Locked", &TSampleChild::Locked, &TSampleChild::Locked, false);
    return list;
}

// A reader that keeps every error it is handed and skips the offender.
class CollectingReader : public TReader
{
public:
    QStringList errors;

protected:
    // Returning true makes the reader skip the offending property or object and go on. A plain
    // TReader throws EReadError instead, as unhandledErrorStopsReading expects.
    bool Error(const QString &message) override
    {
        errors << message;
        return true;
    }
};

namespace {

QString fixture(const QString &name)
{
    // TARVEL_FIXTURES is a build-time path. A missing fixture aborts the whole run through qFatal.
    QFile file(QStringLiteral(TARVEL_FIXTURES "/streaming/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

QString toText(const TComponent &c)
{
    // Goes through the intermediate stream object, the same form ParseObjectText produces.
    return WriteObjectText(TWriter::WriteComponent(c));
}

void fillSample(TSample &s)
{
    s.Count = -5;
    // 5000000000 needs more than 32 bits, so Big uses the int64 form.
    s.Big = 5000000000LL;
    s.Enabled = false;
    // The apostrophe and CR LF make the writer escape a quote and control characters.
    s.Caption = QStringLiteral("O'Brien\r\nsecond line");
    s.Kind = skThree;
    // Sets bits 0 and 2 of the set.
    s.Options = 0b101;
    // The empty last line must survive as a line of its own.
    s.Lines = QStringList{QStringLiteral("select *"), QStringLiteral("from t"), QString()};
    auto *a = s.Items->Add();
    a->FieldName = QStringLiteral("ID");
    a->Width = 64;
    s.Items->Add()->FieldName = QStringLiteral("Name");
    s.Inner->Host = QStringLiteral("127.0.0.1");
    s.Inner->Port = 3307;
}

} // namespace

class TestStreaming : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Lets the reader create TSampleChild from its class name; TNoSuchTab is never registered.
        RegisteredClasses().Register<TSampleChild>();
    }

    void writesGoldenTexts_data()
    {
        QTest::addColumn<QString>("golden");
        QTest::newRow("defaults left out") << "defaults.txt";
        QTest::newRow("every kind") << "every-kind.txt";
        QTest::newRow("long strings") << "long-strings.txt";
        QTest::newRow("children") << "children.txt";
    }
    void writesGoldenTexts()
    {
        QFETCH(QString, golden);
        TSample sample;
        if (golden == QLatin1String("every-kind.txt"))
            fillSample(sample);
        if (golden == QLatin1String("long-strings.txt")) {
            // 70 + 1 + 130 = 201 characters with a quote inside, so the fixture pins down how a
            // long string is written.
            sample.Caption = QString(70, QLatin1Char('a')) + QStringLiteral("'") + QString(130, QLatin1Char('b'));
            // Lines of 64, 65 and 65 characters, the last ending in two tabs.
            sample.Lines << QString(64, QLatin1Char('x')) << QString(65, QLatin1Char('y'))
                         << QString(63, QLatin1Char('z')) + QStringLiteral("\t\t");
            sample.SaveItems = false;
        }
        if (golden == QLatin1String("children.txt")) {
            auto *first = new TSampleChild(&sample);
            first->Title = QStringLiteral("Orders");
            auto *second = new TSampleChild(&sample);
            second->Locked = true;
            // Children in reverse order of creation, so the output follows this list, not the
            // order of the QObject children.
            sample.Children = {second, first};
        }
        QCOMPARE(toText(sample), fixture(golden));

        // read back into a fresh object: the same text again
        TSample copy;
        CollectingReader reader;
        reader.ReadRootComponent(copy, ParseObjectText(fixture(golden)));
        QCOMPARE(reader.errors, QStringList());
        if (golden == QLatin1String("children.txt")) {
            // findChildren gives the children in the order they were created while reading.
            // Copying them into Children makes the second write list them in the same order.
            const QList<TSampleChild *> read = copy.findChildren<TSampleChild *>(Qt::FindDirectChildrenOnly);
            QCOMPARE(read.size(), 2);
            copy.Children = {read.at(0), read.at(1)};
        }
        // SaveItems is not read from the text, so it is copied for the second write to match.
        copy.SaveItems = sample.SaveItems;
        QCOMPARE(toText(copy), fixture(golden));
    }

    void binaryFormMatchesFreePascal_data()
    {
        QTest::addColumn<QString>("golden");
        QTest::newRow("defaults") << "defaults.txt";
        QTest::newRow("every kind") << "every-kind.txt";
        QTest::newRow("long strings") << "long-strings.txt";
        QTest::newRow("children") << "children.txt";
        QTest::newRow("values") << "values.txt";
    }
    void binaryFormMatchesFreePascal()
    {
#ifndef TARVEL_FPC_ORACLE
        QSKIP("Free Pascal (fp-compiler) is not installed; scripts/test installs it");
#else
        QFETCH(QString, golden);
        const QString text = fixture(golden);
        const QByteArray ours = WriteObjectBinary(ParseObjectText(text));

        QTemporaryDir dir;
        QProcess oracle;
        // The program gets the fixture's path and the file to write its binary form to.
        oracle.start(QStringLiteral(TARVEL_FPC_ORACLE),
                     {QStringLiteral(TARVEL_FIXTURES "/streaming/") + golden, dir.filePath(QStringLiteral("out.bin"))});
        QVERIFY(oracle.waitForFinished());
        QCOMPARE(oracle.exitCode(), 0);
        QFile out(dir.filePath(QStringLiteral("out.bin")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray theirs = out.readAll();
        // Hex with spaces gives a readable byte-by-byte difference. values.txt is then checked
        // only in the binary direction.
        QCOMPARE(ours.toHex(' '), theirs.toHex(' '));

        // and the binary converts back to the same text
        if (golden != QLatin1String("values.txt"))
            QCOMPARE(WriteObjectText(ReadObjectBinary(theirs)), text);
#endif
    }

    void binaryRoundTripKeepsValueTypes()
    {
        const QString text = fixture(QStringLiteral("values.txt"));
        const StreamObject parsed = ParseObjectText(text);
        const QByteArray binary = WriteObjectBinary(parsed);
        // Reading the binary and writing it again must give the same bytes, so no value changes
        // type on the way.
        QCOMPARE(WriteObjectBinary(ReadObjectBinary(binary)), binary);
        // A resource header for an empty name and the binary's size goes in front;
        // ResourceHeaderSize gives the offset where the object data starts.
        const QByteArray resource = ResourceHeader(QString(), binary.size()) + binary;
        QCOMPARE(ReadObjectBinary(resource, ResourceHeaderSize(resource)).properties.size(), parsed.properties.size());
    }

    // The longest names the text form lets through come back from the binary form whole.
    void longestNamesSurviveTheBinaryForm()
    {
        // 239 is the longest class name the text form accepts; syntaxErrors refuses 240.
        const QString className = QString(239, QLatin1Char('C'));
        // U+00E9 takes two bytes in UTF-8, so 127 × 2 + 1 = 255 bytes, the most a name may have.
        const QString property = QString(127, QChar(0xE9)) + QLatin1Char('p');
        const QString text = QStringLiteral("object T\r\n  object %1\r\n    %2 = %3\r\n  end\r\nend\r\n")
                                 .arg(className, property, QString(255, QLatin1Char('v')));
        const StreamObject read = ReadObjectBinary(WriteObjectBinary(ParseObjectText(text)));
        QCOMPARE(read.children.size(), size_t(1));
        QCOMPARE(read.children.front().className, className);
        QCOMPARE(read.children.front().properties.front().name, property);
        QCOMPARE(read.children.front().properties.front().value.text, QString(255, QLatin1Char('v')));
    }

    void damagedBinaryIsRefused_data()
    {
        QTest::addColumn<QByteArray>("binary");
        QTest::addColumn<QString>("message");
        const QByteArray good = WriteObjectBinary(ParseObjectText(fixture(QStringLiteral("every-kind.txt"))));
        // Only the four-byte signature differs from a good stream.
        QTest::newRow("no signature") << QByteArray("TPX0") + good.mid(4) << "Invalid stream format";
        QTest::newRow("truncated") << good.left(good.size() / 2) << "Stream read error";
        // The length is given explicitly because the literal contains zero bytes, which would
        // otherwise end it.
        QTest::newRow("bad value type") << QByteArray("TPF0\x01T\x00\x01X\x7f", 10) << "Invalid stream format";
        // 100000 bytes after the prefix must end in an error rather than in deep recursion.
        QTest::newRow("lists nested too deep")
            << QByteArray("TPF0\x01T\x00\x01X", 9) + QByteArray(100000, '\x01') << "Invalid stream format";
        QTest::newRow("huge length") << QByteArray("TPF0\x01T\x00\x01X\x0c\xff\xff\xff\x7f", 14) << "Stream read error";
    }
    void damagedBinaryIsRefused()
    {
        QFETCH(QByteArray, binary);
        QFETCH(QString, message);
        try {
            ReadObjectBinary(binary);
            QFAIL("no error");
        } catch (const EReadError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void readerSkipsWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("errors");
        // Every row sets Count before the bad part and Caption after it, and the test checks both,
        // so reading must go on past each error.
        const QString head = QStringLiteral("object TSample\r\n  Count = 1\r\n");
        const QString tail = QStringLiteral("  Caption = 'after'\r\nend\r\n");
        QTest::newRow("unknown property with a collection")
            << head + "  Columns = <\r\n    item\r\n      Width = 3\r\n    end>\r\n" + tail
            << QStringList{"Property Columns does not exist"};
        QTest::newRow("unknown nested property")
            << head + "  Inner.Socket = 'x'\r\n" + tail << QStringList{"Property Socket does not exist"};
        QTest::newRow("wrong type") << head + "  Enabled = 'yes'\r\n" + tail
                                    << QStringList{"Invalid property value"};
        QTest::newRow("unknown identifier") << head + "  Kind = skFour\r\n" + tail
                                            << QStringList{"Invalid property value"};
        // 5000000000 does not fit the 32-bit Count.
        QTest::newRow("integer out of range") << head + "  Count = 5000000000\r\n" + tail
                                              << QStringList{"Invalid property value"};
        QTest::newRow("setter refuses") << head + "  Caption = 'refused'\r\n" + tail
                                        << QStringList{"Caption refused"};
        // tail.left(tail.size() - 5) drops the final "end\r\n", five characters, so the child
        // objects go inside TSample before its end.
        QTest::newRow("unknown child class")
            << head + tail.left(tail.size() - 5) + "  object TNoSuchTab\r\n    Title = 'x'\r\n  end\r\n"
                   "  object TSampleChild\r\n    Title = 'kept'\r\n  end\r\nend\r\n"
            << QStringList{"Class TNoSuchTab not found"};
        // The item is still created, and FieldName after the bad Width is still read.
        QTest::newRow("bad property inside an item")
            << head + "  Items = <\r\n    item\r\n      Width = 'x'\r\n      FieldName = 'F'\r\n    end>\r\n" + tail
            << QStringList{"Invalid property value"};
    }
    void readerSkipsWhatItCannotRead()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, errors);
        TSample sample;
        CollectingReader reader;
        reader.ReadRootComponent(sample, ParseObjectText(text));
        QCOMPARE(reader.errors, errors);
        QCOMPARE(sample.Count, 1);
        QCOMPARE(sample.Caption, QStringLiteral("after"));
        if (QByteArray(QTest::currentDataTag()) == "unknown child class") {
            const auto children = sample.findChildren<TSampleChild *>();
            QCOMPARE(children.size(), 1);
            QCOMPARE(children.first()->Title, QStringLiteral("kept"));
        }
        if (QByteArray(QTest::currentDataTag()) == "bad property inside an item") {
            QCOMPARE(sample.Items->Count(), 1);
            QCOMPARE(sample.Items->Items(0)->FieldName, QStringLiteral("F"));
        }
    }

    void unhandledErrorStopsReading()
    {
        TSample sample;
        TReader strict;
        // Without an Error override, the first unknown property throws.
        QVERIFY_THROWS_EXCEPTION(EReadError, strict.ReadRootComponent(
            sample, ParseObjectText(QStringLiteral("object TSample\r\n  Nope = 1\r\nend\r\n"))));
    }

    void syntaxErrors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("not object text") << "hello world" << "object expected on line 1";
        QTest::newRow("missing equals") << "object T\r\n  A 1\r\nend" << "'=' expected on line 2";
        QTest::newRow("unterminated string") << "object T\r\n  A = 'abc\r\nend" << "Unterminated string on line 2";
        QTest::newRow("missing end") << "object T\r\n  A = 1\r\n" << "Identifier expected on line 3";
        QTest::newRow("dangling plus") << "object T\r\n  A = 'a' +\r\n  B = 1\r\nend" << "String expected on line 3";
        QTest::newRow("bad binary") << "object T\r\n  A = {0G}\r\nend" << "Invalid binary value on line 2";
        // a damaged file must end in an error, not in a stack overflow
        QTest::newRow("lists nested too deep")
            << "object T\r\n  A = " + QString(100000, QLatin1Char('(')) << "Nesting too deep on line 2";
        QTest::newRow("objects nested too deep")
            << QStringLiteral("object T\r\n").repeated(100000) << "Nesting too deep on line 257";
        QTest::newRow("text after the end") << "object T\r\nend\r\nobject U\r\nend" << "End of text expected on line 3";
        // what the binary form cannot hold: a class name's length byte from
        // 240 up reads as object flags, and a name has at most 255 bytes
        QTest::newRow("class name of 240 bytes")
            << "object T\r\n  object " + QString(240, QLatin1Char('C')) + "\r\n  end\r\nend"
            << "Class name longer than 239 bytes on line 2";
        QTest::newRow("component name of 256 bytes")
            << "object " + QString(256, QLatin1Char('n')) + ": T\r\nend" << "Name longer than 255 bytes on line 1";
        // 128 × 2 = 256 bytes in UTF-8, one past the limit. The next row counts 128 + 1 + 127 =
        // 256 over the whole dotted name.
        QTest::newRow("property name of 256 bytes in 128 characters")
            << "object T\r\n  " + QString(128, QChar(0xE9)) + " = 1\r\nend" << "Name longer than 255 bytes on line 2";
        QTest::newRow("dotted property name of 256 bytes")
            << "object T\r\n  " + QString(128, QLatin1Char('a')) + "." + QString(127, QLatin1Char('b')) + " = 1\r\nend"
            << "Name longer than 255 bytes on line 2";
        QTest::newRow("identifier value of 256 bytes")
            << "object T\r\n  A = " + QString(256, QLatin1Char('i')) + "\r\nend" << "Name longer than 255 bytes on line 2";
        QTest::newRow("set element of 256 bytes")
            << "object T\r\n  A = [a, " + QString(256, QLatin1Char('s')) + "]\r\nend" << "Name longer than 255 bytes on line 2";
    }
    void syntaxErrors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            ParseObjectText(text);
            QFAIL("no error");
        } catch (const EParserError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void assignCopiesPublishedProperties()
    {
        TSample source;
        fillSample(source);
        TSampleItem copy;
        copy.Assign(*source.Items->Items(0));
        QCOMPARE(copy.FieldName, QStringLiteral("ID"));
        QCOMPARE(copy.Width, 64);
        TCollectionOf<TSampleItem> items;
        items.Assign(*source.Items);
        QCOMPARE(items.Count(), 2);
        QCOMPARE(items.Items(1)->FieldName, QStringLiteral("Name"));
        try {
            // Assigning an unrelated class must throw EConvertError naming both classes.
            copy.Assign(*source.Inner);
            QFAIL("no error");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot assign a TSampleInner to a TSampleItem"));
        }
        // The collection holds two items, so index 2 is out of range.
        QVERIFY_THROWS_EXCEPTION(EListError, items.Item(2));
    }

    void stringsAreWrittenInTheEightBitForm_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QByteArray>("written");
        // Characters Windows-1252 holds are written inside the quotes as their own single bytes.
        QTest::newRow("Windows-1252 as its own bytes")
            << QStringLiteral("Caf\u00e9 \u20ac5") << QByteArray("'Caf\xe9 \x80" "5'");
        // Characters outside it become #code escapes in decimal, 0x141 being #321, and the quotes
        // close and reopen around them.
        QTest::newRow("beyond it as escapes")
            << QStringLiteral("\u0141\u00f3d\u017a") << QByteArray("#321'\xf3" "d'#378");
        // bytes 81h, 8Dh, 8Fh, 90h and 9Dh stand for no character
        QTest::newRow("control characters of the upper half as escapes")
            << QStringLiteral("a\u0081b\u009D") << QByteArray("'a'#129'b'#157");
        // A character beyond 16 bits becomes its two UTF-16 surrogates, #55357 and #56832.
        QTest::newRow("beyond 16 bits as two escapes")
            << QStringLiteral("a\U0001F600") << QByteArray("'a'#55357#56832");
        // C3 A9 would read back as the UTF-8 of one character
        QTest::newRow("bytes that form UTF-8 as escapes")
            << QStringLiteral("\u00c3\u00a9") << QByteArray("#195#169");
    }
    void stringsAreWrittenInTheEightBitForm()
    {
        QFETCH(QString, caption);
        QFETCH(QByteArray, written);
        TSample sample;
        sample.Caption = caption;
        // EncodeObjectText turns the written text into the eight-bit bytes checked here.
        const QByteArray bytes = EncodeObjectText(toText(sample));
        QVERIFY2(bytes.contains("\r\n  Caption = " + written + "\r\n"), bytes.constData());

        TSample copy;
        CollectingReader reader;
        // DecodeObjectText must undo the encoding exactly, giving back the same Caption.
        reader.ReadRootComponent(copy, ParseObjectText(DecodeObjectText(bytes)));
        QCOMPARE(reader.errors, QStringList());
        QCOMPARE(copy.Caption, caption);
    }

    void decodesCp1252WhereNotUtf8()
    {
        // Valid UTF-8 is read as UTF-8; the next input is not valid UTF-8 and is read as CP1252.
        QCOMPARE(DecodeObjectText(QByteArray("'caf\xc3\xa9'")), QStringLiteral("'caf\u00e9'"));
        QCOMPARE(DecodeObjectText(QByteArray("'caf\xe9 \x80'")), QStringLiteral("'caf\u00e9 \u20ac'"));
    }
};

QTEST_GUILESS_MAIN(TestStreaming)
#include "tst_streaming.moc"
