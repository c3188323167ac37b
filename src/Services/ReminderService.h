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

    // The store's answer to the full-access request for reminders; a store error is thrown.
    QCoro::Task<bool> requestAccess();
    // Completed and open reminders of the lists (none: every list; an empty list: none).
    // Never fails.
    QCoro::Task<QList<EKReminderPtr>> fetchReminders(std::optional<QList<EKCalendarPtr>> lists);
    // The open reminders of the lists, chosen the same way.
    QCoro::Task<QList<EKReminderPtr>> fetchIncompleteReminders(
        std::optional<QList<EKCalendarPtr>> lists);
    QCoro::Task<QList<EKCalendarPtr>> fetchReminderCalendars();
    // Flips the completion of the reminder with that identifier and saves it. Failures are
    // logged, not thrown; an unknown identifier does nothing.
    QCoro::Task<> toggleCompletion(QString calendarItemIdentifier);
    // Removes the reminder with that identifier. Failures are logged, not thrown; an unknown
    // identifier does nothing.
    QCoro::Task<> deleteReminder(QString calendarItemIdentifier);

    // The store's folder.
    QString rootPath() const;
    // The folder that holds the reminder lists: a single list's own folder, else the nearest
    // folder above all of them, else the store's folder.
    QCoro::Task<QString> reminderListsFolder();

    // The worker the operations run on; tests queue jobs of their own on it to hold them.
    SerialWorker& worker() { return m_worker; }

private:
    // The store's reminders of the lists; nothing when the store cannot answer.
    QList<EKReminderPtr> allReminders(const std::optional<QList<EKCalendarPtr>>& lists);
    // Every reminder of every list, walked in the store's order; no lookup by identifier.
    EKReminderPtr findReminder(const QString& calendarItemIdentifier);

    SerialWorker m_worker;
    std::unique_ptr<EKEventStore> m_store;
};
