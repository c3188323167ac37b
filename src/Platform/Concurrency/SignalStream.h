#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

// An unbounded stream of signals without payload, for one consumer on the main thread: every
// yield() is one element, none is dropped or merged. Ending the stream (finish() or
// destruction) runs the termination handler once.
class SignalStream : public QObject
{
    Q_OBJECT

public:
    explicit SignalStream(std::function<void()> onTermination = {}, QObject* parent = nullptr);
    ~SignalStream() override;

    void yield();
    void finish();
    bool isFinished() const { return m_finished; }
    qsizetype pendingCount() const { return m_pending; }

    // Waits for the next element; false once the stream has ended and nothing is pending.
    QCoro::Task<bool> next();

Q_SIGNALS:
    void changed();

private:
    void terminate();

    qsizetype m_pending = 0;
    bool m_finished = false;
    std::function<void()> m_onTermination;
};
