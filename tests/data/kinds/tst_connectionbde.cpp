// The BDE kind: built whole, but absent where the engine is missing.
#include "app/datapath.h"
#include "app/mainform.h"
#include "data/connection/defineconnectionform.h"
#include "data/kinds/bde/connectionbde.h"
#include "data/kinds/bde/connectionbdeframe.h"
#include "platform/dataset/memorydataset.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"

#include <QtTest>
#include <QtWidgets>

#include <memory>

class TestConnectionBDE : public QObject
{
    Q_OBJECT
private slots:
    // Registers the connection kinds once, before any slot runs, so that RegisteredConnections and
    // the type list on the define form show which kinds were admitted on this machine.
    void initTestCase() { RegisterConnections(); }

    // The slot relies on a machine without the BDE engine. The first check fails if the engine is
    // present, instead of later on a confusing mismatch. The kind is looked up by item data, not
    // by caption. ADO and ABS are checked too, which shows the list is filled and that only BDE is
    // missing.
    void notOfferedWithoutTheEngine()
    {
        QVERIFY(!IsBDEInstalled());
        QVERIFY(!RegisteredConnections().contains(QStringLiteral("TConnectionBDE")));
        TDefineConnectionForm form;
        QCOMPARE(form.eConnectionType->findData(QStringLiteral("TConnectionBDE")), -1);
        QVERIFY(form.eConnectionType->findData(QStringLiteral("TConnectionADO")) >= 0);
        QVERIFY(form.eConnectionType->findData(QStringLiteral("TConnectionABS")) >= 0);
    }

    void aSavedConnectionOfTheKindIsLeftOut()
    {
        // The data folder starts out missing, so it is created before any saved file is written
        // into it. The concatenations below expect GetDataPath to end in a separator.
        TemporaryHome home(TemporaryHome::DataFolder::Missing);
        QDir().mkpath(GetDataPath());
        // A saved connection of the BDE kind, written in the text form with CRLF line ends.
        WriteFile(GetDataPath() + QStringLiteral("paradox.tvlnk"),
                  "object TTarvelRezovuziFile\r\n  ConnectionType = 'TConnectionBDE'\r\n"
                  "  Connection.DatabaseName = 'DBDEMOS'\r\nend\r\n");
        WriteFile(GetDataPath() + QStringLiteral("shop.tvlnk"), SavedSQLiteText(home.filePath(QStringLiteral("shop.db"))));
        // The recorder is created before the main form, so any message shown while the saved files
        // load is captured. The empty check at the end proves that the BDE file was skipped
        // silently.
        DialogRecorder dialogs;
        TMainForm form;
        form.show();
        QStringList names;
        for (int i = 0; i < form.eFiles->topLevelItemCount(); ++i)
            names << form.eFiles->topLevelItem(i)->text(0);
        QCOMPARE(names, QStringList{"shop"});
        QVERIFY(dialogs.Messages.isEmpty());
    }

    // The table's file: the first extension with a file in the folder.
    void tableFileName_data()
    {
        // The rows fix the order of preference .db, then .dbf, then .txt, whichever order the
        // files were written in.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Paradox before dBASE") << QStringList{"CUSTOMER.db", "CUSTOMER.dbf"} << "CUSTOMER.db";
        QTest::newRow("dBASE before text") << QStringList{"CUSTOMER.txt", "CUSTOMER.dbf"} << "CUSTOMER.dbf";
        QTest::newRow("text") << QStringList{"CUSTOMER.txt"} << "CUSTOMER.txt";
        // Only a file named after the table counts. OTHER.db does not match, so the bare table
        // name comes back without an extension.
        QTest::newRow("none") << QStringList{"OTHER.db"} << "CUSTOMER";
    }
    void tableFileName()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        // Each row gets a fresh folder. The content of the files does not matter, only their
        // names.
        QTemporaryDir dir;
        for (const QString &file : files)
            WriteFile(dir.filePath(file), "x");
        // with and without the closing slash
        QCOMPARE(TConnectionBDE::TableFileName(dir.path(), QStringLiteral("CUSTOMER")), expected);
        QCOMPARE(TConnectionBDE::TableFileName(dir.path() + QLatin1Char('/'), QStringLiteral("CUSTOMER")), expected);
        // an alias is no folder
        QCOMPARE(TConnectionBDE::TableFileName(QStringLiteral("DBDEMOS"), QStringLiteral("CUSTOMER")),
                 QStringLiteral("CUSTOMER"));
    }

    void whatTheKindDoesWithoutTheEngine()
    {
        // Two files share the base name orders, and .csv is no table file. The expected list
        // therefore has three names, not five.
        QTemporaryDir dir;
        for (const char *file : {"orders.db", "orders.px", "CUSTOMER.dbf", "notes.txt", "x.csv"})
            WriteFile(dir.filePath(QString::fromLatin1(file)), "x");
        TConnectionBDE c;
        c.SetDatabaseName(dir.path());
        c.Open();
        // Open succeeds without the engine, because the table list comes from the folder's files
        // alone.
        QVERIFY(c.GetConnected());
        QStringList tables;
        c.GetTableNames(tables);
        QCOMPARE(tables, (QStringList{"CUSTOMER", "notes", "orders"}));
        QStringList fields;
        c.GetFieldNames(QStringLiteral("orders"), fields);
        // Without the engine no table is read, so the field list stays empty even for a table that
        // exists.
        QVERIFY(fields.isEmpty());
        QVERIFY(!c.CanTransact());
        QVERIFY(!c.InTransaction());
        // Running SQL fails with a message about the engine. CreateTable fails naming orders.db,
        // the Paradox file it would have made.
        QVERIFY(ErrorOf([&] { c.ExecSQL(QStringLiteral("delete from orders"), {}); }).contains(QLatin1String("not installed")));
        QVERIFY(ErrorOf([&] { c.CreateTable(nullptr, QStringLiteral("orders")); }).contains(QLatin1String("orders.db")));
        TMemoryDataSet source;
        QCOMPARE(ErrorOf([&] { c.ImportData(source, {}, {}, {}, {}); }),
                 QStringLiteral("Importing not supported."));
        QStringList info;
        c.GetInfo(info);
        QCOMPARE(info, QStringList{"Database name: " + dir.path()});
        QCOMPARE(c.GetDescription(), dir.path());
        QCOMPARE(c.GetTypeName(), QStringLiteral("BDE"));

        // CreateFrame hands over ownership, which the unique_ptr takes. The static_cast relies on
        // this kind always returning its own frame type.
        std::unique_ptr<TConnectionParamsFrame> frame(c.CreateFrame());
        c.WriteToFrame(frame.get());
        QCOMPARE(static_cast<TConnectionBDEFrame *>(frame.get())->eDatabaseName->text(), dir.path());
    }
};

QTEST_MAIN(TestConnectionBDE)
#include "tst_connectionbde.moc"
