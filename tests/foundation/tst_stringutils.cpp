/*
 * Tests text helpers: splitting fields and tokens, reverse search, character access, file names,
 * searching for and deleting files, version strings, moving focus across tab pages, translation,
 * CRC-32 and integer parsing. Positions in ReadField, RPos and CharAt count from 1, with 0 meaning
 * none. Widgets are built and shown only in the focus test; the other checks work on strings and a
 * temporary directory.
 */
#include "foundation/crc32.h"
#include "foundation/fileutils.h"
#include "foundation/stringutils.h"
#include "foundation/translate.h"
#include "foundation/utils.h"

#include <QtTest>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cerrno>

class TestStringUtils : public QObject
{
    Q_OBJECT
private slots:
    // Reads as many fields as the row lists. With quoting on, a field starting with a quote runs
    // to its closing quote and doubled quotes give one quote. An unterminated field takes the rest
    // of the line, separators included. A quote that is not at the start of a field is plain text,
    // and with quoting off quotes are kept.
    void readField_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "a,b,c" << true << QStringList{"a", "b", "c"};
        QTest::newRow("quoted comma and doubled quotes")
            << "x,\"say \"\"hi\"\", then go\",y" << true << QStringList{"x", "say \"hi\", then go", "y"};
        QTest::newRow("empty fields") << ",," << true << QStringList{"", "", ""};
        QTest::newRow("trailing separator") << "a," << true << QStringList{"a", ""};
        QTest::newRow("quotes kept without quoting") << "\"a\",b" << false << QStringList{"\"a\"", "b"};
        QTest::newRow("unterminated keeps its last character") << "x,\"abc" << true << QStringList{"x", "abc"};
        QTest::newRow("unterminated runs over separators") << "\"a,b" << true << QStringList{"a,b"};
        QTest::newRow("empty quoted") << "\"\",z" << true << QStringList{"", "z"};
        QTest::newRow("quote inside a plain field") << "ab\"c,d" << true << QStringList{"ab\"c", "d"};
    }
    void readField()
    {
        QFETCH(QString, line);
        QFETCH(bool, quoted);
        QFETCH(QStringList, fields);
        QStringList read;
        // The position is 1-based and moves past each separator; after the last field it must be
        // one past the end, line.size() + 1.
        int position = 1;
        for (int i = 0; i < fields.size(); ++i) {
            QString field;
            ReadField(line, QLatin1Char(','), position, field, quoted);
            read << field;
        }
        QCOMPARE(position, line.size() + 1);
        QCOMPARE(read, fields);
    }

    // Tokens are read at indexes 0 to 3, and any index beyond the text gives an empty string. A
    // trailing separator adds no token, so a;b; counts 2, but a lone separator counts 1 and a
    // leading separator starts an empty token.
    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("tokens");   // indexes 0..3
        QTest::newRow("three") << "a;b;c" << 3 << QStringList{"a", "b", "c", ""};
        QTest::newRow("trailing separator") << "a;b;" << 2 << QStringList{"a", "b", "", ""};
        QTest::newRow("only the separator") << ";" << 1 << QStringList{"", "", "", ""};
        QTest::newRow("empty") << "" << 0 << QStringList{"", "", "", ""};
        QTest::newRow("leading separator") << ";x" << 2 << QStringList{"", "x", "", ""};
    }
    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QStringList, tokens);
        QCOMPARE(TokenCount(text, QLatin1Char(';')), count);
        for (int i = 0; i < tokens.size(); ++i)
            QCOMPARE(GetToken(text, QLatin1Char(';'), i), tokens.at(i));
    }

    // RPos gives the 1-based start of the last match that starts before start, where a start of 0
    // searches the whole text; it also returns 0 when nothing matches. In abcab, ab starts at 1
    // and at 4, so a start of 4 finds 1 and a start of 1 finds nothing.
    void rposAndCharAt_data()
    {
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("position");
        QTest::newRow("last") << "ab" << "abcab" << 0 << 4;
        QTest::newRow("before 4") << "ab" << "abcab" << 4 << 1;
        QTest::newRow("before 1") << "ab" << "abcab" << 1 << 0;
        QTest::newRow("case matters") << "AB" << "abcab" << 0 << 0;
        QTest::newRow("overlapping end") << "b" << "abcab" << 0 << 5;
    }
    void rposAndCharAt()
    {
        QFETCH(QString, sub);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, position);
        QCOMPARE(RPos(sub, text, start), position);
        // CharAt is 1-based: 3 gives c, while 0 and 4 fall outside the text and give QChar(0).
        QCOMPARE(CharAt(QStringLiteral("abc"), 3), QLatin1Char('c'));
        QCOMPARE(CharAt(QStringLiteral("abc"), 4), QChar(0));
        QCOMPARE(CharAt(QStringLiteral("abc"), 0), QChar(0));
    }

    void fileNames()
    {
        // Only the last extension is removed, and a name beginning with a dot keeps that dot.
        QCOMPARE(ExtractFileNameNoExt(QStringLiteral("/data/my.db.tvlnk")), QStringLiteral("my.db"));
        QCOMPARE(ExtractFileNameNoExt(QStringLiteral("/data/plain")), QStringLiteral("plain"));
        QCOMPARE(ExtractFileNameNoExt(QStringLiteral(".x.tvlnk")), QStringLiteral(".x"));
    }

    void findFiles()
    {
        QTemporaryDir dir;
        for (const char *name : {"a.tvlnk", "A.TVLNK", ".x.tvlnk", "my.db.tvlnk", "other.txt", "sub/deep.tvlnk"}) {
            QDir(dir.path()).mkpath(QFileInfo(dir.filePath(QLatin1String(name))).path());
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QDir(dir.path()).mkdir(QStringLiteral("folder.tvlnk"));
        QStringList found;
        // Not recursive and with relative names: matching is case-sensitive, so A.TVLNK is left
        // out, and the directory folder.tvlnk is not counted, which leaves 3.
        QCOMPARE(FindFiles(QStringLiteral("*.tvlnk"), dir.path(), false, false, found), 3);
        found.sort();
        QCOMPARE(found, (QStringList{".x.tvlnk", "a.tvlnk", "my.db.tvlnk"}));
        QStringList deep;
        // Recursive and with full paths, the search adds sub/deep.tvlnk, giving 4.
        QCOMPARE(FindFiles(QStringLiteral("*.tvlnk"), dir.path(), true, true, deep), 4);
        QVERIFY(deep.contains(dir.path() + QStringLiteral("/sub/deep.tvlnk")));
        QStringList none;
        QCOMPARE(FindFiles(QStringLiteral("*"), dir.filePath(QStringLiteral("missing")), true, true, none), 0);
        // The result is an errno value: 0 on success, ENOENT for a file already gone, and EISDIR
        // for a directory, which is left in place.
        QCOMPARE(DeleteFileGetError(dir.filePath(QStringLiteral("a.tvlnk"))), 0);
        QCOMPARE(DeleteFileGetError(dir.filePath(QStringLiteral("a.tvlnk"))), ENOENT);
        QDir(dir.path()).mkdir(QStringLiteral("empty.tvlnk"));
        QCOMPARE(DeleteFileGetError(dir.filePath(QStringLiteral("empty.tvlnk"))), EISDIR);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("empty.tvlnk"))).isDir());
    }

    void versions()
    {
        const QString self = QCoreApplication::applicationFilePath();
        const QStringList parts = QStringLiteral(TARVEL_VERSION).split(QLatin1Char('.'));
        // The count asks for that many leading parts of the version: 0 gives an empty string, 1
        // the major number, and anything above 4 the same as 4, which has four dotted parts. A
        // file without version data reads as 0.0.0.0.
        QCOMPARE(GetFileVersion(self, 0), QString());
        QCOMPARE(GetFileVersion(self, 1), parts.at(0));
        QCOMPARE(GetFileVersion(self, 7), GetFileVersion(self, 4));
        QCOMPARE(GetFileVersion(self, 4).count(QLatin1Char('.')), 3);
        QCOMPARE(GetFileVersion(QStringLiteral("/bin/sh"), 4), QStringLiteral("0.0.0.0"));
    }

    void focusMovesOnAndAcrossPages()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new QLineEdit;
        auto *second = new QLineEdit;
        auto *tabs = new QTabWidget;
        auto *page1 = new QWidget;
        auto *page2 = new QWidget;
        auto *onPage1 = new QLineEdit(page1);
        auto *onPage2 = new QLineEdit(page2);
        tabs->addTab(page1, QStringLiteral("One"));
        tabs->addTab(page2, QStringLiteral("Two"));
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(tabs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        first->setFocus();
        // Without a target, focus goes to the next control in tab order; with a target, focus
        // moves to it.
        FocusNextControl(first);
        QCOMPARE(QApplication::focusWidget(), second);
        FocusNextControl(first, onPage1);
        QCOMPARE(QApplication::focusWidget(), onPage1);

        // From inside a page, the next page is selected and true is returned; a widget that is in
        // no tab page gives false.
        QVERIFY(SelectNextTabPage(onPage1));
        QCOMPARE(tabs->currentIndex(), 1);
        tabs->setTabVisible(0, false);
        QVERIFY(SelectNextTabPage(onPage2));   // wraps to the first page, hidden: the search goes on upward
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(!SelectNextTabPage(first));
    }

    void translationAndCrc()
    {
        // With no translation the text comes back unchanged, the > prefix included, and an empty
        // text stays empty.
        QCOMPARE(Translate(QStringLiteral(">Print")), QStringLiteral(">Print"));
        QCOMPARE(Translate(QString()), QString());
        // 123456789 gives the standard CRC-32 check value, and empty input gives 0.
        QCOMPARE(Crc32("123456789"), 0xCBF43926u);
        QCOMPARE(Crc32(""), 0u);
    }

    // Blanks around the number and a sign are allowed. A value past the int range, a letter, a
    // decimal point, or a text without digits fails.
    void textToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << true << 42;
        QTest::newRow("blanks and sign") << " -7 " << true << -7;
        QTest::newRow("plus") << "+5" << true << 5;
        QTest::newRow("leading zeros") << "0000000000012" << true << 12;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("too large") << "2147483648" << false << 0;
        QTest::newRow("far too large") << "99999999999999999999" << false << 0;
        QTest::newRow("letter") << "12a" << false << 0;
        QTest::newRow("point") << "1.0" << false << 0;
        QTest::newRow("sign alone") << "-" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
    }
    void textToInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int read = 0;
        QCOMPARE(TextToInt(text, read), ok);
        if (ok)
            QCOMPARE(read, value);
        // the same as Qt's own reading
        bool qtOk = false;
        const int qtValue = text.toInt(&qtOk);
        QCOMPARE(qtOk, ok);
        // Qt also returns 0 on failure, so both readings must agree on the value as well as on
        // success.
        QCOMPARE(qtValue, ok ? value : 0);
    }
};

QTEST_MAIN(TestStringUtils)
#include "tst_stringutils.moc"
