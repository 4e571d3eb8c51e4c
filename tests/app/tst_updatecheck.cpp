#include "app/datapath.h"
#include "app/mainform.h"
#include "app/updatecheck.h"
#include "foundation/controls/clicklabel.h"
#include "support/dialogrecorder.h"
#include "support/fulldisk.h"
#include "support/localwebserver.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"

#include <QtTest>
#include <QtWidgets>

#include <memory>
#include <optional>

using Answer = LocalWebServer::Answer;
// Lets QTest::addColumn<Answer> and QFETCH carry a whole server answer (status, headers, body and
// flags) as one data column.
Q_DECLARE_METATYPE(Answer)

namespace {

// The check asks the server for this path, and every test compares server.requests against it.
const QByteArray pagePath = "/tarveldbexplorer.htm";
// A download asks for this path only after the check's page request, so a finished download leaves
// both paths in server.requests, in that order.
const QByteArray archivePath = "/sources/tarveldbexplorer.zip";
// The label shows this text once a newer version is found, and again after any download ends,
// whether it worked or failed.
const QString newVersionCaption = QStringLiteral("New version available. Click here to download.");

// The version sits in parentheses right after the product name, which is the key the check looks
// for: the rows without parentheses, without the closing one, or in another case show no bar.
QByteArray productPage(const QByteArray &version)
{
    return "<html><head><title>Downloads</title></head><body><h1>Tarvel Database Rezovuzi (" + version
        + ")</h1><p>Released this spring.</p></body></html>";
}

// Only the body is set; status and the other fields keep whatever defaults Answer gives them,
// which the rows change where they need to.
Answer page(const QByteArray &body)
{
    Answer answer;
    answer.body = body;
    return answer;
}

// Bytes no two places of which look alike, as an archive's.
QByteArray archiveBytes(int size)
{
    // Each byte is written in the loop, so the buffer can start uninitialized.
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed yields the same bytes on every run, so a failing row can be repeated.
    quint32 state = 2463534242u;
    for (char &byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // char(state) keeps only the low eight bits of the 32-bit state.
        byte = char(state);
    }
    return bytes;
}

// Takes the addresses the program asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // From here until destruction, QDesktopServices::openUrl hands addresses of this scheme to the
    // slot named "open" instead of the desktop, so nothing is really opened; the method is called
    // by name, which is why it is declared as a slot.
    explicit UrlCatcher(const QString &scheme) : m_scheme(scheme) { QDesktopServices::setUrlHandler(scheme, this, "open"); }
    // Unsetting restores desktop handling, so a later test is not caught by a handler that no
    // longer exists.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(m_scheme); }
    // Addresses in the order they were asked for; the download test expects exactly one.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }

private:
    QString m_scheme;
};

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT
private:
    // Optional so init can build a new home for each test function and cleanup can destroy it
    // before the next one.
    std::optional<TemporaryHome> m_home;

    // Waits until the window's check has ended; false when it never does.
    static bool checkEnded(const TMainForm &form)
    {
        // qWaitFor keeps processing events while it polls, which the check needs in order to
        // finish; after 10000 ms it gives up and returns false.
        return QTest::qWaitFor([&form] { return !form.RunningCheck(); }, 10000);
    }

    // A shown window whose check found a newer version on the server.
    static std::unique_ptr<TMainForm> windowWithBar(LocalWebServer &server)
    {
        server.setAnswer(pagePath, page(productPage("99.0.0.0")));
        SetUpdateHost(server.host());
        auto form = std::make_unique<TMainForm>();
        form->show();
        // A null result means the window was never exposed, the check never ended, or the bar
        // stayed hidden; callers QVERIFY the pointer before using it.
        if (!QTest::qWaitForWindowExposed(form.get()) || !checkEnded(*form) || form->pNewVersion->isHidden())
            return nullptr;
        return form;
    }

    // Answers the save dialog with a file name, counting the dialogs shown.
    static ModalHook saveAs(const QString &fileName, int *shown = nullptr)
    {
        // Captures by value so the hook outlives this call; shown is optional and counts every
        // dialog, including the ones refused.
        return [fileName, shown](QDialog &dialog) {
            if (shown)
                ++*shown;
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            // Any dialog that is not a file dialog, and every dialog when the name is empty, is
            // rejected, which is how cancelling the save is imitated.
            if (!files || fileName.isEmpty())
                return int(QDialog::Rejected);
            files->selectFile(fileName);
            return int(QDialog::Accepted);
        };
    }

