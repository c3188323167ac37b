#pragma once

#include "App/AppState.h"
#include "FixedClock.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "RecordingNotificationCenter.h"
#include "TaskRunner.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

// An AppState over a store in a temporary folder, its own defaults file, a recording
// notification centre and a fixed clock.
struct AppStateHarness
{
    explicit AppStateHarness(const QDateTime& now)
        : clock(now)
        , defaults(folder.path() + QStringLiteral("/defaults.json"))
        , state(std::make_unique<AppState>(defaults, storeRoot(), &center))
    {
    }

    // The state goes only once the work started on it has ended: a refresh still suspended
    // would resume on a state that is gone.
    ~AppStateHarness()
    {
        if (!waitUntilQuiet())
            qWarning("the state still has work running as it goes");
    }

    QString storeRoot() const { return folder.path() + QStringLiteral("/calendars"); }

    // Waits until no detached task runs, every store notification is delivered and the store
    // watch has no change in hand.
    bool waitUntilQuiet(int timeoutMs = 10000)
    {
        return TaskRunner::waitUntil(
            [this] {
                return DetachedTask::running() == 0
                    && NotificationCenter::defaultCenter().pendingCount() == 0
                    && !state->hasPendingStoreChanges();
            },
            timeoutMs);
    }

    QTemporaryDir folder;
    FixedClock clock;
    UserDefaults defaults;
    RecordingNotificationCenter center;
    std::unique_ptr<AppState> state;
};
