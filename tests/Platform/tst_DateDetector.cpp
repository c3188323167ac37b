/*
 * Checks the recognition of English and Italian dates, times and ranges in running text. Most
 * slots fill a table through columns() and hand over to check(), which runs the detector with a
 * fixed reference time and a Rome calendar, then compares the first match with the row. The
 * remaining slots cover what a table row cannot: several matches in one text, the default clock, a
 * calendar in another time zone, and huge or broken input. Expected dates depend on the reference,
 * so moving it invalidates nearly every table.
 */
#include "Extensions/Calendar.h"
#include "FixedClock.h"
#include "Platform/DataDetection/DateDetector.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Wednesday 4 March 2026, 10:00 in Rome.
QDateTime reference()
{
    // Rome is one hour ahead of UTC on this day, and summer time starts on the 29th of the same
    // month, which one of the calendar rows relies on.
    return QDateTime(QDate(2026, 3, 4), QTime(10, 0), QTimeZone("Europe/Rome"));
}

Calendar rome()
{
    // The United States locale decides that 3/5/2026 is read month first. Italian phrases are
    // recognised under this locale as well, so the language of the text does not depend on it.
    return Calendar(QTimeZone("Europe/Rome"), QLocale(QLocale::English, QLocale::UnitedStates));
}

QString local(const QDateTime& instant)
{
    // Converting first makes the expected values Rome wall time, whatever zone the instant is held
    // in. The text has no seconds and no UTC offset, so differences in those go unnoticed.
    return instant.toTimeZone(QTimeZone("Europe/Rome")).toString(u"yyyy-MM-ddTHH:mm"_s);
}
} // namespace

class DateDetectorTest : public QObject
{
    Q_OBJECT

    // Columns: the text, the phrase found (the first one), its start and its duration.
    void columns()
    {
        // This has to run before a table adds its first row. Rows are filled by position, so their
        // values must keep this order and these types.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("duration");
    }

    // This is the body shared by the table slots. A failed check returns only from here, so a slot
    // should do nothing after calling it.
    void check()
    {
        QFETCH(QString, text);
        QFETCH(QString, phrase);
        QFETCH(QString, start);
        QFETCH(int, duration);
        const QList<DateMatch> found = DateDetector::shared().matches(text, reference(), rome());
        // An empty phrase marks a text in which nothing may be found. On failure the message shows
        // what was matched. value(0) gives a default match for an empty list, so building the
        // message cannot read past its end.
        if (phrase.isEmpty()) {
            QVERIFY2(
                found.isEmpty(), qPrintable(text.mid(found.value(0).start, found.value(0).length)));
            return;
        }
        QVERIFY(!found.isEmpty());
        const DateMatch& m = found.first();
        // Positions count UTF-16 units of the original text, as mid() does, so accented letters
        // and dashes before or inside the phrase must not shift them.
        QCOMPARE(text.mid(m.start, m.length), phrase);
        // The date is optional and is checked before it is read.
        QVERIFY(m.date);
        QCOMPARE(local(*m.date), start);
        // Durations are in seconds, and 0 means that the phrase names no end.
        QCOMPARE(m.duration, double(duration));
    }

private Q_SLOTS:
    void relativeDays_data()
    {
        columns();
        // A day without a time is placed at noon. "tonight" and "stasera" bring their own hour,
        // 20:00, and "now" is the reference time itself.
        QTest::newRow("today") << u"today"_s << u"today"_s << u"2026-03-04T12:00"_s << 0;
        QTest::newRow("Tomorrow") << u"Tomorrow"_s << u"Tomorrow"_s << u"2026-03-05T12:00"_s << 0;
        QTest::newRow("yesterday")
            << u"yesterday"_s << u"yesterday"_s << u"2026-03-03T12:00"_s << 0;
        QTest::newRow("tonight") << u"tonight"_s << u"tonight"_s << u"2026-03-04T20:00"_s << 0;
        QTest::newRow("now") << u"call now"_s << u"now"_s << u"2026-03-04T10:00"_s << 0;
        QTest::newRow("day after tomorrow")
            << u"the day after tomorrow"_s << u"the day after tomorrow"_s << u"2026-03-06T12:00"_s
            << 0;
        QTest::newRow("oggi") << u"oggi"_s << u"oggi"_s << u"2026-03-04T12:00"_s << 0;
        QTest::newRow("domani") << u"Domani"_s << u"Domani"_s << u"2026-03-05T12:00"_s << 0;
        QTest::newRow("dopodomani")
            << u"dopodomani"_s << u"dopodomani"_s << u"2026-03-06T12:00"_s << 0;
        QTest::newRow("ieri") << u"ieri"_s << u"ieri"_s << u"2026-03-03T12:00"_s << 0;
        QTest::newRow("stasera") << u"stasera"_s << u"stasera"_s << u"2026-03-04T20:00"_s << 0;
    }
    void relativeDays() { check(); }

