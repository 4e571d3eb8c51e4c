/*
 * Drives the export dialog as a user would, by clicking its format choices, typing a separator and
 * pressing OK. Each test gets a new temporary folder, an ExportFixture built in it and a shown
 * TExportForm bound to the fixture's grid, all made in init and deleted in cleanup.
 * SaveDialogAnswer answers the file dialog that OK opens, and UrlCatcher takes any file the dialog
 * asks to open afterwards. The tests then check the written file, the dialog's state and what was
 * opened, with no real dialog or desktop program involved.
 */
#include "platform/core/sysutils.h"
#include "platform/widgets/modal.h"
#include "printing/exportform.h"
#include "support/errormessage.h"
#include "support/exportfixture.h"
#include "support/savedfiles.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Takes the addresses the dialog asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // While this object lives, every file URL passed to QDesktopServices goes to open(); the
    // destructor removes the handler again.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// Answers the save dialog with a file name (an empty one cancels it) and
// remembers how the dialog was set up.
struct SaveDialogAnswer
{
    // The hook casts the modal dialog to QFileDialog, records its default suffix and name filters,
    // and accepts with the given name selected. The lambda captures this, so the object must stay
    // where it was built.
    explicit SaveDialogAnswer(const QString &fileName)
        : hook([this, fileName](QDialog &dialog) {
            auto &files = dynamic_cast<QFileDialog &>(dialog);
            ++shown;
            suffix = files.defaultSuffix();
            filters = files.nameFilters();
            if (fileName.isEmpty())
                return int(QDialog::Rejected);
            files.selectFile(fileName);
            return int(QDialog::Accepted);
        })
    {
    }
    int shown = 0;
    QString suffix;
    QStringList filters;
    // Declared after the fields the hook writes, so those fields are constructed before it and
    // outlive it when it is destroyed.
    ScopedModalHook hook;
};

} // namespace

class TestExportForm : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    ExportFixture *m_fixture = nullptr;
    TExportForm *m_form = nullptr;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    QRadioButton *radio(const QString &name) const { return m_form->findChild<QRadioButton *>(name); }

