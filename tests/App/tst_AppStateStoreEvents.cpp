#include "App/AppState.h"
#include "AppStateHarness.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Services/EventStoreService.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "ViewModels/EventsViewModel.h"
#include "ViewModels/SearchViewModel.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Reads a record's store event over and over from the main thread while it lives, as a view
// repainting its rows does, so that a write to it from the store's worker is a data race that
// ThreadSanitizer sees.
class RecordReader
{
public:
    explicit RecordReader(const CalendarEvent& record)
        : m_event(record.ekEvent)
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_seen = m_event->title().value_or(QString()) + m_event->startDate().toString()
                + (m_event->calendar() ? m_event->calendar()->title() : QString())
                + (m_event->storeData() ? u"read"_s : QString());
            ++m_reads;
        });
        m_timer.start();
    }

    int reads() const { return m_reads; }

private:
    std::shared_ptr<const EKEvent> m_event;
    QTimer m_timer;
    QString m_seen;
    int m_reads = 0;
};

} // namespace

// Records out of date, and store events shared between the main thread and the store's
// worker.
class AppStateStoreEventsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppStateHarness> m_harness;
    std::unique_ptr<EKEventStore> m_store; // the test's own connection, as another program

    AppState& state() { return *m_harness->state; }

    void start(const QDateTime& now)
    {
        m_harness = std::make_unique<AppStateHarness>(now);
        m_store = std::make_unique<EKEventStore>(m_harness->storeRoot());
        QVERIFY(m_store->requestFullAccessToEvents());
        QVERIFY(m_store->requestFullAccessToReminders());
    }

    void load() { TaskRunner::run(state().requestAccessAndLoad()); }

    QString addEvent(const QString& title, const QDateTime& start, const QDateTime& end,
        std::optional<EKRecurrenceFrequency> repeat = std::nullopt)
    {
        EKEventPtr event = EKEvent::eventWithEventStore(*m_store);
        event->setTitle(title);
        event->setStartDate(start);
        event->setEndDate(end);
        event->setCalendar(m_store->defaultCalendarForNewEvents());
        if (repeat)
            event->setRecurrenceRules(QList { EKRecurrenceRule(*repeat) });
        m_store->saveEvent(event, EKSpan::ThisEvent);
        return event->eventIdentifier().value_or(QString());
    }

    // The starts of the event's occurrences in March 2025, as the store holds them now.
    QList<QDateTime> startsInMarch(const QString& identifier)
    {
        EKEventStore reader(m_harness->storeRoot());
        if (!reader.requestFullAccessToEvents())
            return {};
        QList<QDateTime> starts;
        for (const EKEventConstPtr& event : reader.eventsMatchingPredicate(
                 reader.predicateForEvents(rome(2025, 3, 1), rome(2025, 4, 1), std::nullopt))) {
            if (event->eventIdentifier() == identifier)
                starts << event->startDate();
        }
        std::sort(starts.begin(), starts.end());
        return starts;
    }

    CalendarEvent recordOn(const QList<CalendarEvent>& records, const QDateTime& start)
    {
        for (const CalendarEvent& record : records) {
            if (record.startDate == start)
                return record;
        }
        return CalendarEvent();
    }

    QList<CalendarEvent> loadedRecords()
    {
        QList<CalendarEvent> all;
        for (const DayEvents& day : state().eventsVM().dayEvents())
            all += day.events;
        return all;
    }

    EKEventConstPtr openForEditing(const CalendarEvent& record)
    {
        QSignalSpy requested(&state(), &AppState::editorRequested);
        state().openEditEvent(record);
        if (!requested.wait(5000))
            return nullptr;
        return requested.first().first().value<EKEventConstPtr>();
    }

