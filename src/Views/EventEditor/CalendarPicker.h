#pragma once

#include "Platform/CalendarStore/EKTypes.h"

#include <QComboBox>
#include <QList>
#include <QString>

#include <optional>

// The calendar an event goes into: one row per calendar, in the order given, with a dot of the
// calendar's colour and its title as the store gives it. It shows the row of the bound
// identifier, and none when no calendar has it.
class CalendarPicker : public QComboBox
{
    Q_OBJECT

public:
    explicit CalendarPicker(QWidget* parent = nullptr);

    void setCalendars(const QList<EKCalendarPtr>& calendars);
    QList<EKCalendarPtr> calendars() const { return m_calendars; }
    void setSelectedCalendarID(const std::optional<QString>& identifier);

Q_SIGNALS:
    // The user chose the calendar with this identifier.
    void calendarChosen(const QString& identifier);

private:
    void rebuild();

    QList<EKCalendarPtr> m_calendars;
    std::optional<QString> m_selectedCalendarID;
};
