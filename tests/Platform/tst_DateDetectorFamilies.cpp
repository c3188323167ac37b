// The phrase families of the date detector, in English and Italian, each with the look-alikes
// that must stay plain text beside it. The reference time is on the day the clocks go forward
// in Rome, half an hour before they do.
#include "Extensions/Calendar.h"
#include "Platform/DataDetection/DateDetector.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The zone is built once, on the first call, and lives until the program ends, so the reference
// handed out stays valid for the calendars and date-times built from it.
const QTimeZone& romeZone()
{
    static const QTimeZone zone("Europe/Rome");
    return zone;
}

// Sunday 29 March 2026, 01:30 in Rome: at 02:00 the clocks go to 03:00.
QDateTime reference()
{
    // The expected values in the tables are counted from this fixed instant, so the results do not
    // depend on the day the tests run. Moving it by even an hour changes which times are past,
    // which offsets cross the clock change and which dates roll into the next year.
    return QDateTime(QDate(2026, 3, 29), QTime(1, 30), romeZone());
}

QString local(const QDateTime& instant)
{
    // The string carries no offset, so two instants an hour apart can print alike when the clocks
    // go back. It has no milliseconds either, so a fraction of a second in the text is not
    // compared.
    return instant.toTimeZone(romeZone()).toString(u"yyyy-MM-ddTHH:mm:ss"_s);
}

// One row: the text, the phrase found first, its start in Rome, its duration in seconds and
// the locale it is read in.
void row(const char* name, const QString& text, const QString& phrase, const QString& start,
    int duration = 0, const QString& locale = u"en_US"_s)
{
    // Values are streamed in the order columns() declares them, and each must have exactly its
    // column's type. Duration stands before locale, so a row in another locale has to spell out 0
    // for a phrase without a span.
    QTest::newRow(name) << text << phrase << start << duration << locale;
}

// A text in which nothing is a date.
void none(const char* name, const QString& text, const QString& locale = u"en_US"_s)
{
    // The empty phrase is the marker check() branches on. The start and the duration are only
    // there to fill their columns.
    QTest::newRow(name) << text << QString() << QString() << 0 << locale;
}

} // namespace

// A table test here is a pair: the _data slot declares the columns and adds rows, and Qt Test then
// runs the slot of the same name once per row, which hands over to check(). Tables of accepted
// phrases are mostly followed by one of look-alikes, so loosening a pattern for the first tends to
// show up as a failure in the second. The last two tests build their own input, because they need
// another reference time or the number of matches.
class DateDetectorFamiliesTest : public QObject
{
    Q_OBJECT

    void columns()
    {
        // Qt Test needs the columns before the first row, so each _data slot calls this first. The
        // names are matched as strings by QFETCH in check(), and a renamed column fails only when
        // the test runs.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("locale");
    }

