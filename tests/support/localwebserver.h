#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTemporaryDir>

class QTcpSocket;

// A web server on 127.0.0.1 for tests, answering GET requests from a table
// of paths (any other path gets 404). Over HTTPS its certificate is made
// for this run by openssl and trusted by the process's default TLS settings,
// so the program's own requests accept it; or plain HTTP.
class LocalWebServer : public QTcpServer
{
    Q_OBJECT
public:
    enum Scheme { Https, Http };

    struct Answer
    {
        QByteArray status = "200 OK";
        QByteArray body;
        QList<QByteArray> headers;   // further header lines, "Location: ..."
        bool contentLength = true;   // without it the body ends with the connection
        qint64 resetAfter = -1;      // the connection breaks after this many body bytes
        bool hang = false;           // the request is never answered
    };

    explicit LocalWebServer(Scheme scheme = Https);

    // "127.0.0.1:port"; empty when the server could not start.
    QString host() const;
    void setAnswer(const QByteArray &path, const Answer &answer);

    // The paths asked for, in order; the connections made and those not yet closed.
    QList<QByteArray> requests;
    int connections = 0;
    int openConnections() const;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readRequest(QTcpSocket *socket);

    Scheme m_scheme;
    QMap<QByteArray, Answer> m_answers;
    // what arrived of the request on each open connection
    QMap<QTcpSocket *, QByteArray> m_pending;
};
