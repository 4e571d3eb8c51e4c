// A process killed with SIGKILL while it saves a workspace or a text table
// leaves the file as the last save before it left it, or as the save it was
// in would have: never a mix, never less than what a finished save wrote.
#include "app/datapath.h"
#include "app/mainform.h"
#include "app/tabs/tab.h"
#include "data/files/txtdataset.h"
#include "support/killedsaves.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"

#include <QApplication>
#include <QtSql>
#include <QtTest>

#include <optional>

namespace {

// ---- text tables ---------------------------------------------------------------

constexpr int TableRows = 20000;

QStringList baseRows()
{
    QStringList rows;
    for (int i = 1; i <= TableRows; ++i)
        rows << QStringLiteral("%1,row %1").arg(i);
    return rows;
}

// The rows after change n, each of which is saved: an appended row, an edit
// of the first row and a deletion of the last in turn.
void applyChange(QStringList &rows, int n)
{
    switch (n % 3) {
    case 1: rows << QStringLiteral("%1,row %1").arg(TableRows + n); break;
    case 2: rows[0] = QStringLiteral("1,edited %1").arg(n); break;
    default: rows.removeLast(); break;
    }
}

QByteArray tableBytes(const QStringList &rows)
{
    return "id,name\n" + rows.join(QLatin1Char('\n')).toUtf8() + '\n';
}

void setUpTable(TdsTxtDataset &table, const QString &path)
{
    table.SetFileName(path);
    table.SetFileType(tftDelimiter);
    table.SetDelimiter(QLatin1Char(','));
    table.SetOptions(tfoHeader | tfoSaveTableAfterPost);
    table.TxtFields().Add(QStringLiteral("id"), tdtInteger, 10);
    table.TxtFields().Add(QStringLiteral("name"), tdtString, 40);
}

// The child: the same changes through the dataset, each posted and so saved.
int saveTableForEver(const QString &path)
{
    TdsTxtDataset table;
    setUpTable(table, path);
    table.Open();
    ReportSave("ready");
    for (int n = 1;; ++n) {
        ReportSave("begin", n);
        switch (n % 3) {
        case 1:
            table.AppendRecord({TableRows + n, QStringLiteral("row %1").arg(TableRows + n)});
            break;
        case 2:
            table.First();
            table.Edit();
            table.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("edited %1").arg(n));
            table.Post();
            break;
        default:
            table.Last();
            table.Delete();
            break;
        }
        ReportSave("saved", n);
    }
}

// ---- workspaces --------------------------------------------------------------

constexpr int WorkspaceTabs = 8;

QByteArray queryTabText(int index)
{
    QByteArray sql;
    for (int line = 0; line < 150; ++line)
        sql += "          'select " + QByteArray::number(index * 100 + line)
               + " as n, name from customers where id > 0'\r\n";
    sql.chop(2);
    return "  object TQueryTab\r\n    Description = 'Query 0'\r\n    ExecuteAtLoad = False\r\n"
           "    History = <\r\n      item\r\n        SQL.Strings = (\r\n" + sql + ")\r\n      end>\r\n"
           "    Columns = <>\r\n    EditItems = <>\r\n  end\r\n";
}

// The workspace's file after save n: every tab's description names it.
QByteArray workspaceBytes(const QByteArray &first, int n)
{
    return QByteArray(first).replace("Description = 'Query 0'",
                                     "Description = 'Query " + QByteArray::number(n) + "'");
}

// The child: renames every tab and saves the workspace, again and again.
int saveWorkspaceForEver()
{
    TMainForm form;
    form.OpenConnection(QStringLiteral("shop"));
    ReportSave("ready");
    for (int n = 1;; ++n) {
        ReportSave("begin", n);
        for (TTarvelDbRezovuziTab *tab : form.RezovuziFile()->Tabs())
            tab->SetDescription(QStringLiteral("Query %1").arg(n));
        form.SaveConnection();
        ReportSave("saved", n);
    }
}

// The newest backup of a saved connection and its number (0: none).
int newestBackup(const QString &name, QString &path)
{
    int newest = 0;
    const QDir history(GetHistoryPath());
    for (const QString &entry : history.entryList({name + QStringLiteral(".tvlnk.~*~")}, QDir::Files)) {
        const int number = entry.section(QLatin1Char('~'), 1, 1).toInt();
        if (number > newest) {
            newest = number;
            path = history.filePath(entry);
        }
    }
    return newest;
}

} // namespace

