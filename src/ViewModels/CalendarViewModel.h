#pragma once

#include "Extensions/Calendar.h"
#include "Models/DayItem.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// The 42 cells and six week numbers of the month grid, computed in the calendar that was
// current when the model was made.
class CalendarViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<DayItem> dayItems READ dayItems NOTIFY dayItemsChanged)
    Q_PROPERTY(QList<int> weekNumbers READ weekNumbers NOTIFY weekNumbersChanged)

public:
    explicit CalendarViewModel(QObject* parent = nullptr);
    explicit CalendarViewModel(Calendar calendar, QObject* parent = nullptr);

    QList<DayItem> dayItems() const { return m_dayItems; }
    QList<int> weekNumbers() const { return m_weekNumbers; }
    const Calendar& calendar() const { return m_calendar; }

    void generateMonth(QDateTime month, QDateTime selectedDate,
        const QHash<QString, QList<QColor>>& eventColorsByDay, bool weekStartsOnMonday);
    QString dateKey(const QDateTime& date) const;

Q_SIGNALS:
    void dayItemsChanged();
    void weekNumbersChanged();

private:
    QList<DayItem> m_dayItems;
    QList<int> m_weekNumbers;
    Calendar m_calendar;
};
