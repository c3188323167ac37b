#pragma once

#include "Models/MeetingInfo.h"
#include "Models/ReminderItem.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class EKEvent;

// One calendar event or reminder as the agenda, the search, the menu bar and the notifications
// see it. A plain value without equality; its fields do not change after construction.
struct CalendarEvent
{
    QString id;
    QString title;
    QDateTime startDate;
    QDateTime endDate;
    bool isAllDay = false;
    QColor calendarColor;
    QString calendarTitle;
    std::optional<QString> location;
    std::optional<QString> notes;
    std::optional<MeetingInfo> meetingInfo;
    // The store event as read. Nothing changes it: an edit works on a copy.
    std::shared_ptr<const EKEvent> ekEvent;
    bool isReminder = false;
    bool isCompleted = false;
    std::optional<QString> reminderIdentifier;
    std::optional<QUrl> reminderURL;

    CalendarEvent() = default;
    // From a store event that has a start, an end and a calendar.
    CalendarEvent(std::shared_ptr<const EKEvent> event, std::optional<MeetingInfo> meetingInfo);
    // From a reminder: an all-day record at its due date (now when it has none).
    explicit CalendarEvent(const ReminderItem& reminder);

    // "All Day", or the start and end times as "HH:mm - HH:mm".
    QString timeRange() const;

    // The key of the record's row in a list: the identifier and the occurrence's start, so it
    // stays the same across refreshes while the occurrences of one series (which share the
    // identifier) differ. The start is the series' own start for that occurrence, so an
    // occurrence that was moved keeps its key; a reminder's is its due date.
    QString rowKey() const;
};
