/*
 * Checks the actions of AppState that need no loaded calendar: the initial values, change
 * notifications, month navigation, the delete dialogs, opening a day in the calendar application
 * and copying details as text. Each test function builds its own AppStateHarness at a fixed time
 * in Rome and works on the state it owns, so tests share nothing. Outside effects are read back
 * from recorders, which list the scripts and pasteboard operations in the order they came.
 * Functions ending in _data supply the rows for the test of the same name, and the harness is
 * built anew for each row.
 */
#include "App/AppState.h"
#include "AppStateHarness.h"
#include "Extensions/Localized.h"
#include "RecordingPasteboard.h"
#include "RecordingScriptRunner.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds an event that no store knows. The id follows from the title, so "Single" becomes
// "id-Single", and the attached EKEvent is a fresh one without recurrence rules. A test that needs
// a repeating event has to replace ekEvent, as requestDelete does.
CalendarEvent record(const QString& title, const QDateTime& start, const QDateTime& end,
    bool allDay, std::optional<QString> location = std::nullopt)
{
    CalendarEvent event;
    event.id = u"id-"_s + title;
    event.title = title;
    event.startDate = start;
    event.endDate = end;
    event.isAllDay = allDay;
    event.location = std::move(location);
    event.ekEvent = std::make_shared<EKEvent>();
    return event;
}

} // namespace

class AppStateActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialiserTouchesNothing()
    {
        const QDateTime now = rome(2025, 3, 17, 15, 20);
        AppStateHarness harness(now);
        AppState& state = *harness.state;
        QCOMPARE(state.selectedDate(), now);
        QCOMPARE(state.monthDate(), now);
        QVERIFY(!state.nextEvent());
        QVERIFY(state.countdownText().isEmpty());
        QVERIFY(!state.hasCalendarAccess());
        QVERIFY(!state.errorMessage());
        QVERIFY(!state.pendingDeleteEvent());
        QVERIFY(!state.editingEvent());
        QVERIFY(!state.isShowingSearch() && !state.isShowingDeleteConfirmation()
            && !state.isShowingSpanPicker() && !state.isShowingEventEditor()
            && !state.hasPerformedInitialLoad() && !state.isWatchingStoreChanges());
        // Neither the store nor the settings file was touched.
        QVERIFY(!QFileInfo::exists(harness.storeRoot()));
        QVERIFY(!QFileInfo::exists(harness.defaults.filePath()));
    }

    void equalWritesNotifyNobody()
    {
        AppStateHarness harness(rome(2025, 3, 17, 15, 20));
        AppState& state = *harness.state;
        // The spies are connected before the first write, so their counts cover each write below.
        QSignalSpy selected(&state, &AppState::selectedDateChanged);
        QSignalSpy search(&state, &AppState::isShowingSearchChanged);
        QSignalSpy error(&state, &AppState::errorMessageChanged);
        QSignalSpy editing(&state, &AppState::editingEventChanged);
        QSignalSpy pending(&state, &AppState::pendingDeleteEventChanged);

        state.setSelectedDate(state.selectedDate());
        state.setIsShowingSearch(false);
        state.setErrorMessage(std::nullopt);
        state.setEditingEvent(nullptr);
        // Counts cannot be negative, so a sum of 0 means that each of the four is 0.
        QCOMPARE(selected.count() + search.count() + error.count() + editing.count(), 0);

        state.setSelectedDate(rome(2025, 3, 18));
        state.setIsShowingSearch(true);
        state.setErrorMessage(u"x"_s);
        state.setErrorMessage(u"x"_s);
        // Both writes pass the same pointer, and the second one stays silent. Nothing here shows
        // what two separate but equal objects would do.
        const auto event = std::make_shared<EKEvent>();
        state.setEditingEvent(event);
        state.setEditingEvent(event);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(search.count(), 1);
        QCOMPARE(error.count(), 1);
        QCOMPARE(editing.count(), 1);

        // A record has no equality: every write notifies.
        state.setPendingDeleteEvent(std::nullopt);
        state.setPendingDeleteEvent(std::nullopt);
        QCOMPARE(pending.count(), 2);
    }

    void propertiesAreReadable()
    {
        AppStateHarness harness(rome(2025, 3, 17, 15, 20));
        AppState& state = *harness.state;
        QCOMPARE(state.property("monthDate").toDateTime(), rome(2025, 3, 17, 15, 20));
        QCOMPARE(state.property("hasCalendarAccess").toBool(), false);
        // There is no next event at this point. A valid variant shows that the property can be
        // read even so.
        QVERIFY(state.property("nextEvent").isValid());
        // setProperty returns true only for a declared property that accepts the value. A misspelt
        // name would create a dynamic property and return false.
        QVERIFY(state.setProperty("isShowingSearch", true));
        QVERIFY(state.isShowingSearch());
    }

    void navigateMonth_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDateTime>("expected");
        // A day the target month lacks is cut to its last day: one month back from 31 March 2025
        // is 28 February, and one month on from 31 January 2024 is 29 February, a leap year.
        QTest::newRow("31 March back") << rome(2025, 3, 31, 12) << -1 << rome(2025, 2, 28, 12);
        QTest::newRow("31 January on") << rome(2024, 1, 31, 9) << 1 << rome(2024, 2, 29, 9);
        QTest::newRow("December on") << rome(2025, 12, 15) << 1 << rome(2026, 1, 15);
        // Rome is at UTC+1 on 10 March and at UTC+2 on 10 April. The wall clock has to stay at
        // 00:30; adding 31 times 24 hours would give 01:30.
        QTest::newRow("across summer time")
            << rome(2025, 3, 10, 0, 30) << 1 << rome(2025, 4, 10, 0, 30);
    }

    void navigateMonth()
    {
        QFETCH(QDateTime, from);
        QFETCH(int, months);
        QFETCH(QDateTime, expected);
        AppStateHarness harness(from);
        QSignalSpy spy(harness.state.get(), &AppState::monthDateChanged);
        harness.state->navigateMonth(months);
        QCOMPARE(harness.state->monthDate(), expected);
        QCOMPARE(spy.count(), 1);
    }

    void requestDelete()
    {
        AppStateHarness harness(rome(2025, 3, 17, 15, 20));
        AppState& state = *harness.state;
        CalendarEvent single
            = record(u"Single"_s, rome(2025, 3, 5, 9), rome(2025, 3, 5, 10), false);
        state.requestDeleteEvent(single);
        QCOMPARE(state.pendingDeleteEvent()->id, single.id);
        QVERIFY(state.isShowingDeleteConfirmation());
        QVERIFY(!state.isShowingSpanPicker());

        // Lowered by hand, so that the check at the end can show that the second request did not
        // raise it again.
        state.setIsShowingDeleteConfirmation(false);
        CalendarEvent repeating
            = record(u"Weekly"_s, rome(2025, 3, 5, 9), rome(2025, 3, 5, 10), false);
        auto weekly = std::make_shared<EKEvent>();
        weekly->setRecurrenceRules(
            QList<EKRecurrenceRule> { EKRecurrenceRule(EKRecurrenceFrequency::Weekly) });
        // The repetition is known only through ekEvent. It is what sends this request to the span
        // picker instead of the plain confirmation.
        repeating.ekEvent = weekly;
        state.requestDeleteEvent(repeating);
        QCOMPARE(state.pendingDeleteEvent()->id, repeating.id);
        QVERIFY(state.isShowingSpanPicker());
        QVERIFY(!state.isShowingDeleteConfirmation());
    }

    void openInCalendarApp()
    {
        // The runner is not passed to the harness, yet the scripts arrive in its list, so it has
        // to exist before the action runs.
        RecordingScriptRunner runner;
        AppStateHarness harness(rome(2025, 6, 1));
        // Taken before the call, so the measured span contains the whole delay of the second
        // script.
        const QDateTime called = QDateTime::currentDateTimeUtc();
        harness.state->openInCalendarApp(
            record(u"Review"_s, rome(2025, 3, 5, 23, 30), rome(2025, 3, 6, 0, 30), false));
        // No event loop has run yet: the activating script is run within the call itself, and only
        // the second one waits for a timer.
        QCOMPARE(runner.scripts, QList<QString> { u"tell application \"Calendar\" to activate"_s });
        QVERIFY(TaskRunner::waitUntil([&] { return runner.scripts.size() == 2; }, 5000));
        const QStringList lines = runner.scripts.at(1).split(u'\n');
        QCOMPARE(lines.size(), 9);
        // The event runs from 23:30 on 5 March to 00:30 on 6 March. The script must name the day
        // of its start, 5, and not that of its end.
        QCOMPARE(lines.mid(1, 3),
            QStringList(
                { u"set day of d to 5"_s, u"set month of d to 3"_s, u"set year of d to 2025"_s }));
        QCOMPARE(runner.scripts.at(1), ScriptRunner::dayScript(5, 3, 2025));
        // A single-shot timer of one second: never earlier.
        QVERIFY(called.msecsTo(runner.ranAt.at(1)) >= 990);
    }

    // The text is the title, then "All Day" or the two times, then the location if there is one,
    // each on its own line.
    void copyEventDetails_data()
    {
        QTest::addColumn<CalendarEvent>("event");
        QTest::addColumn<QString>("text");
        QTest::newRow("all-day without location") << record(u"Holiday"_s, rome(2025, 3, 5),
            rome(2025, 3, 6), true) << u"Holiday\nAll Day"_s;
        // The location is set here but empty. It has to be treated like a missing one, without a
        // blank third line.
        QTest::newRow("timed, empty location") << record(
            u"Standup"_s, rome(2025, 3, 5, 9, 5), rome(2025, 3, 5, 10, 30), false, QString())
                                               << u"Standup\n09:05 - 10:30"_s;
        // The event ends on the next day, but only the times are written, so the end reads earlier
        // than the start.
        QTest::newRow("timed with location")
            << record(u"Standup"_s, rome(2025, 3, 5, 22), rome(2025, 3, 6, 1), false, u"Room 4"_s)
            << u"Standup\n22:00 - 01:00\nRoom 4"_s;
    }

    void copyEventDetails()
    {
        QFETCH(CalendarEvent, event);
        QFETCH(QString, text);
        RecordingPasteboard pasteboard;
        AppStateHarness harness(rome(2025, 6, 1));
        harness.state->copyEventDetails(event);
        // Comparing the whole list also checks the order, clear before set, and that nothing else
        // was done.
        QCOMPARE(pasteboard.operations, QStringList({ u"clear"_s, u"set:"_s + text }));
    }

    void copyReminderDetails_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QString>("text");
        QTest::newRow("no due date")
            << QLocale(QLocale::English, QLocale::UnitedStates) << QDateTime() << u"Buy milk"_s;
        // The character before AM is a narrow no-break space, U+202F, so an ordinary space in the
        // expected text would not match.
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << rome(2025, 3, 5, 9, 5) << u"Buy milk\nMar 5, 9:05\u202fAM"_s;
        QTest::newRow("it_IT") << QLocale(QLocale::Italian, QLocale::Italy)
                               << rome(2025, 3, 5, 21, 5) << u"Buy milk\n5 mar, 21:05"_s;
    }

    void copyReminderDetails()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, due);
        QFETCH(QString, text);
        // Has to be in place before the text is formatted, because copyReminderDetails is given no
        // locale of its own.
        LocaleGuard guard(locale);
        RecordingPasteboard pasteboard;
        AppStateHarness harness(rome(2025, 6, 1));
        // The table marks a missing due date by an invalid QDateTime, which becomes nullopt here.
        harness.state->copyReminderDetails(
            u"Buy milk"_s, due.isValid() ? std::optional(due) : std::nullopt);
        QCOMPARE(pasteboard.operations, QStringList({ u"clear"_s, u"set:"_s + text }));
    }
};

MIRELO_TEST_MAIN(AppStateActionsTest)
#include "tst_AppStateActions.moc"
