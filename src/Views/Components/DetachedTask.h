#pragma once

#include <QCoro/QCoroTask>

#include <functional>

// Tasks the interface starts and nobody awaits (a load, a refresh, a delete, a search): their
// failure is logged, and onEnd runs when they end either way.
namespace DetachedTask {

void start(QCoro::Task<> task, const char* name, std::function<void()> onEnd = {});

// The same for a task that runs as long as the state it belongs to (the store watch); it is
// left out of running().
void startLongLived(QCoro::Task<> task, const char* name);

// How many of them still run; tests and the picture program wait for none before they end.
int running();

} // namespace DetachedTask
