// The event editor: a new event, an event being edited, the span prompt of a repeating event,
// and the title field's preview of what it reads from the text.

#include "Snapshot.h"

#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestDates.h"

#include "App/AppState.h"
#include "Services/EventStoreService.h"
#include "Views/Components/Switch.h"
#include "Views/EventEditor/EventEditorView.h"
#include "Views/EventEditor/EventEditorWindow.h"
#include "Views/EventEditor/NaturalLanguageField.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

// Passing a null event opens the editor for a new one. The form is a child of the window, so the
// returned pointer owns both, and the wait lets the form finish loading before a scene touches it.
std::unique_ptr<QWidget> shownEditor(SnapshotContext& context, EKEventConstPtr event)
{
    auto window = std::make_unique<EventEditorWindow>();
    auto* form = new EventEditorView(context.appState, std::move(event), window.get());
    window->setContent(form);
    window->setWindowTitle(form->windowTitleText());
    window->show();
    context.waitUntil([form] { return form->hasLoaded(); });
    return window;
}

// The cast holds only for windows made by shownEditor(). findChild() gives null when there is no
// form, and the callers use the result unchecked.
EventEditorView* formOf(const std::unique_ptr<QWidget>& window)
{
    return static_cast<EventEditorWindow*>(window.get())->findChild<EventEditorView*>();
}

// An event of the Family calendar with a place, two lines of notes and an alert, written
// into the store for the scene.
EKEventConstPtr dinnerWithGiulia(SnapshotContext& context)
{
    const QString collection = context.storeRoot + u"/Personal/family"_s;
    // The doubled backslashes leave one in the file, where iCalendar reads \, as a plain comma and
    // \n as a line break. The trigger -PT15M sets the alert 15 minutes before the start.
    StoreFixture::writeItem(collection, u"giulia.ics"_s,
        StoreFixture::event("giulia", "Dinner with Giulia", rome(2025, 3, 13, 20, 0),
            rome(2025, 3, 13, 22, 0),
            { "LOCATION:Trattoria da Enzo\\, Via dei Vascellari 29",
                "DESCRIPTION:Table for two under Giulia's name.\\nBring the book she lent me.",
                "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder", "TRIGGER:-PT15M",
                "END:VALARM" }));
    // The store takes in the new file once it has seen the folder change.
    EKEventConstPtr found;
    // Each round fetches the day again, because the new file may not be known yet. If the wait
    // ends without a match, found stays null and the scene gives no widget.
    context.waitUntil([&] {
        const auto events = TaskRunner::run(context.appState.eventStore().fetchEvents(
            rome(2025, 3, 13), rome(2025, 3, 14), std::nullopt));
        for (const EKEventConstPtr& event : events) {
            if (event->title() == u"Dinner with Giulia"_s)
                found = event;
        }
        return found != nullptr;
    });
    return found;
}

// Fetches once, without waiting, so the event must already be in the store. The range of one day
// picks the occurrence of 17 March out of the series.
EKEventConstPtr weeklyPlanning(SnapshotContext& context)
{
    EventStoreService& store = context.appState.eventStore();
    const auto events
        = TaskRunner::run(store.fetchEvents(rome(2025, 3, 17), rome(2025, 3, 18), std::nullopt));
    for (const EKEventConstPtr& event : events) {
        if (event->title() == u"Weekly planning"_s)
            return event;
    }
    return nullptr;
}

// Scenes that may return nullptr spell out their return type, since nullptr and a unique_ptr would
// otherwise deduce two different types.
const SceneTable editorScenes {
    { u"editor-new"_s, [](SnapshotContext& context) { return shownEditor(context, nullptr); } },
    { u"editor-edit"_s,
        [](SnapshotContext& context) -> std::unique_ptr<QWidget> {
            const EKEventConstPtr event = dinnerWithGiulia(context);
            if (!event)
                return nullptr;
            return shownEditor(context, event);
        } },
    { u"editor-all-day"_s,
        [](SnapshotContext& context) {
            auto window = shownEditor(context, nullptr);
            formOf(window)->allDayToggle()->click();
            return window;
        } },
    { u"editor-preview"_s,
        [](SnapshotContext& context) {
            auto window = shownEditor(context, nullptr);
            NaturalLanguageField* field = formOf(window)->titleField();
            // Italian has its own sentence; every other language gets the English one.
            field->setText(context.language == u"it"
                    ? u"Pranzo con Anna domani alle 13 a Roscioli"_s
                    : u"Lunch with Anna tomorrow at 1pm at Roscioli"_s);
            // A line edit scrolls to keep its cursor in view, so moving it to the start shows the
            // beginning of a long text.
            field->lineEdit()->setCursorPosition(0);
            return window;
        } },
    { u"editor-span"_s,
        [](SnapshotContext& context) -> std::unique_ptr<QWidget> {
            const EKEventConstPtr event = weeklyPlanning(context);
            if (!event)
                return nullptr;
            auto window = shownEditor(context, event);
            // No field is changed first: the save is called just to bring up the span prompt.
            formOf(window)->handleSave();
            return window;
        } },
};

} // namespace