    void weekdays_data()
    {
        columns();
        QTest::newRow("bare ahead") << u"Friday"_s << u"Friday"_s << u"2026-03-06T12:00"_s << 0;
        // A bare weekday that is today's means today, not a week from now.
        QTest::newRow("bare today")
            << u"wednesday"_s << u"wednesday"_s << u"2026-03-04T12:00"_s << 0;
        // With a time, the same weekday moves on if that time has passed: 9:00 is already behind
        // the 10:00 reference, so the match lands on 11 March.
        QTest::newRow("bare today, time passed")
            << u"Wednesday at 9"_s << u"Wednesday at 9"_s << u"2026-03-11T09:00"_s << 0;
        // Monday of this week was 2 March, so a bare name goes forward to the 9th.
        QTest::newRow("bare behind") << u"Monday"_s << u"Monday"_s << u"2026-03-09T12:00"_s << 0;
        QTest::newRow("on") << u"see you on Monday"_s << u"on Monday"_s << u"2026-03-09T12:00"_s
                            << 0;
        QTest::newRow("this") << u"this Friday"_s << u"this Friday"_s << u"2026-03-06T12:00"_s << 0;
        // "next" means the first such day after today, so next Friday is 6 March, the same as this
        // Friday, and not the 13th.
        QTest::newRow("next") << u"next Friday"_s << u"next Friday"_s << u"2026-03-06T12:00"_s << 0;
        // Today is excluded, which takes next Wednesday a full week ahead. "last wednesday" below
        // goes a full week back in the same way, to 25 February.
        QTest::newRow("next, same weekday")
            << u"next Wednesday"_s << u"next Wednesday"_s << u"2026-03-11T12:00"_s << 0;
        QTest::newRow("last") << u"last Monday"_s << u"last Monday"_s << u"2026-03-02T12:00"_s << 0;
        QTest::newRow("last, same weekday")
            << u"last wednesday"_s << u"last wednesday"_s << u"2026-02-25T12:00"_s << 0;
        QTest::newRow("weekday with date")
            << u"Friday, March 6"_s << u"Friday, March 6"_s << u"2026-03-06T12:00"_s << 0;
        // Short names count only with a time or a date beside them, because "sat" and "sun" are
        // also ordinary words. The lookalikes table holds the opposite case.
        QTest::newRow("short with a time")
            << u"Sat 10am"_s << u"Sat 10am"_s << u"2026-03-07T10:00"_s << 0;
        QTest::newRow("short with at")
            << u"Fri at 9"_s << u"Fri at 9"_s << u"2026-03-06T09:00"_s << 0;
        // The full stop and the comma between weekday and date belong to the phrase.
        QTest::newRow("short with a date")
            << u"Tue., Mar 10"_s << u"Tue., Mar 10"_s << u"2026-03-10T12:00"_s << 0;
        QTest::newRow("ven alle 18")
            << u"ven alle 18"_s << u"ven alle 18"_s << u"2026-03-06T18:00"_s << 0;
        QTest::newRow("lunedì") << u"lunedì"_s << u"lunedì"_s << u"2026-03-09T12:00"_s << 0;
        // The Italian word for "next" may come after the weekday or before it, as in the row that
        // follows.
        QTest::newRow("lunedì prossimo")
            << u"lunedì prossimo"_s << u"lunedì prossimo"_s << u"2026-03-09T12:00"_s << 0;
        QTest::newRow("prossimo mercoledì")
            << u"prossimo mercoledì"_s << u"prossimo mercoledì"_s << u"2026-03-11T12:00"_s << 0;
        QTest::newRow("venerdi without accent")
            << u"venerdi"_s << u"venerdi"_s << u"2026-03-06T12:00"_s << 0;
        QTest::newRow("domenica") << u"domenica"_s << u"domenica"_s << u"2026-03-08T12:00"_s << 0;
        QTest::newRow("sabato scorso")
            << u"sabato scorso"_s << u"sabato scorso"_s << u"2026-02-28T12:00"_s << 0;
    }
    void weekdays() { check(); }

