/*
 * Holds the state the interface shows and runs the work that changes it. Setters store a value and
 * announce it; the coroutines ask for access, load events and reminders, and save or delete. Store
 * changes, deletions and saves all end in refreshAll, which fetches the events, rebuilds the
 * month, fetches the reminders and then chooses the next event from what was loaded. The agenda is
 * not stored but computed on demand from the view models and the selected date. A coroutine can
 * outlive the moment it was started in, so state is read again after a wait where it may have
 * changed.
 */
#include "App/AppState.h"

#include "App/Settings.h"
#include "App/SettingsKeys.h"
#include "Extensions/Calendar.h"
#include "Extensions/DateOperations.h"
#include "Extensions/IcuDateFormat.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/Concurrency/SignalStream.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/Logging.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/ScriptRunner/ScriptRunner.h"
#include "Services/EventStoreService.h"
#include "Services/NotificationService.h"
#include "Services/ReminderService.h"
#include "ViewModels/CalendarViewModel.h"
#include "ViewModels/EventsViewModel.h"
#include "ViewModels/RemindersViewModel.h"
#include "ViewModels/SearchViewModel.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

namespace {

// A LocalizedError's what() is its localized description.
QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

AppState::AppState(QObject* parent)
    : AppState(UserDefaults::standard(), parent)
{
}

AppState::AppState(UserDefaults& defaults, QObject* parent)
    : AppState(defaults, QString(), nullptr, parent)
{
}

// An empty path picks the services' default constructors. The view models take references to the
// services, so the services must be built first and destroyed last; that order comes from the
// member declarations in the class, not from this list.
AppState::AppState(UserDefaults& defaults, const QString& storeRootPath,
    UNUserNotificationCenter* notificationCenter, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_selectedDate(Clock::now())
    , m_monthDate(Clock::now())
    , m_eventStore(storeRootPath.isEmpty() ? std::make_unique<EventStoreService>()
                                           : std::make_unique<EventStoreService>(storeRootPath))
    , m_reminderService(storeRootPath.isEmpty() ? std::make_unique<ReminderService>()
                                                : std::make_unique<ReminderService>(storeRootPath))
    , m_calendarVM(std::make_unique<CalendarViewModel>())
    , m_eventsVM(std::make_unique<EventsViewModel>(*m_eventStore))
    , m_remindersVM(std::make_unique<RemindersViewModel>(*m_reminderService))
    , m_searchVM(std::make_unique<SearchViewModel>(*m_eventStore))
    , m_notificationService(std::make_unique<NotificationService>(notificationCenter))
{
    // The agenda has no field of its own. These three connections cover what agendaEvents reads:
    // the selected date, the loaded days and the reminders. Another source added there needs its
    // signal connected here.
    connect(this, &AppState::selectedDateChanged, this, &AppState::agendaEventsChanged);
    connect(
        m_eventsVM.get(), &EventsViewModel::dayEventsChanged, this, &AppState::agendaEventsChanged);
    connect(m_remindersVM.get(), &RemindersViewModel::remindersChanged, this,
        &AppState::agendaEventsChanged);
}

AppState::~AppState()
{
    // Ends the watch: its loop sees the finished stream and returns without touching us.
    if (m_storeChanges)
        m_storeChanges->finish();
}

// --- tracked fields ----------------------------------------------------------------------------

void AppState::setSelectedDate(const QDateTime& date)
{
    // Writing an equal value announces nothing, so a slot that writes the same date back does not
    // start a loop. The setters below with this test work alike.
    if (m_selectedDate == date)
        return;
    m_selectedDate = date;
    Q_EMIT selectedDateChanged();
}

void AppState::setMonthDate(const QDateTime& date)
{
    if (m_monthDate == date)
        return;
    m_monthDate = date;
    Q_EMIT monthDateChanged();
}

void AppState::setNextEvent(std::optional<CalendarEvent> event, const QString& countdownText)
{
    // Both fields are stored before either signal goes out, so a slot that reads the event and the
    // text together finds a matching pair.
    m_nextEvent = std::move(event);
    const bool textChanged = m_countdownText != countdownText;
    m_countdownText = countdownText;
    // The record notifies at every write, the text only when it changed.
    Q_EMIT nextEventChanged();
    if (textChanged)
        Q_EMIT countdownTextChanged();
}

void AppState::setIsShowingEventEditor(bool showing)
{
    if (m_isShowingEventEditor == showing)
        return;
    m_isShowingEventEditor = showing;
    Q_EMIT isShowingEventEditorChanged();
}

void AppState::setIsShowingSearch(bool showing)
{
    if (m_isShowingSearch == showing)
        return;
    m_isShowingSearch = showing;
    Q_EMIT isShowingSearchChanged();
}

void AppState::setIsShowingDeleteConfirmation(bool showing)
{
    if (m_isShowingDeleteConfirmation == showing)
        return;
    m_isShowingDeleteConfirmation = showing;
    Q_EMIT isShowingDeleteConfirmationChanged();
}

void AppState::setIsShowingSpanPicker(bool showing)
{
    if (m_isShowingSpanPicker == showing)
        return;
    m_isShowingSpanPicker = showing;
    Q_EMIT isShowingSpanPickerChanged();
}

void AppState::setEditingEvent(EKEventConstPtr event)
{
    if (m_editingEvent == event)
        return;
    m_editingEvent = std::move(event);
    Q_EMIT editingEventChanged();
}

void AppState::setPendingDeleteEvent(std::optional<CalendarEvent> event)
{
    // Has no test for equality, so every write is announced, even clearing what was already empty.
    m_pendingDeleteEvent = std::move(event);
    Q_EMIT pendingDeleteEventChanged();
}

void AppState::setPendingSpanAction(SpanAction action)
{
    m_pendingSpanAction = std::move(action);
    Q_EMIT pendingSpanActionChanged();
}

void AppState::setHasCalendarAccess(bool hasAccess)
{
    if (m_hasCalendarAccess == hasAccess)
        return;
    m_hasCalendarAccess = hasAccess;
    Q_EMIT hasCalendarAccessChanged();
}

void AppState::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void AppState::setIsWatchingStoreChanges(bool watching)
{
    if (m_isWatchingStoreChanges == watching)
        return;
    m_isWatchingStoreChanges = watching;
    Q_EMIT isWatchingStoreChangesChanged();
}

// --- the pipeline ------------------------------------------------------------------------------

QCoro::Task<> AppState::requestAccessAndLoad()
{
    // Has three outcomes: empty when the request threw, in which case the access flag keeps its
    // value, false when refused, and true when granted. Reminders are asked for in each case,
    // since the two permissions are independent.
    std::optional<bool> calendarGranted;
    try {
        calendarGranted = co_await m_eventStore->requestAccess();
    } catch (const std::exception& error) {
        qCCritical(
            lcAppState, "Failed to request calendar access: %s", qUtf8Printable(describe(error)));
    }
    if (calendarGranted) {
        setHasCalendarAccess(*calendarGranted);
        if (*calendarGranted) {
            m_notificationService->registerCategories();
            co_await m_notificationService->requestPermission();
            co_await refreshAll();
        }
    }

    bool remindersGranted = false;
    try {
        remindersGranted = co_await m_reminderService->requestAccess();
    } catch (const std::exception& error) {
        qCCritical(
            lcAppState, "Failed to request reminders access: %s", qUtf8Printable(describe(error)));
        co_return;
    }
    if (!remindersGranted)
        co_return;
    // refreshAll has already fetched reminders if calendars were granted, but that was before this
    // access was asked for, so they are fetched again.
    co_await m_remindersVM->fetchReminders(
        Settings::stringSet(m_defaults, SettingsKeys::selectedReminderLists));
}

// The order matters: the month's colours and the next event are both derived from the days that
// fetchEvents loads, so neither can be computed before it ends.
QCoro::Task<> AppState::refreshAll()
{
    // Whole days of calendar arithmetic, so the window keeps its midnight and 23:59:59 edges
    // across a daylight-saving change.
    const Calendar calendar = Calendar::current();
    // For a month date in May the window runs from 24 April to the end of 7 June: the month with a
    // week on either side.
    const QDateTime start = calendar.addingDays(DateOperations::startOfMonth(m_monthDate), -7);
    const QDateTime end = calendar.addingDays(DateOperations::endOfMonth(m_monthDate), 7);
    const QSet<QString> calendars
        = Settings::stringSet(m_defaults, SettingsKeys::selectedCalendars);

    co_await m_eventsVM->fetchEvents(start, end, calendars, false);

    // The month and the selection are read again: either may have changed during the fetch.
    m_calendarVM->generateMonth(
        m_monthDate, m_selectedDate, m_eventsVM->eventColorsByDay(), weekStartsOnMonday());

    co_await m_remindersVM->fetchReminders(
        Settings::stringSet(m_defaults, SettingsKeys::selectedReminderLists));

    // Comes last because it works on the loaded events and hands them on for the notifications.
    updateNextEvent();
}

// Joins the days in their loaded order and removes no duplicates, so an event listed under two
// days appears twice.
QList<CalendarEvent> AppState::allLoadedEvents() const
{
    QList<CalendarEvent> all;
    for (const DayEvents& day : m_eventsVM->dayEvents())
        all += day.events;
    return all;
}

std::optional<CalendarEvent> AppState::chooseNextEvent(const QDateTime& now) const
{
    // The earliest start among the timed events that have not ended; on equal starts the first
    // in the loaded order wins, as a stable sort would have it.
    const QList<DayEvents> days = m_eventsVM->dayEvents();
    // Points into the local list above, which has to stay alive until the chosen event is copied
    // into the result.
    const CalendarEvent* best = nullptr;
    for (const DayEvents& day : days) {
        for (const CalendarEvent& event : day.events) {
            // An event in progress still qualifies: at 10:00 one from 09:30 to 10:30 is chosen
            // before one that starts at 10:15. One that ends exactly now does not.
            if (event.isAllDay || !(event.endDate > now))
                continue;
            if (!best || event.startDate < best->startDate)
                best = &event;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

void AppState::updateNextEvent()
{
    // Choosing the next event is what the countdown's update does first. Done here on its own,
    // the choice would be announced with the countdown of the one before.
    updateCountdown();

    // With the setting off the service is not called at all, so this method does not withdraw
    // notifications scheduled earlier.
    if (meetingNotificationsEnabled()) {
        const qint64 minutes
            = Settings::positiveInteger(m_defaults, SettingsKeys::meetingNotificationMinutes,
                SettingsKeys::defaultMeetingNotificationMinutes);
        m_notificationService->scheduleUpcomingMeetingNotifications(allLoadedEvents(), minutes);
    }
}

void AppState::updateCountdown()
{
    std::optional<CalendarEvent> next = chooseNextEvent(Clock::now());
    // Computed before the event is moved into the setter on the next line; the other way round it
    // would read an emptied value. Without a next event the text is empty.
    const QString text = next ? countdownFor(*next) : QString();
    setNextEvent(std::move(next), text);
}

// Turns the event's start into the label's text in the format the user chose. The switch has no
// default, so a compiler that checks enumerations can point out a format added later; the final
// return covers a value outside the enumeration.
QString AppState::countdownFor(const CalendarEvent& event) const
{
    const QDateTime start = event.startDate;
    switch (countdownFormat()) {
    case CountdownFormat::Relative:
        return DateOperations::relativeCountdown(start, Clock::now());
    case CountdownFormat::Compact:
        return DateOperations::compactCountdown(start, Clock::now());
    // Not a countdown: the start as a 24-hour clock time, such as 14:05, in the calendar's time
    // zone.
    case CountdownFormat::Absolute: {
        const Calendar calendar = Calendar::current();
        return IcuDateFormat::format(
            QStringLiteral("HH:mm"), start, calendar.locale(), calendar.timeZone());
    }
    }
    return QString();
}

QCoro::Task<> AppState::watchStoreChanges()
{
    // Allows one watch at a time. The flag is set before the first wait, so a second call made
    // while the first is suspended returns at once. This method does not reset it when the loop
    // ends.
    if (m_isWatchingStoreChanges)
        co_return;
    setIsWatchingStoreChanges(true);

    std::unique_ptr<SignalStream> stream = m_eventStore->storeChanges();
    // The coroutine owns the stream. The member only borrows it, so that the destructor can finish
    // it and hasPendingStoreChanges can count what is waiting.
    m_storeChanges = stream.get();
    try {
        // The stream buffers the changes that arrive during a refresh; each gets its own.
        while (co_await stream->next()) {
            // The stream is a local of the coroutine and can still be asked once the state is
            // gone. Everything below this test uses members, so the test has to stay first.
            if (stream->isFinished())
                break; // the state is going away
            qCDebug(lcAppState, "EventKit store changed, refreshing...");
            // Marks a change that has left the stream but whose refresh is still running.
            m_isRefreshingForStoreChange = true;
            co_await refreshAll();
            m_isRefreshingForStoreChange = false;
        }
    } catch (const std::exception& error) {
        // An exception skips the reset in the loop, and without this one a change would seem to be
        // pending for good.
        m_isRefreshingForStoreChange = false;
        qCWarning(lcAppState, "Store-change watch ended: %s", qUtf8Printable(describe(error)));
    }
}

// Needs both halves: during a refresh the stream may already be empty, and before one begins the
// flag is still false.
bool AppState::hasPendingStoreChanges() const
{
    return m_isRefreshingForStoreChange || (m_storeChanges && m_storeChanges->pendingCount() > 0);
}

// A negative count goes back. A result that is not a valid date leaves the month as it is. Nothing
// is fetched here: the new month's events are loaded by the next refreshAll.
void AppState::navigateMonth(int months)
{
    const QDateTime moved = Calendar::current().addingMonths(m_monthDate, months);
    if (moved.isValid())
        setMonthDate(moved);
}

// Merges events and reminders into one group per day for 14 days from the selected one. The end is
// exclusive: a selection on 3 May covers 3 to 16 May. Events come from the days already loaded, so
// calling this starts no fetch.
QList<DayEvents> AppState::agendaEvents() const
{
    const Calendar calendar = Calendar::current();
    const QDateTime start = calendar.startOfDay(m_selectedDate);
    const QDateTime end = calendar.addingDays(start, 14);

    struct Group
    {
        QDateTime key;
        QList<CalendarEvent> events;
    };
    // Keyed by the instant of each day's midnight, so walking the map gives the days in order of
    // time. A day that neither source mentions gets no group.
    std::map<qint64, Group> groups;
    const auto groupFor = [&](const QDateTime& key) -> QList<CalendarEvent>& {
        // Creates the group on first use, so it is called only after the window test; otherwise
        // days outside the window would appear as empty groups.
        Group& group = groups[key.toMSecsSinceEpoch()];
        if (!group.key.isValid())
            group.key = key;
        return group.events;
    };

    const QList<DayEvents> days = m_eventsVM->dayEvents();
    for (const DayEvents& day : days) {
        const QDateTime key = calendar.startOfDay(day.date);
        if (key < start || !(key < end))
            continue;
        groupFor(key) += day.events;
    }

    const QList<ReminderItem> reminders = m_remindersVM->reminders();
    for (const ReminderItem& reminder : reminders) {
        // A reminder without a due date has no day to go under. One due before the selected day is
        // dropped by the window test below, just as an event would be.
        if (!reminder.dueDate)
            continue;
        const QDateTime key = calendar.startOfDay(*reminder.dueDate);
        if (key < start || !(key < end))
            continue;
        groupFor(key).append(CalendarEvent(reminder));
    }

    QList<DayEvents> result;
    result.reserve(qsizetype(groups.size()));
    for (auto& [msecs, group] : groups) {
        // All-day entries go first, then the others by start. The sort is stable and reminders
        // were appended after the events, so an event precedes a reminder with the same start.
        std::stable_sort(group.events.begin(), group.events.end(),
            [](const CalendarEvent& a, const CalendarEvent& b) {
                if (a.isAllDay != b.isAllDay)
                    return a.isAllDay;
                return a.startDate < b.startDate;
            });
        result.append(DayEvents { group.key, std::move(group.events) });
    }
    return result;
}

// --- event actions -----------------------------------------------------------------------------

void AppState::openEditEvent(const CalendarEvent& event)
{
    // Runs on its own; the caller does not wait.
    DetachedTask::start(openEditEventTask(event), this, "Opening the event for editing");
}

// Looks up the store's present version of the event a record shows, or null when there is none.
// The record is taken by value because the coroutine is suspended during the lookup, when a
// reference could outlive the caller's object.
QCoro::Task<EKEventConstPtr> AppState::currentStoreEvent(CalendarEvent record)
{
    // The record's own event may be out of date: the store refuses to write from an event
    // whose file changed since it was read (another occurrence of the series deleted, say).
    const QPointer<AppState> self(this);
    // For a weekly series this gives the first occurrence, say 4 May, even if the record shows 18
    // May; the second lookup adds the start date to reach that one. The pointer is tested in
    // between because the member cannot be used once the state is gone.
    EKEventConstPtr found = co_await m_eventStore->eventWithIdentifier(record.id);
    // Every occurrence of a series shares the identifier, and the lookup yields the first one;
    // the user acted on the occurrence the record shows.
    if (self && found && found->occurrenceDate())
        found = co_await m_eventStore->eventWithIdentifier(record.id, record.startDate);
    co_return found;
}

QCoro::Task<> AppState::openEditEventTask(CalendarEvent event)
{
    // Nobody awaits this task: the state may be gone when the lookup ends.
    const QPointer<AppState> self(this);
    const EKEventConstPtr storeEvent = co_await currentStoreEvent(std::move(event));
    if (!self || !storeEvent)
        co_return;
    // Set before the signal, so that a slot opening the editor finds the event already in place.
    setEditingEvent(storeEvent);
    Q_EMIT editorRequested(storeEvent);
}

void AppState::requestDeleteEvent(const CalendarEvent& event)
{
    // Stored before either flag is raised, so whatever the flag brings up can read which event it
    // is about.
    setPendingDeleteEvent(event);
    // An event that repeats needs the choice of span, while others need a plain confirmation. A
    // record with no store event behind it takes the confirmation too.
    if (event.ekEvent && event.ekEvent->hasRecurrenceRules())
        setIsShowingSpanPicker(true);
    else
        setIsShowingDeleteConfirmation(true);
}

QCoro::Task<> AppState::deleteEvent(CalendarEvent event, EKSpan span)
{
    const EKEventConstPtr storeEvent = co_await currentStoreEvent(std::move(event));
    // The event has gone from the store in the meantime. The request is dropped without an error
    // message.
    if (!storeEvent) {
        setPendingDeleteEvent(std::nullopt);
        co_return;
    }

    // Only the deletion is inside the try. The refresh comes after it, so an exception there is
    // not reported as a failed deletion.
    std::optional<QString> failure;
    try {
        co_await m_eventStore->deleteEvent(storeEvent, span);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (failure) {
        qCCritical(lcAppState, "Failed to delete event: %s", qUtf8Printable(*failure));
        setErrorMessage(QStringLiteral("Failed to delete event: ") + *failure);
        setPendingDeleteEvent(std::nullopt);
        co_return;
    }

    qCInfo(lcAppState, "Event deleted successfully");
    co_await refreshAll();
    // On success the pending event stays set until the refresh has ended; on the failing paths it
    // is cleared at once.
    setPendingDeleteEvent(std::nullopt);
}

void AppState::openInCalendarApp(const CalendarEvent& event)
{
    const QDate day = Calendar::current().date(event.startDate);
    ScriptRunner::shared().run(ScriptRunner::activationScript());
    // Built now and captured by value, because the event is only a reference and may be gone when
    // the timer fires.
    const QString dayScript = ScriptRunner::dayScript(day.day(), day.month(), day.year());
    // The day script follows the activation by one second. With this object as the timer's
    // context, nothing runs if the state is destroyed in between.
    QTimer::singleShot(1000, this, [dayScript] { ScriptRunner::shared().run(dayScript); });
}

void AppState::copyEventDetails(const CalendarEvent& event)
{
    // The title and time are always present as lines; a missing or empty location adds none, so
    // the text does not end in a blank line.
    QStringList lines { event.title, event.timeRange() };
    if (event.location && !event.location->isEmpty())
        lines << *event.location;
    Pasteboard& pasteboard = Pasteboard::general();
    pasteboard.clearContents();
    pasteboard.setString(lines.join(QLatin1Char('\n')));
}

void AppState::copyReminderDetails(const QString& title, std::optional<QDateTime> dueDate)
{
    QStringList lines { title };
    if (dueDate) {
        // Abbreviated month, day, the locale's hour (with its day period where it uses one) and
        // minute, in the locale's order.
        const Calendar calendar = Calendar::current();
        lines << IcuDateFormat::formatSkeleton(
            QStringLiteral("MMMdjmm"), *dueDate, calendar.locale(), calendar.timeZone());
    }
    Pasteboard& pasteboard = Pasteboard::general();
    pasteboard.clearContents();
    pasteboard.setString(lines.join(QLatin1Char('\n')));
}

// Writes the editor's form in stages: copy or create a draft, fill it, place it in a calendar, set
// recurrence and alarm, save, refresh. A null ekEvent means a new event. After the save the
// editor's event is replaced only if it is still the one handed in, since the user may have opened
// another during the wait.
QCoro::Task<> AppState::saveEvent(EKEventConstPtr ekEvent, QString title, QDateTime startDate,
    QDateTime endDate, bool isAllDay, QString location, QString notes,
    std::optional<QString> calendarID, std::optional<EKRecurrenceRule> recurrenceRule,
    std::optional<double> alertOffset, EKSpan span)
{
    // The form goes into a draft of our own: the event handed in may be what a record shows,
    // and nothing may change that. The draft is handed on frozen; each step gives a new event.
    EKEventPtr draft;
    if (ekEvent)
        draft = std::make_shared<EKEvent>(*ekEvent);
    else
        draft = co_await m_eventStore->newEvent();
    draft->setTitle(title);
    draft->setStartDate(startDate);
    draft->setEndDate(endDate);
    draft->setAllDay(isAllDay);
    // An empty text clears what the event had.
    draft->setLocation(location.isEmpty() ? std::nullopt : std::optional<QString>(location));
    draft->setNotes(notes.isEmpty() ? std::nullopt : std::optional<QString>(notes));

    // The exchange gives up our pointer along with the draft, so no later line here can alter an
    // event that has been handed on.
    const EKEventConstPtr placed
        = co_await m_eventStore->setCalendar(std::exchange(draft, nullptr), calendarID);

    // The placed event is not edited in place: the remaining fields go into a fresh copy of it.
    draft = std::make_shared<EKEvent>(*placed);
    // The form's value replaces the whole list. No rule means that the event stops repeating, so a
    // caller that wants to keep a rule must pass it again; the alarm works the same way.
    if (recurrenceRule)
        draft->setRecurrenceRules(QList<EKRecurrenceRule> { *recurrenceRule });
    else
        draft->setRecurrenceRules(std::nullopt);
    if (alertOffset)
        draft->setAlarms(QList<EKAlarm> { EKAlarm::alarmWithRelativeOffset(*alertOffset) });
    else
        draft->setAlarms(std::nullopt);

    // Only the save is guarded. An exception from newEvent or setCalendar goes to whoever awaits
    // this task and sets no error message here.
    EKEventConstPtr saved;
    std::optional<QString> failure;
    try {
        saved = co_await m_eventStore->save(std::exchange(draft, nullptr), span);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (failure) {
        qCCritical(lcAppState, "Failed to save event: %s", qUtf8Printable(*failure));
        setErrorMessage(QStringLiteral("Failed to save event: ") + *failure);
        co_return;
    }

    // Taken over here, on the main thread: the editor's event now stands for what was written.
    if (ekEvent && m_editingEvent == ekEvent)
        setEditingEvent(saved);
    qCInfo(lcAppState, "Event saved successfully");
    co_await refreshAll();
}

// --- setting properties ------------------------------------------------------------------------

bool AppState::weekStartsOnMonday() const
{
    // Tests for presence first, because a stored false is a choice and must not fall through to
    // the calendar.
    if (m_defaults.hasValue(SettingsKeys::weekStartsOnMonday))
        return m_defaults.boolValue(SettingsKeys::weekStartsOnMonday);
    // Weekdays count from Sunday as 1, so 2 is Monday.
    return Calendar::current().firstWeekday() == 2;
}

bool AppState::showNextEventInMenuBar() const
{
    return Settings::flagDefaultingToTrue(m_defaults, SettingsKeys::showNextEventInMenuBar);
}

bool AppState::showMeetingIconInMenuBar() const
{
    return Settings::flagDefaultingToTrue(m_defaults, SettingsKeys::showMeetingIconInMenuBar);
}

// Like the setting setters below, writes the stored value and emits no signal here. The getters
// read the defaults at each call, so there is no cached copy to keep in step.
void AppState::setShowMeetingIconInMenuBar(bool show)
{
    m_defaults.setBool(SettingsKeys::showMeetingIconInMenuBar, show);
}

CountdownFormat AppState::countdownFormat() const
{
    // Two fallbacks end in the relative format: one for a value never stored, one for stored text
    // that names no known format.
    const QString raw = m_defaults.stringValue(SettingsKeys::countdownFormat)
                            .value_or(QStringLiteral("relative"));
    return CountdownFormats::fromRawValue(raw).value_or(CountdownFormat::Relative);
}

void AppState::setCountdownFormat(CountdownFormat format)
{
    m_defaults.setString(SettingsKeys::countdownFormat, CountdownFormats::rawValue(format));
}

qint64 AppState::menuBarMaxTitleLength() const
{
    return Settings::positiveInteger(m_defaults, SettingsKeys::menuBarMaxTitleLength,
        SettingsKeys::defaultMenuBarMaxTitleLength);
}

void AppState::setMenuBarMaxTitleLength(qint64 length)
{
    m_defaults.setInteger(SettingsKeys::menuBarMaxTitleLength, length);
}

bool AppState::meetingNotificationsEnabled() const
{
    return Settings::flagDefaultingToTrue(m_defaults, SettingsKeys::meetingNotificationsEnabled);
}

void AppState::setMeetingNotificationsEnabled(bool enabled)
{
    m_defaults.setBool(SettingsKeys::meetingNotificationsEnabled, enabled);
}

// updateNextEvent reads the same key and default on its own, so a change to either has to be made
// in both places.
qint64 AppState::meetingNotificationMinutes() const
{
    return Settings::positiveInteger(m_defaults, SettingsKeys::meetingNotificationMinutes,
        SettingsKeys::defaultMeetingNotificationMinutes);
}

// Does not reschedule anything: the new lead time is used the next time updateNextEvent runs.
void AppState::setMeetingNotificationMinutes(qint64 minutes)
{
    m_defaults.setInteger(SettingsKeys::meetingNotificationMinutes, minutes);
}

QString AppState::appLanguage() const
{
    return m_defaults.stringValue(SettingsKeys::appLanguage).value_or(QStringLiteral("system"));
}

void AppState::setAppLanguage(const QString& language)
{
    // The choice itself is stored under its own key, "system" included, so that appLanguage can
    // return it. The language list is a separate override: choosing "it" stores a list with that
    // one entry, and "system" removes the list instead of storing the word as a language.
    m_defaults.setString(SettingsKeys::appLanguage, language);
    if (language != u"system")
        m_defaults.setStringList(SettingsKeys::appleLanguages, { language });
    else
        m_defaults.removeValue(SettingsKeys::appleLanguages);
}
