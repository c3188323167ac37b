/*
 * Fetches the release feed, holds it to limits on redirects, size and time, and compares its
 * newest release with the running build. m_reply is set while a request runs, and one request runs
 * at a time. A cancellation, a timeout or a broken limit is not reported where it happens: it is
 * recorded and the reply aborted, and the reply's finished signal leads to replyFinished(). There
 * the result is formed, with resultOf() judging completed transfers, and finish() logs, stores and
 * announces it.
 */
#include "Platform/Updates/UpdateChecker.h"

#include "BuildInfo.h"
#include "Extensions/Localized.h"
#include "Platform/Log/Logging.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr int kMaximumRedirects = 5;

bool isLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isLoopbackHTTP(const QUrl& url)
{
    return url.scheme() == u"http" && isLoopbackHost(url.host());
}

} // namespace

// The usability check reads the member because the parameter has been moved from by then;
// m_feedURL must therefore stay declared before m_feedUsable in the class.
UpdateChecker::UpdateChecker(QUrl feedURL, QString currentVersion, QObject* parent)
    : QObject(parent)
    , m_feedURL(std::move(feedURL))
    , m_currentVersion(std::move(currentVersion))
    , m_feedUsable(isUsableFeedURL(m_feedURL))
    , m_network(new QNetworkAccessManager(this))
{
    // An empty address is no cause for a warning, only one that is set but unusable.
    if (!m_feedURL.isEmpty() && !m_feedUsable)
        qCWarning(lcUpdates, "The update feed %s is not an https address; checks are off",
            qUtf8Printable(m_feedURL.toString()));
    // With this policy Qt announces each redirect and waits for redirectAllowed() before it
    // follows, which lets checkForUpdates() inspect the target.
    m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this,
        [this] { abortWith(Localized::text("update.error.timedOut")); });
}

UpdateChecker::~UpdateChecker()
{
    // abort() emits finished at once; without disconnecting first, replyFinished() would run and
    // emit signals from an object being destroyed.
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
    }
}

bool UpdateChecker::isUsableFeedURL(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == u"https" || isLoopbackHTTP(url);
}

bool UpdateChecker::isAllowedRedirect(const QUrl& url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // A loopback feed may move on loopback; nothing may move from https to plain http.
    return url.scheme() == u"https" || (isLoopbackHTTP(m_feedURL) && isLoopbackHTTP(url));
}

void UpdateChecker::startUpdater()
{
    if (m_started)
        return;
    m_started = true;
    if (canCheckForUpdates())
        Q_EMIT canCheckForUpdatesChanged();
}

void UpdateChecker::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
    QNetworkRequest request(m_feedURL);
    request.setMaximumRedirectsAllowed(kMaximumRedirects);
    request.setHeader(QNetworkRequest::UserAgentHeader,
        QStringLiteral("%1/%2").arg(
            QString::fromLatin1(BuildInfo::appName), QString::fromLatin1(BuildInfo::version)));
    request.setRawHeader("Accept", "application/rss+xml, application/xml;q=0.9, text/xml;q=0.8");
    // Bypasses any cache, so that a stored copy of the feed cannot hide a new release.
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    // Clears what the previous check left; an old abort reason would make abortWith() ignore new
    // problems and fail this check.
    m_received.clear();
    m_abortReason.reset();
    m_cancelled = false;
    m_reply = m_network->get(request);
    // The handlers capture this pointer because m_reply is cleared when the check ends.
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& target) {
        if (isAllowedRedirect(target))
            Q_EMIT reply->redirectAllowed();
        else
            abortWith(Localized::text("update.error.insecureRedirect"));
    });
    // Refuses an oversized feed before its body arrives. The server may omit the length, so the
    // received bytes are counted as well.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maximumFeedSize)
            abortWith(Localized::text("update.error.tooLarge"));
    });
    // Reads at most one byte past the limit, enough to detect the excess without storing more.
    // With a limit of 1000 and 990 bytes held, it takes up to 11, and 1001 triggers the abort.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        m_received += reply->read(m_maximumFeedSize + 1 - m_received.size());
        if (m_received.size() > m_maximumFeedSize)
            abortWith(Localized::text("update.error.tooLarge"));
    });
    connect(reply, &QNetworkReply::finished, this, &UpdateChecker::replyFinished);
    // One timer covers the whole transfer, redirects included; it is not restarted as data
    // arrives.
    m_timer.start(m_timeoutMs);

    qCInfo(lcUpdates, "Checking for updates at %s", qUtf8Printable(m_feedURL.toString()));
    Q_EMIT isCheckingChanged();
    Q_EMIT canCheckForUpdatesChanged();
    Q_EMIT checkStarted();
}

