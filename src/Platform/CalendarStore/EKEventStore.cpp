/*
 * Hands queries, saves and removals to the EKStoreRoot that forPath() gives for the root path, and
 * keeps no cache of its own. Predicates are plain values: building one reads nothing, and the work
 * starts when it is passed to a matching call. Only the lookup of a single occurrence by its start
 * adds logic here, as a very short range query whose results are then filtered.
 */
#include "Platform/CalendarStore/EKEventStore.h"

#include "Platform/CalendarStore/EKStoreRoot_p.h"
#include "Platform/CalendarStore/EKStoreWatcher_p.h"

#include <QStandardPaths>

QString EKEventStore::defaultRootPath()
{
    // The generic location has no organization or application name added to it, so the path does
    // not depend on how the program names itself: with XDG_DATA_HOME unset it is
    // ~/.local/share/mirelo/calendars. The folder is only named here, not made.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/mirelo/calendars");
}

EKEventStore::EKEventStore(const QString& rootPath)
    : m_root(EKStoreRoot::forPath(rootPath))
{
}

EKEventStore::~EKEventStore() = default;

QString EKEventStore::rootPath() const
{
    return m_root->path();
}

QString EKEventStore::folderPath(const EKCalendar& calendar)
{
    // The path travels with the calendar object, so this needs no connection and does not ask the
    // root.
    const std::shared_ptr<EKCalendarStoreData> data = calendar.storeData();
    return data ? data->folderPath : QString();
}

bool EKEventStore::requestFullAccessToEvents()
{
    return m_root->requestAccess(EKEntityType::Event);
}

bool EKEventStore::requestFullAccessToReminders()
{
    return m_root->requestAccess(EKEntityType::Reminder);
}

EKEventPredicate EKEventStore::predicateForEvents(const QDateTime& startDate,
    const QDateTime& endDate, const std::optional<QList<EKCalendarPtr>>& calendars) const
{
    // The bounds are taken as given, without a check of their order, and an absent list of
    // calendars stays distinct from an empty one.
    return EKEventPredicate { startDate, endDate, calendars };
}

QList<EKEventConstPtr> EKEventStore::eventsMatchingPredicate(const EKEventPredicate& predicate)
{
    return m_root->events(predicate);
}

EKReminderPredicate EKEventStore::predicateForReminders(
    const std::optional<QList<EKCalendarPtr>>& calendars) const
{
    return EKReminderPredicate { calendars };
}

QList<EKReminderPtr> EKEventStore::remindersMatchingPredicate(const EKReminderPredicate& predicate)
{
    return m_root->reminders(predicate);
}

QList<EKCalendarPtr> EKEventStore::calendarsForEntityType(EKEntityType type)
{
    return m_root->calendars(type);
}

EKCalendarPtr EKEventStore::calendarWithIdentifier(const QString& identifier)
{
    return m_root->calendar(identifier);
}

EKCalendarPtr EKEventStore::defaultCalendarForNewEvents()
{
    return m_root->defaultCalendar();
}

EKEventPtr EKEventStore::eventWithIdentifier(const QString& identifier)
{
    return m_root->event(identifier);
}

EKEventPtr EKEventStore::eventWithIdentifier(
    const QString& identifier, const QDateTime& occurrenceStart)
{
    if (!occurrenceStart.isValid())
        return nullptr;
    // The occurrence that starts there overlaps the first second from there, and so does an
    // occurrence moved there on its own; a query that short reads next to nothing.
    const EKEventPredicate around { occurrenceStart, occurrenceStart.addSecs(1), std::nullopt };
    for (const EKEventConstPtr& event : m_root->events(around)) {
        // The query also returns what is merely under way: asked for 10:00, it finds an event from
        // 9:00 to 11:00, which the comparison of starts drops. Starts are compared as instants, so
        // the same moment given in another time zone matches. The match is copied because the
        // queried object is shared, while the caller gets one it may change.
        if (event->eventIdentifier() == identifier && event->startDate() == occurrenceStart)
            return std::make_shared<EKEvent>(*event);
    }
    return nullptr;
}

void EKEventStore::saveEvent(const EKEventPtr& event, EKSpan span)
{
    m_root->saveEvent(event, span);
}

void EKEventStore::removeEvent(const EKEventConstPtr& event, EKSpan span)
{
    m_root->removeEvent(event, span);
}

void EKEventStore::saveReminder(const EKReminderPtr& reminder)
{
    m_root->saveReminder(reminder);
}

void EKEventStore::removeReminder(const EKReminderPtr& reminder)
{
    m_root->removeReminder(reminder);
}

int EKEventStore::parsedFileCount() const
{
    return m_root->parseCount();
}

bool EKEventStore::isCheckingForChanges() const
{
    // There may be no watcher, in which case nothing is being checked and the answer is false.
    const EKStoreWatcher* watcher = m_root->watcher();
    return watcher && !watcher->isIdle();
}

std::shared_ptr<EKEvent> EKEvent::eventWithEventStore(EKEventStore& store)
{
    // The event starts blank and keeps no link to the store; the saveEvent() call decides which
    // store it goes to.
    auto event = std::make_shared<EKEvent>();
    Q_UNUSED(store);
    return event;
}