    // Reads the current row and compares only the first match, so later matches in the text go
    // unnoticed. It sits outside the private slots, as columns() does, because Qt Test would
    // otherwise run it as a test of its own. A failed macro returns from this function alone,
    // which is enough since the calling slots do nothing after it.
    void check()
    {
        QFETCH(QString, text);
        QFETCH(QString, phrase);
        QFETCH(QString, start);
        QFETCH(int, duration);
        QFETCH(QString, locale);
        // The locale settles the order of day and month, the first day of the week and whether
        // bare digits are a 12-hour time. The zone is Rome in each row, whatever the locale.
        const Calendar calendar(romeZone(), QLocale(locale));
        const QList<DateMatch> found = DateDetector::shared().matches(text, reference(), calendar);
        if (phrase.isEmpty()) {
            // On failure the message shows the words wrongly taken for a date. value(0) gives a
            // default match for an empty list, where first() would not be allowed.
            QVERIFY2(
                found.isEmpty(), qPrintable(text.mid(found.value(0).start, found.value(0).length)));
            return;
        }
        // This has to come before first(), which must not be called on an empty list. On failure
        // the macro returns.
        QVERIFY(!found.isEmpty());
        const DateMatch& m = found.first();
        // The phrase is cut out of the original text by position and length, so a match that takes
        // in a neighbouring word or a full stop fails even when its date is right.
        QCOMPARE(text.mid(m.start, m.length), phrase);
        // A match may hold no date, so this is tested before the dereference below.
        QVERIFY(m.date);
        QCOMPARE(local(*m.date), start);
        QCOMPARE(m.duration, double(duration));
    }

private Q_SLOTS:
    // Hours, minutes and seconds are elapsed time, while days and weeks keep the time on the
    // clock. From 01:30, 2 hours lead to 04:30 because the hour from 02:00 to 03:00 does not
    // exist, but 3 days lead to 01:30 on 1 April.
    void relativeOffsets_data()
    {
        columns();
        row("in 10 minutes", u"in 10 minutes"_s, u"in 10 minutes"_s, u"2026-03-29T01:40:00"_s);
        // Thirty minutes after 01:30 is the very moment of the change, which the clock shows as
        // 03:00 and never as 02:00.
        row("in half an hour, across the change", u"Call in half an hour"_s, u"in half an hour"_s,
            u"2026-03-29T03:00:00"_s);
        row("in 2 hours", u"in 2 hours"_s, u"in 2 hours"_s, u"2026-03-29T04:30:00"_s);
        row("In 1 hour, one unit", u"In 1 hour"_s, u"In 1 hour"_s, u"2026-03-29T03:30:00"_s);
        row("in an hour and a half", u"in an hour and a half"_s, u"in an hour and a half"_s,
            u"2026-03-29T04:00:00"_s);
        row("in 1 hour and 30 minutes", u"in 1 hour and 30 minutes"_s,
            u"in 1 hour and 30 minutes"_s, u"2026-03-29T04:00:00"_s);
        // The decimal is part of the count: 1.5 hours is 90 minutes, so 01:30 becomes 04:00 on the
        // new clock. The full stop that ends the sentence stays out of the phrase.
        row("in 1.5 hours", u"Break in 1.5 hours."_s, u"in 1.5 hours"_s, u"2026-03-29T04:00:00"_s);
        row("in fifteen minutes", u"in fifteen minutes"_s, u"in fifteen minutes"_s,
            u"2026-03-29T01:45:00"_s);
        row("in 30 seconds", u"in 30 seconds"_s, u"in 30 seconds"_s, u"2026-03-29T01:30:30"_s);
        row("in 2h", u"Back in 2h"_s, u"in 2h"_s, u"2026-03-29T04:30:00"_s);
        row("in 3 days", u"in 3 days"_s, u"in 3 days"_s, u"2026-04-01T01:30:00"_s);
        // A day offset can be followed by a time, which then replaces the 01:30 carried over from
        // the reference.
        row("in 3 days at 5pm", u"in 3 days at 5pm"_s, u"in 3 days at 5pm"_s,
            u"2026-04-01T17:00:00"_s);
        row("in a week", u"in a week"_s, u"in a week"_s, u"2026-04-05T01:30:00"_s);
        row("in a couple of days", u"in a couple of days"_s, u"in a couple of days"_s,
            u"2026-03-31T01:30:00"_s);
        row("2 weeks from now", u"2 weeks from now"_s, u"2 weeks from now"_s,
            u"2026-04-12T01:30:00"_s);
        row("5 days ago", u"5 days ago"_s, u"5 days ago"_s, u"2026-03-24T01:30:00"_s);
        // Going back does not meet the change, so 12 hours before 01:30 is plainly 13:30 on the
        // day before.
        row("12 hours ago", u"12 hours ago"_s, u"12 hours ago"_s, u"2026-03-28T13:30:00"_s);
        row("half an hour ago", u"half an hour ago"_s, u"half an hour ago"_s,
            u"2026-03-29T01:00:00"_s);
        row("a week ago", u"A week ago"_s, u"A week ago"_s, u"2026-03-22T01:30:00"_s);
        row("tra 10 minuti", u"tra 10 minuti"_s, u"tra 10 minuti"_s, u"2026-03-29T01:40:00"_s, 0,
            u"it_IT"_s);
        row("fra mezz'ora", u"Chiamata fra mezz'ora"_s, u"fra mezz'ora"_s, u"2026-03-29T03:00:00"_s,
            0, u"it_IT"_s);
        row("tra mezzora", u"tra mezzora"_s, u"tra mezzora"_s, u"2026-03-29T03:00:00"_s, 0,
            u"it_IT"_s);
        row("tra un quarto d'ora", u"tra un quarto d'ora"_s, u"tra un quarto d'ora"_s,
            u"2026-03-29T01:45:00"_s, 0, u"it_IT"_s);
        row("tra un'ora e mezza", u"tra un'ora e mezza"_s, u"tra un'ora e mezza"_s,
            u"2026-03-29T04:00:00"_s, 0, u"it_IT"_s);
        // An hour and a quarter is 75 minutes: 02:45 by the old clock, shown as 03:45.
        row("tra un'ora e un quarto", u"tra un'ora e un quarto"_s, u"tra un'ora e un quarto"_s,
            u"2026-03-29T03:45:00"_s, 0, u"it_IT"_s);
        row("tra 2 ore", u"tra 2 ore"_s, u"tra 2 ore"_s, u"2026-03-29T04:30:00"_s, 0, u"it_IT"_s);
        row("tra due giorni", u"tra due giorni"_s, u"tra due giorni"_s, u"2026-03-31T01:30:00"_s, 0,
            u"it_IT"_s);
        row("tra quindici giorni", u"tra quindici giorni"_s, u"tra quindici giorni"_s,
            u"2026-04-13T01:30:00"_s, 0, u"it_IT"_s);
        row("fra una settimana", u"fra una settimana"_s, u"fra una settimana"_s,
            u"2026-04-05T01:30:00"_s, 0, u"it_IT"_s);
        row("tra un paio di giorni", u"tra un paio di giorni"_s, u"tra un paio di giorni"_s,
            u"2026-03-31T01:30:00"_s, 0, u"it_IT"_s);
        row("3 giorni fa", u"3 giorni fa"_s, u"3 giorni fa"_s, u"2026-03-26T01:30:00"_s, 0,
            u"it_IT"_s);
        row("un'ora fa", u"un'ora fa"_s, u"un'ora fa"_s, u"2026-03-29T00:30:00"_s, 0, u"it_IT"_s);
    }
    void relativeOffsets() { check(); }

    // The opening word or the number is not enough: a unit of time must follow, and a count with
    // its unit still needs a word such as "in" or "ago" to give it a direction.
    void relativeOffsetLookalikes_data()
    {
        columns();
        none("in with a plain noun", u"in 3 topics"_s);
        none("a count of units alone", u"2 hours of work"_s);
        none("a score", u"won in 5"_s);
        none("tra with a plain noun", u"tra 3 amici"_s, u"it_IT"_s);
        none("fa as a verb", u"si fa così"_s, u"it_IT"_s);
    }
    void relativeOffsetLookalikes() { check(); }

