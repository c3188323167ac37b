#pragma once

#include "Platform/Concurrency/SerialWorker.h"
#include "TaskRunner.h"

#include <QCoro/QCoroTask>
#include <QSemaphore>

#include <memory>

// Keeps a service's worker busy until released, so that the store work queued behind it waits.
class WorkerHold
{
public:
    explicit WorkerHold(SerialWorker& worker)
        : m_gates(std::make_shared<Gates>())
        , m_task(worker.run([gates = m_gates] {
            gates->started.release();
            gates->release.acquire();
            gates->ended.release();
        }))
    {
    }
    ~WorkerHold()
    {
        release();
        // The job ends on the worker; its awaiter may resume whenever.
        m_gates->ended.acquire();
    }

    WorkerHold(const WorkerHold&) = delete;
    WorkerHold& operator=(const WorkerHold&) = delete;

    // Whether the worker has come to the hold.
    bool waitStarted()
    {
        return TaskRunner::waitUntil([this] { return m_gates->started.available() > 0; });
    }
    void release()
    {
        if (!m_released)
            m_gates->release.release();
        m_released = true;
    }

private:
    struct Gates
    {
        QSemaphore started;
        QSemaphore release;
        QSemaphore ended;
    };
    std::shared_ptr<Gates> m_gates;
    QCoro::Task<> m_task;
    bool m_released = false;
};
