#include "app/datapath.h"
#include "app/dialogs/editform.h"
#include "app/mainform.h"
#include "app/tabs/querytab.h"
#include "platform/ini/inifile.h"
#include "support/errormessage.h"
#include "support/fulldisk.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"

#include <QtSql>
#include <QtTest>

#include <optional>

namespace {

// No file may grow beyond this while a writer runs; every writer's new file is larger.
constexpr qint64 Limit = 4096;

// A statement far longer than the limit: a workspace or file holding it cannot be written.
const QString longStatement = QStringLiteral("select 1 -- ") + QString(20000, QLatin1Char('x'));

// The files of a folder with their bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : FilesIn(folder))
        files.insert(name, ReadFile(folder + QLatin1Char('/') + name));
    return files;
}

// A SQLite database with one table.
void makeDatabase(const QString &path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

} // namespace

class TestFullDisk : public QObject
{
    Q_OBJECT
private:
    std::optional<TemporaryHome> m_home;
    // what a case set up
    std::unique_ptr<TMainForm> m_form;

    QString savedFile() const { return GetDataPath() + QStringLiteral("shop.tvlnk"); }
    QString outFile(const QString &name) const { return m_home->filePath(QStringLiteral("out/") + name); }

    // The saved connection "shop", small enough to be backed up under the limit.
    void writeSavedConnection()
    {
        const QString database = m_home->filePath(QStringLiteral("shop.db"));
        makeDatabase(database);
        WriteFile(savedFile(),
                  SavedSQLiteText(database, "  object TConnectionTab\r\n    Description = 'Connection'\r\n  end\r\n"));
    }

    // The workspace of "shop", open, with a tab too large to be saved under the limit.
    TMainForm &openWorkspace()
    {
        writeSavedConnection();
        m_form = std::make_unique<TMainForm>();
        m_form->OpenConnection(QStringLiteral("shop"));
        m_form->NewQueryTab(longStatement);
        return *m_form;
    }

    // Sets up a writer with the files it replaces in place; gives the file
    // its error names and the write.
    std::pair<QString, std::function<void()>> prepare(const QString &writer)
    {
        QDir().mkpath(outFile(QString()));
        const auto old = [](const QString &file) { WriteFile(file, "old " + file.toUtf8()); };
        if (writer == QLatin1String("workspace")) {
            TMainForm &form = openWorkspace();
            return {savedFile(), [&form] { form.SaveConnection(); }};
        }
        if (writer == QLatin1String("workspace backup")) {
            // a saved file beyond the limit: its copy into the history fails first
            TMainForm &form = openWorkspace();
            form.SaveConnection();
            return {savedFile(), [&form] { form.SaveConnection(); }};
        }
        if (writer == QLatin1String("settings")) {
            WriteFile(GetSettingsFileName(), "[Settings]\r\nFiller=" + QByteArray(Limit, 'f') + "\r\n");
            return {GetSettingsFileName(), [] {
                        TIniFile(GetSettingsFileName())
                            .WriteBool(QStringLiteral("Settings"), QStringLiteral("TabsHistory"), false);
                    }};
        }
        if (writer == QLatin1String("sql")) {
            const QString file = outFile(QStringLiteral("query.sql"));
            old(file);
            auto *tab = static_cast<TQueryTab *>(openWorkspace().GetActiveTab());
            return {file, [tab, file] { tab->SaveToFile(file); }};
        }
        if (writer == QLatin1String("value")) {
            const QString file = outFile(QStringLiteral("value.txt"));
            old(file);
            auto form = std::make_shared<TEditForm>(etMemo);
            form->SynEdit1->setText(longStatement);
            return {file, [form, file] { form->SaveToFile(file); }};
        }
        return {};
    }

private slots:
    void init()
    {
        m_home.emplace();
    }
    void cleanup()
    {
        m_form.reset();
        m_home.reset();
    }

    // Every writer of the program, when its file cannot grow as on a full
    // disk: the error says why in the system's words, the files it would
    // replace stay byte for byte, and nothing is left beside them.
    void everyWriterKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("error"); // with <file>, <reason> and <history> (its folder) to fill in
        QTest::addColumn<QStringList>("backups"); // what the history folder holds afterwards
        const QString cannotCreate = QStringLiteral("Cannot create file \"<file>\". <reason>");
        QTest::newRow("workspace") << "workspace" << cannotCreate << QStringList{QStringLiteral("shop.tvlnk.~1~")};
        QTest::newRow("workspace, its backup")
            << "workspace backup"
            << QStringLiteral("Unable to back up <file> to <history>shop.tvlnk.~2~; the saved connection was not "
                              "written: <reason>")
            << QStringList{QStringLiteral("shop.tvlnk.~1~")};
        QTest::newRow("settings file") << "settings" << "Unable to write to <file>: <reason>" << QStringList();
        QTest::newRow("Save SQL") << "sql" << cannotCreate << QStringList();
        QTest::newRow("value editor Save") << "value" << cannotCreate << QStringList();
    }
    void everyWriterKeepsTheOldFile()
    {
        QFETCH(QString, writer);
        QFETCH(QString, error);
        QFETCH(QStringList, backups);
        const auto [file, write] = prepare(writer);
        const QString folder = QFileInfo(file).path();
        const QMap<QString, QByteArray> before = snapshot(folder);
        const QMap<QString, QByteArray> history = snapshot(GetHistoryPath());
        QString actual;
        {
            const FileSizeLimit limit(Limit);
            actual = ErrorOf(write);
        }
        error.replace(QLatin1String("<file>"), file)
            .replace(QLatin1String("<reason>"), FileSizeLimit::Reason())
            .replace(QLatin1String("<history>"), GetHistoryPath());
        QCOMPARE(actual, error);
        QCOMPARE(snapshot(folder), before);
        QCOMPARE(FilesIn(GetHistoryPath()), backups);
        // a backup made before the failed write holds the file as it was
        for (const QString &backup : backups) {
            if (!history.contains(backup))
                QCOMPARE(ReadFile(GetHistoryPath() + backup), before.value(QFileInfo(file).fileName()));
        }
    }
};

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