void UpdateChecker::cancel()
{
    if (!m_reply)
        return;
    // Must be set before abort(), which emits finished at once and so runs replyFinished() inside
    // this call.
    m_cancelled = true;
    m_reply->abort();
}

void UpdateChecker::abortWith(const QString& description)
{
    // The first reason is kept; problems noticed while the reply is already being aborted do not
    // replace it.
    if (!m_reply || m_abortReason)
        return;
    m_abortReason = description;
    m_reply->abort();
}

void UpdateChecker::replyFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_timer.stop();
    // Picks up data that no readyRead handler has taken yet. An aborted check needs none of it.
    if (reply->bytesAvailable() > 0 && !m_abortReason && !m_cancelled)
        m_received += reply->read(m_maximumFeedSize + 1 - m_received.size());

    UpdateCheckResult result;
    // Cancellation and abort reasons come first because an aborted reply also carries a network
    // error, which resultOf() would report in place of the real cause. The user's cancellation
    // outranks a recorded reason.
    if (m_cancelled) {
        result.outcome = UpdateCheckResult::Outcome::Cancelled;
    } else if (m_abortReason) {
        result.errorDescription = *m_abortReason;
    } else if (m_received.size() > m_maximumFeedSize) {
        result.errorDescription = Localized::text("update.error.tooLarge");
    } else {
        result = resultOf(*reply);
    }
    // Deletion is deferred because this runs inside the reply's own signal. m_reply is cleared
    // before finish() so that a listener starting another check does not have its new reply
    // overwritten here.
    reply->deleteLater();
    m_reply = nullptr;
    m_received.clear();
    finish(std::move(result));
}

UpdateCheckResult UpdateChecker::resultOf(QNetworkReply& reply) const
{
    UpdateCheckResult result;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt also reports an error for statuses such as 404, so the status is tested first to give the
    // more exact message. A failed connection has no status and falls through to the network
    // error.
    if (status.isValid() && status.toInt() != 200) {
        result.errorDescription = Localized::text("update.error.status %lld", { status.toInt() });
        return result;
    }
    if (reply.error() != QNetworkReply::NoError) {
        result.errorDescription
            = Localized::text("update.error.network %@", { reply.errorString() });
        return result;
    }
    const std::optional<QList<AppcastItem>> items = Appcast::parse(m_received);
    if (!items) {
        result.errorDescription = Localized::text("update.error.malformed");
        return result;
    }
    const std::optional<AppcastItem> newest = Appcast::newestItem(*items);
    if (!newest) {
        result.errorDescription = Localized::text("update.error.noReleases");
        return result;
    }
    // A running version that is not purely numeric counts as older than any release, and the short
    // circuit keeps it out of compareVersions(). Otherwise the release must be strictly greater:
    // "120" is offered to build "119" but not to "120".
    const bool isNewer = !Appcast::isValidVersion(m_currentVersion)
        || Appcast::compareVersions(newest->version, m_currentVersion) > 0;
    if (isNewer) {
        result.outcome = UpdateCheckResult::Outcome::UpdateAvailable;
        result.update = newest;
    } else {
        result.outcome = UpdateCheckResult::Outcome::UpToDate;
    }
    return result;
}

void UpdateChecker::finish(UpdateCheckResult result)
{
    switch (result.outcome) {
    // The update can be dereferenced here because resultOf() sets it together with this outcome.
    case UpdateCheckResult::Outcome::UpdateAvailable:
        qCInfo(lcUpdates, "Version %s (%s) is available",
            qUtf8Printable(result.update->displayVersion()),
            qUtf8Printable(result.update->version));
        break;
    case UpdateCheckResult::Outcome::UpToDate:
        qCInfo(lcUpdates, "Up to date at build %s", qUtf8Printable(m_currentVersion));
        break;
    case UpdateCheckResult::Outcome::Failed:
        qCWarning(lcUpdates, "Update check failed: %s", qUtf8Printable(result.errorDescription));
        break;
    case UpdateCheckResult::Outcome::Cancelled:
        qCInfo(lcUpdates, "Update check cancelled");
        break;
    }
    // Stored before the signals so that their listeners already find this result; checkFinished
    // passes the local copy, which a new check started by a listener cannot change.
    m_lastResult = result;
    Q_EMIT isCheckingChanged();
    Q_EMIT canCheckForUpdatesChanged();
    Q_EMIT checkFinished(result);
}
