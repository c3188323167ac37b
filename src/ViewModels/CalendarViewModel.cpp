/*
 * Lays out six weeks of seven days around one month, filled up from the months before and after.
 * generateMonth() does the work and the getters hand out its last result; a month that yields no
 * valid date leaves that result and emits nothing. The cells are announced on every completed run,
 * the week numbers only when they differ.
 */
#include "ViewModels/CalendarViewModel.h"

#include "Extensions/DateOperations.h"
#include "Platform/Clock/Clock.h"

CalendarViewModel::CalendarViewModel(QObject* parent)
    : CalendarViewModel(Calendar::current(), parent)
{
}

CalendarViewModel::CalendarViewModel(Calendar calendar, QObject* parent)
    : QObject(parent)
    , m_calendar(std::move(calendar))
{
}

QString CalendarViewModel::dateKey(const QDateTime& date) const
{
    // Cells look up their colours by this key, so the table given to generateMonth() must be keyed
    // in the same calendar.
    return DateOperations::dateKey(date, m_calendar);
}

void CalendarViewModel::generateMonth(QDateTime month, QDateTime selectedDate,
    const QHash<QString, QList<QColor>>& eventColorsByDay, bool weekStartsOnMonday)
{
    const QDate monthDay = m_calendar.date(month);
    if (!monthDay.isValid())
        return;
    const QDateTime first = m_calendar.startOfDay(QDate(monthDay.year(), monthDay.month(), 1));
    if (!first.isValid())
        return;

    // 1 for Sunday up to 7 for Saturday. The first column is Sunday or Monday by the flag,
    // whatever the calendar's own first weekday.
    const int weekday = Calendar::weekday(m_calendar.date(first));
    // Days to show before the 1st. A month starting on Wednesday, weekday 4, gets 3 with Sunday
    // first and 2 with Monday first; one starting on Sunday gets 0 or 6.
    const int leading = weekStartsOnMonday ? (weekday == 1 ? 6 : weekday - 2) : weekday - 1;
    const int daysInMonth = monthDay.daysInMonth();
    const QDate previous = m_calendar.date(m_calendar.addingMonths(first, -1));
    const int daysInPrevious = previous.isValid() ? previous.daysInMonth() : 30;

    const auto cell = [&](const QDateTime& date, int number) {
        DayItem item;
        item.date = date;
        item.number = QString::number(number);
        item.eventColors = eventColorsByDay.value(dateKey(date));
        return item;
    };

    QList<DayItem> items;
    items.reserve(42);
    // With 2 leading cells after a month of 31 days, i = 0 is two days before the 1st and gets
    // number 30, i = 1 gets 31.
    for (int i = 0; i < leading; ++i)
        items << cell(
            m_calendar.addingDays(first, -(leading - i)), daysInPrevious - leading + i + 1);

    const QDateTime now = Clock::now();
    for (int d = 1; d <= daysInMonth; ++d) {
        DayItem item = cell(m_calendar.addingDays(first, d - 1), d);
        item.isCurrentMonth = true;
        item.isToday = m_calendar.isSameDay(item.date, now);
        item.isSelected = m_calendar.isSameDay(item.date, selectedDate);
        items << item;
    }

    const QDateTime next = m_calendar.addingMonths(first, 1);
    // At most 6 leading cells and 31 days make 37, so at least 5 cells remain and the count is
    // never negative.
    const qsizetype trailing = 42 - items.size();
    for (qsizetype j = 0; j < trailing; ++j)
        items << cell(m_calendar.addingDays(next, j), int(j) + 1);

    m_dayItems = items;
    Q_EMIT dayItemsChanged();

    QList<int> weekNumbers;
    for (qsizetype row = 0; row < 6 && row * 7 < m_dayItems.size(); ++row)
        weekNumbers << m_calendar.weekOfYear(m_calendar.date(m_dayItems.at(row * 7).date));
    if (weekNumbers != m_weekNumbers) {
        m_weekNumbers = weekNumbers;
        Q_EMIT weekNumbersChanged();
    }
}
