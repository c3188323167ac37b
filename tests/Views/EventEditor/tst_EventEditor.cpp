/*
 * Runs the whole event editor on a store of real files, in a harness with a set time. start()
 * writes two calendars and loads them, open() shows the form of the shared panel and waits for it
 * to load, and the tests then type, pick and save through its widgets. Results are read back from
 * the item files, the store and the app state. Saves and loads run in the background, so checks
 * that depend on them wait for a condition first. The panel outlives each test, so cleanup()
 * closes its window and waits for running work before it drops the harness.
 */
#include "AppStateHarness.h"
#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "WorkerHold.h"

#include "App/AppState.h"
#include "Extensions/Localized.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Services/EventStoreService.h"
#include "ViewModels/EventsViewModel.h"
#include "Views/Components/AlertOverlay.h"
#include "Views/Components/Animation.h"
#include "Views/Components/PlainButton.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/Switch.h"
#include "Views/EventEditor/AlertPicker.h"
#include "Views/EventEditor/CalendarPicker.h"
#include "Views/EventEditor/DatePicker.h"
#include "Views/EventEditor/EventEditorPanel.h"
#include "Views/EventEditor/EventEditorView.h"
#include "Views/EventEditor/EventEditorWindow.h"
#include "Views/EventEditor/NaturalLanguageField.h"
#include "Views/EventEditor/NotesField.h"
#include "Views/EventEditor/RecurrencePicker.h"
#include "Views/EventEditor/RecurrenceSpanPicker.h"
#include "Views/Main/BottomToolbar.h"
#include "Views/Main/MainPopoverView.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The text of every item file of a collection, joined.
QByteArray collectionText(const QString& collection)
{
    // With the files joined, a test can look for a saved line without knowing the name of the file
    // a new event was given.
    QByteArray text;
    for (const QString& path : StoreFixture::items(collection))
        text += StoreFixture::read(path);
    return text;
}

// The lines of the first VEVENT of text that holds line.
bool hasLine(const QByteArray& text, const QByteArray& line)
{
    for (const QByteArray& each : text.split('\n')) {
        // The whole line has to match once blanks and a carriage return at its ends are trimmed,
        // so "SUMMARY:Standup" is not found in "SUMMARY:Standup moved".
        if (each.trimmed() == line)
            return true;
    }
    return false;
}

// The same panel serves all tests, so a window left open by one would still be there in the next.
EventEditorPanel& panel()
{
    return EventEditorPanel::shared();
}

} // namespace

class EventEditorTest : public QObject
{
    Q_OBJECT

private:
    // Holds the app state and the store's folder. It is null until start() has run, and again
    // after cleanup().
    std::unique_ptr<AppStateHarness> m_harness;
    QString m_work;
    QString m_home;

    // Needs start() first, since it goes through the harness without a check.
    AppState& state() { return *m_harness->state; }

    // Writes a calendar as a folder with small files for its name, its colour and the kind of item
    // it takes, and returns the folder's path. The store reads them on loading, so this comes
    // before requestAccessAndLoad().
    QString collection(const QString& name, const QString& title, const QString& color)
    {
        const QString path = m_harness->storeRoot() + u"/Local/"_s + name;
        QDir().mkpath(path);
        StoreFixture::write(path + u"/displayname"_s, title.toUtf8());
        StoreFixture::write(path + u"/color"_s, color.toUtf8());
        StoreFixture::write(path + u"/components"_s, "VEVENT");
        return path;
    }

    // A store with two calendars: Work (with a single event and a weekly series) and Home.
    void start(const QDateTime& now)
    {
        m_harness = std::make_unique<AppStateHarness>(now);
        m_work = collection(u"work"_s, u"Work"_s, u"#3478F6"_s);
        m_home = collection(u"home"_s, u"Home"_s, u"#34C759"_s);
        // Review has two alarms, 15 minutes and one hour before. The editor handles a single
        // offset, so the order matters: the tests expect the first, -900 seconds.
        StoreFixture::writeItem(m_work, u"review.ics"_s,
            StoreFixture::event("review", "Review", rome(2025, 3, 5, 15), rome(2025, 3, 5, 16),
                { "LOCATION:Room 1", "DESCRIPTION:Agenda", "BEGIN:VALARM", "ACTION:DISPLAY",
                    "DESCRIPTION:Reminder", "TRIGGER:-PT15M", "END:VALARM", "BEGIN:VALARM",
                    "ACTION:DISPLAY", "DESCRIPTION:Reminder", "TRIGGER:-PT1H", "END:VALARM" }));
        // Standup runs on six Mondays at 09:00: 3, 10, 17, 24 and 31 March and 7 April. The tests
        // open the second or third of them.
        StoreFixture::writeItem(m_work, u"standup.ics"_s,
            StoreFixture::event("standup", "Standup", rome(2025, 3, 3, 9), rome(2025, 3, 3, 9, 30),
                { "RRULE:FREQ=WEEKLY;COUNT=6" }));
        // Plain has no place, notes or alarm, but a title that reads like a date, for checking a
        // form filled from it.
        StoreFixture::writeItem(m_home, u"plain.ics"_s,
            StoreFixture::event(
                "plain", "Plain tomorrow at 3pm", rome(2025, 3, 6, 10), rome(2025, 3, 6, 11)));
        // Loading comes last, so that the first read already finds both calendars and their
        // events.
        TaskRunner::run(state().requestAccessAndLoad());
    }

