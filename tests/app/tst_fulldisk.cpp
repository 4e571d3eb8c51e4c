#include "app/datapath.h"
#include "app/dialogs/editform.h"
#include "app/mainform.h"
#include "app/tabs/querytab.h"
#include "foundation/msgbox.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/modal.h"
#include "printing/dsprinter.h"
#include "printing/exportform.h"
#include "printing/metafilecanvas.h"
#include "printing/printpreview.h"
#include "support/dialogrecorder.h"
#include "support/errormessage.h"
#include "support/exportfixture.h"
#include "support/fulldisk.h"
#include "support/savedfiles.h"
#include "support/sheetsink.h"
#include "support/temporaryhome.h"

#include <QtSql>
#include <QtTest>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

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
    // what a case set up: the window, the grid, the printed document
    std::unique_ptr<TMainForm> m_form;
    std::unique_ptr<ExportFixture> m_export;
    std::unique_ptr<ScopedPrinterCatalog> m_printers;
    std::unique_ptr<TdsPrinter> m_printer;
    std::unique_ptr<TdsPrintPreview> m_preview;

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

    // Five recorded pages.
    TdsPrintPreview &printedDocument()
    {
        m_printers = std::make_unique<ScopedPrinterCatalog>(std::make_shared<SheetSinkCatalog>());
        m_printer = std::make_unique<TdsPrinter>();
        for (int page = 1; page <= 5; ++page) {
            if (page == 1)
                m_printer->BeginDoc();
            else
                m_printer->NewPage();
            TextOut(m_printer->Canvas(), m_printer->UnitToDeviceX(200), m_printer->UnitToDeviceY(200),
                    QStringLiteral("Body %1 ").arg(page).repeated(40));
        }
        m_printer->EndDoc();
        m_preview = std::make_unique<TdsPrintPreview>();
        m_preview->SetPrinter(m_printer.get());
        return *m_preview;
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
        if (writer == QLatin1String("pdf")) {
            const QString file = outFile(QStringLiteral("out.pdf"));
            old(file);
            TdsPrintPreview &preview = printedDocument();
            return {file, [&preview, file] { preview.ExportToPDF(file, QString(), 0); }};
        }
        if (writer == QLatin1String("jpg")) {
            // pages 1, 2 and 5 of an earlier run
            const QString file = outFile(QStringLiteral("out.jpg"));
            for (const char *page : {"out.jpg", "out002.jpg", "out005.jpg"})
                old(outFile(QLatin1String(page)));
            auto form = std::make_shared<TPrintPreviewForm>(&printedDocument());
            return {file, [form, file] {
                        QStringList names;
                        form->SaveJPEGPages(file, QString(), names, 0);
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
        // an export format, chosen in the export dialog by its button
        const QString file = outFile(QStringLiteral("grid.") + writer.section(QLatin1Char(' '), 1));
        old(file);
        m_export = std::make_unique<ExportFixture>(m_home->path());
        m_export->Exec(QStringLiteral("CREATE TABLE rows (name TEXT)"));
        m_export->Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                                      "INSERT INTO rows SELECT 'row ' || i FROM n"));
        m_export->Show(QStringLiteral("rows"));
        auto dialog = std::make_shared<TExportForm>();
        dialog->DBGrid = &m_export->Grid;
        dialog->findChild<QRadioButton *>(writer.section(QLatin1Char(' '), 0, 0))->setChecked(true);
        return {file, [dialog, file] {
                    const ScopedModalHook saveAs([&file](QDialog &save) {
                        static_cast<QFileDialog &>(save).selectFile(file);
                        return int(QDialog::Accepted);
                    });
                    dialog->btnOkClick();
                }};
    }

private slots:
    void init()
    {
        m_home.emplace();
    }
    void cleanup()
    {
        m_preview.reset();
        m_printer.reset();
        m_printers.reset();
        m_export.reset();
        m_form.reset();
        m_home.reset();
    }

    // Every writer of the program, when its file cannot grow as on a full
    // disk: the error says why in the system's words, the files it would
    // replace stay byte for byte, and nothing is left beside them.
    void everyWriterKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("writer"); // an export as its button and extension ("rbCSV csv")
        QTest::addColumn<QString>("error"); // with <file>, <reason> and <history> (its folder) to fill in
        QTest::addColumn<QStringList>("backups"); // what the history folder holds afterwards
        const QString cannotCreate = QStringLiteral("Cannot create file \"<file>\". <reason>");
        const QString exportError = QStringLiteral("Cannot write the export: <reason>");
        QTest::newRow("workspace") << "workspace" << cannotCreate << QStringList{QStringLiteral("shop.tvlnk.~1~")};
        QTest::newRow("workspace, its backup")
            << "workspace backup"
            << QStringLiteral("Unable to back up <file> to <history>shop.tvlnk.~2~; the saved connection was not "
                              "written: <reason>")
            << QStringList{QStringLiteral("shop.tvlnk.~1~")};
        QTest::newRow("settings file") << "settings" << "Unable to write to <file>: <reason>" << QStringList();
        const std::pair<const char *, const char *> formats[] = {{"rbCSV", "csv"}, {"rbTEXT", "txt"}, {"rbRTF", "rtf"},
                                                                 {"rbHTML", "htm"}, {"rbXLS", "xls"}, {"rbXML", "xml"}};
        for (const auto &[button, extension] : formats)
            QTest::newRow(extension) << QLatin1String(button) + QLatin1Char(' ') + QLatin1String(extension)
                                     << exportError << QStringList();
        QTest::newRow("PDF") << "pdf" << cannotCreate << QStringList();
        QTest::newRow("JPEG pages") << "jpg" << cannotCreate << QStringList();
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

    // Closing over a save that fails, answered as the user does: the box
    // says why, and the workspace stays open; No (Enter and Esc too) keeps
    // it so until the cause is gone and closing again saves it, Yes closes
    // without saving and the saved file keeps its state.
    void closingOverAFailedSave_data()
    {
        QTest::addColumn<bool>("program"); // File, Exit; else Close connection (Ctrl+Q)
        QTest::addColumn<QString>("answer"); // a button clicked, or Enter or Esc pressed
        for (const bool program : {true, false}) {
            const char *what = program ? "the program" : "the connection";
            for (const char *answer : {"No", "Enter", "Esc", "Yes"})
                QTest::addRow("%s, %s", what, answer) << program << QString::fromLatin1(answer);
        }
    }
    void closingOverAFailedSave()
    {
        QFETCH(bool, program);
        QFETCH(QString, answer);
        TMainForm &form = openWorkspace();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QByteArray before = ReadFile(savedFile());
        const int tabs = form.pageTabs->count();
        const auto close = [&] {
            if (program) {
                QTest::keyClick(&form, Qt::Key_F, Qt::AltModifier);
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                QTest::keyClick(menu, Qt::Key_X);
            } else {
                QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
            }
        };
        const auto closed = [&] { return program ? !form.isVisible() : form.CurrentName().isEmpty(); };
        QStringList messages;
        const ScopedModalHook user([&](QDialog &dialog) {
            auto &box = static_cast<TdsMessageBox &>(dialog);
            messages << box.windowTitle() + QStringLiteral(": ") + box.Text();
            box.show();
            if (QTest::qWaitForWindowActive(&box)) {
                const QList<QPushButton *> buttons = box.VisibleButtons();
                const auto button = std::find_if(buttons.begin(), buttons.end(), [&](QPushButton *b) {
                    return b->text() == QLatin1Char('&') + answer;
                });
                if (button != buttons.end())
                    QTest::mouseClick(*button, Qt::LeftButton);
                else
                    QTest::keyClick(box.windowHandle(), answer == QLatin1String("Esc") ? Qt::Key_Escape : Qt::Key_Return);
            }
            box.hide();
            return box.result();
        });
        {
            const FileSizeLimit limit(Limit);
            close();
        }
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().startsWith(
                     QLatin1String("Question: The workspace could not be saved:\nCannot create file \"") + savedFile()
                     + QLatin1String("\". ") + FileSizeLimit::Reason()),
                 qPrintable(messages.first()));
        QCOMPARE(ReadFile(savedFile()), before);
        if (answer == QLatin1String("Yes")) {
            QVERIFY(closed());
            return;
        }
        QVERIFY(!closed());
        QVERIFY(form.isVisible());
        QCOMPARE(form.CurrentName(), QStringLiteral("shop"));
        QCOMPARE(form.pageTabs->count(), tabs);

        // room again: closing saves
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        close();
        QCOMPARE(messages.size(), 1);
        QVERIFY(closed());
        QVERIFY(ReadFile(savedFile()).size() > longStatement.size());
    }
};

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
