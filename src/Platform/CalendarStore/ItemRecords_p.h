#pragma once

#include "Platform/CalendarStore/EKStoreData_p.h"
#include "Platform/CalendarStore/EKTypes.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// The records a parsed item file gives: events and occurrences for a range, the event an
// identifier names, reminders. Pure functions of what was read; the store's queries call them
// per series, and tests call them on a file without a store.
namespace CalendarStore {

// Where the records come from: the file, what was read from it, the calendar or list they
// belong to and the addresses of the account's own user (lower case, without "mailto:").
struct ItemOrigin
{
    const QString& filePath;
    const std::shared_ptr<ParsedFile>& parsed;
    const EKCalendarPtr& calendar;
    const QSet<QString>& ownAddresses;
};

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

// The event for one component of the series; occurrenceKey names an occurrence of the master.
EKEventPtr makeEvent(const ItemOrigin& origin, const Series& series, const ParsedEvent& item,
    std::optional<qint64> occurrenceKey);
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
