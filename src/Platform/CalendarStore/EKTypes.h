#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QUrl>

#include <memory>
#include <optional>

// The records of the calendar store: sources (accounts), calendars and reminder lists, events,
// reminders, participants, recurrence rules and alarms. They are plain objects shared by
// pointer; the store fills them and takes them back for saving. Each carries an opaque
// reference to the item it came from, which only the store reads.
//
// An event handed to another thread is never changed afterwards: whoever wants to change one
// copies it (EKEvent copies are cheap and stand for the same stored item) and hands the copy on.

enum class EKEntityType { Event, Reminder };

// Which occurrences of a repeating event a save or a removal applies to.
enum class EKSpan { ThisEvent, FutureEvents };

enum class EKRecurrenceFrequency { Daily, Weekly, Monthly, Yearly };

// The participant statuses with their platform values; Declined is 3.
enum class EKParticipantStatus {
    Unknown = 0,
    Pending = 1,
    Accepted = 2,
    Declined = 3,
    Tentative = 4,
    Delegated = 5,
    Completed = 6,
    InProcess = 7,
};

class EKRecurrenceRule
{
public:
    // A rule with the frequency and interval and no end.
    explicit EKRecurrenceRule(EKRecurrenceFrequency frequency, int interval = 1)
        : m_frequency(frequency)
        , m_interval(interval)
    {
    }

    EKRecurrenceFrequency frequency() const { return m_frequency; }
    int interval() const { return m_interval; }

    // The iCalendar RRULE value the rule was read from, kept so that an unchanged rule is
    // written back as it was (COUNT, UNTIL, BYDAY...). Empty for a rule made here.
    QString iCalendarValue() const { return m_iCalendarValue; }
    void setICalendarValue(const QString& value) { m_iCalendarValue = value; }

private:
    EKRecurrenceFrequency m_frequency;
    int m_interval = 1;
    QString m_iCalendarValue;
};

class EKAlarm
{
public:
    // An alarm at offset seconds from the start (negative: before it).
    static EKAlarm alarmWithRelativeOffset(double offset) { return EKAlarm(offset); }
    double relativeOffset() const { return m_relativeOffset; }

private:
    explicit EKAlarm(double offset)
        : m_relativeOffset(offset)
    {
    }
    double m_relativeOffset = 0;
};

struct EKParticipant
{
    QString name;
    QUrl url; // mailto: address
    bool isCurrentUser = false;
    EKParticipantStatus participantStatus = EKParticipantStatus::Unknown;
};

// A source: one account folder of the store.
class EKSource
{
public:
    QString sourceIdentifier() const { return m_identifier; }
    QString title() const { return m_title; }

    void setSourceIdentifier(const QString& identifier) { m_identifier = identifier; }
    void setTitle(const QString& title) { m_title = title; }

private:
    QString m_identifier;
    QString m_title;
};
using EKSourcePtr = std::shared_ptr<EKSource>;

struct EKCalendarStoreData;
struct EKItemStoreData;

// A calendar (events) or a reminder list (reminders): one collection folder of the store.
class EKCalendar
{
public:
    QString calendarIdentifier() const { return m_identifier; }
    QString title() const { return m_title; }
    // The calendar's colour (the platform's CGColor).
    QColor color() const { return m_color; }
    bool allowsContentModifications() const { return m_allowsContentModifications; }
    EKSourcePtr source() const { return m_source; }
    EKEntityType entityType() const { return m_entityType; }

    void setCalendarIdentifier(const QString& identifier) { m_identifier = identifier; }
    void setTitle(const QString& title) { m_title = title; }
    void setColor(const QColor& color) { m_color = color; }
    void setAllowsContentModifications(bool allows) { m_allowsContentModifications = allows; }
    void setSource(EKSourcePtr source) { m_source = std::move(source); }
    void setEntityType(EKEntityType type) { m_entityType = type; }

