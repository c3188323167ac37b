/*
 * Serves canned HTTP responses from the event loop of its thread. Bytes from a connection gather
 * in m_pending until the head is complete; readFrom() then parses and records the request, emits
 * requestReceived and passes it to answer(), which looks up the response by path. Responses should
 * be set before the client asks for them, as the lookup happens on arrival.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which port() reports afterwards. A failure shows
    // only through isListening().
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting sockets, so the queue is drained.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The buffer is keyed by the socket's address, which a later socket might reuse.
                // Deletion is deferred because the socket is still emitting its signal.
                m_pending.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LoopbackHttpServer::setResponse(const QByteArray& path, Response response)
{
    m_responses.insert(path, std::move(response));
}

void LoopbackHttpServer::setRedirect(const QByteArray& path, const QByteArray& location)
{
    setResponse(path, Response { 302, QByteArray(), { { "Location", location } }, false });
}

int LoopbackHttpServer::requestCount(const QByteArray& path) const
{
    // The path must match with its query: "/a?x=1" isn't counted under "/a".
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(),
        [&path](const Request& request) { return request.path == path; }));
}

void LoopbackHttpServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    // A head may arrive in pieces. Until its blank line is there, the bytes wait for the next
    // readyRead.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;

    // Only requests without a body are expected: the head is the whole request.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    Request request;
    // Splitting at "\n" leaves a "\r", which trimmed() removes. "GET /a?x=1 HTTP/1.1" gives the
    // method "GET" and the path "/a?x=1"; missing parts come out empty.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(
                lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Recorded before answering, so requests that get no answer are counted too.
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    answer(socket, request);
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    QByteArray path = request.path;
    // A response set for the path with its query wins. Otherwise the query is cut off, so "/a?x=1"
    // gets what is set for "/a".
    if (!m_responses.contains(path))
        path = path.left(path.indexOf('?'));
    const auto found = m_responses.constFind(path);
    const Response response
        = found != m_responses.cend() ? *found : Response { 404, "not found", {}, false };
    // The socket stays open, and the client has to give up by itself.
    if (response.neverAnswer)
        return;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    bool hasContentType = false;
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        hasContentType = hasContentType || name.compare("content-type", Qt::CaseInsensitive) == 0;
    }
    if (!hasContentType)
        head += "Content-Type: application/octet-stream\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + response.body);
    // Qt sends the bytes still waiting to be written before it closes the connection.
    socket->disconnectFromHost();
}
