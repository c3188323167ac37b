/*
 * Checks the list of world clocks as it is written to and read from JSON, and the system's zones
 * behind it. An entry made from a zone identifier gets its display name from the last part of that
 * identifier. Encoding is compared byte by byte; decoding accepts blanks and another member order
 * but turns down the whole list for one bad element. A list that cannot be decoded is kept apart
 * from an empty one by std::optional. The zone cases ask for the known identifiers and for
 * abbreviations at given moments.
 */
#include "TestEnvironment.h"

#include "Models/WorldClockEntry.h"
#include "Platform/Foundation/TimeZones.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

// Lets QTest carry the optional list in a data column.
Q_DECLARE_METATYPE(std::optional<QList<WorldClockEntry>>)

class WorldClockEntryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayName_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("displayName");
        QTest::newRow("region and city") << u"Europe/Rome"_s << u"Rome"_s;
        QTest::newRow("two-word city") << u"America/New_York"_s << u"New York"_s;
        // With two slashes the text after the last one counts, and underscores become spaces.
        QTest::newRow("three parts") << u"America/Argentina/Buenos_Aires"_s << u"Buenos Aires"_s;
        QTest::newRow("no slash") << u"UTC"_s << u"UTC"_s;
    }

    void displayName()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, displayName);
        const WorldClockEntry entry = WorldClockEntry::forTimeZone(identifier);
        QCOMPARE(entry.timezoneID, identifier);
        QCOMPARE(entry.displayName, displayName);
    }

    void encodesTheStoredFormExactly()
    {
        // The whole text is compared, so the order of the members and the lack of blanks are part
        // of what is checked.
        QCOMPARE(WorldClockEntry::encodeList({}), QByteArray("[]"));
        QCOMPARE(WorldClockEntry::encodeList({ WorldClockEntry::forTimeZone(u"America/New_York"_s),
                     WorldClockEntry::forTimeZone(u"Europe/Rome"_s) }),
            QByteArray("[{\"timezoneID\":\"America/New_York\",\"displayName\":\"New York\"},"
                       "{\"timezoneID\":\"Europe/Rome\",\"displayName\":\"Rome\"}]"));
        // Texts are escaped as JSON wants, and written as UTF-8.
        QCOMPARE(WorldClockEntry::encodeList({ { u"A/\"B\\"_s, u"Zürich"_s } }),
            QByteArray("[{\"timezoneID\":\"A/\\\"B\\\\\",\"displayName\":\"Z\xc3\xbcrich\"}]"));
    }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<std::optional<QList<WorldClockEntry>>>("expected");
        using List = QList<WorldClockEntry>;
        const List rome { { u"Europe/Rome"_s, u"Rome"_s } };
        QTest::newRow("one entry")
            << QByteArray("[{\"timezoneID\":\"Europe/Rome\",\"displayName\":\"Rome\"}]")
            << std::optional<List>(rome);
        QTest::newRow("members in the other order, blanks")
            << QByteArray(" [ { \"displayName\" : \"Rome\" , \"timezoneID\" : \"Europe/Rome\" } ] ")
            << std::optional<List>(rome);
        QTest::newRow("another member is ignored")
            << QByteArray("[{\"timezoneID\":\"Europe/Rome\",\"displayName\":\"Rome\",\"id\":7}]")
            << std::optional<List>(rome);
        // An empty array is a valid list without entries; the empty data in the next row is no
        // list at all.
        QTest::newRow("empty array") << QByteArray("[]") << std::optional<List>(List());
        QTest::newRow("no data") << QByteArray() << std::optional<List>();
        QTest::newRow("not JSON") << QByteArray("Europe/Rome") << std::optional<List>();
        QTest::newRow("an object")
            << QByteArray("{\"timezoneID\":\"Europe/Rome\",\"displayName\":\"Rome\"}")
            << std::optional<List>();
        // The first element is good, yet nothing of it is returned: one element without a name
        // spoils the list.
        QTest::newRow("a member missing")
            << QByteArray("[{\"timezoneID\":\"Europe/Rome\",\"displayName\":\"Rome\"},"
                          "{\"timezoneID\":\"Asia/Tokyo\"}]")
            << std::optional<List>();
        QTest::newRow("a member not text")
            << QByteArray("[{\"timezoneID\":\"Europe/Rome\",\"displayName\":3}]")
            << std::optional<List>();
        QTest::newRow("an element not an object")
            << QByteArray("[\"Europe/Rome\"]") << std::optional<List>();
        QTest::newRow("truncated")
            << QByteArray("[{\"timezoneID\":\"Europe/Rome\",") << std::optional<List>();
    }

    void decodes()
    {
        QFETCH(QByteArray, data);
        QFETCH(std::optional<QList<WorldClockEntry>>, expected);
        const auto decoded = WorldClockEntry::decodeList(data);
        // Compared first, so that below both sides hold a list when expected does.
        QCOMPARE(decoded.has_value(), expected.has_value());
        if (expected)
            QVERIFY(*decoded == *expected);
    }

    void roundTrip()
    {
        // The same clock twice must come back twice and in order, and the snowman takes three
        // bytes in UTF-8 against two for ü.
        const QList<WorldClockEntry> entries { WorldClockEntry::forTimeZone(u"Asia/Kolkata"_s),
            WorldClockEntry::forTimeZone(u"Asia/Kolkata"_s), { u"A/\"B\\"_s, u"Zürich ☃"_s } };
        const auto decoded = WorldClockEntry::decodeList(WorldClockEntry::encodeList(entries));
        QVERIFY(decoded);
        QVERIFY(*decoded == entries);
    }

    void knownTimeZonesAreTheSystemsList()
    {
        const QStringList zones = TimeZones::knownTimeZoneIdentifiers();
        // A lower bound, as the number changes with the installed zone data.
        QVERIFY(zones.size() > 300);
        QVERIFY(zones.contains(u"Europe/Rome"_s));
        QVERIFY(zones.contains(u"America/Argentina/Buenos_Aires"_s));
        for (const QString& zone : zones) {
            // Names without a slash, such as UTC, are kept out of the list, though forTimeZone
            // accepts them.
            QVERIFY2(zone.contains(u'/'), qPrintable(zone));
            QVERIFY2(QTimeZone(zone.toUtf8()).isValid(), qPrintable(zone));
        }
    }

    void abbreviationsOfTheMoment_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("abbreviation");
        // Noon UTC in the middle of each season, far from the clock changes, so standard and
        // summer time cannot be confused.
        const QDateTime winter(QDate(2025, 1, 15), QTime(12, 0), QTimeZone::utc());
        const QDateTime summer(QDate(2025, 7, 15), QTime(12, 0), QTimeZone::utc());
        QTest::newRow("Rome in winter") << u"Europe/Rome"_s << winter << u"CET"_s;
        QTest::newRow("Rome in summer") << u"Europe/Rome"_s << summer << u"CEST"_s;
        QTest::newRow("New York in summer") << u"America/New_York"_s << summer << u"EDT"_s;
        // India has no summer time, so one moment will do.
        QTest::newRow("Kolkata") << u"Asia/Kolkata"_s << winter << u"IST"_s;
        // An unknown or empty identifier gives an empty text rather than an error.
        QTest::newRow("no such zone") << u"Mars/Olympus_Mons"_s << winter << QString();
        QTest::newRow("empty") << QString() << winter << QString();
    }

    void abbreviationsOfTheMoment()
    {
        QFETCH(QString, identifier);
        QFETCH(QDateTime, moment);
        QFETCH(QString, abbreviation);
        QCOMPARE(TimeZones::abbreviation(identifier, moment), abbreviation);
    }
};

MIRELO_TEST_MAIN(WorldClockEntryTest)
#include "tst_WorldClockEntry.moc"
