/*
 * Checks a calendar store against other calendar programs by exchanging files with them. Both
 * tests write the same sample of events, then reduce what each side sees to sorted text lines and
 * compare those. The first has khal list the store's folder; the second pushes the folder to a
 * local Radicale server with vdirsyncer, pulls it into another store and carries an edit back. A
 * test skips itself when the programs it needs are not installed.
 */
#include "StoreFixture.h"

#include "FixedClock.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// One line per event: start, end (all-day: first and last day) and title, as khal lists them.
QString describe(const EKEventConstPtr& e)
{
    // All-day dates are printed as they stand, since a time zone conversion could shift them to a
    // neighbouring day. The end is the last day covered: an end of 14 March 23:59:59 prints as
    // 2025-03-14.
    if (e->isAllDay())
        return e->startDate().toString(u"yyyy-MM-dd"_s) + u" | "_s
            + e->endDate().toString(u"yyyy-MM-dd"_s) + u" | "_s + e->title().value_or(QString());
    // Times are printed in the process's local zone, while the expected strings are in Rome time,
    // so the two must agree.
    return e->startDate().toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s) + u" | "_s
        + e->endDate().toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s) + u" | "_s
        + e->title().value_or(QString());
}

// Sorting and dropping repeats makes the result comparable as a set of lines, whatever order the
// source lists events in.
QStringList describeAll(EKEventStore& store, const QDateTime& from, const QDateTime& to)
{
    QStringList out;
    for (const EKEventConstPtr& e :
        store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt)))
        out << describe(e);
    out.sort();
    out.removeDuplicates();
    return out;
}

void writeText(const QString& path, const QString& text)
{
    StoreFixture::writeInPlace(path, text.toUtf8());
}

// A calendar made through the store: a zoned event, a two-day all-day event and a weekly series
// with one occurrence moved and one removed.
void writeSample(EKEventStore& store)
{
    const EKCalendarPtr calendar = store.defaultCalendarForNewEvents();
    auto meeting = EKEvent::eventWithEventStore(store);
    meeting->setTitle(u"Planning"_s);
    meeting->setStartDate(rome(2025, 3, 10, 9, 30));
    meeting->setEndDate(rome(2025, 3, 10, 11));
    meeting->setLocation(u"Room 4"_s);
    meeting->setCalendar(calendar);
    store.saveEvent(meeting, EKSpan::ThisEvent);

    auto trip = EKEvent::eventWithEventStore(store);
    trip->setTitle(u"Trip"_s);
    trip->setAllDay(true);
    trip->setStartDate(rome(2025, 3, 13));
    // The end lies inside the last day; midnight of the 15th would make describe print one day too
    // many.
    trip->setEndDate(QDateTime(QDate(2025, 3, 14), QTime(23, 59, 59)));
    trip->setCalendar(calendar);
    store.saveEvent(trip, EKSpan::ThisEvent);

    auto weekly = EKEvent::eventWithEventStore(store);
    weekly->setTitle(u"Standup"_s);
    weekly->setStartDate(rome(2025, 3, 3, 9));
    weekly->setEndDate(rome(2025, 3, 3, 9, 15));
    // The series falls on Mondays: 3, 10, 17, 24 and 31 March. The last one comes after Rome's
    // change to summer time on 30 March, so the compared month spans both UTC offsets.
    weekly->setRecurrenceRules(
        QList<EKRecurrenceRule> { EKRecurrenceRule(EKRecurrenceFrequency::Weekly) });
    weekly->setAlarms(QList<EKAlarm> { EKAlarm::alarmWithRelativeOffset(-600) });
    weekly->setCalendar(calendar);
    store.saveEvent(weekly, EKSpan::FutureEvents);

    // The window closes at 09:01, late enough to catch the 09:00 occurrence and before Planning
    // starts at 09:30.
    const auto week2 = store.eventsMatchingPredicate(
        store.predicateForEvents(rome(2025, 3, 10), rome(2025, 3, 10, 9, 1), std::nullopt));
    for (const EKEventConstPtr& result : week2) {
        if (result->title() == u"Standup"_s) {
            // Query results are const, so the change is made on a copy. Saving it with ThisEvent
            // moves this occurrence and leaves the other weeks at 09:00.
            auto e = std::make_shared<EKEvent>(*result);
            e->setStartDate(rome(2025, 3, 10, 10));
            e->setEndDate(rome(2025, 3, 10, 10, 15));
            e->setTitle(u"Standup (late)"_s);
            store.saveEvent(e, EKSpan::ThisEvent);
        }
    }
    const auto week3 = store.eventsMatchingPredicate(
        store.predicateForEvents(rome(2025, 3, 17), rome(2025, 3, 18), std::nullopt));
    for (const EKEventConstPtr& e : week3) {
        if (e->title() == u"Standup"_s)
            store.removeEvent(e, EKSpan::ThisEvent);
    }
}

} // namespace

class StoreInteropTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void khalReadsWhatMireloWrites();
    void vdirsyncerRadicaleRoundTrip();
};

void StoreInteropTest::khalReadsWhatMireloWrites()
{
    const QString khal = QStandardPaths::findExecutable(u"khal"_s);
    if (khal.isEmpty())
        QSKIP("khal is not installed");
    FixedClock clock(rome(2025, 3, 1, 8));
    StoreFixture fixture;
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    writeSample(store);

    QTemporaryDir work;
    const QString config = work.path() + u"/khal.conf"_s;
    // The two-argument arg call fills %1 and %2 only; codes such as %H and %Y have no digit and
    // reach khal unchanged. The formats must match those in describe, or the lines will differ.
    writeText(config,
        u"[calendars]\n[[mirelo]]\npath = %1\ntype = calendar\n"
        "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\n"
        "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
        "local_timezone = Europe/Rome\ndefault_timezone = Europe/Rome\n"
        "[sqlite]\npath = %2\n"_s.arg(
            fixture.root() + u"/Local/calendar"_s, work.path() + u"/khal.db"_s));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TZ"_s, u"Europe/Rome"_s);
    process.setProcessEnvironment(environment);
    // 31 days from 1 March end with 31 March, the same range as the store query up to 1 April
    // 00:00. The empty day format suppresses the date headings.
    process.start(khal,
        { u"-c"_s, config, u"list"_s, u"--format"_s, u"{start} | {end} | {title}"_s,
            u"--day-format"_s, u""_s, u"2025-03-01"_s, u"31d"_s });
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QStringList khalLines
        = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    khalLines.sort();
    // khal lists an event under each day it covers, so Trip appears on both the 13th and the 14th
    // until repeats are dropped.
    khalLines.removeDuplicates();
    const QStringList ours = describeAll(store, rome(2025, 3, 1), rome(2025, 4, 1));
    QCOMPARE(khalLines, ours);
    // Two empty lists would also compare equal, so the moved, all-day and removed cases are
    // checked by their exact lines.
    QVERIFY(ours.contains(u"2025-03-10 10:00 | 2025-03-10 10:15 | Standup (late)"_s));
    QVERIFY(ours.contains(u"2025-03-13 | 2025-03-14 | Trip"_s));
    QVERIFY(!ours.contains(u"2025-03-17 09:00 | 2025-03-17 09:15 | Standup"_s));
}

