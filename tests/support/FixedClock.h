#pragma once

#include "Platform/Clock/Clock.h"

#include <QDateTime>

#include <memory>

// Pins Clock::now() to a settable instant while it lives.
class FixedClock
{
public:
    explicit FixedClock(QDateTime now)
        : m_now(std::make_shared<QDateTime>(std::move(now)))
    {
        Clock::setSource([now = m_now] { return *now; });
    }
    ~FixedClock() { Clock::setSource({}); }

    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void set(QDateTime now) { *m_now = std::move(now); }
    void advance(qint64 seconds) { *m_now = m_now->addSecs(seconds); }
    QDateTime now() const { return *m_now; }

private:
    // Shared with the source, which may be called from worker threads while the test runs;
    // tests change it only while no worker is busy.
    std::shared_ptr<QDateTime> m_now;
};
