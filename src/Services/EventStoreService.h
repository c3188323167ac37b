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
    QCoro::Task<QList<EKEventPtr>> fetchEvents(
        QDateTime from, QDateTime to, std::optional<QList<EKCalendarPtr>> calendars);
    QCoro::Task<QList<EKCalendarPtr>> fetchCalendars();
    QCoro::Task<std::optional<QString>> defaultCalendarID();
    QCoro::Task<EKEventPtr> newEvent();
    // The calendar with that identifier, else the default calendar for new events, else the
    // event is left as it was.
    QCoro::Task<> setCalendar(EKEventPtr event, std::optional<QString> calendarID);
    // Throws the store's LocalizedError.
    QCoro::Task<> save(EKEventPtr event, EKSpan span);
    // Throws the store's LocalizedError.
    QCoro::Task<> deleteEvent(EKEventPtr event, EKSpan span);
    // Null when the store knows no event with that identifier.
    QCoro::Task<EKEventPtr> eventWithIdentifier(QString identifier);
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