private slots:
    void initTestCase()
    {
        // the test defaults have switched the check off before any window: no test reaches the network
        QCOMPARE(UpdateHost(), QString());
        // Constructing a window is enough to start a check, so this proves no check starts while
        // the host is empty.
        TMainForm form;
        QVERIFY(!form.RunningCheck());
    }
    void init()
    {
        // With the data folder missing, no settings file from an earlier test can leak into this
        // one.
        m_home.emplace(TemporaryHome::DataFolder::Missing);
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3.4"));
    }
    void cleanup()
    {
        // An empty host switches the check off, so the next test's window does not reach for a
        // server that has already been destroyed.
        SetUpdateHost(QString());
        QCoreApplication::setApplicationVersion(QString());
        m_home.reset();
    }

    void theHostIsASetting_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("host");
        // Both the missing file and a file without the key fall back to the built-in host.
        QTest::newRow("no settings file") << QByteArray() << "www.tarvel.example";
        QTest::newRow("other key only") << QByteArray("[Settings]\r\nLastDB=0\r\n") << "www.tarvel.example";
        QTest::newRow("a host of one's own") << QByteArray("[Settings]\r\nUpdateHost=updates.lan:8443\r\n")
                                             << "updates.lan:8443";
        // An empty value is kept as empty rather than replaced by the default, and an empty host
        // means no check.
        QTest::newRow("empty: no check") << QByteArray("[Settings]\r\nUpdateHost=\r\n") << "";
    }
    void theHostIsASetting()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, host);
        // std::nullopt, unlike the empty string cleanup sets, makes UpdateHost read the settings
        // file again, which the fallback rows depend on.
        SetUpdateHost(std::nullopt);
        if (!settings.isEmpty()) {
            // init leaves the data folder missing, so it must exist before the settings file can
            // be written.
            EnsureDataFolder();
            WriteFile(GetSettingsFileName(), settings);
        }
        QCOMPARE(UpdateHost(), host);
        if (host.isEmpty()) {
            TMainForm form;
            QVERIFY(!form.RunningCheck());
        }
    }

    void updateAddresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url");
        QTest::newRow("name") << "www.tarvel.example" << "https://www.tarvel.example/tarveldbexplorer.htm";
        QTest::newRow("name and port") << "127.0.0.1:8443" << "https://127.0.0.1:8443/tarveldbexplorer.htm";
        // Surrounding blanks, an upper-case scheme and a trailing slash are accepted and
        // normalised away.
        QTest::newRow("https address") << " HTTPS://updates.lan/ " << "https://updates.lan/tarveldbexplorer.htm";
        // Another scheme, a path of the host's own, or a user name all give an empty URL, as does
        // an empty host.
        QTest::newRow("plain http") << "http://updates.lan" << "";
        QTest::newRow("other scheme") << "ftp://updates.lan" << "";
        QTest::newRow("a path of its own") << "https://updates.lan/other" << "";
        QTest::newRow("user name") << "https://me@updates.lan" << "";
        QTest::newRow("empty") << "" << "";
    }
    void updateAddresses()
    {
        QFETCH(QString, host);
        QFETCH(QString, url);
        // An empty QUrl converts to an empty string, which is how the refused rows compare.
        QCOMPARE(UpdateUrl(host, QStringLiteral("/tarveldbexplorer.htm")).toString(), url);
    }

    void theBarShowsForAnotherVersion_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<bool>("bar");
        // The versions are compared for difference, not order, so an older page version also shows
        // the bar.
        QTest::newRow("same version") << "1.2.3.4" << page(productPage("1.2.3.4")) << false;
        QTest::newRow("newer") << "1.2.3.4" << page(productPage("1.2.3.5")) << true;
        QTest::newRow("older") << "1.2.3.4" << page(productPage("1.2.3.3")) << true;
        QTest::newRow("three parts against four") << "1.2.3.0" << page(productPage("1.2.3")) << true;
        QTest::newRow("no key") << "1.2.3.4" << page("<html>Tarvel Database Rezovuzi 1.2.3.5</html>") << false;
        QTest::newRow("key without )") << "1.2.3.4" << page("<p>Tarvel Database Rezovuzi (1.2.3.5</p>") << false;
        QTest::newRow("key twice: the first counts")
            << "1.2.3.4" << page(productPage("1.2.3.4") + productPage("1.2.3.5")) << false;
        QTest::newRow("key in other case") << "1.2.3.4" << page("tarvel database rezovuzi (1.2.3.5)") << false;
        Answer chunked = page(productPage("1.2.3.5"));
        // The server omits the Content-Length header, so the check must read until the connection
        // ends.
        chunked.contentLength = false;
        QTest::newRow("no Content-Length") << "1.2.3.4" << chunked << true;
        Answer missing = page(productPage("1.2.3.5"));
        missing.status = "404 Not Found";
        // Only a success status counts; a version in the body of an error page is ignored.
        QTest::newRow("404 with a version in its body") << "1.2.3.4" << missing << false;
        Answer failing = page(productPage("1.2.3.5"));
        failing.status = "500 Internal Server Error";
        QTest::newRow("500") << "1.2.3.4" << failing << false;
        const QByteArray filler(5 * 1024 * 1024, 'x');
        // The same 5 MiB page shows the bar when the key comes first and none when the key follows
        // the filler.
        QTest::newRow("5 MiB page, key at the start") << "1.2.3.4" << page(productPage("1.2.3.5") + filler) << true;
        QTest::newRow("5 MiB page, key beyond the first MiB")
            << "1.2.3.4" << page(filler + productPage("1.2.3.5")) << false;
    }
    void theBarShowsForAnotherVersion()
    {
        QFETCH(QString, own);
        QFETCH(Answer, answer);
        QFETCH(bool, bar);
        // Replaces init's own version for this row before the window is built.
        QCoreApplication::setApplicationVersion(own);
        LocalWebServer server;
        // An empty host means the server never started listening.
        QVERIFY(!server.host().isEmpty());
        server.setAnswer(pagePath, answer);
        SetUpdateHost(server.host());
        TMainForm form;
        // The check runs in the background, so the bar is still hidden right after construction.
        QVERIFY(form.pNewVersion->isHidden());
        QVERIFY(checkEnded(form));
        // Exactly one request, for the page: the check never retries or asks for anything else.
        QCOMPARE(server.requests, QList<QByteArray>{pagePath});
        QCOMPARE(!form.pNewVersion->isHidden(), bar);
    }

    void aServerThatIsNotThereShowsNoBar()
    {
        QString host;
        {
            // Destroyed at the end of this block, so its host names a port where nothing listens
            // any more.
            LocalWebServer gone;
            host = gone.host();
        }
        SetUpdateHost(host);
        TMainForm form;
        // The check has to end on a refused connection, not hang, and show no bar.
        QVERIFY(checkEnded(form));
        QVERIFY(form.pNewVersion->isHidden());
    }

    void onlyHttpsIsSpoken_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("bar");
        // A plain-http host, and an https page that redirects to http, both show no bar; a
        // redirect that stays on https is followed.
        QTest::newRow("plain http host") << "http host" << false;
        QTest::newRow("redirect to http") << "redirect to http" << false;
        QTest::newRow("redirect to https") << "redirect to https" << true;
    }
    void onlyHttpsIsSpoken()
    {
        QFETCH(QString, how);
        QFETCH(bool, bar);
        LocalWebServer secure;
        LocalWebServer plain(LocalWebServer::Http);
        QVERIFY(!secure.host().isEmpty() && !plain.host().isEmpty());
        plain.setAnswer(pagePath, page(productPage("1.2.3.5")));
        secure.setAnswer("/moved.htm", page(productPage("1.2.3.5")));
        Answer moved;
        moved.status = "302 Found";
        // The Location header points either to the https server's own /moved.htm or to the plain
        // server's page path.
        moved.headers << "Location: " + (how == QLatin1String("redirect to https")
                                             ? "https://" + secure.host().toLatin1() + "/moved.htm"
                                             : "http://" + plain.host().toLatin1() + pagePath);
        secure.setAnswer(pagePath, moved);
        // Only the first row names the plain server directly; the redirect rows start at the https
        // server.
        SetUpdateHost(how == QLatin1String("http host") ? QStringLiteral("http://") + plain.host() : secure.host());
        TMainForm form;
        QVERIFY(checkEnded(form));
        QCOMPARE(!form.pNewVersion->isHidden(), bar);
        // In every row the plain server is never even connected to, whether it is named directly
        // or through a redirect.
        QCOMPARE(plain.connections, 0);
    }

    void closingTheWindowWhileTheCheckHangs()
    {
        LocalWebServer server;
        Answer hanging;
        // The server holds the request open and never answers.
        hanging.hang = true;
        server.setAnswer(pagePath, hanging);
        SetUpdateHost(server.host());
        auto *form = new TMainForm;
        form->show();
        // Waits until the request has arrived, so the check is surely still running when the
        // window is deleted.
        QTRY_COMPARE(server.requests.size(), 1);
        QVERIFY(form->RunningCheck());
        // A QPointer turns null when the object it watches is deleted.
        QPointer<TCheckNewVersionThread> check = form->RunningCheck();
        delete form;
        // Deleting the window also deleted its check thread object.
        QVERIFY(!check);
        // the request was broken off, and nothing reports to the window that is gone
        QTRY_COMPARE(server.openConnections(), 0);
        // Lets any events queued by the aborted request be processed while the test still runs.
        QTest::qWait(50);
    }

    void download_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("error");
        // A positive limit caps how large a file may be written during the download, imitating a
        // full disk.
        QTest::addColumn<qint64>("fileSizeLimit"); // 0: none
        // 300 KiB, so the progress bar's last value and its maximum must both be 307200.
        const QByteArray archive = archiveBytes(300 * 1024);
        QTest::newRow("with Content-Length") << page(archive) << QByteArray() << QString() << qint64(0);
        Answer unsized = page(archive);
        unsized.contentLength = false;
        QTest::newRow("without Content-Length") << unsized << QByteArray() << QString() << qint64(0);
        QTest::newRow("replaces a file of that name") << page(archive) << QByteArray("old") << QString() << qint64(0);
        Answer missing = page("<html>The archive has moved</html>");
        missing.status = "404 Not Found";
        QTest::newRow("404") << missing << QByteArray() << "The server answered 404 Not Found" << qint64(0);
        Answer broken = page(archiveBytes(64 * 1024));
        // The server closes the connection after 20000 of the 65536 body bytes; the message must
        // mention "closed".
        broken.resetAfter = 20000;
        QTest::newRow("broken off in the middle") << broken << QByteArray() << "closed" << qint64(0);
        QTest::newRow("broken off, the old file stays") << broken << QByteArray("old") << "closed" << qint64(0);
        QTest::newRow("a full disk, the old file stays")
            << page(archive) << QByteArray("old") << FileSizeLimit::Reason() << qint64(100 * 1024);
    }
    void download()
    {
        QFETCH(Answer, answer);
        QFETCH(QByteArray, before);
        QFETCH(QString, error);
        QFETCH(qint64, fileSizeLimit);
        LocalWebServer server;
        server.setAnswer(archivePath, answer);
        // The archive answer is already set on this server, so once windowWithBar has set the page
        // answer, both paths are served.
        std::unique_ptr<TMainForm> form = windowWithBar(server);
        QVERIFY(form);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("new version.zip"));
        // A file already at the target shows that success replaces it and failure leaves it alone.
        if (!before.isEmpty())
            WriteFile(target, before);
        QList<int> positions;
        QList<int> maxima;
        // Each progress value is recorded along with the maximum at that moment, so the final pair
        // can be checked against the body size.
        connect(form->ProgressBar1, &QProgressBar::valueChanged, this, [&](int value) {
            positions << value;
            maxima << form->ProgressBar1->maximum();
        });
        // Catches the file address the program asks to open once the archive is saved.
        UrlCatcher opened(QStringLiteral("file"));
        DialogRecorder dialogs(saveAs(target));

        // The limit is active only from before the click until the download ends, so reading the
        // result and cleanup are not affected.
        std::optional<FileSizeLimit> limit;
        if (fileSizeLimit)
            limit.emplace(fileSizeLimit);
        // The click shows the save dialog, which the recorder answers at once; the download is
        // then running, and the label is disabled and reads "Downloading..." until it ends.
        QTest::mouseClick(form->lblNewVersion, Qt::LeftButton);
        QVERIFY(form->RunningDownload());
        QCOMPARE(form->lblNewVersion->text(), QStringLiteral("Downloading..."));
        QVERIFY(!form->lblNewVersion->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!form->RunningDownload(), 10000);
        limit.reset();

        QCOMPARE(server.requests, (QList<QByteArray>{pagePath, archivePath}));
        // Label text, enabled state and hidden progress bar are restored on success and failure
        // alike.
        QCOMPARE(form->lblNewVersion->text(), newVersionCaption);
        QVERIFY(form->lblNewVersion->isEnabled());
        QVERIFY(form->ProgressBar1->isHidden());
        // nothing half-written is left beside the file
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        if (error.isEmpty()) {
            QVERIFY(dialogs.Messages.isEmpty());
            // On success the file holds exactly the body, it is opened once, and the bar goes
            // away.
            QCOMPARE(ReadFile(target), answer.body);
            QCOMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(target)});
            QVERIFY(form->pNewVersion->isHidden());
            QVERIFY(!positions.isEmpty());
            QCOMPARE(positions.last(), int(answer.body.size()));
            QCOMPARE(maxima.last(), int(answer.body.size()));
            QCOMPARE(left, QStringList{QStringLiteral("new version.zip")});
        } else {
            // On failure there is exactly one message, nothing is opened, the bar stays so the
            // download can be tried again, and the old file (or no file) remains.
            QCOMPARE(dialogs.Messages.size(), 1);
            QVERIFY2(dialogs.Messages.first().contains(error, Qt::CaseInsensitive), qPrintable(dialogs.Messages.first()));
            QVERIFY(opened.urls.isEmpty());
            QVERIFY(!form->pNewVersion->isHidden());
            QCOMPARE(ReadFile(target), before);
            QCOMPARE(left, before.isEmpty() ? QStringList() : QStringList{QStringLiteral("new version.zip")});
        }
    }

    void cancellingTheSaveDialogStartsNoDownload()
    {
        LocalWebServer server;
        server.setAnswer(archivePath, page(archiveBytes(1000)));
        std::unique_ptr<TMainForm> form = windowWithBar(server);
        QVERIFY(form);
        int shown = 0;
        // An empty name makes the hook reject the dialog, just as cancelling would.
        DialogRecorder dialogs(saveAs(QString(), &shown));
        QTest::mouseClick(form->lblNewVersion, Qt::LeftButton);
        QCOMPARE(shown, 1);
        QVERIFY(!form->RunningDownload());
        QCOMPARE(form->lblNewVersion->text(), newVersionCaption);
        // Gives a request started anyway time to reach the server before the list is compared.
        QTest::qWait(50);
        QCOMPARE(server.requests, QList<QByteArray>{pagePath});
    }

    void oneDownloadAtATimeAndClosingEndsIt()
    {
        LocalWebServer server;
        Answer hanging;
        hanging.hang = true;
        server.setAnswer(archivePath, hanging);
        std::unique_ptr<TMainForm> form = windowWithBar(server);
        QVERIFY(form);
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("tarveldbexplorer.zip"));
        int shown = 0;
        DialogRecorder dialogs(saveAs(target, &shown));
        QTest::mouseClick(form->lblNewVersion, Qt::LeftButton);
        // Two requests, the page and the archive, so the download is under way and hangs.
        QTRY_COMPARE(server.requests.size(), 2);
        // A second click while downloading opens no second dialog and sends no second archive
        // request.
        QTest::mouseClick(form->lblNewVersion, Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(shown, 1);
        QCOMPARE(server.requests.count(archivePath), 1);

        // the close button hides the bar; the download goes on
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
        QVERIFY(form->pNewVersion->isHidden());
        QVERIFY(form->RunningDownload());

        // Destroying the window ends the download: the connection closes, no file is left in the
        // folder, and no message is shown.
        form.reset();
        QTRY_COMPARE(server.openConnections(), 0);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(dialogs.Messages.isEmpty());
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
