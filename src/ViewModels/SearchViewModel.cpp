/*
 * Runs a search as one coroutine: the stored text becomes a query, the store is asked for the
 * events of a two-year span, and the ones that match replace the results. Setting the text starts
 * nothing by itself, so search() has to be called after it.
 */
#include "ViewModels/SearchViewModel.h"

#include "Extensions/Calendar.h"
#include "Platform/Clock/Clock.h"
#include "Services/EventStoreService.h"
#include "ViewModels/SearchMatching.h"

#include <QLocale>

SearchViewModel::SearchViewModel(EventStoreService& eventStore, QObject* parent)
    : QObject(parent)
    , m_eventStore(eventStore)
{
}

void SearchViewModel::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void SearchViewModel::setResults(QList<CalendarEvent> results)
{
    m_results = std::move(results);
    Q_EMIT resultsChanged();
}

void SearchViewModel::setSearching(bool searching)
{
    if (m_isSearching == searching)
        return;
    m_isSearching = searching;
    Q_EMIT isSearchingChanged();
}

QCoro::Task<> SearchViewModel::search()
{
    const QString query = SearchMatching::query(m_searchText);
    if (query.isEmpty()) {
        setResults({});
        co_return;
    }
    setSearching(true);

    const Calendar calendar = Calendar::current();
    const QDateTime now = Clock::now();
    const QDateTime start = calendar.addingYears(now, -1);
    const QDateTime end = calendar.addingYears(now, 1);
    auto fetch = m_eventStore.fetchEvents(start, end, std::nullopt);
    const QList<EKEventConstPtr> events = co_await std::move(fetch);

    // Lowered once, ahead of the loop, rather than again for each event.
    const QString needle = query.toLower();
    const QLocale locale;
    QList<CalendarEvent> found;
    for (const EKEventConstPtr& event : events) {
        // A null entry is passed over before it is dereferenced; matches are appended, so they
        // keep the store's order.
        if (event && SearchMatching::matches(*event, needle, locale))
            found << CalendarEvent(event, m_meetingDetector.detectMeetingURL(*event));
    }
    // The results are set before the flag drops, so a listener to isSearchingChanged() already
    // reads the new list.
    setResults(std::move(found));
    setSearching(false);
}
