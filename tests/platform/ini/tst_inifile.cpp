/*
 * Tests TIniFile against files written as raw bytes. The read tests check case-insensitive section
 * and key lookup, trimming, quoted values, comment lines, and that the first of duplicated keys or
 * sections wins. The write tests check that an edit touches only the affected lines, keeps
 * comments and blank lines, and keeps the file's own line ending. Each test builds its own file in
 * a QTemporaryDir, so no test depends on another's output. The failure tests expect
 * EIniFileException and check that the old file and folder are left untouched.
 */
#include "platform/ini/inifile.h"
#include "support/fulldisk.h"

#include <QtTest>

namespace {

// Writes exact bytes so each test controls line endings and spacing. A failed QVERIFY here only
// returns from this helper, so the test is marked failed but the caller carries on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which differs from any expected non-empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << "Settings" << "TreeWidth" << "250";
        QTest::newRow("other case") << "SETTINGS" << "treewidth" << "250";
        // The blanks before the key, around '=' and after the value are all trimmed away.
        QTest::newRow("blanks around =") << "Settings" << "LastDB" << "3";
        // The quotes are removed but the blanks inside them are kept.
        QTest::newRow("quoted value") << "Settings" << "Title" << "  padded  ";
        QTest::newRow("first duplicate wins") << "Settings" << "Dup" << "first";
        // The later "[options]" header sets Portable=0. Expecting 1 shows that a differently cased
        // header counts as the same section and does not override the first.
        QTest::newRow("first duplicate section wins") << "Options" << "Portable" << "1";
        QTest::newRow("missing key") << "Settings" << "Nope" << "default";
        QTest::newRow("missing section") << "Nope" << "TreeWidth" << "default";
        // A line starting with ';' is a comment, so asking for the key ";Hidden" finds nothing and
        // yields the default.
        QTest::newRow("comment is no key") << "Settings" << ";Hidden" << "default";
        // The value is returned raw, with no splitting at commas and no trimming of the blanks
        // inside it.
        QTest::newRow("raw value keeps commas") << "Settings" << "List" << "a, b,c";
    }
    void reads()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        writeBytes(path, "[Settings]\r\nTreeWidth=250\r\n  LastDB  =  3 \r\nTitle=\"  padded  \"\r\n"
                         "Dup=first\r\nDup=second\r\n;Hidden=1\r\nList=a, b,c\r\n"
                         "[Options]\r\nPortable=1\r\n[options]\r\nPortable=0\r\n");
        // A temporary TIniFile is built per row, so the file is parsed afresh each time.
        QCOMPARE(TIniFile(path).ReadString(section, key, QStringLiteral("default")), expected);
    }

    void missingFileGivesDefaults()
    {
        // Construction on a missing folder must not throw, and every read then falls back to its
        // default.
        const TIniFile ini(QStringLiteral("/nonexistent/folder/x.ini"));
        QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("B"), 7), 7);
        QVERIFY(!ini.SectionExists(QStringLiteral("A")));
    }

    void numbers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        // "$1F" is read as hexadecimal, giving 31. "x" is not a number, so the default 5 comes
        // back. ReadBool treats 12 as true and 0 as false.
        writeBytes(path, "[N]\nA=12\nB=$1F\nC=x\nD=0\n");
        const TIniFile ini(path);
        QCOMPARE(ini.ReadInteger(QStringLiteral("n"), QStringLiteral("a"), 0), 12);
        QCOMPARE(ini.ReadInteger(QStringLiteral("n"), QStringLiteral("b"), 0), 31);
        QCOMPARE(ini.ReadInteger(QStringLiteral("n"), QStringLiteral("c"), 5), 5);
        QCOMPARE(ini.ReadBool(QStringLiteral("n"), QStringLiteral("a"), false), true);
        QCOMPARE(ini.ReadBool(QStringLiteral("n"), QStringLiteral("d"), true), false);
    }

    void writesKeepTheRestOfTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        writeBytes(path, "; kept comment\r\n[Settings]\r\nTreeWidth=250\r\n\r\n[FormPlacement]\r\nMainForm=1|2|3|4|0\r\n");
        TIniFile ini(path);
        // The existing line is replaced in place and takes the key's spelling as written
        // ("treewidth"), while the header keeps "[Settings]". A new key goes after the section's
        // last key, ahead of its blank line. A new section is appended after a blank separator
        // line.
        ini.WriteString(QStringLiteral("settings"), QStringLiteral("treewidth"), QStringLiteral("300"));
        ini.WriteInteger(QStringLiteral("Settings"), QStringLiteral("LastDB"), 2);
        ini.WriteBool(QStringLiteral("Options"), QStringLiteral("Portable"), true);
        QCOMPARE(readBytes(path),
                 QByteArray("; kept comment\r\n[Settings]\r\ntreewidth=300\r\nLastDB=2\r\n\r\n"
                            "[FormPlacement]\r\nMainForm=1|2|3|4|0\r\n\r\n[Options]\r\nPortable=1\r\n"));
        // Deleting is case-insensitive. Erasing a section removes its header, its keys and the
        // blank line that followed it.
        ini.DeleteKey(QStringLiteral("SETTINGS"), QStringLiteral("LASTDB"));
        ini.EraseSection(QStringLiteral("formplacement"));
        QCOMPARE(readBytes(path), QByteArray("; kept comment\r\n[Settings]\r\ntreewidth=300\r\n\r\n[Options]\r\nPortable=1\r\n"));
        // Section and key names come back in file order, with the spelling stored in the file.
        QCOMPARE(ini.ReadSections(), (QStringList{"Settings", "Options"}));
        QCOMPARE(ini.ReadSection(QStringLiteral("settings")), QStringList{"treewidth"});
    }

    void newFileAndLineEnds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.ini"));
        // A file that does not exist yet is created with CRLF line ends. An existing LF-only file
        // keeps LF for the lines added to it.
        TIniFile(path).WriteString(QStringLiteral("Settings"), QStringLiteral("LastDB"), QStringLiteral("1"));
        QCOMPARE(readBytes(path), QByteArray("[Settings]\r\nLastDB=1\r\n"));
        const QString unix = dir.filePath(QStringLiteral("unix.ini"));
        writeBytes(unix, "[A]\nx=1\n");
        TIniFile(unix).WriteString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("2"));
        QCOMPARE(readBytes(unix), QByteArray("[A]\nx=1\ny=2\n"));
    }

    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        writeBytes(path, "[A]\r\nx=1\r\n");
        try {
            // The size limit holds only inside this block, and the write is expected to fail under
            // it. The expected message embeds the limit's Reason().
            const FileSizeLimit limit(8);
            TIniFile(path).WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
            QFAIL("no error");
        } catch (const EIniFileException &e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to write to %1: %2").arg(path, FileSizeLimit::Reason()));
        }
        QCOMPARE(readBytes(path), QByteArray("[A]\r\nx=1\r\n"));
        // Only t.ini remains, so the failed write left no other file in the folder.
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("t.ini")});
    }

    void writeIntoMissingFolderFails()
    {
        // Reads on a missing folder give defaults, but a write into one raises.
        TIniFile ini(QStringLiteral("/nonexistent-folder/x.ini"));
        QVERIFY_THROWS_EXCEPTION(EIniFileException,
                                 ini.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
