/*
 * Extends Qt's date-time edit with a calendar that is set up on demand and a text that can leave
 * out the time. Both input handlers call popupCalendar() before the base class gets the event, so
 * the calendar is ready by the time the base can open it. The two format functions feed the
 * constructor, setShowsTime() and, through the display format, the width measured in sizeHint().
 */
#include "Views/EventEditor/DatePicker.h"

#include "Extensions/Calendar.h"
#include "Views/Components/Look.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace {

Qt::DayOfWeek firstDayOfWeek(const Calendar& calendar)
{
    // 1 is Sunday up to 7 for Saturday; Qt counts from Monday.
    const int first = calendar.firstWeekday();
    // Sunday needs its own case because Qt numbers it 7, not 0: 1 gives Qt::Sunday, 2 gives 1
    // (Monday) and 7 gives 6 (Saturday).
    return first == 1 ? Qt::Sunday : Qt::DayOfWeek(first - 1);
}

} // namespace

DatePicker::DatePicker(QWidget* parent)
    : QDateTimeEdit(parent)
{
    setFont(Look::font(TextStyle::Body));
    setTimeSpec(Qt::LocalTime);
    setCalendarPopup(true);
    setDisplayFormat(dateTimeFormat(locale()));
}

QCalendarWidget* DatePicker::popupCalendar()
{
    // Made when first wanted: two calendars cost the editor a good part of its opening.
    QCalendarWidget* calendar = calendarWidget();
    if (!m_hasPreparedPopup) {
        m_hasPreparedPopup = true;
        calendar->setFirstDayOfWeek(firstDayOfWeek(Calendar::current()));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setGridVisible(false);
    }
    return calendar;
}

void DatePicker::mousePressEvent(QMouseEvent* event)
{
    popupCalendar();
    QDateTimeEdit::mousePressEvent(event);
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    popupCalendar();
    QDateTimeEdit::keyPressEvent(event);
}

QString DatePicker::dateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // A format that already has yyyy is left alone, since replacing each yy in it would double the
    // year: d/M/yy becomes d/M/yyyy.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

QString DatePicker::dateTimeFormat(const QLocale& locale)
{
    return dateFormat(locale) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
}

void DatePicker::setShowsTime(bool showsTime)
{
    if (showsTime == m_showsTime)
        return;
    m_showsTime = showsTime;
    const QDateTime value = dateTime();
    // Listeners take dateTimeChanged() for a user's edit, so it is blocked while the format
    // changes and the value taken above is put back.
    const QSignalBlocker blocker(this);
    setDisplayFormat(showsTime ? dateTimeFormat(locale()) : dateFormat(locale()));
    setDateTime(value);
    updateGeometry();
}

QSize DatePicker::sizeHint() const
{
    // Wide enough for the widest values of the format, which the spin box's own hint (made from
    // its minimum, in the year 100) is not.
    const QFontMetrics metrics(font());
    int width = 0;
    for (const QDateTime& sample : { QDateTime(QDate(2025, 12, 28), QTime(23, 58)),
             QDateTime(QDate(2025, 10, 30), QTime(10, 58)) }) {
        width = qMax(
            width, metrics.horizontalAdvance(locale().toString(sample, displayFormat()) + u' '));
    }
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize content(width + 2, lineEdit()->sizeHint().height());
    // The style adds the room for the frame and the buttons around the text.
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}
