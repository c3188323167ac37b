/*
 * Checks the text rules behind event search, with no store or view model involved.
 * SearchMatching::query turns typed text into a needle by trimming it, containsIgnoringCase looks
 * for that needle as one phrase under a given locale, and matches applies the search to an event's
 * title, location and notes. The three table-driven tests follow these steps in that order.
 */
#include "TestEnvironment.h"
#include "ViewModels/SearchMatching.h"

#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

class SearchMatchingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void query_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Text made of blanks alone trims to nothing.
        QTest::newRow("blanks only") << u"   "_s << QString();
        QTest::newRow("tabs and blanks") << u"\t board review \t"_s << u"board review"_s;
        QTest::newRow("inner space stays") << u"board  review"_s << u"board  review"_s;
        // Line breaks at the ends are kept, which sets this trimming apart from
        // QString::trimmed().
        QTest::newRow("line breaks stay") << u"\nboard\n"_s << u"\nboard\n"_s;
        // Trimming covers Unicode blanks as well: U+00A0 stands in front of the word and U+2003
        // behind it.
        QTest::newRow("no-break space is a blank") << u"\u00a0board\u2003"_s << u"board"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void query()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SearchMatching::query(text), expected);
    }

    void contains_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("expected");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        QTest::newRow("phrase, case ignored")
            << u"Quarterly Board Review"_s << u"board review"_s << us << true;
        // Both words occur in the text, but the needle has to appear as one unbroken phrase.
        QTest::newRow("words in another order")
            << u"review of the board"_s << u"board review"_s << us << false;
        QTest::newRow("upper-case text, lower-case needle")
            << u"STANDUP"_s << u"standup"_s << us << true;
        // Case is ignored but accents are not: é and e differ whether the accent is in the text
        // or, two rows below, in the needle.
        QTest::newRow("accent in the text only") << u"Café Zürich"_s << u"cafe"_s << us << false;
        QTest::newRow("accent in both") << u"CAFÉ"_s << u"café"_s << us << true;
        QTest::newRow("accent in the needle only") << u"Cafe"_s << u"café"_s << us << false;
        // Capital Σ has two lower-case forms, σ and the word-final ς. The needle uses both, and
        // all three have to compare as equal.
        QTest::newRow("Greek final sigma") << u"ΟΔΥΣΣΕΥΣ"_s << u"οδυσσευς"_s << us << true;
        QTest::newRow("Turkish dotted capital I")
            << u"İSTANBUL"_s << u"istanbul"_s << turkish << true;
        QTest::newRow("Turkish dotless capital I")
            << u"ISPARTA"_s << u"ısparta"_s << turkish << true;
        QTest::newRow("Turkish I is not i") << u"ISPARTA"_s << u"isparta"_s << turkish << false;
    }

    void contains()
    {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QLocale, locale);
        QFETCH(bool, expected);
        QCOMPARE(SearchMatching::containsIgnoringCase(text, needle, locale), expected);
    }

    void fields_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<QString>>("location");
        QTest::addColumn<std::optional<QString>>("notes");
        QTest::addColumn<bool>("expected");
        using Text = std::optional<QString>;
        QTest::newRow("title") << Text(u"Lunch with Ada"_s) << Text() << Text() << true;
        QTest::newRow("location") << Text(u"Lunch"_s) << Text(u"Ada's place"_s) << Text() << true;
        // The absent title and location must be skipped without ending the search before the notes
        // are reached.
        QTest::newRow("notes") << Text() << Text() << Text(u"bring Ada's book"_s) << true;
        QTest::newRow("nowhere") << Text(u"Lunch"_s) << Text(u"Bar"_s) << Text(u"book"_s) << false;
        QTest::newRow("nothing at all") << Text() << Text() << Text() << false;
    }

    void fields()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<QString>, location);
        QFETCH(std::optional<QString>, notes);
        QFETCH(bool, expected);
        EKEvent event;
        event.setTitle(title);
        event.setLocation(location);
        event.setNotes(notes);
        // The needle is lower case while the table has "Ada", so a match also requires case to be
        // ignored in each field.
        QCOMPARE(SearchMatching::matches(event, u"ada"_s, QLocale()), expected);
    }
};

MIRELO_TEST_MAIN(SearchMatchingTest)
#include "tst_SearchMatching.moc"
