#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include "Platform/CalendarStore/ItemRecords_p.h"

using namespace CalendarStore;

namespace {

bool isShown(const EKCalendarPtr& calendar)
{
    return calendar && !calendar->calendarIdentifier().isEmpty();
}

bool selected(const std::optional<QList<EKCalendarPtr>>& calendars, const EKCalendarPtr& calendar)
{
    if (!calendars)
        return true;
    for (const EKCalendarPtr& c : *calendars) {
        if (c && c->calendarIdentifier() == calendar->calendarIdentifier())
            return true;
    }
    return false;
}

} // namespace

QList<EKEventPtr> EKStoreRoot::events(const EKEventPredicate& predicate)
{
    QList<EKEventPtr> out;
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess || !predicate.startDate.isValid() || !predicate.endDate.isValid()
        || predicate.endDate <= predicate.startDate)
        return out;
    refreshLocked();
    const KeyRange range = KeyRange::of(predicate.startDate, predicate.endDate);
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (!isShown(collection.eventCalendar)
                || !selected(predicate.calendars, collection.eventCalendar))
                continue;
            for (auto& [file, series] : collection.series)
                appendEvents(
                    out, originOf(account, collection, *file, EKEntityType::Event), *series, range);
        }
    }
    return out;
}

QList<EKReminderPtr> EKStoreRoot::reminders(const EKReminderPredicate& predicate)
{
    QList<EKReminderPtr> out;
    QMutexLocker locker(&m_mutex);
    if (!m_reminderAccess)
        return out;
    refreshLocked();
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (!isShown(collection.reminderList)
                || !selected(predicate.calendars, collection.reminderList))
                continue;
            for (const auto& [file, todo] : collection.todos)
                out << makeReminder(
                    originOf(account, collection, *file, EKEntityType::Reminder), *todo);
        }
    }
    return out;
}

QList<EKCalendarPtr> EKStoreRoot::calendars(EKEntityType type)
{
    QList<EKCalendarPtr> out;
    QMutexLocker locker(&m_mutex);
    if (!hasAccess(type))
        return out;
    refreshLocked();
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            const EKCalendarPtr& calendar
                = type == EKEntityType::Event ? collection.eventCalendar : collection.reminderList;
            if (isShown(calendar))
                out << calendar;
        }
    }
    return out;
}

EKCalendarPtr EKStoreRoot::calendar(const QString& identifier)
{
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess && !m_reminderAccess)
        return nullptr;
    refreshLocked();
    for (EKEntityType type : { EKEntityType::Event, EKEntityType::Reminder }) {
        if (!hasAccess(type))
            continue;
        Account* account = nullptr;
        if (Collection* c = findCollection(identifier, type, &account))
            return type == EKEntityType::Event ? c->eventCalendar : c->reminderList;
    }
    return nullptr;
}

EKCalendarPtr EKStoreRoot::defaultCalendar()
{
    const QList<EKCalendarPtr> all = calendars(EKEntityType::Event);
    for (const EKCalendarPtr& calendar : all) {
        if (calendar->allowsContentModifications())
            return calendar;
    }
    return nullptr;
}

EKEventPtr EKStoreRoot::event(const QString& identifier)
{
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess)
        return nullptr;
    refreshLocked();
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (!isShown(collection.eventCalendar))
                continue;
            for (auto& [file, series] : collection.series) {
                if (series->identifier == identifier)
                    return firstEvent(
                        originOf(account, collection, *file, EKEntityType::Event), *series);
            }
        }
    }
    return nullptr;
}

EKStoreRoot::Collection* EKStoreRoot::findCollection(
    const QString& identifier, EKEntityType type, Account** accountOut)
{
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            const EKCalendarPtr& calendar
                = type == EKEntityType::Event ? collection.eventCalendar : collection.reminderList;
            if (isShown(calendar) && calendar->calendarIdentifier() == identifier) {
                if (accountOut)
                    *accountOut = &account;
                return &collection;
            }
        }
    }
    return nullptr;
}

ItemOrigin EKStoreRoot::originOf(
    const Account& account, const Collection& collection, const ItemFile& file, EKEntityType type)
{
    return ItemOrigin { file.path, file.parsed,
        type == EKEntityType::Event ? collection.eventCalendar : collection.reminderList,
        account.addresses };
}
