// Close connection on every kind with transactions that runs here: an open
// transaction ends rolled back, as the status bar says, and nothing of the
// connection stays behind (no file handle, no session of the server), so
// that others write again and the connection opens and writes anew.
#include "app/datapath.h"
#include "app/mainform.h"
#include "app/tabs/tabletab.h"
#include "data/connection/connection.h"
#include "data/kinds/ado/connectionado.h"
#include "data/kinds/ib/connectionib.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/widgets/dbgrideh.h"
#include "support/mariadbconnection.h"
#include "support/dialogrecorder.h"
#include "support/firebirdfile.h"
#include "support/savedfiles.h"
#include "support/sqlitefile.h"
#include "support/temporaryhome.h"
#include "support/testservers.h"

#include <QtSql>
#include <QtTest>
#include <QtWidgets>

#include <memory>
#include <optional>

namespace {

// Rows enough that a table tab reads only the first of them.
constexpr int BigRows = 2000;
const QStringList SmallRows{"1|Ann", "2|Bob", "3|Cid"};

// A database of one kind holding the tables big (BigRows rows) and small
// (SmallRows), and how to look at it from outside the program.
class Kind
{
public:
    virtual ~Kind() = default;
    // The connection a saved file holds.
    virtual std::unique_ptr<TConnection> Connection() const = 0;
    // A table's name as the kind lists it.
    virtual QString Table(const QString &name) const { return name; }
    // The rows of small as another user reads them ("id|name", by id).
    virtual QStringList SmallTable() const = 0;
    // Changes the name of small's row 2 from outside, not waiting for a
    // lock; empty when that went through, else why not.
    virtual QString WriteFromOutside() const = 0;
    // What the program holds of the database: its handles on the file, or
    // its sessions on the server.
    virtual int Handles() const = 0;

protected:
    static QStringList Statements(const QString &textType)
    {
        return {QStringLiteral("CREATE TABLE big (id INTEGER NOT NULL PRIMARY KEY, name %1)").arg(textType),
                QStringLiteral("CREATE TABLE small (id INTEGER NOT NULL PRIMARY KEY, name %1)").arg(textType),
                QStringLiteral("INSERT INTO small VALUES (1, 'Ann')"), QStringLiteral("INSERT INTO small VALUES (2, 'Bob')"),
                QStringLiteral("INSERT INTO small VALUES (3, 'Cid')")};
    }
};

// A SQLite file, looked at by the sqlite3 client.
class SQLiteKind : public Kind
{
public:
    explicit SQLiteKind(bool odbc) : m_odbc(odbc)
    {
        QString script = Statements(QStringLiteral("TEXT")).join(QStringLiteral(";\n"));
        script += QStringLiteral(";\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                 "INSERT INTO big SELECT i, 'row ' || i FROM n;").arg(BigRows);
        const QString failed = SQLiteClient(Path(), script);
        if (!failed.isEmpty())
            qFatal("%s", qPrintable(failed));
    }
    std::unique_ptr<TConnection> Connection() const override
    {
        if (m_odbc) {
            auto ado = std::make_unique<TConnectionADO>();
            ado->SetPlainConnectionString(QStringLiteral("DRIVER={SQLite3};Database=") + Path());
            return ado;
        }
        auto lite = std::make_unique<TConnectionSQLite>();
        lite->SetDatabaseName(Path());
        return lite;
    }
    QStringList SmallTable() const override
    {
        return SQLiteClient(Path(), QStringLiteral("SELECT id, name FROM small ORDER BY id;")).split(QLatin1Char('\n'));
    }
    QString WriteFromOutside() const override
    {
        return SQLiteClient(Path(), QStringLiteral("UPDATE small SET name = 'outside' WHERE id = 2;"));
    }
    int Handles() const override
    {
        // the file, its journal and its write-ahead log
        int handles = 0;
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        for (const QString &descriptor : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(descriptors.filePath(descriptor)).startsWith(Path()))
                ++handles;
        }
        return handles;
    }

private:
    QString Path() const { return m_dir.filePath(QStringLiteral("shop.db")); }

