/*
 * Runs EventsViewModel on top of an EventStoreService that reads calendar items written to a
 * fixture store. Before each test, init() writes the same small set of events, asks for access and
 * looks up the identifiers of the two calendars; the tests then fetch a range and read dayEvents()
 * and eventColorsByDay(). Fetches are coroutines, so TaskRunner drives them to completion, except
 * in the overlap test, which holds the service's worker to control which fetch ends first.
 */
#include "StoreFixture.h"
#include "FixedClock.h"
#include "Services/EventStoreService.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "ViewModels/EventsViewModel.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone kRome("Europe/Rome");


// Titles are joined by a comma here because some of them, such as "April fool", contain a space.
QStringList layout(const QList<DayEvents>& days)
{
    QStringList result;
    for (const DayEvents& day : days) {
        QStringList titles;
        for (const CalendarEvent& record : day.events)
            titles << record.title;
        result << day.id() + u": "_s + titles.join(u", "_s);
    }
    return result;
}

// The dates are taken by value because a coroutine may suspend, and references to temporaries of
// the caller would then dangle. The model and the flag are references, so both must outlive the
// fetch. The flag is set only after the fetch has finished.
QCoro::Task<> fetchAndMark(EventsViewModel& model, QDateTime from, QDateTime to, bool& done)
{
    co_await model.fetchEvents(from, to, {}, false);
    done = true;
}

} // namespace

class EventsViewModelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<EventStoreService> m_service;
    QString m_workID;
    QString m_homeID;

