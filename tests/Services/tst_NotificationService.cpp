/*
 * Calls NotificationService and checks what reaches a recording notification center: categories,
 * authorization requests, added and removed requests, and the order of those calls. The service is
 * handed neither the center nor the time, so a test creates the center, and for scheduling a
 * FixedClock too, before it calls the service. Scheduling runs from a CalendarEvent through the
 * service to a request named "meeting-" plus the event id, which the center keeps as pending.
 * Because that name is the key, adding, replacing and removing reminders all depend on it.
 * Expected log lines are announced before the call that writes them.
 */
#include "Extensions/Localized.h"
#include "FixedClock.h"
#include "RecordingNotificationCenter.h"
#include "Services/NotificationService.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// The link holds an encoded space, so the tests that compare URLs as text also show that "%20" is
// passed on as it is. The third value, the deep link, is left unset; requestCarriesTheMeeting
// fills it in.
MeetingInfo webMeeting()
{
    return { u"Zoom"_s, QUrl(u"https://example.zoom.us/j/123?pwd=a%20b"_s), std::nullopt,
        u"video"_s };
}

// Builds a half-hour event (1800 seconds) that qualifies for a reminder by default, because it
// carries a meeting link. Pass std::nullopt to get an event without one. The all-day flag is not
// set here, so a test that needs it sets it on the result.
CalendarEvent meeting(
    const QString& id, const QDateTime& start, std::optional<MeetingInfo> info = webMeeting())
{
    CalendarEvent event;
    event.id = id;
    event.title = u"Standup"_s;
    event.startDate = start;
    event.endDate = start.addSecs(1800);
    event.meetingInfo = std::move(info);
    return event;
}

// A request with empty content and no trigger, used to fill the pending list by hand. The missing
// trigger is useful: a pending request that has one must have come from the service, even under
// the same identifier.
UNNotificationRequest request(const QString& identifier)
{
    return UNNotificationRequest::requestWithIdentifier(identifier, {}, std::nullopt);
}

} // namespace

// QTest::addColumn and QFETCH work only with types known to Qt's meta-type system, and these two
// are columns in the tables below. The macro specializes a template in the global namespace, so it
// has to stay outside the anonymous one.
Q_DECLARE_METATYPE(DateComponents)
Q_DECLARE_METATYPE(std::optional<QUrl>)

class NotificationServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, since the expected texts are English. italianTexts changes the
    // language and must put it back for the same reason.
    void initTestCase() { QVERIFY(Localized::installLanguage(u"en"_s)); }

    void categoryHasTheJoinActionOnly()
    {
        RecordingNotificationCenter center;
        NotificationService service;
        service.registerCategories();
        // The second call is deliberate. Both registrations reach the center, yet one category
        // remains, so registering again replaces the set rather than adding to it.
        service.registerCategories();

        QCOMPARE(center.categoryRegistrations.size(), 2);
        const QList<UNNotificationCategory> categories = center.notificationCategories();
        QCOMPARE(categories.size(), 1);
        QCOMPARE(categories.first().identifier, u"MEETING_REMINDER"_s);
        QVERIFY(categories.first().intentIdentifiers.isEmpty());
        const UNNotificationAction expected { u"JOIN_MEETING"_s, u"Join Meeting"_s,
            UNNotificationActionOption::Foreground };
        // Comparing the whole list proves that there is no further action beside the expected one.
        QCOMPARE(categories.first().actions, QList<UNNotificationAction> { expected });
    }

    void permission_data()
    {
        QTest::addColumn<bool>("grants");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("expected");
        QTest::newRow("granted") << true << QString() << true;
        QTest::newRow("refused") << false << QString() << false;
        // Grants and reports an error at once, to show that the error wins: the result is false
        // although the center said yes.
        QTest::newRow("error") << true << u"no server"_s << false;
    }

    void permission()
    {
        QFETCH(bool, grants);
        QFETCH(QString, error);
        QFETCH(bool, expected);
        RecordingNotificationCenter center;
        center.grantsAuthorization = grants;
        if (!error.isEmpty()) {
            center.authorizationError = LocalizedError(error);
            // Has to be announced before the request runs. QTest also fails the test if an
            // announced message never arrives, so this checks the logging too.
            QTest::ignoreMessage(
                QtCriticalMsg, qPrintable(u"Notification permission error: "_s + error));
        }
        NotificationService service;
        QCOMPARE(TaskRunner::run(service.requestPermission()), expected);
        // One list entry means one request per call, and it asks for all three options together
        // whatever the answer turns out to be.
        QCOMPARE(center.authorizationRequests,
            QList<UNAuthorizationOptions> { UNAuthorizationOption::Alert
                | UNAuthorizationOption::Sound | UNAuthorizationOption::Badge });
    }

    void permissionAnsweredLater()
    {
        RecordingNotificationCenter center;
        center.deferCompletions = true;
        // The answer is held back until the event loop turns, so requestPermission has to stay
        // suspended and resume with the result. With the center as context object, the timer does
        // nothing once the center is gone.
        QTimer::singleShot(0, &center, [&center] { center.deliverCompletions(); });
        NotificationService service;
        QVERIFY(TaskRunner::run(service.requestPermission()));
    }

    // "counted" is the number in the log line and "added" tells whether a request was made. They
    // are separate columns because the service applies two tests: the start must lie within the
    // coming day to be counted, and the reminder moment must still be ahead to be added.
    void choosesMeetingsOfTheComingDay_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<bool>("isAllDay");
        QTest::addColumn<bool>("hasMeeting");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("counted");
        QTest::addColumn<bool>("added");

        const QDateTime now = rome(2026, 3, 10, 9, 0);
        // The moment is 10:00 less 5 minutes, 09:55, which is after 09:00, so the event is both
        // counted and added.
        QTest::newRow("in an hour")
            << now << rome(2026, 3, 10, 10, 0) << false << true << 5 << 1 << true;
        // The lower bound is exclusive: an event that starts exactly now is no longer upcoming.
        QTest::newRow("starts now") << now << now << false << true << 5 << 0 << false;
        QTest::newRow("started") << now << rome(2026, 3, 10, 8, 30) << false << true << 5 << 0
                                 << false;
        // The upper bound is exclusive as well. 09:00 on the next day is out, while 08:59:59 in
        // the following row is in.
        QTest::newRow("one day after now")
            << now << rome(2026, 3, 11, 9, 0) << false << true << 5 << 0 << false;
        QTest::newRow("just inside the day")
            << now << rome(2026, 3, 11, 8, 59, 59) << false << true << 5 << 1 << true;
        // Counted, but its reminder moment has passed.
        QTest::newRow("sooner than the lead time")
            << now << rome(2026, 3, 10, 9, 3) << false << true << 5 << 1 << false;
        // 09:05 less 5 minutes is 09:00, equal to now. Only a moment strictly later than now gets
        // a request.
        QTest::newRow("moment is now")
            << now << rome(2026, 3, 10, 9, 5) << false << true << 5 << 1 << false;
        // All-day events and events without a link are dropped before counting, hence 0 rather
        // than 1 here and in the next row.
        QTest::newRow("all day") << now << rome(2026, 3, 10, 12, 0) << true << true << 5 << 0
                                 << false;
        QTest::newRow("no link") << now << rome(2026, 3, 10, 12, 0) << false << false << 5 << 0
                                 << false;
        // The day is a calendar day: the one that loses an hour is 23 hours long.
        const QDateTime beforeSpring = rome(2026, 3, 28, 12, 0);
        // One calendar day after 28 March 12:00 is 29 March 12:00, only 23 hours on. 12:30 is 23.5
        // hours away, so a window of 24 fixed hours would wrongly let it in.
        QTest::newRow("spring day, after its end")
            << beforeSpring << rome(2026, 3, 29, 12, 30) << false << true << 5 << 0 << false;
        QTest::newRow("spring day, before its end")
            << beforeSpring << rome(2026, 3, 29, 11, 59) << false << true << 5 << 1 << true;
    }

    void choosesMeetingsOfTheComingDay()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, start);
        QFETCH(bool, isAllDay);
        QFETCH(bool, hasMeeting);
        QFETCH(int, minutes);
        QFETCH(int, counted);
        QFETCH(bool, added);

        FixedClock clock(now);
        RecordingNotificationCenter center;
        CalendarEvent event
            = meeting(u"E1"_s, start, hasMeeting ? std::optional(webMeeting()) : std::nullopt);
        event.isAllDay = isAllDay;

        // The summary line is expected in every row, so it is written even when the count is 0.
        QTest::ignoreMessage(
            QtInfoMsg, qPrintable(u"Scheduled %1 meeting notifications"_s.arg(counted)));
        NotificationService().scheduleUpcomingMeetingNotifications({ event }, minutes);

        QCOMPARE(
            center.pendingIdentifiers(), added ? QStringList { u"meeting-E1"_s } : QStringList());
    }

    void requestCarriesTheMeeting_data()
    {
        QTest::addColumn<std::optional<QUrl>>("deepLink");
        QTest::addColumn<QString>("expectedURL");
        QTest::newRow("web link") << std::optional<QUrl>()
                                  << u"https://example.zoom.us/j/123?pwd=a%20b"_s;
        // With a deep link present, "meetingURL" carries it in place of the web link. "webURL"
        // holds the web link in both rows, as the expected map in the test shows.
        QTest::newRow("app link over web link")
            << std::optional(QUrl(u"zoommtg://example.zoom.us/join?confno=123"_s))
            << u"zoommtg://example.zoom.us/join?confno=123"_s;
    }

    void requestCarriesTheMeeting()
    {
        QFETCH(std::optional<QUrl>, deepLink);
        QFETCH(QString, expectedURL);
        FixedClock clock(rome(2026, 3, 10, 9, 0));
        RecordingNotificationCenter center;
        MeetingInfo info = webMeeting();
        info.deepLinkURL = deepLink;
        CalendarEvent event = meeting(u"ABC-1"_s, rome(2026, 3, 10, 10, 0), info);
        // The markup must come through as plain characters. The "%2" guards the way the texts are
        // put together: with chained QString::arg calls, a placeholder inside the title would be
        // replaced by a later argument.
        event.title = u"Design <b>review</b> %2"_s;

        NotificationService().scheduleMeetingReminder(event, 10);

        QCOMPARE(center.addedRequests.size(), 1);
        const UNNotificationRequest added = center.addedRequests.first();
        QCOMPARE(added.identifier, u"meeting-ABC-1"_s);
        QCOMPARE(added.content.title, u"Zoom: Design <b>review</b> %2 in 10 min"_s);
        QCOMPARE(added.content.body, u"Design <b>review</b> %2 starts in 10 minutes"_s);
        QVERIFY(added.content.sound.has_value());
        QCOMPARE(added.content.categoryIdentifier, u"MEETING_REMINDER"_s);
        // The whole map is compared, so adding a key to the user info means changing this test as
        // well.
        const QVariantMap expectedInfo { { u"eventId"_s, u"ABC-1"_s },
            { u"meetingURL"_s, expectedURL },
            { u"webURL"_s, u"https://example.zoom.us/j/123?pwd=a%20b"_s } };
        QCOMPARE(added.content.userInfo, expectedInfo);
        QVERIFY(added.trigger.has_value());
        QVERIFY(!added.trigger->repeats());
    }

    // A title from an invitation reaches the desktop as one bounded line that cannot reorder
    // the text around it.
    void titleIsShownSafely_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // 1 << 20 is 1,048,576 characters. The ellipsis counts towards the limit: 199 letters plus
        // "…" make 200.
        QTest::newRow("a 1 MB title is cut to 200 characters")
            << QString(1 << 20, u'x') << QString(199, u'x') + u"…"_s;
        // "\r\n" yields one space, not two.
        QTest::newRow("line breaks become spaces") << u"Stand\nup\r\nnow"_s << u"Stand up now"_s;
        // Only the control characters U+001B and U+0007 go. The printable rest of the escape
        // sequence, "[1m", stays in the text.
        QTest::newRow("terminal escapes and bells are dropped")
            << u"\u001b[1mStand-up\u0007"_s << u"[1mStand-up"_s;
        QTest::newRow("an override without its end is dropped")
            << u"Stand-up\u202e"_s << u"Stand-up"_s;
        // U+2068 opens an isolate and U+2069 closes it, so the right-to-left run cannot change the
        // order of the words that the service puts around the title.
        QTest::newRow("a right-to-left title is isolated")
            << u"\u05e9\u05dc\u05d5\u05dd"_s << u"\u2068\u05e9\u05dc\u05d5\u05dd\u2069"_s;
    }

    void titleIsShownSafely()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        FixedClock clock(rome(2026, 3, 10, 9, 0));
        RecordingNotificationCenter center;
        CalendarEvent event = meeting(u"E1"_s, rome(2026, 3, 10, 10, 0));
        event.title = title;

        NotificationService().scheduleMeetingReminder(event, 10);

        QCOMPARE(center.addedRequests.size(), 1);
        const UNNotificationContent content = center.addedRequests.first().content;
        // Cleaning applies to the event title alone, before it is placed in the texts; the words
        // around it come on top of the 200 characters.
        QCOMPARE(content.title, u"Zoom: "_s + shown + u" in 10 min"_s);
        QCOMPARE(content.body, shown + u" starts in 10 minutes"_s);
    }

    void triggerAtTheStartOfTheMinute_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<DateComponents>("expected");
        // 10:00:30 less 5 minutes is 09:55:30. The components hold no seconds, so the reminder
        // fires at 09:55.
        QTest::newRow("10:00:30, 5 min")
            << rome(2026, 3, 10, 10, 0, 30) << 5 << DateComponents { 2026, 3, 10, 9, 55 };
        QTest::newRow("over midnight")
            << rome(2026, 3, 11, 0, 2) << 5 << DateComponents { 2026, 3, 10, 23, 57 };
        // 02:00 to 03:00 does not exist that night.
        QTest::newRow("over the spring change")
            << rome(2026, 3, 29, 3, 2) << 5 << DateComponents { 2026, 3, 29, 1, 57 };
        // The components are in local time, here Rome, not in the zone of the event: 14:00:59 UTC
        // is 15:00:59 in Rome, and 30 minutes earlier gives 14:30.
        QTest::newRow("in UTC") << QDateTime(QDate(2026, 3, 10), QTime(14, 0, 59), QTimeZone::utc())
                                << 30 << DateComponents { 2026, 3, 10, 14, 30 };
    }

    void triggerAtTheStartOfTheMinute()
    {
        QFETCH(QDateTime, start);
        QFETCH(int, minutes);
        QFETCH(DateComponents, expected);
        // Early enough for the moment in each row to lie ahead. The spring row is 19 days away and
        // still gets its request, so scheduleMeetingReminder does not apply the one-day window.
        FixedClock clock(rome(2026, 3, 10, 8, 0));
        RecordingNotificationCenter center;
        NotificationService().scheduleMeetingReminder(meeting(u"E"_s, start), minutes);
        QCOMPARE(center.addedRequests.size(), 1);
        QCOMPARE(center.addedRequests.first().trigger->dateComponents(), expected);
    }

    // Occurrences of a series have the same event id and so the same identifier, "meeting-R". Both
    // are added and counted, but the second add replaces the first in the pending list. The last
    // event in the list wins: 15:00 less 5 minutes is 14:55.
    void occurrencesShareOneRequest()
    {
        FixedClock clock(rome(2026, 3, 10, 9, 0));
        RecordingNotificationCenter center;
        const QList<CalendarEvent> events { meeting(u"R"_s, rome(2026, 3, 10, 10, 0)),
            meeting(u"R"_s, rome(2026, 3, 10, 15, 0)) };
        QTest::ignoreMessage(QtInfoMsg, "Scheduled 2 meeting notifications");
        NotificationService().scheduleUpcomingMeetingNotifications(events, 5);

        QCOMPARE(center.addedRequests.size(), 2);
        QCOMPARE(center.pending.size(), 1);
        QCOMPARE(center.pending.first().trigger->dateComponents(),
            (DateComponents { 2026, 3, 10, 14, 55 }));
    }

    void refreshLeavesOneReminderPerMeeting()
    {
        FixedClock clock(rome(2026, 3, 10, 9, 0));
        RecordingNotificationCenter center;
        center.pending << request(u"other-1"_s);
        const QList<CalendarEvent> events { meeting(u"A"_s, rome(2026, 3, 10, 10, 0)),
            meeting(u"B"_s, rome(2026, 3, 10, 11, 0)) };
        NotificationService service;
        service.scheduleUpcomingMeetingNotifications(events, 5);
        // Forgets the calls of the first round, so that the comparison below sees the second one
        // alone.
        center.calls.clear();
        service.scheduleUpcomingMeetingNotifications(events, 5);

        // The order matters. New requests reuse the old identifiers, so a removal after the adds
        // would delete the reminders just made.
        const QStringList expectedCalls { u"getPendingNotificationRequests"_s,
            u"removePendingNotificationRequests"_s, u"addNotificationRequest meeting-A"_s,
            u"addNotificationRequest meeting-B"_s };
        QCOMPARE(center.calls, expectedCalls);
        QCOMPARE(center.removals.last(), (QStringList { u"meeting-A"_s, u"meeting-B"_s }));
        QCOMPARE(center.pendingIdentifiers(),
            (QStringList { u"other-1"_s, u"meeting-A"_s, u"meeting-B"_s }));
    }

    void addsWaitForTheRemoval()
    {
        FixedClock clock(rome(2026, 3, 10, 9, 0));
        RecordingNotificationCenter center;
        center.deferCompletions = true;
        center.pending << request(u"meeting-A"_s) << request(u"meeting-gone"_s);

        // The service is a temporary, destroyed at the end of this statement, before the center
        // has answered. The remaining steps still have to run when the answers are delivered
        // below.
        NotificationService().scheduleUpcomingMeetingNotifications(
            { meeting(u"A"_s, rome(2026, 3, 10, 10, 0)) }, 5);
        QCOMPARE(center.calls, QStringList { u"getPendingNotificationRequests"_s });

        center.deliverCompletions();
        // "meeting-gone" has no event any more and disappears with the removal, while "meeting-A"
        // comes back as a new request.
        QCOMPARE(center.calls.mid(1),
            (QStringList {
                u"removePendingNotificationRequests"_s, u"addNotificationRequest meeting-A"_s }));
        QCOMPARE(center.pendingIdentifiers(), QStringList { u"meeting-A"_s });
        // The request put in by hand had no trigger, so this proves that it was replaced and not
        // merely kept.
        QVERIFY(center.pending.first().trigger.has_value());
    }

    void removesOnlyMeetingReminders()
    {
        RecordingNotificationCenter center;
        NotificationService service;
        service.removeAllPendingMeetingNotifications();
        // Asked also when there is nothing to remove.
        QCOMPARE(center.removals, QList<QStringList> { QStringList() });

        center.pending << request(u"meeting-1"_s) << request(u"other-2"_s)
                       << request(u"meeting-3"_s);
        // The "meeting-" prefix selects what to remove; requests of any other kind stay pending.
        service.removeAllPendingMeetingNotifications();
        QCOMPARE(center.removals.last(), (QStringList { u"meeting-1"_s, u"meeting-3"_s }));
        QCOMPARE(center.pendingIdentifiers(), QStringList { u"other-2"_s });
    }

    void failedAddIsLoggedAndOthersGoOn()
    {
        FixedClock clock(rome(2026, 3, 10, 9, 0));
        RecordingNotificationCenter center;
        // The first of two adds fails. The error is logged and the loop continues, so the second
        // event still gets its reminder.
        center.addErrors.insert(u"meeting-A"_s, u"quota exceeded"_s);
        QTest::ignoreMessage(QtCriticalMsg, "Failed to schedule notification: quota exceeded");
        NotificationService().scheduleUpcomingMeetingNotifications(
            { meeting(u"A"_s, rome(2026, 3, 10, 10, 0)),
                meeting(u"B"_s, rome(2026, 3, 10, 11, 0)) },
            5);
        QCOMPARE(center.pendingIdentifiers(), QStringList { u"meeting-B"_s });
    }

    void italianTexts()
    {
        QVERIFY(Localized::installLanguage(u"it"_s));
        FixedClock clock(rome(2026, 3, 10, 9, 0));
        RecordingNotificationCenter center;
        NotificationService service;
        service.registerCategories();
        service.scheduleMeetingReminder(meeting(u"A"_s, rome(2026, 3, 10, 10, 0)), 15);
        // English is restored before the comparisons, because a failing QCOMPARE leaves the
        // function at once and later tests would then run in Italian.
        QVERIFY(Localized::installLanguage(u"en"_s));

        QCOMPARE(center.notificationCategories().first().actions.first().title,
            u"Partecipa alla riunione"_s);
        QCOMPARE(center.addedRequests.first().content.title, u"Zoom: Standup tra 15 min"_s);
        QCOMPARE(center.addedRequests.first().content.body, u"Standup inizia tra 15 minuti"_s);
    }
};

MIRELO_TEST_MAIN(NotificationServiceTest)
#include "tst_NotificationService.moc"