    void partsOfDay_data()
    {
        columns();
        // The part of the day settles which half of the clock a bare hour belongs to: 3 in the
        // afternoon is 15:00, 7 in the evening is 19:00, and 9 in the morning stays 9:00.
        QTest::newRow("this afternoon at 3")
            << u"this afternoon at 3"_s << u"this afternoon at 3"_s << u"2026-03-04T15:00"_s << 0;
        QTest::newRow("tomorrow morning at 9")
            << u"tomorrow morning at 9"_s << u"tomorrow morning at 9"_s << u"2026-03-05T09:00"_s
            << 0;
        QTest::newRow("tomorrow evening at 7")
            << u"tomorrow evening at 7"_s << u"tomorrow evening at 7"_s << u"2026-03-05T19:00"_s
            << 0;
        QTest::newRow("tonight at 8")
            << u"tonight at 8"_s << u"tonight at 8"_s << u"2026-03-04T20:00"_s << 0;
        // A part of the day without an hour has a default of its own: 19:00 for the evening, and
        // 9:00 for the morning in the last row.
        QTest::newRow("Friday evening")
            << u"Friday evening"_s << u"Friday evening"_s << u"2026-03-06T19:00"_s << 0;
        // The part of the day may also follow the hour, and it then becomes part of the phrase.
        QTest::newRow("in the afternoon")
            << u"at 4 in the afternoon"_s << u"at 4 in the afternoon"_s << u"2026-03-04T16:00"_s
            << 0;
        // Day, part of day and hour combine: 5 March, evening, 8 + 12 = 20:00.
        QTest::newRow("domani sera")
            << u"domani sera alle 8"_s << u"domani sera alle 8"_s << u"2026-03-05T20:00"_s << 0;
        QTest::newRow("domani mattina")
            << u"domani mattina"_s << u"domani mattina"_s << u"2026-03-05T09:00"_s << 0;
    }
    void partsOfDay() { check(); }

