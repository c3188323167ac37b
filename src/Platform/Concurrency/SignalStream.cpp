#include "Platform/Concurrency/SignalStream.h"

#include <QMetaObject>

#include <utility>

SignalStream::SignalStream(std::function<void()> onTermination, QObject* parent)
    : QObject(parent)
    , m_onTermination(std::move(onTermination))
{
}

SignalStream::~SignalStream()
{
    terminate();
}

void SignalStream::yield()
{
    if (m_finished)
        return;
    ++m_pending;
    wakeConsumer();
    Q_EMIT changed();
}

void SignalStream::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    terminate();
    wakeConsumer();
    Q_EMIT changed();
}

void SignalStream::wakeConsumer()
{
    if (!m_consumer || m_wakeScheduled)
        return;
    // Resumed from the event loop, so that the consumer's code never runs inside the
    // producer's call; a stream destroyed meanwhile takes the queued call with it.
    m_wakeScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wakeScheduled = false;
            if (auto consumer = std::exchange(m_consumer, {}))
                consumer.resume();
        },
        Qt::QueuedConnection);
}

void SignalStream::terminate()
{
    if (auto handler = std::exchange(m_onTermination, {}))
        handler();
}

QCoro::Task<bool> SignalStream::next()
{
    while (m_pending == 0 && !m_finished)
        co_await Wait { this };
    if (m_pending == 0)
        co_return false;
    --m_pending;
    co_return true;
}
