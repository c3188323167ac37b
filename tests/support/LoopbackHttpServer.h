#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// An HTTP/1.1 server of a test's own on 127.0.0.1 and a free port. It answers each request
// with the response set for its path (404 when none is set) and closes the connection, and it
// remembers every request, so that a test can count what a client sent.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        // Read the request and never answer it (a server that hangs).
        bool neverAnswer = false;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path; // with the query, as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path = QString()) const;

    void setResponse(const QByteArray& path, Response response);
    // A 302 to location.
    void setRedirect(const QByteArray& path, const QByteArray& location);

    QList<Request> requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    int requestCount(const QByteArray& path) const;

Q_SIGNALS:
    void requestReceived(const LoopbackHttpServer::Request& request);

private:
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QTcpServer* m_server;
    QHash<QByteArray, Response> m_responses;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
