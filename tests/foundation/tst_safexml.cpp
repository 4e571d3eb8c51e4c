/*
 * Tests the XML loader against xmllint. Accepted documents must give the same text and element
 * count as xmllint; refused ones must raise an EXmlError that names the file and the line xmllint
 * reports. It also checks that entity declarations and external DTDs are refused or ignored rather
 * than expanded or read, that the depth and child-count limits hold, and that the stream reader
 * can skip an element. Every fixture is written to the same doc.xml in a temporary directory owned
 * by the test object, so each call replaces the previous document.
 */
#include "foundation/safexml.h"
#include "support/errormessage.h"
#include "support/savedfiles.h"
#include "support/xmllint.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Wraps one x in depth levels of e elements, so the element depth equals depth.
QByteArray nested(int depth)
{
    return QByteArray("<e>").repeated(depth) + "x" + QByteArray("</e>").repeated(depth);
}

int elementCount(const QDomNode &node)
{
    int count = node.isElement() ? 1 : 0;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        count += elementCount(child);
    return count;
}

// Returns the first number after "line " in a message, or -1 when there is none.
int lineOf(const QString &message)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("line (\\d+)")).match(message);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class TestSafeXml : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    // Writes xml to doc.xml, replacing the previous fixture, and returns its path.
    QString fixture(const QByteArray &xml)
    {
        const QString path = m_dir.filePath(QStringLiteral("doc.xml"));
        WriteFile(path, xml);
        return path;
    }

