#include "Services/FaviconService.h"

#include <QBuffer>
#include <QCache>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QImageReader>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <memory>

#ifndef MIRELO_FAVICON_SERVICE_URL
#define MIRELO_FAVICON_SERVICE_URL "https://icons.duckduckgo.com"
#endif

namespace {

using Result = std::optional<QImage>;
using Waiter = std::shared_ptr<QPromise<Result>>;

// Bodies are other people's data: a site icon is a few kilobytes, and nothing larger is read
// or decoded.
constexpr qint64 kMaxBodyBytes = 512 * 1024;
constexpr int kMaxImageSide = 1024;
// Kept at two device pixels per point of the 16-point icon, whatever the service sends.
constexpr int kKeptSide = 32;
constexpr qreal kIconPoints = 16.0;
// Raster formats only: a vector or animated format would hand a renderer other people's
// documents.
const QList<QByteArray>& allowedFormats()
{
    static const QList<QByteArray> formats { "ico", "png", "gif", "jpeg", "jpg", "bmp" };
    return formats;
}

void fulfil(const Waiter& waiter, const Result& result)
{
    waiter->addResult(result);
    waiter->finish();
}

Result decodeIcon(QByteArray body)
{
    if (body.isEmpty() || body.size() > kMaxBodyBytes)
        return std::nullopt;
    QBuffer buffer(&body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!allowedFormats().contains(reader.format().toLower()))
        return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxImageSide
        || size.height() > kMaxImageSide)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() > kKeptSide || image.height() > kKeptSide)
        image = image.scaled(kKeptSide, kKeptSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The icon's size is 16 by 16 points; the pixels stay as they are.
    image.setDevicePixelRatio(qMax(image.width(), image.height()) / kIconPoints);
    return image;
}

} // namespace

// The service's state, on the service's thread only: the cache, the downloads running per
// host and who waits for each.
class FaviconWorker : public QObject
{
    Q_OBJECT

public:
    FaviconWorker(QUrl baseURL, std::chrono::milliseconds timeout)
        : m_baseURL(std::move(baseURL))
        , m_timeout(timeout)
        , m_cache(FaviconService::cacheLimit)
    {
    }

    ~FaviconWorker() override
    {
        // Nobody is left waiting forever when the service goes away.
        for (const QList<Waiter>& waiters : std::as_const(m_inFlight)) {
            for (const Waiter& waiter : waiters)
                fulfil(waiter, std::nullopt);
        }
    }

    // From any thread: the request, taken in on the worker's thread.
    void post(const QString& key, const Waiter& waiter)
    {
        {
            QMutexLocker locker(&m_postedMutex);
            m_posted.append({ key, waiter });
        }
        // Queued by name rather than as a functor: the request crosses the threads through the
        // lock above, and the queued event is made and read inside Qt alone, so a thread
        // checker that cannot look into Qt still sees the hand-off.
        QMetaObject::invokeMethod(this, "takePosted", Qt::QueuedConnection);
    }

private:
    // Queued once per post(); takes the oldest request posted.
    Q_INVOKABLE void takePosted()
    {
        std::pair<QString, Waiter> posted;
        {
            QMutexLocker locker(&m_postedMutex);
            if (m_posted.isEmpty())
                return;
            posted = m_posted.takeFirst();
        }
        request(posted.first, posted.second);
    }

    void request(const QString& key, const Waiter& waiter)
    {
        if (const QImage* cached = m_cache.object(key)) {
            fulfil(waiter, *cached);
            return;
        }
        const auto running = m_inFlight.find(key);
        if (running != m_inFlight.end()) {
            running->append(waiter);
            return;
        }
        m_inFlight.insert(key, { waiter });
        download(key);
    }

