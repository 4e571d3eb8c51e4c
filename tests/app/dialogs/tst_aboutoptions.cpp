/*
 * Tests the main form's Options and About dialogs. Each test runs in a fresh temporary home that
 * starts without a data folder. A DialogRecorder installs a hook that answers each modal dialog as
 * it opens and collects the messages shown. The Options tests cover what the check boxes show for
 * a given settings file, what file is written after toggles and OK or Cancel, the message when the
 * file cannot be written, and that only tabs opened afterwards take the new options. The About
 * test checks the labels, and checks that mouse and keyboard activate the links through desktop
 * URL handlers.
 */
#include "app/datapath.h"
#include "app/dialogs/aboutform.h"
#include "app/dialogs/optionsform.h"
#include "app/mainform.h"
#include "app/tabs/tab.h"
#include "foundation/controls/clicklabel.h"
#include "support/dialogrecorder.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"

#include <QtSql>
#include <QtTest>
#include <QtWidgets>

#include <cerrno>
#include <optional>

namespace {

// Takes the addresses the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every opened address is appended in order, duplicates included, so a link activated twice
    // shows up twice.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name "open" passed to setUrlHandler, so it has to stay a
    // slot taking a QUrl.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestAboutOptions : public QObject
{
    Q_OBJECT
private:
    // Emplaced in init and reset in cleanup, so each test function gets its own home and it is
    // removed even after a failed test.
    std::optional<TemporaryHome> m_home;

    // Options as the user answers it: shown, the boxes as they came, the
    // boxes named clicked by key, then OK or Cancel.
    struct OptionsAnswer
    {
        // The hook from answerOptions keeps a reference to this object, so it has to outlive the
        // dialog's exec.
        OptionsAnswer(const QStringList &toggled, bool okay) : toggle(toggled), ok(okay) {}
        QStringList toggle;
        bool ok = true;
        QList<bool> shown;
        QString title;
    };
    static ModalHook answerOptions(OptionsAnswer &answer)
    {
        // The title and initial box states are read before any toggle. Space toggles a focused
        // check box found by object name. OK is clicked with the mouse and Cancel is sent as
        // Escape. A window that never shows returns Rejected and leaves the answer empty, so the
        // comparisons fail.
        return [&answer](QDialog &dialog) {
            auto &options = static_cast<TOptionsForm &>(dialog);
            options.show();
            if (!QTest::qWaitForWindowExposed(&options))
                return int(QDialog::Rejected);
            answer.title = options.windowTitle();
            answer.shown = {options.cbTabHistory->isChecked(), options.cbExecuteTabs->isChecked()};
            for (const QString &name : std::as_const(answer.toggle))
                QTest::keyClick(options.findChild<QCheckBox *>(name), Qt::Key_Space);
            if (answer.ok)
                QTest::mouseClick(options.btnOk, Qt::LeftButton);
            else
                QTest::keyClick(&options, Qt::Key_Escape);
            return options.result();
        };
    }

private slots:
    void init()
    {
        // Every test starts without the data folder, and options() relies on this when a row
        // brings no settings.
        m_home.emplace(TemporaryHome::DataFolder::Missing);
    }
    void cleanup()
    {
        m_home.reset();
    }

    void options_data()
    {
        // An empty "settings" means no file is written beforehand, and an empty "written" means
        // the file must read empty afterwards. The fourth row shows that TabsHistory=2 displays as
        // checked, is written back as 1, and leaves TreeWidth in place.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("toggle");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("fresh system, history off")
            << QByteArray() << QStringList{"cbTabHistory"} << true << QList<bool>{true, true}
            << QByteArray("[Settings]\r\nTabsHistory=0\r\nExecuteTabs=1\r\n");
        QTest::newRow("fresh system, cancelled")
            << QByteArray() << QStringList{"cbTabHistory", "cbExecuteTabs"} << false << QList<bool>{true, true}
            << QByteArray();
        QTest::newRow("both off, both on again")
            << QByteArray("[Settings]\r\nTabsHistory=0\r\nExecuteTabs=0\r\n")
            << QStringList{"cbTabHistory", "cbExecuteTabs"} << true << QList<bool>{false, false}
            << QByteArray("[Settings]\r\nTabsHistory=1\r\nExecuteTabs=1\r\n");
        QTest::newRow("any number but 0 is on, other keys stay")
            << QByteArray("[Settings]\r\nTreeWidth=300\r\nTabsHistory=2\r\nExecuteTabs=0\r\n")
            << QStringList{"cbExecuteTabs"} << true << QList<bool>{true, false}
            << QByteArray("[Settings]\r\nTreeWidth=300\r\nTabsHistory=1\r\nExecuteTabs=1\r\n");
        QTest::newRow("settings kept, cancelled")
            << QByteArray("[Settings]\r\nTabsHistory=0\r\n") << QStringList{"cbTabHistory"} << false
            << QList<bool>{false, true} << QByteArray("[Settings]\r\nTabsHistory=0\r\n");
    }
    void options()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, toggle);
        QFETCH(bool, ok);
        QFETCH(QList<bool>, shown);
        QFETCH(QByteArray, written);
        // The folder is created only for rows with settings. The other rows check that the folder
        // is still missing when the form is built.
        if (!settings.isEmpty()) {
            EnsureDataFolder();
            WriteFile(GetSettingsFileName(), settings);
        }
        QVERIFY(!settings.isEmpty() || !QDir(GetDataPath()).exists());
        TMainForm form;
        QVERIFY(form.acOptions->isEnabled());
        OptionsAnswer answer(toggle, ok);
        // The recorder's hook stays in place until the end of the function, so the Options dialog
        // opened by trigger is answered by it.
        DialogRecorder dialogs(answerOptions(answer));
        form.acOptions->trigger();
        QCOMPARE(answer.title, QStringLiteral("Options"));
        QCOMPARE(answer.shown, shown);
        QCOMPARE(dialogs.Messages, QStringList());
        QCOMPARE(ReadFile(GetSettingsFileName()), written);
    }

    void optionsThatCannotBeWrittenSaySoAndClose()
    {
        // a folder where the settings file belongs
        QVERIFY(QDir().mkpath(GetSettingsFileName()));
        OptionsAnswer answer({QStringLiteral("cbTabHistory")}, true);
        int result = -1;
        // Wraps answerOptions to capture its result, which shows that the dialog still closes as
        // Accepted after the failed write. ShowOptions is called with no main form.
        DialogRecorder dialogs([&](QDialog &dialog) { return result = answerOptions(answer)(dialog); });
        ShowOptions(nullptr);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialogs.Messages.size(), 1);
        QVERIFY2(dialogs.Messages.first().endsWith(
                     QStringLiteral("Unable to write to %1: %2").arg(GetSettingsFileName(), qt_error_string(EISDIR))),
                 qPrintable(dialogs.Messages.first()));
    }

    void newTabsFollowTheOptionsAndOpenTabsKeepTheirs()
    {
        const QString database = m_home->filePath(QStringLiteral("shop.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE customers (id INTEGER PRIMARY KEY)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        EnsureDataFolder();
        // The link file in the data folder lets OpenConnection find the database by the name
        // "shop".
        WriteFile(GetDataPath() + QStringLiteral("shop.tvlnk"), SavedSQLiteText(database));
        TMainForm form;
        form.OpenConnection(QStringLiteral("shop"));
        form.acNewQueryExecute();
        TTarvelDbRezovuziTab *before = form.GetActiveTab();
        QVERIFY(before->SaveHistory());
        QVERIFY(before->ExecuteAtLoad());

        // Clearing the history box and pressing OK turns off history for later tabs. The tab
        // already open must keep its own setting.
        OptionsAnswer answer({QStringLiteral("cbTabHistory")}, true);
        {
            // The recorder is in an inner scope so that its hook is removed before the second
            // query tab opens.
            DialogRecorder dialogs(answerOptions(answer));
            form.acOptions->trigger();
        }
        form.acNewQueryExecute();
        TTarvelDbRezovuziTab *after = form.GetActiveTab();
        QVERIFY(after != before);
        QVERIFY(!after->SaveHistory());
        QVERIFY(after->ExecuteAtLoad());
        QVERIFY(before->SaveHistory());
        form.CloseAllPages();
    }

    void aboutShowsTheTitleVersionAndLinks()
    {
        // The version is set so the version label shows it, and it is reset at the end so later
        // tests see none.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.1.0.7"));
        TMainForm form;
        form.show();
        QVERIFY(form.mnuAbout->isEnabled());
        UrlCatcher mail;
        UrlCatcher web;
        // The handlers catch the addresses instead of opening them. They are unset below, before
        // the catchers go out of scope.
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &web, "open");
        QStringList texts;
        int result = -1;
        {
            DialogRecorder dialogs([&](QDialog &dialog) {
                auto &about = static_cast<TAboutForm &>(dialog);
                about.show();
                if (!QTest::qWaitForWindowExposed(&about))
                    return int(QDialog::Rejected);
                texts << about.windowTitle() << about.lblVersion->text() << about.lblLink->text()
                      << about.lblLine1->text();
                // The mail label is activated twice, by click and by Space, so two mail addresses
                // are expected. The web label gets one click and one press it leaves, so exactly
                // one web address is expected.
                QTest::mouseClick(about.lblMail, Qt::LeftButton);
                QTest::mouseClick(about.lblLink, Qt::LeftButton);
                // the links are reached by keyboard too
                about.lblMail->setFocus();
                QTest::keyClick(about.lblMail, Qt::Key_Space);
                // a press that leaves the link before the release opens nothing
                QTest::mousePress(about.lblLink, Qt::LeftButton);
                QTest::mouseRelease(about.lblLink, Qt::LeftButton, {}, QPoint(-5, -5));
                QTest::keyClick(about.btnOk, Qt::Key_Return);
                return result = about.result();
            });
            form.mnuAbout->trigger();
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCoreApplication::setApplicationVersion(QString());
        QCOMPARE(texts, (QStringList{"About Tarvel Database Rezovuzi", "Tarvel Database Rezovuzi 2.1.0.7",
                                     "Tarvel Database Rezovuzi on internet", "Support software developers and donate."}));
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(mail.urls, QList<QUrl>(2, QUrl(QStringLiteral("mailto:rezovuzi@tarvel.example"))));
        QCOMPARE(web.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.tarvel.example/tarveldbexplorer.htm"))});
    }
};

QTEST_MAIN(TestAboutOptions)
#include "tst_aboutoptions.moc"
