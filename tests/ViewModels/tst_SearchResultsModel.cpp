/*
 * Checks that SearchResultsModel turns the results of a SearchViewModel into rows and reports
 * changes in them as narrowly as possible. The search helper sets the text and runs the query to
 * its end; the tests then read the rows through their roles. A ModelChangeSpy, created once the
 * starting rows are in place, counts the signals that later searches cause. All of this runs on a
 * real service over a fixture store, with an item model tester attached throughout.
 */
#include "FixedClock.h"
#include "ModelChangeSpy.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Services/EventStoreService.h"
#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "ViewModels/SearchResultsModel.h"
#include "ViewModels/SearchViewModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Reads titles by role and index, the way a view does, so the comparison covers what the model
// exposes rather than the search results behind it.
QStringList titlesOf(const QAbstractItemModel& model)
{
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles << model.index(row, 0).data(RecordRow::TitleRole).toString();
    return titles;
}

} // namespace

class SearchResultsModelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<EventStoreService> m_service;
    std::unique_ptr<SearchViewModel> m_search;
    std::unique_ptr<SearchResultsModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // Returns after the search has ended, so callers can look at the rows straight away.
    void search(const QString& text)
    {
        m_search->setSearchText(text);
        TaskRunner::run(m_search->search());
    }