private slots:
    void init()
    {
        // Resets the shared format settings so that each test starts from the same defaults.
        FormatSettings() = TFormatSettings();
        m_dir = new QTemporaryDir;
        m_fixture = new ExportFixture(m_dir->path());
        m_form = new TExportForm;
        // The form only points at the fixture's grid and does not own it.
        m_form->DBGrid = &m_fixture->Grid;
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }
    void cleanup()
    {
        // Deleted in reverse order of creation: the form uses the fixture's grid, and the fixture
        // keeps its data in the folder.
        delete m_form;
        delete m_fixture;
        delete m_dir;
    }

    void layout()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Export"));
        QCOMPARE(m_form->size(), QSize(275, 263));
        const QList<QRadioButton *> radios{m_form->rbCSV, m_form->rbTEXT, m_form->rbXLS,
                                           m_form->rbRTF, m_form->rbHTML, m_form->rbXML};
        QStringList captions;
        for (int i = 0; i < radios.size(); ++i) {
            captions << radios.at(i)->text();
            // Each radio button must lie below the one before it.
            if (i > 0)
                QVERIFY(radios.at(i)->y() > radios.at(i - 1)->y());
        }
        QCOMPARE(captions, QStringList({"Delimited", "Fixed length", "Excel", "Word", "Html", "XML"}));
        QVERIFY(m_form->rbCSV->isChecked());
        QCOMPARE(m_form->eDelimiter->text(), QStringLiteral(";"));
        QCOMPARE(m_form->eDelimiter->maxLength(), 1);
        QVERIFY(m_form->eDelimiter->x() > m_form->rbCSV->x());
        QCOMPARE(m_form->cbOpen->text(), QStringLiteral("Open file after export"));
        QVERIFY(!m_form->cbOpen->isChecked());
        QVERIFY(m_form->cbOpen->y() > m_form->rbXML->y());
        QCOMPARE(m_form->btnOk->text(), QStringLiteral("OK"));
        QVERIFY(m_form->btnOk->isDefault());
        QCOMPARE(m_form->btnCancel->text(), QStringLiteral("Cancel"));
        QVERIFY(m_form->btnOk->y() > m_form->cbOpen->y());
        QVERIFY(m_form->rect().contains(m_form->btnCancel->geometry()));
    }

    // Clicking each choice; the separator edit is enabled with "Delimited" alone.
    void separatorEditFollowsTheChoice_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("enabled");
        for (const char *other : {"rbTEXT", "rbXLS", "rbRTF", "rbHTML", "rbXML"})
            QTest::newRow(other) << QStringList{other} << false;
        QTest::newRow("another, then Delimited") << QStringList{"rbXLS", "rbCSV"} << true;
    }
    void separatorEditFollowsTheChoice()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, enabled);
        for (const QString &name : clicks)
            QTest::mouseClick(radio(name), Qt::LeftButton, {}, QPoint(6, radio(name)->height() / 2));
        QVERIFY(radio(clicks.last())->isChecked());
        QCOMPARE(m_form->eDelimiter->isEnabled(), enabled);
    }

    // OK asks for the file with the choice's extension and filter, writes that format and closes.
    void okWritesTheChosenFormat_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("delimited by |") << "rbCSV" << "|" << "csv" << "CSV dafiles (*.csv)"
                                        << QByteArray("\"id\"|\"price\"|\"name\"|");
        // An emptied separator falls back to ";" in the written file.
        QTest::newRow("delimited, separator cleared")
            << "rbCSV" << "" << "csv" << "CSV dafiles (*.csv)" << QByteArray("\"id\";\"price\";\"name\";");
        QTest::newRow("fixed length") << "rbTEXT" << "|" << "txt" << "TXT files (*.txt)" << QByteArray("id\tprice\t");
        QTest::newRow("excel") << "rbXLS" << "|" << "xls" << "XLS files (*.xls)" << QByteArray::fromHex("09080800");
        QTest::newRow("word") << "rbRTF" << "|" << "rtf" << "RTF files (*.rtf)" << QByteArray("{\\rtf0\\ansi\r\n");
        QTest::newRow("html") << "rbHTML" << "|" << "htm" << "HTML files (*.htm)" << QByteArray("<!DOCTYPE HTML");
        QTest::newRow("xml") << "rbXML" << "|" << "xml" << "XML files (*.xml)" << QByteArray("<?xml version=\"1.0\"");
    }
    void okWritesTheChosenFormat()
    {
        QFETCH(QString, choice);
        QFETCH(QString, separator);
        QFETCH(QString, suffix);
        QFETCH(QString, filter);
        QFETCH(QByteArray, start);
        // the separator is typed over the selected ";" before the choice is made
        m_form->eDelimiter->setFocus();
        m_form->eDelimiter->selectAll();
        if (separator.isEmpty())
            QTest::keyClick(m_form->eDelimiter, Qt::Key_Backspace);
        else
            QTest::keyClicks(m_form->eDelimiter, separator);
        QTest::mouseClick(radio(choice), Qt::LeftButton, {}, QPoint(6, radio(choice)->height() / 2));
        SaveDialogAnswer answer(path(QStringLiteral("out")));
        // The dialog is answered with "out", and the file ends up as out.<suffix> because the
        // dialog's default suffix is applied.
        QTest::mouseClick(m_form->btnOk, Qt::LeftButton);
        QCOMPARE(answer.shown, 1);
        QCOMPARE(answer.suffix, suffix);
        QCOMPARE(answer.filters, QStringList{filter});
        const QByteArray written = ReadFile(path(QStringLiteral("out.") + suffix));
        QVERIFY2(written.startsWith(start), written.left(40).constData());
        // OK closes the form with mrOk, and no override cursor is left behind.
        QCOMPARE(m_form->result(), int(mrOk));
        QVERIFY(!m_form->isVisible());
        QVERIFY(!QApplication::overrideCursor());
    }

    void cancellingTheFileKeepsTheDialog()
    {
        QTest::mouseClick(m_form->rbHTML, Qt::LeftButton, {}, QPoint(6, m_form->rbHTML->height() / 2));
        m_form->cbOpen->setChecked(true);
        UrlCatcher opened;
        SaveDialogAnswer answer{QString()};
        QTest::mouseClick(m_form->btnOk, Qt::LeftButton);
        QCOMPARE(answer.shown, 1);
        QVERIFY(m_form->isVisible());
        QVERIFY(m_form->rbHTML->isChecked());
        QVERIFY(m_form->cbOpen->isChecked());
        // Only the fixture's items.db is in the folder: cancelling writes no file and, although
        // cbOpen is checked, opens nothing.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("items.db")});
        QVERIFY(opened.urls.isEmpty());
    }

    void openedOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("checked") << true;
        QTest::newRow("unchecked") << false;
    }
    void openedOnlyWhenAsked()
    {
        QFETCH(bool, open);
        if (open)
            QTest::mouseClick(m_form->cbOpen, Qt::LeftButton, {}, QPoint(6, m_form->cbOpen->height() / 2));
        QCOMPARE(m_form->cbOpen->isChecked(), open);
        UrlCatcher opened;
        SaveDialogAnswer answer(path(QStringLiteral("rows.csv")));
        QTest::mouseClick(m_form->btnOk, Qt::LeftButton);
        QVERIFY(QFile::exists(path(QStringLiteral("rows.csv"))));
        // The written file is expected once as a local file URL when cbOpen is checked, and
        // nothing at all when it is not.
        const QList<QUrl> expected = open ? QList<QUrl>{QUrl::fromLocalFile(path(QStringLiteral("rows.csv")))} : QList<QUrl>{};
        QCOMPARE(opened.urls, expected);
    }

    // A failed export is reported and the dialog stays for another try.
    void failureKeepsTheDialog()
    {
        // The "missing" folder does not exist, so creating the file fails.
        SaveDialogAnswer answer(path(QStringLiteral("missing/out.csv")));
        const QString error = ErrorOf([this] { m_form->btnOkClick(); });
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file")), qPrintable(error));
        QVERIFY(m_form->isVisible());
        // A result of 0 shows that the dialog was not closed with any result.
        QCOMPARE(m_form->result(), 0);
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(TestExportForm)
#include "tst_exportform.moc"
