#pragma once

#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/Concurrency/SerialWorker.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class EKEventStore;

// The serialised service over a second calendar-store connection, used only for reminders.
class ReminderService
{
public:
    ReminderService();
    explicit ReminderService(const QString& rootPath);
    ~ReminderService();

    ReminderService(const ReminderService&) = delete;
    ReminderService& operator=(const ReminderService&) = delete;

    bool isAuthorized() const;
    QCoro::Task<bool> requestAccess();
    // Completed and open reminders of the lists (none: every list). Never fails.
    QCoro::Task<QList<EKReminderPtr>> fetchReminders(std::optional<QList<EKCalendarPtr>> lists);
    QCoro::Task<QList<EKReminderPtr>> fetchIncompleteReminders(std::optional<QList<EKCalendarPtr>> lists);
    QCoro::Task<QList<EKCalendarPtr>> fetchReminderCalendars();
    // Failures are logged, not thrown.
    QCoro::Task<> toggleCompletion(QString calendarItemIdentifier);
    QCoro::Task<> deleteReminder(QString calendarItemIdentifier);

    // The worker the operations run on; tests queue jobs of their own on it to hold them.
    SerialWorker& worker() { return m_worker; }

private:
    SerialWorker m_worker;
    std::unique_ptr<EKEventStore> m_store;
};
