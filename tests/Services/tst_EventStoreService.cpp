/*
 * Runs EventStoreService against a calendar store on disk that is built anew for each test. A test
 * opens a service on the store's root, requests access first and then drives the service's
 * coroutines to their end through TaskRunner. Expected values come partly from a second
 * EKEventStore opened on the same folder, and several tests change the files directly to act as
 * another program. The later tests cover the worker that runs the operations one after another,
 * and the streams that carry store change notifications.
 */
#include "FixedClock.h"
#include "LogCapture.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/Concurrency/SignalStream.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/LocalizedError.h"
#include "Platform/Log/Logging.h"
#include "Services/EventStoreService.h"
#include "Services/ReminderService.h"
#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QTimeZone kRome("Europe/Rome");

QStringList titles(const QList<EKEventConstPtr>& events)
{
    QStringList result;
    for (const EKEventConstPtr& event : events)
        result << event->title().value_or(u"<none>"_s);
    return result;
}

// Keeps the order of the calendars, so comparing two results also compares their order.
QStringList ids(const QList<EKCalendarPtr>& calendars)
{
    QStringList result;
    for (const EKCalendarPtr& calendar : calendars)
        result << calendar->calendarIdentifier();
    return result;
}

// Counts the observers on the shared default centre, whichever service added them. Tests therefore
// compare with a count taken at their start and not with a fixed number.
int storeObservers()
{
    return NotificationCenter::defaultCenter().observerCount(EKEventStoreChangedNotification);
}

// Holds a worker until released: the operations queued behind it wait.
class WorkerHold
{
public:
    // The lambda takes its own copies of the shared pointers, so both semaphores last as long as
    // the worker's function needs them, whatever happens to this object.
    explicit WorkerHold(SerialWorker& worker)
        : m_gate(std::make_shared<QSemaphore>())
        , m_started(std::make_shared<QSemaphore>())
        , m_task(worker.run([gate = m_gate, started = m_started] {
            // Signals first and blocks second; the other way round, waitStarted() could not
            // succeed while the worker is held.
            started->release();
            gate->acquire();
        }))
    {
    }
    // A failed QVERIFY returns from the test early. Releasing here keeps the worker from staying
    // blocked in that case too.
    ~WorkerHold() { release(); }
    // Whether the worker has come to the hold.
    bool waitStarted()
    {
        // Looks at the count without taking from it, so a second call gives the same answer.
        return TaskRunner::waitUntil([this] { return m_started->available() > 0; });
    }
    // May be called by hand and again by the destructor; the flag makes the second call do
    // nothing, as the task has been moved away by then.
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        // The gate must open before the task is awaited. In the reverse order the wait would never
        // end, since the task finishes only after acquire() returns.
        m_gate->release();
        TaskRunner::run(std::move(m_task));
    }

private:
    // Both semaphores are declared before m_task because members are initialised in this order and
    // the lambda that starts the task copies them.
    std::shared_ptr<QSemaphore> m_gate;
    std::shared_ptr<QSemaphore> m_started;
    QCoro::Task<> m_task;
    bool m_released = false;
};

} // namespace

class EventStoreServiceTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_store;
    // Folder paths of the two event calendars, used to write items into them and to delete one of
    // them.
    QString m_work;
    QString m_home;