    void clockTimes_data()
    {
        columns();
        // A bare hour from 1 to 6 is the afternoon's in both languages; with minutes, only
        // where the language writes 12-hour times.
        row("at 3", u"at 3"_s, u"at 3"_s, u"2026-03-29T15:00:00"_s);
        row("at 7", u"at 7"_s, u"at 7"_s, u"2026-03-29T07:00:00"_s);
        row("at 6:45", u"Train at 6:45"_s, u"at 6:45"_s, u"2026-03-29T18:45:00"_s);
        row("at 6:45am", u"at 6:45am"_s, u"at 6:45am"_s, u"2026-03-29T06:45:00"_s);
        row("alle 6", u"alle 6"_s, u"alle 6"_s, u"2026-03-29T18:00:00"_s, 0, u"it_IT"_s);
        row("alle 6:45", u"Volo alle 6:45"_s, u"alle 6:45"_s, u"2026-03-29T06:45:00"_s, 0,
            u"it_IT"_s);
        // The leading zero marks a 24-hour time, so this hour is not moved to the afternoon as
        // "alle 6" is.
        row("alle 06", u"alle 06"_s, u"alle 06"_s, u"2026-03-29T06:00:00"_s, 0, u"it_IT"_s);
        row("digits alone, a 12-hour locale", u"Train 6:45"_s, u"6:45"_s, u"2026-03-29T18:45:00"_s);
        row("digits alone, a 24-hour locale", u"Treno 6:45"_s, u"6:45"_s, u"2026-03-29T06:45:00"_s,
            0, u"it_IT"_s);
        // The words outweigh the locale: after "alle" 6:45 stays in the morning even in en_US,
        // where "at 6:45" is 18:45.
        row("Italian words in a 12-hour locale", u"alle 6:45"_s, u"alle 6:45"_s,
            u"2026-03-29T06:45:00"_s);
        // 02:30 does not exist on this day. It is carried forward by the missing hour to 03:30
        // instead of being refused or moved to the next day.
        row("in the gap the clocks skip", u"alle 2:30"_s, u"alle 2:30"_s, u"2026-03-29T03:30:00"_s,
            0, u"it_IT"_s);
        // Seconds
        row("at 10:00:30", u"Meet at 10:00:30"_s, u"at 10:00:30"_s, u"2026-03-29T10:00:30"_s);
        row("4:05:09 p.m.", u"at 4:05:09 p.m."_s, u"at 4:05:09 p.m."_s, u"2026-03-29T16:05:09"_s);
        row("alle 15:30:45", u"alle 15:30:45"_s, u"alle 15:30:45"_s, u"2026-03-29T15:30:45"_s, 0,
            u"it_IT"_s);
        // Spelled and spoken
        row("at five", u"Drinks at five"_s, u"at five"_s, u"2026-03-29T17:00:00"_s);
        row("at eleven", u"at eleven"_s, u"at eleven"_s, u"2026-03-29T11:00:00"_s);
        row("at five thirty", u"at five thirty"_s, u"at five thirty"_s, u"2026-03-29T17:30:00"_s);
        row("half past five", u"half past five"_s, u"half past five"_s, u"2026-03-29T17:30:00"_s);
        // The quarter is taken from the hour once that is read as the afternoon's: six becomes
        // 18:00, and 15 minutes less is 17:45.
        row("quarter to six", u"at quarter to six"_s, u"at quarter to six"_s,
            u"2026-03-29T17:45:00"_s);
        row("nine o'clock", u"at 9 o'clock"_s, u"at 9 o'clock"_s, u"2026-03-29T09:00:00"_s);
        row("12 noon", u"Lunch at 12 noon"_s, u"at 12 noon"_s, u"2026-03-29T12:00:00"_s);
        row("at sign", u"dentist tomorrow @ 3pm"_s, u"tomorrow @ 3pm"_s, u"2026-03-30T15:00:00"_s);
        row("capitals", u"Dentist TOMORROW At 3PM"_s, u"TOMORROW At 3PM"_s,
            u"2026-03-30T15:00:00"_s);
        // A dot can part hours from minutes when "a.m." follows. Without such a mark, 10.1 and 6.4
        // are plain decimals in the look-alikes.
        row("9.30 am", u"Standup 9.30 a.m."_s, u"9.30 a.m."_s, u"2026-03-29T09:30:00"_s);
        // The part of the day stands before the hour here and still decides it: 7 alone would be
        // 07:00, with "evening" it is 19:00.
        row("a part of the day then an hour", u"Tomorrow evening 7"_s, u"Tomorrow evening 7"_s,
            u"2026-03-30T19:00:00"_s);
        row("alle cinque", u"alle cinque"_s, u"alle cinque"_s, u"2026-03-29T17:00:00"_s, 0,
            u"it_IT"_s);
        row("alle cinque e mezza", u"alle cinque e mezza"_s, u"alle cinque e mezza"_s,
            u"2026-03-29T17:30:00"_s, 0, u"it_IT"_s);
        row("alle 10 e un quarto", u"alle 10 e un quarto"_s, u"alle 10 e un quarto"_s,
            u"2026-03-29T10:15:00"_s, 0, u"it_IT"_s);
        row("alle 5 meno un quarto", u"alle 5 meno un quarto"_s, u"alle 5 meno un quarto"_s,
            u"2026-03-29T16:45:00"_s, 0, u"it_IT"_s);
        row("all'una", u"Pranzo all'una"_s, u"all'una"_s, u"2026-03-29T13:00:00"_s, 0, u"it_IT"_s);
        row("alle ventuno", u"alle ventuno"_s, u"alle ventuno"_s, u"2026-03-29T21:00:00"_s, 0,
            u"it_IT"_s);
        row("verso le 15", u"Chiamata verso le 15"_s, u"verso le 15"_s, u"2026-03-29T15:00:00"_s, 0,
            u"it_IT"_s);
        row("alle 15h", u"Riunione alle 15h"_s, u"alle 15h"_s, u"2026-03-29T15:00:00"_s, 0,
            u"it_IT"_s);
        row("15h30", u"Riunione 15h30"_s, u"15h30"_s, u"2026-03-29T15:30:00"_s, 0, u"it_IT"_s);
        // The mark "h" keeps the hour as written. In this same locale 6:45 without it is 18:45.
        row("the hour mark", u"Riunione 12 apr h 6:45"_s, u"12 apr h 6:45"_s,
            u"2026-04-12T06:45:00"_s);
    }
    void clockTimes() { check(); }

