// Includes point one way: platform <- foundation <- data <- app, and printing
// sees foundation and platform only (app sees printing). A wrong include
// fails the run here rather than growing quietly.

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

// The folders each folder of the program may include from.
const QHash<QString, QStringList> &allowedFolders()
{
    // The keys are also the top-level folders that WrongIncludes scans. Each folder may include
    // itself, and printing and data do not see each other.
    static const QHash<QString, QStringList> allowed{
        {QStringLiteral("platform"), {QStringLiteral("platform")}},
        {QStringLiteral("foundation"), {QStringLiteral("platform"), QStringLiteral("foundation")}},
        {QStringLiteral("data"), {QStringLiteral("platform"), QStringLiteral("foundation"), QStringLiteral("data")}},
        {QStringLiteral("printing"),
         {QStringLiteral("platform"), QStringLiteral("foundation"), QStringLiteral("printing")}},
        {QStringLiteral("app"),
         {QStringLiteral("platform"), QStringLiteral("foundation"), QStringLiteral("data"), QStringLiteral("printing"),
          QStringLiteral("app")}},
    };
    return allowed;
}

// Whether a file of folder `from` may include `included` (as the include
// names it). Names outside the program's folders (Qt, the same folder) pass.
bool IncludeAllowed(const QString &from, const QString &included)
{
    // The first path component: "data" for "data/c.h", and the whole name for "QString".
    const QString folder = included.section(QLatin1Char('/'), 0, 0);
    // A name with no '/' passes, such as a Qt header or a file of the same folder. A name whose
    // first component is no known folder also passes, so "tests/x.h" passes this way too.
    if (included == folder || !allowedFolders().contains(folder))
        return true;
    // An unknown from gives an empty list, so every known folder is then refused.
    return allowedFolders().value(from).contains(folder);
}

// "file:line: includes x" for every include of the tree below root that
// points the wrong way.
QStringList WrongIncludes(const QString &root)
{
    // Allows spaces before and after '#' and either bracket form; the capture is the name between
    // the brackets or quotes.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[<\"]([^\">]+)[\">]"));
    QStringList wrong;
    // Only folders named in allowedFolders are walked, so tests/ and anything else below root is
    // never read.
    for (auto it = allowedFolders().cbegin(); it != allowedFolders().cend(); ++it) {
        QDirIterator files(root + QLatin1Char('/') + it.key(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            // An unreadable file is reported as a wrong entry, so the run fails instead of passing
            // over it.
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                wrong << path + QStringLiteral(": cannot be read");
                continue;
            }
            // Lines are counted from 1, one per readLine, so the number matches the file's own
            // line numbers.
            int line = 0;
            while (!file.atEnd()) {
                ++line;
                const QRegularExpressionMatch match = include.match(QString::fromUtf8(file.readLine()));
                if (match.hasMatch() && !IncludeAllowed(it.key(), match.captured(1)))
                    wrong << QStringLiteral("%1:%2: includes %3")
                                 .arg(QDir(root).relativeFilePath(path)).arg(line).arg(match.captured(1));
            }
        }
    }
    // Sorting removes the dependence on hash and directory order, which the exact comparison in
    // wrongIncludesAreFound relies on.
    wrong.sort();
    return wrong;
}

void writeSource(const QString &path, const QByteArray &text)
{
    // On failure QVERIFY records it and returns from this helper only; the test goes on and fails
    // at its comparison.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT
private slots:
    void includeRule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("included");
        QTest::addColumn<bool>("allowed");
        // Each row checks one edge of the layer graph; the last two cover the names that pass
        // without a folder.
        QTest::newRow("foundation sees platform") << "foundation" << "platform/core/exceptions.h" << true;
        QTest::newRow("platform sees no foundation") << "platform" << "foundation/msgbox.h" << false;
        QTest::newRow("foundation sees no data") << "foundation" << "data/connection/connection.h" << false;
        QTest::newRow("data sees foundation") << "data" << "foundation/utils.h" << true;
        QTest::newRow("data sees no app") << "data" << "app/mainform.h" << false;
        QTest::newRow("data sees no printing") << "data" << "printing/dsprinter.h" << false;
        QTest::newRow("printing sees foundation") << "printing" << "foundation/utils.h" << true;
        QTest::newRow("printing sees no data") << "printing" << "data/files/txtdataset.h" << false;
        QTest::newRow("printing sees no app") << "printing" << "app/mainform.h" << false;
        QTest::newRow("app sees printing") << "app" << "printing/dsprinter.h" << true;
        QTest::newRow("Qt passes") << "platform" << "QString" << true;
        QTest::newRow("a file of the same folder passes") << "platform" << "pageplayer.h" << true;
    }
    void includeRule()
    {
        QFETCH(QString, from);
        QFETCH(QString, included);
        QFETCH(bool, allowed);
        QCOMPARE(IncludeAllowed(from, included), allowed);
    }

    void wrongIncludesAreFound()
    {
        const QTemporaryDir root;
        writeSource(root.filePath(QStringLiteral("foundation/a.cpp")),
                    "#include \"foundation/a.h\"\n#include \"platform/b.h\"\n\n#include \"data/c.h\"\n");
        // Spaces around '#' and angle brackets still count, and a file in a subfolder is reported
        // with its subfolder path.
        writeSource(root.filePath(QStringLiteral("printing/deep/p.h")), "#pragma once\n  #  include <app/x.h>\n");
        // app may include printing and Qt, so this file adds no entry.
        writeSource(root.filePath(QStringLiteral("app/m.cpp")), "#include \"printing/p.h\"\n#include <QString>\n");
        // tests/ is not scanned, so its include of app is not reported.
        writeSource(root.filePath(QStringLiteral("tests/t.cpp")), "#include \"app/m.h\"\n");
        QCOMPARE(WrongIncludes(root.path()), (QStringList{QStringLiteral("foundation/a.cpp:4: includes data/c.h"),
                                                          QStringLiteral("printing/deep/p.h:2: includes app/x.h")}));
    }

    void sourceTreeKeepsItsLayers()
    {
        // Checking that platform exists first keeps a wrong TARVEL_SOURCE_DIR from passing with an
        // empty result.
        QVERIFY(QDir(QStringLiteral(TARVEL_SOURCE_DIR "/platform")).exists());
        const QStringList wrong = WrongIncludes(QStringLiteral(TARVEL_SOURCE_DIR));
        // The message lists every wrong include, one to a line.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
