#pragma once

#include <atomic>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

// Runs work on a thread of its own, so that a test can wait on a condition for it to end (or
// see that it does not): isFinished() turns true when the work is done, and what the work did
// is seen from then on, by the test and by a thread checker alike. The thread is joined when
// the run goes, so that the work never outlives what it uses.
template <typename Result> class BackgroundRun
{
public:
    template <typename Work>
    explicit BackgroundRun(Work work)
        : m_thread([this, work = std::move(work)]() mutable {
            try {
                m_result.emplace(work());
            } catch (...) {
                m_error = std::current_exception();
            }
            m_done.store(true, std::memory_order_release);
        })
    {
    }
    ~BackgroundRun()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    bool isFinished() const { return m_done.load(std::memory_order_acquire); }
    // Waits for the end; rethrows what the work threw.
    Result result()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_error)
            std::rethrow_exception(m_error);
        return *m_result;
    }

private:
    std::atomic<bool> m_done = false;
    std::optional<Result> m_result;
    std::exception_ptr m_error;
    std::thread m_thread; // last: it starts once the rest is made
};
