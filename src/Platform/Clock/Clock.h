#pragma once

#include <QDateTime>

#include <functional>

// The one source of "now". Production code reads the system clock through it; tests replace
// the source to pin the time.
class Clock
{
public:
    using Source = std::function<QDateTime()>;

    static QDateTime now();

    // Replaces the source of now(); an empty function restores the system clock.
    static void setSource(Source source);
};
