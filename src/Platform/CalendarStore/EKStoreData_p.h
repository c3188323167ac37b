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

#include <algorithm>
#include <array>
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

// A text that may be absent, at the cost of a QString (a std::optional<QString> costs 8 bytes
// more): a null QString stands for none, and a text that is there is never null, even empty.
// It reads as a std::optional<QString>.
class OptionalText
{
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) { }
    OptionalText(const QString& text)
        : m_text(present(text))
    {
    }
    OptionalText(const std::optional<QString>& text)
        : m_text(text ? present(*text) : QString())
    {
    }
    OptionalText& operator=(const std::optional<QString>& text)
    {
        m_text = text ? present(*text) : QString();
        return *this;
    }
    OptionalText& operator=(const QString& text)
    {
        m_text = present(text);
        return *this;
    }
    OptionalText& operator=(std::nullopt_t)
    {
        m_text = QString();
        return *this;
    }

    bool has_value() const { return !m_text.isNull(); }
    explicit operator bool() const { return has_value(); }
    const QString& operator*() const { return m_text; }
    const QString* operator->() const { return &m_text; }
    QString value_or(const QString& other) const { return has_value() ? m_text : other; }
    operator std::optional<QString>() const
    {
        return has_value() ? std::optional<QString>(m_text) : std::optional<QString>();
    }

    friend bool operator==(const OptionalText& a, const std::optional<QString>& b)
    {
        return a.has_value() ? b && a.m_text == *b : !b;
    }
    friend bool operator==(const OptionalText& a, const OptionalText& b)
    {
        return a.has_value() == b.has_value() && a.m_text == b.m_text;
    }

private:
    static QString present(const QString& text)
    {
        return text.isNull() ? QString::fromLatin1(QByteArrayView("")) : text;
    }

    QString m_text;
};

// A list that most owners leave empty, held apart: an empty one costs a pointer. It is copied
// with its owner and only added to.
template <typename T> class ApartList
{
public:
    ApartList& operator<<(const T& value)
    {
        m_list.make().append(value);
        return *this;
    }
    ApartList& operator<<(T&& value)
    {
        m_list.make().append(std::move(value));
        return *this;
    }

    bool isEmpty() const { return !m_list || m_list->isEmpty(); }
    qsizetype size() const { return m_list ? m_list->size() : 0; }
    const T& at(qsizetype i) const { return m_list->at(i); }
    const T& first() const { return m_list->first(); }
    // Read only, so that records that point into it stay where they are.
    const T* begin() const { return m_list ? m_list->constData() : nullptr; }
    const T* end() const { return m_list ? m_list->constData() + m_list->size() : nullptr; }

private:
    Apart<QList<T>> m_list;
};

// What few events have, held apart.
struct EventExtras
{
    std::optional<QUrl> url;
    // Addresses in lower case without "mailto:"; isCurrentUser is filled at query time.
    std::optional<QList<EKParticipant>> attendees;
    QList<EKRecurrenceRule> rules;
    QList<EKAlarm> alarms;
};

struct EventFields
{
    OptionalText title;
    OptionalText location;
    OptionalText notes;
    Apart<EventExtras> extras;

    std::optional<QUrl> url() const { return extras ? extras->url : std::nullopt; }
    QList<EKRecurrenceRule> rules() const
    {
        return extras ? extras->rules : QList<EKRecurrenceRule>();
    }
    QList<EKAlarm> alarms() const { return extras ? extras->alarms : QList<EKAlarm>(); }
};

// The recurrence id of an override, with its key (computed once when the file is read).
struct RecurrenceId : ItemTime
{
    qint64 key = 0;
};

// One VEVENT component. Every event of the store keeps one: kept small.
struct ParsedEvent
{
    EventFields fields;
    ItemTime start;
    // Elapsed seconds for timed events, whole days (as seconds) for all-day events.
    qint64 durationSeconds = 0;
    Apart<RecurrenceId> recurrenceId; // an override's
    // Computed once when the file is read.
    qint64 cachedStartKey = 0;

    int durationDays() const { return int(durationSeconds / 86400); }
    qint64 recurrenceKey() const { return recurrenceId ? recurrenceId->key : 0; }
    qint64 startKey() const { return cachedStartKey; }
    qint64 endKey() const { return cachedStartKey + durationSeconds; }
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

// The identifier of an event: 16 bytes of a digest of its calendar and UID, written as 32
// lower-case hex digits. Every series keeps one: as bytes it costs 16 bytes, as a QString 24
// and 88 more of heap.
class ItemIdentifier
{
public:
    ItemIdentifier() = default;
    // The identifier of the item with the UID in the calendar (or list).
    static ItemIdentifier of(const QString& calendarIdentifier, const QString& uid);