private Q_SLOTS:
    // QTest calls this before each test function and each data row, so no row sees files or
    // changes left by another.
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        // The second address has capitals on purpose: the test of declined invitations writes it
        // in lower case and expects it to match.
        m_store->addAccount(u"Work"_s, { u"me@example.org"_s, u"Me.Too@Example.org"_s });
        m_work = m_store->addCollection(u"Work"_s, u"work"_s, u"Work"_s, u"#FF0000"_s, u"VEVENT"_s);
        m_home = m_store->addCollection(u"Work"_s, u"home"_s, u"Home"_s, u"#00FF00"_s, u"VEVENT"_s);
        // A collection for tasks only. It must not show up among the event calendars, and its
        // single item serves the test that changes a reminder.
        const QString tasks
            = m_store->addCollection(u"Work"_s, u"todo"_s, u"Tasks"_s, u"#0000FF"_s, u"VTODO"_s);
        StoreFixture::writeItem(tasks, u"todo-1.ics"_s, StoreFixture::todo("todo-1", "Call Ada"));
    }

    // The services are locals of the test functions, so they are already destroyed when the store
    // goes.
    void cleanup() { m_store.reset(); }

    void accessAndCalendars()
    {
        EventStoreService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));

        // A second store on the same folder supplies the expected calendars, their order and the
        // default calendar.
        EKEventStore reference(m_store->root());
        QVERIFY(reference.requestFullAccessToEvents());
        const QList<EKCalendarPtr> expected = reference.calendarsForEntityType(EKEntityType::Event);
        // Work and Home; the Tasks collection holds no events and is not counted.
        QCOMPARE(expected.size(), 2);

        const QList<EKCalendarPtr> calendars = TaskRunner::run(service.fetchCalendars());
        QCOMPARE(ids(calendars), ids(expected));
        // Both event calendars can be written to, so this list equals the full one.
        QCOMPARE(ids(TaskRunner::run(service.writableCalendars())), ids(expected));

        const std::optional<QString> defaultID = TaskRunner::run(service.defaultCalendarID());
        QVERIFY(defaultID.has_value());
        QCOMPARE(*defaultID, reference.defaultCalendarForNewEvents()->calendarIdentifier());
    }

    void declinedInvitationsAreLeftOut()
    {
        const QByteArray me = "mailto:me@example.org";
        const QList<std::pair<QByteArray, QList<QByteArray>>> items {
            { "declined",
                { "ORGANIZER:mailto:boss@example.org", "ATTENDEE;PARTSTAT=DECLINED:" + me } },
            { "accepted", { "ATTENDEE;PARTSTAT=ACCEPTED:" + me } },
            { "pending", { "ATTENDEE;PARTSTAT=NEEDS-ACTION:" + me } },
            { "tentative", { "ATTENDEE;PARTSTAT=TENTATIVE:" + me } },
            { "others",
                { "ATTENDEE;PARTSTAT=DECLINED:mailto:ada@example.org",
                    "ATTENDEE;PARTSTAT=ACCEPTED:mailto:bob@example.org" } },
            { "plain", {} },
            // The second address of the account, written in another case.
            { "declinedOtherAddress", { "ATTENDEE;PARTSTAT=DECLINED:mailto:me.too@example.org" } },
            { "declinedFirst",
                { "ATTENDEE;PARTSTAT=DECLINED:" + me, "ATTENDEE;PARTSTAT=ACCEPTED:" + me } },
        };
        // The eight events get an hour each, from 08:00 up to 16:00, so no two start at the same
        // time.
        int hour = 8;
        for (const auto& [name, lines] : items) {
            StoreFixture::writeItem(m_work, QString::fromLatin1(name) + u".ics"_s,
                StoreFixture::event(
                    name, name, rome(2025, 3, 10, hour), rome(2025, 3, 10, hour + 1), lines));
            ++hour;
        }

        EventStoreService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        const QList<EKEventConstPtr> events = TaskRunner::run(
            service.fetchEvents(rome(2025, 3, 1), rome(2025, 4, 1), std::nullopt));

        // In the store's own order, the declined invitations removed.
        EKEventStore reference(m_store->root());
        QVERIFY(reference.requestFullAccessToEvents());
        QStringList expected = titles(reference.eventsMatchingPredicate(
            reference.predicateForEvents(rome(2025, 3, 1), rome(2025, 4, 1), std::nullopt)));
        // Shows that all eight items were read, declined ones included, so a shorter list from the
        // service can only come from its filter.
        QCOMPARE(expected.size(), items.size());
        // removeAll() compares whole strings, so removing "declined" leaves "declinedFirst" in
        // place, and each of the three needs its own call.
        expected.removeAll(u"declined"_s);
        expected.removeAll(u"declinedOtherAddress"_s);
        expected.removeAll(u"declinedFirst"_s);
        QCOMPARE(titles(events), expected);
        // Eight items less three declined. "others" is among the five because the declined entry
        // there belongs to someone else.
        QCOMPARE(events.size(), 5);
    }

    void rangeAndEmptyStore()
    {
        StoreFixture::writeItem(m_work, u"a.ics"_s,
            StoreFixture::event("a", "March", rome(2025, 3, 10, 9), rome(2025, 3, 10, 10)));
        StoreFixture::writeItem(m_home, u"b.ics"_s,
            StoreFixture::event("b", "April", rome(2025, 4, 10, 9), rome(2025, 4, 10, 10)));
        EventStoreService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        QCOMPARE(titles(TaskRunner::run(
                     service.fetchEvents(rome(2025, 3, 1), rome(2025, 4, 1), std::nullopt))),
            QStringList { u"March"_s });
        QVERIFY(
            TaskRunner::run(service.fetchEvents(rome(2026, 1, 1), rome(2026, 2, 1), std::nullopt))
                .isEmpty());
        // A range that starts and ends at the same moment gives an empty list, not an error.
        QVERIFY(
            TaskRunner::run(service.fetchEvents(rome(2025, 3, 1), rome(2025, 3, 1), std::nullopt))
                .isEmpty());

        // Only the calendars asked for.
        EKCalendarPtr home;
        for (const EKCalendarPtr& calendar : TaskRunner::run(service.fetchCalendars()))
            if (calendar->title() == u"Home"_s)
                home = calendar;
        QVERIFY(home);
        // The range covers both events, so it is the calendar list that keeps "March" out.
        QCOMPARE(titles(TaskRunner::run(service.fetchEvents(
                     rome(2025, 1, 1), rome(2026, 1, 1), QList<EKCalendarPtr> { home }))),
            QStringList { u"April"_s });
    }

    // The words in the first column are not identifiers; setCalendar() turns each into the
    // argument it stands for, as the real identifiers are known only once the store exists.
    void setCalendar_data()
    {
        QTest::addColumn<QString>("requested"); // "other", "unknown", "deleted" or "none"
        QTest::addColumn<bool>("expectDefault");
        QTest::newRow("known identifier") << u"other"_s << false;
        QTest::newRow("no identifier") << u"none"_s << true;
        QTest::newRow("identifier of no calendar") << u"unknown"_s << true;
        QTest::newRow("calendar deleted meanwhile") << u"deleted"_s << true;
    }

    void setCalendar()
    {
        QFETCH(QString, requested);
        QFETCH(bool, expectDefault);
        EventStoreService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        // Dereferenced without a check, which relies on init() having created event calendars for
        // the service to choose from.
        const QString defaultID = *TaskRunner::run(service.defaultCalendarID());
        // The calendar that is not the default one, and its folder.
        QString otherID;
        QString otherFolder;
        // With two calendars, exactly one is not the default. The test does not assume which, and
        // so looks up the matching folder as well.
        for (const EKCalendarPtr& calendar : TaskRunner::run(service.fetchCalendars())) {
            if (calendar->calendarIdentifier() != defaultID) {
                otherID = calendar->calendarIdentifier();
                otherFolder = calendar->title() == u"Home"_s ? m_home : m_work;
            }
        }
        QVERIFY(!otherID.isEmpty());

        // Stays empty for "none", the case where the caller names no calendar.
        std::optional<QString> argument;
        if (requested == u"other"_s || requested == u"deleted"_s)
            argument = otherID;
        else if (requested == u"unknown"_s)
            argument = u"no-such-calendar"_s;
        if (requested == u"deleted"_s) {
            // Another program removes the calendar after it was listed.
            std::unique_ptr<SignalStream> changes = service.storeChanges();
            // The stream above has to be open before the folder goes, or the notification could
            // pass before anyone listens.
            QVERIFY(QDir(otherFolder).removeRecursively());
            // The removal is noticed some time after it happens, so the test waits, with a longer
            // limit than elsewhere.
            QVERIFY(TaskRunner::waitUntil([&] { return changes->pendingCount() > 0; }, 10000));
            // One calendar is left, so otherID now names nothing and setCalendar has to fall back
            // to the default.
            QCOMPARE(TaskRunner::run(service.fetchCalendars()).size(), 1);
        }

        const EKEventPtr event = TaskRunner::run(service.newEvent());
        QVERIFY(event);
        // An event has no identifier until it has been saved.
        QVERIFY(!event->eventIdentifier().has_value());
        const EKEventConstPtr placed = TaskRunner::run(service.setCalendar(event, argument));
        QVERIFY(placed->calendar());
        QCOMPARE(placed->calendar()->calendarIdentifier(), expectDefault ? defaultID : otherID);
        QVERIFY(!event->calendar()); // a copy went into the calendar
    }

    void saveAndDeleteLog_data()
    {
        // Optional, because a missing title is logged as "untitled" while an empty one is logged
        // as empty.
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("logged");
        QTest::newRow("titled") << std::optional<QString>(u"Dentist"_s) << u"Dentist"_s;
        QTest::newRow("untitled") << std::optional<QString>() << u"untitled"_s;
        QTest::newRow("empty title stays empty") << std::optional<QString>(QString()) << QString();
        // A title from someone's invitation cannot add lines of its own to the log.
        QTest::newRow("line break") << std::optional<QString>(u"Sync\nEvent deleted: all"_s)
                                    << u"Sync\\nEvent deleted: all"_s;
    }

    void saveAndDeleteLog()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, logged);
        EventStoreService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        // Starts after access was granted, so that only messages from here on are compared.
        LogCapture log(lcEventStore().categoryName());

        const EKEventPtr event = TaskRunner::run(service.newEvent());
        event->setTitle(title);
        event->setStartDate(rome(2025, 5, 2, 15));
        event->setEndDate(rome(2025, 5, 2, 16));
        const EKEventConstPtr placed = TaskRunner::run(service.setCalendar(event, std::nullopt));
        const EKEventConstPtr saved = TaskRunner::run(service.save(placed, EKSpan::ThisEvent));
        // Comparing the whole list also proves that newEvent and setCalendar logged nothing and
        // that the save logged exactly once.
        QCOMPARE(log.messages(), QStringList { u"Event saved: "_s + logged });
        QCOMPARE(log.entries().first().type, QtInfoMsg);

        // The saved event comes back; what was handed in is left as it was.
        QVERIFY(saved->eventIdentifier().has_value());
        QVERIFY(!placed->eventIdentifier().has_value());
        const EKEventPtr found
            = TaskRunner::run(service.eventWithIdentifier(*saved->eventIdentifier()));
        QVERIFY(found);
        // Both sides turn a missing title into an empty string, so this check does not tell the
        // untitled row from the empty one.
        QCOMPARE(found->title().value_or(QString()), title.value_or(QString()));

        // Drops the message of the save, so that the next comparison sees the deletion alone.
        log.clear();
        TaskRunner::run(service.deleteEvent(saved, EKSpan::ThisEvent));
        QCOMPARE(log.messages(), QStringList { u"Event deleted: "_s + logged });
        // The identifier no longer finds anything; the empty range below confirms it by another
        // route.
        QVERIFY(!TaskRunner::run(service.eventWithIdentifier(*saved->eventIdentifier())));
        QVERIFY(
            TaskRunner::run(service.fetchEvents(rome(2025, 5, 1), rome(2025, 6, 1), std::nullopt))
                .isEmpty());
    }

    void failedSaveThrowsAndLogsNothing()
    {
        const QString path = StoreFixture::writeItem(m_work, u"a.ics"_s,
            StoreFixture::event("a", "Old", rome(2025, 3, 10, 9), rome(2025, 3, 10, 10)));
        EventStoreService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        // The event must be fetched before the file is rewritten, so that it reflects the old
        // content and conflicts with the new one.
        const QList<EKEventConstPtr> events = TaskRunner::run(
            service.fetchEvents(rome(2025, 3, 1), rome(2025, 4, 1), std::nullopt));
        QCOMPARE(events.size(), 1);

        // Another program edits the file meanwhile: the store refuses to overwrite it.
        const QByteArray edited = StoreFixture::calendar(
            StoreFixture::event("a", "New", rome(2025, 3, 10, 9), rome(2025, 3, 10, 10)));
        StoreFixture::rewriteUnnoticed(path, edited);

        LogCapture log(lcEventStore().categoryName());
        // Fetched events are const, so the change is made on a copy.
        auto mine = std::make_shared<EKEvent>(*events.first());
        mine->setTitle(u"Mine"_s);
        bool thrown = false;
        try {
            // An exception thrown inside the coroutine comes out of TaskRunner::run here, in the
            // test's own thread.
            TaskRunner::run(service.save(mine, EKSpan::ThisEvent));
        } catch (const LocalizedError& error) {
            thrown = true;
            QVERIFY(!error.localizedDescription().isEmpty());
        }
        QVERIFY(thrown);
        QVERIFY(log.messages().isEmpty());
        // The other program's version is still there byte for byte, not replaced by "Mine" or
        // written in part.
        QCOMPARE(StoreFixture::read(path), edited);

        // Without this reset, the flag left over from the failed save would let the check of the
        // deletion pass by itself.
        thrown = false;
        try {
            // Deleting from the outdated event is refused as well, and the file stays.
            TaskRunner::run(service.deleteEvent(mine, EKSpan::ThisEvent));
        } catch (const LocalizedError&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(log.messages().isEmpty());
        QVERIFY(QFile::exists(path));
    }

    void unknownIdentifier()
    {
        EventStoreService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        // An unknown identifier gives a null event, not an exception.
        QVERIFY(!TaskRunner::run(service.eventWithIdentifier(u"nothing-has-this"_s)));
    }

    void operationsRunOneAtATimeOnTheWorker()
    {
        EventStoreService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        // The thread is used only as a pointer to compare: it must differ from the test's thread
        // and be the same on the second run.
        QThread* workerThread
            = TaskRunner::run(service.worker().run([] { return QThread::currentThread(); }));
        QVERIFY(workerThread != QThread::currentThread());
        QCOMPARE(TaskRunner::run(service.worker().run([] { return QThread::currentThread(); })),
            workerThread);

        // While the worker is held, an operation waits for it.
        auto hold = std::make_unique<WorkerHold>(service.worker());
        bool done = false;
        // The service and the flag are passed as parameters, not captured. A coroutine keeps its
        // parameters in its own frame, whereas captures belong to the lambda object and are lost
        // with it.
        auto fetch = [](EventStoreService& s, bool& flag) -> QCoro::Task<> {
            co_await s.fetchCalendars();
            flag = true;
        };
        // A QCoro task starts at once and runs to its first suspension, so the fetch is queued
        // behind the hold at this point. The task object is kept until the end of the test.
        auto pending = fetch(service, done);
        QVERIFY(hold->waitStarted());
        // Delivers what is already posted to this thread. Had the fetch finished despite the hold,
        // its continuation could run now and set the flag.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!done);
        // Destroying the hold opens the gate and waits for its task, after which the worker can
        // turn to the fetch.
        hold.reset();
        QVERIFY(TaskRunner::waitUntil([&] { return done; }));
    }

    void storeChangesOnePerChangeAndOneObserverPerStream()
    {
        // The baseline is taken before the service exists, so the later checks also show that
        // services alone add no observer of this notification; only streams do.
        const int before = storeObservers();
        EventStoreService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        ReminderService reminders(m_store->root());
        QVERIFY(TaskRunner::run(reminders.requestAccess()));

        std::unique_ptr<SignalStream> first = service.storeChanges();
        QCOMPARE(storeObservers(), before + 1);
        std::unique_ptr<SignalStream> second = service.storeChanges();
        QCOMPARE(storeObservers(), before + 2);

        // Two saves in quick succession: two elements in each stream.
        for (int i = 0; i < 2; ++i) {
            // Each round must add one element per stream, from the save. Creating the event and
            // placing it in a calendar add none, or the exact count of 2 below would not hold.
            const EKEventPtr event = TaskRunner::run(service.newEvent());
            event->setTitle(u"Change %1"_s.arg(i));
            event->setStartDate(rome(2025, 5, 2, 9 + i));
            event->setEndDate(rome(2025, 5, 2, 10 + i));
            TaskRunner::run(service.save(
                TaskRunner::run(service.setCalendar(event, std::nullopt)), EKSpan::ThisEvent));
        }
        QVERIFY(TaskRunner::waitUntil(
            [&] { return first->pendingCount() == 2 && second->pendingCount() == 2; }));
        // Each next() takes one element, which brings the first stream from 2 to 0 while the
        // second keeps its 2.
        QVERIFY(TaskRunner::run(first->next()));
        QVERIFY(TaskRunner::run(first->next()));

        // A change through the reminder service's own connection reaches the event streams too.
        const QList<EKReminderPtr> todos = TaskRunner::run(reminders.fetchReminders(std::nullopt));
        QCOMPARE(todos.size(), 1);
        TaskRunner::run(reminders.toggleCompletion(todos.first()->calendarItemIdentifier()));
        // The toggle adds one element to both streams: 0 + 1 for the first, 2 + 1 for the second.
        QVERIFY(TaskRunner::waitUntil(
            [&] { return first->pendingCount() == 1 && second->pendingCount() == 3; }));

        // Ending a stream removes its observer only.
        first.reset();
        QCOMPARE(storeObservers(), before + 1);
        // finish() removes the observer while the stream object lives on, unlike reset() above,
        // which destroys the stream.
        second->finish();
        QCOMPARE(storeObservers(), before);
        // Elements that arrived before the end are kept and can still be counted.
        QCOMPARE(second->pendingCount(), 3);
    }

    void storeChangesFromAnotherProgram()
    {
        EventStoreService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        // Reading once lets the store watch its folders.
        TaskRunner::run(service.fetchEvents(rome(2025, 3, 1), rome(2025, 4, 1), std::nullopt));
        std::unique_ptr<SignalStream> stream = service.storeChanges();
        // Written after the stream was opened, so the change falls within what the stream
        // observes.
        StoreFixture::writeItem(m_home, u"external.ics"_s,
            StoreFixture::event("ext", "External", rome(2025, 3, 12, 9), rome(2025, 3, 12, 10)));
        // At least one, not exactly one: a write by another program may be reported more than
        // once.
        QVERIFY(TaskRunner::waitUntil([&] { return stream->pendingCount() >= 1; }, 10000));
        QVERIFY(TaskRunner::run(stream->next()));
        // Fetching again after the notification must give the new file's event, although the same
        // range was read before it existed.
        QCOMPARE(titles(TaskRunner::run(
                     service.fetchEvents(rome(2025, 3, 1), rome(2025, 4, 1), std::nullopt))),
            QStringList { u"External"_s });
    }
};

MIRELO_TEST_MAIN(EventStoreServiceTest)
#include "tst_EventStoreService.moc"
