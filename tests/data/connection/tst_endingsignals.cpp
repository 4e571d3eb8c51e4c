// SIGINT and SIGTERM end the program after a Firebird connection as they do
// before one, and a program that ignores them keeps a working Firebird: a
// child process, this test's own executable started again, opens and closes
// an embedded Firebird database twice through the connection kind, and is
// then sent the signal.
#include "data/kinds/ib/connectionib.h"
#include "platform/core/exceptions.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"
#include "support/testservers.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Opens the database through the kind, reads one value and closes it again;
// the value, or the error.
QString queryOnce(const QString &database)
{
    try {
        TConnectionIB connection;
        connection.SetDatabaseName(database);
        connection.SetUserName(QStringLiteral("SYSDBA"));
        connection.SetSavePassword(true);
        connection.Open();
        QString value;
        {
            std::unique_ptr<TDataSet> query(
                connection.CreateQuery(nullptr, QStringLiteral("SELECT 41 + 1 FROM RDB$DATABASE"), {}));
            query->Open();
            value = query->Fields()[0]->AsString();
        }
        connection.Close();
        return value;
    } catch (const Exception &error) {
        return error.message();
    }
}

void say(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

// The child: the signal ignored first when asked, the database opened and
// closed twice, "ready"; then once more for every line read, until the input
// ends.
int child(const QString &database, int signal, bool ignore)
{
    if (ignore)
        std::signal(signal, SIG_IGN);
    for (int i = 0; i < 2; ++i)
        say(QStringLiteral("answered ") + queryOnce(database));
    say(QStringLiteral("ready"));
    for (std::string line; std::getline(std::cin, line);)
        say(QStringLiteral("answered ") + queryOnce(database));
    return 0;
}

} // namespace

class TestEndingSignals : public QObject
{
    Q_OBJECT

private slots:
    void afterFirebird_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("SIGTERM ends the program") << int(SIGTERM) << false;
        QTest::newRow("SIGINT ends the program") << int(SIGINT) << false;
        QTest::newRow("SIGTERM ignored: Firebird still answers") << int(SIGTERM) << true;
        QTest::newRow("SIGINT ignored: Firebird still answers") << int(SIGINT) << true;
    }
    void afterFirebird()
    {
        QFETCH(int, signal);
        QFETCH(bool, ignored);
        REQUIRE_FIREBIRD();
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("test.fdb"));
        QVERIFY(QFile::copy(qEnvironmentVariable("TARVEL_FIREBIRD_TEMPLATE"), database));
        QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner));

        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), database, QString::number(signal),
                       ignored ? QStringLiteral("ignore") : QStringLiteral("default")});
        QByteArray output;
        while (!output.contains("ready\n")) {
            // under the sanitizers a child takes a while to start
            QVERIFY2(process.waitForReadyRead(60000), output + process.readAllStandardError());
            output += process.readAllStandardOutput();
        }
        QCOMPARE(output, QByteArray("answered 42\nanswered 42\nready\n"));
        ::kill(pid_t(process.processId()), signal);
        if (!ignored) {
            const bool ended = process.waitForFinished(30000);
            if (!ended)
                process.kill();
            QVERIFY2(ended, "the program outlived the signal");
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
            QCOMPARE(process.exitCode(), signal);
            return;
        }
        // a handler of the library's own would be shutting it down by now
        QTest::qWait(500);
        process.write("again\nand again\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.readAllStandardOutput(), QByteArray("answered 42\nanswered 42\n"));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QByteArray(argv[4]) == "ignore");
    TestEndingSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endingsignals.moc"
