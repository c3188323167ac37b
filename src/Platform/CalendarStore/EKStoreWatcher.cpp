#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Log/Logging.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

constexpr int kBurstWindowMs = 200;
constexpr int kBurstMaxMs = 1000;

} // namespace

EKStoreWatcher::EKStoreWatcher(std::weak_ptr<EKStoreRoot> root)
    : m_root(std::move(root))
{
}

void EKStoreWatcher::setDirectories(const QStringList& directories)
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &EKStoreWatcher::directoryChanged);
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &EKStoreWatcher::check);
    }
    const QSet<QString> wanted(directories.cbegin(), directories.cend());
    QStringList added;
    for (const QString& directory : wanted) {
        if (!m_watched.contains(directory))
            added << directory;
    }
    QStringList removed;
    for (const QString& directory : std::as_const(m_watched)) {
        if (!wanted.contains(directory))
            removed << directory;
    }
    if (!removed.isEmpty())
        m_watcher->removePaths(removed);
    if (!added.isEmpty())
        m_watcher->addPaths(added);
    m_watched = wanted;
    // A folder may have changed between its listing and its watch: look again.
    if (auto root = m_root.lock()) {
        for (const QString& directory : std::as_const(added))
            root->markDirty(directory);
    }
    if (!added.isEmpty())
        schedule();
}

void EKStoreWatcher::post(const QStringList& directories)
{
    {
        QMutexLocker locker(&m_postedMutex);
        m_postedLists.append(directories);
    }
    m_posted.ref();
    // Queued by name rather than as a functor: the list crosses the threads through the lock
    // above, and the queued event is made and read inside Qt alone, so a thread checker that
    // cannot look into Qt still sees the hand-off. A watcher that goes takes the call with it.
    QMetaObject::invokeMethod(this, "takePosted", Qt::QueuedConnection);
}

void EKStoreWatcher::takePosted()
{
    QStringList directories;
    {
        QMutexLocker locker(&m_postedMutex);
        if (m_postedLists.isEmpty())
            return;
        directories = m_postedLists.takeFirst();
    }
    setDirectories(directories);
    m_posted.deref();
}

bool EKStoreWatcher::isIdle() const
{
    return m_posted.loadAcquire() == 0 && !(m_timer && m_timer->isActive());
}

void EKStoreWatcher::directoryChanged(const QString& path)
{
    if (auto root = m_root.lock())
        root->markDirty(path);
    schedule();
}

void EKStoreWatcher::schedule()
{
    if (!m_timer->isActive())
        m_burst.start();
    // The window restarts with each change, but a burst never waits longer than the maximum.
    const qint64 left = kBurstMaxMs - m_burst.elapsed();
    m_timer->start(int(std::clamp<qint64>(left, 0, kBurstWindowMs)));
}

void EKStoreWatcher::check()
{
    auto root = m_root.lock();
    if (!root)
        return;
    bool changed = false;
    if (!root->checkDirty(&changed)) {
        m_timer->start(50);
        return;
    }
    ++m_checks;
    if (changed) {
        qCDebug(lcCalendarStore, "Store changed by another program");
        NotificationCenter::defaultCenter().post(EKEventStoreChangedNotification);
    }
}
