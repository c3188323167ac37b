#pragma once

#include "Platform/Updates/Appcast.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// How one check ended.
struct UpdateCheckResult
{
    enum class Outcome {
        UpdateAvailable, // update holds the newest release
        UpToDate, // no release is newer than the running build
        Failed, // errorDescription says why, in the user's language
        Cancelled,
    };

    Outcome outcome = Outcome::Failed;
    std::optional<AppcastItem> update;
    QString errorDescription;
};

// The program's software update: it reads the release feed when the user asks, and tells
// whether a newer release than the running build is out, with its notes and its download
// page. It never downloads, installs or runs anything.
//
// The feed is outside input: the address must be https (plain http only on loopback, for
// tests), redirects may not leave https, the answer is bounded in size and in time, and only
// https links from it are kept.
class UpdateChecker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)

public:
    static constexpr int defaultTimeoutMs = 20000;
    static constexpr qint64 defaultMaximumFeedSize = 1024 * 1024;

    // Reads feedURL and compares its versions with currentVersion (the running build's
    // number). An empty or unusable address makes a checker that can never check.
    UpdateChecker(QUrl feedURL, QString currentVersion, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // https with a host, or http to a loopback address.
    static bool isUsableFeedURL(const QUrl& url);

    QUrl feedURL() const { return m_feedURL; }
    QString currentVersion() const { return m_currentVersion; }

    // The longest a check may take, from the request to the last byte.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int timeout() const { return m_timeoutMs; }
    void setMaximumFeedSize(qint64 bytes) { m_maximumFeedSize = bytes; }
    qint64 maximumFeedSize() const { return m_maximumFeedSize; }

    // Makes checks possible when the feed address is usable. Nothing is checked on a
    // schedule: only the user starts a check.
    void startUpdater();

    // Started, with a usable feed, and no check running.
    bool canCheckForUpdates() const { return m_started && m_feedUsable && !m_reply; }
    bool isChecking() const { return m_reply != nullptr; }

    // A check that the user asked for: checkStarted() now, checkFinished() when it ends.
    // Does nothing while canCheckForUpdates() is false.
    void checkForUpdates();
    // Ends the running check with the outcome Cancelled.
    void cancel();

    // How the last check ended; none before the first.
    std::optional<UpdateCheckResult> lastResult() const { return m_lastResult; }

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void isCheckingChanged();
    void checkStarted();
    void checkFinished(const UpdateCheckResult& result);

private:
    bool isAllowedRedirect(const QUrl& url) const;
    // Ends the running check with this error once the reply has finished.
    void abortWith(const QString& description);
    void replyFinished();
    UpdateCheckResult resultOf(QNetworkReply& reply) const;
    void finish(UpdateCheckResult result);

    QUrl m_feedURL;
    QString m_currentVersion;
    bool m_feedUsable = false;
    bool m_started = false;
    int m_timeoutMs = defaultTimeoutMs;
    qint64 m_maximumFeedSize = defaultMaximumFeedSize;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_received;
    QTimer m_timer;
    std::optional<QString> m_abortReason;
    bool m_cancelled = false;
    std::optional<UpdateCheckResult> m_lastResult;
};
