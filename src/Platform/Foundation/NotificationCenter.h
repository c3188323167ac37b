#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The process's notification centre: named notifications without payload, posted from any
// thread and delivered to each observer on the main thread, in the order they were posted.
class NotificationCenter : public QObject
{
    Q_OBJECT

public:
    using Token = quint64;

    static NotificationCenter& defaultCenter();

    // Registers callback for the notification name; it runs on the main thread for every post
    // until removeObserver(). A context that is destroyed removes the observer too; without a
    // context the observer stays until it is removed.
    Token addObserver(const QString& name, QObject* context, std::function<void()> callback);
    void removeObserver(Token token);
    int observerCount(const QString& name) const;

    // Thread-safe. Observers are called later, from the main thread's event loop.
    void post(const QString& name);
    // Posts not delivered yet. Thread-safe.
    int pendingCount() const;

private:
    explicit NotificationCenter(QObject* parent = nullptr);
    // Queued once per post; delivers the oldest name posted.
    Q_INVOKABLE void deliverPosted();
    void deliver(const QString& name);

    struct Observer
    {
        QString name;
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> callback;
    };

    mutable QMutex m_mutex;
    QHash<Token, Observer> m_observers;
    Token m_nextToken = 1;
    mutable QMutex m_postedMutex;
    QList<QString> m_posted;
};
