// Another program writing the files the store reads and writes: a file written in place while
// the store reads it, and a write that lands between the store's check of a file and its
// replacement. The store's test hooks put the other writer exactly there.
#include "BackgroundRun.h"
#include "StoreFixture.h"
#include "StoreQueries.h"

#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreRoot_p.h"
#include "Platform/LocalizedError.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Sets the hooks for the test's scope.
class HooksGuard
{
public:
    explicit HooksGuard(const EKStoreTestHooks& hooks)
        : m_hooks(hooks)
    {
        EKStoreRoot::setTestHooks(&m_hooks);
    }
    ~HooksGuard() { EKStoreRoot::setTestHooks(nullptr); }

private:
    EKStoreTestHooks m_hooks;
};

QByteArray lunch(const QByteArray& summary)
{
    return StoreFixture::calendar(
        StoreFixture::event("lunch-uid", summary, rome(2025, 3, 12, 13), rome(2025, 3, 12, 14)));
}

} // namespace

class EKEventStoreOtherWritersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Localized::installLanguage(u"en"_s); }

    void fileWrittenWhileReadIsReadAgain();
    void filesChangedWhileFirstLoadReads_data();
    void filesChangedWhileFirstLoadReads();
    void writeBetweenCheckAndReplaceIsKept_data();
    void writeBetweenCheckAndReplaceIsKept();
};

// A program that writes in place is halfway through when the store reads the file: the file
// changes under the read, and the store reads it again rather than taking the half for a bad
// file.
void EKEventStoreOtherWritersTest::fileWrittenWhileReadIsReadAgain()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(byTitle(query(store, rome(2025, 3, 1), rome(2025, 4, 1)), u"UTC lunch"_s));
    const QString path = fixture.root() + u"/Work/calendar/lunch.ics"_s;
    const QByteArray whole = lunch("Lunch in place");
    StoreFixture::writeInPlace(path, whole.left(whole.size() / 2));
    QVERIFY(store.requestFullAccessToEvents()); // sees the new file
    int reads = 0;
    EKStoreTestHooks hooks;
    hooks.afterRead = [&](const QString& read) {
        if (read == path && ++reads == 1)
            StoreFixture::writeInPlace(path, whole); // the writer finishes
    };
    HooksGuard guard(hooks);
    QVERIFY(byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"Lunch in place"_s));
    QCOMPARE(reads, 2);
}

void EKEventStoreOtherWritersTest::filesChangedWhileFirstLoadReads_data()
{
    QTest::addColumn<bool>("rewriteRead"); // else a file of another collection is removed
    QTest::newRow("another collection's file removed") << false;
    QTest::newRow("the file being read written again") << true;
}

// Another program changes files while the first load reads them, and another connection's
// listing sees it: the load's result holds every file as the listing last found it (a file
// that changed is read again), and nothing of a removed file.
void EKEventStoreOtherWritersTest::filesChangedWhileFirstLoadReads()
{
    QFETCH(bool, rewriteRead);
    StoreFixture fixture(u"basic"_s);
    const QString paused = fixture.root() + u"/Work/calendar/utc.ics"_s;
    const QString removed = fixture.root() + u"/Work/mixed/m-event.ics"_s;
    QSemaphore reached;
    QSemaphore proceed;
    std::atomic<int> reads = 0;
    EKStoreTestHooks hooks;
    hooks.afterRead = [&](const QString& read) {
        if (read == paused && ++reads == 1) {
            reached.release();
            proceed.acquire();
        }
    };
    HooksGuard guard(hooks);
    EKEventStore store(fixture.root());
    EKEventStore beside(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    BackgroundRun<QList<EKEventConstPtr>> loading(
        [&] { return query(store, rome(2025, 3, 1), rome(2025, 4, 1)); });
    const auto release = qScopeGuard([&] { proceed.release(100); });
    QTRY_VERIFY_WITH_TIMEOUT(reached.available() > 0, 10000);
    if (rewriteRead)
        StoreFixture::write(paused, lunch("Lunch written meanwhile"));
    else
        QVERIFY(QFile::remove(removed));
    QVERIFY(beside.requestFullAccessToEvents()); // looks at every file again
    proceed.release();
    QTRY_VERIFY_WITH_TIMEOUT(loading.isFinished(), 10000);
    for (const QList<EKEventConstPtr>& events :
        { loading.result(), query(store, rome(2025, 3, 1), rome(2025, 4, 1)) }) {
        QCOMPARE(bool(byTitle(events, u"UTC lunch"_s)), !rewriteRead);
        QCOMPARE(bool(byTitle(events, u"Lunch written meanwhile"_s)), rewriteRead);
        QVERIFY(byTitle(events, u"New York call"_s));
        QCOMPARE(bool(byTitle(events, u"Mixed event"_s)), rewriteRead);
    }
    QCOMPARE(reads.load(), rewriteRead ? 2 : 1);
}

enum class Operation { SaveEvent, RemoveEvent, RemoveOccurrence, SaveReminder };
Q_DECLARE_METATYPE(Operation)

void EKEventStoreOtherWritersTest::writeBetweenCheckAndReplaceIsKept_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<bool>("inPlace"); // how the other program writes: in place, or by a rename
    QTest::newRow("event saved, file replaced") << Operation::SaveEvent << false;
    QTest::newRow("event saved, file written in place") << Operation::SaveEvent << true;
    QTest::newRow("event removed") << Operation::RemoveEvent << false;
    QTest::newRow("occurrence removed") << Operation::RemoveOccurrence << false;
    QTest::newRow("reminder saved") << Operation::SaveReminder << false;
}

