#pragma once

#include <QCoro/QCoroTask>
#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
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

    // Runs job on the worker; the awaiting coroutine resumes on its own thread, from its event
    // loop, so awaiters resume in the order their jobs ended. An exception thrown by the job is
    // rethrown to the awaiter as it was thrown.
    template <typename Job> QCoro::Task<std::invoke_result_t<Job>> run(Job job)
    {
        using Result = std::invoke_result_t<Job>;
        // The future goes into a local first: awaiting a temporary built around a capturing
        // lambda is where the coroutine miscompilations lie.
        QFuture<Result> future = QtConcurrent::run(&m_pool, std::move(job));
        co_await Finished<Result> { future };
        try {
            if constexpr (std::is_void_v<Result>) {
                future.waitForFinished();
                co_return;
            } else {
                co_return future.result();
            }
        } catch (const QUnhandledException& wrapped) {
            if (wrapped.exception())
                std::rethrow_exception(wrapped.exception());
            throw;
        }
    }

    QThreadPool* pool() { return &m_pool; }

private:
    // Always suspends and resumes through the event loop, even for a job that has already
    // ended: resuming at once would let a later caller overtake an earlier one whose
    // resumption is still queued.
    template <typename T> struct Finished
    {
        QFuture<T> future;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiter)
        {
            auto* watcher = new QFutureWatcher<T>();
            QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, awaiter] {
                watcher->deleteLater();
                awaiter.resume();
            });
            watcher->setFuture(future);
        }
        void await_resume() const noexcept { }
    };

    QThreadPool m_pool;
};