    // Finds the event with this title in the 24 hours from day, so day should be a midnight. For a
    // series it gives the occurrence on that day. The result is null when none matches, and open()
    // would take that as a request for a new event.
    EKEventConstPtr storeEvent(const QString& title, const QDateTime& day)
    {
        const auto events
            = TaskRunner::run(state().eventStore().fetchEvents(day, day.addDays(1), std::nullopt));
        for (const EKEventConstPtr& event : events) {
            if (event->title() == title)
                return event;
        }
        return nullptr;
    }

    // Looks the identifier up by title among the writable calendars, so tests need not know how
    // the store forms identifiers. It is empty when no calendar has the title.
    QString calendarID(const QString& title)
    {
        for (const EKCalendarPtr& calendar :
            TaskRunner::run(state().eventStore().writableCalendars())) {
            if (calendar->title() == title)
                return calendar->calendarIdentifier();
        }
        return {};
    }

    // Opens the shared editor and waits for its form to load.
    EventEditorView* open(EKEventConstPtr event = nullptr)
    {
        panel().open(state(), std::move(event));
        EventEditorView* form = panel().form();
        // The form reads its calendars from the store after it is shown; values set before that is
        // done could be overwritten.
        if (form)
            TaskRunner::waitUntil([form] { return form->hasLoaded(); });
        return form;
    }

    // Acts as a user's choice would: setCurrentIndex moves the entry but sends no activated
    // signal, which is what the pickers listen to.
    static void choose(QComboBox* picker, int index) { Q_EMIT picker->activated(index); }

    // Saves and waits until the form has closed its window.
    bool saveAndWait(EventEditorView* form)
    {
        // A closed window deletes itself, possibly while this waits. The QPointer then turns null,
        // which counts as closed. The form goes with its window, so callers must not use a plain
        // pointer to it afterwards.
        QPointer<EventEditorWindow> window = qobject_cast<EventEditorWindow*>(form->window());
        form->saveButton()->click();
        return TaskRunner::waitUntil([&] { return !window || !window->isVisible(); }, 10000);
    }