private Q_SLOTS:
    void init()
    {
        // Searches cover a span around the current time, so the clock is fixed before anything
        // else is created.
        m_clock = std::make_unique<FixedClock>(rome(2025, 6, 15, 12));
        m_store = std::make_unique<StoreFixture>();
        m_store->addAccount(u"Work"_s);
        const QString work
            = m_store->addCollection(u"Work"_s, u"work"_s, u"Work"_s, u"#FF0000"_s, u"VEVENT"_s);
        using F = StoreFixture;
        F::writeItem(work, u"1.ics"_s,
            F::event("1", "Quarterly Board Review", rome(2025, 7, 1, 9), rome(2025, 7, 1, 10)));
        // The link in the location is what lets the row name a meeting service.
        F::writeItem(work, u"2.ics"_s,
            F::event("2", "Board lunch", rome(2025, 7, 2, 12), rome(2025, 7, 2, 13),
                { "LOCATION:https://zoom.us/j/42" }));
        // Ten Mondays from 6 January to 10 March 2025. They all fall before summer time begins, so
        // the hours are the same in each row.
        F::writeItem(work, u"3.ics"_s,
            F::event("3", "Weekly planning", rome(2025, 1, 6, 9), rome(2025, 1, 6, 10),
                { "RRULE:FREQ=WEEKLY;COUNT=10" }));
        m_service = std::make_unique<EventStoreService>(m_store->root());
        QVERIFY(TaskRunner::run(m_service->requestAccess()));
        m_search = std::make_unique<SearchViewModel>(*m_service);
        m_model = std::make_unique<SearchResultsModel>(*m_search);
        // Watches the model's signals and structure during every test and turns a breach of the
        // item model rules into a test failure.
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    void cleanup()
    {
        // Goes in the reverse order of creation: the tester watches the model, the model refers to
        // the search, and the search refers to the service.
        m_tester.reset();
        m_model.reset();
        m_search.reset();
        m_service.reset();
        m_store.reset();
        m_clock.reset();
    }

    void oneRowPerOccurrence()
    {
        search(u"planning"_s);
        QCOMPARE(m_model->rowCount(), 10);
        // The ten occurrences come from one stored event and share a title. Ten different keys
        // show that each still has an identity of its own.
        QSet<QString> keys;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex index = m_model->index(row);
            keys << index.data(RecordRow::RowKeyRole).toString();
            QCOMPARE(index.data(RecordRow::TimeRangeRole).toString(), u"09:00 - 10:00"_s);
            QCOMPARE(index.data(RecordRow::CanEditRole), QVariant(true));
            QCOMPARE(index.data(RecordRow::CalendarColorRole).value<QColor>(), QColor(0xff0000));
        }
        QCOMPARE(keys.size(), 10);
    }

    void theSameResultsAgainEmitNothing()
    {
        search(u"planning"_s);
        // Created after the first search, so the insertion of the ten rows is not counted.
        ModelChangeSpy spy(m_model.get());
        search(u"planning"_s);
        // Another query that finds the same occurrences.
        search(u"weekly"_s);
        QCOMPARE(spy.total(), 0);
    }

    void narrowingRemovesRows()
    {
        search(u"board"_s);
        QCOMPARE(
            titlesOf(*m_model), QStringList({ u"Quarterly Board Review"_s, u"Board lunch"_s }));
        QCOMPARE(m_model->index(1).data(RecordRow::MeetingServiceRole).toString(), u"Zoom"_s);
        ModelChangeSpy spy(m_model.get());
        search(u"board review"_s);
        QCOMPARE(titlesOf(*m_model), QStringList { u"Quarterly Board Review"_s });
        // The total and the removal count are both 1, so taking out the single row was the only
        // thing reported.
        QCOMPARE(spy.total(), 1);
        QCOMPARE(spy.rowsRemoved.count(), 1);

        // The sheet's clear button empties the results.
        spy.clear();
        // Emptying the results has to arrive as a removal of the remaining row. A reset would make
        // a view drop its state, such as scroll position and selection.
        m_search->setResults({});
        QCOMPARE(m_model->rowCount(), 0);
        QCOMPARE(spy.rowsRemoved.count(), 1);
        QCOMPARE(spy.modelReset.count(), 0);
    }

    void anEventChangedMeanwhileChangesItsRow()
    {
        search(u"board"_s);
        // A second store on the same directory changes the event behind the service's back, so the
        // next search has to pick up the new data by itself.
        EKEventStore other(m_store->root());
        QVERIFY(other.requestFullAccessToEvents());
        EKEventPtr lunch = other.eventWithIdentifier(
            m_model->index(1).data(RecordRow::RecordRole).value<CalendarEvent>().id);
        QVERIFY(lunch);
        // Only the start moves, from 12:00 to 12:30. The end stays at 13:00, which gives the time
        // range expected below.
        lunch->setStartDate(rome(2025, 7, 2, 12, 30));
        other.saveEvent(lunch, EKSpan::ThisEvent);

        ModelChangeSpy spy(m_model.get());
        search(u"board"_s);
        // A single event is keyed by its start: moved, it is a new row in the old one's place.
        QCOMPARE(
            titlesOf(*m_model), QStringList({ u"Quarterly Board Review"_s, u"Board lunch"_s }));
        QCOMPARE(m_model->index(1).data(RecordRow::TimeRangeRole).toString(), u"12:30 - 13:00"_s);
        QCOMPARE(spy.modelReset.count(), 0);
        // No row may be reported as changed, because the move replaces one row by another.
        QCOMPARE(spy.changedRows(), QSet<int>());

        // Renamed, it keeps its row and reports it.
        lunch = other.eventWithIdentifier(lunch->eventIdentifier().value());
        lunch->setTitle(u"Board lunch, moved"_s);
        other.saveEvent(lunch, EKSpan::ThisEvent);
        // Drops the signals caused by the move, so that the counts below belong to the renaming
        // alone.
        spy.clear();
        search(u"board"_s);
        // The start is unchanged and with it the key, so a single data change for row 1 is enough
        // and nothing is removed or inserted.
        QCOMPARE(spy.total(), 1);
        QCOMPARE(spy.changedRows(), QSet<int> { 1 });
        QCOMPARE(m_model->index(1).data(Qt::DisplayRole).toString(), u"Board lunch, moved"_s);
    }
};

MIRELO_TEST_MAIN(SearchResultsModelTest)
#include "tst_SearchResultsModel.moc"
