/*
 * Serves set answers on the loopback address, either as plain HTTP or over TLS with a certificate
 * that openssl makes once per process. Each accepted connection gets a socket owned by the server
 * and an entry in m_pending, which gathers request bytes until the empty line that ends the head.
 * readRequest then takes the path, records it in requests and writes the answer set for that path,
 * or a 404, shaped by the Answer's flags. An entry leaves m_pending when its socket disconnects or
 * is reset, and openConnections counts the entries that remain.
 */
#include "support/localwebserver.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <optional>

namespace {

struct Credentials
{
    QSslCertificate certificate;
    QSslKey key;
};

// A self-signed certificate for 127.0.0.1 with its key, made once; the
// process trusts it from then on.
const std::optional<Credentials> &credentials()
{
    // A function-local static, so openssl runs at most once per process; a failure is kept too,
    // and every later HTTPS server sees nullopt.
    static const std::optional<Credentials> made = []() -> std::optional<Credentials> {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        const QString certificate = dir.filePath(QStringLiteral("certificate.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", key, "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1"});
        // A missing openssl, a 30-second timeout or a non-zero exit all give nullopt.
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            return std::nullopt;
        QFile keyFile(key);
        QFile certificateFile(certificate);
        if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
            return std::nullopt;
        Credentials result{QSslCertificate(certificateFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Ec)};
        if (result.certificate.isNull() || result.key.isNull())
            return std::nullopt;
        // Adding the certificate to the process default lets later sockets that use the defaults,
        // the program's own requests among them, accept it.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificate(result.certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        return result;
    }();
    return made;
}

} // namespace

LocalWebServer::LocalWebServer(Scheme scheme)
    : m_scheme(scheme)
{
    // Without credentials the server never listens, and host() is empty.
    if (scheme == Https && !credentials())
        return;
    listen(QHostAddress::LocalHost);
}

QString LocalWebServer::host() const
{
    return isListening() ? QStringLiteral("127.0.0.1:%1").arg(serverPort()) : QString();
}

void LocalWebServer::setAnswer(const QByteArray &path, const Answer &answer)
{
    m_answers.insert(path, answer);
}

void LocalWebServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_scheme == Https) {
        // Parented to the server, so the socket goes with the server if the client never
        // disconnects.
        auto *secure = new QSslSocket(this);
        secure->setSocketDescriptor(descriptor);
        secure->setLocalCertificate(credentials()->certificate);
        secure->setPrivateKey(credentials()->key);
        secure->startServerEncryption();
        socket = secure;
    } else {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
    }
    // connections counts every accepted connection, while m_pending holds only the ones still
    // open.
    ++connections;
    m_pending.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_pending.remove(socket);
        socket->deleteLater();
    });
}

int LocalWebServer::openConnections() const
{
    return int(m_pending.size());
}

void LocalWebServer::readRequest(QTcpSocket *socket)
{
    // A request can arrive in several pieces; they pile up here until the head is complete.
    QByteArray &received = m_pending[socket];
    received += socket->readAll();
    if (!received.contains("\r\n\r\n"))
        return;
    // The path is the second word of the request line: "GET /a HTTP/1.1" gives "/a", and a line
    // without a blank gives an empty path.
    const QByteArray path = received.left(received.indexOf("\r\n")).split(' ').value(1);
    // Cleared so that later bytes on this connection start a new request.
    received.clear();
    requests << path;
    Answer answer;
    answer.status = "404 Not Found";
    answer.body = "<html><body>Not found</body></html>";
    // An unknown path keeps the 404 built just above.
    answer = m_answers.value(path, answer);
    // A hanging answer writes nothing and leaves the connection open and counted.
    if (answer.hang)
        return;
    QByteArray head = "HTTP/1.1 " + answer.status + "\r\n";
    // Without Content-Length, the client learns where the body ends only when the connection
    // closes.
    if (answer.contentLength)
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const QByteArray &line : std::as_const(answer.headers))
        head += line + "\r\n";
    head += "Connection: close\r\n\r\n";
    // resetAfter 0 sends the head and no body; abort drops the connection at once, and the entry
    // is removed here instead of waiting for disconnected.
    if (answer.resetAfter >= 0) {
        socket->write(head + answer.body.left(answer.resetAfter));
        socket->flush();
        socket->abort();
        m_pending.remove(socket);
        socket->deleteLater();
        return;
    }
    socket->write(head + answer.body);
    // disconnectFromHost closes only after the written bytes go out, and the disconnected handler
    // then drops the entry.
    socket->disconnectFromHost();
}
