/*
 * Checks how text is prepared for display on one line: control characters are removed, long text
 * is cut, and writing direction is kept from spilling into its surroundings. Three table tests
 * take these steps one at a time. The last test runs the combined function and shows that the
 * order counts, since direction marks have to be paired after the cut.
 */
#include "Extensions/DisplayText.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kEllipsis = u"…"_s;
// Unicode's first strong isolate and its closing mark. Text between them finds its own direction
// and does not reorder what stands around it.
const QString kFSI = u"\u2068"_s;
const QString kPDI = u"\u2069"_s;

} // namespace

class DisplayTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void singleLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // Blanks at both ends, accents and emoji all pass unchanged; nothing is trimmed.
        QTest::newRow("plain text stays") << u" Lunch, café 😀 "_s << u" Lunch, café 😀 "_s;
        // CR LF counts as one break and gives one space, as between b and c. The Unicode line,
        // paragraph and next-line characters are treated like the ASCII ones.
        QTest::newRow("line breaks become spaces")
            << u"a\nb\r\nc\rd\u2028e\u2029f\u0085g\vh\fi"_s << u"a b c d e f g h i"_s;
        QTest::newRow("a tab becomes a space") << u"a\tb"_s << u"a b"_s;
        // Just the escape and bell characters go. The printable rest of a sequence, such as
        // "[31m", stays as text.
        QTest::newRow("terminal escapes and bells are dropped")
            << u"\u001b[31mred\u001b[0m\u0007"_s << u"[31mred[0m"_s;
        QTest::newRow("NUL, DEL and C1 controls are dropped")
            << u"a\u0000b\u007fc\u009bd"_s << u"abcd"_s;
        QTest::newRow("bidirectional controls are left to isolated()")
            << u"\u202eabc"_s << u"\u202eabc"_s;
    }
    void singleLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(DisplayText::singleLine(text), line);
    }

    void truncated_data()
    {
        QTest::addColumn<QString>("text");
        // Counts characters as a reader sees them, with the ellipsis included: "abcd" cut to 3 is
        // two letters and the ellipsis. A further limit applies to code units, as the rows with
        // many marks show.
        QTest::addColumn<qint64>("maxCharacters");
        QTest::addColumn<QString>("expected");
        // A combining acute accent, 40 times. Put after a letter, it all forms one character with
        // that letter.
        const QString marks(40, QChar(0x0301));
        QTest::newRow("short text stays") << u"abc"_s << 3ll << u"abc"_s;
        QTest::newRow("one over is cut") << u"abcd"_s << 3ll << u"ab"_s + kEllipsis;
        QTest::newRow("emoji count as one each") << u"😀😀😀"_s << 3ll << u"😀😀😀"_s;
        // Each family is four emoji of two code units and three joiners, 11 units that count as
        // one character. The limit on code units must leave room for 22 at a maximum of 2.
        QTest::newRow("long emoji sequences fit")
            << u"👨‍👩‍👧‍👦👨‍👩‍👧‍👦"_s << 2ll
            << u"👨‍👩‍👧‍👦👨‍👩‍👧‍👦"_s;
        // Each "character" here is a letter under 40 marks: 41 code units.
        QTest::newRow("too many code units are cut at a character")
            << (u"a"_s + marks + u"b"_s + marks + u"c"_s) << 3ll << (u"a"_s + marks + kEllipsis);
        // The single character is too long to keep and may not be split, so nothing of it remains.
        QTest::newRow("one endless character leaves the ellipsis")
            << (u"a"_s + QString(100000, QChar(0x0301))) << 20ll << kEllipsis;
        // The ellipsis appears even when the maximum is 0, so the result can be longer than asked.
        // Empty text has nothing to cut and stays empty, as the next row shows.
        QTest::newRow("no room at all") << u"abc"_s << 0ll << kEllipsis;
        QTest::newRow("nothing to cut") << QString() << 0ll << QString();
        // Arithmetic on the maximum, such as deriving the limit on code units, must not overflow
        // here.
        QTest::newRow("huge maximum") << u"abc"_s << std::numeric_limits<qint64>::max() << u"abc"_s;
    }
    void truncated()
    {
        QFETCH(QString, text);
        QFETCH(qint64, maxCharacters);
        QFETCH(QString, expected);
        QCOMPARE(DisplayText::truncated(text, maxCharacters), expected);
    }

    void truncatedStaysWithinItsCodeUnits()
    {
        // 200,000 combining marks make one character with the blank before them.
        const QString title(200000, QChar(0x0301));
        // The blank is part of the oversized character, so it goes too and no space is left before
        // the ellipsis.
        QCOMPARE(DisplayText::truncated(u"Review "_s + title, 20), u"Review"_s + kEllipsis);
        QCOMPARE(DisplayText::truncated(QString(5000, u'x'), 200).size(), 200);
    }

    void isolated_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("left-to-right text stays as it is")
            << u"Stand-up 10:30"_s << u"Stand-up 10:30"_s;
        // Text holding right-to-left characters is wrapped in the isolate pair, while plain
        // left-to-right text gets no extra characters.
        QTest::newRow("right-to-left text is isolated") << u"שלום"_s << kFSI + u"שלום"_s + kPDI;
        QTest::newRow("Arabic text is isolated") << u"اجتماع"_s << kFSI + u"اجتماع"_s + kPDI;
        QTest::newRow("a right-to-left mark is isolated")
            << u"a\u200fb"_s << kFSI + u"a\u200fb"_s + kPDI;
        // Once the lone override is gone, only left-to-right text is left, so no wrapping follows
        // either.
        QTest::newRow("an override without its end is dropped") << u"\u202eevil"_s << u"evil"_s;
        QTest::newRow("an isolate without its end is dropped") << u"\u2067evil"_s << u"evil"_s;
        QTest::newRow("closers without openers are dropped") << u"a\u202cb\u2069c"_s << u"abc"_s;
        QTest::newRow("a paired override is kept and isolated")
            << u"\u202eabc\u202c"_s << kFSI + u"\u202eabc\u202c"_s + kPDI;
        QTest::newRow("a paired isolate is kept and isolated")
            << u"x \u2067abc\u2069"_s << kFSI + u"x \u2067abc\u2069"_s + kPDI;
        // The closing isolate also ends the override opened inside it. That override has no end
        // mark of its own and is dropped, while the outer pair stays.
        QTest::newRow("an isolate closes what it opened within")
            << u"\u2067a\u202eb\u2069c"_s << kFSI + u"\u2067ab\u2069c"_s + kPDI;
        // The end mark for the embedding stands inside an isolate opened later and cannot reach
        // out of it. Both embedding marks therefore count as unpaired, and the isolate pair
        // remains.
        QTest::newRow("an embedding is not closed across an isolate")
            << u"\u202ba\u2066b\u202c\u2069"_s << u"a\u2066b\u2069"_s.prepend(kFSI) + kPDI;
        // An end mark pairs with the nearest open mark before it, so the embedding is kept and the
        // two overrides before it are dropped.
        QTest::newRow("several unpaired, one paired")
            << u"\u202e\u202e\u202ax\u202c"_s << kFSI + u"\u202ax\u202c"_s + kPDI;
    }
    void isolated()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DisplayText::isolated(text), expected);
    }

    // In the first check the override counts as a character when cutting: it, "a", "b" and the
    // ellipsis make 4. Dropping it afterwards leaves three, and the freed place is not filled
    // again.
    void inlineTextPairsWhatTheCutLeaves()
    {
        // The cut takes the override's end away; the opener left alone goes too.
        QCOMPARE(DisplayText::inlineText(u"\u202eabcdefgh\u202c"_s, 4), u"ab"_s + kEllipsis);
        // The line break becomes a space and the escape character vanishes, so both cleaning rules
        // apply before the text is measured.
        QCOMPARE(DisplayText::inlineText(u"Plan\n\u001b[2Jreview"_s, 20), u"Plan [2Jreview"_s);
        // About a million characters come down to 199 and the ellipsis, 200 in all.
        const QString title = DisplayText::inlineText(QString(1 << 20, u'x'), 200);
        QCOMPARE(title, QString(199, u'x') + kEllipsis);
    }
};

MIRELO_TEST_MAIN(DisplayTextTest)
#include "tst_DisplayText.moc"
