#include "Platform/Concurrency/SignalStream.h"

#include <QCoro/QCoroSignal>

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
    Q_EMIT changed();
}

void SignalStream::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    terminate();
    Q_EMIT changed();
}

void SignalStream::terminate()
{
    if (auto handler = std::exchange(m_onTermination, {}))
        handler();
}

QCoro::Task<bool> SignalStream::next()
{
    while (m_pending == 0 && !m_finished)
        co_await qCoro(this, &SignalStream::changed);
    if (m_pending == 0)
        co_return false;
    --m_pending;
    co_return true;
}