    void clockTimes_data()
    {
        columns();
        QTest::newRow("5pm") << u"5pm"_s << u"5pm"_s << u"2026-03-04T17:00"_s << 0;
        QTest::newRow("5 PM") << u"5 PM"_s << u"5 PM"_s << u"2026-03-04T17:00"_s << 0;
        QTest::newRow("5 p.m.") << u"5 p.m."_s << u"5 p.m."_s << u"2026-03-04T17:00"_s << 0;
        QTest::newRow("17:30") << u"17:30"_s << u"17:30"_s << u"2026-03-04T17:30"_s << 0;
        // A dot can separate hours from minutes when something else marks a time, such as "pm"
        // here or "alle" further down. The decimal 3.14 among the lookalikes has no such mark.
        QTest::newRow("5.30pm") << u"5.30pm"_s << u"5.30pm"_s << u"2026-03-04T17:30"_s << 0;
        QTest::newRow("noon") << u"noon"_s << u"noon"_s << u"2026-03-04T12:00"_s << 0;
        // "midnight" is the one that ends the day, so it falls on 5 March. "12am" below is 0:00 on
        // 4 March, the start of the same day.
        QTest::newRow("midnight") << u"midnight"_s << u"midnight"_s << u"2026-03-05T00:00"_s << 0;
        // A time without a day stays on the reference day even when it has passed: 9:00 is an hour
        // before the reference and does not move to tomorrow.
        QTest::newRow("at 9") << u"at 9"_s << u"at 9"_s << u"2026-03-04T09:00"_s << 0;
        // A small bare hour after "at" is taken as afternoon, 5 + 12 = 17, while the 9 in the row
        // above stays in the morning. "alle 3" follows the same rule and gives 15:00.
        QTest::newRow("at 5 is in the afternoon")
            << u"Buy apples at 5"_s << u"at 5"_s << u"2026-03-04T17:00"_s << 0;
        // Written as 05:00, the hour is read on the 24-hour clock and is not moved to the
        // afternoon.
        QTest::newRow("at 05:00 is early")
            << u"at 05:00"_s << u"at 05:00"_s << u"2026-03-04T05:00"_s << 0;
        // Words that name the part of the day outrank the afternoon guess for a bare 5.
        QTest::newRow("at 5 in the morning")
            << u"at 5 in the morning"_s << u"at 5 in the morning"_s << u"2026-03-04T05:00"_s << 0;
        QTest::newRow("alle 3") << u"alle 3"_s << u"alle 3"_s << u"2026-03-04T15:00"_s << 0;
        // Twelve is the exception in both halves: 12am is hour 0 and 12pm is hour 12, so adding 12
        // for "pm" must not apply to it.
        QTest::newRow("12am") << u"12am"_s << u"12am"_s << u"2026-03-04T00:00"_s << 0;
        QTest::newRow("12pm") << u"12pm"_s << u"12pm"_s << u"2026-03-04T12:00"_s << 0;
        QTest::newRow("alle 15") << u"alle 15"_s << u"alle 15"_s << u"2026-03-04T15:00"_s << 0;
        QTest::newRow("alle 15:30")
            << u"alle 15:30"_s << u"alle 15:30"_s << u"2026-03-04T15:30"_s << 0;
        QTest::newRow("alle 15.30")
            << u"alle 15.30"_s << u"alle 15.30"_s << u"2026-03-04T15:30"_s << 0;
        // The preposition is left out of this phrase, although "at" and "alle" before a number are
        // kept.
        QTest::newRow("mezzogiorno")
            << u"a mezzogiorno"_s << u"mezzogiorno"_s << u"2026-03-04T12:00"_s << 0;
    }
    void clockTimes() { check(); }

