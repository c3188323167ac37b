// What a stop in the middle of a write leaves, and what the store makes of it when it is opened
// again: an operation on two files stopped between its writes is finished, and temporary files
// that nothing will rename are removed. The stop is real: the test runs itself again as a child
// that stops at the store's hook between the two writes, and kills it there.
#include "LogCapture.h"
#include "StoreFixture.h"
#include "StoreQueries.h"

#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreRoot_p.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const char* const kChildMode = "MIRELO_STORE_CHILD";
const char* const kChildRoot = "MIRELO_STORE_CHILD_ROOT";

// The child: starts the operation, says so when its first write is done, and waits there to be
// killed.
[[noreturn]] void runChild(const QString& mode, const QString& root)
{
    EKEventStore store(root);
    store.requestFullAccessToEvents();
    static EKStoreTestHooks hooks;
    hooks.betweenWrites = [] {
        std::fputs("between\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    };
    EKStoreRoot::setTestHooks(&hooks);
    if (mode == u"split") {
        const EKEventPtr fourth
            = byTitle(query(store, rome(2025, 3, 31), rome(2025, 4, 1)), u"Weekly sync"_s);
        fourth->setTitle(u"Later sync"_s);
        fourth->setStartDate(rome(2025, 3, 31, 12));
        fourth->setEndDate(rome(2025, 3, 31, 12, 30));
        store.saveEvent(fourth, EKSpan::FutureEvents);
    } else {
        const EKEventPtr lunch
            = byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s);
        lunch->setCalendar(calendarTitled(store, EKEntityType::Event, u"mixed"_s));
        store.saveEvent(lunch, EKSpan::ThisEvent);
    }
    std::fputs("the operation did not stop\n", stdout);
    ::_exit(2);
}

QStringList intentRecords(const QString& root)
{
    return QDir(root).entryList({ u".mirelo-intent-*"_s }, QDir::Files | QDir::Hidden);
}

} // namespace

class EKEventStoreRecoveryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet(kChildMode))
            runChild(qEnvironmentVariable(kChildMode), qEnvironmentVariable(kChildRoot));
        Localized::installLanguage(u"en"_s);
    }

    void stopBetweenWritesIsRolledForward_data();
    void stopBetweenWritesIsRolledForward();
    void staleTemporariesAreRemoved();
};

void EKEventStoreRecoveryTest::stopBetweenWritesIsRolledForward_data()
{
    QTest::addColumn<QString>("mode");
    // "Future events" from 31 March: the new series is written, the old one not yet ended.
    QTest::newRow("series split") << u"split"_s;
    // To another calendar: the event is in the new one, and still in the old one.
    QTest::newRow("move to another calendar") << u"move"_s;
}

void EKEventStoreRecoveryTest::stopBetweenWritesIsRolledForward()
{
    QFETCH(QString, mode);
    StoreFixture fixture(u"basic"_s);
    const QString root = fixture.root();
    const QByteArray weekly = StoreFixture::read(root + u"/Work/calendar/weekly.ics"_s);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildMode), mode);
    environment.insert(QString::fromLatin1(kChildRoot), root);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("between")
            || child.state() == QProcess::NotRunning,
        20000);
    QVERIFY2(said.contains("between"), said.constData());
    child.kill(); // SIGKILL
    QVERIFY(child.waitForFinished());

    // Both halves are on disk, with the record of the operation.
    QCOMPARE(intentRecords(root).size(), 1);
    if (mode == u"split") {
        QCOMPARE(StoreFixture::read(root + u"/Work/calendar/weekly.ics"_s), weekly);
        QCOMPARE(StoreFixture::items(root + u"/Work/calendar"_s).size(), 7);
    } else {
        QVERIFY(QFile::exists(root + u"/Work/calendar/utc.ics"_s));
        QCOMPARE(StoreFixture::items(root + u"/Work/mixed"_s).size(), 3);
    }

    LogCapture log(MIRELO_APP_ID ".CalendarStore");
    EKEventStore store(root);
    QVERIFY(store.requestFullAccessToEvents());
    QStringList found;
    for (const EKEventConstPtr& e : query(store, rome(2025, 3, 1), rome(2025, 6, 1))) {
        if (e->title()->contains(u"sync"_s) || e->title()->contains(u"lunch"_s))
            found << e->startDate().toString(u"M-d HH:mm "_s) + *e->title() + u" in "_s
                    + e->calendar()->title();
    }
    found.sort();
    if (mode == u"split") {
        // As an uninterrupted save leaves it (EKEventStoreWrites::saveFutureOccurrences).
        QCOMPARE(found,
            QStringList({ u"3-10 10:00 Weekly sync in Work"_s, u"3-12 13:00 UTC lunch in Work"_s,
                u"3-24 15:00 Weekly sync (moved) in Work"_s, u"3-3 10:00 Weekly sync in Work"_s,
                u"3-31 12:00 Later sync in Work"_s, u"4-7 12:00 Later sync in Work"_s }));
    } else {
        QVERIFY(!QFile::exists(root + u"/Work/calendar/utc.ics"_s));
        QVERIFY(found.contains(u"3-12 13:00 UTC lunch in mixed"_s));
        QCOMPARE(found.filter(u"lunch"_s).size(), 1);
    }
    QVERIFY(intentRecords(root).isEmpty());
    QVERIFY(log.messages().join(u'\n').contains(u"Finishing an interrupted save"_s));
}

// "<item>.ics.XXXXXX" older than a minute is a temporary file of the store that a stop left
// behind; younger ones may be a write going on, and other names are other programs'.
void EKEventStoreRecoveryTest::staleTemporariesAreRemoved()
{
    StoreFixture fixture(u"basic"_s);
    const QString folder = fixture.root() + u"/Work/calendar"_s;
    const QStringList names = { u"weekly.ics.Ab12Cd"_s, u"utc.ics.Zz99Yy"_s, u"notes.ics.tmp"_s,
        u"x.ics.Ab12C"_s, u"old.ics.Qw34Er"_s };
    for (const QString& name : names)
        StoreFixture::write(folder + u'/' + name, "BEGIN:VCALENDAR\r\n");
    // Two of them were written two minutes ago.
    for (const QString& name : { u"weekly.ics.Ab12Cd"_s, u"old.ics.Qw34Er"_s }) {
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 120;
        times[1] = times[0];
        QCOMPARE(
            ::utimensat(AT_FDCWD, QFile::encodeName(folder + u'/' + name).constData(), times, 0),
            0);
    }
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"UTC lunch"_s));
    QStringList left = QDir(folder).entryList(QDir::Files).filter(u".ics."_s);
    left.sort();
    QCOMPARE(left, QStringList({ u"notes.ics.tmp"_s, u"utc.ics.Zz99Yy"_s, u"x.ics.Ab12C"_s }));
}

MIRELO_TEST_MAIN(EKEventStoreRecoveryTest)
#include "tst_EKEventStoreRecovery.moc"
