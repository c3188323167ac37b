#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <coroutine>
#include <functional>

// An unbounded stream of signals without payload, for one consumer on the thread the stream
// lives in: every yield() is one element, none is dropped or merged. Ending the stream
// (finish() or destruction) runs the termination handler once.
class SignalStream : public QObject
{
    Q_OBJECT

public:
    explicit SignalStream(std::function<void()> onTermination = {}, QObject* parent = nullptr);
    ~SignalStream() override;

    void yield();
    // Ends the stream: elements already yielded are still handed out, later ones are ignored.
    void finish();
    bool isFinished() const { return m_finished; }
    qsizetype pendingCount() const { return m_pending; }

    // Waits for the next element; false once the stream has ended and nothing is pending.
    // The waiting consumer resumes from the event loop, never from inside yield() or finish().
    QCoro::Task<bool> next();

Q_SIGNALS:
    // After every yield() and after finish().
    void changed();

private:
    struct Wait
    {
        SignalStream* stream;
        bool await_ready() const noexcept { return stream->m_pending > 0 || stream->m_finished; }
        void await_suspend(std::coroutine_handle<> consumer) noexcept
        {
            stream->m_consumer = consumer;
        }
        void await_resume() const noexcept { }
    };

    void wakeConsumer();
    void terminate();

    qsizetype m_pending = 0;
    bool m_finished = false;
    bool m_wakeScheduled = false;
    std::coroutine_handle<> m_consumer;
    std::function<void()> m_onTermination;
};
