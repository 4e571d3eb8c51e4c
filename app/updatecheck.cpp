/*
 * Finds the update host and turns it into an HTTPS address, then runs single HTTPS GETs on the
 * event loop through HttpsGet. HttpsGet passes the body of a 200 answer to received in parts and
 * ends the transfer through end, whose m_ended flag lets finished run at most once. The version
 * check gathers the page up to MaxPageSize and hands it to OnCheck. The download writes each part
 * to a WholeFile and commits it only when no error came. Both subclasses run their callbacks
 * inside guarded and delete themselves after OnDone.
 */
#include "app/updatecheck.h"

#include "app/datapath.h"
#include "platform/core/exceptions.h"
#include "platform/ini/inifile.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <limits>

namespace {

// A transfer that receives nothing for this long fails.
constexpr int TransferTimeout = 60 * 1000;
// The answer waiting to be read is held to this size: the server waits.
constexpr qint64 ReadBufferSize = 256 * 1024;

// A function-local static, so the override lasts for the whole run; nullopt means the settings
// file decides.
std::optional<QString> &hostOverride()
{
    static std::optional<QString> host;
    return host;
}

// Runs a callback of the caller's; whatever it raises ends up as text
// instead of leaving the network code.
template <typename Callback>
QString guarded(Callback callback)
{
    // An empty result means the callback returned normally, which is why finished can assign it
    // straight to ErrorText.
    try {
        callback();
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
    return {};
}

} // namespace

QString UpdateHost()
{
    // An override holding an empty string still wins, so UpdateHost returns empty and no check is
    // made.
    if (hostOverride())
        return *hostOverride();
    // The settings file is read again on every call; nothing is cached.
    return TIniFile(GetSettingsFileName())
        .ReadString(QStringLiteral("Settings"), QStringLiteral("UpdateHost"), DefaultUpdateHost);
}

void SetUpdateHost(const std::optional<QString> &host)
{
    hostOverride() = host;
}

QUrl UpdateUrl(const QString &host, const QString &path)
{
    QString text = host.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || !url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        || url.hasQuery() || url.hasFragment())
        return {};
    // The given path replaces the empty or "/" path that was allowed through.
    url.setPath(path);
    return url;
}

HttpsGet::HttpsGet(QObject *parent)
    : QObject(parent)
{
}

HttpsGet::~HttpsGet()
{
    // The reply is cleared and disconnected before abort, so the finished signal that abort raises
    // never reaches replyFinished and no callback runs.
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
}

void HttpsGet::get(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        // fail queues the end, so finished never runs inside get itself; an empty url, such as a
        // refused UpdateUrl, gets its own message.
        fail(url.isEmpty() ? QStringLiteral("No HTTPS address was given")
                           : QStringLiteral("%1 is no HTTPS address").arg(url.toDisplayString()));
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(TransferTimeout);
    m_reply = m_network.get(request);
    m_reply->setReadBufferSize(ReadBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpsGet::readyRead);
    // Progress is passed on only while the status is 200, so a redirect or error answer reports
    // none.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (statusOk())
            progress(received, total);
    });
    connect(m_reply, &QNetworkReply::finished, this, &HttpsGet::replyFinished);
}

void HttpsGet::fail(const QString &error)
{
    QMetaObject::invokeMethod(this, [this, error] { end(error); }, Qt::QueuedConnection);
}

void HttpsGet::progress(qint64, qint64)
{
}