void StoreInteropTest::vdirsyncerRadicaleRoundTrip()
{
    const QString vdirsyncer = QStandardPaths::findExecutable(u"vdirsyncer"_s);
    // The server runs from its Python module, so that no system service is needed; the
    // system's Python has the distribution's modules.
    const QString python = QFile::exists(u"/usr/bin/python3"_s)
        ? u"/usr/bin/python3"_s
        : QStandardPaths::findExecutable(u"python3"_s);
    // execute returns a negative value when Python cannot be started or crashes, so these cases
    // skip the test just as a failed import does.
    const bool hasRadicale
        = !python.isEmpty() && QProcess::execute(python, { u"-c"_s, u"import radicale"_s }) == 0;
    if (vdirsyncer.isEmpty() || !hasRadicale)
        QSKIP("vdirsyncer or radicale is not installed");
    FixedClock clock(rome(2025, 3, 1, 8));
    StoreFixture fixture;
    QTemporaryDir work;
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of this block,
        // which releases the port for the server to bind.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    writeText(work.path() + u"/radicale.conf"_s,
        u"[server]\nhosts = 127.0.0.1:%1\n[auth]\ntype = none\n[rights]\ntype = authenticated\n"
        "[storage]\nfilesystem_folder = %2\n[logging]\nlevel = warning\n"_s.arg(port)
            .arg(work.path() + u"/radicale"_s));
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(python, { u"-m"_s, u"radicale"_s, u"-C"_s, work.path() + u"/radicale.conf"_s });
    QVERIFY(server.waitForStarted(5000));
    // A failing QVERIFY returns from the function at once, so stopping the server hangs on scope
    // exit rather than on reaching the end.
    auto stopServer = qScopeGuard([&] {
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    });
    // A started process may not be accepting connections yet, so the port is tried until a
    // connection succeeds or 15 seconds pass.
    const bool listening = QTest::qWaitFor(
        [port] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(100);
        },
        15000);
    QVERIFY2(listening, server.readAll().constData());

    // Each name gets its own config file and status folder, such as up.conf and status-up, so the
    // two pairs keep separate sync records. The local folder is created first because the second
    // store has none yet.
    auto syncConfig = [&](const QString& name, const QString& local, const QString& collections) {
        const QString path = work.path() + u"/"_s + name + u".conf"_s;
        QDir().mkpath(local);
        writeText(path,
            u"[general]\nstatus_path = \"%1/status-%2/\"\n"
            "[pair up]\na = \"local\"\nb = \"remote\"\ncollections = %3\n"
            "[storage local]\ntype = \"filesystem\"\npath = \"%4/\"\nfileext = \".ics\"\n"
            "[storage remote]\ntype = \"caldav\"\nurl = \"http://127.0.0.1:%5/\"\n"
            "username = \"mirelo\"\npassword = \"mirelo\"\n"_s
                .arg(work.path(), name, collections, local)
                .arg(port));
        return path;
    };
    auto run = [&](const QString& config, const QString& command) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(vdirsyncer, { u"-c"_s, config, command });
        // discover asks before creating a missing collection, so the answers are queued in
        // advance. Closing the channel makes a further question meet end of input instead of
        // waiting for the timeout.
        process.write("y\ny\ny\n");
        process.closeWriteChannel();
        const bool finished = process.waitForFinished(30000);
        const QByteArray output = process.readAll();
        if (!finished || process.exitCode() != 0)
            qWarning("vdirsyncer %s: %s", qUtf8Printable(command), output.constData());
        return finished && process.exitCode() == 0;
    };

    // Mirelo's Local account up to the server...
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    writeSample(store);
    const QStringList written = describeAll(store, rome(2025, 3, 1), rome(2025, 4, 1));
    // "from a" takes the collection names from the local subfolders; the download below uses "from
    // b" to take them from the server, where this sync has put them.
    const QString up = syncConfig(u"up"_s, fixture.root() + u"/Local"_s, u"[\"from a\"]"_s);
    QVERIFY(run(up, u"discover"_s));
    QVERIFY(run(up, u"sync"_s));

    // ... and down into a second account of another store.
    StoreFixture other;
    const QString down = syncConfig(u"down"_s, other.root() + u"/Server"_s, u"[\"from b\"]"_s);
    QVERIFY(run(down, u"discover"_s));
    QVERIFY(run(down, u"sync"_s));
    EKEventStore copy(other.root());
    QVERIFY(copy.requestFullAccessToEvents());
    QCOMPARE(describeAll(copy, rome(2025, 3, 1), rome(2025, 4, 1)), written);

    // A change made on the copy travels back.
    for (const EKEventConstPtr& result : copy.eventsMatchingPredicate(
             copy.predicateForEvents(rome(2025, 3, 10), rome(2025, 3, 11), std::nullopt))) {
        if (result->title() == u"Planning"_s) {
            auto e = std::make_shared<EKEvent>(*result);
            e->setTitle(u"Planning (moved)"_s);
            e->setStartDate(rome(2025, 3, 10, 15));
            e->setEndDate(rome(2025, 3, 10, 16));
            copy.saveEvent(e, EKSpan::ThisEvent);
        }
    }
    // The order matters: the first sync takes the edit from the copy to the server, the second
    // brings it from there to the original store.
    QVERIFY(run(down, u"sync"_s));
    QVERIFY(run(up, u"sync"_s));
    QVERIFY(store.requestFullAccessToEvents()); // looks at every file again
    const QStringList back = describeAll(store, rome(2025, 3, 1), rome(2025, 4, 1));
    QVERIFY(back.contains(u"2025-03-10 15:00 | 2025-03-10 16:00 | Planning (moved)"_s));
    // The sample gives six lines: Planning, Trip, three Standups and the late one. An edit that
    // arrived as a new event beside the old Planning would make seven.
    QCOMPARE(back.size(), written.size());
}

MIRELO_TEST_MAIN(StoreInteropTest)
#include "tst_StoreInterop.moc"
