#pragma once

#include "Platform/CalendarStore/EKTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The name under which the store posts its change notification on the default
// NotificationCenter: once per write of any connection of the process, and once per burst of
// changes that other programs make to the store's folders.
inline const QString EKEventStoreChangedNotification
    = QStringLiteral("EKEventStoreChangedNotification");

// A query for events overlapping [startDate, endDate) in the calendars (none: all).
struct EKEventPredicate
{
    QDateTime startDate;
    QDateTime endDate;
    std::optional<QList<EKCalendarPtr>> calendars;
};

// A query for the reminders of the lists (none: all lists; an empty list: none).
struct EKReminderPredicate
{
    std::optional<QList<EKCalendarPtr>> calendars;
};

class EKStoreRoot;

// A connection to the calendar store: a tree of iCalendar files,
// root/<account>/<collection>/<item>.ics. Connections of one process over the same root share
// one cache. A connection is used by one thread at a time (its service's worker). Failures are
// thrown as LocalizedError.
//
// A collection is an event calendar, a reminder list or both: its "components" file (VEVENT,
// VTODO or both) decides; without one, its items do (events, todos, or both when it holds
// both); an empty folder without one is a calendar. The attendee who is the current user is
// the one whose address is listed in the account's "addresses" file (one per line).
// Identifiers are digests of folder names and UIDs: stable, and never turned into a path.
// Saves and removals act on the occurrence the event object stands for.
class EKEventStore
{
public:
    // $XDG_DATA_HOME/mirelo/calendars
    static QString defaultRootPath();

    explicit EKEventStore(const QString& rootPath = defaultRootPath());
    ~EKEventStore();

    EKEventStore(const EKEventStore&) = delete;
    EKEventStore& operator=(const EKEventStore&) = delete;

    QString rootPath() const;
    // The folder of a calendar or reminder list of this store, to show it in a file manager;
    // empty for one that the store did not hand out.
    static QString folderPath(const EKCalendar& calendar);

    // Full access: true when the root exists (or could be made) and can be read, false when it
    // cannot be read for lack of permission; any other failure is thrown.
    bool requestFullAccessToEvents();
    bool requestFullAccessToReminders();

    EKEventPredicate predicateForEvents(const QDateTime& startDate, const QDateTime& endDate,
        const std::optional<QList<EKCalendarPtr>>& calendars) const;
    // Every event and occurrence overlapping the predicate's range, in no promised order. The
    // events are shared: the store hands the same objects out again (to every connection and
    // thread) while they stay as they are; to change one, change a copy.
    QList<EKEventConstPtr> eventsMatchingPredicate(const EKEventPredicate& predicate);

    EKReminderPredicate predicateForReminders(
        const std::optional<QList<EKCalendarPtr>>& calendars) const;
    QList<EKReminderPtr> remindersMatchingPredicate(const EKReminderPredicate& predicate);

    QList<EKCalendarPtr> calendarsForEntityType(EKEntityType type);
    EKCalendarPtr calendarWithIdentifier(const QString& identifier);
    EKCalendarPtr defaultCalendarForNewEvents();

    // The event with that identifier (for a repeating event, its first occurrence), or null.
    EKEventPtr eventWithIdentifier(const QString& identifier);
    // The occurrence of the event with that identifier that starts at occurrenceStart, as the
    // store holds it now, or null when none starts there.
    EKEventPtr eventWithIdentifier(const QString& identifier, const QDateTime& occurrenceStart);

    // Writes commit at once and post the change notification. A save leaves the event standing
    // for what was written (its identifier, calendar and the store's record of what it read).
    void saveEvent(const EKEventPtr& event, EKSpan span);
    void removeEvent(const EKEventConstPtr& event, EKSpan span);
    void saveReminder(const EKReminderPtr& reminder);
    void removeReminder(const EKReminderPtr& reminder);

    // How many item files the connections of this root have parsed so far.
    int parsedFileCount() const;
    // Whether the store still has to look at folders that changed, after which it may post
    // its change notification. Main thread only.
    bool isCheckingForChanges() const;

private:
    friend class EKEvent;
    std::shared_ptr<EKStoreRoot> m_root;
};
