/*
 * Pins down which parts of a free text count as links and what address each of them gets. Every
 * row of finds_data() runs through matches(), and describe() turns the result into one string, so
 * a missing, extra or misplaced match shows as a difference. The other tests cover positions, the
 * check for top-level domains, and huge or malformed texts, where only the number of matches is
 * compared.
 */
#include "Platform/DataDetection/LinkDetector.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// "text as written|absolute link" for every match, joined by blanks.
QString describe(const QList<LinkMatch>& matches)
{
    // The fully encoded form makes the address plain ASCII, so that a row shows how a host or path
    // was converted. No matches give an empty string.
    QStringList parts;
    for (const LinkMatch& m : matches)
        parts << m.text + u'|' + m.url.toString(QUrl::FullyEncoded);
    return parts.join(u' ');
}
} // namespace

class LinkDetectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void finds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // Schemes
        QTest::newRow("https") << u"Join at https://zoom.us/j/123 now"_s
                               << u"https://zoom.us/j/123|https://zoom.us/j/123"_s;
        QTest::newRow("http") << u"http://example.com"_s
                              << u"http://example.com|http://example.com"_s;
        // The text keeps its spelling. In the address, scheme and host become lower case, while
        // the path keeps its capital J.
        QTest::newRow("upper-case scheme")
            << u"HTTPS://Zoom.US/J/1"_s << u"HTTPS://Zoom.US/J/1|https://zoom.us/J/1"_s;
        QTest::newRow("app scheme")
            << u"open zoommtg://zoom.us/join?confno=1"_s
            << u"zoommtg://zoom.us/join?confno=1|zoommtg://zoom.us/join?confno=1"_s;
        // Only the address is normalised, from %3a to %3A; the matched text stays as it was.
        QTest::newRow("opaque msteams")
            << u"msteams:/l/meetup-join/19%3ameeting"_s
            << u"msteams:/l/meetup-join/19%3ameeting|msteams:/l/meetup-join/19%3Ameeting"_s;
        QTest::newRow("mailto") << u"write mailto:bob@example.com."_s
                                << u"mailto:bob@example.com|mailto:bob@example.com"_s;
        QTest::newRow("ipv4") << u"http://192.168.1.10:8080/x"_s
                              << u"http://192.168.1.10:8080/x|http://192.168.1.10:8080/x"_s;
        QTest::newRow("ipv6") << u"http://[::1]:80/a"_s << u"http://[::1]:80/a|http://[::1]:80/a"_s;
        // Accepted without a top-level domain, unlike "intranet" among the rows that are not
        // links.
        QTest::newRow("localhost")
            << u"http://localhost:3000/"_s << u"http://localhost:3000/|http://localhost:3000/"_s;
        QTest::newRow("user info") << u"https://user@example.com/p"_s
                                   << u"https://user@example.com/p|https://user@example.com/p"_s;

        // Without a scheme
        QTest::newRow("bare host with path")
            << u"zoom.us/j/123"_s << u"zoom.us/j/123|http://zoom.us/j/123"_s;
        // Without a scheme the address gets http, and the full stop of the sentence is left out.
        QTest::newRow("www") << u"see www.example.com."_s
                             << u"www.example.com|http://www.example.com"_s;
        QTest::newRow("meet")
            << u"meet.google.com/abc-defg-hij"_s
            << u"meet.google.com/abc-defg-hij|http://meet.google.com/abc-defg-hij"_s;
        QTest::newRow("bare with port")
            << u"example.com:8080/x"_s << u"example.com:8080/x|http://example.com:8080/x"_s;
        // The host turns into punycode and the path into percent-encoded UTF-8, while the text
        // stays Cyrillic.
        QTest::newRow("idn tld")
            << u"пример.рф/путь"_s
            << u"пример.рф/путь|http://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C"_s;
        QTest::newRow("punycode tld")
            << u"example.xn--p1ai"_s << u"example.xn--p1ai|http://example.xn--p1ai"_s;

        // Trailing punctuation and brackets
        QTest::newRow("period") << u"https://a.com/x."_s << u"https://a.com/x|https://a.com/x"_s;
        QTest::newRow("comma semicolon")
            << u"https://a.com/x, https://b.com/y;"_s
            << u"https://a.com/x|https://a.com/x https://b.com/y|https://b.com/y"_s;
        // The whole run of punctuation goes, not just its last character.
        QTest::newRow("colon bang question")
            << u"https://a.com/x:!?"_s << u"https://a.com/x|https://a.com/x"_s;
        QTest::newRow("closing quotes")
            << u"“https://a.com/x”"_s << u"https://a.com/x|https://a.com/x"_s;
        QTest::newRow("single quotes")
            << u"'https://a.com/x'"_s << u"https://a.com/x|https://a.com/x"_s;
        // The closing parenthesis has its partner inside the link and stays; only the period is
        // cut.
        QTest::newRow("balanced parens")
            << u"https://en.wikipedia.org/wiki/Foo_(bar)."_s
            << u"https://en.wikipedia.org/wiki/Foo_(bar)|https://en.wikipedia.org/wiki/Foo_(bar)"_s;
        // Here the partner stands before the link, so the parenthesis is left out.
        QTest::newRow("unbalanced paren")
            << u"(see zoom.us/j/1)"_s << u"zoom.us/j/1|http://zoom.us/j/1"_s;
        // Both rules at once: the first closing bracket pairs with the one before the 1, the
        // second belongs to the text around the link.
        QTest::newRow("brackets") << u"[https://a.com/x[1]]"_s
                                  << u"https://a.com/x[1]|https://a.com/x[1]"_s;
        QTest::newRow("markup") << u"<https://a.com/x>"_s << u"https://a.com/x|https://a.com/x"_s;
        QTest::newRow("html") << u"<a href=\"https://a.com/x\">a</a>"_s
                              << u"https://a.com/x|https://a.com/x"_s;
        QTest::newRow("query fragment escapes")
            << u"https://a.com/p%20q?x=1&y=2#frag"_s
            << u"https://a.com/p%20q?x=1&y=2#frag|https://a.com/p%20q?x=1&y=2#frag"_s;

        // Glued to words
        QTest::newRow("after colon")
            << u"Link:https://a.com/x"_s << u"https://a.com/x|https://a.com/x"_s;
        // A known scheme is found inside a word, and the letters before it are dropped.
        QTest::newRow("glued scheme")
            << u"seehttps://a.com/x"_s << u"https://a.com/x|https://a.com/x"_s;
        QTest::newRow("after another script")
            << u"会议链接https://zoom.us/j/1"_s << u"https://zoom.us/j/1|https://zoom.us/j/1"_s;
        // The letter ü belongs to the host and must not split it, whereas the emoji in the next
        // row ends before the host begins.
        QTest::newRow("idn host") << u"münchen.de/karte"_s
                                  << u"münchen.de/karte|http://xn--mnchen-3ya.de/karte"_s;
        QTest::newRow("after emoji") << u"👉zoom.us/j/1"_s << u"zoom.us/j/1|http://zoom.us/j/1"_s;
        QTest::newRow("several") << u"a https://a.com b www.b.org c"_s
                                 << u"https://a.com|https://a.com www.b.org|http://www.b.org"_s;

        // Not links
        QTest::newRow("e-mail") << u"write to john.doe@example.com"_s << QString();
        // "info.com" would be a host by itself, but the @ after it makes it part of an address,
        // and "zoom.us" must not be picked up either.
        QTest::newRow("e-mail with host-like local part") << u"info.com@zoom.us"_s << QString();
        // The host-like part does not touch the @, so the search has to look past "+news" to
        // recognise the address.
        QTest::newRow("e-mail with a tag") << u"ab.com+news@example.org"_s << QString();
        QTest::newRow("e-mail with an underscore in the domain")
            << u"bob@x_y.example.com"_s << QString();
        // The address ends at the comma, so it must not suppress the link that follows.
        QTest::newRow("link after an address")
            << u"bob@example.com, www.example.org"_s << u"www.example.org|http://www.example.org"_s;
        // The path does not turn the part after the @ into a link, although "zoom.us/j/1" alone is
        // one.
        QTest::newRow("e-mail with path") << u"bob@zoom.us/j/1"_s << QString();
        QTest::newRow("no real tld") << u"file.txtx and foo.bar2"_s << QString();
        QTest::newRow("scheme without real host") << u"https://intranet/x"_s << QString();
        // A bare IPv4 address is no link; the one further up counts because of its scheme.
        QTest::newRow("numbers") << u"3.14 and 1.2.3.4 and 5.30pm"_s << QString();
        QTest::newRow("abbreviations") << u"e.g. i.e. U.S. etc."_s << QString();
        // The host is real, but the scheme is not accepted, and "a.com" must not be matched on its
        // own instead.
        QTest::newRow("script scheme") << u"javascript://a.com/%0aalert(1)"_s << QString();
        QTest::newRow("file scheme") << u"file:///etc/passwd"_s << QString();
        QTest::newRow("label only") << u"Note: meeting"_s << QString();
        QTest::newRow("empty opaque") << u"mailto: bob"_s << QString();
        // A file name whose extension is a top-level domain is no host inside a path.
        QTest::newRow("bare path") << u"/path/to/file.pl"_s << QString();
        // "py" and "sh" are real top-level domains, so only the path around the names keeps them
        // from being links.
        QTest::newRow("relative path") << u"see docs/setup.py and ./run.sh"_s << QString();
        QTest::newRow("home path") << u"~/notes/plan.md"_s << QString();
        QTest::newRow("windows path") << u"C:\\Users\\ann\\agenda.pl"_s << QString();
        // The path ends at the blank, and a host after it is judged afresh.
        QTest::newRow("path, then a link")
            << u"/tmp/a.pl or example.pl/x"_s << u"example.pl/x|http://example.pl/x"_s;
        // The file name belongs to the link's path and gives no second match.
        QTest::newRow("link with a file at the end")
            << u"https://example.com/files/report.pl"_s
            << u"https://example.com/files/report.pl|https://example.com/files/report.pl"_s;
    }
    void finds()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(LinkDetector::shared().matches(text)), expected);
    }

    void offsets()
    {
        const QString text = u"Dial (zoom.us/j/1) or https://b.com"_s;
        const auto matches = LinkDetector::shared().matches(text);
        QCOMPARE(matches.size(), 2);
        // "Dial (" takes six characters, so the link starts at 6. Its 11 characters end before the
        // parenthesis at 17, and ") or " puts the second link at 22.
        QCOMPARE(matches[0].start, 6);
        QCOMPARE(matches[0].length, 11);
        QCOMPARE(matches[1].start, 22);
        QCOMPARE(text.mid(matches[1].start, matches[1].length), u"https://b.com"_s);
        // Agrees with the first entry of matches(), and is empty when the text holds no link.
        const auto first = LinkDetector::shared().firstMatch(text);
        QVERIFY(first);
        QCOMPARE(first->text, u"zoom.us/j/1"_s);
        QVERIFY(!LinkDetector::shared().firstMatch(u"nothing here"_s));
    }

    void topLevelDomains()
    {
        QVERIFY(LinkDetector::isTopLevelDomain(u"com"));
        // Case does not matter, and both the Unicode and the punycode form of a domain are known.
        QVERIFY(LinkDetector::isTopLevelDomain(u"US"));
        QVERIFY(LinkDetector::isTopLevelDomain(u"it"));
        QVERIFY(LinkDetector::isTopLevelDomain(u"рф"));
        QVERIFY(LinkDetector::isTopLevelDomain(u"xn--p1ai"));
        QVERIFY(!LinkDetector::isTopLevelDomain(u"txtx"));
        QVERIFY(!LinkDetector::isTopLevelDomain(u""));
    }

    // Strange and huge texts come back quickly and without a crash.
    void badInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // 5 * 1024 * 1024 characters of two bytes each make the 10 MB.
        QTest::newRow("10 MB of one letter") << QString(5 * 1024 * 1024, u'a') << 0;
        QTest::newRow("100000 dots") << QString(100000, u'.') << 0;
        QTest::newRow("dotted labels") << QString(u"a."_s).repeated(200000) << 0;
        // Differs from the row before only in its ending: "com" turns 200000 labels into a single
        // host.
        QTest::newRow("host of many labels") << QString(u"a."_s).repeated(200000) + u"com"_s << 1;
        QTest::newRow("colons") << QString(u"ab:"_s).repeated(200000) << 0;
        QTest::newRow("schemes without host") << QString(u"http://"_s).repeated(100000) << 0;
        // None of the parentheses is ever closed, which must not make the balancing of brackets
        // slow.
        QTest::newRow("open parens") << u"https://a.com/"_s + QString(500000, u'(') << 1;
        QTest::newRow("glued schemes") << QString(u"éhttp://"_s).repeated(100000) << 0;
        // "x.com" looks like a host, but the @ follows it, and the local part before it is 400000
        // characters long.
        QTest::newRow("long local part")
            << QString(u"a_"_s).repeated(200000) + u"x.com@b.org"_s << 0;
        QTest::newRow("ats") << QString(u"a@"_s).repeated(200000) << 0;
        QTest::newRow("combining marks") << u"e"_s + QString(500000, QChar(0x0301)) << 0;
        QString surrogates;
        // The text begins with a lone low half and ends with a lone high half directly before the
        // link, which still has to be found.
        for (int i = 0; i < 100000; ++i)
            surrogates += QChar(i % 2 ? 0xD800 : 0xDC00);
        QTest::newRow("broken surrogates") << surrogates + u"zoom.us/j/1"_s << 1;
        // The literal knows its length, so the NUL characters are part of the text and do not end
        // it.
        QTest::newRow("nul") << u"a\0b https://a.com/\0x"_s << 1;
        QTest::newRow("right to left") << u"\u202Eשלום https://a.com/שלום \u202C"_s << 1;
    }
    void badInput()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        // No time is measured here: a search that grows too fast with its input shows only as a
        // very long run.
        QCOMPARE(LinkDetector::shared().matches(text).size(), count);
    }
};

MIRELO_TEST_MAIN(LinkDetectorTest)
#include "tst_LinkDetector.moc"