private Q_SLOTS:
    void cleanup()
    {
        m_store.reset();
        m_harness.reset();
    }

    void occurrencesDeletedFromOneListOfSearchResults()
    {
        start(rome(2025, 3, 5, 9));
        const QString standup = addEvent(u"Standup"_s, rome(2025, 3, 5, 10),
            rome(2025, 3, 5, 10, 15), EKRecurrenceFrequency::Daily);
        load();
        state().searchVM().setSearchText(u"standup"_s);
        TaskRunner::run(state().searchVM().search());
        // One list, kept while each delete rewrites the series' file.
        const QList<CalendarEvent> results = state().searchVM().results();
        const CalendarEvent wednesday = recordOn(results, rome(2025, 3, 5, 10));
        const CalendarEvent thursday = recordOn(results, rome(2025, 3, 6, 10));
        const CalendarEvent friday = recordOn(results, rome(2025, 3, 7, 10));
        QVERIFY(wednesday.ekEvent && thursday.ekEvent && friday.ekEvent);

        for (const CalendarEvent& record : { wednesday, thursday, friday }) {
            state().requestDeleteEvent(record);
            QVERIFY(state().isShowingSpanPicker());
            TaskRunner::run(state().deleteEvent(record, EKSpan::ThisEvent));
            QVERIFY2(
                !state().errorMessage(), qPrintable(state().errorMessage().value_or(QString())));
            QVERIFY(!state().pendingDeleteEvent());
        }
        const QList<QDateTime> left = startsInMarch(standup);
        QCOMPARE(left.first(), rome(2025, 3, 8, 10));
        QCOMPARE(left.size(), 31 - 7);

        // Once more from the same list: the occurrence is gone, so nothing is done and nothing
        // is shown.
        TaskRunner::run(state().deleteEvent(thursday, EKSpan::ThisEvent));
        QVERIFY(!state().errorMessage());
        QCOMPARE(startsInMarch(standup).size(), 31 - 7);
    }

    void outOfDateOccurrenceEditedThenDeleted()
    {
        start(rome(2025, 3, 5, 9));
        const QString standup = addEvent(u"Standup"_s, rome(2025, 3, 5, 10),
            rome(2025, 3, 5, 10, 15), EKRecurrenceFrequency::Daily);
        load();
        const QList<CalendarEvent> stale = loadedRecords();
        // Another program changes the series' file after the list was loaded.
        m_store->removeEvent(
            m_store->eventWithIdentifier(standup, rome(2025, 3, 6, 10)), EKSpan::ThisEvent);

        // The editor gets the occurrence the record shows, as the file holds it now.
        const EKEventConstPtr saturday = openForEditing(recordOn(stale, rome(2025, 3, 8, 10)));
        QVERIFY(saturday);
        QCOMPARE(saturday->startDate(), rome(2025, 3, 8, 10));
        QCOMPARE(state().editingEvent(), saturday);
        TaskRunner::run(state().saveEvent(saturday, u"Standup, later"_s, rome(2025, 3, 8, 11),
            rome(2025, 3, 8, 11, 15), false, QString(), QString(), std::nullopt,
            saturday->recurrenceRules().first(), std::nullopt, EKSpan::ThisEvent));
        QVERIFY2(!state().errorMessage(), qPrintable(state().errorMessage().value_or(QString())));
        QVERIFY(startsInMarch(standup).contains(rome(2025, 3, 8, 11)));
        QVERIFY(!startsInMarch(standup).contains(rome(2025, 3, 8, 10)));

        // The moved occurrence, deleted from a list that is out of date again.
        const CalendarEvent moved = recordOn(loadedRecords(), rome(2025, 3, 8, 11));
        QCOMPARE(moved.title, u"Standup, later"_s);
        m_store->removeEvent(
            m_store->eventWithIdentifier(standup, rome(2025, 3, 9, 10)), EKSpan::ThisEvent);
        TaskRunner::run(state().deleteEvent(moved, EKSpan::ThisEvent));
        QVERIFY2(!state().errorMessage(), qPrintable(state().errorMessage().value_or(QString())));
        const QList<QDateTime> left = startsInMarch(standup);
        QVERIFY(!left.contains(rome(2025, 3, 8, 11)));
        QCOMPARE(left.size(), 31 - 4 - 3);
    }

    void saveLeavesTheShownRecordAlone()
    {
        start(rome(2025, 3, 5, 9));
        addEvent(u"Review"_s, rome(2025, 3, 5, 15), rome(2025, 3, 5, 16));
        load();
        const CalendarEvent record = loadedRecords().first();
        const EKEventConstPtr edited = openForEditing(record);
        QVERIFY(edited);

        // The views keep reading the record while the worker writes.
        RecordReader reader(record);
        TaskRunner::run(state().saveEvent(edited, u"Review, moved"_s, rome(2025, 3, 5, 17),
            rome(2025, 3, 5, 18), false, u"Room 2"_s, QString(), std::nullopt, std::nullopt,
            std::nullopt, EKSpan::ThisEvent));
        QVERIFY(!state().errorMessage());
        QVERIFY(reader.reads() > 0);

        // What the record shows is what its event says, before and after the save.
        QCOMPARE(record.ekEvent->title(), std::optional(record.title));
        QCOMPARE(record.ekEvent->startDate(), record.startDate);
        QCOMPARE(edited->title(), std::optional(u"Review"_s));
        const CalendarEvent saved = loadedRecords().first();
        QCOMPARE(saved.title, u"Review, moved"_s);
        QCOMPARE(saved.ekEvent->title(), std::optional(saved.title));
        QCOMPARE(saved.ekEvent->location(), std::optional(u"Room 2"_s));

        // The saved event took the editor's place, so saving again writes over our own save.
        const EKEventConstPtr adopted = state().editingEvent();
        QVERIFY(adopted && adopted != edited);
        QCOMPARE(adopted->title(), std::optional(u"Review, moved"_s));
        TaskRunner::run(state().saveEvent(adopted, u"Review, again"_s, rome(2025, 3, 5, 17),
            rome(2025, 3, 5, 18), false, QString(), QString(), std::nullopt, std::nullopt,
            std::nullopt, EKSpan::ThisEvent));
        QVERIFY2(!state().errorMessage(), qPrintable(state().errorMessage().value_or(QString())));
        QCOMPARE(loadedRecords().first().title, u"Review, again"_s);
    }

    void saveAndDeleteFromTheRecordsOwnEvent()
    {
        start(rome(2025, 3, 5, 9));
        addEvent(u"Lunch"_s, rome(2025, 3, 5, 12), rome(2025, 3, 5, 13));
        load();
        const CalendarEvent record = loadedRecords().first();

        // Handed the record's own event, the save writes a copy of it.
        {
            RecordReader reader(record);
            TaskRunner::run(state().saveEvent(record.ekEvent, u"Long lunch"_s, rome(2025, 3, 5, 12),
                rome(2025, 3, 5, 14), false, QString(), QString(), std::nullopt, std::nullopt,
                std::nullopt, EKSpan::ThisEvent));
            QVERIFY(!state().errorMessage());
        }
        QCOMPARE(record.ekEvent->title(), std::optional(u"Lunch"_s));
        QCOMPARE(record.ekEvent->endDate(), rome(2025, 3, 5, 13));
        QCOMPARE(loadedRecords().first().title, u"Long lunch"_s);

        // The record is out of date now; its delete reads the event afresh.
        {
            RecordReader reader(record);
            TaskRunner::run(state().deleteEvent(record, EKSpan::ThisEvent));
        }
        QVERIFY2(!state().errorMessage(), qPrintable(state().errorMessage().value_or(QString())));
        QVERIFY(loadedRecords().isEmpty());
        QCOMPARE(record.ekEvent->title(), std::optional(u"Lunch"_s));
    }
};

MIRELO_TEST_MAIN(AppStateStoreEventsTest)
#include "tst_AppStateStoreEvents.moc"
