#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QObject;

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

// One worker thread that runs the jobs given to it one at a time, in the order they arrive.
// A serialised service owns one and awaits its jobs from the main thread.
//
// The hand-offs (a job to the worker, its result back) go through standard locks of this
// class's own rather than through Qt's thread pool and futures: ThreadSanitizer sees these,
// while the locks inside the Qt libraries are hidden from it, and every job would be reported
// as racing with its caller.
class SerialWorker
{
public:
    explicit SerialWorker(const QString& name);
    // Runs the jobs still queued, then ends the thread.
    ~SerialWorker();

    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Runs job on the worker; the awaiting coroutine resumes on its own thread, from its event
    // loop, so awaiters resume in the order their jobs ended. An exception thrown by the job is
    // rethrown to the awaiter as it was thrown.
    template <typename Job> QCoro::Task<std::invoke_result_t<Job>> run(Job job)
    {
        using Result = std::invoke_result_t<Job>;
        auto state = std::make_shared<JobState<Result>>();
        enqueue([job = std::move(job), state]() mutable {
            {
                // What the job holds goes here, on the worker, before the awaiter is told.
                Job ending = std::move(job);
                try {
                    if constexpr (std::is_void_v<Result>)
                        ending();
                    else
                        state->value.emplace(ending());
                } catch (...) {
                    state->error = std::current_exception();
                }
            }
            state->finish();
        });
        co_await Finished { state };
        std::lock_guard lock(state->mutex);
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<Result>)
            co_return std::move(*state->value);
    }

    // Waits until every job queued so far has run.
    void waitForDone();

private:
    // What a job and its awaiter share: the result, and who is to be woken when it is there.
    // Both sides touch it under its lock only.
    struct JobEnd
    {
        std::mutex mutex;
        std::exception_ptr error;
        bool done = false;
        // Resumes the awaiter from its own thread's event loop, then goes away.
        QObject* resumer = nullptr;

        // Worker side, once the job has ended.
        void finish();
        // Awaiting side: the awaiter is resumed once the job has ended.
        void wake(std::coroutine_handle<> awaiter);
    };
    template <typename T> struct JobState : JobEnd
    {
        std::optional<T> value;
    };

    // Always suspends and resumes through the event loop, even for a job that has already
    // ended: resuming at once would let a later caller overtake an earlier one whose
    // resumption is still queued.
    struct Finished
    {
        std::shared_ptr<JobEnd> state;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiter) { state->wake(awaiter); }
        void await_resume() const noexcept { }
    };

    void enqueue(std::function<void()> job);
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_running = false; // a job has left the queue and not ended
    bool m_stopping = false;
    std::thread m_thread;
};

template <> struct SerialWorker::JobState<void> : JobEnd
{
};
