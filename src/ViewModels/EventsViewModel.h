#pragma once

#include "Models/DayEvents.h"
#include "Services/MeetingURLDetector.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class EventStoreService;

// The loaded events of the fetch window, filed under the day each starts on.
class EventsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<DayEvents> dayEvents READ dayEvents NOTIFY dayEventsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    explicit EventsViewModel(EventStoreService& eventStore, QObject* parent = nullptr);

    QList<DayEvents> dayEvents() const { return m_dayEvents; }
    bool isLoading() const { return m_isLoading; }

    // Replaces dayEvents(); an empty set of calendar identifiers means every calendar.
    QCoro::Task<> fetchEvents(
        QDateTime from, QDateTime to, QSet<QString> selectedCalendarIDs, bool hidePastEvents);
    // Date key to at most three calendar colours.
    QHash<QString, QList<QColor>> eventColorsByDay() const;

Q_SIGNALS:
    void dayEventsChanged();
    void isLoadingChanged();

private:
    void setDayEvents(QList<DayEvents> days);
    void setLoading(bool loading);

    QList<DayEvents> m_dayEvents;
    bool m_isLoading = false;
    EventStoreService& m_eventStore;
    MeetingURLDetector m_meetingDetector;
};
