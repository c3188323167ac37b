#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QUrl>

#include <chrono>
#include <optional>

class QThread;
class FaviconWorker;

// The site icons of web addresses' hosts, fetched from a public favicon service and kept in
// memory (200 icons). A serialised service: its state lives on a thread of its own, one download
// runs per host at a time, and every caller of a host that is downloading shares that download
// and its result. Failures give no image and are not remembered.
class FaviconService
{
public:
    // The favicon service's address, a build setting.
    static QUrl defaultBaseURL();
    static constexpr int cacheLimit = 200;
    static constexpr std::chrono::milliseconds defaultTimeout { 10000 };

    // Asks baseURL for "/ip3/<host>.ico"; a request that has not ended after timeout gives no
    // image. Tests point it at a server of their own.
    explicit FaviconService(
        const QUrl& baseURL = defaultBaseURL(), std::chrono::milliseconds timeout = defaultTimeout);
    ~FaviconService();

    FaviconService(const FaviconService&) = delete;
    FaviconService& operator=(const FaviconService&) = delete;

    static FaviconService& shared();
    // Replaces the shared service (nullptr restores the application's); the caller keeps
    // ownership.
    static void setShared(FaviconService* service);

    // The icon of the address's host, 16 by 16 in device-independent pixels, or none: no host,
    // a failed request, an answer other than 200, a body that is no image. Never fails. A caller
    // that stops waiting does not stop the download; its icon is cached all the same.
    QCoro::Task<std::optional<QImage>> favicon(QUrl url);

    // The cache and request key of an address: its host, lower-cased; empty when it has none
    // that can go into a request path.
    static QString hostKey(const QUrl& url);

private:
    QThread* m_thread;
    FaviconWorker* m_worker;
};
