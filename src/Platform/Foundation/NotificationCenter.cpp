#include "Platform/Foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = [] {
        auto* instance = new NotificationCenter;
        if (QCoreApplication::instance())
            instance->moveToThread(QCoreApplication::instance()->thread());
        return instance;
    }();
    return *center;
}

NotificationCenter::NotificationCenter(QObject* parent)
    : QObject(parent)
{
}

NotificationCenter::Token NotificationCenter::addObserver(
    const QString& name, QObject* context, std::function<void()> callback)
{
    QMutexLocker locker(&m_mutex);
    const Token token = m_nextToken++;
    m_observers.insert(token, Observer { name, context, context != nullptr, std::move(callback) });
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    QMutexLocker locker(&m_mutex);
    m_observers.remove(token);
}

int NotificationCenter::observerCount(const QString& name) const
{
    QMutexLocker locker(&m_mutex);
    return int(std::count_if(m_observers.cbegin(), m_observers.cend(),
        [&](const Observer& observer) { return observer.name == name; }));
}

void NotificationCenter::post(const QString& name)
{
    {
        QMutexLocker locker(&m_postedMutex);
        m_posted.append(name);
    }
    // Queued by name rather than as a functor: what crosses the threads goes through the lock
    // above, and the queued event is made and read inside Qt alone, so a thread checker that
    // cannot look into Qt still sees every hand-off.
    QMetaObject::invokeMethod(this, "deliverPosted", Qt::QueuedConnection);
}

int NotificationCenter::pendingCount() const
{
    QMutexLocker locker(&m_postedMutex);
    return int(m_posted.size());
}

void NotificationCenter::deliverPosted()
{
    QString name;
    {
        QMutexLocker locker(&m_postedMutex);
        if (m_posted.isEmpty())
            return;
        name = m_posted.takeFirst();
    }
    deliver(name);
}

void NotificationCenter::deliver(const QString& name)
{
    QList<Token> tokens;
    {
        QMutexLocker locker(&m_mutex);
        for (auto it = m_observers.cbegin(); it != m_observers.cend(); ++it) {
            if (it->name == name)
                tokens << it.key();
        }
    }
    // Observers in the order they registered.
    std::sort(tokens.begin(), tokens.end());
    for (Token token : std::as_const(tokens)) {
        std::function<void()> callback;
        {
            QMutexLocker locker(&m_mutex);
            const auto it = m_observers.constFind(token);
            if (it == m_observers.cend())
                continue;
            if (it->hasContext && !it->context) {
                m_observers.remove(token);
                continue;
            }
            callback = it->callback;
        }
        callback();
    }
}

// Compiled here rather than with the other classes of the library: a program that uses only
// the calendar store links only what it needs.
#include "moc_NotificationCenter.cpp"
