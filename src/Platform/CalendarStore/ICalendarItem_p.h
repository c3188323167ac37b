#pragma once

#include "Platform/CalendarStore/EKStoreData_p.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class EKEvent;
class EKReminder;

// The iCalendar side of the store: reading one item file into plain data, expanding a series,
// and turning a save or a removal into new file contents. Nothing here touches the disk, reads
// the clock or makes up a name, so that tests can hold the results against golden files.
//
// Times, zones and identifiers are in ICalendarItem.cpp, reading in ICalendarReader.cpp, the
// expansion in ICalendarRecurrence.cpp, writing in ICalendarEventWriter.cpp and
// ICalendarReminderWriter.cpp over the component edits of ICalendarEdit_p.h; libical itself
// only appears behind ICalendarSupport_p.h.
namespace CalendarStore {

// Files over this are skipped: an item of one event is a few kilobytes, and a megabyte of
// dense lines (thousands of exceptions) takes libical and the reader about 100 ms.
constexpr qint64 kMaxFileSize = 1024 * 1024;
// Components nested in one another (VCALENDAR, VEVENT, VALARM is three), and the length of one
// content line with its folds undone.
constexpr int kMaxNesting = 16;
constexpr qint64 kMaxLineLength = 256 * 1024;
// Occurrences one series may hold in its index, and give to one query.
constexpr int kMaxOccurrencesPerSeries = 20000;
constexpr int kMaxOccurrencesPerQuery = 2000;
// Rules (RRULE) one series expands, and the time one rule may take at one expansion when its
// occurrences come slowly.
constexpr int kMaxRulesPerSeries = 8;
constexpr qint64 kRuleTimeBudgetMs = 25;

QString itemIdentifier(const QString& calendarIdentifier, const QString& uid);
QByteArray contentHash(const QByteArray& bytes);

// The zone a TZID names: an IANA name (libical's prefixes stripped) or a Windows name.
// Resolved once per TZID for the process.
std::optional<QTimeZone> resolveZone(const QString& tzid, QString* ianaName);
// The reader's zone. Dates handed out carry it rather than Qt's local time, whose every
// conversion asks the C library (and the disk) for the zone again.
QTimeZone readerZone();

// The instant in the zone. Qt makes a QDateTime from epoch seconds with a copy of the zone's
// data of its own (about 180 bytes, against 48 for one made from its wall time, which shares
// the zone): the store hands out hundreds of thousands.
QDateTime instantInZone(qint64 seconds, const QTimeZone& zone);

// The IANA name of the reader's zone, or empty when it has none that other programs know.
QString systemZoneId();

// Reads an item file. The identifiers of the collection's event and reminder sides name the
// items; pathForLog only appears in log lines.
ParsedFile parseItemFile(const QByteArray& bytes, const QString& pathForLog,
    const QString& eventCalendarId, const QString& reminderListId);

// Extends the series' occurrences so that they hold every occurrence below untilKey (bounded
// by kMaxOccurrencesPerSeries). Each expansion starts from the series' start: callers ask for
// more than they need, so that the next ones find it done.
void expandSeries(Series& series, qint64 untilKey, const QString& pathForLog);

// The result of a write: new contents, or an empty optional for a file to remove.
struct FileChange
{
    QString path; // empty: a new file in newFileFolder
    QString newFileFolder;
    std::optional<QByteArray> contents;
};

// Thrown by the writers with the catalogue key of the failure.
struct WriteRefused
{
    const char* key;
};

// What a write takes from outside: the instant it is made at (DTSTAMP, LAST-MODIFIED, the
// completion of a reminder marked done without a date) and the UIDs of new items. The writers
// read nothing else, so that the same inputs give the same bytes.
struct WriteContext
{
    QDateTime now;
    std::function<QString()> newUid;

    // Clock::now() and random UUIDs.
    static WriteContext current();
};

// New contents for saving the event with the span into existing (bytes of its file) or into
// a new file (existing empty). May give a second file (the future part of a split series).
QList<FileChange> saveEventChanges(const QByteArray& existing, const EKEvent& event,
    const EKItemStoreData* data, EKSpan span, const WriteContext& context);
QList<FileChange> removeEventChanges(const QByteArray& existing, const EKEvent& event,
    const EKItemStoreData& data, EKSpan span, const WriteContext& context);
// Moves the item's components out of one file into a new one: the contents of the new file
// and of the old one (empty optional when nothing remains).
std::pair<QByteArray, std::optional<QByteArray>> splitItemOut(
    const QByteArray& existing, const QString& uid);
QByteArray saveReminderContents(const QByteArray& existing, const EKReminder& reminder,
    const EKItemStoreData* data, const WriteContext& context);
std::optional<QByteArray> removeReminderContents(const QByteArray& existing, const QString& uid);

// A new collection's metadata and a new item's name.
QString newItemFileName();

} // namespace CalendarStore
