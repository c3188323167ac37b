#include "TestEnvironment.h"

#include "Views/Main/MenuBarRow.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString repeated(const QString& character, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += character;
    return text;
}

const QString kEllipsis = u"…"_s;

} // namespace

class MenuBarRowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void composesTheRow_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("showNextEvent");
        QTest::addColumn<bool>("hasEvent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("showMeetingIcon");
        QTest::addColumn<QString>("meetingSymbol");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<qint64>("storedMax");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("overlay");

        const QString date = u"7 Mar"_s;
        const QString video = u"video.fill"_s;
        QTest::newRow("no event: symbol and date")
            << date << true << false << QString() << true << QString() << QString() << 0ll << date
            << QString();
        QTest::newRow("the whole segment")
            << date << true << true << u"Stand-up"_s << true << video << u"in 5 min"_s << 0ll
            << u"7 Mar · Stand-up in 5 min"_s << video;
        QTest::newRow("segment off, whatever the event")
            << date << false << true << u"Stand-up"_s << true << video << u"in 5 min"_s << 0ll
            << date << QString();
        QTest::newRow("meeting symbol off")
            << date << true << true << u"Stand-up"_s << false << video << u"in 5 min"_s << 0ll
            << u"7 Mar · Stand-up in 5 min"_s << QString();
        QTest::newRow("event without a meeting")
            << date << true << true << u"Dentist"_s << true << QString() << u"in 1 h"_s << 0ll
            << u"7 Mar · Dentist in 1 h"_s << QString();
        QTest::newRow("empty countdown leaves no gap")
            << date << true << true << u"Stand-up"_s << true << video << QString() << 0ll
            << u"7 Mar · Stand-up"_s << video;
        QTest::newRow("empty date pattern")
            << QString() << true << true << u"Stand-up"_s << true << QString() << u"now"_s << 0ll
            << u"· Stand-up now"_s << QString();
        QTest::newRow("empty date, no event")
            << QString() << true << false << QString() << true << QString() << QString() << 0ll
            << QString() << QString();

        const QString twenty = u"abcdefghijklmnopqrst"_s;
        QTest::newRow("20 characters at M 20 stay whole")
            << date << true << true << twenty << true << QString() << QString() << 20ll
            << u"7 Mar · "_s + twenty << QString();
        QTest::newRow("21 characters at M 20 are cut to 20")
            << date << true << true << twenty + u"u"_s << true << QString() << QString() << 20ll
            << u"7 Mar · abcdefghijklmnopqrs…"_s << QString();
        QTest::newRow("M of 0 counts as 20")
            << date << true << true << twenty + u"u"_s << true << QString() << QString() << 0ll
            << u"7 Mar · abcdefghijklmnopqrs…"_s << QString();
        QTest::newRow("M of -3 counts as 20")
            << date << true << true << twenty + u"u"_s << true << QString() << QString() << -3ll
            << u"7 Mar · abcdefghijklmnopqrs…"_s << QString();
        QTest::newRow("M of 1 leaves the ellipsis")
            << date << true << true << u"ab"_s << true << QString() << QString() << 1ll
            << u"7 Mar · …"_s << QString();
        QTest::newRow("M of 1, one character")
            << date << true << true << u"a"_s << true << QString() << QString() << 1ll
            << u"7 Mar · a"_s << QString();
        QTest::newRow("M above the stepper's range is used as stored")
            << date << true << true << repeated(u"x"_s, 60) << true << QString() << QString()
            << 55ll << u"7 Mar · "_s + repeated(u"x"_s, 54) + kEllipsis << QString();
        QTest::newRow("the title is not trimmed")
            << date << true << true << u" Lunch "_s << true << QString() << QString() << 0ll
            << u"7 Mar ·  Lunch "_s << QString();
        QTest::newRow("line breaks of a title show as spaces")
            << date << true << true << u"Plan\nreview\r\nall\u2028day"_s << true << QString()
            << QString() << 0ll << u"7 Mar · Plan review all day"_s << QString();
    }

    void composesTheRow()
    {
        QFETCH(QString, date);
        QFETCH(bool, showNextEvent);
        QFETCH(bool, hasEvent);
        QFETCH(QString, title);
        QFETCH(bool, showMeetingIcon);
        QFETCH(QString, meetingSymbol);
        QFETCH(QString, countdown);
        QFETCH(qint64, storedMax);
        QFETCH(QString, text);
        QFETCH(QString, overlay);

        MenuBarRow::Input input;
        input.dateText = date;
        input.showNextEvent = showNextEvent;
        if (hasEvent)
            input.eventTitle = title;
        input.showMeetingIcon = showMeetingIcon;
        input.meetingSymbol = meetingSymbol;
        input.countdownText = countdown;
        input.storedMaxTitleLength = storedMax;

        const MenuBarRow row = MenuBarRow::compose(input);
        QCOMPARE(row.text, text);
        QCOMPARE(row.overlaySymbol, overlay);
        QCOMPARE(row.toolTip, text);
    }

    // Lengths are user-perceived characters: a cut never splits one.
    void cutsByWholeCharacters_data()
    {
        QTest::addColumn<QString>("character");
        QTest::newRow("emoji outside the basic plane") << u"😀"_s;
        QTest::newRow("family joined by zero-width joiners") << u"👨‍👩‍👧‍👦"_s;
        QTest::newRow("flag of two regional indicators") << u"🇮🇹"_s;
        QTest::newRow("letter with two combining marks") << u"e\u0301\u0323"_s;
        QTest::newRow("Hangul syllable of jamo") << u"\u1100\u1161\u11A8"_s;
    }

    void cutsByWholeCharacters()
    {
        QFETCH(QString, character);
        QCOMPARE(MenuBarRow::cutTitle(repeated(character, 20), 20), repeated(character, 20));
        QCOMPARE(
            MenuBarRow::cutTitle(repeated(character, 21), 20), repeated(character, 19) + kEllipsis);
        QCOMPARE(MenuBarRow::cutTitle(u"ab"_s + repeated(character, 3), 4),
            u"ab"_s + character + kEllipsis);
    }

    // Titles come from other people's invitations: whatever they hold, the row stays one
    // bounded line and the countdown stays after the title.
    void hostileTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString marks(200000, QChar(0x0301));
        QTest::newRow("one character of 200,000 combining marks")
            << u"x"_s + marks << u"7 Mar · … in 5 min"_s;
        QTest::newRow("an override reversing what follows")
            << u"Review‮"_s << u"7 Mar · Review in 5 min"_s;
        QTest::newRow("an isolate left open") << u"⁧Review"_s << u"7 Mar · Review in 5 min"_s;
        QTest::newRow("a closer that would end the isolation early")
            << u"ש⁩"_s << u"7 Mar · ⁨ש⁩ in 5 min"_s;
        QTest::newRow("a right-to-left title is laid out on its own")
            << u"שלום"_s << u"7 Mar · ⁨שלום⁩ in 5 min"_s;
        QTest::newRow("terminal escapes and bells")
            << u"]0;xStand-up[0m"_s << u"7 Mar · ]0;xStand-up[0m in 5 min"_s;
    }

    void hostileTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        MenuBarRow::Input input;
        input.dateText = u"7 Mar"_s;
        input.eventTitle = title;
        input.countdownText = u"in 5 min"_s;
        const MenuBarRow row = MenuBarRow::compose(input);
        QCOMPARE(row.text, text);
        QCOMPARE(row.toolTip, text);
        QVERIFY(row.labelGuide.size() < 64); // the guide carries the same title
    }

    void maxTitleLength_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("effective");
        QTest::newRow("absent") << 0ll << 20ll;
        QTest::newRow("negative") << -3ll << 20ll;
        QTest::newRow("one") << 1ll << 1ll;
        QTest::newRow("stepper minimum") << 10ll << 10ll;
        QTest::newRow("beyond the stepper") << 80ll << 80ll;
    }

    void maxTitleLength()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, effective);
        QCOMPARE(MenuBarRow::maxTitleLength(stored), effective);
    }

    // The guide keeps the panel's room steady while the numbers change.
    void guideHoldsTheWidestDigits_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("countdown");
        QTest::addColumn<QString>("guide");
        QTest::newRow("date only") << u"17 Mar"_s << QString() << u"00 Mar"_s;
        QTest::newRow("relative minutes")
            << u"7 Mar"_s << u"in 5 min"_s << u"0 Mar · Call in 00 min"_s;
        QTest::newRow("relative hours and minutes")
            << u"7 Mar"_s << u"in 1 h 5 min"_s << u"0 Mar · Call in 00 h 00 min"_s;
        QTest::newRow("compact") << u"7 Mar"_s << u"1h5"_s << u"0 Mar · Call 00h00"_s;
        QTest::newRow("absolute") << u"7 Mar"_s << u"09:30"_s << u"0 Mar · Call 00:00"_s;
        QTest::newRow("now") << u"7 Mar"_s << u"now"_s << u"0 Mar · Call now"_s;
    }

    void guideHoldsTheWidestDigits()
    {
        QFETCH(QString, date);
        QFETCH(QString, countdown);
        QFETCH(QString, guide);
        MenuBarRow::Input input;
        input.dateText = date;
        if (!countdown.isEmpty())
            input.eventTitle = u"Call"_s;
        input.countdownText = countdown;
        QCOMPARE(MenuBarRow::compose(input).labelGuide, guide);
    }
};

MIRELO_TEST_MAIN(MenuBarRowTest)
#include "tst_MenuBarRow.moc"
