/*
 * Tests that printing from a tab produces the expected pages. Each test gets a fresh SQLite file
 * in a temporary home and a catalog holding one 300 dpi printer. It runs a print command and
 * answers the preview dialog through DialogRecorder. The answer collects every prepared page's
 * texts, the page size and the status bar into a Printout, then cancels, so nothing is printed.
 * The query test also exports the preview to PDF and reads word positions back with pdftotext, to
 * compare them with the rule line found in the page recording.
 */
#include "app/datapath.h"
#include "app/mainform.h"
#include "app/rezovuzifile.h"
#include "app/tabs/infotabs.h"
#include "app/tabs/querytab.h"
#include "app/tabs/tabletab.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/dataset.h"
#include "printing/printerex.h"
#include "printing/printpreview.h"
#include "support/dialogrecorder.h"
#include "support/savedfiles.h"
#include "support/sheetsink.h"
#include "support/temporaryhome.h"
#include "support/tooloutput.h"

#include <QtSql>
#include <QtTest>
#include <QtWidgets>

#include <optional>

namespace {

// A printout as the preview showed it: each prepared page's texts.
struct Printout
{
    // Counts the preview dialogs answered; zero means the command stopped before any preview
    // showed.
    int Previews = 0;
    QList<QStringList> Pages;
    // For example, the stored page size in tableTabPrints comes out as "2159 x 2794", that is
    // 215.9 by 279.4 mm.
    QString PageSize;       // "width x height" in 0.1 mm
    // Read from the form's first status panel while the preview is open; stays empty when
    // printing() gets no form.
    QString StatusWhilePrinting;
};

// A word of a PDF page with its box in points, read back by pdftotext.
struct PdfWord
{
    QString Text;
    double YMin = 0;
    double YMax = 0;
};

// Runs pdftotext with -bbox-layout on a single page (-f and -l both set to page), writing to
// stdout. The regular expression then takes each word element's yMin, yMax and text; xMin and xMax
// are matched but dropped. The text is taken as pdftotext writes it, without unescaping.
QList<PdfWord> pdfWords(const QString &pdf, int page)
{
    const QString html = ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), QStringLiteral("-f"),
                                                           QString::number(page), QStringLiteral("-l"),
                                                           QString::number(page), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"[^\"]+\" yMin=\"([^\"]+)\" xMax=\"[^\"]+\" yMax=\"([^\"]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    for (auto match = word.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        words.append({found.captured(3), found.captured(1).toDouble(), found.captured(2).toDouble()});
    }
    return words;
}

// Divides a PDF coordinate in points to give millimetres, for example 283.5 pt / 2.835 = 100 mm.
constexpr double pointsPerMm = 72 / 25.4;

// A SQLite connection whose information lines carry passwords.
class InfoConnection : public TConnectionSQLite
{
public:
    using TConnectionSQLite::TConnectionSQLite;
    // Returns fixed lines with a password in two forms: a "Password: " line and a key inside a
    // connection string. The connection tab test checks that both are masked.
    void GetInfo(QStringList &lines) override
    {
        lines << QStringLiteral("Database name: shop.db") << QStringLiteral("Password: c2VjcmV0")
              << QStringLiteral("  Provider=X;Password=secret;Data Source=y");
    }
};

} // namespace

class TestTabPrint : public QObject
{
    Q_OBJECT
private:
    // Optional so that init builds a new home for each test and cleanup destroys it.
    std::optional<TemporaryHome> m_home;
    std::unique_ptr<ScopedPrinterCatalog> m_printers;
    QString m_database;
    // Runs inside the preview with its printer.
    std::function<void(TdsPrinter &)> m_inPreview;

