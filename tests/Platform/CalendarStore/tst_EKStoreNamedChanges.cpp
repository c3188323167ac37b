// Changes that other programs make to named files of a large collection: the next look costs
// those files, not the folder, unless what changed is something the folder's whole listing reads.
#include "StoreFixture.h"
#include "StoreQueries.h"
#include "StoreWatching.h"

#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreRoot_p.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kItems = 300;

QString itemName(int i)
{
    return u"e%1.ics"_s.arg(i, 3, 10, QLatin1Char('0'));
}

QByteArray itemText(int i, const QByteArray& title)
{
    const QDateTime start = rome(2025, 3, 3, 8).addDays(i % 28);
    return StoreFixture::calendar(
        StoreFixture::event("item-" + QByteArray::number(i), title, start, start.addSecs(1800)));
}

int titled(EKEventStore& store, const QString& title)
{
    int count = 0;
    for (const EKEventConstPtr& event : query(store, rome(2025, 3, 1), rome(2025, 4, 1)))
        count += event->title() == title ? 1 : 0;
    return count;
}

// A store whose calendar collection holds many item files, opened and watched.
struct LargeCollection
{
    StoreFixture fixture { u"basic"_s };
    QString folder = fixture.root() + u"/Work/calendar"_s;
    EKEventStore store { fixture.root() };
    std::shared_ptr<EKStoreRoot> root = EKStoreRoot::forPath(fixture.root());

    bool open()
    {
        for (int i = 0; i < kItems; ++i)
            StoreFixture::writeInPlace(
                folder + u'/' + itemName(i), itemText(i, "Item " + QByteArray::number(i)));
        if (!store.requestFullAccessToEvents())
            return false;
        query(store, rome(2025, 3, 1), rome(2025, 4, 1));
        return settle(fixture.root(), 1);
    }
    // Waits for the watcher's next check and a query after it.
    bool next(int checks)
    {
        if (!settle(fixture.root(), checks + 1))
            return false;
        query(store, rome(2025, 3, 1), rome(2025, 4, 1));
        return true;
    }
    int checks() const { return checkCount(fixture.root()); }
};

} // namespace

class EKStoreNamedChangesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Localized::installLanguage(u"en"_s); }

    void namedItemFilesAreLookedAtAlone();
    void whatTheListingReadsListsTheFolder_data();
    void whatTheListingReadsListsTheFolder();
    void droppedOrUnnamedChangesListTheFolder();
};

void EKStoreNamedChangesTest::namedItemFilesAreLookedAtAlone()
{
    LargeCollection c;
    QVERIFY(c.open());
    QCOMPARE(titled(c.store, u"Item 7"_s), 1);

    // Written in place: that file is read again, and no other is looked at.
    int listed = c.root->listedEntryCount();
    int parsed = c.store.parsedFileCount();
    int checks = c.checks();
    StoreFixture::writeInPlace(c.folder + u'/' + itemName(7), itemText(7, "Edited 7"));
    QVERIFY(c.next(checks));
    QCOMPARE(titled(c.store, u"Edited 7"_s), 1);
    QCOMPARE(titled(c.store, u"Item 7"_s), 0);
    QCOMPARE(c.store.parsedFileCount(), parsed + 1);
    QVERIFY2(c.root->listedEntryCount() - listed <= 2,
        qPrintable(QString::number(c.root->listedEntryCount() - listed)));

    // A new file, written in the folder and moved in from outside it.
    listed = c.root->listedEntryCount();
    checks = c.checks();
    StoreFixture::writeInPlace(c.folder + u"/new.ics"_s, itemText(500, "New here"));
    const QString outside = c.fixture.root() + u"/../moved.ics"_s;
    StoreFixture::writeInPlace(outside, itemText(501, "Moved in"));
    QVERIFY(QFile::rename(outside, c.folder + u"/moved.ics"_s));
    QVERIFY(c.next(checks));
    QTRY_COMPARE_WITH_TIMEOUT(titled(c.store, u"New here"_s), 1, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(titled(c.store, u"Moved in"_s), 1, 3000);
    QVERIFY(c.root->listedEntryCount() - listed <= 4);

    // Removed.
    listed = c.root->listedEntryCount();
    checks = c.checks();
    QVERIFY(QFile::remove(c.folder + u'/' + itemName(8)));
    QVERIFY(c.next(checks));
    QCOMPARE(titled(c.store, u"Item 8"_s), 0);
    QVERIFY(c.root->listedEntryCount() - listed <= 2);

    // Renamed in the folder: the old name goes, or the new file's event would be a second one
    // of its identifier, and the first by name would stand.
    listed = c.root->listedEntryCount();
    checks = c.checks();
    QVERIFY(QFile::rename(c.folder + u'/' + itemName(9), c.folder + u"/z-renamed.ics"_s));
    QVERIFY(c.next(checks));
    QCOMPARE(titled(c.store, u"Item 9"_s), 1);
    checks = c.checks();
    StoreFixture::writeInPlace(c.folder + u"/z-renamed.ics"_s, itemText(9, "Renamed 9"));
    QVERIFY(c.next(checks));
    QCOMPARE(titled(c.store, u"Renamed 9"_s), 1);
    QCOMPARE(titled(c.store, u"Item 9"_s), 0);
    QVERIFY(c.root->listedEntryCount() - listed <= 6);

    // Entries that are not item files are left alone, as the listing leaves them.
    listed = c.root->listedEntryCount();
    checks = c.checks();
    StoreFixture::writeInPlace(c.folder + u"/notes.txt"_s, "not an item");
    StoreFixture::writeInPlace(c.folder + u"/.hidden.ics"_s, itemText(502, "Hidden"));
    QVERIFY(c.next(checks));
    QCOMPARE(titled(c.store, u"Hidden"_s), 0);
    QCOMPARE(c.root->listedEntryCount(), listed);
}

void EKStoreNamedChangesTest::whatTheListingReadsListsTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("displayname") << u"displayname"_s << QByteArray("Renamed calendar");
    QTest::newRow("color") << u"color"_s << QByteArray("#00FF00");
    QTest::newRow("components") << u"components"_s << QByteArray("VTODO");
}

