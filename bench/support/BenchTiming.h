#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <algorithm>
#include <ctime>
#include <vector>

// What the benchmarks measure with: the calling thread's CPU time, a task run to its end on the
// event loop, and the median of a run of figures.
namespace BenchTiming {

// CPU time of the calling thread, in milliseconds: the main thread's share of a piece of work,
// whatever the other threads and the machine do meanwhile.
inline double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

namespace detail {
inline QCoro::Task<> drive(QCoro::Task<> task, bool* done, QEventLoop* loop)
{
    co_await std::move(task);
    *done = true;
    loop->quit();
}
} // namespace detail

// Spins the event loop until the task has ended.
inline void runToEnd(QCoro::Task<> task)
{
    bool done = false;
    QEventLoop loop;
    auto driver = detail::drive(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace BenchTiming
