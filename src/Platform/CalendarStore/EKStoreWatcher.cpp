#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Log/Logging.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QMutexLocker>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr int kBurstWindowMs = 200;
constexpr int kBurstMaxMs = 1000;

// Entries made, removed, renamed, moved in or out, changed in their attributes (a touch, a
// change of mode), and files closed after a write: another program's edit in place. The
// folder's own removal or move ends its watch.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
    | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Events about one entry of the folder, which carry its name: the folder's listing can look at
// that entry alone.
constexpr uint32_t kEntryEvents
    = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB;
constexpr uint32_t kFolderItselfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

} // namespace

EKStoreWatcher::EKStoreWatcher(std::weak_ptr<EKStoreRoot> root)
    : m_root(std::move(root))
{
}

EKStoreWatcher::~EKStoreWatcher()
{
    // The notifier goes before the descriptor it watches.
    delete m_notifier;
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void EKStoreWatcher::start()
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &EKStoreWatcher::check);

    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0) {
        qCWarning(lcCalendarStore, "Cannot watch the store with inotify: %s", std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EKStoreWatcher::readEvents);
}

void EKStoreWatcher::setDirectories(const QStringList& directories)
{
    if (!m_timer)
        start();
    const QSet<QString> wanted(directories.cbegin(), directories.cend());
    for (const QString& directory : std::as_const(m_watched)) {
        if (!wanted.contains(directory))
            unwatch(directory);
    }
    QStringList added;
    for (const QString& directory : wanted) {
        if (m_watched.contains(directory))
            continue;
        added << directory;
        if (!watch(directory))
            m_lost.insert(directory);
    }
    m_watched = wanted;
    // A folder may have changed between its listing and its watch: look again.
    if (auto root = m_root.lock()) {
        for (const QString& directory : std::as_const(added))
            root->markDirty(directory);
    }
    if (!added.isEmpty())
        schedule();
}

bool EKStoreWatcher::watch(const QString& directory)
{
    if (m_inotify >= 0) {
        const int descriptor = ::inotify_add_watch(
            m_inotify, QFile::encodeName(directory).constData(), kFolderEvents);
        if (descriptor >= 0) {
            m_watchOf.insert(directory, descriptor);
            QStringList& paths = m_pathsOf[descriptor];
            if (!paths.contains(directory))
                paths << directory;
            return true;
        }
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        qCWarning(
            lcCalendarStore, "Cannot watch a store folder with inotify: %s", std::strerror(errno));
    }
    // Without inotify the folder is still watched, edits in place aside.
    if (!m_fallback) {
        m_fallback = new QFileSystemWatcher(this);
        connect(m_fallback, &QFileSystemWatcher::directoryChanged, this,
            &EKStoreWatcher::directoryChanged);
    }
    return m_fallback->addPath(directory) || m_fallback->directories().contains(directory);
}

void EKStoreWatcher::unwatch(const QString& directory)
{
    m_lost.remove(directory);
    const auto found = m_watchOf.constFind(directory);
    if (found == m_watchOf.cend()) {
        if (m_fallback)
            m_fallback->removePath(directory);
        return;
    }
    const int descriptor = *found;
    m_watchOf.erase(found);
    QStringList& paths = m_pathsOf[descriptor];
    paths.removeAll(directory);
    if (paths.isEmpty()) {
        m_pathsOf.remove(descriptor);
        ::inotify_rm_watch(m_inotify, descriptor);
    }
}

void EKStoreWatcher::rewatchLost()
{
    if (m_lost.isEmpty())
        return;
    auto root = m_root.lock();
    bool found = false;
    for (auto it = m_lost.begin(); it != m_lost.end();) {
        if (watch(*it)) {
            if (root)
                root->markDirty(*it);
            found = true;
            it = m_lost.erase(it);
        } else {
            ++it;
        }
    }
    if (found)
        schedule();
}

void EKStoreWatcher::readEvents()
{
    // The kernel hands out whole events only, each at most a header and a name.
    alignas(inotify_event) char buffer[64 * 1024];
    // Folders changed as a whole, and the named entries of the others.
    QSet<QString> changed;
    QHash<QString, QSet<QString>> entries;
    bool overflowed = false;
    for (;;) {
        const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            const QStringList paths = m_pathsOf.value(event->wd);
            if (event->len > 0 && (event->mask & kEntryEvents)
                && !(event->mask & kFolderItselfEvents)) {
                const QString name = QFile::decodeName(
                    QByteArray(event->name, qsizetype(::strnlen(event->name, event->len))));
                for (const QString& path : paths) {
                    if (!name.isEmpty())
                        entries[path].insert(name);
                    else
                        changed.insert(path);
                }
            } else {
                for (const QString& path : paths)
                    changed.insert(path);
            }
            if (event->mask & IN_IGNORED) {
                // The folder went, and its watch with it.
                m_pathsOf.remove(event->wd);
                for (const QString& path : paths) {
                    m_watchOf.remove(path);
                    if (m_watched.contains(path))
                        m_lost.insert(path);
                }
            }
        }
    }
    // Events were dropped: any folder may have changed.
    if (overflowed)
        changed = m_watched;
    if (changed.isEmpty() && entries.isEmpty())
        return;
    if (auto root = m_root.lock()) {
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (!changed.contains(it.key()))
                root->markEntriesDirty(it.key(), it.value());
        }
        for (const QString& path : std::as_const(changed))
            root->markDirty(path);
    }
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
    rewatchLost();
}

// Compiled here rather than with the other classes of the library: a program that uses only
// the calendar store links only what it needs.
#include "moc_EKStoreWatcher_p.cpp"
