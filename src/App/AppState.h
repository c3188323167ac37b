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
#include <QString>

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

// The one application state of the process, on the main thread: the selection, the next event
// and its countdown, the popover's presentation flags, the save and delete flows and the
// setting properties.
class AppState : public QObject
{
    Q_OBJECT

public:
    explicit AppState(QObject* parent = nullptr);
    explicit AppState(UserDefaults& defaults, QObject* parent = nullptr);
    ~AppState() override;

    // Tracked fields. An equal write notifies nobody; record-typed fields notify at every write.
    QDateTime selectedDate() const { return m_selectedDate; }
    void setSelectedDate(const QDateTime& date);
    QDateTime monthDate() const { return m_monthDate; }
    void setMonthDate(const QDateTime& date);
    std::optional<CalendarEvent> nextEvent() const { return m_nextEvent; }
    QString countdownText() const { return m_countdownText; }

    // The pipeline.
    QCoro::Task<> requestAccessAndLoad();
    QCoro::Task<> refreshAll();
    void updateNextEvent();
    void updateCountdown();
    QCoro::Task<> watchStoreChanges();
    void navigateMonth(int months);
    QList<DayEvents> agendaEvents() const;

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

private:
    UserDefaults& m_defaults;

    QDateTime m_selectedDate;
    QDateTime m_monthDate;
    std::optional<CalendarEvent> m_nextEvent;
    QString m_countdownText;

    std::unique_ptr<EventStoreService> m_eventStore;
    std::unique_ptr<ReminderService> m_reminderService;
    std::unique_ptr<NotificationService> m_notificationService;
    std::unique_ptr<CalendarViewModel> m_calendarVM;
    std::unique_ptr<EventsViewModel> m_eventsVM;
    std::unique_ptr<RemindersViewModel> m_remindersVM;
    std::unique_ptr<SearchViewModel> m_searchVM;
};