private slots:
    // Documents read as xmllint reads them: same text, same elements.
    void readsAsXmllint_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("plain") << QByteArray("<?xml version=\"1.0\"?>\n<r><a>1</a><b x=\"2\">two</b></r>\n");
        QTest::newRow("predefined entities and character references")
            << QByteArray("<r a=\"&lt;&#65;\">x &amp; y &#x263A; &quot;q&apos;</r>");
        QTest::newRow("comment, CDATA and instruction")
            << QByteArray("<r><!-- note --><a><![CDATA[<not an element>]]></a><?pi data?></r>");
        QTest::newRow("DOCTYPE without entities") << QByteArray("<!DOCTYPE r [<!ELEMENT r ANY>]><r>t</r>");
        // Exactly MaxXmlDepth levels are accepted; the refused rows show that one more is not.
        QTest::newRow("nested to the limit") << nested(MaxXmlDepth);
        // The declared encoding must be honoured for the non-ASCII byte to match xmllint's text.
        QTest::newRow("windows-1252 declared")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>caf\xe9</r>");
    }
    void readsAsXmllint()
    {
        QFETCH(QByteArray, xml);
        const QString path = fixture(xml);
        const QDomDocument document = LoadXmlDocument(path);
        QCOMPARE(document.documentElement().text(), XmlLintXPath(path, QStringLiteral("string(/*)")));
        QCOMPARE(QString::number(elementCount(document)), XmlLintXPath(path, QStringLiteral("count(//*)")));
    }

    void nodesAsTheDomHasThem()
    {
        const QDomDocument document = ReadXmlDocument(
            "<r>\n  <!-- c -->\n  <a k=\"v\">t</a>\n  <![CDATA[d]]>\n  text\n  <?p q?>\n</r>", QString());
        QStringList names;
        for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
            names << node.nodeName();
        // whitespace between elements is no node; other text is
        QCOMPARE(names, QStringList({"#comment", "a", "#cdata-section", "#text", "p"}));
        QCOMPARE(document.documentElement().firstChildElement().attribute(QStringLiteral("k")), QStringLiteral("v"));
    }

    // Refused with a message naming the file and the line; xmllint finds
    // the same line where it finds the document malformed.
    void refused_data()
    {
        // The reason is text the message must contain; an empty reason checks only the file and
        // the line. Any entity declaration is refused where it is declared, even one never
        // expanded or one that would multiply into a huge text. An external DTD is not read, so
        // its entity counts as undeclared where it is used.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("line");   // 0: the line xmllint reports
        QTest::newRow("tags crossed") << QByteArray("<r>\n<a>\n</r>\n") << "" << 0;
        QTest::newRow("not closed") << QByteArray("<r>\n<a>x</a>\n") << "" << 0;
        QTest::newRow("two top elements") << QByteArray("<r/>\n<s/>\n") << "" << 0;
        QTest::newRow("empty") << QByteArray() << "" << 1;
        QTest::newRow("internal entity")
            << QByteArray("<!DOCTYPE r [\n<!ENTITY in \"x\">\n]>\n<r>&in;</r>") << "declares the entity \"in\"" << 3;
        QTest::newRow("parameter entity")
            << QByteArray("<!DOCTYPE r [\n<!ENTITY % p \"x\">\n]>\n<r/>") << "declares" << 3;
        QTest::newRow("exponential entities")
            << QByteArray("<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><r>&c;&c;&c;&c;</r>")
            << "declares the entity" << 1;
        QTest::newRow("entity of an external DTD")
            << QByteArray("<!DOCTYPE r SYSTEM \"missing.dtd\">\n<r>\n<a>&e;</a></r>") << "\"e\" is not declared" << 3;
        QTest::newRow("undeclared entity") << QByteArray("<r>&e;</r>") << "" << 1;
        QTest::newRow("nested too deep") << nested(MaxXmlDepth + 1)
                                         << QStringLiteral("nested deeper than %1 elements").arg(MaxXmlDepth) << 1;
    }
    void refused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        QFETCH(int, line);
        const QString path = fixture(xml);
        // A line of 0 asks xmllint where it finds the document malformed, so those rows follow
        // xmllint.
        if (line == 0)
            line = XmlLintErrorLine(path);
        QVERIFY(line > 0);
        try {
            LoadXmlDocument(path);
            QFAIL("the document was read");
        } catch (const EXmlError &e) {
            // The message must begin with the file path and ", line ", followed by the number that
            // lineOf reads.
            QVERIFY2(e.message().startsWith(path + QStringLiteral(", line ")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            QCOMPARE(lineOf(e.message()), line);
        }
    }

    // An external entity is never loaded: its file's text shows nowhere.
    void externalEntityNeverLoaded()
    {
        const QString secret = m_dir.filePath(QStringLiteral("secret.txt"));
        WriteFile(secret, "TOP-SECRET");
        const QString dtd = m_dir.filePath(QStringLiteral("outside.dtd"));
        WriteFile(dtd, "<!ENTITY e SYSTEM \"secret.txt\"><!ATTLIST r added CDATA \"from the DTD\">");
        const QByteArray declared = "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + QUrl::fromLocalFile(secret).toEncoded()
                                  + "\">]><r>&e;</r>";
        const QByteArray fromDtd = "<!DOCTYPE r SYSTEM \"outside.dtd\"><r>&e;</r>";
        // One document declares an entity pointing straight at the file and the other takes it
        // from an outside DTD; both must be refused without the file's text appearing in the
        // message.
        for (const QByteArray &xml : {declared, fromDtd}) {
            try {
                LoadXmlDocument(fixture(xml));
                QFAIL("the document was read");
            } catch (const EXmlError &e) {
                QVERIFY2(!e.message().contains(QLatin1String("TOP-SECRET")), qPrintable(e.message()));
            }
        }
        // the DTD's default attribute does not appear: the DTD is not read
        const QDomDocument document = LoadXmlDocument(fixture("<!DOCTYPE r SYSTEM \"outside.dtd\"><r>t</r>"));
        QVERIFY(!document.documentElement().hasAttribute(QStringLiteral("added")));
    }

    // Each node keeps its first children; the rest is read all the same.
    void childrenKeptUpToALimit()
    {
        const QString path = fixture("<r><a>1</a><!-- c --><b><x/><y/><z/></b><c/><d/></r>");
        QList<QDomNode> truncated;
        // With a limit of 3, the root keeps a, the comment and b, and drops c and d. Node b has
        // exactly 3 children and keeps them all, so only the root is reported as truncated.
        const QDomDocument document = LoadXmlDocument(path, 3, &truncated);
        QStringList names;
        for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
            names << node.nodeName();
        QCOMPARE(names, QStringList({"a", "#comment", "b"}));
        QCOMPARE(document.documentElement().lastChild().childNodes().count(), 3);
        QCOMPARE(truncated, QList<QDomNode>{document.documentElement()});
        // a fault past the kept nodes is still found
        const QString broken = fixture("<r><a/><b/><c>\n<d></c></r>");
        // With a limit of 2, the fault lies in a node that is not kept, yet the error line still
        // matches xmllint.
        QCOMPARE(lineOf(ErrorOf([&] { LoadXmlDocument(broken, 2); })), XmlLintErrorLine(broken));
    }

    void missingFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("none.xml"));
        try {
            LoadXmlDocument(path);
            QFAIL("a missing file was read");
        } catch (const EXmlError &e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
    }

    void streamSkipsElements()
    {
        // The reader is built from bytes with an empty file name.
        TSafeXmlReader reader(QByteArray("<r><a><b>1</b><c/></a><d>2</d></r>"), QString());
        reader.ReadNext();   // document
        reader.ReadNext();   // r
        reader.ReadNext();   // a
        // After the start of a, two elements are open.
        QCOMPARE(reader.Depth(), 2);
        // SkipElement stops on a's end element, past b and c, so the next token read is d.
        reader.SkipElement();
        QCOMPARE(reader.Token().tokenType(), QXmlStreamReader::EndElement);
        QCOMPARE(reader.Token().name(), QStringLiteral("a"));
        QCOMPARE(reader.Depth(), 1);
        reader.ReadNext();
        QCOMPARE(reader.Token().name(), QStringLiteral("d"));
    }
};

QTEST_GUILESS_MAIN(TestSafeXml)
#include "tst_safexml.moc"
