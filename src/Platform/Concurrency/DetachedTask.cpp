/*
 * Wraps each unawaited task in a driver coroutine that owns it, logs what it throws and then runs
 * the end callback; the two entry points differ in counting and in having a callback.
 */
#include "Platform/Concurrency/DetachedTask.h"

#include "Platform/Log/LogText.h"
#include "Platform/Log/Logging.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <exception>

namespace {

int s_running = 0;

// Parameters are taken by value because the coroutine frame outlives the caller's arguments; the
// QPointer turns null if the context is destroyed meanwhile.
QCoro::Task<> drive(QCoro::Task<> task, QPointer<QObject> context, QByteArray name,
    std::function<void()> onEnd, bool counted)
{
    if (counted)
        ++s_running;
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qCWarning(lcAppState, "%s ended with an error: %s", name.constData(),
            LogText::printable(QString::fromUtf8(error.what())).constData());
    } catch (...) {
        qCWarning(lcAppState, "%s ended with an unknown error", name.constData());
    }
    // Lowered before onEnd, so a callback reading running() no longer counts this task.
    if (counted)
        --s_running;
    if (context && onEnd)
        onEnd();
}

} // namespace

namespace DetachedTask {

void start(QCoro::Task<> task, QObject* context, const char* name, std::function<void()> onEnd)
{
    // The driver's own task is dropped here: it runs on, and catches everything itself.
    drive(std::move(task), context, QByteArray(name), std::move(onEnd), true);
}

void startLongLived(QCoro::Task<> task, QObject* context, const char* name)
{
    drive(std::move(task), context, QByteArray(name), {}, false);
}

int running()
{
    return s_running;
}

} // namespace DetachedTask
