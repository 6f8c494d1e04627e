#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace QuadrelTest {

// A tiny HTTP server on the loopback address standing in for the maker's web
// site: each path (as requested, query included) answers as set; any other
// path gets 404. host() is what SiteHost becomes.
class LoopbackServer
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool contentLength = true;   // false: the end of the body is the end of the connection
        QByteArray contentType = "application/octet-stream";
        // Stalled: the head and this many bytes of the body go out, then
        // nothing more, the connection held open.
        int stallAfter = -1;
    };

    LoopbackServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto *buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // A TLS handshake (its first record, type 22): the site
                    // speaks no https, and says so by closing.
                    if (buffer->startsWith('\x16')) {
                        buffer->clear();
                        m_requests.append(QByteArrayLiteral("(https)"));
                        socket->disconnectFromHost();
                        return;
                    }
                    const int end = int(buffer->indexOf("\r\n\r\n"));
                    if (end < 0)
                        return;
                    const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
                    buffer->clear();
                    respond(socket, words.value(1));
                });
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    void set(const QByteArray &path, const Answer &answer) { m_answers.insert(path, answer); }
    void set(const QByteArray &path, const QByteArray &body) { m_answers.insert(path, Answer {200, body}); }
    // The paths asked for, in order, as they came over the wire; "(https)"
    // for a connection that began a TLS handshake.
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    void respond(QTcpSocket *socket, const QByteArray &path)
    {
        m_requests.append(path);
        Answer answer = m_answers.value(path, Answer {404, "<html><body>404 Not Found</body></html>"});
        if (!m_answers.contains(path))
            answer.contentType = "text/html";
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
        head += "Content-Type: " + answer.contentType + "\r\n";
        if (answer.contentLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        if (answer.stallAfter >= 0) {
            socket->write(answer.body.left(answer.stallAfter));
            return;
        }
        socket->write(answer.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QList<QByteArray> m_requests;
};

// A site host on the loopback address where nothing listens: a connection
// to it is refused at once, as when there is no network to the site.
inline QString closedHost()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

} // namespace QuadrelTest
