/*
 * Fetches events from the store in a coroutine, has EventGrouping file them by day and keeps the
 * result for the views. fetchEvents raises the loading flag, waits for the store, replaces the
 * stored days and lowers the flag, while eventColorsByDay works from whichever days are stored at
 * the time.
 */
#include "ViewModels/EventsViewModel.h"

#include "Extensions/Calendar.h"
#include "Platform/Clock/Clock.h"
#include "Services/EventStoreService.h"
#include "ViewModels/EventGrouping.h"

EventsViewModel::EventsViewModel(EventStoreService& eventStore, QObject* parent)
    : QObject(parent)
    , m_eventStore(eventStore)
{
}

QCoro::Task<> EventsViewModel::fetchEvents(
    QDateTime from, QDateTime to, QSet<QString> selectedCalendarIDs, bool hidePastEvents)
{
    setLoading(true);
    auto query = m_eventStore.fetchEvents(from, to, std::nullopt);
    const QList<EKEventConstPtr> events = co_await std::move(query);

    const Calendar calendar = Calendar::current();
    // Read after the wait, so whether an event is past is judged when the events arrive, not when
    // they were asked for.
    const QDateTime now = Clock::now();
    setDayEvents(EventGrouping::fileByStartDay(
        events, selectedCalendarIDs, hidePastEvents, now, calendar, m_meetingDetector));
    setLoading(false);
}

QHash<QString, QList<QColor>> EventsViewModel::eventColorsByDay() const
{
    return EventGrouping::colorsByDay(m_dayEvents, Calendar::current());
}

void EventsViewModel::setDayEvents(QList<DayEvents> days)
{
    m_dayEvents = std::move(days);
    Q_EMIT dayEventsChanged();
}

void EventsViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}
