#pragma once

#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include <QCoreApplication>
#include <QString>
#include <QTest>

// Waits until the watcher of the store at root has taken in every change it was told of, and
// has made at least minChecks checks of changed folders: changes already made are delivered
// first, then the wait lasts while a folder list is on its way or a check is scheduled.
inline bool settle(const QString& root, int minChecks = 0)
{
    EKStoreWatcher* watcher = EKStoreRoot::forPath(root)->watcher();
    if (!watcher)
        return false;
    QCoreApplication::processEvents();
    return QTest::qWaitFor(
        [&] { return watcher->checkCount() >= minChecks && watcher->isIdle(); }, 5000);
}

// The checks of changed folders that the watcher of the store at root has made.
inline int checkCount(const QString& root)
{
    return EKStoreRoot::forPath(root)->watcher()->checkCount();
}
