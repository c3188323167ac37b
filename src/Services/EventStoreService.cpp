/*
 * Each store operation is wrapped in a job for the single worker, and the calling coroutine awaits
 * the job's result, so the store is not used from the caller's thread for queries or writes.
 * Events handed in are treated as read-only: setCalendar() and save() work on copies and return
 * those. Only fetchEvents() turns exceptions into an empty result; the other jobs let them
 * through. Store changes take a separate path, from the notification centre straight into a stream
 * owned by the caller.
 */
#include "Services/EventStoreService.h"

#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/Concurrency/SignalStream.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Log/LogText.h"
#include "Platform/Log/Logging.h"
#include "Services/DeclinedInvitations.h"

#include <exception>

namespace {

// Accepts a null event, which is logged as "untitled" just like an event without a title.
QByteArray titleForLog(const EKEventConstPtr& event)
{
    const std::optional<QString> title = event ? event->title() : std::nullopt;
    return LogText::printable(title.value_or(QStringLiteral("untitled")));
}

} // namespace

EventStoreService::EventStoreService()
    : EventStoreService(EKEventStore::defaultRootPath())
{
}

EventStoreService::EventStoreService(const QString& rootPath)
    : m_worker(QStringLiteral("EventStoreService"))
    , m_store(std::make_unique<EKEventStore>(rootPath))
{
}

// m_store is declared after m_worker and is therefore destroyed first, so the wait cannot be left
// to the worker's own destructor.
EventStoreService::~EventStoreService()
{
    // Jobs still queued use the store: let them end before it goes.
    m_worker.waitForDone();
}

QCoro::Task<bool> EventStoreService::requestAccess()
{
    auto job = m_worker.run([this] { return m_store->requestFullAccessToEvents(); });
    co_return co_await std::move(job);
}

// Parameters are taken by value because the coroutine can outlive the caller's arguments, and the
// job copies them again for use on the worker.
QCoro::Task<QList<EKEventConstPtr>> EventStoreService::fetchEvents(
    QDateTime from, QDateTime to, std::optional<QList<EKCalendarPtr>> calendars)
{
    auto job = m_worker.run([this, from, to, calendars] {
        // Callers rely on a query never failing: a store that cannot answer gives nothing.
        try {
            const EKEventPredicate predicate = m_store->predicateForEvents(from, to, calendars);
            return DeclinedInvitations::withoutDeclined(
                m_store->eventsMatchingPredicate(predicate));
        } catch (const std::exception& error) {
            // An empty list can mean no events or a failed query; this log line is what tells them
            // apart.
            qCWarning(lcEventStore, "Event query failed: %s",
                LogText::printable(QString::fromUtf8(error.what())).constData());
            return QList<EKEventConstPtr>();
        }
    });
    co_return co_await std::move(job);
}

QCoro::Task<QList<EKCalendarPtr>> EventStoreService::fetchCalendars()
{
    auto job
        = m_worker.run([this] { return m_store->calendarsForEntityType(EKEntityType::Event); });
    co_return co_await std::move(job);
}

QCoro::Task<std::optional<QString>> EventStoreService::defaultCalendarID()
{
    // The return type is spelled out because the two returns have different types, which a lambda
    // cannot deduce.
    auto job = m_worker.run([this]() -> std::optional<QString> {
        if (const EKCalendarPtr calendar = m_store->defaultCalendarForNewEvents())
            return calendar->calendarIdentifier();
        return std::nullopt;
    });
    co_return co_await std::move(job);
}

QCoro::Task<EKEventPtr> EventStoreService::newEvent()
{
    auto job = m_worker.run([this] { return EKEvent::eventWithEventStore(*m_store); });
    co_return co_await std::move(job);
}

