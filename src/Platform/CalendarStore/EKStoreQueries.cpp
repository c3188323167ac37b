#include "Platform/CalendarStore/EKStoreRoot_p.h"

#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/Log/Logging.h"

#include <algorithm>

using namespace CalendarStore;

// The occurrence's recurrence id in the series' own kind and zone, made only when written.
void CalendarStore::materialiseOccurrence(EKItemStoreData& data)
{
    if (!data.occurrence && data.occurrenceKey)
        data.occurrence = timeOfKey(*data.occurrenceKey, data.seriesStart);
}

namespace {

QString addressOf(const QUrl& url)
{
    QString text = url.toString();
    if (text.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        text = text.mid(7);
    return text.trimmed().toLower();
}

qint64 wallKey(const QDateTime& instant)
{
    const QDateTime local = instant.toTimeZone(readerZone());
    return QDateTime(local.date(), local.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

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

EKEventPtr EKStoreRoot::makeEvent(const Account& account, const Collection& collection,
    const ItemFile& file, const Series& series, const ParsedEvent& item,
    std::optional<qint64> occurrenceKey) const
{
    auto event = std::make_shared<EKEvent>();
    event->setEventIdentifier(series.identifier);
    const EventFields& f = item.fields;
    event->setTitle(f.title);
    event->setLocation(f.location);
    event->setNotes(f.notes);
    event->setURL(f.url);
    if (f.attendees) {
        QList<EKParticipant> attendees = *f.attendees;
        for (EKParticipant& p : attendees)
            p.isCurrentUser
                = !account.addresses.isEmpty() && account.addresses.contains(addressOf(p.url));
        event->setAttendees(attendees);
    }
    const ParsedEvent& master = series.master ? *series.master : item;
    event->setRecurrenceRules(master.fields.rules);
    event->setAlarms(f.alarms);
    event->setCalendar(collection.eventCalendar);

    // Times straight from the occurrence key: a key is epoch seconds, or wall seconds of the
    // reader's zone for dates and floating times.
    const ItemTime& start = item.start;
    const qint64 key = (occurrenceKey && !item.recurrenceId) ? *occurrenceKey : item.startKey();
    const bool allDay = start.isDate();
    event->setAllDay(allDay);
    QDateTime startDate;
    QDateTime endDate;
    const QTimeZone zone = readerZone();
    auto wallToLocal = [&zone](qint64 wall) {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(wall, QTimeZone::utc());
        return QDateTime(at.date(), at.time(), zone);
    };
    if (allDay) {
        const QDate day = QDateTime::fromSecsSinceEpoch(key, QTimeZone::utc()).date();
        startDate = QDateTime(day, QTime(0, 0), zone);
        endDate
            = QDateTime(day.addDays(std::max(1, item.durationDays) - 1), QTime(23, 59, 59), zone);
    } else if (isWallKind(start.kind)) {
        startDate = wallToLocal(key);
        endDate = wallToLocal(key + item.durationSeconds);
    } else {
        startDate = QDateTime::fromSecsSinceEpoch(key, zone);
        endDate = QDateTime::fromSecsSinceEpoch(key + item.durationSeconds, zone);
    }
    event->setStartDate(startDate);
    event->setEndDate(endDate);

    auto data = std::make_shared<EKItemStoreData>();
    data->filePath = file.path;
    data->contentHash = file.parsed->hash;
    data->uid = series.uid;
    data->calendarIdentifier = collection.eventCalendar->calendarIdentifier();
    data->isRepeating = series.isRepeating();
    data->isOverride = item.recurrenceId.has_value();
    if (series.master)
        data->seriesStart = series.master->start;
    if (data->isRepeating) {
        const qint64 occurrence = item.recurrenceId ? item.cachedRecurrenceKey : key;
        data->occurrenceKey = occurrence;
        if (item.recurrenceId)
            data->occurrence = *item.recurrenceId;
        const qint64 first
            = series.occurrences.empty() ? series.master->startKey() : series.occurrences.front();
        data->isFirstOccurrence = occurrence <= first;
        if (!item.recurrenceId)
            event->setOccurrenceDate(startDate);
        else
            event->setOccurrenceDate(item.recurrenceId->isDate()
                    ? QDateTime(item.recurrenceId->date, QTime(0, 0), zone)
                    : item.recurrenceId->toDateTime());
    }
    data->readStart = startDate;
    data->readEnd = endDate;
    data->readAllDay = allDay;
    data->readFields = std::shared_ptr<const EventFields>(file.parsed, &f);
    data->readRules = master.fields.rules;
    event->setStoreData(data);
    return event;
}

QList<EKEventPtr> EKStoreRoot::events(const EKEventPredicate& predicate)
{
    QList<EKEventPtr> out;
    QMutexLocker locker(&m_mutex);
    if (!m_eventAccess || !predicate.startDate.isValid() || !predicate.endDate.isValid()
        || predicate.endDate <= predicate.startDate)
        return out;
    refreshLocked();
    const qint64 from = predicate.startDate.toSecsSinceEpoch();
    const qint64 to = predicate.endDate.toSecsSinceEpoch();
    const qint64 wallFrom = wallKey(predicate.startDate);
    const qint64 wallTo = wallKey(predicate.endDate);
    auto overlaps = [](qint64 start, qint64 end, qint64 lo, qint64 hi) {
        return start < hi && (end > lo || (end == start && start >= lo));
    };
    for (auto& [name, account] : m_accounts) {
        for (auto& [cname, collection] : account.collections) {
            if (!isShown(collection.eventCalendar)
                || !selected(predicate.calendars, collection.eventCalendar))
                continue;
            for (auto& [file, seriesPtr] : collection.series) {
                Series& series = *seriesPtr;
                if (!series.isRepeating()) {
                    QList<const ParsedEvent*> items;
                    if (series.master)
                        items << &*series.master;
                    else
                        for (const ParsedEvent& o : std::as_const(series.overrides))
                            items << &o;
                    for (const ParsedEvent* item : std::as_const(items)) {
                        const bool wall = isWallKind(item->start.kind);
                        if (overlaps(item->startKey(), item->endKey(), wall ? wallFrom : from,
                                wall ? wallTo : to))
                            out << makeEvent(
                                account, collection, *file, series, *item, std::nullopt);
                    }
                    continue;
                }
                const ParsedEvent& master = *series.master;
                const bool wall = isWallKind(master.start.kind);
                const qint64 lo = wall ? wallFrom : from;
                const qint64 hi = wall ? wallTo : to;
                expandSeries(series, hi, file->path);
                const qint64 duration = master.endKey() - master.startKey();
                auto overridden = [&series](qint64 key) {
                    for (const ParsedEvent& o : std::as_const(series.overrides)) {
                        if (o.cachedRecurrenceKey == key)
                            return true;
                    }
                    return false;
                };
                auto it = std::lower_bound(
                    series.occurrences.begin(), series.occurrences.end(), lo - duration);
                int given = 0;
                for (; it != series.occurrences.end() && *it < hi; ++it) {
                    if (overridden(*it) || !overlaps(*it, *it + duration, lo, hi))
                        continue;
                    if (++given > kMaxOccurrencesPerQuery) {
                        if (!series.queryCapLogged)
                            qCWarning(lcCalendarStore,
                                "Repeating event in %s gives more than %d occurrences; the rest is "
                                "left out",
                                qUtf8Printable(file->path), kMaxOccurrencesPerQuery);
                        series.queryCapLogged = true;
                        break;
                    }
                    out << makeEvent(account, collection, *file, series, master, *it);
                }
                for (const ParsedEvent& o : std::as_const(series.overrides)) {
                    const QDateTime start = o.start.toDateTime();
                    const qint64 s = start.toSecsSinceEpoch();
                    const qint64 e = o.start.isDate() ? s + qint64(o.durationDays) * 86400
                                                      : s + o.durationSeconds;
                    if (overlaps(s, e, from, to))
                        out << makeEvent(account, collection, *file, series, o, std::nullopt);
                }
            }
        }
    }
    return out;
}

EKReminderPtr EKStoreRoot::makeReminder(
    const Collection& collection, const ItemFile& file, const ParsedTodo& todo) const
{
    auto reminder = std::make_shared<EKReminder>();
    reminder->setCalendarItemIdentifier(todo.identifier);
    reminder->setTitle(todo.title);
    reminder->setNotes(todo.notes);
    reminder->setURL(todo.url);
    reminder->setDueDateComponents(todo.due);
    reminder->setCompleted(todo.isCompleted);
    reminder->setCompletionDate(todo.completionDate);
    reminder->setCalendar(collection.reminderList);
    auto data = std::make_shared<EKItemStoreData>();
    data->filePath = file.path;
    data->contentHash = file.parsed->hash;
    data->uid = todo.uid;
    data->calendarIdentifier = collection.reminderList->calendarIdentifier();
    data->readTodo = todo;
    reminder->setStoreData(data);
    return reminder;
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
                out << makeReminder(collection, *file, *todo);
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
            for (auto& [file, seriesPtr] : collection.series) {
                Series& series = *seriesPtr;
                if (series.identifier != identifier)
                    continue;
                if (!series.master)
                    return series.overrides.isEmpty()
                        ? nullptr
                        : makeEvent(account, collection, *file, series, series.overrides.first(),
                            std::nullopt);
                if (!series.isRepeating())
                    return makeEvent(
                        account, collection, *file, series, *series.master, std::nullopt);
                expandSeries(series, series.master->startKey() + 1, file->path);
                const qint64 first = series.occurrences.empty() ? series.master->startKey()
                                                                : series.occurrences.front();
                for (const ParsedEvent& o : std::as_const(series.overrides)) {
                    if (o.cachedRecurrenceKey == first)
                        return makeEvent(account, collection, *file, series, o, std::nullopt);
                }
                return makeEvent(account, collection, *file, series, *series.master, first);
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