void EKStoreNamedChangesTest::whatTheListingReadsListsTheFolder()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    LargeCollection c;
    QVERIFY(c.open());
    const int listed = c.root->listedEntryCount();
    const int checks = c.checks();
    // Replaced by a rename (the name moved in) and written in place, as programs do either.
    StoreFixture::write(c.folder + u'/' + name, contents);
    QVERIFY(c.next(checks));
    QVERIFY(c.root->listedEntryCount() - listed >= kItems);
    if (name == u"displayname"_s) {
        QVERIFY(calendarTitled(c.store, EKEntityType::Event, u"Renamed calendar"_s));
    } else if (name == u"color"_s) {
        bool green = false;
        for (const EKCalendarPtr& calendar : c.store.calendarsForEntityType(EKEntityType::Event))
            green = green || calendar->color() == QColor(0, 255, 0);
        QVERIFY(green);
    } else {
        QCOMPARE(titled(c.store, u"Item 1"_s), 0);
    }

    const int listedAfter = c.root->listedEntryCount();
    const int checksAfter = c.checks();
    StoreFixture::writeInPlace(c.folder + u'/' + name, contents + "\n");
    QVERIFY(c.next(checksAfter));
    QVERIFY(c.root->listedEntryCount() - listedAfter >= kItems);
}

void EKStoreNamedChangesTest::droppedOrUnnamedChangesListTheFolder()
{
    LargeCollection c;
    QVERIFY(c.open());

    // What the fallback watcher, a folder watched anew or an unnamed event reports: the
    // folder, which is listed whole.
    int listed = c.root->listedEntryCount();
    c.root->markDirty(c.folder);
    bool changed = true;
    QVERIFY(c.root->checkDirty(&changed));
    QVERIFY(!changed);
    QVERIFY(c.root->listedEntryCount() - listed >= kItems);

    // More events than the kernel queues: dropped ones may have named any file.
    QFile limit(u"/proc/sys/fs/inotify/max_queued_events"_s);
    if (!limit.open(QIODevice::ReadOnly))
        QSKIP("The kernel's inotify queue limit cannot be read");
    const int queued = limit.readAll().trimmed().toInt();
    if (queued <= 0 || queued > 200000)
        QSKIP("The kernel's inotify queue is too long to fill here");
    listed = c.root->listedEntryCount();
    const int checks = c.checks();
    // Attribute changes of two files in turn: the kernel merges only an event like the last.
    const QByteArray first = QFile::encodeName(c.folder + u'/' + itemName(1));
    const QByteArray second = QFile::encodeName(c.folder + u'/' + itemName(2));
    for (int i = 0; i < queued + 64; ++i)
        QCOMPARE(
            ::chmod(i % 2 ? first.constData() : second.constData(), i % 4 < 2 ? 0644 : 0600), 0);
    QVERIFY(c.next(checks));
    QVERIFY(c.root->listedEntryCount() - listed >= kItems);
}

MIRELO_TEST_MAIN(EKStoreNamedChangesTest)
#include "tst_EKStoreNamedChanges.moc"