    bool m_odbc;
    QTemporaryDir m_dir;
};

// A database of the test MariaDB, looked at through a connection of the
// test's own.
class MariaDBKind : public Kind
{
public:
    explicit MariaDBKind(bool odbc) : m_odbc(odbc)
    {
        for (const QString &statement : Statements(QStringLiteral("VARCHAR(20)")))
            m_database.Exec(statement);
        m_database.Exec(QStringLiteral("SET SESSION max_recursive_iterations = %1").arg(BigRows));
        m_database.Exec(QStringLiteral("INSERT INTO big WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                       "WHERE i < %1) SELECT i, CONCAT('row ', i) FROM n").arg(BigRows));
    }
    std::unique_ptr<TConnection> Connection() const override
    {
        return MariaDBConnection(m_database, m_odbc);
    }
    QStringList SmallTable() const override { return m_database.Rows(QStringLiteral("SELECT id, name FROM small ORDER BY id")); }
    QString WriteFromOutside() const override
    {
        QSqlQuery query(m_database.Connection());
        for (const char *statement : {"SET SESSION innodb_lock_wait_timeout = 1",
                                      "UPDATE small SET name = 'outside' WHERE id = 2"}) {
            if (!query.exec(QLatin1String(statement)))
                return query.lastError().text();
        }
        return QString();
    }
    int Handles() const override
    {
        return m_database.Rows(QStringLiteral("SELECT count(*) FROM information_schema.processlist "
                                              "WHERE db = '%1' AND id <> CONNECTION_ID()").arg(m_database.Name()))
            .value(0).toInt();
    }

private:
    bool m_odbc;
    MariaDBDatabase m_database;
};

// A Firebird database of the embedded engine, looked at through a
// connection of the test's own and written by isql-fb.
class FirebirdKind : public Kind
{
public:
    FirebirdKind() : m_file(Statements(QStringLiteral("VARCHAR(20)")))
    {
        m_file.Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                   "INSERT INTO big VALUES (:i, 'row ' || :i); i = i + 1; END END").arg(BigRows));
    }
    std::unique_ptr<TConnection> Connection() const override
    {
        auto fire = std::make_unique<TConnectionIB>();
        fire->SetDatabaseName(m_file.Path());
        fire->SetUserName(QStringLiteral("SYSDBA"));
        fire->SetSavePassword(true);
        return fire;
    }
    QString Table(const QString &name) const override { return name.toUpper(); }
    QStringList SmallTable() const override { return m_file.Rows(QStringLiteral("SELECT id, name FROM small ORDER BY id")); }
    QString WriteFromOutside() const override
    {
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                                                QStringLiteral("SYSDBA"), m_file.Path()});
        isql.write("SET TRANSACTION NO WAIT;\nUPDATE small SET name = 'outside' WHERE id = 2;\nEXIT;\n");
        isql.closeWriteChannel();
        if (!isql.waitForFinished(60000))
            return QStringLiteral("isql-fb did not finish");
        // it says "Rolling back work." of the transaction it starts after the last statement
        return isql.exitCode() == 0 ? QString() : QStringLiteral("isql-fb failed: ") + QString::fromUtf8(isql.readAll());
    }
    int Handles() const override
    {
        return m_file.Rows(QStringLiteral("SELECT count(*) FROM mon$attachments WHERE mon$system_flag = 0 "
                                          "AND mon$attachment_id <> CURRENT_CONNECTION"))
            .value(0).toInt();
    }

private:
    FirebirdFile m_file;
};

std::unique_ptr<Kind> MakeKind(const QString &kind)
{
    if (kind.endsWith(QLatin1String("MariaDB")))
        return std::make_unique<MariaDBKind>(kind.startsWith(QLatin1String("ODBC")));
    if (kind == QLatin1String("Firebird"))
        return std::make_unique<FirebirdKind>();
    return std::make_unique<SQLiteKind>(kind.startsWith(QLatin1String("ODBC")));
}

#define REQUIRE_KIND(kind)                                                              \
    do {                                                                                \
        if ((kind).contains(QLatin1String("MariaDB")))                                  \
            REQUIRE_MARIADB();                                                          \
        if ((kind) == QLatin1String("Firebird"))                                        \
            REQUIRE_FIREBIRD();                                                         \
        if ((kind).startsWith(QLatin1String("ODBC")))                                   \
            REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration");              \
    } while (false)

} // namespace

class TestCloseConnection : public QObject
{
    Q_OBJECT
private:
    std::optional<TemporaryHome> m_home;

