// The settings window: its six tabs, the time-zone picker and the states of the update
// dialog.

#include "Snapshot.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "App/SoftwareUpdater.h"
#include "Extensions/Localized.h"
#include "Models/WorldClockEntry.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Updates/UpdateChecker.h"
#include "ViewModels/CalendarSelectionModel.h"
#include "Views/Settings/CalendarsSettingsView.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/UpdateDialog.h"
#include "Views/WorldClock/TimezonePickerView.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// A settings window over the scene's state, on one tab, with an updater that could check (no
// check is made).
std::unique_ptr<SettingsView> settingsWindow(SnapshotContext& context, SettingsView::Tab tab)
{
    // The window works with an updater passed to its constructor, so the updater is made first and
    // becomes the window's child right after. It is then deleted along with the window, and the
    // caller has a single object to hold.
    auto* updater = new SoftwareUpdater(
        std::make_unique<UpdateChecker>(QUrl(u"https://mirelo.example/appcast.xml"_s), u"1"_s));
    auto view = std::make_unique<SettingsView>(context.appState, *updater);
    updater->setParent(view.get());
    // A fixed size keeps the pictures of all tabs equally large, whatever size their contents
    // would ask for.
    view->setFixedSize(SettingsView::windowWidth, SettingsView::windowHeight);
    // The tab is selected before show(), so the window first appears on the tab to be pictured.
    view->setCurrentTab(tab);
    view->show();
    return view;
}

// The tab lists the store's calendars when it is shown; the picture shows them.
void waitForLists(SnapshotContext& context, CalendarsSettingsView& tab)
{
    // Both models must have a top-level row, as either list may fill first. The fixed store has
    // four event calendars and one reminder list, so both can be met. On a time-out the scene goes
    // on with what is there.
    context.waitUntil(
        [&tab] { return tab.calendars().rowCount() > 0 && tab.reminderLists().rowCount() > 0; });
}

// Stores four clocks in the defaults; a scene calls it before it makes its window, so that the
// window starts from them. At the pinned 09:41 in Rome it is 04:41 in New York (already on summer
// time), 14:11 in Kolkata, 05:41 in Buenos Aires and 19:41 in Sydney, so the zones cover offsets
// ahead, behind and on a half hour.
void storeClocks(SnapshotContext& context)
{
    context.defaults.setData(SettingsKeys::worldClockEntries,
        WorldClockEntry::encodeList({ WorldClockEntry::forTimeZone(u"America/New_York"_s),
            WorldClockEntry::forTimeZone(u"Asia/Kolkata"_s),
            WorldClockEntry::forTimeZone(u"America/Argentina/Buenos_Aires"_s),
            WorldClockEntry::forTimeZone(u"Australia/Sydney"_s) }));
}

// An update dialog standing alone, showing result (none: the check still runs).
std::unique_ptr<QWidget> updateDialog(std::optional<UpdateCheckResult> result)
{
    // As in settingsWindow(), the object the constructor needs is made first and then owned by the
    // widget that uses it.
    auto* checker = new UpdateChecker(QUrl(u"https://mirelo.example/appcast.xml"_s), u"1"_s);
    auto dialog = std::make_unique<UpdateDialog>(*checker);
    checker->setParent(dialog.get());
    // Qt applies a change of modality only when a window is next shown, so this has to come before
    // show().
    dialog->setWindowModality(Qt::NonModal);
    // Without a result the dialog stays in the state its constructor left it in, which is the one
    // pictured as checking.
    if (result)
        dialog->showResult(*result);
    dialog->show();
    // The size is taken after the result is in, since long notes and a single line of text need
    // different heights.
    dialog->adjustSize();
    return dialog;
}

// Builds the answer by hand: version 3 is later than the 1 that updateDialog() gives its checker,
// but nothing is compared here, as the outcome is set directly. Empty notes give the scene without
// release notes; the last field, which carries the error text, stays empty.
UpdateCheckResult available(const QString& notes)
{
    AppcastItem item;
    item.version = u"3"_s;
    item.shortVersion = u"0.3.0"_s;
    item.releaseNotes = notes;
    item.downloadURL = QUrl(u"https://mirelo.example/download"_s);
    return UpdateCheckResult { UpdateCheckResult::Outcome::UpdateAvailable, item, {} };
}

