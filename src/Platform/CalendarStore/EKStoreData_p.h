#pragma once

#include "Platform/CalendarStore/EKStoreIndexKeys_p.h"
#include "Platform/CalendarStore/EKTypes.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QRgb>
#include <QSet>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QUrl>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace CalendarStore {

// How a DTSTART-like value reads: a day, a wall time of the reader's zone, a UTC instant or a
// wall time of a named zone.
enum class TimeKind : quint8 { Date, Floating, Utc, Zoned };

// Every event of the store keeps one or two: kept small.
struct ItemTime
{
    QDate date;
    QTime time;
    TimeKind kind = TimeKind::Floating;
    QTimeZone zone; // valid for Zoned, made from the IANA name it is written back with

    bool isValid() const { return date.isValid(); }
    bool isDate() const { return kind == TimeKind::Date; }
    QByteArray zoneId() const { return zone.id(); }
    // The instant in the reader's current zone for Date and Floating values.
    QDateTime toDateTime() const;
};

// Occurrence keys: epoch seconds for UTC and zoned series, "wall seconds" (the wall time read
// as if it were UTC) for dates and floating times, so that they follow the reader's zone.
bool isWallKind(TimeKind kind);
qint64 keyOf(const ItemTime& time);
// Epoch seconds of the time; dates and floating times are read in the reader's zone.
qint64 epochOf(const ItemTime& time);
// The same wall time (in the series' kind and zone) for a key.
ItemTime timeOfKey(qint64 key, const ItemTime& pattern);

// An optional member that few owners have, held apart: none costs a pointer. It is copied
// with its owner and reads as a std::optional of it.
template <typename T> class Apart
{
public:
    Apart() = default;
    Apart(std::nullopt_t) { }
    Apart(const T& value)
        : m_value(std::make_unique<T>(value))
    {
    }
    Apart(const std::optional<T>& value)
        : m_value(value ? std::make_unique<T>(*value) : nullptr)
    {
    }
    Apart(const Apart& other)
        : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr)
    {
    }
    Apart(Apart&&) noexcept = default;
    Apart& operator=(const Apart& other)
    {
        if (this != &other)
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        return *this;
    }
    Apart& operator=(Apart&&) noexcept = default;
    Apart& operator=(const std::optional<T>& value) { return *this = Apart(value); }
    Apart& operator=(const T& value) { return *this = Apart(value); }
    Apart& operator=(std::nullopt_t)
    {
        m_value.reset();
        return *this;
    }

    bool has_value() const { return bool(m_value); }
    explicit operator bool() const { return bool(m_value); }
    const T& operator*() const { return *m_value; }
    T& operator*() { return *m_value; }
    const T* operator->() const { return m_value.get(); }
    T* operator->() { return m_value.get(); }
    operator std::optional<T>() const
    {
        return m_value ? std::optional<T>(*m_value) : std::optional<T>();
    }
    // The value, made empty when there is none.
    T& make()
    {
        if (!m_value)
            m_value = std::make_unique<T>();
        return *m_value;
    }

    friend bool operator==(const Apart& a, const std::optional<T>& b)
    {
        return a.m_value ? b && *a.m_value == *b : !b;
    }
    friend bool operator==(const std::optional<T>& a, const Apart& b) { return b == a; }
    friend bool operator!=(const Apart& a, const std::optional<T>& b) { return !(a == b); }
    friend bool operator!=(const std::optional<T>& a, const Apart& b) { return !(b == a); }

private:
    std::unique_ptr<T> m_value;
};

struct EventFields
{
    std::optional<QString> title;
    std::optional<QString> location;
    std::optional<QString> notes;
    // Held apart, as few events have them.
    Apart<QUrl> url;
    // Addresses in lower case without "mailto:"; isCurrentUser is filled at query time.
    Apart<QList<EKParticipant>> attendees;
    QList<EKRecurrenceRule> rules;
    QList<EKAlarm> alarms;
};

// One VEVENT component.
struct ParsedEvent
{
    EventFields fields;
    ItemTime start;
    // Elapsed seconds for timed events, whole days for all-day events.
    qint64 durationSeconds = 0;
    int durationDays = 0;
    Apart<ItemTime> recurrenceId; // an override's
    // Computed once when the file is read.
    qint64 cachedStartKey = 0;
    qint64 cachedEndKey = 0;
    qint64 cachedRecurrenceKey = 0;

    qint64 startKey() const { return cachedStartKey; }
    qint64 endKey() const { return cachedEndKey; }
    void computeKeys();
};

