#pragma once

#include "Models/CalendarEvent.h"

#include <QCoro/QCoroTask>
#include <QList>

class UNUserNotificationCenter;

// Meeting reminders through the user-notification centre: the category with its join action,
// the permission request, and the rescheduling after each full refresh.
class NotificationService
{
public:
    // Over the current notification centre, or the one given (tests).
    explicit NotificationService(UNUserNotificationCenter* center = nullptr);

    void registerCategories();
    // The granted flag; an error is logged and reads as false.
    QCoro::Task<bool> requestPermission();
    // Removes the pending meeting reminders, then schedules one per meeting of the coming day.
    // Returns at once; the centre applies the removal before the adds.
    void scheduleUpcomingMeetingNotifications(const QList<CalendarEvent>& events, qint64 minutesBefore);
    void scheduleMeetingReminder(const CalendarEvent& event, qint64 minutesBefore);
    void removeAllPendingMeetingNotifications();

private:
    UNUserNotificationCenter* center() const;

    UNUserNotificationCenter* m_center = nullptr;
};