    std::shared_ptr<EKCalendarStoreData> storeData() const { return m_storeData; }
    void setStoreData(std::shared_ptr<EKCalendarStoreData> data) { m_storeData = std::move(data); }

private:
    QString m_identifier;
    QString m_title;
    QColor m_color;
    bool m_allowsContentModifications = false;
    EKSourcePtr m_source;
    EKEntityType m_entityType = EKEntityType::Event;
    std::shared_ptr<EKCalendarStoreData> m_storeData;
};
using EKCalendarPtr = std::shared_ptr<EKCalendar>;

class EKEventStore;

// The fields of an event that are the same for every occurrence of the stored item it stands
// for. The occurrences the store hands out for one item, and copies of them, share one; a
// setter gives the event it is called on a copy of its own first.
// The optional fields are held with a bit each that tells whether they are there, in the room
// that the count of owners leaves.
struct EKEventDetails : QSharedData
{
    enum Field : quint8 {
        Identifier = 1 << 0,
        Title = 1 << 1,
        Location = 1 << 2,
        Notes = 1 << 3,
        Url = 1 << 4,
        Attendees = 1 << 5,
    };
    quint8 present = 0;
    QString identifier;
    QString title;
    QString location;
    QString notes;
    QUrl url;
    QList<EKParticipant> attendees;
    QList<EKRecurrenceRule> recurrenceRules;
    QList<EKAlarm> alarms;
    EKCalendarPtr calendar;

    bool has(Field field) const { return present & field; }
    template <typename T> std::optional<T> get(Field field, const T& value) const
    {
        return has(field) ? std::optional<T>(value) : std::nullopt;
    }
    template <typename T> void set(Field field, T& member, std::optional<T> value)
    {
        if (value) {
            member = *std::move(value);
            present |= field;
        } else {
            member = T();
            present &= quint8(~field);
        }
    }
};

// One event, or one occurrence of a repeating event.
class EKEvent
{
public:
    // A new event that the store has not saved yet.
    static std::shared_ptr<EKEvent> eventWithEventStore(EKEventStore& store);

    EKEvent() { new (&m_record.held) Held(); }
    // A copy stands for the same stored item as read: it shares the store's record of what was
    // read, which nobody changes in place (a save gives the saved event a new one), and the
    // fields until either changes them, so editing the copy leaves the original as it was.
    EKEvent(const EKEvent& other)
        : m_details(other.m_details)
        , m_startDate(other.m_startDate)
        , m_endDate(other.m_endDate)
        , m_occurrenceDate(other.m_occurrenceDate)
        , m_isAllDay(other.m_isAllDay)
        , m_hasOccurrenceDate(other.m_hasOccurrenceDate)
    {
        new (&m_record.held) Held(other.storeData());
    }
    EKEvent& operator=(const EKEvent& other)
    {
        if (this == &other)
            return *this;
        m_details = other.m_details;
        m_startDate = other.m_startDate;
        m_endDate = other.m_endDate;
        m_occurrenceDate = other.m_occurrenceDate;
        m_isAllDay = other.m_isAllDay;
        m_hasOccurrenceDate = other.m_hasOccurrenceDate;
        setStoreData(other.storeData());
        return *this;
    }
    ~EKEvent() { resetRecord(); }