    void calendarDates_data()
    {
        columns();
        // A date without a year means the next time it comes round, which for 5 March is tomorrow.
        QTest::newRow("March 5") << u"March 5"_s << u"March 5"_s << u"2026-03-05T12:00"_s << 0;
        QTest::newRow("5 March 2026")
            << u"5 March 2026"_s << u"5 March 2026"_s << u"2026-03-05T12:00"_s << 0;
        QTest::newRow("Mar 5th") << u"Mar 5th"_s << u"Mar 5th"_s << u"2026-03-05T12:00"_s << 0;
        QTest::newRow("5th of March")
            << u"5th of March"_s << u"5th of March"_s << u"2026-03-05T12:00"_s << 0;
        QTest::newRow("ISO") << u"2026-03-05"_s << u"2026-03-05"_s << u"2026-03-05T12:00"_s << 0;
        // The calendar's locale makes this 5 March. Read day first, it would be 3 May.
        QTest::newRow("month first")
            << u"3/5/2026"_s << u"3/5/2026"_s << u"2026-03-05T12:00"_s << 0;
        // 3 March was yesterday, so the year moves on to 2027. "3 marzo" has to do the same.
        QTest::newRow("passed, next year")
            << u"March 3"_s << u"March 3"_s << u"2027-03-03T12:00"_s << 0;
        QTest::newRow("with a comma and year")
            << u"December 25, 2027"_s << u"December 25, 2027"_s << u"2027-12-25T12:00"_s << 0;
        // With a day number the word is a month. Without one, as in "you may go", nothing may be
        // found.
        QTest::newRow("May with a day") << u"May 1"_s << u"May 1"_s << u"2026-05-01T12:00"_s << 0;
        QTest::newRow("5 marzo") << u"5 marzo"_s << u"5 marzo"_s << u"2026-03-05T12:00"_s << 0;
        QTest::newRow("5 marzo 2026")
            << u"5 marzo 2026"_s << u"5 marzo 2026"_s << u"2026-03-05T12:00"_s << 0;
        QTest::newRow("3 marzo") << u"3 marzo"_s << u"3 marzo"_s << u"2027-03-03T12:00"_s << 0;
        QTest::newRow("il 12 maggio")
            << u"il 12 maggio"_s << u"il 12 maggio"_s << u"2026-05-12T12:00"_s << 0;
        // Clocks in Rome jump from 2:00 to 3:00 on this day, so 2:30 does not exist. The result is
        // moved past the gap by the missing hour, to 3:30.
        QTest::newRow("in the spring-forward gap")
            << u"March 29 at 02:30"_s << u"March 29 at 02:30"_s << u"2026-03-29T03:30"_s << 0;
        // 2:30 happens twice on this day, once before and once after the clocks go back. The
        // expected text has no offset, so this row accepts either of the two instants.
        QTest::newRow("on the fall-back day")
            << u"October 25 at 02:30"_s << u"October 25 at 02:30"_s << u"2026-10-25T02:30"_s << 0;
        // Neither 2026 nor 2027 has a 29 February, so the search for a year has to go on until
        // 2028.
        QTest::newRow("29 February")
            << u"February 29"_s << u"February 29"_s << u"2028-02-29T12:00"_s << 0;
    }
    void calendarDates() { check(); }

    void spans_data()
    {
        columns();
        // Spans are added to the reference time itself: 10:00 plus 2 hours is 12:00, which only
        // happens to look like the noon default.
        QTest::newRow("in 2 hours")
            << u"in 2 hours"_s << u"in 2 hours"_s << u"2026-03-04T12:00"_s << 0;
        QTest::newRow("in 30 minutes")
            << u"in 30 minutes"_s << u"in 30 minutes"_s << u"2026-03-04T10:30"_s << 0;
        // Days and weeks keep the clock time of the reference, so the result is at 10:00 and not
        // at the noon used for a named day.
        QTest::newRow("in 3 days")
            << u"in 3 days"_s << u"in 3 days"_s << u"2026-03-07T10:00"_s << 0;
        QTest::newRow("2 weeks from now")
            << u"2 weeks from now"_s << u"2 weeks from now"_s << u"2026-03-18T10:00"_s << 0;
        // An article stands for the number one, in Italian too, where "un'ora" joins it to the
        // noun with an apostrophe.
        QTest::newRow("in an hour")
            << u"in an hour"_s << u"in an hour"_s << u"2026-03-04T11:00"_s << 0;
        QTest::newRow("in a week")
            << u"in a week"_s << u"in a week"_s << u"2026-03-11T10:00"_s << 0;
        // A time named after the span replaces the reference's clock time: 4 + 3 gives 7 March,
        // and the hour becomes 17:00.
        QTest::newRow("in 3 days at 5pm")
            << u"in 3 days at 5pm"_s << u"in 3 days at 5pm"_s << u"2026-03-07T17:00"_s << 0;
        QTest::newRow("tra 2 ore")
            << u"tra 2 ore"_s << u"tra 2 ore"_s << u"2026-03-04T12:00"_s << 0;
        QTest::newRow("tra 3 giorni")
            << u"tra 3 giorni"_s << u"tra 3 giorni"_s << u"2026-03-07T10:00"_s << 0;
        QTest::newRow("fra 10 minuti")
            << u"fra 10 minuti"_s << u"fra 10 minuti"_s << u"2026-03-04T10:10"_s << 0;
        QTest::newRow("tra un'ora")
            << u"tra un'ora"_s << u"tra un'ora"_s << u"2026-03-04T11:00"_s << 0;
    }
    void spans() { check(); }

