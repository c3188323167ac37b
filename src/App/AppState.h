#pragma once

#include "Extensions/CountdownFormat.h"
#include "Models/CalendarEvent.h"
#include "Models/DayEvents.h"
#include "Platform/CalendarStore/EKTypes.h"
#include "Services/MeetingURLDetector.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class UserDefaults;
class EventStoreService;
class ReminderService;
class NotificationService;
class CalendarViewModel;
class EventsViewModel;
class RemindersViewModel;
class SearchViewModel;
class SignalStream;
class UNUserNotificationCenter;

// An action that a span choice completes.
using SpanAction = std::function<void(EKSpan)>;

// The one application state of the process, on the main thread: the selection, the next event
// and its countdown, the popover's presentation flags, the refresh pipeline, the event actions
// and the setting properties.
class AppState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QDateTime selectedDate READ selectedDate WRITE setSelectedDate NOTIFY selectedDateChanged)
    Q_PROPERTY(QDateTime monthDate READ monthDate WRITE setMonthDate NOTIFY monthDateChanged)
    Q_PROPERTY(std::optional<CalendarEvent> nextEvent READ nextEvent NOTIFY nextEventChanged)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY countdownTextChanged)
    Q_PROPERTY(bool isShowingEventEditor READ isShowingEventEditor WRITE setIsShowingEventEditor
            NOTIFY isShowingEventEditorChanged)
    Q_PROPERTY(bool isShowingSearch READ isShowingSearch WRITE setIsShowingSearch NOTIFY
            isShowingSearchChanged)
    Q_PROPERTY(bool isShowingDeleteConfirmation READ isShowingDeleteConfirmation WRITE
            setIsShowingDeleteConfirmation NOTIFY isShowingDeleteConfirmationChanged)
    Q_PROPERTY(bool isShowingSpanPicker READ isShowingSpanPicker WRITE setIsShowingSpanPicker NOTIFY
            isShowingSpanPickerChanged)
    Q_PROPERTY(EKEventConstPtr editingEvent READ editingEvent WRITE setEditingEvent NOTIFY
            editingEventChanged)
    Q_PROPERTY(std::optional<CalendarEvent> pendingDeleteEvent READ pendingDeleteEvent WRITE
            setPendingDeleteEvent NOTIFY pendingDeleteEventChanged)
    Q_PROPERTY(SpanAction pendingSpanAction READ pendingSpanAction WRITE setPendingSpanAction NOTIFY
            pendingSpanActionChanged)
    Q_PROPERTY(bool hasCalendarAccess READ hasCalendarAccess NOTIFY hasCalendarAccessChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY
            errorMessageChanged)
    Q_PROPERTY(bool hasPerformedInitialLoad READ hasPerformedInitialLoad NOTIFY
            hasPerformedInitialLoadChanged)
    Q_PROPERTY(bool isWatchingStoreChanges READ isWatchingStoreChanges NOTIFY
            isWatchingStoreChangesChanged)
    Q_PROPERTY(QList<DayEvents> agendaEvents READ agendaEvents NOTIFY agendaEventsChanged)

public:
    // Over the user's store, defaults and notification centre.
    explicit AppState(QObject* parent = nullptr);
    explicit AppState(UserDefaults& defaults, QObject* parent = nullptr);
    // Over the store at storeRootPath and the given notification centre (none: the current
    // one). Tests build their state this way over a temporary folder.
    AppState(UserDefaults& defaults, const QString& storeRootPath,
        UNUserNotificationCenter* notificationCenter, QObject* parent = nullptr);
    ~AppState() override;

    // Tracked fields. An equal write notifies nobody; record-typed fields notify at every write.
    QDateTime selectedDate() const { return m_selectedDate; }
    void setSelectedDate(const QDateTime& date);
    QDateTime monthDate() const { return m_monthDate; }
    void setMonthDate(const QDateTime& date);
    std::optional<CalendarEvent> nextEvent() const { return m_nextEvent; }
    QString countdownText() const { return m_countdownText; }
    bool isShowingEventEditor() const { return m_isShowingEventEditor; }
    void setIsShowingEventEditor(bool showing);
    bool isShowingSearch() const { return m_isShowingSearch; }
    void setIsShowingSearch(bool showing);
    bool isShowingDeleteConfirmation() const { return m_isShowingDeleteConfirmation; }
    void setIsShowingDeleteConfirmation(bool showing);
    bool isShowingSpanPicker() const { return m_isShowingSpanPicker; }
    void setIsShowingSpanPicker(bool showing);
    // Compared by identity: the same store object is the same event.
    EKEventConstPtr editingEvent() const { return m_editingEvent; }
    void setEditingEvent(EKEventConstPtr event);
    std::optional<CalendarEvent> pendingDeleteEvent() const { return m_pendingDeleteEvent; }
    void setPendingDeleteEvent(std::optional<CalendarEvent> event);
    SpanAction pendingSpanAction() const { return m_pendingSpanAction; }
    void setPendingSpanAction(SpanAction action);
    bool hasCalendarAccess() const { return m_hasCalendarAccess; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);
    bool hasPerformedInitialLoad() const { return m_hasPerformedInitialLoad; }
    bool isWatchingStoreChanges() const { return m_isWatchingStoreChanges; }

    // The pipeline. Nothing serialises these: overlapping calls each write the models when
    // their own awaits return.
    QCoro::Task<> requestAccessAndLoad();
    QCoro::Task<> refreshAll();
    void updateNextEvent();
    void updateCountdown();
    // Once per state: one full refresh per store change, one after another, until the state
    // goes away.
    QCoro::Task<> watchStoreChanges();
    // Whether the watch has store changes in hand that it has not finished refreshing for.
    bool hasPendingStoreChanges() const;
    void navigateMonth(int months);
    // The fourteen days from the start of the selected day, computed at each read;
    // agendaEventsChanged() tells when a read may give something else.
    QList<DayEvents> agendaEvents() const;

    // Event actions. Edit and delete act on the store event as the store holds it now, looked
    // up by the record's identifier; for a repeating event, on the occurrence the record shows.
    // Asks for the editor through editorRequested().
    void openEditEvent(const CalendarEvent& event);
    void requestDeleteEvent(const CalendarEvent& event);
    QCoro::Task<> deleteEvent(CalendarEvent event, EKSpan span);
    void openInCalendarApp(const CalendarEvent& event);
    void copyEventDetails(const CalendarEvent& event);
    void copyReminderDetails(const QString& title, std::optional<QDateTime> dueDate);
    // Writes the form into a copy of ekEvent (none: a new event); ekEvent itself is left as it
    // was. When ekEvent is the editingEvent, the saved event takes its place.
    QCoro::Task<> saveEvent(EKEventConstPtr ekEvent, QString title, QDateTime startDate,
        QDateTime endDate, bool isAllDay, QString location, QString notes,
        std::optional<QString> calendarID, std::optional<EKRecurrenceRule> recurrenceRule,
        std::optional<double> alertOffset, EKSpan span);

    EventStoreService& eventStore() const { return *m_eventStore; }
    ReminderService& reminderService() const { return *m_reminderService; }
    NotificationService& notificationService() const { return *m_notificationService; }
    CalendarViewModel& calendarVM() const { return *m_calendarVM; }
    EventsViewModel& eventsVM() const { return *m_eventsVM; }
    RemindersViewModel& remindersVM() const { return *m_remindersVM; }
    SearchViewModel& searchVM() const { return *m_searchVM; }

    // Setting properties: read from the user defaults at every access, notifying nobody.
    bool weekStartsOnMonday() const;
    bool showNextEventInMenuBar() const;
    bool showMeetingIconInMenuBar() const;
    void setShowMeetingIconInMenuBar(bool show);
    CountdownFormat countdownFormat() const;
    void setCountdownFormat(CountdownFormat format);
    qint64 menuBarMaxTitleLength() const;
    void setMenuBarMaxTitleLength(qint64 length);
    bool meetingNotificationsEnabled() const;
    void setMeetingNotificationsEnabled(bool enabled);
    qint64 meetingNotificationMinutes() const;
    void setMeetingNotificationMinutes(qint64 minutes);
    QString appLanguage() const;
    void setAppLanguage(const QString& language);

    UserDefaults& defaults() const { return m_defaults; }