    void download(const QString& key)
    {
        // A build without a favicon service asks nobody.
        if (!m_baseURL.isValid() || m_baseURL.host().isEmpty()) {
            finish(key, std::nullopt);
            return;
        }
        QUrl address = m_baseURL;
        QString path = address.path();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        address.setPath(path + QStringLiteral("/ip3/") + key + QStringLiteral(".ico"));
        if (!address.isValid()) {
            finish(key, std::nullopt);
            return;
        }
        if (!m_manager) {
            m_manager = new QNetworkAccessManager(this);
            // No disk cache is set: bodies stay in memory.
            m_manager->setCache(nullptr);
        }

        QNetworkRequest request(address);
        // A redirect may stay on the favicon service, never lead to another host.
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        request.setMaximumRedirectsAllowed(3);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(
            QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        QNetworkReply* reply = m_manager->get(request);

        // A deadline for the whole answer, so a server that hangs or trickles frees its
        // waiters; other hosts' downloads run beside it meanwhile.
        QTimer::singleShot(m_timeout, reply, [reply] { reply->abort(); });
        connect(
            reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
                if (received > kMaxBodyBytes || total > kMaxBodyBytes)
                    reply->abort();
            });
        connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
            reply->deleteLater();
            Result result;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() == QNetworkReply::NoError && status == 200)
                result = decodeIcon(reply->read(kMaxBodyBytes + 1));
            if (result)
                m_cache.insert(key, new QImage(*result));
            finish(key, result);
        });
    }

    void finish(const QString& key, const Result& result)
    {
        const QList<Waiter> waiters = m_inFlight.take(key);
        for (const Waiter& waiter : waiters)
            fulfil(waiter, result);
    }

    QUrl m_baseURL;
    std::chrono::milliseconds m_timeout;
    QNetworkAccessManager* m_manager = nullptr;
    QCache<QString, QImage> m_cache;
    QHash<QString, QList<Waiter>> m_inFlight;
    QMutex m_postedMutex;
    QList<std::pair<QString, Waiter>> m_posted;
};

namespace {
FaviconService* s_override = nullptr;
} // namespace

QUrl FaviconService::defaultBaseURL()
{
    return QUrl(QStringLiteral(MIRELO_FAVICON_SERVICE_URL));
}

FaviconService::FaviconService(const QUrl& baseURL, std::chrono::milliseconds timeout)
    : m_thread(new QThread)
    , m_worker(new FaviconWorker(baseURL, timeout))
{
    m_thread->setObjectName(QStringLiteral("FaviconService"));
    m_worker->moveToThread(m_thread);
}

FaviconService::~FaviconService()
{
    // The worker and its network manager belong to the thread: they go there.
    FaviconWorker* worker = m_worker;
    if (m_thread->isRunning()) {
        QMetaObject::invokeMethod(
            worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    } else {
        delete worker;
    }
    delete m_thread;
}

FaviconService& FaviconService::shared()
{
    // Lives as long as the process; its thread ends with it.
    static FaviconService* const application = new FaviconService;
    return s_override ? *s_override : *application;
}

void FaviconService::setShared(FaviconService* service)
{
    s_override = service;
}

QString FaviconService::hostKey(const QUrl& url)
{
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    // The host goes into the request's path: letters, digits, dots, hyphens and underscores
    // (and colons of an IPv6 address), nothing that could reach another path or a query.
    for (const QChar c : host) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.'
            || c == u'-' || c == u'_' || c == u':';
        if (!allowed)
            return {};
    }
    return host;
}

QCoro::Task<std::optional<QImage>> FaviconService::favicon(QUrl url)
{
    const QString key = hostKey(url);
    if (key.isEmpty())
        co_return std::nullopt;
    // The thread starts with the first question: a process that shows no link runs none.
    if (!m_thread->isRunning())
        m_thread->start();
    auto waiter = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = waiter->future();
    waiter->start();
    m_worker->post(key, waiter);
    // Every path of the worker, its end included, gives the promise a result.
    co_return co_await future;
}

#include "FaviconService.moc"