    // The part of the day overrides the usual guess for a bare hour: 7 is the morning's alone, but
    // 19:00 with "in the evening".
    void partsOfDay_data()
    {
        columns();
        row("11 tonight", u"Call 11 tonight"_s, u"11 tonight"_s, u"2026-03-29T23:00:00"_s);
        row("11 at night", u"11 at night"_s, u"11 at night"_s, u"2026-03-29T23:00:00"_s);
        row("6 in the afternoon", u"6 in the afternoon"_s, u"6 in the afternoon"_s,
            u"2026-03-29T18:00:00"_s);
        row("at 7 in the evening", u"at 7 in the evening"_s, u"at 7 in the evening"_s,
            u"2026-03-29T19:00:00"_s);
        row("7 this evening", u"7 this evening"_s, u"7 this evening"_s, u"2026-03-29T19:00:00"_s);
        // Tonight runs past midnight, so 1am belongs to the next date, 30 March, and not to the
        // 01:00 that passed half an hour before the reference.
        row("tonight at 1am", u"tonight at 1am"_s, u"tonight at 1am"_s, u"2026-03-30T01:00:00"_s);
        row("alle 6 di sera", u"alle 6 di sera"_s, u"alle 6 di sera"_s, u"2026-03-29T18:00:00"_s, 0,
            u"it_IT"_s);
        row("alle 4 del pomeriggio", u"alle 4 del pomeriggio"_s, u"alle 4 del pomeriggio"_s,
            u"2026-03-29T16:00:00"_s, 0, u"it_IT"_s);
        // "Di notte" covers both ends of the night. 3 stays at 03:00 and 10 becomes 22:00, both on
        // the day of the reference.
        row("alle 3 di notte", u"alle 3 di notte"_s, u"alle 3 di notte"_s, u"2026-03-29T03:00:00"_s,
            0, u"it_IT"_s);
        row("alle 10 di notte", u"alle 10 di notte"_s, u"alle 10 di notte"_s,
            u"2026-03-29T22:00:00"_s, 0, u"it_IT"_s);
        row("alle 7 di stasera", u"alle 7 di stasera"_s, u"alle 7 di stasera"_s,
            u"2026-03-29T19:00:00"_s, 0, u"it_IT"_s);
        // Unlike "di notte", "stanotte" names the night to come, so 3 falls on 30 March although
        // 03:00 on the 29th is still ahead.
        row("stanotte alle 3", u"stanotte alle 3"_s, u"stanotte alle 3"_s, u"2026-03-30T03:00:00"_s,
            0, u"it_IT"_s);
        row("alle 9 del mattino", u"alle 9 del mattino"_s, u"alle 9 del mattino"_s,
            u"2026-03-29T09:00:00"_s, 0, u"it_IT"_s);
    }
    void partsOfDay() { check(); }

    // Midnight closes the day it is named with, so it is written as 00:00 of the following date.
    // Tomorrow is 30 March and its midnight is 31 March at 00:00; Friday is 3 April and its
    // midnight is 4 April at 00:00, whichever word comes first.
    void noonAndMidnight_data()
    {
        columns();
        row("tomorrow noon", u"tomorrow noon"_s, u"tomorrow noon"_s, u"2026-03-30T12:00:00"_s);
        row("tomorrow at midnight", u"Deadline tomorrow at midnight"_s, u"tomorrow at midnight"_s,
            u"2026-03-31T00:00:00"_s);
        row("Friday midnight", u"Friday midnight"_s, u"Friday midnight"_s,
            u"2026-04-04T00:00:00"_s);
        row("midnight on Friday", u"at midnight on Friday"_s, u"at midnight on Friday"_s,
            u"2026-04-04T00:00:00"_s);
        row("domani a mezzogiorno", u"Pranzo domani a mezzogiorno"_s, u"domani a mezzogiorno"_s,
            u"2026-03-30T12:00:00"_s, 0, u"it_IT"_s);
        row("domani a mezzanotte", u"domani a mezzanotte"_s, u"domani a mezzanotte"_s,
            u"2026-03-31T00:00:00"_s, 0, u"it_IT"_s);
        row("mezzanotte di venerdì", u"mezzanotte di venerdì"_s, u"mezzanotte di venerdì"_s,
            u"2026-04-04T00:00:00"_s, 0, u"it_IT"_s);
    }
    void noonAndMidnight() { check(); }

    // Several of these differ from an accepted phrase by one detail. "On 15" lacks the ending of
    // "on 15th", "Five Thirty" lacks the "at" of "at five thirty", and 3h after a noun is a length
    // where "alle 15h" is a time.
    void clockLookalikes_data()
    {
        columns();
        none("a number after on", u"Talk on 3 topics"_s);
        none("a bare number after on", u"Deadline on 15"_s);
        none("a decimal with a unit", u"6.5 kilograms"_s);
        none("a decimal", u"10.1"_s);
        // A unit after the number cancels the time even though "at" comes before it, so the
        // detector has to look past the number before accepting it.
        none("at a decimal", u"Pace at 6.5 km"_s);
        none("at a quantity", u"Start at 5 km"_s);
        none("a version", u"Qt 6.4"_s);
        none("a version with a word", u"Python 3.12 release"_s);
        none("a three-part version", u"Release 6.4.12"_s);
        // A two-digit last part does not make this a dotted date, though 15.03.25 is one in the
        // numeric table.
        none("a version with a two-digit end", u"Release 1.2.34"_s);
        none("at one point", u"at one point we met"_s);
        none("a percentage", u"Save 20%"_s);
        none("a unit in Italian", u"Vendita 6,5 chili"_s, u"it_IT"_s);
        none("a version in Italian", u"Versione 6.4"_s, u"it_IT"_s);
        none("alle with a quantity", u"Partenza alle 5 km"_s, u"it_IT"_s);
        none("spoken minutes without alle", u"Otto e mezzo"_s, u"it_IT"_s);
        none("spelled minutes without at", u"Five Thirty Club"_s);
        none("one to one", u"1:1 with Anna"_s);
        none("a length of time", u"Workshop 3h"_s);
        none("an address", u"write to bob@10am.example"_s);
        // Not a pure look-alike: the verb is left out of the phrase and the day after it is still
        // found. With no time given, the day is read at 12:00.
        row("may as a verb", u"may be tomorrow"_s, u"tomorrow"_s, u"2026-03-30T12:00:00"_s);
        // A refused number must not end the search, since the real date comes later in the text.
        row("a version before a date", u"Upgrade to Qt 6.4 on Friday"_s, u"on Friday"_s,
            u"2026-04-03T12:00:00"_s);
    }
    void clockLookalikes() { check(); }