    void ranges_data()
    {
        columns();
        // The "pm" at the end covers the start as well, so the range runs from 15:00 to 16:00,
        // which is 3600 seconds.
        QTest::newRow("3-4pm") << u"3-4pm"_s << u"3-4pm"_s << u"2026-03-04T15:00"_s << 3600;
        // From 10:00 to 11:30 is an hour and a half, or 5400 seconds.
        QTest::newRow("from 10 to 11:30")
            << u"from 10 to 11:30"_s << u"from 10 to 11:30"_s << u"2026-03-04T10:00"_s << 5400;
        // The separator here is an en dash, not a hyphen, and each end has its own half of the
        // day: 10:00 to 13:00 is 10800 seconds.
        QTest::newRow("10am–1pm") << u"10am–1pm"_s << u"10am–1pm"_s << u"2026-03-04T10:00"_s
                                  << 10800;
        QTest::newRow("9:00-9:45")
            << u"9:00-9:45"_s << u"9:00-9:45"_s << u"2026-03-04T09:00"_s << 2700;
        QTest::newRow("spaced dash")
            << u"9:00 - 10:00"_s << u"9:00 - 10:00"_s << u"2026-03-04T09:00"_s << 3600;
        // An end that comes before its start belongs to the next day: 23:00 to 1:00 is two hours,
        // and the start stays on 4 March.
        QTest::newRow("past midnight")
            << u"11pm-1am"_s << u"11pm-1am"_s << u"2026-03-04T23:00"_s << 7200;
        // The start stays at 9:00 and the end is read as 17:00, since 5:00 would lie before it.
        // That is 8 hours, or 28800 seconds.
        QTest::newRow("from 9 to 5")
            << u"from 9 to 5"_s << u"from 9 to 5"_s << u"2026-03-04T09:00"_s << 28800;
        // Both ends move to the afternoon, 14:00 to 16:00, as a bare 2 would after "at".
        QTest::newRow("from 2 to 4")
            << u"from 2 to 4"_s << u"from 2 to 4"_s << u"2026-03-04T14:00"_s << 7200;
        // The start becomes 17:00, so the end has to follow it to 22:00: 5 hours, or 18000
        // seconds. Leaving the 10 in the morning would give a range of 17 hours.
        QTest::newRow("from 5 to 10")
            << u"from 5 to 10"_s << u"from 5 to 10"_s << u"2026-03-04T17:00"_s << 18000;
        QTest::newRow("between") << u"between 2 and 3pm"_s << u"between 2 and 3pm"_s
                                 << u"2026-03-04T14:00"_s << 3600;
        QTest::newRow("dalle 10 alle 11")
            << u"dalle 10 alle 11"_s << u"dalle 10 alle 11"_s << u"2026-03-04T10:00"_s << 3600;
        QTest::newRow("dalle 9:30 alle 11")
            << u"dalle 9:30 alle 11"_s << u"dalle 9:30 alle 11"_s << u"2026-03-04T09:30"_s << 5400;
    }
    void ranges() { check(); }

