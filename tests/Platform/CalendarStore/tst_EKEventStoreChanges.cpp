// Connections that share one store: two threads at once, and the change notification for the
// program's own writes and for changes that other programs make to the folders.
#include "StoreFixture.h"
#include "StoreQueries.h"
#include "StoreWatching.h"

#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreRoot_p.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// Counts the store-changed notifications delivered on the main thread.
class ChangeCounter
{
public:
    ChangeCounter()
        : m_context(new QObject)
    {
        m_token = NotificationCenter::defaultCenter().addObserver(
            EKEventStoreChangedNotification, m_context.get(), [this] { ++m_count; });
    }
    ~ChangeCounter() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count() const { return m_count; }

private:
    std::unique_ptr<QObject> m_context;
    NotificationCenter::Token m_token = 0;
    int m_count = 0;
};

} // namespace

class EKEventStoreChangesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Localized::installLanguage(u"en"_s); }

    void connectionsOnTwoThreads();
    void ownWritesNotifyOnce();
    void otherProgramsNotifyOncePerBurst();
    void editsInPlaceAndRenamesAreSeen();
    void renamedCollectionKeepsItsItemsWhereTheyAre();
};

void EKEventStoreChangesTest::connectionsOnTwoThreads()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore events(fixture.root());
    EKEventStore reminders(fixture.root());
    QVERIFY(events.requestFullAccessToEvents());
    QVERIFY(reminders.requestFullAccessToReminders());
    // The event service's and the reminder service's workers use one shared cache at once.
    QFuture<int> reading = QtConcurrent::run([&] {
        int seen = 0;
        for (int i = 0; i < 200; ++i)
            seen += int(query(events, rome(2025, 3, 1), rome(2025, 4, 1)).size());
        return seen;
    });
    QFuture<int> writing = QtConcurrent::run([&] {
        int toggles = 0;
        for (int i = 0; i < 40; ++i) {
            for (const auto& r : reminders.remindersMatchingPredicate(
                     reminders.predicateForReminders(std::nullopt))) {
                if (r->title() == u"Buy milk"_s) {
                    r->setCompleted(!r->isCompleted());
                    reminders.saveReminder(r);
                    ++toggles;
                }
            }
        }
        return toggles;
    });
    QCOMPARE(writing.result(), 40);
    QVERIFY(reading.result() > 0);
    QVERIFY(!StoreFixture::read(fixture.root() + u"/Work/tasks/todo-open.ics"_s)
                 .contains("STATUS:COMPLETED"));
}

void EKEventStoreChangesTest::ownWritesNotifyOnce()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    EKEventStore second(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(second.requestFullAccessToEvents());
    query(store, rome(2025, 3, 1), rome(2025, 4, 1));
    QVERIFY(settle(fixture.root(), 1)); // the watches are set and have looked once
    ChangeCounter counter;
    const EKEventPtr lunch
        = byTitle(query(second, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s);
    lunch->setTitle(u"Late lunch"_s);
    const int checks = checkCount(fixture.root());
    second.saveEvent(lunch, EKSpan::ThisEvent);
    // The watcher sees the folder change and takes it for the write it already knows.
    QVERIFY(settle(fixture.root(), checks + 1));
    QCOMPARE(counter.count(), 1);
    // The other connection sees the write at once.
    QVERIFY(byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"Late lunch"_s));
    QVERIFY(settle(fixture.root()));
    QCOMPARE(counter.count(), 1);
}

void EKEventStoreChangesTest::otherProgramsNotifyOncePerBurst()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    query(store, rome(2025, 3, 1), rome(2025, 4, 1));
    QVERIFY(settle(fixture.root(), 1));
    const int parsed = store.parsedFileCount();
    ChangeCounter counter;
    // Replace one file atomically, as vdirsyncer and khal do, several times in a burst.
    const QString path = fixture.root() + u"/Work/calendar/utc.ics"_s;
    for (int i = 0; i < 5; ++i) {
        QByteArray text = StoreFixture::read(path);
        text.replace(QRegularExpression(u"SUMMARY:[^\r\n]*"_s)
                         .match(QString::fromUtf8(text))
                         .captured()
                         .toUtf8(),
            "SUMMARY:UTC lunch " + QByteArray::number(i));
        StoreFixture::writeInPlace(path + u".tmp"_s, text);
        QFile::remove(path);
        QFile::rename(path + u".tmp"_s, path);
    }
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 1, 3000);
    QVERIFY(settle(fixture.root()));
    QCOMPARE(counter.count(), 1);
    QVERIFY(byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch 4"_s));
    QCOMPARE(store.parsedFileCount(), parsed + 1);

    // A new collection folder is watched at once.
    QDir().mkpath(fixture.root() + u"/Work/new"_s);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 2, 3000);
    QFile::copy(
        fixture.root() + u"/Work/mixed/m-event.ics"_s, fixture.root() + u"/Work/new/x.ics"_s);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 3, 3000);
    QCOMPARE(store.calendarsForEntityType(EKEntityType::Event).size(), 3);
}

