#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QException>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <type_traits>

// One worker thread that runs the jobs given to it one at a time, in the order they arrive.
// A serialised service owns one and awaits its jobs from the main thread.
class SerialWorker
{
public:
    explicit SerialWorker(const QString& name)
    {
        m_pool.setObjectName(name);
        m_pool.setMaxThreadCount(1);
        // Keep the one thread alive; otherwise it is torn down after 30 s of idleness and
        // anything thread-bound that a job left behind goes with it.
        m_pool.setExpiryTimeout(-1);
    }

    ~SerialWorker() { m_pool.waitForDone(); }

    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Runs job on the worker; the awaiting coroutine resumes on its own thread. An exception
    // thrown by the job is rethrown to the awaiter as it was thrown.
    template<typename Job>
    QCoro::Task<std::invoke_result_t<Job>> run(Job job)
    {
        using Result = std::invoke_result_t<Job>;
        // The future goes into a local first: awaiting a temporary built around a capturing
        // lambda is where the coroutine miscompilations lie.
        QFuture<Result> future = QtConcurrent::run(&m_pool, std::move(job));
        try {
            if constexpr (std::is_void_v<Result>) {
                co_await future;
                co_return;
            } else {
                co_return co_await future;
            }
        } catch (const QUnhandledException& wrapped) {
            if (wrapped.exception())
                std::rethrow_exception(wrapped.exception());
            throw;
        }
    }

    QThreadPool* pool() { return &m_pool; }

private:
    QThreadPool m_pool;
};
