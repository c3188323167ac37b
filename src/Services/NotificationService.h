#pragma once

#include "Models/CalendarEvent.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>

class UNUserNotificationCenter;

// Meeting reminders through the user-notification centre: the category with its join action,
// the permission request, and the rescheduling after each full refresh.
class NotificationService
{
public:
    // Over the current notification centre at each call, or the one given (tests).
    explicit NotificationService(UNUserNotificationCenter* center = nullptr);

    void registerCategories();
    // The granted flag; an error is logged and reads as false.
    QCoro::Task<bool> requestPermission();
    // Removes the pending meeting reminders, then schedules one per meeting of the coming day.
    // Returns at once; the adds reach the centre only once the removal has been made.
    void scheduleUpcomingMeetingNotifications(
        const QList<CalendarEvent>& events, qint64 minutesBefore);
    void scheduleMeetingReminder(const CalendarEvent& event, qint64 minutesBefore);
    void removeAllPendingMeetingNotifications();

private:
    UNUserNotificationCenter* center() const;
    // Neither touches the service: the centre may call back after the service has gone.
    static void addMeetingReminder(
        UNUserNotificationCenter* center, const CalendarEvent& event, qint64 minutesBefore);
    // Runs then() right after the centre has removed the meeting reminders it holds.
    static void removeAllPendingMeetingNotifications(
        UNUserNotificationCenter* center, std::function<void()> then);

    UNUserNotificationCenter* m_center = nullptr;
};