    // The database handle and query live in an inner scope, so both are destroyed before
    // removeDatabase drops the "fixture" connection. Qt warns when a connection is removed while
    // still in use.
    void exec(const QStringList &statements)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(m_database);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString &sql : statements)
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }
    // Reads through a separate "check" connection, so it sees what the file holds, not what the
    // program's dataset shows. Returns an empty string when no row has that id.
    QString storedName(int id)
    {
        QString name;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(m_database);
            db.open();
            QSqlQuery q(QStringLiteral("SELECT name FROM customers WHERE id = %1").arg(id), db);
            if (q.next())
                name = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return name;
    }

    // Runs command, answering the print preview it shows: the printout's
    // pages are read there. Messages shown go to messages.
    Printout printing(const std::function<void()> &command, TMainForm *form = nullptr,
                      QStringList *messages = nullptr)
    {
        Printout printout;
        // Any dialog other than the print preview is cancelled. For the preview, the callback
        // prepares each page from 1 to PageCount and keeps its texts, then the page size, the
        // status and the hook. It always answers mrCancel.
        DialogRecorder recorder([&](QDialog &dialog) {
            auto *preview = qobject_cast<TPrintPreviewForm *>(&dialog);
            if (!preview)
                return int(mrCancel);
            ++printout.Previews;
            TdsPrinter &printer = *preview->Preview->Printer();
            for (int page = 1; page <= printer.PageCount(); ++page)
                printout.Pages << TextsOf(printer.PreparePage(nullptr, page));
            printout.PageSize = QStringLiteral("%1 x %2").arg(printer.PageSettings().PageWidth())
                                    .arg(printer.PageSettings().PageHeight());
            // The status is read while the preview is still open. That is why tableTabPrints sees
            // " Printing..." here but " Ready" once printing() returns.
            if (form)
                printout.StatusWhilePrinting = form->Status(0);
            // The hook runs after the pages are collected, with the same printer, so it can export
            // or inspect the prepared pages.
            if (m_inPreview)
                m_inPreview(printer);
            return int(mrCancel);
        });
        command();
        if (messages)
            *messages = recorder.Messages;
        return printout;
    }

    // Writes a shop.tvlnk link to m_database into the data path, so that OpenConnection("shop")
    // finds it. The form is shown at a fixed size first.
    void openShop(TMainForm &form)
    {
        WriteFile(GetDataPath() + QStringLiteral("shop.tvlnk"), SavedSQLiteText(m_database));
        form.resize(900, 700);
        form.show();
        form.OpenConnection(QStringLiteral("shop"));
    }

    // The table names are children of the first child of the tree's first top-level item. When no
    // name matches, the current item stays as it was. Returns null when the active tab is not a
    // table tab.
    TTableTab *openTable(TMainForm &form, const QString &table)
    {
        QTreeWidgetItem *tables = form.treeDb->topLevelItem(0)->child(0);
        for (int i = 0; i < tables->childCount(); ++i)
            if (tables->child(i)->text(0) == table)
                form.treeDb->setCurrentItem(tables->child(i));
        form.acOpenTableExecute();
        return qobject_cast<TTableTab *>(form.GetActiveTab());
    }

    // The height of a line of the line printouts, in 0.1 mm.
    static qint32 lineHeight()
    {
        // Begins a document to get a canvas, then converts its font's line height from device
        // pixels to 0.1 mm.
        TdsPrinterEx printer;
        printer.BeginDoc();
        const qint32 height = printer.DeviceToUnitY(printer.Canvas().fontMetrics().height());
        printer.EndDoc();
        return height;
    }