    // A day without a month is the next such day, today included. The 15th has passed on 29 March
    // and becomes 15 April, while the 29th stays today. Without a time the start is 12:00.
    void daysOfMonth_data()
    {
        columns();
        row("on the 15th", u"Party on the 15th"_s, u"on the 15th"_s, u"2026-04-15T12:00:00"_s);
        row("on the 29th is today", u"on the 29th"_s, u"on the 29th"_s, u"2026-03-29T12:00:00"_s);
        row("on the 22nd at 3pm", u"Meet on the 22nd at 3pm"_s, u"on the 22nd at 3pm"_s,
            u"2026-04-22T15:00:00"_s);
        row("on 15th", u"on 15th"_s, u"on 15th"_s, u"2026-04-15T12:00:00"_s);
        row("the 2nd", u"Party the 2nd"_s, u"the 2nd"_s, u"2026-04-02T12:00:00"_s);
        row("on the first", u"Rent on the first"_s, u"on the first"_s, u"2026-04-01T12:00:00"_s);
        row("on the twenty-first", u"Dentist on the twenty-first"_s, u"on the twenty-first"_s,
            u"2026-04-21T12:00:00"_s);
        row("a sentence ends after it", u"Meet on the 3rd."_s, u"on the 3rd"_s,
            u"2026-04-03T12:00:00"_s);
        // Both the weekday and the number must hold, so the search goes on through the months:
        // from 29 March 2026 the first 13th that is a Friday is in November.
        row("Friday the 13th", u"Friday the 13th"_s, u"Friday the 13th"_s,
            u"2026-11-13T12:00:00"_s);
        row("the 31st skips short months", u"on the 31st"_s, u"on the 31st"_s,
            u"2026-03-31T12:00:00"_s);
        row("il 15", u"Festa il 15"_s, u"il 15"_s, u"2026-04-15T12:00:00"_s, 0, u"it_IT"_s);
        row("il 15 alle 21", u"Festa il 15 alle 21"_s, u"il 15 alle 21"_s, u"2026-04-15T21:00:00"_s,
            0, u"it_IT"_s);
        row("il primo", u"Affitto il primo"_s, u"il primo"_s, u"2026-04-01T12:00:00"_s, 0,
            u"it_IT"_s);
        row("il giorno 30", u"il giorno 30"_s, u"il giorno 30"_s, u"2026-03-30T12:00:00"_s, 0,
            u"it_IT"_s);
        row("venerdì 13", u"venerdì 13"_s, u"venerdì 13"_s, u"2026-11-13T12:00:00"_s, 0,
            u"it_IT"_s);
    }
    void daysOfMonth() { check(); }

    // What follows the ordinal decides. "The 2nd" at the end of a text is a day, but an ordinal
    // before a noun such as "anniversary" or "floor" only counts things. An ordinal with neither
    // "on" nor an article before it is not enough either.
    void dayOfMonthLookalikes_data()
    {
        columns();
        none("an ordinal before a noun", u"The 15th anniversary"_s);
        none("a place", u"3rd place"_s);
        none("a rank", u"Finished 3rd"_s);
        none("a spelled ordinal before a noun", u"the second meeting"_s);
        none("on second thought", u"on second thought"_s);
        none("on a floor", u"Office on 2nd floor"_s);
        none("il primo piano", u"Ufficio al primo piano"_s, u"it_IT"_s);
        none("il with a unit", u"il 3 giorni"_s, u"it_IT"_s);
        none("il with a percentage", u"Sconto il 10%"_s, u"it_IT"_s);
    }
    void dayOfMonthLookalikes() { check(); }

