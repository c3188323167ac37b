/*
 * Turns parsed calendar items into the event and reminder objects that queries hand out.
 * appendEvents() and firstEvent() choose the components or occurrences; makeEvent() then builds
 * each object from a part common to the whole component (fillItem) and a part for the one
 * occurrence (fillOccurrence). Times travel as integer keys, epoch seconds for zoned times and
 * wall seconds for dates and floating times, and become QDateTime only at the end, through
 * ReaderTimes. Records point into the parsed file and share its ownership, so a component passed
 * in must belong to the origin's parsed file.
 */
#include "Platform/CalendarStore/ItemRecords_p.h"

#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/Log/Logging.h"

#include <algorithm>

namespace CalendarStore {

namespace {

// Lower case and without the scheme, because ItemOrigin::ownAddresses holds that form and
// fillItem() looks the result up by exact match.
QString addressOf(const QUrl& url)
{
    QString text = url.toString();
    if (text.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        text = text.mid(7);
    return text.trimmed().toLower();
}

// Takes the clock reading in the reader's zone and counts it as if it were UTC: 09:00 on 1 January
// 1970 gives 32400 whatever the zone's offset.
qint64 wallKey(const QDateTime& instant)
{
    const QDateTime local = instant.toTimeZone(readerZone());
    return QDateTime(local.date(), local.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

// Both ranges are half-open, so an event from 50 to 100 misses a query from 100 to 200. An event
// without length has no end beyond its start and needs the second test: one at 100 belongs to that
// query, one at 200 to the next.
bool overlaps(qint64 start, qint64 end, qint64 lo, qint64 hi)
{
    return start < hi && (end > lo || (end == start && start >= lo));
}

} // namespace

void ReaderTimes::use(const QTimeZone& zone)
{
    // The kept times are valid for one zone only, so another id drops both tables. The validity
    // test lets the first call through on a new object.
    const QByteArray id = zone.id();
    if (m_zone.isValid() && id == m_zoneId)
        return;
    m_zone = zone;
    m_zoneId = id;
    m_epoch.clear();
    m_wall.clear();
}

void ReaderTimes::makeRoom(qsizetype count)
{
    // Called before a batch: if count more entries fit, none of the batch's inserts reaches the
    // limit and clears times made earlier in the same batch. Each table is measured against the
    // full count, since the batch may fall wholly into either.
    if (m_epoch.size() + count > kMaxKept)
        m_epoch.clear();
    if (m_wall.size() + count > kMaxKept)
        m_wall.clear();
}

QDateTime ReaderTimes::fromEpoch(qint64 seconds)
{
    auto it = m_epoch.find(seconds);
    if (it != m_epoch.end())
        return *it;
    if (m_epoch.size() >= kMaxKept)
        m_epoch.clear();
    // Returned by value, so a caller's time outlives a later clearing of the table.
    return *m_epoch.insert(seconds, instantInZone(seconds, m_zone));
}

QDateTime ReaderTimes::fromWall(qint64 wallSeconds)
{
    auto it = m_wall.find(wallSeconds);
    if (it != m_wall.end())
        return *it;
    if (m_wall.size() >= kMaxKept)
        m_wall.clear();
    // UTC serves only to split the wall seconds into date and time; the result places that clock
    // reading in the reader's zone.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(wallSeconds, QTimeZone::utc());
    return *m_wall.insert(wallSeconds, QDateTime(at.date(), at.time(), m_zone));
}

QDateTime ReaderTimes::at(bool wall, qint64 key) const
{
    const QHash<qint64, QDateTime>& made = wall ? m_wall : m_epoch;
    const auto it = made.constFind(key);
    if (it != made.cend())
        return *it;
    // A key that was not made beforehand is computed here and not inserted, which keeps the tables
    // unchanged while several threads read them.
    if (!wall)
        return instantInZone(key, m_zone);
    const QDateTime at = QDateTime::fromSecsSinceEpoch(key, QTimeZone::utc());
    return QDateTime(at.date(), at.time(), m_zone);
}

EventTimeKeys eventTimeKeys(const ParsedEvent& item, std::optional<qint64> occurrenceKey)
{
    // An override has its own start, so the occurrence key counts only for a component without a
    // recurrence id.
    const qint64 key = (occurrenceKey && !item.recurrenceId) ? *occurrenceKey : item.startKey();
    if (item.start.isDate()) {
        // Rounds down to the start of the day, also before 1970, where % gives a negative
        // remainder: key -1 has remainder 86399 and yields day -86400.
        const qint64 day = key - ((key % 86400) + 86400) % 86400;
        // The end is the last second of the last day: two days from day 0 give 86400 + 86399 =
        // 172799. A duration under one day counts as one.
        return { true, day, day + qint64(std::max(1, item.durationDays()) - 1) * 86400 + 86399 };
    }
    return { isWallKind(item.start.kind), key, key + item.durationSeconds };
}

KeyRange KeyRange::of(const QDateTime& start, const QDateTime& end)
{
    // The two pairs can differ in length: midnight to midnight on a day when clocks go forward one
    // hour is 82800 epoch seconds but 86400 wall seconds.
    return KeyRange { start.toSecsSinceEpoch(), end.toSecsSinceEpoch(), wallKey(start),
        wallKey(end) };
}

EKEventPtr makeEvent(const ItemOrigin& origin, const Series& series, const ParsedEvent& item,
    std::optional<qint64> occurrenceKey)
{
    auto event = std::make_shared<EKEvent>();
    auto data = std::make_shared<EKItemStoreData>();
    auto stored = std::make_shared<EKStoredItem>();
    fillItem(*event, *stored, origin, series, item);
    data->stored = std::move(stored);
    fillOccurrence(*event, *data, origin, series, item, occurrenceKey);
    event->setStoreData(std::move(data));
    return event;
}

void fillItem(EKEvent& event, EKStoredItem& stored, const ItemOrigin& origin, const Series& series,
    const ParsedEvent& item)
{
    event.setEventIdentifier(series.identifier.toString());
    const EventFields& f = item.fields;
    event.setTitle(f.title);
    event.setLocation(f.location);
    event.setNotes(f.notes);
    event.setURL(f.url());
    if (f.extras && f.extras->attendees) {
        const QList<EKParticipant>& read = *f.extras->attendees;
        // As read (no one is the current user) unless the account names its own addresses.
        if (origin.ownAddresses.isEmpty()) {
            event.setAttendees(read);
        } else {
            // Works on a copy because the parsed list is shared with other events of the file. The
            // flag is set for each attendee, overwriting whatever was read.
            QList<EKParticipant> attendees = read;
            for (EKParticipant& p : attendees)
                p.isCurrentUser = origin.ownAddresses.contains(addressOf(p.url));
            event.setAttendees(attendees);
        }
    }
    // Rules come from the master even for an override, so each event of a series carries the
    // series' rules; without a master the item's own are used.
    const ParsedEvent& master = series.master ? *series.master : item;
    event.setRecurrenceRules(master.fields.rules());
    event.setAlarms(f.alarms());
    event.setCalendar(origin.calendar);

    stored.contentHash = origin.parsed->hash.view();
    stored.calendarIdentifier = origin.calendar->calendarIdentifier();
    stored.isRepeating = series.isRepeating();
    if (series.master)
        stored.seriesStart = series.master->start;
    // This pointer aims at the fields inside the parsed file but shares ownership of the whole
    // file, which stays in memory as long as the record does.
    stored.readFields = std::shared_ptr<const EventFields>(origin.parsed, &f);
    stored.readRules = master.fields.rules();
    // Only an override gets its recurrence id here; for the master's occurrences it stays empty
    // until materialiseOccurrence().
    if (stored.isRepeating && item.recurrenceId)
        stored.occurrence = std::shared_ptr<const ItemTime>(origin.parsed, &*item.recurrenceId);
}

void shareItem(
    EKEvent& event, EKItemStoreData& data, const EKEvent& same, const EKItemStoreData& sameData)
{
    // Both events then hold the same stored record, so a change meant for one occurrence needs a
    // copy first, as in materialiseOccurrence().
    event.shareDetailsOf(same);
    data.stored = sameData.stored;
}

void fillOccurrence(EKEvent& event, EKItemStoreData& data, const ItemOrigin& origin,
    const Series& series, const ParsedEvent& item, std::optional<qint64> occurrenceKey)
{
    // Times straight from the occurrence key: a key is epoch seconds, or wall seconds of the
    // reader's zone for dates and floating times.
    const ItemTime& start = item.start;
    const qint64 key = (occurrenceKey && !item.recurrenceId) ? *occurrenceKey : item.startKey();
    const bool allDay = start.isDate();
    event.setAllDay(allDay);
    QDateTime startDate;
    QDateTime endDate;
    ReaderTimes local;
    // Without a table from the caller, a temporary one for the current reader zone serves this
    // call alone.
    ReaderTimes& times = origin.times ? *origin.times : local;
    if (!origin.times)
        local.use(readerZone());
    const QTimeZone& zone = times.zone();
    const EventTimeKeys keys = eventTimeKeys(item, occurrenceKey);
    if (origin.sharedTimes) {
        // Shared times may be in use by other threads, so they are looked up through the const
        // at(), never through the inserting functions below.
        startDate = times.at(keys.wall, keys.start);
        endDate = times.at(keys.wall, keys.end);
    } else if (keys.wall) {
        startDate = times.fromWall(keys.start);
        endDate = times.fromWall(keys.end);
    } else {
        startDate = times.fromEpoch(keys.start);
        endDate = times.fromEpoch(keys.end);
    }
    event.setStartDate(startDate);
    event.setEndDate(endDate);

    data.filePath = origin.filePath;
    data.uid = series.uid;
    data.isOverride = item.recurrenceId.has_value();
    if (series.isRepeating()) {
        // An override is identified by the slot it replaces, not by its own start: one moved from
        // 09:00 to 11:00 keeps the key of 09:00.
        const qint64 occurrence = item.recurrenceId ? item.recurrenceKey() : key;
        data.occurrenceKey = occurrence;
        // occurrences must be in ascending order for its front to be the first. When it is empty
        // the master's start stands in.
        const qint64 first
            = series.occurrences.empty() ? series.master->startKey() : series.occurrences.front();
        data.isFirstOccurrence = occurrence <= first;
        if (!item.recurrenceId)
            event.setOccurrenceDate(startDate);
        else
            event.setOccurrenceDate(item.recurrenceId->isDate()
                    ? QDateTime(item.recurrenceId->date, QTime(0, 0), zone)
                    : item.recurrenceId->toDateTime());
    }
    data.readStart = startDate;
    data.readEnd = endDate;
    data.readAllDay = allDay;
}

EKReminderPtr makeReminder(const ItemOrigin& origin, const ParsedTodo& todo)
{
    auto reminder = std::make_shared<EKReminder>();
    reminder->setCalendarItemIdentifier(todo.identifier);
    reminder->setTitle(todo.title);
    reminder->setNotes(todo.notes);
    reminder->setURL(todo.url);
    reminder->setDueDateComponents(todo.due);
    reminder->setCompleted(todo.isCompleted);
    reminder->setCompletionDate(todo.completionDate);
    reminder->setCalendar(origin.calendar);
    auto stored = std::make_shared<EKStoredItem>();
    stored->contentHash = origin.parsed->hash.view();
    stored->calendarIdentifier = origin.calendar->calendarIdentifier();
    stored->readTodo = std::shared_ptr<const ParsedTodo>(origin.parsed, &todo);
    auto data = std::make_shared<EKItemStoreData>();
    data->stored = std::move(stored);
    data->filePath = origin.filePath;
    data->uid = todo.uid;
    reminder->setStoreData(data);
    return reminder;
}

void appendEvents(
    QList<EKEventPtr>& out, const ItemOrigin& origin, Series& series, const KeyRange& range)
{
    const qint64 from = range.from;
    const qint64 to = range.to;
    const qint64 wallFrom = range.wallFrom;
    const qint64 wallTo = range.wallTo;
    if (!series.isRepeating()) {
        // The event, or the overrides of a series whose master the file does not hold.
        auto add = [&](const ParsedEvent& item) {
            // Each item is compared with the range of its own key kind; overrides without a master
            // may mix both kinds.
            const bool wall = isWallKind(item.start.kind);
            if (overlaps(
                    item.startKey(), item.endKey(), wall ? wallFrom : from, wall ? wallTo : to))
                out << makeEvent(origin, series, item, std::nullopt);
        };
        if (series.master) {
            add(*series.master);
        } else {
            for (const ParsedEvent& o : std::as_const(series.overrides))
                add(o);
        }
        return;
    }
    const ParsedEvent& master = *series.master;
    const bool wall = isWallKind(master.start.kind);
    const qint64 lo = wall ? wallFrom : from;
    const qint64 hi = wall ? wallTo : to;
    // Must run before the search below, which sees only occurrences already expanded.
    expandSeries(series, hi + kExpansionAheadSeconds, origin.filePath);
    const qint64 duration = master.endKey() - master.startKey();
    // Compares the replaced slot, so an override moved out of the range still suppresses the
    // master's occurrence there.
    auto overridden = [&series](qint64 key) {
        for (const ParsedEvent& o : std::as_const(series.overrides)) {
            if (o.recurrenceKey() == key)
                return true;
        }
        return false;
    };
    // An occurrence that starts before the range can reach into it, so the search begins one
    // duration early: with lo 1000 and duration 300 it starts at 700. One at exactly 700 ends at
    // 1000 and is dropped by overlaps().
    auto it = std::lower_bound(series.occurrences.begin(), series.occurrences.end(), lo - duration);
    int given = 0;
    // The master's occurrences share the fields and the record of the first one made.
    EKEventPtr first;
    for (; it != series.occurrences.end() && *it < hi; ++it) {
        if (overridden(*it) || !overlaps(*it, *it + duration, lo, hi))
            continue;
        // Counts only occurrences that would be handed out; skipped ones cost nothing. The
        // overrides after the loop are added even when the limit was hit.
        if (++given > kMaxOccurrencesPerQuery) {
            if (!series.queryCapLogged)
                qCWarning(lcCalendarStore,
                    "Repeating event in %s gives more than %d occurrences; the rest is "
                    "left out",
                    qUtf8Printable(origin.filePath), kMaxOccurrencesPerQuery);
            series.queryCapLogged = true;
            break;
        }
        if (!first) {
            first = makeEvent(origin, series, master, *it);
            out << first;
            continue;
        }
        auto event = std::make_shared<EKEvent>();
        auto data = std::make_shared<EKItemStoreData>();
        shareItem(*event, *data, *first, *first->storeData());
        fillOccurrence(*event, *data, origin, series, master, *it);
        event->setStoreData(std::move(data));
        out << std::move(event);
    }
    for (const ParsedEvent& o : std::as_const(series.overrides)) {
        // An override may be of another time kind than its master, so it is converted to an
        // instant and compared with the epoch range. Its present start decides, so one moved into
        // the range appears even if its slot lies outside.
        const QDateTime start = o.start.toDateTime();
        const qint64 s = start.toSecsSinceEpoch();
        const qint64 e = s + o.durationSeconds;
        if (overlaps(s, e, from, to))
            out << makeEvent(origin, series, o, std::nullopt);
    }
}

EKEventPtr firstEvent(const ItemOrigin& origin, Series& series)
{
    if (!series.master)
        return series.overrides.isEmpty()
            ? nullptr
            : makeEvent(origin, series, series.overrides.first(), std::nullopt);
    if (!series.isRepeating())
        return makeEvent(origin, series, *series.master, std::nullopt);
    // The end lies past the master's own start, so that a first occurrence later than the start
    // can still be found within the margin.
    expandSeries(series, series.master->startKey() + 1 + kExpansionAheadSeconds, origin.filePath);
    const qint64 first
        = series.occurrences.empty() ? series.master->startKey() : series.occurrences.front();
    for (const ParsedEvent& o : std::as_const(series.overrides)) {
        // If the first occurrence was overridden, the override is the event to return.
        if (o.recurrenceKey() == first)
            return makeEvent(origin, series, o, std::nullopt);
    }
    return makeEvent(origin, series, *series.master, first);
}

void materialiseOccurrence(EKItemStoreData& data)
{
    // Nothing to do for an event that does not repeat, nor for one whose recurrence id is already
    // there, as with overrides. A second call therefore changes nothing.
    if (!data.occurrenceKey || data.stored->occurrence)
        return;
    // The item's record is shared with the other occurrences: this one gets a copy of its own.
    auto stored = std::make_shared<EKStoredItem>(*data.stored);
    stored->occurrence
        = std::make_shared<const ItemTime>(timeOfKey(*data.occurrenceKey, stored->seriesStart));
    data.stored = std::move(stored);
}

} // namespace CalendarStore
