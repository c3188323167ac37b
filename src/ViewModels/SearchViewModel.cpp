#include "ViewModels/SearchViewModel.h"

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