    // Without a year the date is the next one to come: 24 May is still ahead in 2026. A written
    // year is kept even when it lies in the past.
    void calendarDates_data()
    {
        columns();
        row("May twenty-fourth", u"May twenty-fourth"_s, u"May twenty-fourth"_s,
            u"2026-05-24T12:00:00"_s);
        row("twenty-fourth of May", u"twenty-fourth of May"_s, u"twenty-fourth of May"_s,
            u"2026-05-24T12:00:00"_s);
        row("the 24th of May", u"on the 24th of May"_s, u"on the 24th of May"_s,
            u"2026-05-24T12:00:00"_s);
        row("May 24th, 2027", u"May 24th, 2027"_s, u"May 24th, 2027"_s, u"2027-05-24T12:00:00"_s);
        // A month with a year but no day starts on the 1st, at 12:00.
        row("July 2017", u"Trip July 2017"_s, u"July 2017"_s, u"2017-07-01T12:00:00"_s);
        row("Jul, 2027", u"Jul, 2027"_s, u"Jul, 2027"_s, u"2027-07-01T12:00:00"_s);
        row("il ventiquattro maggio", u"il ventiquattro maggio"_s, u"il ventiquattro maggio"_s,
            u"2026-05-24T12:00:00"_s, 0, u"it_IT"_s);
        row("il primo maggio", u"il primo maggio"_s, u"il primo maggio"_s, u"2026-05-01T12:00:00"_s,
            0, u"it_IT"_s);
        row("1° maggio", u"Festa 1° maggio"_s, u"1° maggio"_s, u"2026-05-01T12:00:00"_s, 0,
            u"it_IT"_s);
        // 8 March 2026 is three weeks past at the reference, so the date moves to 2027.
        row("l'8 marzo", u"Festa l'8 marzo"_s, u"l'8 marzo"_s, u"2027-03-08T12:00:00"_s, 0,
            u"it_IT"_s);
        row("luglio 2017", u"Viaggio luglio 2017"_s, u"luglio 2017"_s, u"2017-07-01T12:00:00"_s, 0,
            u"it_IT"_s);
        row("marzo del 2027", u"marzo del 2027"_s, u"marzo del 2027"_s, u"2027-03-01T12:00:00"_s, 0,
            u"it_IT"_s);
        row("1 giugno 2025 alle 6:45", u"Volo 1 giugno 2025 alle 6:45"_s,
            u"1 giugno 2025 alle 6:45"_s, u"2025-06-01T06:45:00"_s, 0, u"it_IT"_s);
    }
    void calendarDates() { check(); }

    void weeks_data()
    {
        columns();
        // The week starts on Sunday in the United States, on Monday in Italy and Britain:
        // on this Sunday, next week is the one after in the first and the one that follows
        // tomorrow in the others.
        row("Friday next week, Sunday weeks", u"Friday next week"_s, u"Friday next week"_s,
            u"2026-04-10T12:00:00"_s);
        row("Friday next week, Monday weeks", u"Friday next week"_s, u"Friday next week"_s,
            u"2026-04-03T12:00:00"_s, 0, u"en_GB"_s);
        row("Friday of next week", u"Friday of next week at 10"_s, u"Friday of next week at 10"_s,
            u"2026-04-03T10:00:00"_s, 0, u"en_GB"_s);
        row("next week Friday", u"next week Friday"_s, u"next week Friday"_s,
            u"2026-04-03T12:00:00"_s, 0, u"en_GB"_s);
        // With Sunday weeks this Sunday opens the current week, so its Friday is 3 April, the same
        // day that "next week" gives where weeks start on Monday.
        row("Friday this week", u"Friday this week"_s, u"Friday this week"_s,
            u"2026-04-03T12:00:00"_s);
        row("venerdì della prossima settimana", u"venerdì della prossima settimana"_s,
            u"venerdì della prossima settimana"_s, u"2026-04-03T12:00:00"_s, 0, u"it_IT"_s);
        row("venerdì della settimana prossima", u"venerdì della settimana prossima alle 9"_s,
            u"venerdì della settimana prossima alle 9"_s, u"2026-04-03T09:00:00"_s, 0, u"it_IT"_s);
        // With no weekday, "next week" is seven days on and "next month" is the same day of the
        // next month, both at 12:00. The first day of the week plays no part, so en_US and it_IT
        // agree.
        row("next week", u"Review next week"_s, u"next week"_s, u"2026-04-05T12:00:00"_s);
        row("la settimana prossima", u"la settimana prossima"_s, u"la settimana prossima"_s,
            u"2026-04-05T12:00:00"_s, 0, u"it_IT"_s);
        row("next month", u"next month"_s, u"next month"_s, u"2026-04-29T12:00:00"_s);
        row("il mese prossimo", u"il mese prossimo"_s, u"il mese prossimo"_s,
            u"2026-04-29T12:00:00"_s, 0, u"it_IT"_s);
    }
    void weeks() { check(); }

