#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs a task to its end inside a test, spinning the event loop; its exception is rethrown.
// A task that has not ended after timeoutMs aborts the test program: it would otherwise hang.
namespace TaskRunner {

namespace detail {

template<typename T>
struct State
{
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

template<typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<State<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            state->value = co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

template<typename T>
T run(QCoro::Task<T>&& task, int timeoutMs = 20000)
{
    auto state = std::make_shared<detail::State<T>>();
    auto driver = detail::drive<T>(std::move(task), state);
    if (!state->done) {
        QEventLoop loop;
        state->loop = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        state->loop = nullptr;
    }
    if (!state->done)
        qFatal("a task did not finish within %d ms", timeoutMs);
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// Spins the event loop until condition() holds or timeoutMs pass; returns condition().
template<typename Condition>
bool waitUntil(Condition condition, int timeoutMs = 5000)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (condition())
        return true;
    poll.start();
    loop.exec();
    return condition();
}

} // namespace TaskRunner
