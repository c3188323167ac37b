/*
 * Answers the current time from a replaceable function, or from the system clock while none is
 * set.
 */
#include "Platform/Clock/Clock.h"

#include <QReadWriteLock>

namespace {
QReadWriteLock s_lock;
Clock::Source s_source;
} // namespace

QDateTime Clock::now()
{
    {
        // Held while the source runs, so a source must not call setSource().
        QReadLocker locker(&s_lock);
        if (s_source)
            return s_source();
    }
    return QDateTime::currentDateTime();
}

void Clock::setSource(Source source)
{
    QWriteLocker locker(&s_lock);
    s_source = std::move(source);
}