void EKEventStoreChangesTest::editsInPlaceAndRenamesAreSeen()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    query(store, rome(2025, 3, 1), rome(2025, 4, 1));
    QVERIFY(settle(fixture.root(), 1));
    ChangeCounter counter;
    const QString path = fixture.root() + u"/Work/calendar/utc.ics"_s;
    const QByteArray original = StoreFixture::read(path);
    const auto titled = [&original](const QByteArray& title) {
        QByteArray text = original;
        return text.replace("SUMMARY:UTC lunch", "SUMMARY:" + title);
    };
    const auto inode = [&path] {
        struct stat status
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
    };
    const auto inodeBefore = inode();

    // Written into the file as it stands, a few times in a burst, as an editor saves in place:
    // nothing else changes in the folder, and the burst is one change.
    for (int i = 0; i < 5; ++i)
        StoreFixture::writeInPlace(path, titled("Lunch in place " + QByteArray::number(i)));
    QCOMPARE(inode(), inodeBefore);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 1, 3000);
    QVERIFY(settle(fixture.root()));
    QCOMPARE(counter.count(), 1);
    QVERIFY(byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"Lunch in place 4"_s));

    // Written elsewhere and renamed over it in one step: only the move shows in the folder.
    const QString elsewhere = fixture.root() + u"/../utc.ics.new"_s;
    StoreFixture::writeInPlace(elsewhere, titled("Lunch moved in"));
    QCOMPARE(
        ::rename(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
    QVERIFY(inode() != inodeBefore);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), 2, 3000);
    QVERIFY(byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"Lunch moved in"_s));
    QVERIFY(settle(fixture.root()));
    QCOMPARE(counter.count(), 2);

    // A collection removed and made anew at once keeps its path, and is watched again.
    const QString mixed = fixture.root() + u"/Work/mixed"_s;
    const QByteArray event = StoreFixture::read(mixed + u"/m-event.ics"_s);
    QVERIFY(QDir(mixed).removeRecursively());
    QVERIFY(QDir().mkpath(mixed));
    StoreFixture::writeInPlace(mixed + u"/m-event.ics"_s, event);
    QVERIFY(settle(fixture.root(), checkCount(fixture.root()) + 1));
    QTRY_COMPARE_WITH_TIMEOUT(NotificationCenter::defaultCenter().pendingCount(), 0, 3000);
    const int changes = counter.count();
    QByteArray renamed = event;
    renamed.replace("SUMMARY:", "SUMMARY:Renamed ");
    StoreFixture::writeInPlace(mixed + u"/m-event.ics"_s, renamed);
    QTRY_COMPARE_WITH_TIMEOUT(counter.count(), changes + 1, 3000);
    QCOMPARE(store.calendarsForEntityType(EKEntityType::Event).size(), 2);
    QVERIFY(byTitle(query(store, rome(2025, 3, 1), rome(2025, 4, 1)), u"Renamed Mixed event"_s));
}

MIRELO_TEST_MAIN(EKEventStoreChangesTest)
// A collection folder renamed by another program: its items are read from the new folder, and
// a save writes there, the name of each file joined to the folder it is in now.
void EKEventStoreChangesTest::renamedCollectionKeepsItsItemsWhereTheyAre()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    const EKEventPtr before
        = byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s);
    QVERIFY(before);
    const QString calendarBefore = before->calendar()->calendarIdentifier();
    QVERIFY(settle(fixture.root(), 1));
    const QString work = fixture.root() + u"/Work"_s;
    QVERIFY(QDir(work).rename(u"calendar"_s, u"renamed"_s));
    EKEventPtr lunch;
    QTRY_VERIFY_WITH_TIMEOUT(
        (lunch = byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s))
            && lunch->calendar()->calendarIdentifier() != calendarBefore,
        3000);
    lunch->setTitle(u"Lunch renamed"_s);
    store.saveEvent(lunch, EKSpan::ThisEvent);
    QVERIFY(StoreFixture::read(work + u"/renamed/utc.ics"_s).contains("SUMMARY:Lunch renamed"));
    QVERIFY(!QDir(work + u"/calendar"_s).exists());
    QVERIFY(byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"Lunch renamed"_s));
}

#include "tst_EKEventStoreChanges.moc"