Q_SIGNALS:
    void selectedDateChanged();
    void monthDateChanged();
    void nextEventChanged();
    void countdownTextChanged();
    void isShowingEventEditorChanged();
    void isShowingSearchChanged();
    void isShowingDeleteConfirmationChanged();
    void isShowingSpanPickerChanged();
    void editingEventChanged();
    void pendingDeleteEventChanged();
    void pendingSpanActionChanged();
    void hasCalendarAccessChanged();
    void errorMessageChanged();
    void hasPerformedInitialLoadChanged();
    void isWatchingStoreChangesChanged();
    // The selected day, the loaded events or the loaded reminders changed.
    void agendaEventsChanged();
    // The editor window is wanted on the store event (none: a new event). The application
    // connects this to the editor panel.
    void editorRequested(EKEventConstPtr existingEvent);

private:
    // Writes the next event and its countdown together and notifies after both: a reader woken
    // by the one never finds the other stale.
    void setNextEvent(std::optional<CalendarEvent> event, const QString& countdownText);
    // The countdown text of the event at now, in the stored countdown format.
    QString countdownFor(const CalendarEvent& event) const;
    void setHasCalendarAccess(bool hasAccess);
    void setIsWatchingStoreChanges(bool watching);
    // The next timed event of the loaded ones that has not ended at now.
    std::optional<CalendarEvent> chooseNextEvent(const QDateTime& now) const;
    QList<CalendarEvent> allLoadedEvents() const;
    QCoro::Task<> openEditEventTask(CalendarEvent event);
    // The record's store event read afresh: by identifier, and for a repeating event the
    // occurrence that starts where the record does. Null when the store no longer has it.
    QCoro::Task<EKEventConstPtr> currentStoreEvent(CalendarEvent record);

    UserDefaults& m_defaults;

    QDateTime m_selectedDate;
    QDateTime m_monthDate;
    std::optional<CalendarEvent> m_nextEvent;
    QString m_countdownText;
    bool m_isShowingEventEditor = false;
    bool m_isShowingSearch = false;
    bool m_isShowingDeleteConfirmation = false;
    bool m_isShowingSpanPicker = false;
    EKEventConstPtr m_editingEvent;
    std::optional<CalendarEvent> m_pendingDeleteEvent;
    SpanAction m_pendingSpanAction;
    bool m_hasCalendarAccess = false;
    std::optional<QString> m_errorMessage;

    std::unique_ptr<EventStoreService> m_eventStore;
    std::unique_ptr<ReminderService> m_reminderService;
    std::unique_ptr<CalendarViewModel> m_calendarVM;
    std::unique_ptr<EventsViewModel> m_eventsVM;
    std::unique_ptr<RemindersViewModel> m_remindersVM;
    std::unique_ptr<SearchViewModel> m_searchVM;
    MeetingURLDetector m_meetingDetector;
    std::unique_ptr<NotificationService> m_notificationService;

    bool m_hasPerformedInitialLoad = false;
    bool m_isWatchingStoreChanges = false;
    bool m_isRefreshingForStoreChange = false;
    // The watch's stream, ended when the state goes away so that the watch stops.
    QPointer<SignalStream> m_storeChanges;
};