    void numericDates_data()
    {
        columns();
        // Day and month in the locale's order
        row("12/03, month first", u"Offsite on 12/03 at Villa"_s, u"on 12/03"_s,
            u"2026-12-03T12:00:00"_s);
        // Read as 12 March the date is already past, so it lands in 2027, while the month-first
        // reading, 3 December, is still ahead in 2026.
        row("12/03, day first", u"Offsite on 12/03 at Villa"_s, u"on 12/03"_s,
            u"2027-03-12T12:00:00"_s, 0, u"it_IT"_s);
        row("12/03, day first in Britain", u"Meet 12/03 at 3pm"_s, u"12/03 at 3pm"_s,
            u"2027-03-12T15:00:00"_s, 0, u"en_GB"_s);
        row("12/03 at 3pm", u"Meet 12/03 at 3pm"_s, u"12/03 at 3pm"_s, u"2026-12-03T15:00:00"_s);
        // There is no month 30, so the locale's order gives way to the only one that works.
        row("30/3, only day first", u"Due 30/3"_s, u"30/3"_s, u"2026-03-30T12:00:00"_s);
        row("Italian words are day first in any locale", u"Riunione il 12/04 alle 9:30"_s,
            u"il 12/04 alle 9:30"_s, u"2026-04-12T09:30:00"_s);
        // The time after it makes this a date; "Dinner 1/5" alone is plain text. Month first it is
        // 5 January, already past, hence 2027.
        row("one digit each before a time", u"Dinner 1/5 at 8pm"_s, u"1/5 at 8pm"_s,
            u"2027-01-05T20:00:00"_s);
        // With a year
        row("15/03/2025 in the United States", u"Webinar 15/03/2025 alle 11"_s,
            u"15/03/2025 alle 11"_s, u"2025-03-15T11:00:00"_s);
        row("15/03/2025 in Italy", u"Webinar 15/03/2025 alle 11"_s, u"15/03/2025 alle 11"_s,
            u"2025-03-15T11:00:00"_s, 0, u"it_IT"_s);
        // The fallback works in both directions: month 15 is impossible here, so the day-first
        // locale accepts month first.
        row("3/15/2025 in Italy", u"3/15/2025"_s, u"3/15/2025"_s, u"2025-03-15T12:00:00"_s, 0,
            u"it_IT"_s);
        row("05/03/26, month first", u"05/03/26"_s, u"05/03/26"_s, u"2026-05-03T12:00:00"_s);
        row("05/03/26, day first", u"05/03/26"_s, u"05/03/26"_s, u"2026-03-05T12:00:00"_s, 0,
            u"it_IT"_s);
        row("dashes", u"15-03-2025"_s, u"15-03-2025"_s, u"2025-03-15T12:00:00"_s, 0, u"it_IT"_s);
        row("dots", u"15.03.2025"_s, u"15.03.2025"_s, u"2025-03-15T12:00:00"_s, 0, u"it_IT"_s);
        row("dots, two-digit year", u"15.03.25"_s, u"15.03.25"_s, u"2025-03-15T12:00:00"_s, 0,
            u"it_IT"_s);
        // Dots outweigh the locale. With slashes en_US would read 6 January, but here it is 1
        // June.
        row("dots are day first everywhere", u"1.6.2025"_s, u"1.6.2025"_s,
            u"2025-06-01T12:00:00"_s);
        row("a date and a time", u"Webinar 15/03/2025 11:00"_s, u"15/03/2025 11:00"_s,
            u"2025-03-15T11:00:00"_s, 0, u"it_IT"_s);
        // Year first
        row("Y-M-D", u"2026-04-02"_s, u"2026-04-02"_s, u"2026-04-02T12:00:00"_s);
        row("Y/M/D", u"2026/4/2"_s, u"2026/4/2"_s, u"2026-04-02T12:00:00"_s);
        row("Y.M.D", u"2026.04.02"_s, u"2026.04.02"_s, u"2026-04-02T12:00:00"_s, 0, u"it_IT"_s);
        row("Y-M-D with a time", u"2026-04-02 14:30"_s, u"2026-04-02 14:30"_s,
            u"2026-04-02T14:30:00"_s);
        // ISO 8601 date-times
        row("ISO with seconds", u"2026-04-02T14:30:05"_s, u"2026-04-02T14:30:05"_s,
            u"2026-04-02T14:30:05"_s);
        // A zone in the text fixes the instant, and only the display is in Rome: 14:30 UTC is
        // 16:30 in summer time.
        row("ISO in UTC", u"Deploy 2026-04-02T14:30Z"_s, u"2026-04-02T14:30Z"_s,
            u"2026-04-02T16:30:00"_s);
        row("ISO with an offset", u"2026-04-02T14:30:00+01:00"_s, u"2026-04-02T14:30:00+01:00"_s,
            u"2026-04-02T15:30:00"_s);
        // 14:30 at five hours behind UTC is 19:30 UTC, so 21:30 in Rome.
        row("ISO with a fraction and a negative offset", u"2026-04-02T14:30:00.250-05:00"_s,
            u"2026-04-02T14:30:00.250-05:00"_s, u"2026-04-02T21:30:00"_s);
        row("ISO with a basic offset", u"2026-04-02T14:30+0200"_s, u"2026-04-02T14:30+0200"_s,
            u"2026-04-02T14:30:00"_s);
        // Without an offset this is a time in Rome, and it moves over the gap as "alle 2:30" does.
        row("ISO in the gap", u"2026-03-29T02:30"_s, u"2026-03-29T02:30"_s,
            u"2026-03-29T03:30:00"_s);
    }
    void numericDates() { check(); }

    // These hold either an impossible date or one too weak to stand alone. 24/7 could be 24 July,
    // just as 30/3 is taken as 30 March, yet it is refused. Slashes can do without a year, while
    // dots and dashes cannot: 15.03.2025 is a date and 12.03 is not.
    void numericLookalikes_data()
    {
        columns();
        none("impossible in both orders", u"13/31"_s);
        none("no 31st of February", u"31/02"_s, u"it_IT"_s);
        none("impossible with a year", u"31/02/2026"_s);
        none("no thirteenth month", u"2026-13-01"_s);
        none("a fraction", u"Meeting 3/4 room"_s);
        none("one digit each", u"Dinner 1/5"_s);
        none("round the clock", u"Support 24/7"_s);
        // The first three parts would make a date by themselves, so the match has to check that no
        // further part follows.
        none("four parts", u"1.2.2025.4"_s);
        none("a dotted version", u"Qt 6.4.2"_s);
        none("day and month with dots", u"Incontro 12.03"_s, u"it_IT"_s);
        none("day and month with a dash", u"Room 12-03"_s);
    }
    void numericLookalikes() { check(); }