bool HttpsGet::statusOk() const
{
    // The QPointer is null once the reply is gone, and the status is 0 until headers arrive, so
    // both cases count as not OK.
    return m_reply && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

void HttpsGet::readyRead()
{
    // the body of an error or redirect answer is never taken for the one asked for
    const QByteArray data = m_reply->readAll();
    if (statusOk())
        received(data);
}

void HttpsGet::replyFinished()
{
    QNetworkReply *reply = m_reply;
    const bool ok = reply->error() == QNetworkReply::NoError && statusOk();
    // The status is 0 when no HTTP answer came; errorString is used then. For example, a 404 gives
    // "The server answered 404 Not Found".
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString error;
    if (status != 0 && status != 200)
        error = QStringLiteral("The server answered %1 %2")
                    .arg(status)
                    .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    else if (!ok)
        error = reply->errorString();
    // Takes what is left in the read buffer, so received has the whole body before end runs.
    if (ok)
        readyRead();
    // Clearing m_reply first makes statusOk false from here on; deleteLater is used because this
    // runs inside the reply's own signal.
    m_reply = nullptr;
    reply->deleteLater();
    end(error);
}

void HttpsGet::stop(const QString &error)
{
    // stop can be called from received, that is inside readyRead, so the reply is disconnected and
    // deleted later rather than at once.
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    end(error);
}

void HttpsGet::end(const QString &error)
{
    // Stops a second ending, for example a stop from received followed by the reply's own end.
    if (m_ended)
        return;
    m_ended = true;
    finished(error);
}

TCheckNewVersionThread::TCheckNewVersionThread(QObject *parent)
    : HttpsGet(parent)
{
}

void TCheckNewVersionThread::Resume()
{
    NewVersion = false;
    get(URL);
}

void TCheckNewVersionThread::received(const QByteArray &data)
{
    // The total never exceeds MaxPageSize: with 1,048,000 bytes held and a 1,000-byte part, only
    // 576 bytes are appended, and stop() then ends the transfer as a success with the page cut
    // short.
    m_page += data.left(MaxPageSize - m_page.size());
    if (m_page.size() >= MaxPageSize)
        stop();
}

void TCheckNewVersionThread::finished(const QString &error)
{
    ErrorText = error;
    // Page is set and OnCheck runs only on success; an exception from OnCheck becomes ErrorText.
    if (ErrorText.isEmpty()) {
        Page = QString::fromUtf8(m_page);
        if (OnCheck)
            ErrorText = guarded([this] { OnCheck(*this, NewVersion); });
    }
    // OnDone runs on both success and failure; anything it throws is dropped.
    if (OnDone)
        guarded([this] { OnDone(*this); });
    deleteLater();
}

TDownloadThread::TDownloadThread(QObject *parent)
    : HttpsGet(parent)
{
}

void TDownloadThread::Resume()
{
    ErrorText.clear();
    m_file = std::make_unique<WholeFile>(FileName);
    try {
        m_file->Open();
    } catch (const EStreamError &) {
        // An open failure goes through fail, so finished still runs from the event loop and resets
        // m_file.
        fail(writeError());
        return;
    }
    get(URL);
}

void TDownloadThread::received(const QByteArray &data)
{
    // A short write ends the transfer as a failure.
    if (m_file->write(data) != data.size())
        stop(writeError());
}

QString TDownloadThread::writeError() const
{
    return QStringLiteral("Unable to write to %1: %2").arg(FileName, m_file->errorString());
}

void TDownloadThread::progress(qint64 received, qint64 total)
{
    // received and total are clamped to 0 and the quint32 range: an unknown total of -1 gives Max
    // 0, and 5,000,000,000 bytes give Position 4,294,967,295.
    constexpr qint64 largest = std::numeric_limits<quint32>::max();
    Position = quint32(qBound(qint64(0), received, largest));
    Max = quint32(qBound(qint64(0), total, largest));
    if (OnProgress)
        guarded([this] { OnProgress(*this); });
}

void TDownloadThread::finished(const QString &error)
{
    ErrorText = error;
    if (ErrorText.isEmpty()) {
        try {
            // The file is committed only when the transfer succeeded; a commit failure turns into
            // a write error.
            m_file->Commit();
        } catch (const EStreamError &) {
            ErrorText = writeError();
        }
    }
    // a part that arrived goes at once; a file of that name stays as it was
    m_file.reset();
    if (OnDone)
        guarded([this] { OnDone(*this); });
    deleteLater();
}