// The other program writes the file after the store read it for a save and before the store's
// new file takes its place: the save fails with the "changed by another program" message and
// the other program's write is what stays.
void EKEventStoreOtherWritersTest::writeBetweenCheckAndReplaceIsKept()
{
    QFETCH(Operation, operation);
    QFETCH(bool, inPlace);
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(store.requestFullAccessToReminders());
    const bool onReminder = operation == Operation::SaveReminder;
    const bool onSeries = operation == Operation::RemoveOccurrence;
    const QString folder = fixture.root() + (onReminder ? u"/Work/tasks"_s : u"/Work/calendar"_s);
    const QString path = folder
        + (onReminder ? u"/todo-open.ics"_s : (onSeries ? u"/weekly.ics"_s : u"/utc.ics"_s));
    QByteArray theirs = StoreFixture::read(path);
    theirs.replace("SUMMARY:", "SUMMARY:Theirs ");
    int writes = 0;
    EKStoreTestHooks hooks;
    hooks.beforeReplace = [&](const QString& replaced) {
        if (replaced != path || writes++ > 0)
            return;
        if (inPlace)
            StoreFixture::writeInPlace(path, theirs);
        else
            StoreFixture::write(path, theirs);
    };
    HooksGuard guard(hooks);
    QString message;
    try {
        switch (operation) {
        case Operation::SaveEvent: {
            const EKEventPtr e
                = byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s);
            e->setTitle(u"Mine"_s);
            store.saveEvent(e, EKSpan::ThisEvent);
            break;
        }
        case Operation::RemoveEvent:
            store.removeEvent(
                byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s),
                EKSpan::ThisEvent);
            break;
        case Operation::RemoveOccurrence:
            store.removeEvent(
                byTitle(query(store, rome(2025, 3, 10), rome(2025, 3, 11)), u"Weekly sync"_s),
                EKSpan::ThisEvent);
            break;
        case Operation::SaveReminder:
            for (const EKReminderPtr& r :
                store.remindersMatchingPredicate(store.predicateForReminders(std::nullopt))) {
                if (r->title() == u"Buy milk"_s) {
                    r->setCompleted(true);
                    store.saveReminder(r);
                }
            }
            break;
        }
    } catch (const LocalizedError& error) {
        message = error.localizedDescription();
    }
    QCOMPARE(writes, 1);
    QVERIFY2(message.contains(u"changed by another program"_s), qPrintable(message));
    QCOMPARE(StoreFixture::read(path), theirs);
    // Nothing of the store's is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files).filter(u".ics."_s), QStringList());
}

MIRELO_TEST_MAIN(EKEventStoreOtherWritersTest)
#include "tst_EKEventStoreOtherWriters.moc"