private slots:
    void init()
    {
        m_home.emplace();
        m_database = m_home->filePath(QStringLiteral("shop.db"));
        // name is NOT NULL, which is what makes the null edit in pendingEditIsPostedFirst fail to
        // post.
        exec({QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"),
              QStringLiteral("INSERT INTO customers VALUES (1, 'Ann'), (2, 'bob'), (3, 'Cid')")});
        auto catalog = std::make_shared<SheetSinkCatalog>();
        FakePrinter office = OfficePrinter();
        // 300 dpi is what the query test assumes when it converts rule positions to mm (y / 300 *
        // 25.4).
        office.DpiX = office.DpiY = 300;
        catalog->Printers = {office};
        m_printers = std::make_unique<ScopedPrinterCatalog>(catalog);
        // Cleared so that a hook set by an earlier test never runs in the next one.
        m_inPreview = nullptr;
    }
    void cleanup()
    {
        // The printer catalog goes before the home it was created under.
        m_printers.reset();
        m_home.reset();
    }

    // File > Print on a table tab: the grid's rows under the connection
    // header, with the page footer, on the stored paper.
    void tableTabPrints()
    {
        // PageSize=2 in the stored settings is expected to give 2159 x 2794.
        WriteFile(GetSettingsFileName(), "[PageSettings]\r\nPageSize=2\r\n");
        TMainForm form;
        openShop(form);
        QVERIFY(openTable(form, QStringLiteral("customers")));
        QVERIFY(form.acPrint->isEnabled());
        const Printout printout = printing([&] { form.acPrint->trigger(); }, &form);
        QCOMPARE(printout.Previews, 1);
        QCOMPARE(printout.StatusWhilePrinting, QStringLiteral(" Printing..."));
        QCOMPARE(form.Status(0), QStringLiteral(" Ready"));
        QCOMPARE(printout.PageSize, QStringLiteral("2159 x 2794"));
        QCOMPARE(printout.Pages.size(), 1);
        // Column captions first, then the cells row by row, then the footer's connection line and
        // page number.
        QCOMPARE(printout.Pages.first(), (QStringList{"id", "name", "1", "Ann", "2", "bob", "3", "Cid",
                                                      "Connection: shop", "Page 1 of 1"}));
    }

    // A record left in edit is posted before printing and printed as
    // posted; the current record stays. A post that fails stops the print
    // with its message.
    void pendingEditIsPostedFirst_data()
    {
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<bool>("posted");
        QTest::newRow("posted") << QVariant(QStringLiteral("Bobby")) << true;
        // A null value breaks the NOT NULL rule, so the post fails.
        QTest::newRow("post fails") << QVariant() << false;
    }
    void pendingEditIsPostedFirst()
    {
        QFETCH(QVariant, typed);
        QFETCH(bool, posted);
        TMainForm form;
        openShop(form);
        TTableTab *tab = openTable(form, QStringLiteral("customers"));
        TDataSet *data = tab->DataSet();
        // First then Next makes record 2 ('bob') current before it is edited.
        data->First();
        data->Next();
        data->Edit();
        data->FieldByName(QStringLiteral("name"))->SetAsVariant(typed);
        QStringList messages;
        const Printout printout = printing([&] { form.acPrint->trigger(); }, &form, &messages);
        // In both cases the current record is still record 2 after the print command.
        QCOMPARE(data->RecNo(), 2);
        QCOMPARE(form.Status(0), QStringLiteral(" Ready"));
        if (posted) {
            QCOMPARE(messages, QStringList());
            QCOMPARE(data->State(), dsBrowse);
            QCOMPARE(storedName(2), QStringLiteral("Bobby"));
            QCOMPARE(printout.Previews, 1);
            QVERIFY(printout.Pages.first().contains(QStringLiteral("Bobby")));
        } else {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages.first().contains(QStringLiteral("NOT NULL")), qPrintable(messages.first()));
            QCOMPARE(data->State(), dsEdit);
            QCOMPARE(storedName(2), QStringLiteral("bob"));
            QCOMPARE(printout.Previews, 0);
            // Drops the unposted edit, which the failed post left in dsEdit.
            data->Cancel();
        }
    }

    // SQL of about one and a half pages: page 1 and part of page 2, a rule
    // 1 mm under its last line and the grid 2 mm under it, on page 2.
    void queryTabPrintsItsSqlAboveTheGrid()
    {
        TMainForm form;
        openShop(form);
        auto *tab = new TNewQueryTab(form.RezovuziFile());
        tab->SetDescription(QStringLiteral("Query"));
        form.AddTabSheet(tab);
        tab->Activate();
        QStringList sql{QStringLiteral("SELECT id, name"), QStringLiteral("FROM customers"),
                        QStringLiteral("WHERE id > 0")};
        // 3 + 95 = 98 lines of SQL. The last one ends in "-95", which the PDF search below uses to
        // find the end of the SQL on page 2.
        for (int i = 1; i <= 95; ++i)
            sql << QStringLiteral("  AND id <> -%1").arg(i);
        tab->SetSQL(sql.join(QLatin1Char('\n')));
        form.acExecute->trigger();
        QVERIFY(tab->DataSet() && tab->DataSet()->Active());
        QVERIFY(form.acPrint->isEnabled());

        const QString pdf = m_home->filePath(QStringLiteral("query.pdf"));
        qreal ruleMm = -1;
        m_inPreview = [&](TdsPrinter &printer) {
            TdsPrintPreview preview;
            preview.SetPrinter(&printer);
            // Exported from inside the preview, while the printer still holds the prepared pages.
            preview.ExportToPDF(pdf, QString(), 0);
            // the rule: the one line of page 2 across the margins
            const PageRecording page = printer.Pages().Items(1).Metafile();
            for (const PageRecord &record : page.records())
                if (const auto *lines = std::get_if<PageRecords::Lines>(&record))
                    for (const QLineF &line : lines->lines)
                        if (qRound(line.x1()) == printer.UnitToDeviceX(100)
                            && qRound(line.x2()) == printer.UnitToDeviceX(2000) && line.y1() == line.y2())
                            ruleMm = line.y1() / 300 * 25.4;
        };
        const Printout printout = printing([&] { form.acPrint->trigger(); }, &form);
        QCOMPARE(printout.Pages.size(), 2);
        QVERIFY(printout.Pages[0].contains(QStringLiteral("SELECT")));
        // Cid is the last row, so it appearing only on page 2 shows the grid starts after the SQL.
        QVERIFY(!printout.Pages[0].contains(QStringLiteral("Cid")));
        QVERIFY(printout.Pages[1].contains(QStringLiteral("Cid")));

        const QList<PdfWord> words = pdfWords(pdf, 2);
        double lastSqlLine = -1;
        double caption = -1;
        for (const PdfWord &word : words) {
            // Words arrive in reading order. On the SQL's last line, "id" comes before "-95", so
            // caption is only set by an "id" found after the SQL's end: the grid caption.
            if (word.Text == QLatin1String("-95"))
                lastSqlLine = word.YMax / pointsPerMm;
            if (word.Text == QLatin1String("id") && caption < 0 && lastSqlLine > 0)
                caption = word.YMin / pointsPerMm;
        }
        // A sanity range showing that "-95" was found on page 2 at a plausible height.
        QVERIFY2(lastSqlLine > 20 && lastSqlLine < 200, qPrintable(QString::number(lastSqlLine)));
        // The rule should lie 1 mm under the SQL's last line and the caption 2 mm under it, each
        // within 0.8 mm.
        QVERIFY2(qAbs(ruleMm - lastSqlLine - 1) < 0.8, qPrintable(QStringLiteral("%1 %2").arg(ruleMm).arg(lastSqlLine)));
        QVERIFY2(qAbs(caption - lastSqlLine - 2) < 0.8, qPrintable(QStringLiteral("%1 %2").arg(caption).arg(lastSqlLine)));
    }

    // A list of exactly one page of lines prints on one page; one line more
    // goes on alone to a second page, without the title.
    void tableListPageBreak_data()
    {
        QTest::addColumn<int>("extra");
        QTest::newRow("exactly one page") << 0;
        QTest::newRow("one line more") << 1;
    }
    void tableListPageBreak()
    {
        QFETCH(int, extra);
        // A4, top and bottom margins 20 mm, lines from 10 mm below the title
        const int perPage = (2970 - 200 - 300) / lineHeight();
        const int tables = perPage + extra;
        QStringList creates;
        // Creates tables - 1 tables named t001, t002 and so on. Together with customers, that
        // gives exactly tables entries in the list.
        for (int i = 1; i < tables; ++i)
            creates << QStringLiteral("CREATE TABLE t%1 (a)").arg(i, 3, 10, QLatin1Char('0'));
        exec(creates);

        TTarvelRezovuziFile file;
        file.ConnectionName = QStringLiteral("shop");
        auto *connection = new TConnectionSQLite;
        connection->SetDatabaseName(m_database);
        file.SetConnection(connection);
        auto *tab = new TTablesTab(&file);
        // The tab is built on a file with its own connection, without the main form, and filled by
        // Execute before Print.
        tab->Execute(false);
        const Printout printout = printing([&] { tab->Print(); });
        QCOMPARE(printout.Pages.size(), 1 + extra);
        QCOMPARE(printout.Pages[0].first(), QStringLiteral("Tables in shop"));
        const QStringList footer{QStringLiteral("Connection: shop"),
                                 QStringLiteral("Page 1 of %1").arg(printout.Pages.size())};
        QCOMPARE(printout.Pages[0].mid(printout.Pages[0].size() - 2), footer);
        // The title, perPage table names and the two footer lines.
        QCOMPARE(printout.Pages[0].size(), 1 + perPage + 2);
        if (extra) {
            // With one extra line, page 2 holds only the last table and the footer, without the
            // title.
            QCOMPARE(printout.Pages[1], (QStringList{QStringLiteral("t%1").arg(tables - 1, 3, 10, QLatin1Char('0')),
                                                     "Connection: shop", "Page 2 of 2"}));
        }
    }

    // The connection information prints as shown: passwords masked.
    void connectionInformationPrintsMasked()
    {
        TTarvelRezovuziFile file;
        file.ConnectionName = QStringLiteral("shop");
        file.SetConnection(new InfoConnection);
        auto *tab = new TConnectionTab(&file);
        tab->Execute(false);
        const Printout printout = printing([&] { tab->Print(); });
        QCOMPARE(printout.Pages.size(), 1);
        // Only the password values become ****; the rest of each line is kept, leading spaces
        // included.
        QCOMPARE(printout.Pages[0], (QStringList{"shop parameters", "Database name: shop.db", "Password: ****",
                                                 "  Provider=X;Password=****;Data Source=y", "Connection: shop",
                                                 "Page 1 of 1"}));
    }
};

QTEST_MAIN(TestTabPrint)
#include "tst_tabprint.moc"