    bool isNull() const
    {
        return std::all_of(m_bytes.cbegin(), m_bytes.cend(), [](quint8 b) { return !b; });
    }
    // Its text, as the items handed out have it; empty for none.
    QString toString() const;

    friend bool operator==(const ItemIdentifier& a, const ItemIdentifier& b) = default;
    // Compared with a text, without making one of its own.
    friend bool operator==(const ItemIdentifier& a, const QString& text) { return a.is(text); }
    friend size_t qHash(const ItemIdentifier& id, size_t seed = 0)
    {
        return qHashBits(id.m_bytes.data(), id.m_bytes.size(), seed);
    }

private:
    bool is(QStringView text) const;

    std::array<quint8, 16> m_bytes {};
};

// The master of a series: there when its start is valid, as the reader keeps no event without
// one (a std::optional would cost 8 bytes more in every series). Reads as a std::optional.
class MasterEvent
{
public:
    MasterEvent() = default;
    MasterEvent(std::nullopt_t) { }
    MasterEvent& operator=(ParsedEvent event)
    {
        m_event = std::move(event);
        return *this;
    }
    MasterEvent& operator=(std::nullopt_t)
    {
        m_event = ParsedEvent();
        return *this;
    }

    bool has_value() const { return m_event.start.isValid(); }
    explicit operator bool() const { return has_value(); }
    const ParsedEvent& operator*() const { return m_event; }
    ParsedEvent& operator*() { return m_event; }
    const ParsedEvent* operator->() const { return &m_event; }
    ParsedEvent* operator->() { return &m_event; }

private:
    ParsedEvent m_event;
};

// Every component of one UID in a file: the master and its overrides.
struct Series
{
    QString uid;
    ItemIdentifier identifier;
    MasterEvent master;
    ApartList<ParsedEvent> overrides; // few series have any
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

// The SHA-1 of a file's bytes, kept in place: every file has one.
class FileDigest
{
public:
    FileDigest() = default;
    explicit FileDigest(const QByteArray& digest)
    {
        std::copy_n(digest.constData(), std::min(digest.size(), qsizetype(m_bytes.size())),
            m_bytes.begin());
    }
    // A view, without a copy, for the records made from the file: those keep the file (their
    // fields point into it), and one that lets go of it takes a copy of its own. Empty for
    // none.
    QByteArray view() const
    {
        const bool none = std::all_of(m_bytes.cbegin(), m_bytes.cend(), [](char c) { return !c; });
        return none ? QByteArray() : QByteArray::fromRawData(m_bytes.data(), m_bytes.size());
    }
    friend bool operator==(const FileDigest& a, const QByteArray& b) { return a.view() == b; }

private:
    std::array<char, 20> m_bytes {};
};

// The series of a file. Most files hold one: it is kept without a block of its own.
class SeriesList
{
public:
    using value_type = std::shared_ptr<Series>;

    SeriesList() = default;
    SeriesList(const SeriesList& other)
        : m_one(other.m_one)
        , m_more(other.m_more ? std::make_unique<std::vector<value_type>>(*other.m_more) : nullptr)
    {
    }
    SeriesList(SeriesList&&) noexcept = default;
    SeriesList& operator=(const SeriesList& other)
    {
        if (this != &other)
            *this = SeriesList(other);
        return *this;
    }
    SeriesList& operator=(SeriesList&&) noexcept = default;

    std::size_t size() const { return m_more ? m_more->size() : (m_one ? 1 : 0); }
    bool empty() const { return size() == 0; }
    const value_type& operator[](std::size_t i) const { return m_more ? (*m_more)[i] : m_one; }
    const value_type& front() const { return (*this)[0]; }
    const value_type* begin() const { return m_more ? m_more->data() : &m_one; }
    const value_type* end() const { return begin() + size(); }

    void push_back(value_type series)
    {
        if (!m_more && !m_one) {
            m_one = std::move(series);
            return;
        }
        if (!m_more) {
            m_more = std::make_unique<std::vector<value_type>>();
            m_more->push_back(std::move(m_one));
            m_one.reset();
        }
        m_more->push_back(std::move(series));
    }

private:
    value_type m_one; // the series of a file of one
    std::unique_ptr<std::vector<value_type>> m_more; // those of a file of more, in file order
};

struct ParsedFile
{
    bool usable = false;
    bool hasErrors = false; // malformed lines: the file is read but never rewritten
    bool hasEvents = false;
    bool hasTodos = false;
    FileDigest hash;
    SeriesList series;
    ApartList<ParsedTodo> todos; // few files have any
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
    // A view of the hash in the parsed file that readFields or readTodo keep: a record that
    // drops them for fields of its own takes a copy of the hash with them.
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
