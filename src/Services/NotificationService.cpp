/*
 * Turns calendar events that carry a meeting into timed desktop notifications. Rescheduling picks
 * the coming day's meetings, asks the centre for its pending requests, removes the ones this code
 * made, and only then adds a request for each picked meeting whose reminder moment is still ahead.
 * No list of scheduled reminders is kept here: the centre holds that state, and later calls
 * recognise their own requests by identifier alone. Control passes through the centre's callbacks,
 * so work may still be going on after a method has returned.
 */
#include "Services/NotificationService.h"

#include "Extensions/Calendar.h"
#include "Extensions/DisplayText.h"
#include "Extensions/Localized.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Log/Logging.h"
#include "Platform/UserNotifications/UNUserNotificationCenter.h"

namespace {

const QString kCategoryIdentifier = QStringLiteral("MEETING_REMINDER");
const QString kJoinActionIdentifier = QStringLiteral("JOIN_MEETING");
// Stands before the event's id, so event 42 gets the request meeting-42. Removal matches on this
// prefix, so a reminder added without it would survive every reschedule.
const QString kRequestPrefix = QStringLiteral("meeting-");

// The longest title, in characters, that a reminder's title and body show.
constexpr qint64 kMaxShownTitleLength = 200;

} // namespace

NotificationService::NotificationService(UNUserNotificationCenter* center)
    : m_center(center)
{
}

UNUserNotificationCenter* NotificationService::center() const
{
    return m_center ? m_center : UNUserNotificationCenter::currentNotificationCenter();
}

void NotificationService::registerCategories()
{
    const UNNotificationAction joinAction { kJoinActionIdentifier,
        Localized::text("notification.joinMeeting"), UNNotificationActionOption::Foreground };
    // The content of each reminder names this same category identifier; that is what ties the join
    // action to it.
    const UNNotificationCategory category { kCategoryIdentifier, { joinAction }, {} };
    center()->setNotificationCategories({ category });
}

QCoro::Task<bool> NotificationService::requestPermission()
{
    const UNAuthorizationOptions options = UNAuthorizationOption::Alert
        | UNAuthorizationOption::Sound | UNAuthorizationOption::Badge;
    // Only a LocalizedError reads as a refusal; an exception of another type passes on to the
    // awaiter.
    try {
        const bool granted = co_await center()->requestAuthorization(options);
        co_return granted;
    } catch (const LocalizedError& error) {
        qCCritical(lcNotifications, "Notification permission error: %s",
            qUtf8Printable(error.localizedDescription()));
    }
    co_return false;
}

void NotificationService::scheduleUpcomingMeetingNotifications(
    const QList<CalendarEvent>& events, qint64 minutesBefore)
{
    const QDateTime now = Clock::now();
    const QDateTime windowEnd = Calendar::current().addingDays(now, 1);

    QList<CalendarEvent> chosen;
    // Both ends are exclusive. At 10:00 on Monday, a meeting starting at that instant or at 10:00
    // on Tuesday is left out, while one at 09:59 on Tuesday is taken.
    for (const CalendarEvent& event : events) {
        if (event.meetingInfo && !event.isAllDay && event.startDate > now
            && event.startDate < windowEnd)
            chosen << event;
    }

    // The adds wait for the removal: a new reminder must not be among those removed.
    UNUserNotificationCenter* target = center();
    // The list is captured by value because the centre may answer after this call has returned,
    // when the caller's events could be gone.
    removeAllPendingMeetingNotifications(target, [target, chosen, minutesBefore] {
        for (const CalendarEvent& event : chosen)
            addMeetingReminder(target, event, minutesBefore);
    });

    qCInfo(lcNotifications, "Scheduled %ld meeting notifications", long(chosen.size()));
}

void NotificationService::scheduleMeetingReminder(const CalendarEvent& event, qint64 minutesBefore)
{
    addMeetingReminder(center(), event, minutesBefore);
}

// Both the single reminder and the reschedule end here, so the checks for a meeting and for a
// moment still ahead hold for either path.
void NotificationService::addMeetingReminder(
    UNUserNotificationCenter* center, const CalendarEvent& event, qint64 minutesBefore)
{
    if (!event.meetingInfo)
        return;
    const Calendar calendar = Calendar::current();
    // With a start of 14:00 and 10 minutes before, the moment is 13:50; asked at 13:50 or later,
    // no reminder is made, even though the meeting itself is still to come.
    const QDateTime moment = calendar.addingMinutes(event.startDate, -minutesBefore);
    if (!(moment > Clock::now()))
        return;

    const MeetingInfo& meeting = *event.meetingInfo;
    // The service's own application link is preferred; a meeting without one carries its web
    // address under both keys.
    const QUrl link = meeting.deepLinkURL.value_or(meeting.url);

    UNNotificationContent content;
    // The title comes from an invitation: one line, bounded, laid out on its own.
    const QString title = DisplayText::inlineText(event.title, kMaxShownTitleLength);
    content.title = Localized::text(
        "notification.meetingSoon %@ %@ %lld", { meeting.service, title, minutesBefore });
    content.body = Localized::text("notification.eventIn %@ %lld", { title, minutesBefore });
    content.sound = UNNotificationSound::defaultSound();
    // The web link goes along: Join opens it where the desktop has no application for the
    // meeting's own link.
    content.userInfo = { { QStringLiteral("eventId"), event.id },
        { QStringLiteral("meetingURL"), link.toString(QUrl::FullyEncoded) },
        { QStringLiteral("webURL"), meeting.url.toString(QUrl::FullyEncoded) } };
    content.categoryIdentifier = kCategoryIdentifier;

    // No seconds: the reminder comes at the start of its minute.
    const QDate day = calendar.date(moment);
    const QTime time = calendar.time(moment);
    // Year, month and day are given along with the time, so the components name one single minute;
    // the false below keeps the trigger from repeating.
    const DateComponents components { day.year(), day.month(), day.day(), time.hour(),
        time.minute() };
    const auto trigger
        = UNCalendarNotificationTrigger::triggerWithDateComponents(components, false);

    const auto request
        = UNNotificationRequest::requestWithIdentifier(kRequestPrefix + event.id, content, trigger);
    // The outcome arrives here and is only logged, so callers don't learn of a failed add. The
    // callback captures nothing and may come late.
    center->addNotificationRequest(request, [](std::optional<LocalizedError> error) {
        if (error)
            qCCritical(lcNotifications, "Failed to schedule notification: %s",
                qUtf8Printable(error->localizedDescription()));
    });
}

void NotificationService::removeAllPendingMeetingNotifications()
{
    removeAllPendingMeetingNotifications(center(), {});
}

void NotificationService::removeAllPendingMeetingNotifications(
    UNUserNotificationCenter* target, std::function<void()> then)
{
    target->getPendingNotificationRequests(
        [target, then](const QList<UNNotificationRequest>& requests) {
            QStringList identifiers;
            for (const UNNotificationRequest& request : requests) {
                if (request.identifier.startsWith(kRequestPrefix))
                    identifiers << request.identifier;
            }
            // Reached with an empty list too, and then() still follows, so a first schedule with
            // nothing pending gets its adds.
            target->removePendingNotificationRequestsWithIdentifiers(identifiers);
            if (then)
                then();
        });
}
