#include "Models/CalendarEvent.h"

#include "Extensions/IcuDateFormat.h"
#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/Clock/Clock.h"

#include <QUuid>

namespace {

// Records built from reminders need an event; nothing ever saves it, so they share one.
std::shared_ptr<const EKEvent> placeholderEvent()
{
    static const auto event = std::make_shared<const EKEvent>();
    return event;
}

// The store's identifier; a fresh random one only when the event has none (generating one for
// every event would cost more than the rest of the record).
QString identifierOf(const EKEvent& event)
{
    if (std::optional<QString> identifier = event.eventIdentifier())
        return *std::move(identifier);
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

CalendarEvent::CalendarEvent(
    std::shared_ptr<const EKEvent> event, std::optional<MeetingInfo> meeting)
    : id(identifierOf(*event))
    , title(event->title().value_or(QStringLiteral("Untitled")))
    , startDate(event->startDate())
    , endDate(event->endDate())
    , isAllDay(event->isAllDay())
    , calendarColor(event->calendar() ? event->calendar()->color() : QColor())
    , calendarTitle(event->calendar() ? event->calendar()->title() : QString())
    , location(event->location())
    , notes(event->notes())
    , meetingInfo(std::move(meeting))
    , ekEvent(std::move(event))
{
}

CalendarEvent::CalendarEvent(const ReminderItem& reminder)
    : id(QStringLiteral("reminder-") + reminder.id)
    , title(reminder.title)
    , startDate(reminder.dueDate.value_or(Clock::now()))
    , endDate(reminder.dueDate.value_or(Clock::now()))
    , isAllDay(true)
    , calendarColor(reminder.listColor)
    , ekEvent(placeholderEvent())
    , isReminder(true)
    , isCompleted(reminder.isCompleted)
    , reminderIdentifier(reminder.id)
    , reminderURL(reminder.url)
{
}

QString CalendarEvent::timeRange() const
{
    if (isAllDay)
        return QStringLiteral("All Day");
    const QString pattern = QStringLiteral("HH:mm");
    return IcuDateFormat::format(pattern, startDate) + QStringLiteral(" - ")
        + IcuDateFormat::format(pattern, endDate);
}

QString CalendarEvent::rowKey() const
{
    QDateTime occurrence = startDate;
    if (ekEvent) {
        if (std::optional<QDateTime> seriesStart = ekEvent->occurrenceDate())
            occurrence = *std::move(seriesStart);
    }
    // Identifiers may hold "@" themselves; the start comes after the last one.
    return id + QLatin1Char('@') + QString::number(occurrence.toMSecsSinceEpoch());
}
