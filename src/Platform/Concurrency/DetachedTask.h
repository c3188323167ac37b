#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QObject;

// Tasks that nobody awaits: the state's and the interface's loads, refreshes, deletes,
// searches, the opening of the editor and the store watch. A discarded task would swallow its
// exception; these log it, in the "AppState" category, as "<name> ended with an error: ...".
// Each is tied to a context object: onEnd runs once the task has ended, failed or not, and only
// while the context still exists, so it may touch the context freely. The task itself must not
// touch an object that can go away while it is suspended (guard it with a QPointer).
namespace DetachedTask {

void start(
    QCoro::Task<> task, QObject* context, const char* name, std::function<void()> onEnd = {});

// The same for a task that runs as long as the state it belongs to (the store watch); it is
// left out of running().
void startLongLived(QCoro::Task<> task, QObject* context, const char* name);

// How many tasks started with start() still run; tests and the picture program wait for none
// before they end. Main thread only.
int running();

} // namespace DetachedTask
