#pragma once

#include "platform/core/wholefile.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

// The maker's web server: its product page names the newest version, and
// the archive of that version lies beside it. Only HTTPS is spoken.
inline const QString DefaultUpdateHost = QStringLiteral("www.tarvel.example");
inline const QString ProductPagePath = QStringLiteral("/tarveldbexplorer.htm");
inline const QString ArchivePath = QStringLiteral("/sources/tarveldbexplorer.zip");

// The server the program checks for a newer version: "UpdateHost" in
// section "Settings" of the settings file (default DefaultUpdateHost), or
// the one SetUpdateHost gave. Empty: no check.
QString UpdateHost();
// Replaces the setting for the rest of this run (tests: a local server, or
// empty for no check); nullopt goes back to the setting.
void SetUpdateHost(const std::optional<QString> &host);

// The address of a path on an update host given as "name", "name:port" or
// "https://name[:port]"; an empty address for any other scheme or form.
QUrl UpdateUrl(const QString &host, const QString &path);

// One HTTPS GET run by the event loop: what the version check and the
// download share. A redirect to a less safe address, an error status or a
// broken transfer ends it with an error text. Deleting it while it runs
// aborts the request and runs no callback.
class HttpsGet : public QObject
{
    Q_OBJECT
public:
    ~HttpsGet() override;

protected:
    explicit HttpsGet(QObject *parent);

    // Sends the request; an address that is not HTTPS ends at once, with an error.
    void get(const QUrl &url);
    // Ends the transfer early: as a success with what arrived when error is
    // empty, else as a failure.
    void stop(const QString &error = {});
    // Ends with an error from the event loop, as a refused request would.
    void fail(const QString &error);

    // A part of the body of a successful answer.
    virtual void received(const QByteArray &data) = 0;
    virtual void progress(qint64 received, qint64 total);
    // Runs once at the end; error empty when the body arrived whole.
    virtual void finished(const QString &error) = 0;

private:
    void readyRead();
    void replyFinished();
    void end(const QString &error);
    bool statusOk() const;

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_ended = false;
};

// Fetches the product page and lets OnCheck decide whether it names a newer
// version. Started with Resume; frees itself after OnDone ran.
class TCheckNewVersionThread : public HttpsGet
{
    Q_OBJECT
public:
    // At most this much of the page is read: the page comes from outside.
    static constexpr qint64 MaxPageSize = 1024 * 1024;

    explicit TCheckNewVersionThread(QObject *parent = nullptr);

    QUrl URL;
    QString Page;
    bool NewVersion = false;
    // Why the check failed; kept, never shown.
    QString ErrorText;
    std::function<void(TCheckNewVersionThread &sender, bool &newVersion)> OnCheck;
    std::function<void(TCheckNewVersionThread &sender)> OnDone;

    void Resume();

protected:
    void received(const QByteArray &data) override;
    void finished(const QString &error) override;

private:
    QByteArray m_page;
};

// Downloads URL into FileName, reporting progress. The file appears only
// when the whole archive arrived; an existing file stays as it was until
// then. Started with Resume; frees itself after OnDone ran.
class TDownloadThread : public HttpsGet
{
    Q_OBJECT
public:
    explicit TDownloadThread(QObject *parent = nullptr);

    QUrl URL;
    QString FileName;
    // Bytes received and expected; Max is 0 while the size is unknown.
    quint32 Position = 0;
    quint32 Max = 0;
    // Why the download failed; empty after success.
    QString ErrorText;
    std::function<void(TDownloadThread &sender)> OnProgress;
    std::function<void(TDownloadThread &sender)> OnDone;

    void Resume();

protected:
    void received(const QByteArray &data) override;
    void progress(qint64 received, qint64 total) override;
    void finished(const QString &error) override;

private:
    QString writeError() const;

    std::unique_ptr<WholeFile> m_file;
};
