/*
 * Builds the display form of one calendar record and answers a list model's role queries from it.
 * The constructor works out the key, time range text and edit flag once; data() serves those and
 * reads the rest from the stored record, except that the past flag is checked against the clock at
 * each call. looksSame() compares two rows so that a model can tell whether a refresh altered what
 * is shown.
 */
#include "ViewModels/RecordRow.h"

#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/Clock/Clock.h"

#include <QLocale>
#include <QTimeZone>

namespace {

template <typename T> QVariant optionalValue(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Two absent meetings are equal. Once the first check passes, a present a means that b is present
// too, so both can be dereferenced.
bool sameMeeting(const std::optional<MeetingInfo>& a, const std::optional<MeetingInfo>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a
        || (a->service == b->service && a->url == b->url && a->deepLinkURL == b->deepLinkURL
            && a->systemImage == b->systemImage);
}

} // namespace

// The key is declared before the record, so it is read from event before event is moved from.
// KeyedListModel may later add a suffix to keep keys unique; the lookup in previous uses the plain
// key.
RecordRow::RecordRow(CalendarEvent event, const Previous& previous)
    : key(event.rowKey())
    , record(std::move(event))
{
    // Null when the key is not in previous, as with the default empty map; the text is then
    // formatted anew.
    const RecordRow* before = previous.value(key);
    if (before && before->record.isAllDay == record.isAllDay
        && before->record.startDate == record.startDate && before->record.endDate == record.endDate)
        timeRange = before->timeRange;
    else
        timeRange = record.timeRange();
    // canEdit keeps its false default for a reminder, a record without its store event or an event
    // without a calendar.
    if (!record.isReminder && record.ekEvent) {
        if (const EKCalendarPtr calendar = record.ekEvent->calendar())
            canEdit = calendar->allowsContentModifications();
    }
}

QVariant RecordRow::data(int role) const
{
    const std::optional<MeetingInfo>& meeting = record.meetingInfo;
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return record.title;
    case Qt::DecorationRole:
    case CalendarColorRole:
        return record.calendarColor;
    case RowKeyRole:
        return key;
    case RecordRole:
        return QVariant::fromValue(record);
    case TimeRangeRole:
        return timeRange;
    case CalendarTitleRole:
        return record.calendarTitle;
    case LocationRole:
        return optionalValue(record.location);
    case HasMeetingRole:
        return meeting.has_value();
    case MeetingServiceRole:
        return meeting ? QVariant(meeting->service) : QVariant();
    case MeetingSymbolRole:
        return meeting ? QVariant(meeting->systemImage) : QVariant();
    case MeetingURLRole:
        return meeting ? QVariant(meeting->url) : QVariant();
    case MeetingDeepLinkURLRole:
        return meeting ? optionalValue(meeting->deepLinkURL) : QVariant();
    case StartDateRole:
        return record.startDate;
    case EndDateRole:
        return record.endDate;
    case IsAllDayRole:
        return record.isAllDay;
    case IsReminderRole:
        return record.isReminder;
    case IsCompletedRole:
        return record.isCompleted;
    case ReminderIdentifierRole:
        return optionalValue(record.reminderIdentifier);
    case ReminderURLRole:
        return optionalValue(record.reminderURL);
    case CanEditRole:
        return canEdit;
    case IsPastRole:
        // Strictly before: an event whose end equals the present moment is not past yet.
        return !record.isReminder && record.endDate < Clock::now();
    default:
        return QVariant();
    }
}

QString RecordRow::textContext()
{
    // One string to compare, such as "Europe/Berlin de_DE"; a change of either part makes it
    // differ.
    return QString::fromLatin1(QTimeZone::systemTimeZoneId()) + QLatin1Char(' ') + QLocale().name();
}

// KeyedListModel::applyRows emits dataChanged only where this is false, so a role added to data()
// needs its field compared here, or views keep showing the old value.
bool RecordRow::looksSame(const RecordRow& other) const
{
    const CalendarEvent& a = record;
    const CalendarEvent& b = other.record;
    return key == other.key && timeRange == other.timeRange && canEdit == other.canEdit
        && a.title == b.title && a.startDate == b.startDate && a.endDate == b.endDate
        && a.isAllDay == b.isAllDay && a.calendarColor == b.calendarColor
        && a.calendarTitle == b.calendarTitle && a.location == b.location
        && sameMeeting(a.meetingInfo, b.meetingInfo) && a.isReminder == b.isReminder
        && a.isCompleted == b.isCompleted && a.reminderIdentifier == b.reminderIdentifier
        && a.reminderURL == b.reminderURL;
}

QHash<int, QByteArray> RecordRow::roleNames()
{
    return {
        { Qt::DisplayRole, "display" },
        { Qt::DecorationRole, "decoration" },
        { RowKeyRole, "rowKey" },
        { RecordRole, "record" },
        { TitleRole, "title" },
        { TimeRangeRole, "timeRange" },
        { CalendarColorRole, "calendarColor" },
        { CalendarTitleRole, "calendarTitle" },
        { LocationRole, "location" },
        { HasMeetingRole, "hasMeeting" },
        { MeetingServiceRole, "meetingService" },
        { MeetingSymbolRole, "meetingSymbol" },
        { MeetingURLRole, "meetingURL" },
        { MeetingDeepLinkURLRole, "meetingDeepLinkURL" },
        { StartDateRole, "startDate" },
        { EndDateRole, "endDate" },
        { IsAllDayRole, "isAllDay" },
        { IsReminderRole, "isReminder" },
        { IsCompletedRole, "isCompleted" },
        { ReminderIdentifierRole, "reminderIdentifier" },
        { ReminderURLRole, "reminderURL" },
        { CanEditRole, "canEdit" },
        { IsPastRole, "isPast" },
    };
}
