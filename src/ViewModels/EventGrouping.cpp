/*
 * Files events under the day they start on, then boils each day down to a few colours.
 * fileByStartDay() filters, wraps and sorts the events; colorsByDay() can take its result and
 * builds a table by date key, which needs the same calendar for the days to match. An event that
 * spans several days appears only under its first.
 */
#include "ViewModels/EventGrouping.h"

#include "Extensions/Calendar.h"
#include "Extensions/DateOperations.h"
#include "Services/MeetingURLDetector.h"

#include <QMap>

#include <algorithm>

namespace EventGrouping {

QList<DayEvents> fileByStartDay(const QList<EKEventConstPtr>& events,
    const QSet<QString>& selectedCalendarIDs, bool hidePastEvents, const QDateTime& now,
    const Calendar& calendar, const MeetingURLDetector& detector)
{
    // Keyed by the day's first instant in milliseconds, so the map's order is the days' order.
    QMap<qint64, DayEvents> days;
    for (const EKEventConstPtr& event : events) {
        if (!event)
            continue;
        // An empty selection lets every calendar through; with a selection in force, an event
        // without a calendar is dropped.
        if (!selectedCalendarIDs.isEmpty()) {
            const EKCalendarPtr eventCalendar = event->calendar();
            if (!eventCalendar
                || !selectedCalendarIDs.contains(eventCalendar->calendarIdentifier()))
                continue;
        }
        // An event that ends exactly now is kept.
        if (hidePastEvents && event->endDate() < now)
            continue;
        CalendarEvent record(event, detector.detectMeetingURL(*event));
        const QDateTime day = calendar.startOfDay(event->startDate());
        // operator[] creates the day on its first event, which is why the date is set only while
        // the list is empty.
        DayEvents& entry = days[day.toMSecsSinceEpoch()];
        if (entry.events.isEmpty())
            entry.date = day;
        entry.events << std::move(record);
    }

    QList<DayEvents> result;
    result.reserve(days.size());
    for (DayEvents& day : days) {
        // Events that start together keep the order they came in.
        std::stable_sort(day.events.begin(), day.events.end(),
            [](const CalendarEvent& a, const CalendarEvent& b) {
                return a.startDate < b.startDate;
            });
        result << std::move(day);
    }
    return result;
}

QHash<QString, QList<QColor>> colorsByDay(const QList<DayEvents>& days, const Calendar& calendar)
{
    QHash<QString, QList<QColor>> table;
    for (const DayEvents& day : days) {
        QList<QColor> colors;
        for (const CalendarEvent& event : day.events) {
            if (!colors.contains(event.calendarColor))
                colors << event.calendarColor;
        }
        if (colors.isEmpty())
            continue;
        // Colours keep the order of first appearance: red, blue, red, green, grey becomes red,
        // blue, green.
        if (colors.size() > 3)
            colors.resize(3);
        table.insert(DateOperations::dateKey(day.date, calendar), colors);
    }
    return table;
}

} // namespace EventGrouping
