/*
 * Checks how a flat list of store events becomes days with records, and how those days become a
 * table of colours. storeEvent() builds events in memory, file() passes them through
 * fileByStartDay with Rome as the time zone, and layout() turns the result into text so that one
 * comparison covers filtering, filing and order. The colour tests feed the output of file() into
 * colorsByDay, so a calendar filter reaches the colours only through the days it leaves. The four
 * calendar constants are shared by the tests and have to stay unchanged.
 */
#include "Extensions/Calendar.h"
#include "Services/MeetingURLDetector.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "ViewModels/EventGrouping.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone kRome("Europe/Rome");

// The name serves as both identifier and title, so a test can select a calendar by the same word
// it was created with.
EKCalendarPtr calendarNamed(const QString& id, QColor color)
{
    auto calendar = std::make_shared<EKCalendar>();
    calendar->setCalendarIdentifier(id);
    calendar->setTitle(id);
    calendar->setColor(color);
    return calendar;
}

// Four distinct colours let a test tell from a colour alone which calendar it came from. These are
// defined ahead of storeEvent() because kWork is its default argument.
const EKCalendarPtr kWork = calendarNamed(u"work"_s, QColor(Qt::red));
const EKCalendarPtr kHome = calendarNamed(u"home"_s, QColor(Qt::green));
const EKCalendarPtr kGym = calendarNamed(u"gym"_s, QColor(Qt::blue));
const EKCalendarPtr kClub = calendarNamed(u"club"_s, QColor(Qt::yellow));

// The title doubles as the event identifier, so titles within one list should differ. Start and
// end are taken as given, with no check that the end follows the start.
EKEventPtr storeEvent(const QString& title, const QDateTime& start, const QDateTime& end,
    const EKCalendarPtr& calendar = kWork, bool allDay = false)
{
    auto result = std::make_shared<EKEvent>();
    result->setEventIdentifier(title);
    result->setTitle(title);
    result->setStartDate(start);
    result->setEndDate(end);
    result->setAllDay(allDay);
    result->setCalendar(calendar);
    return result;
}

// "day: title title" per day, days in order.
QStringList layout(const QList<DayEvents>& days)
{
    QStringList result;
    for (const DayEvents& day : days) {
        QStringList titles;
        for (const CalendarEvent& record : day.events)
            titles << record.title;
        // The day id carries no leading zeros, as in "2025-3-10", so the expected strings must be
        // written the same way. The titles are joined by single spaces, which is why the test
        // titles contain none.
        result << day.id() + u": "_s + titles.join(u' ');
    }
    return result;
}

// The defaults apply no calendar filter and keep past events, so a test names only what it is
// about. The default clock time is noon on 15 March 2025 in Rome; it is passed in, so the result
// does not depend on the day the test runs.
QList<DayEvents> file(const QList<EKEventConstPtr>& events, const QSet<QString>& selected = {},
    bool hidePast = false, const QDateTime& now = rome(2025, 3, 15, 12))
{
    const MeetingURLDetector detector;
    return EventGrouping::fileByStartDay(events, selected, hidePast, now,
        Calendar(kRome, QLocale(QLocale::English, QLocale::UnitedStates)), detector);
}

} // namespace

class EventGroupingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calendarFilter_data()
    {
        QTest::addColumn<QSet<QString>>("selected");
        QTest::addColumn<QStringList>("expected");
        // An empty set means no filter, not "nothing selected". Two events share 10 March, so this
        // row also shows that they end up under one day.
        QTest::newRow("empty selection: every calendar")
            << QSet<QString>() << QStringList { u"2025-3-10: w h"_s, u"2025-3-11: g"_s };
        QTest::newRow("one calendar")
            << QSet<QString> { u"work"_s } << QStringList { u"2025-3-10: w"_s };
        QTest::newRow("two calendars") << QSet<QString> { u"home"_s, u"gym"_s }
                                       << QStringList { u"2025-3-10: h"_s, u"2025-3-11: g"_s };
        // A set holding only unknown identifiers is still a filter and lets nothing through. It
        // must not fall back to the empty-set case, which would show every calendar.
        QTest::newRow("only calendars that no longer exist")
            << QSet<QString> { u"deleted"_s } << QStringList();
    }

    void calendarFilter()
    {
        QFETCH(QSet<QString>, selected);
        QFETCH(QStringList, expected);
        const QList<EKEventConstPtr> events {
            storeEvent(u"w"_s, rome(2025, 3, 10, 9), rome(2025, 3, 10, 10), kWork),
            storeEvent(u"h"_s, rome(2025, 3, 10, 11), rome(2025, 3, 10, 12), kHome),
            storeEvent(u"g"_s, rome(2025, 3, 11, 9), rome(2025, 3, 11, 10), kGym),
        };
        // The day list is compared as a whole, so a day whose events were all filtered out must be
        // missing, not present with no titles.
        QCOMPARE(layout(file(events, selected)), expected);
    }

    void pastFilter_data()
    {
        QTest::addColumn<bool>("hidePast");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("shown") << false << QStringList { u"2025-3-15: ended endsNow later"_s };
        QTest::newRow("hidden: an event that ends now stays")
            << true << QStringList { u"2025-3-15: endsNow later"_s };
    }

    void pastFilter()
    {
        QFETCH(bool, hidePast);
        QFETCH(QStringList, expected);
        const QDateTime now = rome(2025, 3, 15, 12);
        // The three ends lie around the limit of 12:00:00: one second before it, exactly on it,
        // and two hours after it. An event is past only when its end is strictly earlier than now.
        const QList<EKEventConstPtr> events {
            storeEvent(u"ended"_s, rome(2025, 3, 15, 10), now.addSecs(-1)),
            storeEvent(u"endsNow"_s, rome(2025, 3, 15, 11), now),
            storeEvent(u"later"_s, rome(2025, 3, 15, 13), rome(2025, 3, 15, 14)),
        };
        QCOMPARE(layout(file(events, {}, hidePast, now)), expected);
    }

    void filingAndOrder()
    {
        // In the store's order, which is not the days' order.
        const QList<EKEventConstPtr> events {
            storeEvent(u"late"_s, rome(2025, 3, 12, 18), rome(2025, 3, 12, 19)),
            storeEvent(u"threeDays"_s, rome(2025, 3, 10, 9), rome(2025, 3, 12, 17)),
            storeEvent(u"sameA"_s, rome(2025, 3, 12, 9), rome(2025, 3, 12, 10)),
            storeEvent(u"sameB"_s, rome(2025, 3, 12, 9), rome(2025, 3, 12, 11)),
            // Began long before the range: filed under its own start day.
            storeEvent(u"old"_s, rome(2025, 2, 1, 9), rome(2025, 3, 20, 9)),
            // A timed event at midnight ahead of an all-day one: equal starts keep the order.
            storeEvent(u"midnight"_s, rome(2025, 3, 11), rome(2025, 3, 11, 1)),
            storeEvent(u"allDay"_s, rome(2025, 3, 11), rome(2025, 3, 12), kWork, true),
            storeEvent(u"morning"_s, rome(2025, 3, 11, 8), rome(2025, 3, 11, 9)),
            // 23:30 UTC on the 12th is 00:30 of the 13th in Rome.
            storeEvent(u"utc"_s, QDateTime(QDate(2025, 3, 12), QTime(23, 30), QTimeZone::utc()),
                rome(2025, 3, 13, 2)),
            // After the spring-forward night of 30 March.
            storeEvent(u"dst"_s, rome(2025, 3, 30, 3, 30), rome(2025, 3, 30, 4)),
        };
        // The past filter is off here, so events from February to 30 March all remain although the
        // default time is 15 March.
        const QList<DayEvents> days = file(events);
        QCOMPARE(layout(days),
            (QStringList {
                u"2025-2-1: old"_s,
                u"2025-3-10: threeDays"_s,
                u"2025-3-11: midnight allDay morning"_s,
                u"2025-3-12: sameA sameB late"_s,
                u"2025-3-13: utc"_s,
                u"2025-3-30: dst"_s,
            }));
        // Converting the day's date to Rome and taking the start of that day must give the same
        // instant back. This holds only if the date is Rome's midnight, so neither the event's own
        // start time nor a midnight in UTC would pass.
        for (const DayEvents& day : days)
            QCOMPARE(day.date, day.date.toTimeZone(kRome).date().startOfDay(kRome));
    }

    void recordsCarryTheirMeeting()
    {
        auto zoom = storeEvent(u"call"_s, rome(2025, 3, 10, 9), rome(2025, 3, 10, 10));
        // The link sits in the location, and the detector called during filing has to find it
        // there. The second event has no link, so its record must carry no meeting.
        zoom->setLocation(u"https://zoom.us/j/123?pwd=x"_s);
        const QList<DayEvents> days
            = file({ zoom, storeEvent(u"plain"_s, rome(2025, 3, 10, 11), rome(2025, 3, 10, 12)) });
        QCOMPARE(days.size(), 1);
        QVERIFY(days.at(0).events.at(0).meetingInfo.has_value());
        QCOMPARE(days.at(0).events.at(0).meetingInfo->service, u"Zoom"_s);
        QVERIFY(!days.at(0).events.at(1).meetingInfo.has_value());
        // This compares shared pointers, so the record must refer to the very event object passed
        // in, not to a copy with equal fields.
        QCOMPARE(days.at(0).events.at(0).ekEvent, zoom);
        QCOMPARE(days.at(0).events.at(0).calendarColor, QColor(Qt::red));
    }

    void colours()
    {
        const QList<EKEventConstPtr> events {
            // Four calendars on one day: the first three to appear.
            storeEvent(u"a"_s, rome(2025, 3, 10, 9), rome(2025, 3, 10, 10), kGym),
            storeEvent(u"b"_s, rome(2025, 3, 10, 10), rome(2025, 3, 10, 11), kWork),
            storeEvent(u"c"_s, rome(2025, 3, 10, 11), rome(2025, 3, 10, 12), kGym),
            storeEvent(u"d"_s, rome(2025, 3, 10, 12), rome(2025, 3, 10, 13), kHome),
            storeEvent(u"e"_s, rome(2025, 3, 10, 13), rome(2025, 3, 10, 14), kClub),
            // Five events of one calendar: one colour.
            storeEvent(u"f1"_s, rome(2025, 3, 11, 9), rome(2025, 3, 11, 10), kHome),
            storeEvent(u"f2"_s, rome(2025, 3, 11, 10), rome(2025, 3, 11, 11), kHome),
            storeEvent(u"f3"_s, rome(2025, 3, 11, 11), rome(2025, 3, 11, 12), kHome),
            storeEvent(u"f4"_s, rome(2025, 3, 11, 12), rome(2025, 3, 11, 13), kHome),
            storeEvent(u"f5"_s, rome(2025, 3, 11, 13), rome(2025, 3, 11, 14), kHome),
            // A three-day event colours its first day only.
            storeEvent(u"long"_s, rome(2025, 3, 20, 9), rome(2025, 3, 22, 9), kClub),
        };
        // The same zone and locale as in file(), so that days are keyed here as they were filed
        // there.
        const Calendar calendar(kRome, QLocale(QLocale::English, QLocale::UnitedStates));
        const QHash<QString, QList<QColor>> table
            = EventGrouping::colorsByDay(file(events), calendar);
        // One entry for each day on which an event starts: 10, 11 and 20 March.
        QCOMPARE(table.size(), 3);
        // Traced by start time: a gives blue, b red, c blue again and adds nothing, d green. The
        // yellow of e would be a fourth colour and is left out.
        QCOMPARE(table.value(u"2025-3-10"_s),
            (QList<QColor> { QColor(Qt::blue), QColor(Qt::red), QColor(Qt::green) }));
        QCOMPARE(table.value(u"2025-3-11"_s), QList<QColor> { QColor(Qt::green) });
        QCOMPARE(table.value(u"2025-3-20"_s), QList<QColor> { QColor(Qt::yellow) });
        // The long event still runs on the 21st, but colours follow the days made by filing, and
        // filing uses the start alone.
        QVERIFY(!table.contains(u"2025-3-21"_s));
    }

    void unselectedCalendarHasNoColour()
    {
        const QList<EKEventConstPtr> events {
            storeEvent(u"w"_s, rome(2025, 3, 10, 9), rome(2025, 3, 10, 10), kWork),
            storeEvent(u"h"_s, rome(2025, 3, 11, 9), rome(2025, 3, 11, 10), kHome),
        };
        const Calendar calendar(kRome, QLocale(QLocale::English, QLocale::UnitedStates));
        const auto table = EventGrouping::colorsByDay(file(events, { u"work"_s }), calendar);
        // Filtering removes the only event of 11 March, so that day never reaches colorsByDay and
        // gets no key, not even one with an empty list.
        QCOMPARE(table.keys(), QStringList { u"2025-3-10"_s });
    }

    void nothingGivesNothing()
    {
        const Calendar calendar(kRome, QLocale(QLocale::English, QLocale::UnitedStates));
        // Empty input must pass through both steps without producing a placeholder day or key.
        QVERIFY(file({}).isEmpty());
        QVERIFY(EventGrouping::colorsByDay({}, calendar).isEmpty());
    }
};

MIRELO_TEST_MAIN(EventGroupingTest)
#include "tst_EventGrouping.moc"
