/*
 * Drives the calendar popover with synthetic clicks, keys and wheel events, and checks the outcome
 * in AppState, in the widgets and in the event store. PopoverFixture first writes a small calendar
 * folder; shownPopover() then shows the view and waits for its first load, after which events and
 * cells can be read. Loads and deletes finish later than the click that starts them, so tests poll
 * for their effect, and the fixture waits for running tasks before the state is destroyed. A few
 * grid tests do without the popover and feed a CalendarGridView through the view model of a bare
 * AppState.
 */
#include "AppStateHarness.h"
#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "Extensions/Localized.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Services/EventStoreService.h"
#include "ViewModels/CalendarViewModel.h"
#include "ViewModels/EventsViewModel.h"
#include "ViewModels/SearchViewModel.h"
#include "Views/Calendar/CalendarDayCell.h"
#include "Views/Calendar/CalendarGridView.h"
#include "Views/Calendar/MonthNavigationBar.h"
#include "Views/Components/AlertOverlay.h"
#include "Views/Components/Animation.h"
#include "Views/Components/PlainButton.h"
#include "Views/EventEditor/EventEditorPanel.h"
#include "Views/EventEditor/RecurrenceSpanPicker.h"
#include "Views/Main/BottomToolbar.h"
#include "Views/Main/MainPopoverView.h"
#include "Views/Search/SearchView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A store with a few events in March 2025: two on the 12th, a weekly series on Mondays, and a
// title with quotes and a percent sign.
struct PopoverFixture
{
    // Today is Wednesday, 12 March 2025, for the tests built on this fixture. The files are
    // written once the harness has a store root and before a popover is shown, so the first load
    // finds them.
    PopoverFixture()
        : harness(rome(2025, 3, 12, 9, 41))
    {
        const QString root = harness.storeRoot();
        QDir().mkpath(root + u"/Acc/cal"_s);
        // The calendar is a plain folder: its name and colour are small files beside the .ics
        // files.
        StoreFixture::write(root + u"/Acc/cal/displayname"_s, "Work");
        StoreFixture::write(root + u"/Acc/cal/color"_s, "#3478F6");
        collection = root + u"/Acc/cal"_s;
        StoreFixture::writeItem(collection, u"review.ics"_s,
            StoreFixture::event(
                "review", "Design review", rome(2025, 3, 12, 10, 30), rome(2025, 3, 12, 11, 30)));
        StoreFixture::writeItem(collection, u"dinner.ics"_s,
            StoreFixture::event("dinner", "Dinner at \"Da Mario\" 100%s %1", rome(2025, 3, 15, 20),
                rome(2025, 3, 15, 22)));
        // Six Mondays: 3, 10, 17, 24 and 31 March and 7 April. The span tests count on 10 March
        // being the second of them.
        StoreFixture::writeItem(collection, u"weekly.ics"_s,
            StoreFixture::event("weekly", "Weekly planning", rome(2025, 3, 3, 9),
                rome(2025, 3, 3, 10), { "RRULE:FREQ=WEEKLY;COUNT=6" }));
    }

    // The refreshes and deletes that a test started end before the state goes away.
    ~PopoverFixture()
    {
        // The destructor body runs before the members go, so the harness is still alive while the
        // tasks end. Going on after a timeout would leave tasks working on a destroyed state,
        // hence the abort.
        if (!TaskRunner::waitUntil([] { return DetachedTask::running() == 0; }, 10000))
            qFatal("tasks of the popover still run");
    }

    AppState& state() { return *harness.state; }

    // Returns only after the first load, so callers can read events and cells at once. The caller
    // owns the popover and must let it go before the fixture, whose state it uses; declaring it
    // after the fixture does that. A window that stays inactive only gives a warning, while a load
    // of more than 10 seconds aborts the run.
    std::unique_ptr<MainPopoverView> shownPopover()
    {
        auto popover = std::make_unique<MainPopoverView>(state());
        popover->show();
        if (!QTest::qWaitForWindowActive(popover.get()))
            qWarning("the popover did not become active");
        if (!TaskRunner::waitUntil([&] { return !popover->isLoading(); }, 10000))
            qFatal("the first load did not end");
        return popover;
    }

    // Searches what the view model holds, not the store, and stops at the first title with this
    // start; for a series that is a single occurrence. The result is empty when nothing matches,
    // so a caller that dereferences it must name an event that is loaded.
    std::optional<CalendarEvent> loaded(const QString& titleStart)
    {
        for (const DayEvents& day : state().eventsVM().dayEvents())
            for (const CalendarEvent& event : day.events)
                if (event.title.startsWith(titleStart))
                    return event;
        return std::nullopt;
    }

