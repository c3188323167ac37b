/*
 * One thread takes jobs from a queue under a mutex and runs each with the mutex released. A
 * finished job reaches its awaiter through a QObject living in the awaiter's thread, whose queued
 * slot resumes the coroutine. That thread therefore needs a running event loop.
 */
#include "Platform/Concurrency/SerialWorker.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace {

class Resumer : public QObject
{
    Q_OBJECT

public:
    explicit Resumer(std::coroutine_handle<> awaiter)
        : m_awaiter(awaiter)
    {
    }

public Q_SLOTS:
    void resume()
    {
        // Copied to the stack because the member is gone after the delete.
        const std::coroutine_handle<> awaiter = m_awaiter;
        delete this;
        awaiter.resume();
    }

private:
    std::coroutine_handle<> m_awaiter;
};

// Queued by name, so that the event that carries it is made and read inside Qt alone.
void post(QObject* resumer)
{
    QMetaObject::invokeMethod(resumer, "resume", Qt::QueuedConnection);
}

} // namespace

void SerialWorker::JobEnd::finish()
{
    std::lock_guard lock(mutex);
    done = true;
    // Still null when the job ends before wake() has run; wake() then finds done set and posts, so
    // exactly one side does.
    if (resumer)
        post(resumer);
}

void SerialWorker::JobEnd::wake(std::coroutine_handle<> awaiter)
{
    // Made here, so it lives in the awaiter's thread and resumes it there.
    auto* made = new Resumer(awaiter);
    std::lock_guard lock(mutex);
    resumer = made;
    if (done)
        post(resumer);
}

SerialWorker::SerialWorker(const QString& name)
{
    m_thread = std::thread([this, name] {
        QThread::currentThread()->setObjectName(name);
        loop();
    });
}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SerialWorker::enqueue(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // The loop and waitForDone() share this condition, so waking a single waiter could pick the
    // wrong one.
    m_changed.notify_all();
}

void SerialWorker::waitForDone()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_running; });
}

void SerialWorker::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
        if (m_jobs.empty())
            return; // stopping, and nothing is left
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        lock.unlock();
        job();
        // Destroys the job's captures unlocked and while m_running is still set, so waitForDone()
        // cannot return before they are gone.
        job = nullptr;
        lock.lock();
        m_running = false;
        m_changed.notify_all();
    }
}

#include "SerialWorker.moc"