class TestKilledSaves : public QObject
{
    Q_OBJECT

private:
    static QString describe(const KilledSaves &killed, const QByteArray &bytes)
    {
        return QStringLiteral("begun %1, saved %2, file of %3 bytes")
            .arg(killed.begun).arg(killed.saved).arg(bytes.size());
    }

private slots:
    void killedDuringTextTableSaves()
    {
        const QStringList base = baseRows();
        int duringSave = 0;
        for (int kill = 0; kill < 8; ++kill) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("table.txt"));
            WriteFile(path, tableBytes(base));
            const KilledSaves killed = KillWhileSaving({"--child", "table", path}, 200, kill % 2 ? "begin" : "");
            if (QTest::currentTestFailed())
                return;
            duringSave += killed.duringSave();

            const QByteArray bytes = ReadFile(path);
            QStringList rows = base;
            for (int n = 1; n <= killed.saved; ++n)
                applyChange(rows, n);
            QStringList begunRows = rows;
            if (killed.duringSave())
                applyChange(begunRows, killed.begun);
            if (bytes != tableBytes(rows)) {
                QVERIFY2(killed.duringSave() && bytes == tableBytes(begunRows), qPrintable(describe(killed, bytes)));
                rows = begunRows;
            }
            // a kill between the two steps that put the new file in place
            // may leave it under a name of its own beside the table: whole
            const QStringList files = QDir(dir.path()).entryList(QDir::Files);
            for (const QString &file : files) {
                if (file != QLatin1String("table.txt"))
                    QVERIFY2(file.startsWith(QLatin1String("table.txt."))
                                 && ReadFile(dir.filePath(file)) == tableBytes(begunRows),
                             qPrintable(file));
            }
            // the table opens and reads every row
            TdsTxtDataset table;
            setUpTable(table, path);
            table.Open();
            QCOMPARE(table.RecordCount(), int(rows.size()));
            table.Last();
            QCOMPARE(table.FieldByName(QStringLiteral("name"))->AsString(), rows.last().section(QLatin1Char(','), 1));
        }
        // some kills came while a save was running, not only between saves
        QVERIFY(duringSave > 0);
    }

    void killedDuringWorkspaceSaves()
    {
        int duringSave = 0;
        for (int kill = 0; kill < 4; ++kill) {
            TemporaryHome home;
            const QString database = home.filePath(QStringLiteral("shop.db"));
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
                db.setDatabaseName(database);
                QVERIFY(db.open());
                QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)")));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
            QByteArray tabs;
            for (int i = 0; i < WorkspaceTabs; ++i)
                tabs += queryTabText(i);
            const QString saved = GetDataPath() + QStringLiteral("shop.tvlnk");
            WriteFile(saved, SavedSQLiteText(database, tabs));
            // the program's own form of the file: what every later save writes
            {
                TMainForm form;
                form.OpenConnection(QStringLiteral("shop"));
                form.SaveConnection();
            }
            const QByteArray first = ReadFile(saved);
            QVERIFY(first.contains("Description = 'Query 0'"));

            const KilledSaves killed = KillWhileSaving({"--child", "workspace"}, 150, kill % 2 ? "begin" : "");
            if (QTest::currentTestFailed())
                return;
            duringSave += killed.duringSave();

            const QByteArray bytes = ReadFile(saved);
            QVERIFY2(bytes == workspaceBytes(first, killed.saved)
                         || (killed.duringSave() && bytes == workspaceBytes(first, killed.begun)),
                     qPrintable(describe(killed, bytes)));
            // every backup is whole: backup n + 1 holds what save n - 1 wrote
            // (the first is of the hand-written file, the second of its first save)
            QString backup;
            const int number = newestBackup(QStringLiteral("shop"), backup);
            QVERIFY(number >= 1);
            if (number >= 2)
                QVERIFY2(ReadFile(backup) == workspaceBytes(first, number - 2), qPrintable(backup));
            // and the workspace opens with every tab; what a kill may leave
            // beside the file is not listed as a connection
            TMainForm form;
            QCOMPARE(form.Connections().size(), 1);
            form.OpenConnection(QStringLiteral("shop"));
            QCOMPARE(form.pageTabs->count(), WorkspaceTabs);
        }
        QVERIFY(duringSave > 0);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--child") {
        try {
            if (QByteArray(argv[2]) == "table" && argc >= 4)
                return saveTableForEver(QString::fromLocal8Bit(argv[3]));
            if (QByteArray(argv[2]) == "workspace")
                return saveWorkspaceForEver();
        } catch (const std::exception &error) {
            qCritical("%s", error.what());
        }
        return 1;
    }
    TestKilledSaves test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedsaves.moc"
