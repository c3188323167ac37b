#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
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

private:
    void directoryChanged(const QString& path);
    void schedule();
    void check();

    std::weak_ptr<EKStoreRoot> m_root;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_burst;
    QSet<QString> m_watched;
};
