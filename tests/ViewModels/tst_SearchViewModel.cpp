/*
 * Runs SearchViewModel against a real EventStoreService over a fixture store with nine events in
 * two calendars and a fixed clock. A test sets the search text, runs search() to its end and
 * compares the titles in results(). The events are chosen so that each has its own reason to be
 * found or left out, such as word order, accents, date or a declined invitation. The later tests
 * block the service's worker to show when a search needs it and how two searches overlap.
 */
#include "FixedClock.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Services/EventStoreService.h"
#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "ViewModels/SearchMatching.h"
#include "ViewModels/SearchViewModel.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone kRome("Europe/Rome");

QStringList titles(const QList<CalendarEvent>& events)
{
    QStringList result;
    for (const CalendarEvent& event : events)
        result << event.title;
    return result;
}

// The text is taken by value, so the coroutine keeps its own copy, while the model and the flag
// must outlive it. The body starts running at the call: the text is set and the search begun
// before the caller continues.
QCoro::Task<> searchFor(SearchViewModel& model, QString text, bool& done)
{
    model.setSearchText(text);
    co_await model.search();
    done = true;
}

} // namespace

class SearchViewModelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<EventStoreService> m_service;
    std::unique_ptr<FixedClock> m_clock;

private Q_SLOTS:
    void init()
    {
        // Fixes the searched span, one year to either side of this moment: from 15 June 2024 to 15
        // June 2026, both at 12:00.
        m_clock = std::make_unique<FixedClock>(rome(2025, 6, 15, 12));
        m_store = std::make_unique<StoreFixture>();
        // The address marks which attendee is the account's own, which the declined invitation
        // below depends on.
        m_store->addAccount(u"Work"_s, { u"me@example.org"_s });
        const QString work
            = m_store->addCollection(u"Work"_s, u"work"_s, u"Work"_s, u"#FF0000"_s, u"VEVENT"_s);
        // Hidden is only this calendar's title. Its event is expected among the results for
        // "BOARD".
        const QString hidden = m_store->addCollection(
            u"Work"_s, u"hidden"_s, u"Hidden"_s, u"#00FF00"_s, u"VEVENT"_s);
        using F = StoreFixture;
        F::writeItem(work, u"1.ics"_s,
            F::event("1", "Quarterly Board Review", rome(2025, 7, 1, 9), rome(2025, 7, 1, 10)));
        // Contains both words of "board review" in another order, so the phrase must miss it while
        // "board" alone finds it.
        F::writeItem(work, u"2.ics"_s,
            F::event("2", "review of the board", rome(2025, 7, 2, 9), rome(2025, 7, 2, 10)));
        F::writeItem(work, u"3.ics"_s,
            F::event("3", "Lunch", rome(2025, 5, 1, 12), rome(2025, 5, 1, 13),
                { "LOCATION:Café Board" }));
        // The file receives a backslash and an n, which iCalendar reads as a line break. A needle
        // with a real line break can therefore match these notes.
        F::writeItem(work, u"4.ics"_s,
            F::event("4", "Sync", rome(2025, 5, 2, 12), rome(2025, 5, 2, 13),
                { "DESCRIPTION:agenda: BOARD review\\nand more",
                    "LOCATION:https://zoom.us/j/42" }));
        F::writeItem(hidden, u"5.ics"_s,
            F::event("5", "Hidden board", rome(2025, 8, 1, 9), rome(2025, 8, 1, 10)));
        // Two weeks before the span begins, so it is never found although its title matches.
        F::writeItem(work, u"6.ics"_s,
            F::event("6", "Old board", rome(2024, 6, 1, 9), rome(2024, 6, 1, 10)));
        // About two weeks after the span ends, the counterpart of the event above.
        F::writeItem(work, u"7.ics"_s,
            F::event("7", "Far board", rome(2026, 7, 1, 9), rome(2026, 7, 1, 10)));
        // Lies within the span and its title matches, but the account's own attendee has declined,
        // so it is left out of the results.
        F::writeItem(work, u"8.ics"_s,
            F::event("8", "Declined board", rome(2025, 7, 3, 9), rome(2025, 7, 3, 10),
                { "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.org" }));
        F::writeItem(work, u"9.ics"_s,
            F::event("9", "Weekly planning", rome(2025, 1, 6, 9), rome(2025, 1, 6, 10),
                { "RRULE:FREQ=WEEKLY;COUNT=10" }));

        m_service = std::make_unique<EventStoreService>(m_store->root());
        QVERIFY(TaskRunner::run(m_service->requestAccess()));
    }

    void cleanup()
    {
        m_service.reset();
        m_store.reset();
        m_clock.reset();
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected"); // sorted, compared as a set
        QTest::newRow("phrase") << u"board review"_s
                                << QStringList { u"Quarterly Board Review"_s, u"Sync"_s };
        QTest::newRow("blanks and tabs around")
            << u" \tboard review\t "_s << QStringList { u"Quarterly Board Review"_s, u"Sync"_s };
        // Finds five events across titles, a location and notes. Three more titles contain the
        // word and are missing here: two lie outside the span and one is declined.
        QTest::newRow("upper case")
            << u"BOARD"_s
            << QStringList { u"Hidden board"_s, u"Lunch"_s, u"Quarterly Board Review"_s, u"Sync"_s,
                   u"review of the board"_s };
        // The only candidate is spelled "Café", and an unaccented needle does not match it.
        QTest::newRow("accent matters") << u"cafe"_s << QStringList();
        QTest::newRow("accent given") << u"CAFÉ"_s << QStringList { u"Lunch"_s };
        QTest::newRow("notes across a line break") << u"review\nand"_s << QStringList { u"Sync"_s };
        QTest::newRow("nothing") << u"zebra"_s << QStringList();
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        SearchViewModel model(*m_service);
        model.setSearchText(text);
        TaskRunner::run(model.search());
        QStringList found = titles(model.results());
        // Sorting removes the store's order from the comparison. It goes by character code, so
        // lower-case "review of the board" comes last in the expected lists too.
        found.sort();
        QCOMPARE(found, expected);
        QVERIFY(!model.isSearching());
    }

    void storeOrderAndOccurrences()
    {
        SearchViewModel model(*m_service);
        model.setSearchText(u"planning"_s);
        TaskRunner::run(model.search());
        // One result per occurrence in the two years.
        QCOMPARE(model.results().size(), 10);

        // A single common letter matches several events, which gives the order of the results
        // something to show.
        model.setSearchText(u"o"_s);
        TaskRunner::run(model.search());
        // A separate store answers the same question without the view model. The span is written
        // out as dates here, so a change to the searched years would show up as a difference.
        EKEventStore reference(m_store->root());
        QVERIFY(reference.requestFullAccessToEvents());
        QStringList storeOrder;
        for (const EKEventConstPtr& event :
            reference.eventsMatchingPredicate(reference.predicateForEvents(
                rome(2024, 6, 15, 12), rome(2026, 6, 15, 12), std::nullopt))) {
            const QString title = event->title().value_or(QString());
            // The plain store query still returns the declined event, so it is filtered out by
            // title to match what the model leaves out.
            if (title != u"Declined board"_s && SearchMatching::matches(*event, u"o"_s, QLocale()))
                storeOrder << title;
        }
        QCOMPARE(titles(model.results()), storeOrder);

        // Records carry their meeting.
        for (const CalendarEvent& event : model.results())
            if (event.title == u"Sync"_s)
                QCOMPARE(event.meetingInfo->service, u"Zoom"_s);
    }

    void blankQueryAsksNothing()
    {
        SearchViewModel model(*m_service);
        model.setSearchText(u"board"_s);
        TaskRunner::run(model.search());
        QVERIFY(!model.results().isEmpty());

        // The spies start after the first search, so they see only what the blank query causes.
        QSignalSpy results(&model, &SearchViewModel::resultsChanged);
        QSignalSpy searching(&model, &SearchViewModel::isSearchingChanged);
        // With the worker held, a query to the store could not finish.
        auto gate = std::make_shared<QSemaphore>();
        auto hold = m_service->worker().run([gate] { gate->acquire(); });
        model.setSearchText(u" \t "_s);
        // Finishing at all proves the point: the worker is blocked, so a search that needed it
        // could not end here.
        TaskRunner::run(model.search(), 2000);
        QVERIFY(model.results().isEmpty());
        // The old results are cleared with one signal, and the searching flag is never touched
        // because no search takes place.
        QCOMPARE(results.count(), 1);
        QCOMPARE(searching.count(), 0);
        // The gate must open before the hold is waited for, since that job cannot end otherwise.
        gate->release();
        TaskRunner::run(std::move(hold));
    }

    void overlappingSearches()
    {
        SearchViewModel model(*m_service);
        QList<bool> searching;
        connect(&model, &SearchViewModel::isSearchingChanged, this,
            [&] { searching << model.isSearching(); });
        auto firstGate = std::make_shared<QSemaphore>();
        auto secondGate = std::make_shared<QSemaphore>();
        // Puts the worker's queue in a fixed order: first hold, query for "review", second hold,
        // query for "lunch". Opening one gate at a time then lets exactly one search through.
        auto firstHold = m_service->worker().run([firstGate] { firstGate->acquire(); });
        bool reviewDone = false;
        bool lunchDone = false;
        auto review = searchFor(model, u"review"_s, reviewDone);
        auto secondHold = m_service->worker().run([secondGate] { secondGate->acquire(); });
        auto lunch = searchFor(model, u"lunch"_s, lunchDone);
        // Both searches have started and neither can have ended, as the first hold still blocks
        // the worker.
        QVERIFY(model.isSearching());

        firstGate->release();
        QVERIFY(TaskRunner::waitUntil([&] { return reviewDone; }));
        QVERIFY(!lunchDone);
        // The first search to end turns the flag off.
        QVERIFY(!model.isSearching());
        // Three events contain "review", one of them only in its notes. The model's text was
        // already "lunch" by then, so a running search keeps the needle it started with.
        QCOMPARE(titles(model.results()).size(), 3);

        secondGate->release();
        QVERIFY(TaskRunner::waitUntil([&] { return lunchDone; }));
        QCOMPARE(titles(model.results()), QStringList { u"Lunch"_s });
        // Two changes in all, not four: the second start finds the flag already on, and the second
        // end finds it already off.
        QCOMPARE(searching, (QList<bool> { true, false }));
        TaskRunner::run(std::move(firstHold));
        TaskRunner::run(std::move(secondHold));
    }

    void searchTextNotifiesOnChangeOnly()
    {
        SearchViewModel model(*m_service);
        QSignalSpy text(&model, &SearchViewModel::searchTextChanged);
        model.setSearchText(u"a"_s);
        model.setSearchText(u"a"_s);
        model.setSearchText(u"b"_s);
        // Three calls but two signals, because setting the same text again is ignored.
        QCOMPARE(text.count(), 2);
        QSignalSpy results(&model, &SearchViewModel::resultsChanged);
        // Results follow a different rule from the text: each call is announced, even when an
        // empty list replaces an empty list.
        model.setResults({});
        model.setResults({});
        QCOMPARE(results.count(), 2);
    }
};

MIRELO_TEST_MAIN(SearchViewModelTest)
#include "tst_SearchViewModel.moc"