    // Opens a table of the tree in a tab, as Open table does.
    static TTableTab *openTable(TMainForm &form, const QString &table)
    {
        QTreeWidgetItem *tables = form.treeDb->topLevelItem(0)->child(0);
        for (int i = 0; i < tables->childCount(); ++i)
            if (tables->child(i)->text(0) == table)
                form.treeDb->setCurrentItem(tables->child(i));
        form.acOpenTableExecute();
        return qobject_cast<TTableTab *>(form.GetActiveTab());
    }

    // Types name over the name of small's row (0-based) and moves off the
    // row, which posts it; the grid keeps the focus.
    static void rename(TDBGridEh *grid, int row, const QString &name)
    {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        auto *editor = grid->findChild<QLineEdit *>();
        QVERIFY(editor && editor->isVisible());
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, row == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(grid->OpenDataSet()->State(), dsBrowse);
    }

private slots:
    void initTestCase() { RegisterConnections(); }
    void init() { m_home.emplace(); }
    void cleanup() { m_home.reset(); }

    // A big table half read in one tab, a row of a small one changed in
    // another, then Ctrl+Q: with a transaction open the change is rolled
    // back and the status bar says so; without one it stays. Either way the
    // program holds nothing of the database afterwards: another user writes
    // at once, and the connection opened again writes too.
    void closingEndsTheTransactionAndLeavesNothingOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("transaction");
        for (const char *kind : {"SQLite", "MariaDB", "Firebird", "ODBC SQLite", "ODBC MariaDB"}) {
            QTest::addRow("%s, in a transaction", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, without one", kind) << QString::fromLatin1(kind) << false;
        }
    }
    void closingEndsTheTransactionAndLeavesNothingOpen()
    {
        QFETCH(QString, kind);
        QFETCH(bool, transaction);
        REQUIRE_KIND(kind);
        const std::unique_ptr<Kind> database = MakeKind(kind);
        WriteFile(GetDataPath() + QStringLiteral("db.tvlnk"),
                  SavedConnectionLines(*database->Connection()).join(QStringLiteral("\r\n")).toUtf8());
        DialogRecorder recorder;
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.LoadConnectionList();
        form.OpenConnection(QStringLiteral("db"));
        TTableTab *big = openTable(form, database->Table(QStringLiteral("big")));
        QVERIFY(big && big->DataSet() && big->DataSet()->Active());
        QVERIFY(big->Grid()->Model()->canFetchMore(QModelIndex()));
        TTableTab *small = openTable(form, database->Table(QStringLiteral("small")));
        QVERIFY(small && small->DataSet() && small->DataSet()->Active());
        if (transaction)
            form.acStartTransaction->trigger();
        TDBGridEh *grid = small->Grid();
        rename(grid, 0, QStringLiteral("Changed"));
        if (QTest::currentTestFailed())
            return;

        QTest::keyClick(grid, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(form.pMain->isHidden());
        QCOMPARE(recorder.Messages, QStringList());
        QTRY_COMPARE(database->Handles(), 0);
        QStringList rows = SmallRows;
        if (!transaction)
            rows[0] = QStringLiteral("1|Changed");
        QCOMPARE(database->SmallTable(), rows);
        QCOMPARE(database->WriteFromOutside(), QString());
        rows[1] = QStringLiteral("2|outside");
        QCOMPARE(database->SmallTable(), rows);
        QCOMPARE(form.Status(1), transaction ? QStringLiteral(" Transaction rolled back") : QString());

        // opened again from the list, the connection writes
        form.eFiles->setFocus();
        QTest::keyClick(form.eFiles, Qt::Key_Return);
        QVERIFY(form.pMain->isVisible());
        QCOMPARE(form.Status(1), QString());
        small = openTable(form, database->Table(QStringLiteral("small")));
        QVERIFY(small && small->DataSet() && small->DataSet()->Active());
        rename(small->Grid(), 2, QStringLiteral("Again"));
        QCOMPARE(recorder.Messages, QStringList());
        rows[2] = QStringLiteral("3|Again");
        QCOMPARE(database->SmallTable(), rows);
        QTest::keyClick(small->Grid(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(form.pMain->isHidden());
        QTRY_COMPARE(database->Handles(), 0);
    }
};

QTEST_MAIN(TestCloseConnection)
#include "tst_closeconnection.moc"
