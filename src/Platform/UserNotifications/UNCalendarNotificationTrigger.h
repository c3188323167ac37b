#pragma once

#include "Platform/Foundation/DateComponents.h"

#include <QDateTime>

#include <optional>

class Calendar;

// Fires at the start of the first minute that matches its date components in the current
// calendar; a repeating trigger fires again at every later match.
class UNCalendarNotificationTrigger
{
public:
    static UNCalendarNotificationTrigger triggerWithDateComponents(
        DateComponents components, bool repeats);

    DateComponents dateComponents() const { return m_dateComponents; }
    bool repeats() const { return m_repeats; }

    // The start of the first matching minute at or after the given moment's minute; nothing
    // when no minute matches (a date that lies before it, or a day that does not exist).
    std::optional<QDateTime> nextTriggerDate(
        const QDateTime& after, const Calendar& calendar) const;

    friend bool operator==(
        const UNCalendarNotificationTrigger&, const UNCalendarNotificationTrigger&)
        = default;

private:
    UNCalendarNotificationTrigger(DateComponents components, bool repeats)
        : m_dateComponents(components)
        , m_repeats(repeats)
    {
    }

    DateComponents m_dateComponents;
    bool m_repeats = false;
};
