#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class AppState;
class FixedClock;
class UserDefaults;

// What a scene works with: a real AppState over a fresh copy of the fixed store, loaded, with
// the clock pinned at SnapshotContext::now() and the language and palette already applied.
struct SnapshotContext
{
    AppState& appState;
    UserDefaults& defaults;
    FixedClock& clock;
    QString storeRoot;
    QString language; // "en" or "it"
    bool isDark = false;

    // Wednesday 12 March 2025, 09:41 in Rome.
    static QDateTime now();

    // Spins the event loop until condition() holds (or a few seconds pass); false on time-out.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) const;
    // Lets queued work run for a moment: posted events, single-shot timers, finished loads.
    void settle(int milliseconds = 30) const;
};

// One picture: a name (the file is NAME-LANGUAGE-PALETTE.png) and a function that builds the
// widget, shows it and brings it into the state to be pictured.
struct Scene
{
    QString name;
    std::function<std::unique_ptr<QWidget>(SnapshotContext&)> build;
};

// A table of scenes, registered by being defined at file scope in a file of tests/snapshot/:
//
//     static const SceneTable editorScenes {
//         { u"editor-new"_s, [](SnapshotContext& context) { ... return widget; } },
//     };
class SceneTable
{
public:
    SceneTable(std::initializer_list<Scene> scenes);
};

const std::vector<Scene>& registeredScenes();
