#pragma once

#include <QDateTimeEdit>

// A date, or a date with hours and minutes, in the locale's short formats (the year in full),
// with a calendar that pops up and starts its weeks on the locale's first day.
class DatePicker : public QDateTimeEdit
{
    Q_OBJECT

public:
    explicit DatePicker(QWidget* parent = nullptr);

    bool showsTime() const { return m_showsTime; }
    // The value stays as it is; only what is shown of it changes.
    void setShowsTime(bool showsTime);

    // The calendar that pops up, starting its weeks on the locale's first day.
    QCalendarWidget* popupCalendar();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QString dateFormat(const QLocale& locale);
    static QString dateTimeFormat(const QLocale& locale);

protected:
    // Either may open the calendar.
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_showsTime = true;
    bool m_hasPreparedPopup = false;
};
