/*
 * Checks that TemporaryHome puts the data folder inside its temporary folder and creates it or
 * not, as asked. It also checks that the folder goes away with the object and that XDG_DATA_HOME
 * comes back both when it was set and when it was not.
 */
#include "app/datapath.h"
#include "support/temporaryhome.h"

#include <QtTest>

class TestTemporaryHome : public QObject
{
    Q_OBJECT
private slots:
    void dataFolderLiesInTheHome_data()
    {
        QTest::addColumn<TemporaryHome::DataFolder>("dataFolder");
        QTest::newRow("created") << TemporaryHome::DataFolder::Created;
        QTest::newRow("missing") << TemporaryHome::DataFolder::Missing;
    }
    void dataFolderLiesInTheHome()
    {
        QFETCH(TemporaryHome::DataFolder, dataFolder);
        // A value set beforehand exercises the restoring branch of the destructor; the later unset
        // exercises the unsetting branch.
        qputenv("XDG_DATA_HOME", "/nonexistent/before");
        QString home;
        {
            TemporaryHome temporary(dataFolder);
            home = temporary.path();
            QVERIFY(GetDataPath().startsWith(home + QLatin1Char('/')));
            QCOMPARE(QDir(GetDataPath()).exists(), dataFolder == TemporaryHome::DataFolder::Created);
            QCOMPARE(temporary.filePath(QStringLiteral("a.db")), home + QStringLiteral("/a.db"));
        }
        // nothing of it stays behind, and the next test sees the home it had
        QVERIFY(!QDir(home).exists());
        QCOMPARE(qgetenv("XDG_DATA_HOME"), QByteArray("/nonexistent/before"));
        qunsetenv("XDG_DATA_HOME");
        {
            const TemporaryHome temporary;
        }
        QVERIFY(!qEnvironmentVariableIsSet("XDG_DATA_HOME"));
    }
};

QTEST_GUILESS_MAIN(TestTemporaryHome)
#include "tst_temporaryhome.moc"