    // Asks the store itself, so a test can tell a real delete from an event that merely left the
    // list. A series counts once per occurrence, and the range from 1 January to 1 June takes in
    // all six weekly ones. A missing title counts as empty and does not match.
    int occurrencesInStore(const QString& titleStart)
    {
        const auto events = TaskRunner::run(
            state().eventStore().fetchEvents(rome(2025, 1, 1), rome(2025, 6, 1), std::nullopt));
        return int(std::count_if(events.cbegin(), events.cend(), [&](const EKEventConstPtr& event) {
            return event->title().value_or(QString()).startsWith(titleStart);
        }));
    }

    AppStateHarness harness;
    // Path of the calendar folder, kept so that tests can add events of their own.
    QString collection;
};

// Looks through the 42 cells, six weeks of seven days, including days of the neighbouring months.
// The result is -1 for a day the grid does not show, and callers use it as an index unchecked, so
// the day must be in view.
int cellIndexOf(const CalendarGridView& grid, QDate day)
{
    for (int i = 0; i < 42; ++i)
        if (grid.cell(i) && grid.cell(i)->item().date.date() == day)
            return i;
    return -1;
}

} // namespace

// Tests build their own fixture or harness, so little is shared beyond what initTestCase() sets
// and the one EventEditorPanel, which the toolbar tests watch with fresh spies.
class MainPopoverViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // English is needed because titles, dates and menu texts are compared as literals.
        // Animations are off so that a check right after a click does not meet a half-finished
        // transition.
        QVERIFY(Localized::installLanguage(u"en"_s));
        Animation::setEnabled(false);
        EventEditorPanel::shared().setPresenter({});
    }

    // --- start-up tasks and month changes -----------------------------------------------------

    void eachShowingLoadsAndTheWatchStartsOnce()
    {
        PopoverFixture fixture;
        // Attached before the popover is shown, so that the first load is counted too.
        QSignalSpy refreshes(&fixture.state().calendarVM(), &CalendarViewModel::dayItemsChanged);
        auto popover = fixture.shownPopover();
        QCOMPARE(refreshes.size(), 1);
        QVERIFY(fixture.state().isWatchingStoreChanges());

        popover->hide();
        popover->show();
        QVERIFY(TaskRunner::waitUntil([&] { return !popover->isLoading(); }, 10000));
        QCOMPARE(refreshes.size(), 2);

        // One watch: a store change brings exactly one more refresh.
        StoreFixture::writeItem(fixture.collection, u"later.ics"_s,
            StoreFixture::event("later", "Later", rome(2025, 3, 20, 9), rome(2025, 3, 20, 10)));
        // Two showings and one written file make 3.
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.size(), 3, 5000);
        QVERIFY(fixture.loaded(u"Later"_s));
        // A second watch would bring its own refresh of the same change.
        QVERIFY(!TaskRunner::waitUntil([&] { return refreshes.size() > 3; }, 300));
    }

    void threeQuickNextMonthClicksRunThreeRefreshes()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        // Attached after the first load, so only the refreshes of the clicks count.
        QSignalSpy refreshes(&fixture.state().calendarVM(), &CalendarViewModel::dayItemsChanged);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(popover->monthBar()->nextButton(), Qt::LeftButton);
        // The month and its title move with each click, March to June, without waiting for a load;
        // only the refreshes come later and need polling.
        QCOMPARE(fixture.state().monthDate().date().month(), 6);
        QCOMPARE(popover->monthBar()->monthTitle(), u"June 2025"_s);
        // Quick clicks are not merged: each one brings its own refresh.
        QTRY_COMPARE_WITH_TIMEOUT(refreshes.size(), 3, 5000);
        QCOMPARE(
            popover->grid()->cell(cellIndexOf(*popover->grid(), QDate(2025, 6, 1)))->item().number,
            u"1"_s);
    }

    // Each row starts in March with the 20th selected. Stepping a month leaves the selection
    // alone, "t" returns it to today, the 12th, and Ctrl+T must change neither.
    void keysOfTheWindow_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<int>("expectedMonth");
        QTest::addColumn<QDate>("expectedSelection");
        QTest::newRow("Ctrl+Left")
            << QKeyCombination(Qt::ControlModifier, Qt::Key_Left) << 2 << QDate(2025, 3, 20);
        QTest::newRow("Ctrl+Right")
            << QKeyCombination(Qt::ControlModifier, Qt::Key_Right) << 4 << QDate(2025, 3, 20);
        QTest::newRow("t") << QKeyCombination(Qt::NoModifier, Qt::Key_T) << 3 << QDate(2025, 3, 12);
        QTest::newRow("Ctrl+T does nothing")
            << QKeyCombination(Qt::ControlModifier, Qt::Key_T) << 3 << QDate(2025, 3, 20);
    }

    void keysOfTheWindow()
    {
        QFETCH(QKeyCombination, key);
        QFETCH(int, expectedMonth);
        QFETCH(QDate, expectedSelection);
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        // Moves the selection off today first; otherwise the "t" row would pass even if the key
        // did nothing.
        popover->grid()->tapDay(cellIndexOf(*popover->grid(), QDate(2025, 3, 20)));
        QTest::keyClick(popover.get(), key.key(), key.keyboardModifiers());
        QCOMPARE(fixture.state().monthDate().date().month(), expectedMonth);
        QCOMPARE(fixture.state().selectedDate().date(), expectedSelection);
    }

    void todayStoresANewMonthEvenInTheShownMonth()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        QSignalSpy months(&fixture.state(), &AppState::monthDateChanged);
        // Moves the clock on, so that now differs from the stored month date although day and
        // month stay the same. The selection is compared with its time of day, not just its date.
        fixture.harness.clock.advance(60);
        QTest::mouseClick(popover->monthBar()->todayButton(), Qt::LeftButton);
        QCOMPARE(months.size(), 1);
        QCOMPARE(fixture.state().selectedDate(), fixture.harness.clock.now());
    }

    // --- the grid -----------------------------------------------------------------------------

    void dayTapSelectsWithoutLoading()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        CalendarGridView* grid = popover->grid();
        // Counts reloads of the events; it must still be empty after both taps.
        QSignalSpy fetches(&fixture.state().eventsVM(), &EventsViewModel::dayEventsChanged);

        // The dinner falls on the 15th, so this cell has a colour to show as well as a selection.
        const int fifteenth = cellIndexOf(*grid, QDate(2025, 3, 15));
        QTest::mouseClick(grid->cell(fifteenth), Qt::LeftButton);
        QCOMPARE(fixture.state().selectedDate().date(), QDate(2025, 3, 15));
        QVERIFY(grid->cell(fifteenth)->item().isSelected);
        QVERIFY(!grid->cell(fifteenth)->item().eventColors.isEmpty());

        // A day of the month before: selected for the agenda, but no cell shows it.
        QCOMPARE(grid->cell(0)->item().isCurrentMonth, false);
        QTest::mouseClick(grid->cell(0), Qt::LeftButton);
        // 1 March 2025 is a Saturday, so with weeks starting on Sunday the first row begins on 23
        // February.
        QCOMPARE(fixture.state().selectedDate().date(), QDate(2025, 2, 23));
        QCOMPARE(fixture.state().monthDate().date().month(), 3);
        for (int i = 0; i < 42; ++i)
            QVERIFY(!grid->cell(i)->item().isSelected);
        QCOMPARE(fetches.size(), 0);
    }

    // The limit is strict: 50 points do nothing, 51 change the month. Rightward travel goes back
    // to February, leftward goes on to April. (40, 80) stays short of the limit and is mostly
    // vertical, while (-60, 40) counts because its horizontal part is past 50 and the larger of
    // the two.
    void swipeNeedsMoreThanFiftyPoints_data()
    {
        QTest::addColumn<QPoint>("travel");
        QTest::addColumn<int>("expectedMonth");
        QTest::newRow("50 right") << QPoint(50, 0) << 3;
        QTest::newRow("51 right") << QPoint(51, 0) << 2;
        QTest::newRow("50 left") << QPoint(-50, 0) << 3;
        QTest::newRow("51 left") << QPoint(-51, 0) << 4;
        QTest::newRow("mostly vertical") << QPoint(40, 80) << 3;
        QTest::newRow("diagonal") << QPoint(-60, 40) << 4;
    }

    void swipeNeedsMoreThanFiftyPoints()
    {
        QFETCH(QPoint, travel);
        QFETCH(int, expectedMonth);
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        // Cell 16 is 11 March, 16 days after 23 February. Today, the 12th, is selected, so a stray
        // click on this cell would show as a changed selection.
        CalendarDayCell* cell = popover->grid()->cell(16);
        const QDateTime selected = fixture.state().selectedDate();
        const QPoint start = cell->rect().center();
        QTest::mousePress(cell, Qt::LeftButton, {}, start);
        // The travel arrives in two moves. For 51 points neither step alone passes the limit, so
        // the distance has to be taken from the press.
        QTest::mouseMove(cell, start + travel / 2);
        QTest::mouseMove(cell, start + travel);
        QTest::mouseRelease(cell, Qt::LeftButton, {}, start + travel);
        QCOMPARE(fixture.state().monthDate().date().month(), expectedMonth);
        // A drag is never a click on the cell it started on.
        if (travel.manhattanLength() >= 50)
            QCOMPARE(fixture.state().selectedDate(), selected);
    }

    // Deltas add up within one gesture: 20 + 20 + 10 = 50 is not enough, 20 + 20 + 11 = 51 is. In
    // the last row the first -60 already moves on to April, and the other two must not move it
    // further, or the month would end up as June.
    void horizontalWheelSwipes_data()
    {
        QTest::addColumn<QList<int>>("pixels");
        QTest::addColumn<int>("expectedMonth");
        QTest::newRow("50 to the right") << QList<int> { 20, 20, 10 } << 3;
        QTest::newRow("51 to the right") << QList<int> { 20, 20, 11 } << 2;
        QTest::newRow("51 to the left") << QList<int> { -30, -21 } << 4;
        QTest::newRow("one month per swipe") << QList<int> { -60, -60, -60 } << 4;
    }

    void horizontalWheelSwipes()
    {
        QFETCH(QList<int>, pixels);
        QFETCH(int, expectedMonth);
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        CalendarGridView* grid = popover->grid();
        const QPointF at = grid->rect().center();
        // The angle delta is eight times the pixel delta, so code that read the angle instead
        // would pass the limit far too early. sendEvent() delivers at once, which is why the month
        // can be compared without waiting.
        const auto send = [&](int dx, Qt::ScrollPhase phase) {
            QWheelEvent wheel(at, grid->mapToGlobal(at), QPoint(dx, 0), QPoint(dx * 8, 0),
                Qt::NoButton, Qt::NoModifier, phase, false);
            QApplication::sendEvent(grid, &wheel);
        };
        // Begin and end phases enclose the updates and make them one swipe.
        send(0, Qt::ScrollBegin);
        for (const int dx : pixels)
            send(dx, Qt::ScrollUpdate);
        send(0, Qt::ScrollEnd);
        QCOMPARE(fixture.state().monthDate().date().month(), expectedMonth);
    }

    // With week numbers on, the header has eight texts instead of seven; the leading W heads the
    // week column and is not Wednesday.
    void weekNumbersAndWeekdays_data()
    {
        QTest::addColumn<bool>("showWeekNumbers");
        QTest::addColumn<bool>("mondayFirst");
        QTest::addColumn<QStringList>("header");
        QTest::newRow("Sunday first")
            << false << false
            << QStringList { u"S"_s, u"M"_s, u"T"_s, u"W"_s, u"T"_s, u"F"_s, u"S"_s };
        QTest::newRow("Monday first, week numbers")
            << true << true
            << QStringList { u"W"_s, u"M"_s, u"T"_s, u"W"_s, u"T"_s, u"F"_s, u"S"_s, u"S"_s };
    }

    void weekNumbersAndWeekdays()
    {
        QFETCH(bool, showWeekNumbers);
        QFETCH(bool, mondayFirst);
        QFETCH(QStringList, header);
        PopoverFixture fixture;
        // Both settings are stored before the popover is built, so its first load already uses
        // them.
        fixture.harness.defaults.setBool(SettingsKeys::showWeekNumbers, showWeekNumbers);
        fixture.harness.defaults.setBool(SettingsKeys::weekStartsOnMonday, mondayFirst);
        auto popover = fixture.shownPopover();
        QCOMPARE(popover->grid()->headerTexts(), header);
        QCOMPARE(popover->grid()->isShowingWeekNumbers(), showWeekNumbers);
        // One text for each of the six rows, and a filled first one, even when the column is
        // hidden.
        QCOMPARE(popover->grid()->weekNumberTexts().size(), 6);
        QVERIFY(!popover->grid()->weekNumberTexts().first().isEmpty());
    }

    void fallbackWeekdaysMoveSundayToTheEnd()
    {
        // An empty list of symbols brings in the fallback, which starts on Sunday: S M T W T F S
        // turns into M T W T F S S.
        QCOMPARE(CalendarGridView::weekdaySymbols({}, true),
            (QStringList { u"M"_s, u"T"_s, u"W"_s, u"T"_s, u"F"_s, u"S"_s, u"S"_s }));
    }

    void progressBeforeTheFirstMonth()
    {
        // No popover is there to load a month, so the grid has nothing but its progress display
        // and the seven weekday headers.
        AppStateHarness harness(rome(2025, 3, 12, 9, 41));
        CalendarGridView grid(*harness.state);
        QVERIFY(grid.isShowingProgress());
        QCOMPARE(grid.headerTexts().size(), 7);
    }

    void moreThanThreeColoursShowThreeDots()
    {
        AppStateHarness harness(rome(2025, 3, 12, 9, 41));
        CalendarGridView grid(*harness.state);
        // One colour more than there are dots. The item keeps all four, and the cell must stay as
        // high as its neighbour on the 13th, which has no events.
        const QList<QColor> colours { Qt::red, Qt::green, Qt::blue, Qt::yellow };
        // Fills the month straight through the view model, without the store. The colours are
        // keyed by year, month and day without leading zeros.
        harness.state->calendarVM().generateMonth(
            rome(2025, 3, 1), rome(2025, 3, 12), { { u"2025-3-12"_s, colours } }, false);
        const int index = cellIndexOf(grid, QDate(2025, 3, 12));
        QCOMPARE(grid.cell(index)->item().eventColors, colours);
        QCOMPARE(grid.cell(index)->height(), grid.cell(index + 1)->height());
        // grab() renders the cell, so the painting code runs with more colours than dots.
        const QImage picture = grid.cell(index)->grab().toImage();
        QVERIFY(!picture.isNull());
    }

    void cellsSayHowManyCalendarsHaveEvents()
    {
        AppStateHarness harness(rome(2025, 3, 12, 9, 41));
        CalendarGridView grid(*harness.state);
        // The 12th has one colour, the 13th two and the 14th none, which covers the three
        // wordings: "one calendar" in words, a number from two on, and an empty description.
        harness.state->calendarVM().generateMonth(rome(2025, 3, 1), rome(2025, 3, 12),
            { { u"2025-3-12"_s, { Qt::red } }, { u"2025-3-13"_s, { Qt::red, Qt::blue } } }, false);
        const int index = cellIndexOf(grid, QDate(2025, 3, 12));
        QCOMPARE(grid.cell(index)->accessibleName(), u"Wednesday, March 12, 2025, Today"_s);
        QCOMPARE(grid.cell(index)->accessibleDescription(), u"Events in one calendar"_s);
        QCOMPARE(grid.cell(index + 1)->accessibleDescription(), u"Events in 2 calendars"_s);
        QCOMPARE(grid.cell(index + 2)->accessibleDescription(), QString());
    }

    // --- the toolbar --------------------------------------------------------------------------

    void toolbarActions()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        BottomToolbar* toolbar = popover->toolbar();
        QSignalSpy opened(&EventEditorPanel::shared(), &EventEditorPanel::opened);
        QSignalSpy settings(popover.get(), &MainPopoverView::settingsRequested);
        QSignalSpy quit(popover.get(), &MainPopoverView::quitRequested);

        // Leaves an event behind as if it were being edited. New Event must clear it and hand the
        // panel a null event, or the editor would open on the old one.
        fixture.state().setEditingEvent(std::make_shared<EKEvent>());
        QTest::mouseClick(toolbar->newEventButton(), Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QVERIFY(!fixture.state().editingEvent());
        QVERIFY(!opened.constFirst().at(1).value<EKEventPtr>());

        QTest::mouseClick(toolbar->searchButton(), Qt::LeftButton);
        QVERIFY(fixture.state().isShowingSearch());
        QVERIFY(popover->searchSheet()->isPresented());
        // The sheet follows the state both ways: the button raised the flag and the sheet came up,
        // and lowering the flag here takes it down.
        fixture.state().setIsShowingSearch(false);
        QVERIFY(!popover->searchSheet()->isPresented());

        QTest::mouseClick(toolbar->settingsButton(), Qt::LeftButton);
        QCOMPARE(settings.size(), 1);
        QTest::mouseClick(toolbar->quitButton(), Qt::LeftButton);
        QCOMPARE(quit.size(), 1);
    }

    void toolbarKeys()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        QSignalSpy opened(&EventEditorPanel::shared(), &EventEditorPanel::opened);
        QSignalSpy quit(popover.get(), &MainPopoverView::quitRequested);
        QTest::keyClick(popover.get(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(opened.size(), 1);
        QTest::keyClick(popover.get(), Qt::Key_F, Qt::ControlModifier);
        // The sheet now has the focus, so the next keys go to the focus widget, the way real
        // typing would.
        QVERIFY(fixture.state().isShowingSearch());
        // Under the sheet the popover's keys rest, but Quit still ends the application.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(opened.size(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quit.size(), 1);
    }

    void iconButtonsSayWhatTheyDo()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        const QList<PlainButton*> buttons = popover->findChildren<PlainButton*>();
        // Without a minimum, an empty list would let the loop pass without checking a button.
        QVERIFY(buttons.size() >= 6);
        for (const PlainButton* button : buttons) {
            if (button->symbolName().isEmpty())
                continue;
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
            // Pointer and screen reader get the same words, the shortcut included.
            QCOMPARE(button->toolTip(), button->accessibleName());
        }
        QCOMPARE(popover->toolbar()->newEventButton()->toolTip(), u"New Event (Ctrl+N)"_s);
    }

    void escapeClosesTheSheetFirstThenThePopover()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        QSignalSpy close(popover.get(), &MainPopoverView::closeRequested);
        fixture.state().setIsShowingSearch(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!fixture.state().isShowingSearch());
        // One Escape closes one layer: the key that closed the sheet must not reach the popover as
        // well.
        QCOMPARE(close.size(), 0);
        QTest::keyClick(popover.get(), Qt::Key_Escape);
        QCOMPARE(close.size(), 1);
    }

    // --- the delete flows ---------------------------------------------------------------------

    void cancelKeepsTheEvent()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        // requestDeleteEvent() picks the dialogue by the event: a single one gets this alert, one
        // of a series gets the span sheet.
        fixture.state().requestDeleteEvent(*fixture.loaded(u"Design review"_s));
        AlertOverlay* alert = popover->deleteAlert();
        QVERIFY(alert && alert->isPresented());
        QCOMPARE(alert->title(), u"Delete Event?"_s);
        // The focus starts on Cancel: Return alone never deletes.
        QCOMPARE(QApplication::focusWidget(), alert->button(ButtonRole::Cancel));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!alert->isPresented());
        QVERIFY(!fixture.state().isShowingDeleteConfirmation());
        // Cancel drops the pending event together with the flag, so nothing is left for a later
        // confirmation to delete.
        QVERIFY(!fixture.state().pendingDeleteEvent());
        QCOMPARE(fixture.occurrencesInStore(u"Design review"_s), 1);
    }

    void deleteRemovesTheEventAndKeepsItsTitleAsWritten()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        fixture.state().requestDeleteEvent(*fixture.loaded(u"Dinner"_s));
        AlertOverlay* alert = popover->deleteAlert();
        // The title must come through character by character. Used as a format string, it would
        // lose its %s or have %1 filled in.
        QCOMPARE(alert->message(),
            u"Are you sure you want to delete “Dinner at \"Da Mario\" 100%s %1”?"_s);
        QTest::mouseClick(alert->button(ButtonRole::Destructive), Qt::LeftButton);
        // The dialogue closes with the click while the delete is still running, so the list and
        // the pending event are polled below. Once the list has let go of the event, the store
        // must have done so too.
        QVERIFY(!fixture.state().isShowingDeleteConfirmation());
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.loaded(u"Dinner"_s), 5000);
        QCOMPARE(fixture.occurrencesInStore(u"Dinner"_s), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!fixture.state().pendingDeleteEvent(), 5000);
    }

    void confirmationShowsATitleAsOneBoundedLine()
    {
        // An invitation's title with a line break, a stray override and right-to-left words.
        PopoverFixture fixture;
        // Written before the popover is shown, so the first load brings it in. The title holds a
        // line break in its iCalendar escape, and the 400 letters at its end force it to be cut.
        StoreFixture::writeItem(fixture.collection, u"odd.ics"_s,
            StoreFixture::event("odd",
                "Odd\\nline \xE2\x80\xAE\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D " + QByteArray(400, 'x'),
                rome(2025, 3, 13, 9), rome(2025, 3, 13, 10)));
        auto popover = fixture.shownPopover();
        fixture.state().requestDeleteEvent(*fixture.loaded(u"Odd"_s));
        const QString message = *popover->deleteAlert()->message();
        // The line break has become a space and the override is gone, but the Hebrew word stays.
        // U+2068 and U+2069 isolate the title, so its right-to-left part cannot reorder the
        // sentence around it. The dinner title in the test above gets no such marks.
        QVERIFY2(message.startsWith(u"Are you sure you want to delete “\u2068Odd line שלום x"_s),
            qPrintable(message));
        // The cut falls inside the isolate: the ellipsis comes before the closing mark, which
        // would be lost if the finished text were simply shortened.
        QVERIFY2(message.endsWith(u"x…\u2069”?"_s), qPrintable(message));
        QVERIFY(!message.contains(QChar(0x202E)));
        QVERIFY(message.size() < 260);
    }

    // Deleting one occurrence leaves 6 - 1 = 5. Deleting from 10 March on removes five and leaves
    // only 3 March.
    void spanSheetDeletesWithTheChosenSpan_data()
    {
        QTest::addColumn<bool>("futureEvents");
        QTest::addColumn<int>("remaining");
        // The sheet's event is the one on 10 March, the second of six.
        QTest::newRow("only this event") << false << 5;
        QTest::newRow("all future events") << true << 1;
    }

    void spanSheetDeletesWithTheChosenSpan()
    {
        QFETCH(bool, futureEvents);
        QFETCH(int, remaining);
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        std::optional<CalendarEvent> occurrence;
        // loaded() goes by title alone and stops at the first match, so the occurrence of 10 March
        // is picked out here by its date.
        for (const DayEvents& day : fixture.state().eventsVM().dayEvents())
            for (const CalendarEvent& event : day.events)
                if (event.title == u"Weekly planning"
                    && event.startDate.date() == QDate(2025, 3, 10))
                    occurrence = event;
        QVERIFY(occurrence);
        fixture.state().requestDeleteEvent(*occurrence);
        QVERIFY(popover->spanSheet()->isPresented());
        // Only one of the two dialogues may be up. The alert can be null here, hence the check
        // before it is asked.
        QVERIFY(!popover->deleteAlert() || !popover->deleteAlert()->isPresented());
        auto* picker = popover->spanSheet()->findChild<RecurrenceSpanPicker*>();
        QVERIFY(picker);
        // The casts give both arms of the conditional the one type that mouseClick() takes.
        QTest::mouseClick(futureEvents ? static_cast<QWidget*>(picker->futureEventsButton())
                                       : static_cast<QWidget*>(picker->thisEventButton()),
            Qt::LeftButton);
        QVERIFY(!fixture.state().isShowingSpanPicker());
        QVERIFY(!popover->spanSheet()->isPresented());
        QTRY_COMPARE_WITH_TIMEOUT(
            fixture.occurrencesInStore(u"Weekly planning"_s), remaining, 5000);
    }

    void spanSheetClosedByEscapeKeepsTheEventPending()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        fixture.state().requestDeleteEvent(*fixture.loaded(u"Weekly planning"_s));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!fixture.state().isShowingSpanPicker());
        // Unlike Cancel in the alert, Escape only lowers the flag here: the event stays pending,
        // and all six occurrences are still in the store.
        QVERIFY(fixture.state().pendingDeleteEvent());
        QCOMPARE(fixture.occurrencesInStore(u"Weekly planning"_s), 6);
    }

    void deleteFromASearchRowGoesThroughTheRootsAlert()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        // The query is in the view model before the sheet opens, so Return alone runs it.
        fixture.state().searchVM().setSearchText(u"review"_s);
        fixture.state().setIsShowingSearch(true);
        SearchView* search = popover->searchView();
        QTest::keyClick(search->queryField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(search->resultList()->model()->rowCount(), 1, 5000);

        QListView* list = search->resultList();
        const QRect row = list->visualRect(list->model()->index(0, 0));
        // visualRect() is in viewport coordinates, so the event goes to the viewport and not to
        // the list itself.
        QContextMenuEvent menuEvent(
            QContextMenuEvent::Mouse, row.center(), list->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(list->viewport(), &menuEvent);
        QMenu* menu = nullptr;
        // The menu can only be found as the active popup, so the assignment sits inside the macro
        // and is repeated until a popup is there.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QAction* deleteAction = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == u"Delete Event")
                deleteAction = action;
        QVERIFY(deleteAction);
        // trigger() runs the action without a click, which leaves the menu open. It has to be
        // closed here, or it would still be the active popup when the alert is clicked.
        deleteAction->trigger();
        menu->close();

        // The alert belongs to the popover under the sheet, and comes up above the sheet.
        AlertOverlay* alert = popover->deleteAlert();
        QVERIFY(alert && alert->isPresented());
        QCOMPARE(alert->parentWidget(), popover.get());
        QVERIFY(popover->searchSheet()->isPresented());
        // The last overlay in the list is the topmost, so the alert can be reached although the
        // sheet is still presented.
        QCOMPARE(Overlay::presentedOverlays(popover.get()).last(), alert);
        QTest::mouseClick(alert->button(ButtonRole::Destructive), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.occurrencesInStore(u"Design review"_s), 0, 5000);
        // The results are a snapshot: the deleted event keeps its row until the next search.
        QCOMPARE(list->model()->rowCount(), 1);
    }

    void errorAlertShowsTheMessageUntilOK()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        // The markup and the %1 must reach the alert as plain characters, neither interpreted nor
        // filled in.
        const QString text = u"Failed to delete event: <b>%1</b> is read-only"_s;
        fixture.state().setErrorMessage(text);
        AlertOverlay* alert = popover->errorAlert();
        QVERIFY(alert->isPresented());
        QCOMPARE(alert->title(), u"Error"_s);
        QCOMPARE(alert->message(), text);
        QTest::mouseClick(alert->button(ButtonRole::Default), Qt::LeftButton);
        // OK clears the message in the state as well as closing the alert. The same alert object
        // then shows the next message.
        QVERIFY(!fixture.state().errorMessage());
        QVERIFY(!alert->isPresented());
        // A reason that names a calendar whose name holds a line break and an override.
        fixture.state().setErrorMessage(
            u"Failed to delete event: The calendar “Team\nA\u202E” cannot be changed."_s);
        // The line break turns into a space and the override is dropped, as in the title of the
        // delete confirmation.
        QCOMPARE(alert->message(),
            u"Failed to delete event: The calendar “Team A” cannot be changed."_s);
        QTest::mouseClick(alert->button(ButtonRole::Default), Qt::LeftButton);
        QVERIFY(!fixture.state().errorMessage());
        QVERIFY(!alert->isPresented());
        // Escape closes it too, and clears the message.
        fixture.state().setErrorMessage(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!fixture.state().errorMessage());
    }

    // --- the search sheet ---------------------------------------------------------------------

    void searchSheetStates()
    {
        PopoverFixture fixture;
        auto popover = fixture.shownPopover();
        fixture.state().setIsShowingSearch(true);
        SearchView* search = popover->searchView();
        // The focus is in the field as soon as the sheet opens, so typing needs no click.
        QCOMPARE(QApplication::focusWidget(), search->queryField());
        // Without a query the empty list is shown; "No results" is kept for when there is text.
        QCOMPARE(search->resultState(), SearchView::ResultState::List);
        QVERIFY(!search->clearButton()->isVisible());

        // Typing shows "No results" at once; nothing is searched before Return.
        QTest::keyClicks(search->queryField(), u"review"_s);
        // Each key reaches the view model at once, although the search itself waits for Return.
        QCOMPARE(fixture.state().searchVM().searchText(), u"review"_s);
        QCOMPARE(search->resultState(), SearchView::ResultState::NoResults);
        QVERIFY(search->clearButton()->isVisible());
        QTest::keyClick(search->queryField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(search->resultState(), SearchView::ResultState::List, 5000);
        QCOMPARE(search->resultList()->model()->rowCount(), 1);

        // Editing keeps the results until the next Return.
        QTest::keyClicks(search->queryField(), u"zzz"_s);
        QCOMPARE(search->resultList()->model()->rowCount(), 1);

        // Escape closes; opening again shows the last query and its results.
        QTest::keyClick(search->queryField(), Qt::Key_Escape);
        QVERIFY(!fixture.state().isShowingSearch());
        fixture.state().setIsShowingSearch(true);
        // "review" and the later "zzz" are both there, because closing the sheet does not reset
        // the query. The results still belong to "review", the last query that Return ran.
        QCOMPARE(popover->searchView()->queryField()->text(), u"reviewzzz"_s);
        QCOMPARE(search->resultList()->model()->rowCount(), 1);

        // Clear empties the field and the list.
        QTest::mouseClick(search->clearButton(), Qt::LeftButton);
        QCOMPARE(search->queryField()->text(), QString());
        QCOMPARE(search->resultList()->model()->rowCount(), 0);

        // A query of spaces finds nothing and says so.
        QTest::keyClicks(search->queryField(), u"   "_s);
        QTest::keyClick(search->queryField(), Qt::Key_Return);
        QCOMPARE(search->resultState(), SearchView::ResultState::NoResults);
    }
};

MIRELO_TEST_MAIN(MainPopoverViewTest)
#include "tst_MainPopoverView.moc"
