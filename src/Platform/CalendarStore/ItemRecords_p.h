#pragma once

#include "Platform/CalendarStore/EKStoreData_p.h"
#include "Platform/CalendarStore/EKTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

// The records a parsed item file gives: events and occurrences for a range, the event an
// identifier names, reminders. Pure functions of what was read; the store's queries call them
// per series, and tests call them on a file without a store.
namespace CalendarStore {

// Instants in the reader's zone, made once per key. A QDateTime in a zone costs Qt a few
// hundred nanoseconds to make, and the queries of a view hand out the same times again and
// again. Not thread-safe: its owner guards it.
class ReaderTimes
{
public:
    // Keeps what was made when the zone is the same as before, else starts over.
    void use(const QTimeZone& zone);
    const QTimeZone& zone() const { return m_zone; }
    QDateTime fromEpoch(qint64 seconds);
    // A wall time (read as if it were UTC) in the reader's zone.
    QDateTime fromWall(qint64 wallSeconds);
    // Starts over unless count more times fit beside those kept.
    void makeRoom(qsizetype count);
    // Without keeping what is made: for threads that share the times while none adds any.
    QDateTime at(bool wall, qint64 key) const;

private:
    static constexpr qsizetype kMaxKept = 1 << 17;
    QTimeZone m_zone;
    QByteArray m_zoneId;
    QHash<qint64, QDateTime> m_epoch;
    QHash<qint64, QDateTime> m_wall;
};

// Where the records come from: the file, what was read from it, the calendar or list they
// belong to and the addresses of the account's own user (lower case, without "mailto:").
struct ItemOrigin
{
    const QString& filePath;
    const std::shared_ptr<ParsedFile>& parsed;
    const EKCalendarPtr& calendar;
    const QSet<QString>& ownAddresses;
    // The times made so far in the reader's zone, when the caller keeps them; when shared, they
    // are only looked up (the caller made them beforehand).
    ReaderTimes* times = nullptr;
    bool sharedTimes = false;
};

// How far past a query's end a series is expanded by appendEvents and firstEvent.
constexpr qint64 kExpansionAheadSeconds = qint64(2 * 366) * 86400;

// A query's range [start, end) in both kinds of occurrence key.
struct KeyRange
{
    qint64 from = 0;
    qint64 to = 0;
    // Wall seconds of the reader's zone, for dates and floating times.
    qint64 wallFrom = 0;
    qint64 wallTo = 0;

    static KeyRange of(const QDateTime& start, const QDateTime& end);
};

// The keys of an event's start and end as its times are made from: wall seconds for dates and
// floating times (an all-day event from the start of its first day to the last second of its
// last), else epoch seconds.
struct EventTimeKeys
{
    bool wall = false;
    qint64 start = 0;
    qint64 end = 0;
};
EventTimeKeys eventTimeKeys(const ParsedEvent& item, std::optional<qint64> occurrenceKey);

// The event for one component of the series; occurrenceKey names an occurrence of the master.
EKEventPtr makeEvent(const ItemOrigin& origin, const Series& series, const ParsedEvent& item,
    std::optional<qint64> occurrenceKey);
// The same in two steps, into objects made by the caller and new as made (a thread that fills
// objects that another made allocates next to nothing). fillItem gives the event and the
// store's record of the item what is the same for each occurrence of the component, or
// shareItem takes both from an event made for the same component from the same origin;
// fillOccurrence gives the event and its record the rest. The caller sets the records.
void fillItem(EKEvent& event, EKStoredItem& stored, const ItemOrigin& origin, const Series& series,
    const ParsedEvent& item);
void shareItem(
    EKEvent& event, EKItemStoreData& data, const EKEvent& same, const EKItemStoreData& sameData);
void fillOccurrence(EKEvent& event, EKItemStoreData& data, const ItemOrigin& origin,
    const Series& series, const ParsedEvent& item, std::optional<qint64> occurrenceKey);
EKReminderPtr makeReminder(const ItemOrigin& origin, const ParsedTodo& todo);

// Appends the series' events that overlap the range: a single event, or the occurrences of a
// repeating one with its overrides in their place (extends the series' occurrence index).
void appendEvents(
    QList<EKEventPtr>& out, const ItemOrigin& origin, Series& series, const KeyRange& range);

// The event the series' identifier stands for: for a repeating event its first occurrence.
EKEventPtr firstEvent(const ItemOrigin& origin, Series& series);

// The occurrence's recurrence id in the series' own kind and zone, made only when written.
void materialiseOccurrence(EKItemStoreData& data);

} // namespace CalendarStore
