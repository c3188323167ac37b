/*
 * Checks the update feed reader: how version strings are ordered, which strings count as versions,
 * which items and links survive parsing, and which feeds are refused as a whole. A slot with a
 * matching _data slot runs once for each row of its table, and the other slots build one feed or
 * item list and look at the result. Feeds are byte arrays written in the tests, and the slots
 * share no state, so they can run alone or in any order.
 */
#include "TestEnvironment.h"

#include "Platform/Updates/Appcast.h"

#include <QTest>

using namespace Qt::StringLiterals;

class AppcastTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("equal") << u"1.2.3"_s << u"1.2.3"_s << 0;
        // Compared as text, "1.10" would come before "1.9", because '1' sorts before '9'. Compared
        // part by part as numbers, 10 beats 9.
        QTest::newRow("numbers, not text") << u"1.10"_s << u"1.9"_s << 1;
        // The shorter version is padded with zeros, so 1.2 and 1.2.0 are equal, while the next row
        // needs a third part above 0 to win.
        QTest::newRow("missing part is 0") << u"1.2"_s << u"1.2.0"_s << 0;
        QTest::newRow("longer is newer") << u"1.2.1"_s << u"1.2"_s << 1;
        QTest::newRow("leading zeros") << u"1.02"_s << u"1.2"_s << 0;
        QTest::newRow("major first") << u"2.0"_s << u"1.99.99"_s << 1;
        QTest::newRow("build numbers") << u"41"_s << u"42"_s << -1;
        // The second number is 2^64 and the first is ten times that. Neither fits an unsigned
        // 64-bit integer, so a comparison that converted the parts to one could not tell them
        // apart properly.
        QTest::newRow("longer than 64 bits")
            << u"184467440737095516160"_s << u"18446744073709551616"_s << 1;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        // Only the sign of the result is part of the contract: clamp turns a result such as 7 or
        // -3 into 1 or -1. The swapped call then has to give the opposite sign, so each row also
        // covers its mirror image, and an equal pair has to give 0 both ways.
        QCOMPARE(std::clamp(Appcast::compareVersions(a, b), -1, 1), order);
        QCOMPARE(std::clamp(Appcast::compareVersions(b, a), -1, 1), -order);
    }

    void validVersions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("valid");
        QTest::newRow("three numbers") << u"1.2.3"_s << true;
        QTest::newRow("one number") << u"42"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("letters") << u"1.2b"_s << false;
        QTest::newRow("empty part") << u"1..2"_s << false;
        QTest::newRow("trailing dot") << u"1.2."_s << false;
        QTest::newRow("minus") << u"-1"_s << false;
        // Unicode classes these characters as decimal digits, so a check built on QChar::isDigit()
        // would accept them. Only 0 to 9 may pass.
        QTest::newRow("Arabic-Indic digits") << u"\u0661.\u0662"_s << false;
    }

    void validVersions()
    {
        QFETCH(QString, version);
        QFETCH(bool, valid);
        QCOMPARE(Appcast::isValidVersion(version), valid);
    }

    void readsItemsInBothForms()
    {
        // The first item carries its version in child elements and its address in a link. The
        // second carries both on the enclosure, as attributes. The channel has a title and a link
        // of its own, which must not leak into the items.
        const QByteArray feed
            = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<rss version=\"2.0\" xmlns:app=\"https://example.org/appcast\">\n"
              "  <channel>\n"
              "    <title>Mirelo</title>\n"
              "    <link>https://mirelo.example/</link>\n"
              "    <item>\n"
              "      <title>Mirelo 1.1</title>\n"
              "      <app:version>11</app:version>\n"
              "      <app:shortVersionString>1.1</app:shortVersionString>\n"
              "      <description><![CDATA[<ul><li>Faster</li></ul>]]></description>\n"
              "      <link>https://mirelo.example/1.1</link>\n"
              "    </item>\n"
              "    <item>\n"
              "      <title>Mirelo 1.0</title>\n"
              "      <enclosure url=\"https://mirelo.example/mirelo-1.0.tar.gz\" length=\"1\" "
              "type=\"application/gzip\"\n"
              "                 app:version=\"10\" app:shortVersionString=\"1.0\"/>\n"
              "    </item>\n"
              "  </channel>\n"
              "</rss>";
        const auto items = Appcast::parse(feed);
        // The result is tested before it is read, because a refused feed gives no list at all.
        QVERIFY(items);
        QCOMPARE(items->size(), 2);
        const AppcastItem& first = items->at(0);
        QCOMPARE(first.title, u"Mirelo 1.1"_s);
        QCOMPARE(first.version, u"11"_s);
        QCOMPARE(first.shortVersion, u"1.1"_s);
        // The display version prefers the short version: "1.1" is shown here, not the "11" used
        // for ordering.
        QCOMPARE(first.displayVersion(), u"1.1"_s);
        QCOMPARE(first.releaseNotes, u"<ul><li>Faster</li></ul>"_s);
        // A missing address becomes an empty QUrl, so the comparison fails with both values
        // printed instead of reading an optional that holds nothing.
        QCOMPARE(first.downloadURL.value_or(QUrl()), QUrl(u"https://mirelo.example/1.1"_s));
        const AppcastItem& second = items->at(1);
        QCOMPARE(second.version, u"10"_s);
        QCOMPARE(second.shortVersion, u"1.0"_s);
        QCOMPARE(second.downloadURL.value_or(QUrl()),
            QUrl(u"https://mirelo.example/mirelo-1.0.tar.gz"_s));
    }

    void keepsOnlyHttpsLinks_data()
    {
        QTest::addColumn<QString>("itemLinks"); // inside the item
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("https link")
            << u"<link>https://a.example/page</link>"_s << u"https://a.example/page"_s;
        // An unacceptable link does not end the search: the enclosure of the same item is tried
        // next.
        QTest::newRow("http link, https enclosure")
            << u"<link>http://a.example/page</link><enclosure url=\"https://a.example/f\"/>"_s
            << u"https://a.example/f"_s;
        // With no https address in the item itself, the channel's link is the last resort. The
        // expected value here is the channel's address, which the test below treats specially.
        QTest::newRow("script link, channel's https link")
            << u"<link>javascript:alert(1)</link>"_s << u"https://mirelo.example/"_s;
        QTest::newRow("file link")
            << u"<enclosure url=\"file:///etc/passwd\"/>"_s << u"https://mirelo.example/"_s;
    }

    void keepsOnlyHttpsLinks()
    {
        QFETCH(QString, itemLinks);
        QFETCH(QString, expected);
        // Each row runs twice, with an https and with an http channel link, to show that the
        // fallback is held to the same rule as the item's own links.
        for (const QString& channelLink : { u"<link>https://mirelo.example/</link>"_s,
                 u"<link>http://mirelo.example/</link>"_s }) {
            const QByteArray feed = (u"<rss xmlns:app=\"urn:x\"><channel>"_s + channelLink
                + u"<item><app:version>2</app:version>"_s + itemLinks
                + u"</item></channel></rss>"_s)
                                        .toUtf8();
            const auto items = Appcast::parse(feed);
            QVERIFY(items);
            QCOMPARE(items->size(), 1);
            const bool channelIsSecure = channelLink.contains(u"https"_s);
            // Rows that expect the channel's address must end with no address when that link is
            // http. The first two rows find their address inside the item, so they expect the same
            // result in both rounds.
            if (expected == u"https://mirelo.example/"_s && !channelIsSecure)
                QVERIFY(!items->first().downloadURL);
            else
                QCOMPARE(items->first().downloadURL.value_or(QUrl()), QUrl(expected));
        }
    }

    void skipsItemsWithoutAVersionOfNumbers()
    {
        // Only the last item counts. The others have no version, a version that is not made of
        // numbers, or a version element outside the namespace. They are dropped one by one, and
        // the feed as a whole stays valid.
        const QByteArray feed = "<rss xmlns:app=\"urn:x\"><channel>"
                                "<item><title>none</title></item>"
                                "<item><app:version>beta</app:version></item>"
                                "<item><version>5</version></item>" // not in a namespace
                                "<item><app:version>3</app:version></item>"
                                "</channel></rss>";
        const auto items = Appcast::parse(feed);
        QVERIFY(items);
        QCOMPARE(items->size(), 1);
        QCOMPARE(items->first().version, u"3"_s);
    }

    // What the dialog names comes from the feed: a version no release would carry is none.
    void versionsAreBoundedInLength()
    {
        const auto item = [](const QByteArray& version, const QByteArray& shortVersion) {
            return "<item><app:version>" + version + "</app:version><app:shortVersionString>"
                + shortVersion + "</app:shortVersionString></item>";
        };
        // The limit is 64 characters, inclusive. A version of 65 digits drops its whole item, a
        // short version of 65 characters drops only itself, and a version of exactly 64 digits is
        // kept, so two of the three items remain.
        const QByteArray feed = "<rss xmlns:app=\"urn:x\"><channel>"
            + item(QByteArray(65, '1'), "1.0") + item("7", QByteArray(65, 'x'))
            + item(QByteArray(64, '2'), "2.0") + "</channel></rss>";
        const auto items = Appcast::parse(feed);
        QVERIFY(items);
        QCOMPARE(items->size(), 2);
        QCOMPARE(items->at(0).version, u"7"_s);
        QCOMPARE(items->at(0).shortVersion, QString());
        // With the short version gone, the display version falls back to the plain version.
        QCOMPARE(items->at(0).displayVersion(), u"7"_s);
        QCOMPARE(items->at(1).version.size(), 64);
        QCOMPARE(items->at(1).displayVersion(), u"2.0"_s);
    }

    void malformedFeeds_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArray("{\"version\": \"2.0\"}");
        // This row is well-formed XML and so is the bare rss row: being parseable is not enough
        // without an rss root that holds a channel.
        QTest::newRow("HTML page") << QByteArray("<html><body>Not found</body></html>");
        QTest::newRow("truncated") << QByteArray("<rss><channel><item><title>Mir");
        QTest::newRow("no channel") << QByteArray("<rss></rss>");
        QTest::newRow("undeclared entity")
            << QByteArray("<rss><channel><item><title>&boom;</title></item></channel></rss>");
    }

    void malformedFeeds()
    {
        QFETCH(QByteArray, feed);
        // A bad feed gives no value, which a caller can tell apart from a list without items.
        QVERIFY(!Appcast::parse(feed));
    }

    void refusesEntityExpansionBombs()
    {
        // Entity a0 is ten letters and each later one names the previous one ten times, so a1
        // stands for 100 letters and a9 for 10^10. A parser that expanded it all would need
        // gigabytes for a feed of well under a kilobyte or so of markup.
        QByteArray feed = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a0 \"aaaaaaaaaa\">";
        for (int i = 1; i < 10; ++i)
            feed += "<!ENTITY a" + QByteArray::number(i) + " \""
                + (QByteArray("&a") + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
        // The item has a valid version, so the entity in its description is what gets the feed
        // refused.
        feed += "]><rss xmlns:app=\"urn:x\"><channel><item><app:version>2</app:version>"
                "<description>&a9;</description></item></channel></rss>";
        QVERIFY(!Appcast::parse(feed));
    }

    void newestItemIsTheGreatestVersion()
    {
        QList<AppcastItem> items(3);
        items[0].version = u"9"_s;
        items[1].version = u"10"_s;
        // As 10.0 equals 10, this item ties with the one before it. The earlier item has to win,
        // which the exact text "10" below confirms.
        items[2].version = u"10.0"_s;
        items[2].title = u"later equal"_s;
        const auto newest = Appcast::newestItem(items);
        QVERIFY(newest);
        QCOMPARE(newest->version, u"10"_s);
        // An empty list has no newest item, and asking for it must be harmless.
        QVERIFY(!Appcast::newestItem({}));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included here,
// or its meta-object would be missing at link time.
MIRELO_TEST_MAIN(AppcastTest)
#include "tst_Appcast.moc"
