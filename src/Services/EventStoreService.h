#pragma once

#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/Concurrency/SerialWorker.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class EKEventStore;
class SignalStream;

// The serialised service over the program's calendar-store connection for events: every
// operation but storeChanges() runs on the service's own worker while the caller awaits.
class EventStoreService
{
public:
    EventStoreService();
    // Over a store at rootPath (tests).
    explicit EventStoreService(const QString& rootPath);
    ~EventStoreService();

    EventStoreService(const EventStoreService&) = delete;
    EventStoreService& operator=(const EventStoreService&) = delete;

    // The store's answer to the full-access request for events; a store error is thrown.
    QCoro::Task<bool> requestAccess();
    // Every event and occurrence overlapping the range, declined invitations left out, in the
    // store's order. Never fails.
    QCoro::Task<QList<EKEventConstPtr>> fetchEvents(
        QDateTime from, QDateTime to, std::optional<QList<EKCalendarPtr>> calendars);
    QCoro::Task<QList<EKCalendarPtr>> fetchCalendars();
    QCoro::Task<std::optional<QString>> defaultCalendarID();
    // A new event that only the caller holds.
    QCoro::Task<EKEventPtr> newEvent();
    // A copy of the event in the calendar with that identifier, else in the default calendar
    // for new events; the event itself when there is neither. The event handed in is left as
    // it was.
    QCoro::Task<EKEventConstPtr> setCalendar(
        EKEventConstPtr event, std::optional<QString> calendarID);
    // Saves a copy of the event and gives it back standing for what was written (identifier,
    // calendar, the store's record of the file); the event handed in is left as it was.
    // Throws the store's LocalizedError.
    QCoro::Task<EKEventConstPtr> save(EKEventConstPtr event, EKSpan span);
    // Throws the store's LocalizedError.
    QCoro::Task<> deleteEvent(EKEventConstPtr event, EKSpan span);
    // Null when the store knows no event with that identifier; for a repeating event, its
    // first occurrence.
    QCoro::Task<EKEventPtr> eventWithIdentifier(QString identifier);
    // The occurrence of that event that starts at occurrenceStart, read afresh; null when none
    // starts there.
    QCoro::Task<EKEventPtr> eventWithIdentifier(QString identifier, QDateTime occurrenceStart);
    QCoro::Task<QList<EKCalendarPtr>> writableCalendars();

    // A new unbounded stream with one element per store-changed notification of the process;
    // created on the caller's thread, its observer removed when the stream ends.
    std::unique_ptr<SignalStream> storeChanges();

    // The store's folder.
    QString rootPath() const;

    // The worker the operations run on; tests queue jobs of their own on it to hold them.
    SerialWorker& worker() { return m_worker; }

private:
    SerialWorker m_worker;
    std::unique_ptr<EKEventStore> m_store;
};