    // The duration is the time that really passes between the two ends, so a span across the
    // change is an hour shorter than its clock times suggest. Ends without a time are both read at
    // 12:00, which makes 1 to 3 April two days, or 172800 seconds.
    void ranges_data()
    {
        columns();
        row("seconds on both ends", u"10:00:00-11:30:00"_s, u"10:00:00-11:30:00"_s,
            u"2026-03-29T10:00:00"_s, 5400);
        row("from and to with seconds", u"from 10:00:00 to 11:30:15"_s,
            u"from 10:00:00 to 11:30:15"_s, u"2026-03-29T10:00:00"_s, 5415);
        row("dalle alle with seconds", u"dalle 9:30:00 alle 10:00:30"_s,
            u"dalle 9:30:00 alle 10:00:30"_s, u"2026-03-29T09:30:00"_s, 1830, u"it_IT"_s);
        // "Tra" also opens offsets such as "tra 2 ore"; here the articles before the hours turn it
        // into a span of one hour.
        row("tra le e le", u"tra le 10 e le 11"_s, u"tra le 10 e le 11"_s, u"2026-03-29T10:00:00"_s,
            3600, u"it_IT"_s);
        row("two dates with times", u"March 30 10:00 - March 31 12:00"_s,
            u"March 30 10:00 - March 31 12:00"_s, u"2026-03-30T10:00:00"_s, 93600);
        row("from a date to a date", u"from March 30 to April 1"_s, u"from March 30 to April 1"_s,
            u"2026-03-30T12:00:00"_s, 172800);
        row("days of one month", u"Conference April 1-3"_s, u"April 1-3"_s,
            u"2026-04-01T12:00:00"_s, 172800);
        row("days before the month", u"1-3 aprile"_s, u"1-3 aprile"_s, u"2026-04-01T12:00:00"_s,
            172800, u"it_IT"_s);
        row("dal al", u"dal 1 al 3 aprile"_s, u"dal 1 al 3 aprile"_s, u"2026-04-01T12:00:00"_s,
            172800, u"it_IT"_s);
        row("dal al with times", u"dal 30 marzo alle 10 al 31 marzo alle 12"_s,
            u"dal 30 marzo alle 10 al 31 marzo alle 12"_s, u"2026-03-30T10:00:00"_s, 93600,
            u"it_IT"_s);
        // Friday 3 April at 15:00 to Monday 6 April at 10:00 is 67 hours, or 241200 seconds. The
        // times are what make this a span, since two bare weekdays stay separate.
        row("weekdays with times", u"from 3pm Friday to 10am Monday"_s,
            u"from 3pm Friday to 10am Monday"_s, u"2026-04-03T15:00:00"_s, 241200);
        // 10:00 to 10:00 on the next day is only 23 hours here, or 82800 seconds.
        row("across the change", u"from 28 March 2026 at 10:00 to 29 March 2026 at 10:00"_s,
            u"from 28 March 2026 at 10:00 to 29 March 2026 at 10:00"_s, u"2026-03-28T10:00:00"_s,
            82800);
        row("numeric dates", u"dal 28/03/2026 alle 10 al 29/03/2026 alle 10"_s,
            u"dal 28/03/2026 alle 10 al 29/03/2026 alle 10"_s, u"2026-03-28T10:00:00"_s, 82800,
            u"it_IT"_s);
        // Four o'clock minus one is three hours on the clock but two in fact, 7200 seconds. The
        // start stays on this day although 01:00 has just passed.
        row("a clock range across the change", u"from 1am to 4am"_s, u"from 1am to 4am"_s,
            u"2026-03-29T01:00:00"_s, 7200);
        // Fourteen days from noon to noon, both after the change, so each has its full 24 hours.
        row("ISO dates with an arrow", u"Sprint 2026-04-01 → 2026-04-15"_s,
            u"2026-04-01 → 2026-04-15"_s, u"2026-04-01T12:00:00"_s, 1209600);
    }
    void ranges() { check(); }

    // Two numbers joined by a dash need a month beside them, as in "April 1-3", to be days.
    void rangeLookalikes_data()
    {
        columns();
        none("a score", u"Score 3-2"_s);
        none("rooms", u"Room 12-14"_s);
    }
    void rangeLookalikes() { check(); }

    void rangesOnTheDayTheClocksGoBack()
    {
        // Sunday 25 October 2026, 01:30 in Rome: at 03:00 the clocks go back to 02:00.
        const QDateTime now(QDate(2026, 10, 25), QTime(1, 30), romeZone());
        // The calendar is shared by the calls below, as is the reference time, which here is this
        // day's and not the one the tables use.
        const Calendar calendar(romeZone(), QLocale(u"it_IT"_s));
        const auto first = [&](const QString& text) {
            const QList<DateMatch> found = DateDetector::shared().matches(text, now, calendar);
            // The match is returned by value because the list it comes from ends with the call.
            return found.value(0);
        };
        // The hour from 02:00 to 03:00 happens twice, so 1 to 4 lasts four hours.
        QCOMPARE(first(u"dalle 1 alle 4 di notte"_s).duration, 4 * 3600.0);
        // The end is earlier on the clock than the start, so it falls on the next day. Both ends
        // lie after the change and the span is an ordinary two hours.
        QCOMPARE(first(u"dalle 23 all'1"_s).duration, 2 * 3600.0);
        QCOMPARE(local(*first(u"tra 2 ore"_s).date), u"2026-10-25T02:30:00"_s);
        // 02:30 occurs twice on this day and the text compared above cannot tell which is meant.
        // Comparing instants settles it: two hours after 01:30 is the second one, in winter time.
        QCOMPARE(*first(u"tra 2 ore"_s).date, now.addSecs(2 * 3600));
        QCOMPARE(local(*first(u"domani alle 9"_s).date), u"2026-10-26T09:00:00"_s);
        // Noon to noon across the repeated hour is 25 hours, the counterpart of the 23 in the
        // spring rows.
        QCOMPARE(first(u"dal 24/10/2026 alle 12 al 25/10/2026 alle 12"_s).duration, 25 * 3600.0);
    }

    void weekdaysStaySeparate()
    {
        // Two weekdays are two days, not a span.
        const QString text = u"from Monday to Friday"_s;
        const Calendar calendar(romeZone(), QLocale(u"en_US"_s));
        const QList<DateMatch> found = DateDetector::shared().matches(text, reference(), calendar);
        // The count comes first, so the macro returns before first() could be called on an empty
        // list. The table tests could not show this, since check() never looks at how many matches
        // there are.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.first().duration, 0.0);
    }
};

// The class is defined in a source file and has Q_OBJECT, so moc's output is included after it. Qt
// Test finds the slots and their _data partners by name through that meta-object.
MIRELO_TEST_MAIN(DateDetectorFamiliesTest)
#include "tst_DateDetectorFamilies.moc"