QCoro::Task<EKEventConstPtr> EventStoreService::setCalendar(
    EKEventConstPtr event, std::optional<QString> calendarID)
{
    auto job = m_worker.run([this, event, calendarID]() -> EKEventConstPtr {
        if (!event)
            return nullptr;
        EKCalendarPtr calendar;
        if (calendarID)
            calendar = m_store->calendarWithIdentifier(*calendarID);
        // An identifier the store does not know is treated like none given: both fall through to
        // the default calendar.
        if (!calendar)
            calendar = m_store->defaultCalendarForNewEvents();
        // The same pointer goes back here, so callers must not assume that the result is a fresh
        // copy.
        if (!calendar)
            return event;
        // Other holders may share the event, so the change is made on a copy. It is not saved
        // here; the caller passes the result to save() for that.
        auto placed = std::make_shared<EKEvent>(*event);
        placed->setCalendar(calendar);
        return placed;
    });
    co_return co_await std::move(job);
}

QCoro::Task<EKEventConstPtr> EventStoreService::save(EKEventConstPtr event, EKSpan span)
{
    auto job = m_worker.run([this, event, span]() -> EKEventConstPtr {
        // The store writes what it adopts into the event it is given: that is this copy, which
        // nobody else sees until it is handed back. A save of nothing is the store's to refuse.
        const EKEventPtr saved = event ? std::make_shared<EKEvent>(*event) : nullptr;
        // A throw here skips the log line and the return, so "Event saved" is written only after
        // the store accepted the event.
        m_store->saveEvent(saved, span);
        qCInfo(lcEventStore, "Event saved: %s", titleForLog(saved).constData());
        return saved;
    });
    co_return co_await std::move(job);
}

QCoro::Task<> EventStoreService::deleteEvent(EKEventConstPtr event, EKSpan span)
{
    auto job = m_worker.run([this, event, span] {
        // Unlike save(), this passes the caller's event on without a copy, null included.
        m_store->removeEvent(event, span);
        qCInfo(lcEventStore, "Event deleted: %s", titleForLog(event).constData());
    });
    co_await std::move(job);
}

QCoro::Task<EKEventPtr> EventStoreService::eventWithIdentifier(QString identifier)
{
    auto job
        = m_worker.run([this, identifier] { return m_store->eventWithIdentifier(identifier); });
    co_return co_await std::move(job);
}

QCoro::Task<EKEventPtr> EventStoreService::eventWithIdentifier(
    QString identifier, QDateTime occurrenceStart)
{
    auto job = m_worker.run([this, identifier, occurrenceStart] {
        return m_store->eventWithIdentifier(identifier, occurrenceStart);
    });
    co_return co_await std::move(job);
}

QCoro::Task<QList<EKCalendarPtr>> EventStoreService::writableCalendars()
{
    auto job = m_worker.run([this] {
        QList<EKCalendarPtr> writable;
        // Null calendars are skipped, and the rest keep the order in which the store lists them.
        for (const EKCalendarPtr& calendar : m_store->calendarsForEntityType(EKEntityType::Event)) {
            if (calendar && calendar->allowsContentModifications())
                writable << calendar;
        }
        return writable;
    });
    co_return co_await std::move(job);
}

QString EventStoreService::rootPath() const
{
    // Read directly on the calling thread, so it does not wait behind queued jobs.
    return m_store->rootPath();
}

std::unique_ptr<SignalStream> EventStoreService::storeChanges()
{
    // The token is known only once the observer is registered, which needs the stream as its
    // context; the termination handler reads it when the stream ends.
    auto token = std::make_shared<NotificationCenter::Token>(0);
    // The handler shares ownership of the token, which therefore outlives this function and holds
    // the registered value by the time the stream ends.
    auto stream = std::make_unique<SignalStream>(
        [token] { NotificationCenter::defaultCenter().removeObserver(*token); });
    // Returning the unique_ptr moves ownership but not the stream object, so this pointer stays
    // good for the observer as long as the stream exists.
    SignalStream* target = stream.get();
    *token = NotificationCenter::defaultCenter().addObserver(
        EKEventStoreChangedNotification, target, [target] { target->yield(); });
    return stream;
}