private Q_SLOTS:
    // QtTest calls this before every test function and every data row, so no test sees changes
    // left by another.
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        m_store->addAccount(u"Work"_s, { u"me@example.org"_s });
        const QString work
            = m_store->addCollection(u"Work"_s, u"work"_s, u"Work"_s, u"#FF0000"_s, u"VEVENT"_s);
        const QString home
            = m_store->addCollection(u"Work"_s, u"home"_s, u"Home"_s, u"#00FF00"_s, u"VEVENT"_s);
        using F = StoreFixture;
        F::writeItem(work, u"standup.ics"_s,
            F::event("standup", "Standup", rome(2025, 3, 10, 9), rome(2025, 3, 10, 9, 15),
                { "LOCATION:https://meet.google.com/abc-defg-hij" }));
        // The attendee address is the one registered for the account above, so this is an
        // invitation the user has declined. None of the expected lists contains it.
        F::writeItem(work, u"declined.ics"_s,
            F::event("declined", "Declined sync", rome(2025, 3, 10, 11), rome(2025, 3, 10, 12),
                { "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.org" }));
        // Runs over three days but is expected only under 12 March, the day it starts.
        F::writeItem(work, u"trip.ics"_s,
            F::event("trip", "Trip", rome(2025, 3, 12, 8), rome(2025, 3, 14, 20)));
        F::writeItem(home, u"dinner.ics"_s,
            F::event("dinner", "Dinner", rome(2025, 3, 10, 20), rome(2025, 3, 10, 22)));
        // Weekly with a count of three gives 11, 18 and 25 March, so one stored item has to appear
        // as three events.
        F::writeItem(home, u"yoga.ics"_s,
            F::event("yoga", "Yoga", rome(2025, 3, 11, 7), rome(2025, 3, 11, 8),
                { "RRULE:FREQ=WEEKLY;COUNT=3" }));
        // Lies outside the March range of selection() and gives the overlap test a second, clearly
        // different result.
        F::writeItem(home, u"april.ics"_s,
            F::event("april", "April fool", rome(2025, 4, 1, 9), rome(2025, 4, 1, 10)));

        m_service = std::make_unique<EventStoreService>(m_store->root());
        QVERIFY(TaskRunner::run(m_service->requestAccess()));
        // The identifiers come from the service, so they are found by title instead of being
        // written into the tests.
        for (const EKCalendarPtr& calendar : TaskRunner::run(m_service->fetchCalendars())) {
            if (calendar->title() == u"Work"_s)
                m_workID = calendar->calendarIdentifier();
            else if (calendar->title() == u"Home"_s)
                m_homeID = calendar->calendarIdentifier();
        }
        QVERIFY(!m_workID.isEmpty() && !m_homeID.isEmpty());
    }

    void cleanup()
    {
        // The service goes first because it was built on the root of the store, which has to be
        // there as long as the service is.
        m_service.reset();
        m_store.reset();
    }

    void selection_data()
    {
        // QtTest runs this function before init() for its rows, so the real identifiers are not
        // known yet. The rows use short names, and selection() translates them.
        QTest::addColumn<QStringList>("selected"); // "work", "home" or other identifiers
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << QStringList()
                             << QStringList { u"2025-3-10: Standup, Dinner"_s, u"2025-3-11: Yoga"_s,
                                    u"2025-3-12: Trip"_s, u"2025-3-18: Yoga"_s,
                                    u"2025-3-25: Yoga"_s };
        QTest::newRow("work only") << QStringList { u"work"_s }
                                   << QStringList { u"2025-3-10: Standup"_s, u"2025-3-12: Trip"_s };
        QTest::newRow("calendars that are gone") << QStringList { u"gone"_s } << QStringList();
    }

    void selection()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, expected);
        QSet<QString> ids;
        // Any name other than "work" or "home" is passed on unchanged, so "gone" stands for a
        // calendar that does not exist.
        for (const QString& name : selected)
            ids << (name == u"work"_s ? m_workID : name == u"home"_s ? m_homeID : name);
        EventsViewModel model(*m_service);
        TaskRunner::run(model.fetchEvents(rome(2025, 3, 1), rome(2025, 3, 31, 23, 59), ids, false));
        QCOMPARE(layout(model.dayEvents()), expected);

        const QHash<QString, QList<QColor>> colours = model.eventColorsByDay();
        // Each listed day has exactly one colour entry. With only a vanished calendar selected,
        // both sides are zero.
        QCOMPARE(colours.size(), expected.size());
        if (selected.isEmpty()) {
            QCOMPARE(colours.value(u"2025-3-10"_s),
                (QList<QColor> { QColor(u"#FF0000"_s), QColor(u"#00FF00"_s) }));
            QCOMPARE(colours.value(u"2025-3-12"_s), QList<QColor> { QColor(u"#FF0000"_s) });
            // The trip is still under way on the 13th, yet only its start day gets a colour.
            QVERIFY(!colours.contains(u"2025-3-13"_s));
        }
    }

    void recordsCarryMeetingsAndStoreEvents()
    {
        EventsViewModel model(*m_service);
        // The range ends at midnight on the 11th, before yoga at 07:00, which leaves 10 March as
        // the only day.
        TaskRunner::run(model.fetchEvents(rome(2025, 3, 10), rome(2025, 3, 11), {}, false));
        const QList<DayEvents> days = model.dayEvents();
        QCOMPARE(days.size(), 1);
        const CalendarEvent standup = days.first().events.first();
        QCOMPARE(standup.title, u"Standup"_s);
        QVERIFY(standup.meetingInfo.has_value());
        QCOMPARE(standup.meetingInfo->service, u"Google Meet"_s);
        QVERIFY(standup.ekEvent);
        QCOMPARE(standup.id, *standup.ekEvent->eventIdentifier());
        QCOMPARE(standup.calendarTitle, u"Work"_s);
        QCOMPARE(days.first().date, rome(2025, 3, 10));
    }

    void pastEventsHidden()
    {
        // Sets the time the model sees as now, and has to exist before the fetch. At 22:00 the
        // standup, over since 09:15, is past, while dinner ends at that very moment.
        FixedClock clock(rome(2025, 3, 10, 22));
        EventsViewModel model(*m_service);
        TaskRunner::run(model.fetchEvents(rome(2025, 3, 10), rome(2025, 3, 12), {}, true));
        // Dinner ends exactly now and stays; the standup has ended.
        QCOMPARE(layout(model.dayEvents()),
            (QStringList { u"2025-3-10: Dinner"_s, u"2025-3-11: Yoga"_s }));
    }

    void notifications()
    {
        EventsViewModel model(*m_service);
        QSignalSpy days(&model, &EventsViewModel::dayEventsChanged);
        QList<bool> loading;
        connect(&model, &EventsViewModel::isLoadingChanged, this,
            [&] { loading << model.isLoading(); });
        QVERIFY(!model.isLoading());
        // No fixture event falls in January 2026, as the yoga series ended in March 2025. Both
        // fetches therefore assign an empty list.
        TaskRunner::run(model.fetchEvents(rome(2026, 1, 1), rome(2026, 2, 1), {}, false));
        QVERIFY(model.dayEvents().isEmpty());
        QVERIFY(model.eventColorsByDay().isEmpty());
        TaskRunner::run(model.fetchEvents(rome(2026, 1, 1), rome(2026, 2, 1), {}, false));
        // Every assignment notifies, an equal one too.
        QCOMPARE(days.count(), 2);
        // Each fetch raises the flag once and lowers it once, also when it finds nothing.
        QCOMPARE(loading, (QList<bool> { true, false, true, false }));
    }

    void overlappingFetches()
    {
        EventsViewModel model(*m_service);
        // The worker runs hold, March, hold, April: the March fetch ends first, the April one last.
        auto firstGate = std::make_shared<QSemaphore>();
        auto secondGate = std::make_shared<QSemaphore>();
        auto firstHold = m_service->worker().run([firstGate] { firstGate->acquire(); });
        bool marchDone = false;
        bool aprilDone = false;
        // The four calls must stay in this order, since the worker takes its jobs in the order
        // they were queued. Both fetches are started without waiting, so they are pending
        // together.
        auto march = fetchAndMark(model, rome(2025, 3, 10), rome(2025, 3, 11), marchDone);
        auto secondHold = m_service->worker().run([secondGate] { secondGate->acquire(); });
        auto april = fetchAndMark(model, rome(2025, 4, 1), rome(2025, 4, 2), aprilDone);
        QVERIFY(model.isLoading());

        // Lets the March fetch through; the worker then stops at the second gate, so April cannot
        // finish yet.
        firstGate->release();
        QVERIFY(TaskRunner::waitUntil([&] { return marchDone; }));
        // The first fetch to end turns the flag off although the second is still waiting.
        QVERIFY(!aprilDone);
        QVERIFY(!model.isLoading());
        QCOMPARE(layout(model.dayEvents()), QStringList { u"2025-3-10: Standup, Dinner"_s });

        secondGate->release();
        QVERIFY(TaskRunner::waitUntil([&] { return aprilDone; }));
        // The later result replaces the March days and is not merged with them.
        QCOMPARE(layout(model.dayEvents()), QStringList { u"2025-4-1: April fool"_s });
        // Waits for the two holding jobs as well, so no task is left unfinished when the test
        // returns.
        TaskRunner::run(std::move(firstHold));
        TaskRunner::run(std::move(secondHold));
    }
};

MIRELO_TEST_MAIN(EventsViewModelTest)
#include "tst_EventsViewModel.moc"