    void combinations_data()
    {
        columns();
        // A day and a time next to each other make one match in either order, and the phrase has
        // to cover both. Two separate matches would fail, as the first would hold only part of the
        // expected text.
        QTest::newRow("at 3pm tomorrow")
            << u"at 3pm tomorrow"_s << u"at 3pm tomorrow"_s << u"2026-03-05T15:00"_s << 0;
        QTest::newRow("tomorrow at 3pm")
            << u"tomorrow at 3pm"_s << u"tomorrow at 3pm"_s << u"2026-03-05T15:00"_s << 0;
        QTest::newRow("tomorrow 3pm")
            << u"tomorrow 3pm"_s << u"tomorrow 3pm"_s << u"2026-03-05T15:00"_s << 0;
        QTest::newRow("Friday at 10")
            << u"Friday at 10"_s << u"Friday at 10"_s << u"2026-03-06T10:00"_s << 0;
        QTest::newRow("March 5 at 10am")
            << u"March 5 at 10am"_s << u"March 5 at 10am"_s << u"2026-03-05T10:00"_s << 0;
        QTest::newRow("noon on Friday")
            << u"noon on Friday"_s << u"noon on Friday"_s << u"2026-03-06T12:00"_s << 0;
        // The day moves the whole range, and its length of one hour is kept.
        QTest::newRow("range then day")
            << u"3-4pm tomorrow"_s << u"3-4pm tomorrow"_s << u"2026-03-05T15:00"_s << 3600;
        QTest::newRow("day then range") << u"next Monday 9:00-9:45"_s << u"next Monday 9:00-9:45"_s
                                        << u"2026-03-09T09:00"_s << 2700;
        // The phrase stops after "1pm": the second "at" is followed by a name and not by a time,
        // so it must not be drawn in.
        QTest::newRow("in prose") << u"Lunch with Ann tomorrow at 1pm at Mario's"_s
                                  << u"tomorrow at 1pm"_s << u"2026-03-05T13:00"_s << 0;
        QTest::newRow("domani alle 9")
            << u"domani alle 9"_s << u"domani alle 9"_s << u"2026-03-05T09:00"_s << 0;
        // Words before the match stay outside it, so the phrase starts at the weekday.
        QTest::newRow("venerdì alle 18")
            << u"Cena venerdì alle 18"_s << u"venerdì alle 18"_s << u"2026-03-06T18:00"_s << 0;
        QTest::newRow("il 5 marzo alle 15")
            << u"il 5 marzo alle 15"_s << u"il 5 marzo alle 15"_s << u"2026-03-05T15:00"_s << 0;
        QTest::newRow("alle 15 domani")
            << u"alle 15 domani"_s << u"alle 15 domani"_s << u"2026-03-05T15:00"_s << 0;
        QTest::newRow("dalle 10 alle 11 lunedì")
            << u"dalle 10 alle 11 lunedì"_s << u"dalle 10 alle 11 lunedì"_s << u"2026-03-09T10:00"_s
            << 3600;
    }
    void combinations() { check(); }

    void lookalikes_data()
    {
        columns();
        // In this table the expected phrase is empty throughout: each text contains a word or
        // number that is part of a date elsewhere, and must give no match here.
        QTest::newRow("may as a verb") << u"you may go"_s << QString() << QString() << 0;
        QTest::newRow("second as an ordinal")
            << u"the second meeting"_s << QString() << QString() << 0;
        QTest::newRow("March without a day")
            << u"March of the Penguins"_s << QString() << QString() << 0;
        QTest::newRow("a count") << u"5 people"_s << QString() << QString() << 0;
        // Two bare numbers with a hyphen are not enough for a range. The accepted ones have a
        // "pm", minutes or words such as "from" and "to" to mark them.
        QTest::newRow("a score") << u"won 9-5"_s << QString() << QString() << 0;
        QTest::newRow("a decimal") << u"pi is 3.14"_s << QString() << QString() << 0;
        QTest::newRow("a version") << u"version 1.2.3"_s << QString() << QString() << 0;
        // Two numbers with a slash are left alone, while the form with a year, 3/5/2026, is
        // accepted.
        QTest::newRow("a fraction") << u"page 3/4"_s << QString() << QString() << 0;
        // A time has to stand on its own: the letter stuck to the front rules out the "5pm" inside
        // this word.
        QTest::newRow("glued to a word") << u"A5pm B12"_s << QString() << QString() << 0;
        // An impossible day is rejected and not carried over into March.
        QTest::newRow("no day in February") << u"February 30"_s << QString() << QString() << 0;
        QTest::newRow("hour out of range") << u"13pm"_s << QString() << QString() << 0;
        QTest::newRow("at a place") << u"at the station"_s << QString() << QString() << 0;
        QTest::newRow("alle as a place") << u"cena alle Terme"_s << QString() << QString() << 0;
        QTest::newRow("short weekday alone")
            << u"sun and sea on sat"_s << QString() << QString() << 0;
        // In Italian "sei" means both "six" and "you are", so alone it must not be read as an
        // hour.
        QTest::newRow("sei as a verb") << u"sei bravo"_s << QString() << QString() << 0;
        QTest::newRow("marzo alone") << u"a marzo"_s << QString() << QString() << 0;
    }
    void lookalikes() { check(); }