    // Shared by all occurrences of a repeating event; absent until the event is saved.
    std::optional<QString> eventIdentifier() const
    {
        return details().get(EKEventDetails::Identifier, details().identifier);
    }
    std::optional<QString> title() const
    {
        return details().get(EKEventDetails::Title, details().title);
    }
    // Instants in the reader's time zone. An all-day event runs from 00:00 of its first day to
    // 23:59:59 of its last day; on save, an end at exactly 00:00 of a later day ends the event
    // on the day before, any other end on its own day.
    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    bool isAllDay() const { return m_isAllDay; }
    EKCalendarPtr calendar() const { return details().calendar; }
    std::optional<QString> location() const
    {
        return details().get(EKEventDetails::Location, details().location);
    }
    std::optional<QString> notes() const
    {
        return details().get(EKEventDetails::Notes, details().notes);
    }
    bool hasNotes() const
    {
        return details().has(EKEventDetails::Notes) && !details().notes.isEmpty();
    }
    std::optional<QUrl> URL() const { return details().get(EKEventDetails::Url, details().url); }
    bool hasAttendees() const
    {
        return details().has(EKEventDetails::Attendees) && !details().attendees.isEmpty();
    }
    std::optional<QList<EKParticipant>> attendees() const
    {
        return details().get(EKEventDetails::Attendees, details().attendees);
    }
    bool hasRecurrenceRules() const { return !details().recurrenceRules.isEmpty(); }
    QList<EKRecurrenceRule> recurrenceRules() const { return details().recurrenceRules; }
    QList<EKAlarm> alarms() const { return details().alarms; }
    // For an occurrence of a repeating event: its start as the series gives it (before any
    // change made to that occurrence alone).
    std::optional<QDateTime> occurrenceDate() const
    {
        return m_hasOccurrenceDate ? std::optional<QDateTime>(m_occurrenceDate) : std::nullopt;
    }

    void setEventIdentifier(std::optional<QString> identifier)
    {
        setDetail(EKEventDetails::Identifier, &EKEventDetails::identifier, std::move(identifier));
    }
    void setTitle(std::optional<QString> title)
    {
        setDetail(EKEventDetails::Title, &EKEventDetails::title, std::move(title));
    }
    void setStartDate(const QDateTime& start) { m_startDate = start; }
    void setEndDate(const QDateTime& end) { m_endDate = end; }
    void setAllDay(bool allDay) { m_isAllDay = allDay; }
    void setCalendar(EKCalendarPtr calendar) { editDetails().calendar = std::move(calendar); }
    void setLocation(std::optional<QString> location)
    {
        setDetail(EKEventDetails::Location, &EKEventDetails::location, std::move(location));
    }
    void setNotes(std::optional<QString> notes)
    {
        setDetail(EKEventDetails::Notes, &EKEventDetails::notes, std::move(notes));
    }
    void setURL(std::optional<QUrl> url)
    {
        setDetail(EKEventDetails::Url, &EKEventDetails::url, std::move(url));
    }
    void setAttendees(std::optional<QList<EKParticipant>> attendees)
    {
        setDetail(EKEventDetails::Attendees, &EKEventDetails::attendees, std::move(attendees));
    }
    // None removes every rule.
    void setRecurrenceRules(std::optional<QList<EKRecurrenceRule>> rules)
    {
        editDetails().recurrenceRules = rules.value_or(QList<EKRecurrenceRule>());
    }
    // None removes every alarm.
    void setAlarms(std::optional<QList<EKAlarm>> alarms)
    {
        editDetails().alarms = alarms.value_or(QList<EKAlarm>());
    }
    void setOccurrenceDate(std::optional<QDateTime> date)
    {
        m_hasOccurrenceDate = date.has_value();
        m_occurrenceDate = date.value_or(QDateTime());
    }

    std::shared_ptr<const EKItemStoreData> storeData() const
    {
        return m_recordInBlock ? m_record.inBlock.lock() : m_record.held;
    }
    void setStoreData(std::shared_ptr<const EKItemStoreData> data)
    {
        if (m_recordInBlock) {
            resetRecord();
            new (&m_record.held) Held();
        }
        m_record.held = std::move(data);
    }
    // For the store: the record lives in the block that holds this event, and whoever holds
    // the event holds the block, so that the event refers to it without owning it (owning it,
    // the block would own itself). A copy owns the record, and the block with it.
    void setStoreDataInBlock(const std::shared_ptr<const EKItemStoreData>& record)
    {
        resetRecord();
        new (&m_record.inBlock) InBlock(record);
        m_recordInBlock = true;
    }