    // Counts over all top-level widgets and not through the panel, so a window the panel has
    // forgotten but left open is found too.
    int visibleEditorWindows() const
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<EventEditorWindow*>(widget) && widget->isVisible())
                ++count;
        }
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(Localized::installLanguage(u"en"_s));
        Animation::setEnabled(false);
    }

    void cleanup()
    {
        // Closed first, so that no form starts new work while the harness is waited for.
        if (EventEditorWindow* window = panel().panel())
            window->close();
        // Loads and saves still running would outlive the state they work on.
        if (m_harness)
            QVERIFY(m_harness->waitUntilQuiet());
        // Forms waiting for deletion refer to the state, so they are deleted here, while it still
        // exists, and not at some later turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_harness.reset();
    }

    // --- the window ----------------------------------------------------------------------------

    void windowIsAFloatingToolWindow()
    {
        start(rome(2025, 3, 5, 14, 25));
        EventEditorView* form = open();
        QVERIFY(form);
        EventEditorWindow* window = panel().panel();
        QVERIFY(window && window->isVisible());
        // The form inside is 20 pixels narrower than the window, as its width of 320 below shows.
        QCOMPARE(window->size(), QSize(340, 480));
        QVERIFY(window->windowFlags() & Qt::Tool);
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(window->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(window->windowTitle(), u"New Event"_s);
        QCOMPARE(form->findChild<QLabel*>(u"editorTitle"_s)->text(), u"New Event"_s);
        QCOMPARE(form->width(), 320);
        // Typing goes to the title field.
        QTRY_COMPARE(QApplication::focusWidget(), form->titleField()->lineEdit());

        // Opened without closing the first one, which also shows that the title follows the event
        // handed in and not the earlier window.
        form = open(storeEvent(u"Review"_s, rome(2025, 3, 5)));
        QCOMPARE(panel().panel()->windowTitle(), u"Edit Event"_s);
        QCOMPARE(form->findChild<QLabel*>(u"editorTitle"_s)->text(), u"Edit Event"_s);
    }

    void secondOpeningClosesTheFirstWindow()
    {
        start(rome(2025, 3, 5, 14, 25));
        EventEditorView* first = open();
        // A guarded pointer, because the second opening may already delete this window, and the
        // later checks must be able to tell.
        QPointer<EventEditorWindow> firstWindow = panel().panel();
        EventEditorView* second = open(storeEvent(u"Review"_s, rome(2025, 3, 5)));
        QVERIFY(second != first);
        QVERIFY(panel().panel() != firstWindow);
        QVERIFY(!firstWindow || !firstWindow->isVisible());
        QCOMPARE(visibleEditorWindows(), 1);
        // A closed window is never reused: it goes away.
        QTRY_VERIFY(!firstWindow);
        QCOMPARE(visibleEditorWindows(), 1);
    }

    void lateDisappearanceLeavesTheNewerWindowOpen()
    {
        start(rome(2025, 3, 5, 14, 25));
        // Both older pointers are guarded: the test waits for the two objects to be deleted and
        // notices it by their turning null.
        QPointer<EventEditorView> older = open();
        QPointer<EventEditorWindow> olderWindow = panel().panel();
        EventEditorView* newer = open();
        EventEditorWindow* newerWindow = panel().panel();
        QVERIFY(older && newerWindow);
        // The older form reports its disappearance only now, after the newer window is up.
        Q_EMIT older->disappeared();
        // The panel has to tell which form reports. If it dropped its window on every such signal,
        // the newer one would be lost here.
        QCOMPARE(panel().panel(), newerWindow);
        QVERIFY(newerWindow->isVisible());
        // And once more when it is deleted.
        QTRY_VERIFY(!older && !olderWindow);
        QCOMPARE(panel().panel(), newerWindow);
        QVERIFY(newerWindow->isVisible());
        // The older form's Cancel, had it come late, would close its own window only.
        QCOMPARE(panel().form(), newer);
    }

    void popoverNewEventOpensAnEmptyEditor()
    {
        start(rome(2025, 3, 5, 14, 25));
        MainPopoverView popover(state());
        // An event is left in editing on purpose: the button has to clear it, or the new editor
        // would open on Review.
        state().setEditingEvent(storeEvent(u"Review"_s, rome(2025, 3, 5)));
        popover.toolbar()->newEventButton()->click();
        QVERIFY(!state().editingEvent());
        QVERIFY(panel().panel() && panel().panel()->isVisible());
        QVERIFY(!panel().form()->existingEvent());
        QCOMPARE(panel().panel()->windowTitle(), u"New Event"_s);
    }

    void editEventOpensTheEditorOnTheOccurrence()
    {
        start(rome(2025, 3, 5, 9));
        // The agenda read below comes from the loaded month, so March is chosen and refreshed
        // before the occurrence is looked up.
        state().setMonthDate(rome(2025, 3, 17));
        TaskRunner::run(state().refreshAll());
        // As the application connects them.
        connect(&state(), &AppState::editorRequested, this,
            [this](const EKEventConstPtr& event) { panel().open(state(), event); });
        // The occurrences of Standup share their title, so the start picks the one on 17 March.
        std::optional<CalendarEvent> monday;
        for (const DayEvents& day : state().eventsVM().dayEvents()) {
            for (const CalendarEvent& event : day.events) {
                if (event.title == u"Standup"_s && event.startDate == rome(2025, 3, 17, 9))
                    monday = event;
            }
        }
        QVERIFY(monday);
        state().openEditEvent(*monday);
        // The store event is looked up before the editor is requested, so the form may appear only
        // some time after the call.
        QVERIFY(TaskRunner::waitUntil([] { return panel().form() != nullptr; }));
        EventEditorView* form = panel().form();
        QVERIFY(TaskRunner::waitUntil([form] { return form->hasLoaded(); }));
        QCOMPARE(panel().panel()->windowTitle(), u"Edit Event"_s);
        // The form works on the very event the state holds. Its start is that of the chosen
        // occurrence, 17 March, and not 3 March, where the series begins.
        QCOMPARE(form->existingEvent(), state().editingEvent());
        QCOMPARE(form->startDate(), rome(2025, 3, 17, 9));
        QCOMPARE(form->title(), u"Standup"_s);
    }

    void closingTheWindowForgetsIt()
    {
        start(rome(2025, 3, 5, 14, 25));
        open();
        QPointer<EventEditorWindow> window = panel().panel();
        // The window's close button.
        window->close();
        // The panel forgets the window at once, while the object itself goes only when the event
        // loop gets to it; hence the retry in the next check.
        QVERIFY(!panel().panel());
        QTRY_VERIFY(!window);
        QCOMPARE(visibleEditorWindows(), 0);
    }

    void cancelAndEscapeWriteNothing_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelAndEscapeWriteNothing()
    {
        QFETCH(bool, byEscape);
        start(rome(2025, 3, 5, 14, 25));
        // Maps each item file of both calendars to its content. Taken before and after, it shows
        // changed content as well as added or removed files.
        const auto before = [&] {
            QMap<QString, QByteArray> files;
            for (const QString& folder : { m_work, m_home }) {
                for (const QString& path : StoreFixture::items(folder))
                    files.insert(path, StoreFixture::read(path));
            }
            return files;
        };
        const auto original = before();
        EventEditorView* form = open(storeEvent(u"Review"_s, rome(2025, 3, 5)));
        // A typed title and a set location leave the form with real changes, so an unwanted save
        // would alter the file.
        QTest::keyClicks(form->titleField()->lineEdit(), u" changed"_s);
        form->locationField()->setText(u"Elsewhere"_s);
        QPointer<EventEditorWindow> window = panel().panel();
        if (byEscape)
            QTest::keyClick(form->titleField()->lineEdit(), Qt::Key_Escape);
        else
            form->cancelButton()->click();
        QVERIFY(!window || !window->isVisible());
        QVERIFY(!panel().panel());
        // No event has this identifier; the call is there to be waited for. It reaches the store
        // after the form has closed, so a write started by closing would come before it.
        TaskRunner::run(state().eventStore().eventWithIdentifier(u"flush"_s));
        QCOMPARE(before(), original);
    }

    // --- defaults and loading ------------------------------------------------------------------

    void newEventDefaults_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("selected"); // invalid: the selection stays at now
        QTest::addColumn<QDateTime>("start");
        // The proposed start is the next full hour, but not before nine: 14:25 gives 15:00, 06:10
        // would give 07:00 and becomes 09:00, and 08:59 gives 09:00 either way.
        QTest::newRow("14:25") << rome(2025, 3, 5, 14, 25) << QDateTime() << rome(2025, 3, 5, 15);
        QTest::newRow("06:10") << rome(2025, 3, 5, 6, 10) << QDateTime() << rome(2025, 3, 5, 9);
        QTest::newRow("08:59") << rome(2025, 3, 5, 8, 59) << QDateTime() << rome(2025, 3, 5, 9);
        // Hour 24 is no time of day: the selected date itself.
        QTest::newRow("23:30") << rome(2025, 3, 5, 23, 30) << QDateTime()
                               << rome(2025, 3, 5, 23, 30);
        // The day comes from the selection and the hour from the clock: 12 March at 15:00, though
        // the selected date itself is midnight.
        QTest::newRow("a day next week")
            << rome(2025, 3, 5, 14, 25) << rome(2025, 3, 12) << rome(2025, 3, 12, 15);
    }

    void newEventDefaults()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, selected);
        QFETCH(QDateTime, start);
        // The fetched value start hides the method of that name, so it is called through this.
        this->start(now);
        if (selected.isValid())
            state().setSelectedDate(selected);
        EventEditorView* form = open();
        QVERIFY(form->hasLoaded());
        QCOMPARE(form->startDate(), start);
        // An hour is added to the moment, not to the hour of the day, so the 23:30 row ends at
        // 00:30 on 6 March.
        QCOMPARE(form->endDate(), start.addSecs(3600));
        QCOMPARE(form->startPicker()->dateTime(), start);
        QCOMPARE(form->endPicker()->dateTime(), start.addSecs(3600));
        QVERIFY(form->title().isEmpty());
        QVERIFY(!form->isAllDay());
        QVERIFY(!form->recurrenceRule());
        QVERIFY(!form->alertOffset());
        // The writable calendars, and the store's default one chosen.
        QCOMPARE(form->calendars().size(), 2);
        QVERIFY(form->calendarRow()->isVisible());
        // The store is asked for its default, so the test does not depend on which of the two
        // calendars that is.
        const std::optional<QString> defaultID
            = TaskRunner::run(state().eventStore().defaultCalendarID());
        QCOMPARE(form->selectedCalendarID(), defaultID);
        QCOMPARE(form->calendarPicker()->currentData().toString(), defaultID.value_or(QString()));
        QCOMPARE(form->recurrencePicker()->currentIndex(), 0);
        QCOMPARE(form->alertPicker()->currentIndex(), 0);
    }

    void existingEventIsCopied()
    {
        start(rome(2025, 3, 5, 9));
        EventEditorView* form = open(storeEvent(u"Review"_s, rome(2025, 3, 5)));
        // Value and widget are checked in pairs here: the form must hold the event's data, and its
        // fields must show it.
        QCOMPARE(form->title(), u"Review"_s);
        QCOMPARE(form->titleField()->text(), u"Review"_s);
        QCOMPARE(form->startDate(), rome(2025, 3, 5, 15));
        QCOMPARE(form->endDate(), rome(2025, 3, 5, 16));
        QCOMPARE(form->location(), u"Room 1"_s);
        QCOMPARE(form->locationField()->text(), u"Room 1"_s);
        QCOMPARE(form->notes(), u"Agenda"_s);
        QCOMPARE(form->notesField()->toPlainText(), u"Agenda"_s);
        QCOMPARE(form->selectedCalendarID(), std::optional<QString>(calendarID(u"Work"_s)));
        QCOMPARE(form->calendarPicker()->currentText(), u"Work"_s);
        // The first of its two alarms, shown by the picker.
        QCOMPARE(form->alertOffset(), std::optional<double>(-900));
        // Entry 4 is the one for 15 minutes, matching the 900 seconds.
        QCOMPARE(form->alertPicker()->currentIndex(), 4);
        QVERIFY(!form->recurrenceRule());

        // Coming from an event without these parts, the fields must be empty and not keep what the
        // Review form showed.
        form = open(storeEvent(u"Plain tomorrow at 3pm"_s, rome(2025, 3, 6)));
        QVERIFY(form->location().isEmpty());
        QVERIFY(form->notes().isEmpty());
        QVERIFY(!form->alertOffset());
        // The copied title is parsed like typed text.
        QVERIFY(form->titleField()->isShowingPreview());

        // 10 March is the second Monday: the form takes the series' rule but the occurrence's own
        // date.
        form = open(storeEvent(u"Standup"_s, rome(2025, 3, 10)));
        QVERIFY(form->recurrenceRule());
        QCOMPARE(form->recurrenceRule()->frequency(), EKRecurrenceFrequency::Weekly);
        QCOMPARE(form->recurrencePicker()->currentIndex(), 2);
        QCOMPARE(form->startDate(), rome(2025, 3, 10, 9));
    }

    void saveNeedsATitle()
    {
        start(rome(2025, 3, 5, 14, 25));
        EventEditorView* form = open();
        // The title is the only thing missing here: times and calendar already have defaults.
        QVERIFY(!form->saveButton()->isEnabled());
        // Ctrl+Return does nothing either.
        QTest::keyClick(form->titleField()->lineEdit(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(panel().panel() && panel().panel()->isVisible());
        QVERIFY(!form->isSaving());
        // One blank is a title.
        QTest::keyClick(form->titleField()->lineEdit(), Qt::Key_Space);
        QVERIFY(form->saveButton()->isEnabled());
        // Removing the blank disables the button again, so its state follows each change and not
        // just the first one.
        QTest::keyClick(form->titleField()->lineEdit(), Qt::Key_Backspace);
        QVERIFY(!form->saveButton()->isEnabled());
        // Cancel does not depend on the title, so an empty form can still be left.
        QVERIFY(form->cancelButton()->isEnabled());
    }

    void allDayChangesOnlyWhatThePickersShow()
    {
        start(rome(2025, 3, 5, 14, 25));
        EventEditorView* form = open();
        QVERIFY(form->startPicker()->showsTime());
        form->allDayToggle()->click();
        QVERIFY(form->isAllDay());
        QVERIFY(!form->startPicker()->showsTime() && !form->endPicker()->showsTime());
        // Only the display changes: 15:00 and 16:00 stay in the values, so switching back loses
        // nothing.
        QCOMPARE(form->startDate(), rome(2025, 3, 5, 15));
        QCOMPARE(form->endDate(), rome(2025, 3, 5, 16));
        // A day picked while only days show keeps the time of day.
        form->startPicker()->setDate(QDate(2025, 3, 7));
        QCOMPARE(form->startDate(), rome(2025, 3, 7, 15));
        // The start is now two days after the end. The form lets that stand and leaves the
        // judgement to the store on saving.
        QCOMPARE(form->endDate(), rome(2025, 3, 5, 16)); // the end does not follow
        form->allDayToggle()->click();
        QVERIFY(form->startPicker()->showsTime());
        // The picker's own value is compared as well: 7 March was picked as a bare day, and 15:00
        // shows again.
        QCOMPARE(form->startPicker()->dateTime(), rome(2025, 3, 7, 15));
    }

    void previewNeverChangesTheForm()
    {
        start(rome(2025, 3, 5, 14, 25));
        EventEditorView* form = open();
        const QDateTime start = form->startDate();
        const QDateTime end = form->endDate();
        const QString title = u"Lunch with Anna tomorrow at 1pm at Roscioli"_s;
        // This title yields both a date and a place, so each could wrongly end up in the form's
        // own fields.
        QTest::keyClicks(form->titleField()->lineEdit(), title);
        QVERIFY(form->titleField()->isShowingPreview());
        QCOMPARE(form->titleField()->previewLocationText(), u"Roscioli"_s);
        QCOMPARE(form->title(), title);
        QCOMPARE(form->startDate(), start);
        QCOMPARE(form->endDate(), end);
        QVERIFY(form->location().isEmpty());
        QVERIFY(form->locationField()->text().isEmpty());
        QCOMPARE(form->startPicker()->dateTime(), start);

        // Saved with the typed text as its title, at the form's own times.
        QVERIFY(saveAndWait(form));
        // The event goes to the store's default calendar, which the test does not name, so both
        // calendars are searched.
        const QByteArray text = collectionText(m_work) + collectionText(m_home);
        QVERIFY(hasLine(text, "SUMMARY:" + title.toUtf8()));
        // The saved start is 5 March at 15:00, the form's default. The 13:00 on 6 March read from
        // the title must appear only in the preview.
        QVERIFY(hasLine(text, "DTSTART;TZID=Europe/Rome:20250305T150000"));
    }

    void italianPreview()
    {
        // Stands before the form is built, because both the reading of the words and the format of
        // the preview depend on the locale.
        LocaleGuard guard(QLocale(QLocale::Italian, QLocale::Italy));
        start(rome(2025, 3, 5, 14, 25));
        EventEditorView* form = open();
        const QDateTime start = form->startDate();
        QTest::keyClicks(form->titleField()->lineEdit(), u"Pranzo domani alle 13"_s);
        QVERIFY(form->titleField()->isShowingPreview());
        // The harness is set to 5 March, so "domani" is the 6th.
        QCOMPARE(form->titleField()->previewDateText(), u"6 mar, 13:00"_s);
        QCOMPARE(form->startDate(), start);
        QCOMPARE(form->title(), u"Pranzo domani alle 13"_s);
    }

    // --- saving --------------------------------------------------------------------------------

    void newEventLandsInTheChosenCalendar()
    {
        start(rome(2025, 3, 5, 14, 25));
        EventEditorView* form = open();
        QTest::keyClicks(form->titleField()->lineEdit(), u"Dentist"_s);
        // Set through the picker, as a user would, so the test also covers the way from the
        // widgets into the form.
        form->startPicker()->setDateTime(rome(2025, 3, 7, 8, 30));
        form->endPicker()->setDateTime(rome(2025, 3, 7, 9, 15));
        QTest::keyClicks(form->locationField(), u"Via Roma 1"_s);
        QTest::keyClicks(form->notesField(), u"Bring the card"_s);
        // The row is found by identifier, since the order of the calendars is not taken for
        // granted.
        const int home = form->calendarPicker()->findData(calendarID(u"Home"_s));
        QVERIFY(home >= 0);
        choose(form->calendarPicker(), home);
        choose(form->recurrencePicker(), 3); // monthly
        choose(form->alertPicker(), 5); // 30 minutes before
        // Taken before saving, to show afterwards that the event went to Home alone and Work was
        // left untouched.
        const QByteArray workBefore = collectionText(m_work);

        QVERIFY(saveAndWait(form));
        QVERIFY(!panel().panel());
        const QByteArray text = collectionText(m_home);
        QVERIFY(hasLine(text, "SUMMARY:Dentist"));
        QVERIFY(hasLine(text, "DTSTART;TZID=Europe/Rome:20250307T083000"));
        QVERIFY(hasLine(text, "DTEND;TZID=Europe/Rome:20250307T091500"));
        QVERIFY(hasLine(text, "LOCATION:Via Roma 1"));
        QVERIFY(hasLine(text, "DESCRIPTION:Bring the card"));
        QVERIFY(hasLine(text, "RRULE:FREQ=MONTHLY"));
        // The picker's entry 5 is stored as a trigger of 30 minutes before the start.
        QVERIFY(hasLine(text, "TRIGGER:-PT30M"));
        QCOMPARE(collectionText(m_work), workBefore);
        QVERIFY(!state().errorMessage());
        // The refresh after the save shows it.
        bool shown = false;
        // The event is looked for in the state that the views read, so a save that wrote the file
        // without a refresh would fail here.
        for (const DayEvents& day : state().agendaEvents()) {
            for (const CalendarEvent& event : day.events)
                shown = shown || event.title == u"Dentist"_s;
        }
        QVERIFY(shown);
    }

    void allDayEventIsSavedWithDates()
    {
        start(rome(2025, 3, 5, 14, 25));
        EventEditorView* form = open();
        QTest::keyClicks(form->titleField()->lineEdit(), u"Holiday"_s);
        form->allDayToggle()->click();
        // Only the day is picked; the time of day stays in the value and must not reach the file.
        form->startPicker()->setDate(QDate(2025, 3, 10));
        form->endPicker()->setDate(QDate(2025, 3, 11));
        // Return in a field does nothing; Ctrl+Return saves, from the notes too.
        QPointer<EventEditorWindow> window = panel().panel();
        QTest::keyClick(form->titleField()->lineEdit(), Qt::Key_Return);
        QVERIFY(!form->isSaving() && window->isVisible());
        // The notes field takes Return as a line break, so the shortcut has to be caught before
        // the field uses it.
        QTest::keyClick(form->notesField(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(TaskRunner::waitUntil([&] { return !window || !window->isVisible(); }, 10000));
        const QByteArray text = collectionText(m_work) + collectionText(m_home);
        QVERIFY(hasLine(text, "SUMMARY:Holiday"));
        QVERIFY(hasLine(text, "DTSTART;VALUE=DATE:20250310"));
        // The form's end is the last day, 11 March, while DTEND in iCalendar is the first day
        // after the event; hence the 12th.
        QVERIFY(hasLine(text, "DTEND;VALUE=DATE:20250312"));
    }

    void existingEventWithoutRepeatIsNotAsked()
    {
        start(rome(2025, 3, 5, 9));
        // Guarded, because the form is asked about its sheet after the save, when it may be gone.
        QPointer<EventEditorView> form = open(storeEvent(u"Review"_s, rome(2025, 3, 5)));
        // Given a repeat rule, it is still saved at once.
        choose(form->recurrencePicker(), 1);
        // Entry 0 means no alert. Review has two alarms though the form shows one, and both have
        // to go.
        choose(form->alertPicker(), 0);
        form->locationField()->clear();
        // Connected before the click; the one signal shows that the save ran once and came to its
        // end.
        QSignalSpy finished(form.data(), &EventEditorView::saveFinished);
        QVERIFY(saveAndWait(form));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!form || !form->spanSheet());
        // The same file is read, so the event was changed in place and not written anew under
        // another name.
        const QByteArray text = StoreFixture::read(m_work + u"/review.ics"_s);
        QVERIFY(hasLine(text, "RRULE:FREQ=DAILY"));
        QVERIFY(!text.contains("TRIGGER")); // no alert: every alarm removed
        QVERIFY(!text.contains("LOCATION")); // an empty location clears it
        QVERIFY(hasLine(text, "DESCRIPTION:Agenda"));
    }

    void repeatingEventAsksForTheSpan_data()
    {
        QTest::addColumn<bool>("repeatSetToNone");
        // Whether to ask depends on the stored event being part of a series, not on the rule now
        // chosen in the form; the second row would otherwise be saved at once.
        QTest::newRow("as it is") << false;
        QTest::newRow("repeat set to none") << true;
    }

    void repeatingEventAsksForTheSpan()
    {
        QFETCH(bool, repeatSetToNone);
        start(rome(2025, 3, 5, 9));
        EventEditorView* form = open(storeEvent(u"Standup"_s, rome(2025, 3, 10)));
        if (repeatSetToNone)
            choose(form->recurrencePicker(), 0);
        // Taken after the choice in the picker and before Save, so it covers the time in which the
        // prompt is up.
        const QByteArray before = StoreFixture::read(m_work + u"/standup.ics"_s);
        form->saveButton()->click();
        // Save only opens the prompt here. The save itself starts when one of its buttons is
        // pressed.
        QVERIFY(form->isShowingSpanPicker());
        QVERIFY(form->spanSheet() && form->spanSheet()->isPresented());
        // The sheet belongs to the window and not to the form, so it covers the margin around the
        // form too.
        QVERIFY(form->spanSheet()->parentWidget() == form->window());
        QVERIFY(!form->isSaving());
        // Under the prompt Ctrl+Return saves nothing; Escape takes the prompt away.
        QTest::keyClick(form->spanPicker()->thisEventButton(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!form->isSaving());
        QTest::keyClick(form->spanPicker()->thisEventButton(), Qt::Key_Escape);
        QVERIFY(!form->spanSheet()->isPresented());
        QVERIFY(!form->isShowingSpanPicker());
        // Escape reached the prompt alone: with no prompt up, the same key closes the editor.
        QVERIFY(panel().panel()->isVisible());
        QCOMPARE(StoreFixture::read(m_work + u"/standup.ics"_s), before);
        // Ctrl+Return asks again.
        QTest::keyClick(form->titleField()->lineEdit(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(form->spanSheet()->isPresented());
    }

    void onlyThisEventWritesAnOverride()
    {
        start(rome(2025, 3, 5, 9));
        EventEditorView* form = open(storeEvent(u"Standup"_s, rome(2025, 3, 10)));
        QCOMPARE(form->startDate(), rome(2025, 3, 10, 9));
        form->titleField()->lineEdit()->selectAll();
        QTest::keyClicks(form->titleField()->lineEdit(), u"Moved standup"_s);
        // Two hours later than before, so the new start and the original one can be told apart in
        // the file.
        form->startPicker()->setDateTime(rome(2025, 3, 10, 11));
        form->endPicker()->setDateTime(rome(2025, 3, 10, 11, 30));
        QPointer<EventEditorWindow> window = panel().panel();
        form->saveButton()->click();
        QVERIFY(form->spanSheet()->isPresented());
        // The choice starts the save and takes the prompt down at once, before anything is
        // written.
        form->spanPicker()->thisEventButton()->click();
        QVERIFY(!form->isShowingSpanPicker());
        QVERIFY(TaskRunner::waitUntil([&] { return !window || !window->isVisible(); }, 10000));

        const QByteArray text = StoreFixture::read(m_work + u"/standup.ics"_s);
        // RECURRENCE-ID names the occurrence by its original start, 09:00, while DTSTART gives the
        // new one, 11:00. With the new time in both, the override would match no occurrence.
        QVERIFY(hasLine(text, "RECURRENCE-ID;TZID=Europe/Rome:20250310T090000"));
        QVERIFY(hasLine(text, "SUMMARY:Moved standup"));
        QVERIFY(hasLine(text, "DTSTART;TZID=Europe/Rome:20250310T110000"));
        QVERIFY(hasLine(text, "RRULE:FREQ=WEEKLY;COUNT=6")); // the series itself unchanged
        // Still just review.ics and standup.ics: the override is kept in the file of its series.
        QCOMPARE(StoreFixture::items(m_work).size(), 2);
        // The Monday after keeps its title, so the change did not spread.
        QCOMPARE(*storeEvent(u"Standup"_s, rome(2025, 3, 17))->title(), u"Standup"_s);
    }

    void allFutureEventsSplitsTheSeries()
    {
        start(rome(2025, 3, 5, 9));
        // The third of six Mondays: two occurrences stay in the old series and the others go to
        // the new one.
        EventEditorView* form = open(storeEvent(u"Standup"_s, rome(2025, 3, 17)));
        QCOMPARE(form->startDate(), rome(2025, 3, 17, 9));
        form->titleField()->lineEdit()->selectAll();
        QTest::keyClicks(form->titleField()->lineEdit(), u"Later standup"_s);
        QPointer<EventEditorWindow> window = panel().panel();
        form->saveButton()->click();
        form->spanPicker()->futureEventsButton()->click();
        QVERIFY(TaskRunner::waitUntil([&] { return !window || !window->isVisible(); }, 10000));

        // The old series ends before 17 March; the rest is a series of its own.
        const QByteArray old = StoreFixture::read(m_work + u"/standup.ics"_s);
        // The old rule had COUNT=6. It now ends at a date, and what follows UNTIL= is not
        // compared.
        QVERIFY(old.contains("RRULE:FREQ=WEEKLY;UNTIL="));
        QVERIFY(hasLine(old, "SUMMARY:Standup"));
        const QStringList files = StoreFixture::items(m_work);
        QCOMPARE(files.size(), 3);
        QByteArray later;
        // The new file's name is not known beforehand, so it is found as the one that is neither
        // of the two written by start().
        for (const QString& path : files) {
            if (!path.endsWith(u"/standup.ics"_s) && !path.endsWith(u"/review.ics"_s))
                later = StoreFixture::read(path);
        }
        QVERIFY(hasLine(later, "SUMMARY:Later standup"));
        QVERIFY(hasLine(later, "DTSTART;TZID=Europe/Rome:20250317T090000"));
        QVERIFY(later.contains("RRULE:FREQ=WEEKLY"));
        QCOMPARE(*storeEvent(u"Standup"_s, rome(2025, 3, 10))->title(), u"Standup"_s);
        // 24 March was never opened in the editor; finding it under the new title shows that the
        // new series repeats.
        QVERIFY(storeEvent(u"Later standup"_s, rome(2025, 3, 24)));
    }

    void failedSaveClosesTheEditorAndShowsTheError()
    {
        start(rome(2025, 3, 5, 9));
        // Built before the save, because it is the popover that shows the error once the editor
        // has closed.
        MainPopoverView popover(state());
        EventEditorView* form = open(storeEvent(u"Review"_s, rome(2025, 3, 5)));
        QTest::keyClicks(form->titleField()->lineEdit(), u" changed"_s);
        // The form hands an end before the start to the store, which refuses it.
        form->endPicker()->setDateTime(rome(2025, 3, 5, 14));
        const QByteArray before = StoreFixture::read(m_work + u"/review.ics"_s);
        const bool closed = saveAndWait(form);
        // The window closes although nothing was saved; the typed changes go with it and the
        // message is what remains.
        QVERIFY(closed);
        QVERIFY(!panel().panel());
        QVERIFY(state().errorMessage());
        // Only the beginning is fixed, since the rest comes from the store. A failing check prints
        // the whole message.
        QVERIFY2(state().errorMessage()->startsWith(u"Failed to save event: "_s),
            qPrintable(*state().errorMessage()));
        QVERIFY(popover.errorAlert() && popover.errorAlert()->isPresented());
        QCOMPARE(popover.errorAlert()->message(), state().errorMessage());
        // A refused save must leave the file as it was, byte for byte.
        QCOMPARE(StoreFixture::read(m_work + u"/review.ics"_s), before);
    }

    void lateSaveLeavesTheNewerWindowOpen()
    {
        start(rome(2025, 3, 5, 9));
        EventEditorView* older = open(storeEvent(u"Review"_s, rome(2025, 3, 5)));
        QTest::keyClicks(older->titleField()->lineEdit(), u" changed"_s);
        // Keeps the store's worker busy until release(), so the save stays unfinished for as long
        // as the test needs.
        std::optional<WorkerHold> hold(std::in_place, state().eventStore().worker());
        // Unless the hold is already running, the save could reach the worker first and finish
        // before the newer editor opens.
        QVERIFY(hold->waitStarted());
        older->saveButton()->click();
        QVERIFY(older->isSaving());
        QVERIFY(!older->saveButton()->isEnabled());
        // Save is blocked against a second click, but the window can still be closed while the
        // store is busy.
        QVERIFY(older->cancelButton()->isEnabled());

        // A newer editor opens while the save waits for the store (and so does its loading).
        panel().open(state(), nullptr);
        // The panel is called directly because open() would wait for the form to load, which
        // cannot happen while the worker is held.
        EventEditorView* newer = panel().form();
        EventEditorWindow* newerWindow = panel().panel();
        QCOMPARE(panel().form(), newer);
        hold->release();
        QVERIFY(TaskRunner::waitUntil(
            [&] {
                // The file is the first sign that the held save has run; the form's own signals
                // may come later.
                return StoreFixture::read(m_work + u"/review.ics"_s).contains("Review changed");
            },
            10000));
        // The save's end comes after its refresh; the newer form loads behind it.
        QVERIFY(TaskRunner::waitUntil([&] { return newer->hasLoaded(); }));
        // A full refresh gives the save's remaining steps time to finish, so a close that hit the
        // wrong window would have happened before the next checks.
        TaskRunner::run(state().refreshAll());
        QCOMPARE(panel().panel(), newerWindow);
        QVERIFY(newerWindow->isVisible());
        QVERIFY(!state().errorMessage());
    }
};

MIRELO_TEST_MAIN(EventEditorTest)
#include "tst_EventEditor.moc"
