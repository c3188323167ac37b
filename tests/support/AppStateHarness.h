#pragma once

#include "App/AppState.h"
#include "FixedClock.h"
#include "Platform/Defaults/UserDefaults.h"
#include "RecordingNotificationCenter.h"

#include <QTemporaryDir>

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

    QString storeRoot() const { return folder.path() + QStringLiteral("/calendars"); }

    QTemporaryDir folder;
    FixedClock clock;
    UserDefaults defaults;
    RecordingNotificationCenter center;
    std::unique_ptr<AppState> state;
};
