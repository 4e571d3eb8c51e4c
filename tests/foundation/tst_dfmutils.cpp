/*
 * Checks the conversion between components and their object text, and between that text and its
 * binary form. Two sample components publish properties through Published<...>. TFileSample
 * reports its Tabs through GetChildren, which ComponentToStrings writes as nested objects.
 * StringsToComponent fills the root it is given and creates nested objects by class name from the
 * registry set up in initTestCase. Read errors go to message boxes only when asked for, and a
 * modal hook catches them here.
 */
#include "foundation/dfmutils.h"
#include "foundation/msgbox.h"
#include "platform/core/exceptions.h"
#include "platform/widgets/modal.h"

#include <QtTest>

class TTabSample : public TComponent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TComponent::TComponent;
    QString Description;
    bool Locked = false;
};

// Adds Description and Locked to the inherited list; Locked is given false as its default, and the
// test's tab writes Locked = True.
const PropertyList &TTabSample::properties()
{
    static const PropertyList list = Published<TTabSample>(TComponent::properties())
        .string("Description", &TTabSample::Description, &TTabSample::Description)
        .boolean("Locked", &TTabSample::Locked, &TTabSample::Locked, false);
    return list;
}

class TFileSample : public TComponent
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TComponent::TComponent;
    QStringList Description;
    int ActiveTab = -1;
    QList<TComponent *> Tabs;
    // Nested objects are written from Tabs, while the objects read back are found with
    // findChildren.
    QList<TComponent *> GetChildren() const override { return Tabs; }
};

const PropertyList &TFileSample::properties()
{
    static const PropertyList list = Published<TFileSample>(TComponent::properties())
        .strings("Description", &TFileSample::Description, &TFileSample::Description)
        .integer("ActiveTab", &TFileSample::ActiveTab, &TFileSample::ActiveTab);
    return list;
}

class TestDfmUtils : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Only TTabSample is registered: the root is passed in already built, and TMissingTab
        // stays unknown for the read-error test.
        RegisteredClasses().Register<TTabSample>();
    }

    void componentToStringsAndBack()
    {
        TFileSample file;
        file.Description = QStringList{QStringLiteral("first"), QStringLiteral("it's")};
        file.ActiveTab = 0;
        auto *tab = new TTabSample(&file);
        tab->Description = QStringLiteral("Orders");
        tab->Locked = true;
        file.Tabs = {tab};
        QStringList lines;
        QVERIFY(ComponentToStrings(file, lines));
        // The apostrophe in "it's" is written as #39 between quoted parts. A string list becomes
        // Description.Strings with its items in parentheses, and each level indents by two spaces.
        QCOMPARE(lines, (QStringList{"object TFileSample", "  Description.Strings = (", "    'first'",
                                     "    'it'#39's')", "  ActiveTab = 0", "  object TTabSample",
                                     "    Description = 'Orders'", "    Locked = True", "  end", "end"}));

        TFileSample read;
        // false: read errors are not shown as message boxes.
        QVERIFY(StringsToComponent(read, lines, false));
        QCOMPARE(read.Description, file.Description);
        QCOMPARE(read.ActiveTab, 0);
        const auto tabs = read.findChildren<TTabSample *>();
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.first()->Description, QStringLiteral("Orders"));
        QVERIFY(tabs.first()->Locked);
    }

    void readErrorsShownOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("showErrors");
        QTest::newRow("shown") << true;
        QTest::newRow("silent") << false;
    }
    void readErrorsShownOnlyWhenAsked()
    {
        QFETCH(bool, showErrors);
        QStringList shown;
        // Every modal dialog is cast to TdsMessageBox, and its title and text are recorded. It is
        // answered with Ok instead of being shown.
        ScopedModalHook hook([&](QDialog &dialog) {
            auto *box = qobject_cast<TdsMessageBox *>(&dialog);
            shown << box->windowTitle() + QLatin1Char(':') + box->Text();
            return int(mrOk);
        });
        TFileSample read;
        const QStringList lines{"object TFileSample", "  Unknown = <", "    item", "      X = 1", "    end>",
                                "  ActiveTab = 'x'", "  object TMissingTab", "  end",
                                "  object TTabSample", "    Description = 'kept'", "  end", "end"};
        // The read still succeeds after the three errors, and the TTabSample that follows them is
        // created.
        QVERIFY(StringsToComponent(read, lines, showErrors));
        QCOMPARE(read.findChildren<TTabSample *>().size(), 1);
        const QStringList expected{"Error:Property Unknown does not exist", "Error:Invalid property value",
                                   "Error:Class TMissingTab not found"};
        QCOMPARE(shown, showErrors ? expected : QStringList());
    }

    void syntaxErrorLeavesTheRootAlone()
    {
        TFileSample read;
        read.ActiveTab = 5;
        const QStringList lines{"object TFileSample", "  ActiveTab = 1", "  Description.Strings = (", "end"};
        // The unclosed Description.Strings list fails parsing, and the earlier ActiveTab = 1 is
        // not applied, so ActiveTab keeps 5.
        QVERIFY_THROWS_EXCEPTION(EParserError, StringsToComponent(read, lines, false));
        QCOMPARE(read.ActiveTab, 5);
        QVERIFY_THROWS_EXCEPTION(EParserError, StringsToComponent(read, {"not object text"}, false));
    }

    void textToBinaryAndBack()
    {
        const QByteArray text("object TFileSample\r\n  ActiveTab = 300\r\nend\r\n");
        QBuffer textDevice;
        textDevice.setData(text);
        textDevice.open(QIODevice::ReadWrite);
        QBuffer binary;
        binary.open(QIODevice::ReadWrite);
        // TextToBinary leaves the binary device at position 0, ready to be read back.
        QVERIFY(TextToBinary(textDevice, binary));
        QCOMPARE(binary.pos(), 0);
        const QByteArray resource = binary.data();
        // Only the first 16 bytes are compared; the literal is given its length because it holds
        // zero bytes.
        QCOMPARE(resource.left(16), QByteArray("\xff\x0a\x00TFILESAMPLE\x00\x30\x10", 17).left(16));
        QVERIFY(resource.contains("TPF0"));

        QBuffer back;
        back.open(QIODevice::ReadWrite);
        QVERIFY(BinaryToText(binary, back));
        // The text comes back exactly, CRLF line ends included.
        QCOMPARE(back.data(), text);

        // into a file that held more before: nothing of the old content stays
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("form.txt")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(500, 'x'));
        // The 500 bytes written before are gone: the file holds just the text and stands at
        // position 0.
        QVERIFY(BinaryToText(binary, file));
        QCOMPARE(file.pos(), 0);
        QCOMPARE(file.readAll(), text);

        QBuffer noHeader;
        // The TPF0 marker alone, without the bytes that come before it in a real resource, is
        // rejected with EReadError.
        noHeader.setData("TPF0");
        noHeader.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        try {
            BinaryToText(noHeader, out);
            QFAIL("no error");
        } catch (const EReadError &e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid stream format"));
        }
    }
};

QTEST_MAIN(TestDfmUtils)
#include "tst_dfmutils.moc"