// What a repeating series is expanded from, and what its expansions found out about its rules.
struct SeriesRules
{
    QStringList rrules; // as the file has them
    QStringList activeRules; // those expanded: each once, able to match, at most a few
    bool rulesChecked = false;
    QHash<QString, qint64> ruleStops; // the last key of rules that took too long
    QList<qint64> rdates; // keys
    QSet<qint64> exdates; // keys
};

// Every component of one UID in a file: the master and its overrides.
struct Series
{
    QString uid;
    QString identifier;
    std::optional<ParsedEvent> master;
    QList<ParsedEvent> overrides;
    // None for a master without rules or dates, as most events are.
    Apart<SeriesRules> repetition;
    bool isRepeating() const
    {
        return master && repetition
            && (!repetition->rrules.isEmpty() || !repetition->rdates.isEmpty());
    }

    // The occurrence index, built on demand and extended when a later query reaches further.
    OccurrenceKeys occurrences; // sorted keys
    qint64 expandedUntil = 0; // keys below this are in the index
    bool expansionComplete = false;
    bool capLogged = false;
    bool queryCapLogged = false;
    bool expanding = false; // a thread expands a copy of it without the store's lock
    // Its slot in the occurrence index of its collection, when that holds it (the index checks).
    qint32 indexSlot = -1;
};

struct ParsedTodo
{
    QString uid;
    QString identifier;
    std::optional<QString> title;
    std::optional<QString> notes;
    std::optional<QUrl> url;
    std::optional<EKDateComponents> due;
    bool isCompleted = false;
    std::optional<QDateTime> completionDate;
};

struct ParsedFile
{
    bool usable = false;
    bool hasErrors = false; // malformed lines: the file is read but never rewritten
    bool hasEvents = false;
    bool hasTodos = false;
    QByteArray hash;
    std::vector<std::shared_ptr<Series>> series;
    QList<ParsedTodo> todos;
};

} // namespace CalendarStore

// What the store keeps about a collection it handed out.
struct EKCalendarStoreData
{
    QString folderPath;
    QString accountPath;
    QRgb color = 0; // what color() was made from, as 0xAARRGGBB
};

// What the store keeps about a stored item it handed out that is the same for each of its
// occurrences: the events it hands out for the item share one.
struct EKStoredItem
{
    QByteArray contentHash;
    QString calendarIdentifier;

    // Events
    bool isRepeating = false;
    CalendarStore::ItemTime seriesStart;
    // Shared with the parsed file it came from; the rules are the series' (an override has none
    // of its own).
    std::shared_ptr<const CalendarStore::EventFields> readFields;
    QList<EKRecurrenceRule> readRules;
    // The recurrence id of an override (shared with the parsed file); for an occurrence of the
    // master it is made from the occurrence's key when written, into a record of its own.
    std::shared_ptr<const CalendarStore::ItemTime> occurrence;

    // Reminders: shared with the parsed file it came from.
    std::shared_ptr<const CalendarStore::ParsedTodo> readTodo;
};

namespace CalendarStore {

// An occurrence key or none, in the room of a key: none is the one value that no key takes
// (keys are seconds of years that a calendar holds).
class OptionalKey
{
public:
    OptionalKey() = default;
    OptionalKey(std::nullopt_t) { }
    OptionalKey(qint64 key)
        : m_key(key)
    {
        Q_ASSERT(key != kNone);
    }
    OptionalKey(std::optional<qint64> key)
        : m_key(key.value_or(kNone))
    {
    }

    bool has_value() const { return m_key != kNone; }
    explicit operator bool() const { return has_value(); }
    qint64 operator*() const { return m_key; }
    operator std::optional<qint64>() const
    {
        return has_value() ? std::optional<qint64>(m_key) : std::nullopt;
    }
    friend bool operator==(OptionalKey a, OptionalKey b) { return a.m_key == b.m_key; }

private:
    static constexpr qint64 kNone = std::numeric_limits<qint64>::min();
    qint64 m_key = kNone;
};

} // namespace CalendarStore

// What the store keeps about an item or occurrence it handed out: where it came from and what
// it read, so that a save writes only what the caller changed and never over a file changed
// since. Every occurrence a query hands out has one: kept small.
struct EKItemStoreData
{
    std::shared_ptr<const EKStoredItem> stored;
    QString filePath;
    QString uid;

    // Events
    CalendarStore::OptionalKey occurrenceKey;
    QDateTime readStart;
    QDateTime readEnd;
    bool isOverride = false;
    bool isFirstOccurrence = true;
    bool readAllDay = false;
};