// Building this table before main() starts registers the scenes. A scene function runs once per
// language and palette, each time with a new context, so defaults changed in one picture don't
// reach the next. The name is also what the command line filters on: "settings-calendars" selects
// its -chosen and -no-access variants too.
const SceneTable settingsScenes {
    { u"settings-general"_s,
        [](SnapshotContext& context) {
            return settingsWindow(context, SettingsView::Tab::General);
        } },
    { u"settings-general-end"_s,
        [](SnapshotContext& context) {
            // The end of the tab, as far as it scrolls, after another language was picked.
            auto view = settingsWindow(context, SettingsView::Tab::General);
            // Picks the language that is not in force, so that it is a real change in both passes:
            // "it" in the English pictures, "en" in the Italian ones.
            context.appState.setAppLanguage(context.language == u"en" ? u"it"_s : u"en"_s);
            // What the change queued, such as a new layout, has to run first, because the scroll
            // range read below depends on the height of the contents.
            context.settle();
            // The search covers the whole widget tree, so the scene needn't know which scroll area
            // belongs to the tab. Where the contents fit, the maximum equals the minimum and
            // nothing moves.
            for (QScrollArea* area : view->findChildren<QScrollArea*>())
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            return view;
        } },
    { u"settings-general-changed"_s,
        [](SnapshotContext& context) {
            // Next event off, reminders off, a pattern of the user's.
            context.defaults.setBool(SettingsKeys::showNextEventInMenuBar, false);
            context.defaults.setBool(SettingsKeys::meetingNotificationsEnabled, false);
            // In the usual Unicode pattern letters this is a short weekday, day and short month:
            // Wed 12 Mar for the pinned day in English.
            context.defaults.setString(SettingsKeys::menuBarDateFormat, u"EEE d MMM"_s);
            return settingsWindow(context, SettingsView::Tab::General);
        } },
    { u"settings-appearance"_s,
        [](SnapshotContext& context) {
            return settingsWindow(context, SettingsView::Tab::Appearance);
        } },
    { u"settings-appearance-custom"_s,
        [](SnapshotContext& context) {
            // The system accent is switched off together with storing a colour, and all three
            // values are written before the window is made.
            context.defaults.setBool(SettingsKeys::useSystemAccent, false);
            context.defaults.setString(SettingsKeys::accentColorHex, u"#FF9500"_s);
            context.defaults.setDouble(SettingsKeys::eventFontSize, 16);
            return settingsWindow(context, SettingsView::Tab::Appearance);
        } },
    { u"settings-calendars"_s,
        [](SnapshotContext& context) {
            auto view = settingsWindow(context, SettingsView::Tab::Calendars);
            waitForLists(context, *view->calendarsTab());
            return view;
        } },
    { u"settings-calendars-chosen"_s,
        [](SnapshotContext& context) {
            // Every account open, one calendar and the reminder list turned off.
            auto view = settingsWindow(context, SettingsView::Tab::Calendars);
            CalendarsSettingsView* tab = view->calendarsTab();
            waitForLists(context, *tab);
            // expandAll() opens just the rows the model already has, so it has to follow the wait.
            tab->calendarList()->expandAll();
            // Top-level rows of this model are accounts and the calendars are their children, so
            // row 1 under this index is the account's second calendar. setShown() takes an
            // identifier, not a row, hence the lookup through the role.
            const QModelIndex account = tab->calendars().index(0, 0);
            tab->calendars().setShown(tab->calendars()
                                          .index(1, 0, account)
                                          .data(CalendarSelectionModel::CalendarIdentifierRole)
                                          .toString(),
                false);
            // Reminder lists are addressed without a parent: here row 0 is itself a list, the only
            // one in the fixed store.
            tab->reminderLists().setShown(tab->reminderLists()
                                              .index(0, 0)
                                              .data(CalendarSelectionModel::CalendarIdentifierRole)
                                              .toString(),
                false);
            return view;
        } },
    { u"settings-calendars-no-access"_s,
        [](SnapshotContext& context) {
            // A state that has not asked for access yet, over the same store.
            auto* state = new AppState(context.defaults, context.storeRoot, nullptr);
            // settingsWindow() can't be used here, as it always takes the context's loaded state.
            // This updater also gets an empty feed address instead of the example one.
            auto* updater = new SoftwareUpdater(std::make_unique<UpdateChecker>(QUrl(), u"1"_s));
            auto view = std::make_unique<SettingsView>(*state, *updater);
            // Both become children of the window, so they live exactly as long as it does. Qt
            // deletes children in the order they were added, after the window's own destructor
            // body has run: the updater first, then the state.
            updater->setParent(view.get());
            state->setParent(view.get());
            view->setFixedSize(SettingsView::windowWidth, SettingsView::windowHeight);
            view->setCurrentTab(SettingsView::Tab::Calendars);
            view->show();
            waitForLists(context, *view->calendarsTab());
            return std::unique_ptr<QWidget>(std::move(view));
        } },
    { u"settings-shortcuts"_s,
        [](SnapshotContext& context) {
            return settingsWindow(context, SettingsView::Tab::Shortcuts);
        } },
    { u"settings-worldclock-empty"_s,
        [](SnapshotContext& context) {
            // The empty list comes from the harness, whose defaults file is new for each picture;
            // nothing has to be cleared.
            return settingsWindow(context, SettingsView::Tab::WorldClock);
        } },
    { u"settings-worldclock"_s,
        [](SnapshotContext& context) {
            storeClocks(context);
            return settingsWindow(context, SettingsView::Tab::WorldClock);
        } },
    { u"settings-about"_s,
        [](SnapshotContext& context) {
            return settingsWindow(context, SettingsView::Tab::About);
        } },
    { u"timezone-picker"_s,
        [](SnapshotContext&) {
            // The callback does nothing, since no zone is picked in the picture.
            auto picker = std::make_unique<TimezonePickerView>([](const QString&) {});
            picker->setWindowModality(Qt::NonModal);
            picker->show();
            return std::unique_ptr<QWidget>(std::move(picker));
        } },
    { u"timezone-picker-search"_s,
        [](SnapshotContext&) {
            auto picker = std::make_unique<TimezonePickerView>([](const QString&) {});
            picker->setWindowModality(Qt::NonModal);
            // With case ignored, "new" is found in zone names such as America/New_York. It is
            // entered before show(), so the picker first appears with the search in place.
            picker->searchField()->setText(u"new"_s);
            picker->show();
            return std::unique_ptr<QWidget>(std::move(picker));
        } },
    { u"update-checking"_s, [](SnapshotContext&) { return updateDialog(std::nullopt); } },
    { u"update-available"_s,
        [](SnapshotContext&) {
            // The notes hold a heading, a list and a link, so the picture covers each kind of
            // formatting. The adjacent literals are joined into one string before the _s suffix
            // applies.
            return updateDialog(
                available(u"<h3>What's new</h3><ul><li>A settings window with six "
                          "tabs.</li><li>Launch at login.</li><li>World "
                          "clocks.</li></ul><p>See <a "
                          "href=\"https://mirelo.example/notes\">the notes</a>.</p>"_s));
        } },
    { u"update-available-no-notes"_s,
        [](SnapshotContext&) { return updateDialog(available(QString())); } },
    { u"update-up-to-date"_s,
        [](SnapshotContext&) {
            return updateDialog(UpdateCheckResult { UpdateCheckResult::Outcome::UpToDate, {}, {} });
        } },
    { u"update-failed"_s,
        [](SnapshotContext&) {
            // The message is looked up when the scene runs, not when the table is built, so it
            // comes in the language main() installed for that pass.
            return updateDialog(UpdateCheckResult {
                UpdateCheckResult::Outcome::Failed, {}, Localized::text("update.error.timedOut") });
        } },
};

} // namespace
