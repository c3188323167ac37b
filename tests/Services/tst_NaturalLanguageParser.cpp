/*
 * Checks how a typed line is taken apart into a title, a start, an end and a place. A fixed clock
 * stands at the same moment for each row, so phrases such as tomorrow give known dates. Two tables
 * feed the same parse body, which means that they must declare the same five columns. The
 * remaining tests cover blank input, the place search called by itself, and the shared date
 * detector.
 */
#include "FixedClock.h"
#include "Services/NaturalLanguageParser.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Wednesday 4 March 2026, 10:00 local (Europe/Rome in the tests).
QDateTime local(int d, int h, int m = 0)
{
    // Month and year are fixed, so local(15, 20) is 15 March 2026 at 20:00 in the local time zone.
    return QDateTime(QDate(2026, 3, d), QTime(h, m));
}
} // namespace

class NaturalLanguageParserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Nothing reads m_clock afterwards: the object does its work by existing, from here until
    // cleanup destroys it.
    void init() { m_clock = std::make_unique<FixedClock>(local(4, 10)); }
    void cleanup() { m_clock.reset(); }

    // Spaces, tabs and no-break spaces count as blank and give no result at all. Line breaks do
    // not: the first row of the next table expects them back as a title.
    void blank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << u"   "_s;
        QTest::newRow("spaces and tabs") << u" \t \t"_s;
        QTest::newRow("no-break space") << u"\u00A0 "_s;
    }
    void blank()
    {
        QFETCH(QString, text);
        QVERIFY(!NaturalLanguageParser().parse(text));
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("location"); // null: none

        // A default QDateTime is invalid, which parse takes to mean that neither a start nor an
        // end is expected.
        const QDateTime none;
        QTest::newRow("line breaks only") << u"\n\n"_s << u"\n\n"_s << none << none << QString();
        QTest::newRow("plain, untrimmed")
            << u"  Team sync  "_s << u"  Team sync  "_s << none << none << QString();
        // Taking the phrase out would leave no title, so the whole text is kept. A day without a
        // time starts at 12:00.
        QTest::newRow("only a date phrase")
            << u"tomorrow"_s << u"tomorrow"_s << local(5, 12) << local(5, 13) << QString();
        QTest::newRow("one hour by default") << u"Dentist tomorrow at 9"_s << u"Dentist"_s
                                             << local(5, 9) << local(5, 10) << QString();
        // The pm at the end covers both times, giving 15:00 to 16:30 in place of the default hour.
        QTest::newRow("a span gives the end")
            << u"Review 3-4:30pm"_s << u"Review"_s << local(4, 15) << local(4, 16, 30) << QString();
        // Removing the phrase leaves a dash and a semicolon at the end of the title, and both are
        // trimmed away.
        QTest::newRow("separators trimmed") << u"Standup - tomorrow at 9;"_s << u"Standup"_s
                                            << local(5, 9) << local(5, 10) << QString();
        // The blanks on either side of the removed phrase both stay, hence the double space in the
        // title.
        QTest::newRow("only the first phrase goes")
            << u"Call tomorrow or Friday"_s << u"Call  or Friday"_s << local(5, 12) << local(5, 13)
            << QString();
        // The first at belongs to the time phrase and goes with it; the place is looked for in
        // what remains.
        QTest::newRow("date and place")
            << u"Call Bob tomorrow at 3pm at the office"_s << u"Call Bob"_s << local(5, 15)
            << local(5, 16) << u"the office"_s;
        // Both at and in could start a place here. At is preferred and takes everything after it.
        QTest::newRow("last at keeps the rest") << u"Dinner at Luigi's in Rome"_s << u"Dinner"_s
                                                << none << none << u"Luigi's in Rome"_s;
        QTest::newRow("a and a town")
            << u"Cena a Milano"_s << u"Cena"_s << none << none << u"Milano"_s;
        // After at only two characters are left, too few for a place, so the search falls back to
        // in, which takes the rest of the line.
        QTest::newRow("short after at, in wins") << u"Party in Central Park at XY"_s << u"Party"_s
                                                 << none << none << u"Central Park at XY"_s;
        QTest::newRow("keyword in other case")
            << u"Meet at Night"_s << u"Meet at Night"_s << none << none << QString();
        // The separator is matched in lower case only.
        QTest::newRow("capitalised separator")
            << u"Lunch At Home"_s << u"Lunch At Home"_s << none << none << QString();
        // A separator needs a blank before it. The next row has one, and there the title ends up
        // empty.
        QTest::newRow("at at the start")
            << u"at home office"_s << u"at home office"_s << none << none << QString();
        QTest::newRow("blank then at")
            << u" at Home Office"_s << QString() << none << none << u"Home Office"_s;
        // A flag takes four UTF-16 units but shows as one character. Counting units would wrongly
        // let it pass as a place.
        QTest::newRow("two graphemes")
            << u"Pranzo a 🇮🇹"_s << u"Pranzo a 🇮🇹"_s << none << none << QString();
        // The accent combines with the letter before it, so this counts as three characters and is
        // long enough.
        QTest::newRow("three graphemes")
            << u"Pranzo a Cé\u0301a"_s << u"Pranzo"_s << none << none << u"Cé\u0301a"_s;
        QTest::newRow("Italian") << u"Riunione domani alle 15 a Torino"_s << u"Riunione"_s
                                 << local(5, 15) << local(5, 16) << u"Torino"_s;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, location);

        const auto parsed = NaturalLanguageParser().parse(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->title, title);
        QCOMPARE(parsed->startDate.has_value(), start.isValid());
        if (start.isValid()) {
            QCOMPARE(*parsed->startDate, start);
            QCOMPARE(*parsed->endDate, end);
        } else {
            QVERIFY(!parsed->endDate);
        }
        QCOMPARE(parsed->location.has_value(), !location.isNull());
        // Tests for null, matching the convention of the table's last column.
        if (!location.isNull())
            QCOMPARE(*parsed->location, location);
        // Holds for date-only rows as well: they get an hour at noon, not a whole day.
        QVERIFY(!parsed->isAllDay);
    }

    // What people type into a title, read in the United States' locale of the tests.
    void readsWhatPeopleType_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("location"); // null: none

        const QDateTime none;
        QTest::newRow("a number after on is no time")
            << u"Talk on 3 topics"_s << u"Talk on 3 topics"_s << none << none << QString();
        QTest::newRow("nor a bare day")
            << u"Deadline on 15"_s << u"Deadline on 15"_s << none << none << QString();
        // Month first makes 12/03 the third of December.
        QTest::newRow("a numeric date, month first")
            << u"Offsite on 12/03 at Villa"_s << u"Offsite"_s
            << QDateTime(QDate(2026, 12, 3), QTime(12, 0))
            << QDateTime(QDate(2026, 12, 3), QTime(13, 0)) << u"Villa"_s;
        QTest::newRow("a numeric date with a time")
            << u"Meet 12/03 at 3pm"_s << u"Meet"_s << QDateTime(QDate(2026, 12, 3), QTime(15, 0))
            << QDateTime(QDate(2026, 12, 3), QTime(16, 0)) << QString();
        QTest::newRow("seconds") << u"Meet at 10:00:30"_s << u"Meet"_s
                                 << QDateTime(QDate(2026, 3, 4), QTime(10, 0, 30))
                                 << QDateTime(QDate(2026, 3, 4), QTime(11, 0, 30)) << QString();
        // A year that is written out is kept, even though it lies before the fixed clock's date.
        QTest::newRow("an Italian morning")
            << u"Volo 1 giugno 2025 alle 6:45"_s << u"Volo"_s
            << QDateTime(QDate(2025, 6, 1), QTime(6, 45))
            << QDateTime(QDate(2025, 6, 1), QTime(7, 45)) << QString();
        // There is no month 15, so the day must come first in spite of the locale.
        QTest::newRow("a day first date in a month first locale")
            << u"Webinar 15/03/2025 alle 11"_s << u"Webinar"_s
            << QDateTime(QDate(2025, 3, 15), QTime(11, 0))
            << QDateTime(QDate(2025, 3, 15), QTime(12, 0)) << QString();
        QTest::newRow("a time is no place") << u"tomorrow at 3pm"_s << u"tomorrow at 3pm"_s
                                            << local(5, 15) << local(5, 16) << QString();
        // The a inside the phrase looks like the Italian separator but must not start a place. A
        // week on from 4 March at 10:00 is 11 March, with the time of day kept.
        QTest::newRow("nor a separator inside a phrase")
            << u"in a week"_s << u"in a week"_s << local(11, 10) << local(11, 11) << QString();
        // Only the first phrase sets the time. The second stays in the title and is refused as a
        // place.
        QTest::newRow("a second time phrase is no place")
            << u"Standup at 9 at 10:30"_s << u"Standup  at 10:30"_s << local(4, 9) << local(4, 10)
            << QString();
        QTest::newRow("a place after the time") << u"Cena il 15 alle 20 a Roma"_s << u"Cena"_s
                                                << local(15, 20) << local(15, 21) << u"Roma"_s;
    }
    // QFETCH reads the row of the test that is running, so calling parse from here works on this
    // test's own table.
    void readsWhatPeopleType() { parse(); }

    // The title differs from the text on purpose: if the call wrote to it without finding a place,
    // the comparison would show it.
    void extractLocationLeavesRecordAlone()
    {
        ParsedEvent event;
        event.title = u"kept"_s;
        NaturalLanguageParser().extractLocation(u"Meet at 5"_s, event);
        QCOMPARE(event.title, u"kept"_s);
        QVERIFY(!event.location);
    }

    void oneSharedDetector()
    {
        QVERIFY(NaturalLanguageParser::dateDetector());
        QCOMPARE(NaturalLanguageParser::dateDetector(), NaturalLanguageParser::dateDetector());
    }

private:
    std::unique_ptr<FixedClock> m_clock;
};

MIRELO_TEST_MAIN(NaturalLanguageParserTest)
#include "tst_NaturalLanguageParser.moc"
