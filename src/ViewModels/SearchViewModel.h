/*
 * Holds the search text, the found events and a busy flag as notifying properties; the search()
 * coroutine reads the first and fills the other two from the event store.
 */
#pragma once

#include "Models/CalendarEvent.h"
#include "Services/MeetingURLDetector.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

class EventStoreService;

// Finds events whose title, location or notes contain the search text, a year either side of
// now, in every calendar.
class SearchViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QList<CalendarEvent> results READ results WRITE setResults NOTIFY resultsChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)

public:
    explicit SearchViewModel(EventStoreService& eventStore, QObject* parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QList<CalendarEvent> results() const { return m_results; }
    // Emits resultsChanged() on each call, even for an equal list, unlike the setters of the text
    // and the flag.
    void setResults(QList<CalendarEvent> results);
    bool isSearching() const { return m_isSearching; }

    // Reads the text once at its start, so edits made while it waits for the store do not alter
    // that run.
    QCoro::Task<> search();

Q_SIGNALS:
    void searchTextChanged();
    void resultsChanged();
    void isSearchingChanged();

private:
    void setSearching(bool searching);

    QString m_searchText;
    QList<CalendarEvent> m_results;
    bool m_isSearching = false;
    // Held by reference: the store must outlive this object.
    EventStoreService& m_eventStore;
    MeetingURLDetector m_meetingDetector;
};