    void severalInTextOrder()
    {
        // Two weekdays joined by "from" and "to" are not merged into a range. They stay two
        // matches, the time goes with the second one only, and the matches come in text order.
        const QString text = u"Move from Monday to Friday at 3pm, or tomorrow."_s;
        const QList<DateMatch> found = DateDetector::shared().matches(text, reference(), rome());
        QStringList phrases;
        for (const DateMatch& m : found)
            phrases << text.mid(m.start, m.length);
        QCOMPARE(phrases, QStringList({ u"Monday"_s, u"Friday at 3pm"_s, u"tomorrow"_s }));
    }

    void readsTheClock()
    {
        FixedClock clock(QDateTime(QDate(2026, 7, 1), QTime(8, 0)));
        // Neither a reference nor a calendar is passed, so the current time has to come from the
        // clock fixed above: the day after 1 July, at 9:00 local time.
        const QList<DateMatch> found = DateDetector::shared().matches(u"tomorrow at 9"_s);
        QCOMPARE(found.size(), 1);
        QCOMPARE(*found.first().date, QDateTime(QDate(2026, 7, 2), QTime(9, 0)));
    }

    void otherTimeZone()
    {
        const Calendar tokyo(
            QTimeZone("Asia/Tokyo"), QLocale(QLocale::English, QLocale::UnitedStates));
        // 10:00 in Rome is 18:00 in Tokyo: "today" there is still 4 March, "tomorrow" the 5th.
        const QList<DateMatch> found
            = DateDetector::shared().matches(u"tomorrow at 9"_s, reference(), tokyo);
        // The calendar's zone decides what 9:00 means, not the zone of the reference: the expected
        // instant is 1:00 in Rome.
        QCOMPARE(found.first().date->toTimeZone(QTimeZone("Asia/Tokyo")),
            QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone("Asia/Tokyo")));
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("text");
        // A QChar takes two bytes, so 5 * 1024 * 1024 of them make the 10 MB in the row's name.
        QTest::newRow("10 MB of one letter") << QString(5 * 1024 * 1024, u'a');
        QTest::newRow("10 MB of one digit") << QString(5 * 1024 * 1024, u'7');
        QTest::newRow("100000 dots") << QString(100000, u'.');
        // Here nearly everything matches, while the next two rows repeat beginnings of a phrase
        // that is never completed.
        QTest::newRow("many times") << QString(u"5pm "_s).repeated(100000);
        QTest::newRow("many prepositions") << QString(u"at "_s).repeated(100000);
        QTest::newRow("colons") << QString(u"1:"_s).repeated(100000);
        // The literal keeps its full length, so the text goes on after each nul character and
        // positions have to count them.
        QTest::newRow("nul") << u"tomorrow\0at\0 5pm"_s;
        QString surrogates;
        for (int i = 0; i < 100000; ++i)
            surrogates += QChar(i % 3 ? 0xD800 : 0xDC00);
        QTest::newRow("broken surrogates") << surrogates + u"tomorrow"_s;
        // All the accents attach to the last letter of "today", which makes one visible character
        // out of more than 200000 units.
        QTest::newRow("combining marks") << u"today"_s + QString(200000, QChar(0x0301));
        QTest::newRow("right to left") << u"\u202Eמחר tomorrow 5pm\u202C"_s;
    }
    void badInput()
    {
        QFETCH(QString, text);
        const QList<DateMatch> found = DateDetector::shared().matches(text, reference(), rome());
        // What is found does not matter here. The call has to return, and each match has to lie
        // within the text so that a caller can cut it out. No match at all passes too.
        for (const DateMatch& m : found) {
            QVERIFY(m.start >= 0);
            QVERIFY(m.start + m.length <= text.size());
        }
    }
};

MIRELO_TEST_MAIN(DateDetectorTest)
#include "tst_DateDetector.moc"
