/*
 * Wraps a task in a coroutine that awaits it, logs what it throws and then calls onEnd, while a
 * shared counter tracks the counted ones.
 */
#include "Views/Components/DetachedTask.h"

#include "Platform/Log/Logging.h"

#include <exception>

namespace {

int s_running = 0;

// The task and onEnd are taken by value to live in the coroutine's frame. name is only a pointer,
// so its text must outlive the task.
QCoro::Task<> drive(
    QCoro::Task<> task, const char* name, std::function<void()> onEnd, bool counted = true)
{
    if (counted)
        ++s_running;
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qCWarning(lcAppState, "%s ended with an error: %s", name, error.what());
    } catch (...) {
        qCWarning(lcAppState, "%s ended with an unknown error", name);
    }
    // Counted down first, so onEnd sees running() without this task.
    if (counted)
        --s_running;
    if (onEnd)
        onEnd();
}

} // namespace

namespace DetachedTask {

void start(QCoro::Task<> task, const char* name, std::function<void()> onEnd)
{
    drive(std::move(task), name, std::move(onEnd));
}

void startLongLived(QCoro::Task<> task, const char* name)
{
    drive(std::move(task), name, {}, false);
}

int running()
{
    return s_running;
}

} // namespace DetachedTask
