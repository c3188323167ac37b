#pragma once

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class EKStoreRoot;

// Watches the store's folders on the main thread and turns bursts of changes into one check.
class EKStoreWatcher : public QObject
{
    Q_OBJECT

public:
    explicit EKStoreWatcher(std::weak_ptr<EKStoreRoot> root);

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
    void directoryChanged(const QString& path);
    void schedule();
    void check();

    std::weak_ptr<EKStoreRoot> m_root;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_burst;
    QSet<QString> m_watched;
    QAtomicInt m_posted;
    QMutex m_postedMutex;
    QList<QStringList> m_postedLists;
    int m_checks = 0;
};
