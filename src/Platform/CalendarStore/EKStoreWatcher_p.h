#pragma once

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class EKStoreRoot;
class QFileSystemWatcher;
class QSocketNotifier;

// Watches the store's folders on the main thread and turns bursts of changes into one check.
//
// The folders are watched through inotify, for files created, removed, renamed or moved in,
// and for files written in place (closed after a write): a folder watch of QFileSystemWatcher
// does not see those. A folder that inotify does not take (no more watches allowed) is left to
// QFileSystemWatcher, which sees the rest.
class EKStoreWatcher : public QObject
{
    Q_OBJECT

public:
    explicit EKStoreWatcher(std::weak_ptr<EKStoreRoot> root);
    ~EKStoreWatcher() override;

    // Main thread only.
    void setDirectories(const QStringList& directories);
    // From any thread: the folders to watch, taken in on the watcher's thread.
    void post(const QStringList& directories);

    // Main thread, for tests that wait for the watcher to settle: no folder list on its way
    // and no check scheduled, so every change it has been told of is taken in.
    bool isIdle() const;
    // How many checks of changed folders it has made.
    int checkCount() const { return m_checks; }

private:
    // Queued once per post(); takes the oldest list posted.
    Q_INVOKABLE void takePosted();
    void start();
    // Watches the folder; false when it cannot be watched now (it is gone).
    bool watch(const QString& directory);
    void unwatch(const QString& directory);
    // Watches again the folders whose watch went with them: a folder made anew in the place of
    // one removed keeps its path, so the listing does not name it again.
    void rewatchLost();
    void readEvents();
    void directoryChanged(const QString& path);
    void schedule();
    void check();

    std::weak_ptr<EKStoreRoot> m_root;
    int m_inotify = -1;
    QSocketNotifier* m_notifier = nullptr;
    QFileSystemWatcher* m_fallback = nullptr;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_burst;
    // The folders wanted, and of those the ones watched by inotify (a folder by its path, a
    // watch by its descriptor; two paths may lead to one folder and so to one watch).
    QSet<QString> m_watched;
    QHash<QString, int> m_watchOf;
    QHash<int, QStringList> m_pathsOf;
    QSet<QString> m_lost;
    QAtomicInt m_posted;
    QMutex m_postedMutex;
    QList<QStringList> m_postedLists;
    int m_checks = 0;
};