    // For the store: this event takes the other's fields as they are, sharing them.
    void shareDetailsOf(const EKEvent& other) { m_details = other.m_details; }
    bool sharesDetailsWith(const EKEvent& other) const
    {
        return m_details && m_details == other.m_details;
    }

private:
    const EKEventDetails& details() const
    {
        static const EKEventDetails none;
        return m_details ? *m_details.constData() : none;
    }
    template <typename T>
    void setDetail(EKEventDetails::Field field, T EKEventDetails::*member, std::optional<T> value)
    {
        EKEventDetails& d = editDetails();
        d.set(field, d.*member, std::move(value));
    }
    EKEventDetails& editDetails()
    {
        if (!m_details)
            m_details = new EKEventDetails;
        return *m_details; // detaches from the events that shared it
    }

    using Held = std::shared_ptr<const EKItemStoreData>;
    using InBlock = std::weak_ptr<const EKItemStoreData>;
    void resetRecord()
    {
        if (m_recordInBlock)
            m_record.inBlock.~InBlock();
        else
            m_record.held.~Held();
        m_recordInBlock = false;
    }

    QSharedDataPointer<EKEventDetails> m_details;
    QDateTime m_startDate;
    QDateTime m_endDate;
    QDateTime m_occurrenceDate;
    bool m_isAllDay = false;
    bool m_hasOccurrenceDate = false;
    bool m_recordInBlock = false;
    // The store's record of the item: held, or in the event's block (one or the other, in the
    // room of one, as every occurrence a query hands out has one).
    union Record {
        Record() { }
        ~Record() { }
        Held held;
        InBlock inBlock;
    } m_record;
};
using EKEventPtr = std::shared_ptr<EKEvent>;
// An event that nothing changes any more: what records hold and what crosses threads.
using EKEventConstPtr = std::shared_ptr<const EKEvent>;

// The due date of a reminder as the store keeps it: a day, optionally a time, and the time
// zone the components carry (none: floating, read in the current time zone).
struct EKDateComponents
{
    QDate date;
    std::optional<QTime> time;
    std::optional<QTimeZone> timeZone;

    // The instant the components give by themselves; none without a valid day.
    std::optional<QDateTime> toDateTime() const
    {
        if (!date.isValid())
            return std::nullopt;
        const QTime clock = time.value_or(QTime(0, 0));
        if (timeZone && timeZone->isValid())
            return QDateTime(date, clock, *timeZone);
        return QDateTime(date, clock);
    }
};

class EKReminder
{
public:
    QString calendarItemIdentifier() const { return m_identifier; }
    std::optional<QString> title() const { return m_title; }
    std::optional<EKDateComponents> dueDateComponents() const { return m_due; }
    bool isCompleted() const { return m_isCompleted; }
    std::optional<QDateTime> completionDate() const { return m_completionDate; }
    EKCalendarPtr calendar() const { return m_calendar; }
    std::optional<QUrl> URL() const { return m_url; }
    std::optional<QString> notes() const { return m_notes; }

    void setCalendarItemIdentifier(const QString& identifier) { m_identifier = identifier; }
    void setTitle(std::optional<QString> title) { m_title = std::move(title); }
    void setDueDateComponents(std::optional<EKDateComponents> due) { m_due = std::move(due); }
    void setCompleted(bool completed) { m_isCompleted = completed; }
    void setCompletionDate(std::optional<QDateTime> date) { m_completionDate = std::move(date); }
    void setCalendar(EKCalendarPtr calendar) { m_calendar = std::move(calendar); }
    void setURL(std::optional<QUrl> url) { m_url = std::move(url); }
    void setNotes(std::optional<QString> notes) { m_notes = std::move(notes); }

    std::shared_ptr<EKItemStoreData> storeData() const { return m_storeData; }
    void setStoreData(std::shared_ptr<EKItemStoreData> data) { m_storeData = std::move(data); }

private:
    QString m_identifier;
    std::optional<QString> m_title;
    std::optional<EKDateComponents> m_due;
    bool m_isCompleted = false;
    std::optional<QDateTime> m_completionDate;
    EKCalendarPtr m_calendar;
    std::optional<QUrl> m_url;
    std::optional<QString> m_notes;
    std::shared_ptr<EKItemStoreData> m_storeData;
};
using EKReminderPtr = std::shared_ptr<EKReminder>;
