/*
 * Checks the agenda list and its event and reminder rows: menus, buttons drawn inside rows,
 * dimming, headers, keyboard movement and the notices shown instead of the list. Calendar files
 * are written to a temporary store and loaded into the application state, and a view on that state
 * is shown. Tests find a row by title, work out its rectangle, and click it or build its menu from
 * the record behind it. Effects are then read from recorders for opened links, the clipboard and
 * scripts, or from the store's files. Changes to the store arrive later, so those tests poll for
 * them.
 */
#include "AppStateHarness.h"
#include "RecordingPasteboard.h"
#include "RecordingScriptRunner.h"
#include "RecordingTodoApplication.h"
#include "RecordingWorkspace.h"
#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include "App/AppState.h"
#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/ScriptRunner/ScriptRunner.h"
#include "Services/EventStoreService.h"
#include "ViewModels/AgendaModel.h"
#include "ViewModels/RecordRow.h"
#include "ViewModels/RemindersViewModel.h"
#include "ViewModels/SearchViewModel.h"
#include "Views/Agenda/AgendaItemDelegate.h"
#include "Views/Agenda/AgendaListView.h"
#include "Views/Agenda/DaySectionHeader.h"
#include "Views/Agenda/EventRow.h"
#include "Views/Agenda/ReminderAgendaRow.h"
#include "Views/Components/PushButton.h"
#include "Views/Search/SearchView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Wednesday 12 March 2025, 09:41 in Rome.
QDateTime kNow()
{
    return rome(2025, 3, 12, 9, 41);
}

// The menu's entries by object name, "-" for a divider.
QStringList entries(const QMenu* menu)
{
    QStringList names;
    for (const QAction* action : menu->actions())
        names << (action->isSeparator() ? u"-"_s : action->objectName());
    return names;
}

// The first entry with this object name, or null. Tests that use the result straight away mostly
// compare the whole menu first, and a failed comparison ends the test before the pointer is used.
QAction* entry(const QMenu* menu, const QString& name)
{
    for (QAction* action : menu->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

// A record over a store event of a calendar that refuses changes.
CalendarEvent readOnlyEvent(std::optional<MeetingInfo> meeting, bool hasCalendar = true)
{
    // These objects are made in memory and never saved to the store, whose own collections can be
    // changed.
    auto calendar = std::make_shared<EKCalendar>();
    calendar->setCalendarIdentifier(u"holidays"_s);
    calendar->setTitle(u"Holidays"_s);
    calendar->setAllowsContentModifications(false);
    auto stored = std::make_shared<EKEvent>();
    stored->setEventIdentifier(u"holiday"_s);
    stored->setTitle(u"Holiday"_s);
    stored->setStartDate(rome(2025, 3, 12, 10));
    stored->setEndDate(rome(2025, 3, 12, 11));
    // Without this the event has no calendar to ask about changes, which has to lead to the same
    // menu as a calendar that refuses them.
    if (hasCalendar)
        stored->setCalendar(calendar);
    CalendarEvent record(stored, std::move(meeting));
    return record;
}

// A meeting with a fixed web link. The deep link is the address for the service's own application
// and may be missing.
MeetingInfo meeting(std::optional<QUrl> deepLink)
{
    return MeetingInfo { u"Zoom"_s, QUrl(u"https://zoom.us/j/5551234567"_s), std::move(deepLink),
        u"video.fill"_s };
}

} // namespace

// The view refers to the harness's state, so it is built after the harness and destroyed before
// it.
class AgendaListViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppStateHarness> m_harness;
    std::unique_ptr<AgendaListView> m_view;
    // The folder of the reminder list and the file of the rent reminder. Both are set by
    // writeStore, and tests compare them with what was opened, changed or deleted on disk.
    QString m_tasks;
    QString m_rentFile;

    AppState& state() { return *m_harness->state; }
    QListView* list() { return m_view->list(); }
    AgendaModel* model() { return m_view->model(); }

    // Writes one calendar and one reminder list below root. Around the fixed time of 09:41, today
    // gets a finished event, a running meeting, a later event, an overdue reminder and a completed
    // one. Tomorrow gets an event and a reminder, the day after an all-day event. Many tests
    // depend on this order, so a new item can shift the rows and headers they expect.
    void writeStore(const QString& root)
    {
        // Makes a collection: a folder with its name, colour and kind of content in three small
        // files. Returns the folder's path for the items.
        const auto collection = [&root](const QString& name, const QString& title,
                                    const QString& color, const QString& components) {
            const QString path = root + u"/Personal/"_s + name;
            QDir().mkpath(path);
            StoreFixture::write(path + u"/displayname"_s, title.toUtf8());
            StoreFixture::write(path + u"/color"_s, color.toUtf8());
            StoreFixture::write(path + u"/components"_s, components.toUtf8());
            return path;
        };
        const QString work = collection(u"work"_s, u"Work"_s, u"#3478F6"_s, u"VEVENT"_s);
        m_tasks = collection(u"tasks"_s, u"Tasks"_s, u"#FF3B30"_s, u"VTODO"_s);
        using F = StoreFixture;
        F::writeItem(work, u"breakfast.ics"_s,
            F::event("breakfast", "Breakfast", rome(2025, 3, 12, 8), rome(2025, 3, 12, 9)));
        // The link in the location is what makes this event a meeting, with a join button and
        // meeting entries in its menu.
        F::writeItem(work, u"sync.ics"_s,
            F::event("sync", "Product sync", rome(2025, 3, 12, 9, 30), rome(2025, 3, 12, 10),
                { "LOCATION:https://meet.google.com/abc-defg-hij" }));
        F::writeItem(work, u"lunch.ics"_s,
            F::event("lunch", "Lunch", rome(2025, 3, 12, 12), rome(2025, 3, 12, 13)));
        F::writeItem(work, u"dentist.ics"_s,
            F::event("dentist", "Dentist", rome(2025, 3, 13, 10), rome(2025, 3, 13, 11)));
        // In iCalendar the end date of an all-day event is exclusive, so from the 14th to the 15th
        // covers the 14th alone.
        F::writeItem(work, u"trip.ics"_s,
            "BEGIN:VEVENT\r\nUID:trip\r\nDTSTAMP:20250101T000000Z\r\nDTSTART;VALUE=DATE:"
            "20250314\r\nDTEND;VALUE=DATE:20250315\r\nSUMMARY:Trip\r\nEND:VEVENT\r\n");
        // Ten more days, from the 15th to the 24th, with one event each. They make the list much
        // taller than the view, which the scrolling tests need.
        for (int day = 15; day <= 24; ++day) {
            const QByteArray uid = "run" + QByteArray::number(day);
            F::writeItem(work, QString::fromLatin1(uid) + u".ics"_s,
                F::event(uid, "Morning run", rome(2025, 3, day, 7), rome(2025, 3, day, 8)));
        }
        // Due at 09:00, so 41 minutes overdue at 09:41. The URL gives the row its link button.
        m_rentFile = F::writeItem(m_tasks, u"rent.ics"_s,
            F::todo("rent", "Pay the rent",
                { "DUE;TZID=Europe/Rome:20250312T090000", "URL:https://bank.example.com/rent" }));
        F::writeItem(m_tasks, u"milk.ics"_s,
            F::todo("milk", "Buy milk", { "DUE;TZID=Europe/Rome:20250313T180000" }));
        // Due today at noon but already completed the evening before.
        F::writeItem(m_tasks, u"flights.ics"_s,
            F::todo("flights", "Book the flights",
                { "DUE;TZID=Europe/Rome:20250312T120000", "STATUS:COMPLETED",
                    "COMPLETED:20250311T180000Z" }));
    }

    // The first row with this title, or an invalid index if there is none. An index goes stale
    // when the model changes, so look the row up again after an action instead of keeping it.
    QModelIndex row(const QString& title)
    {
        for (int i = 0; i < model()->rowCount(); ++i) {
            const QModelIndex index = model()->index(i, 0);
            if (index.data(RecordRow::TitleRole).toString() == title)
                return index;
        }
        return {};
    }

    // The day header with this number, counted from 0 for today, or an invalid index.
    QModelIndex header(int number)
    {
        int seen = 0;
        for (int i = 0; i < model()->rowCount(); ++i) {
            const QModelIndex index = model()->index(i, 0);
            // The counter goes up for headers only, because the second condition is not evaluated
            // for other rows. For number 1 the first header compares 0 with 1, the second 1 with
            // 1.
            if (index.data(AgendaModel::RowKindRole).toInt() == AgendaRow::DayHeader
                && seen++ == number)
                return index;
        }
        return {};
    }

    // Gives the row helpers the geometry they would get when painting. It scrolls the row into
    // view first, since visualRect is relative to the scroll position; a later call can scroll
    // again and shift rectangles taken earlier.
    QStyleOptionViewItem optionFor(const QModelIndex& index)
    {
        list()->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(list()->viewport());
        option.rect = list()->visualRect(index);
        return option;
    }

    // The position is in viewport coordinates, the same as the rectangles from optionFor.
    void click(const QPoint& position)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, position);
    }

    // Sends the context menu event itself, because QTest's simulated mouse clicks do not produce
    // one. The event is handled before sendEvent returns, so the menu has to open without blocking
    // and is then found among the list's children.
    QMenu* secondaryClick(const QPoint& position)
    {
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, position, list()->viewport()->mapToGlobal(position));
        QApplication::sendEvent(list()->viewport(), &event);
        return openMenu();
    }

    QMenu* openMenu()
    {
        const QList<QMenu*> menus = list()->findChildren<QMenu*>();
        // A closed menu may still exist as a child, so only a visible one counts.
        for (QMenu* menu : menus) {
            if (menu->isVisible())
                return menu;
        }
        return nullptr;
    }

    // Deletes the menus at once, so that openMenu cannot find the previous one. Pointers to them
    // are invalid afterwards.
    void closeMenus() { qDeleteAll(list()->findChildren<QMenu*>()); }

    // The widgets that Tab reaches from a button before an agenda of appState, as in the
    // popover, where the toolbar comes after it.
    static QStringList tabStops(AppState& appState, int count)
    {
        // The window is on the stack and becomes the parent of the widgets through the layout, so
        // they are destroyed with it.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QPushButton(u"before"_s);
        before->setObjectName(u"before"_s);
        auto* agenda = new AgendaListView(appState);
        auto* after = new QPushButton(u"after"_s);
        after->setObjectName(u"after"_s);
        column->addWidget(before);
        column->addWidget(agenda);
        column->addWidget(after);
        window.show();
        window.activateWindow();
        // Focus moves only in an active window. If it does not become active, the empty list makes
        // the caller's comparison fail.
        if (!QTest::qWaitForWindowActive(&window))
            return {};
        before->setFocus(Qt::TabFocusReason);
        QStringList stops;
        for (int i = 0; i < count; ++i) {
            // The key goes to whichever widget has the focus at that moment. Past the last stop
            // Tab starts again from the first, so "before" can appear in the result.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops << QApplication::focusWidget()->objectName();
        }
        return stops;
    }

private Q_SLOTS:
    // The order matters: the files must be on disk before they are loaded, and the state is loaded
    // before the view is made. The small size of 320 x 200 leaves most rows outside the view.
    void init()
    {
        m_harness = std::make_unique<AppStateHarness>(kNow());
        writeStore(m_harness->storeRoot());
        TaskRunner::run(state().requestAccessAndLoad());
        m_view = std::make_unique<AgendaListView>(state());
        m_view->resize(320, 200);
        m_view->show();
        // Row rectangles and clicks rely on the layout of a window that is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup()
    {
        m_view.reset();
        m_harness.reset();
    }

    // Entries are compared by object name, so labels can change without touching these lists. The
    // meeting adds a group of its own with a second divider.
    void eventMenus_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("changeable, no meeting")
            << u"Breakfast"_s
            << QStringList { u"editEvent"_s, u"copyEventDetails"_s, u"openInCalendar"_s, u"-"_s,
                   u"deleteEvent"_s };
        QTest::newRow("changeable meeting")
            << u"Product sync"_s
            << QStringList { u"editEvent"_s, u"copyEventDetails"_s, u"openInCalendar"_s, u"-"_s,
                   u"joinMeeting"_s, u"copyMeetingLink"_s, u"-"_s, u"deleteEvent"_s };
    }

    void eventMenus()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        const auto record = row(title).data(RecordRow::RecordRole).value<CalendarEvent>();
        // The menu is built directly, without a click. It gets no parent, so the unique_ptr is its
        // sole owner.
        std::unique_ptr<QMenu> menu(EventRow::makeMenu(state(), record, nullptr));
        QCOMPARE(entries(menu.get()), expected);
        // The property marks the entry that deletes. An entry without the property reads as false,
        // which the next check relies on.
        QVERIFY(entry(menu.get(), u"deleteEvent"_s)->property("isDestructive").toBool());
        QVERIFY(!entry(menu.get(), u"copyEventDetails"_s)->property("isDestructive").toBool());
        // The service is recognised from the meeting's link and named in the label.
        if (record.meetingInfo)
            QCOMPARE(entry(menu.get(), u"joinMeeting"_s)->text(), u"Join Google Meet"_s);
    }

    // Editing and deleting are missing, and so is the divider that would come before the delete
    // entry. The menu must not end with a divider.
    void readOnlyMenus_data()
    {
        QTest::addColumn<bool>("hasMeeting");
        QTest::addColumn<bool>("hasCalendar");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("read-only")
            << false << true << QStringList { u"copyEventDetails"_s, u"openInCalendar"_s };
        QTest::newRow("read-only meeting")
            << true << true
            << QStringList { u"copyEventDetails"_s, u"openInCalendar"_s, u"-"_s, u"joinMeeting"_s,
                   u"copyMeetingLink"_s };
        QTest::newRow("no calendar")
            << false << false << QStringList { u"copyEventDetails"_s, u"openInCalendar"_s };
    }

    void readOnlyMenus()
    {
        QFETCH(bool, hasMeeting);
        QFETCH(bool, hasCalendar);
        QFETCH(QStringList, expected);
        // Both branches have to give an optional, hence the explicit wrapping of the meeting.
        const CalendarEvent record = readOnlyEvent(
            hasMeeting ? std::optional(meeting(std::nullopt)) : std::nullopt, hasCalendar);
        std::unique_ptr<QMenu> menu(EventRow::makeMenu(state(), record, nullptr));
        QCOMPARE(entries(menu.get()), expected);
    }

    // The label of the toggle depends on whether the reminder is completed. The link entry appears
    // when there is a link that may be opened, and the delete entry needs an identifier.
    void reminderMenus_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("dropIdentifier");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("toggleText");
        QTest::newRow("open, with a link")
            << u"Pay the rent"_s << false
            << QStringList { u"toggleCompletion"_s, u"openLink"_s, u"copyReminderDetails"_s,
                   u"openInReminders"_s, u"-"_s, u"deleteReminder"_s }
            << u"Mark as Completed"_s;
        QTest::newRow("completed, no link")
            << u"Book the flights"_s << false
            << QStringList { u"toggleCompletion"_s, u"copyReminderDetails"_s, u"openInReminders"_s,
                   u"-"_s, u"deleteReminder"_s }
            << u"Mark as Incomplete"_s;
        // Uses the same reminder as the first row; reminderMenus swaps its link for a local file,
        // and the link entry has to disappear.
        QTest::newRow("local-file link")
            << u"Pay the rent"_s << false
            << QStringList { u"toggleCompletion"_s, u"copyReminderDetails"_s, u"openInReminders"_s,
                   u"-"_s, u"deleteReminder"_s }
            << u"Mark as Completed"_s;
        // Without an identifier the delete entry goes together with its divider.
        QTest::newRow("no identifier")
            << u"Buy milk"_s << true
            << QStringList { u"toggleCompletion"_s, u"copyReminderDetails"_s, u"openInReminders"_s }
            << u"Mark as Completed"_s;
    }

    void reminderMenus()
    {
        QFETCH(QString, title);
        QFETCH(bool, dropIdentifier);
        QFETCH(QStringList, expected);
        QFETCH(QString, toggleText);
        // A copy of the record, so the changes below reach the menu but neither the model nor the
        // store.
        auto record = row(title).data(RecordRow::RecordRole).value<CalendarEvent>();
        QVERIFY(record.isReminder);
        if (dropIdentifier)
            record.reminderIdentifier.reset();
        // Tied to the row's name in reminderMenus_data. If that name changes, the link is no
        // longer replaced.
        if (QByteArray(QTest::currentDataTag()) == "local-file link")
            record.reminderURL = QUrl(u"file:///etc/passwd"_s);
        std::unique_ptr<QMenu> menu(ReminderAgendaRow::makeMenu(state(), record, nullptr));
        QCOMPARE(entries(menu.get()), expected);
        QCOMPARE(entry(menu.get(), u"toggleCompletion"_s)->text(), toggleText);
        // The row without an identifier has no delete entry, so the lookup would return null
        // there.
        if (!dropIdentifier)
            QVERIFY(entry(menu.get(), u"deleteReminder"_s)->property("isDestructive").toBool());
    }

    void secondaryClickAnywhereInTheRowOpensItsMenu()
    {
        const QModelIndex sync = row(u"Product sync"_s);
        // Brings the row into view and keeps its place; the points below are measured from its
        // edges.
        const QRect rect = optionFor(sync).rect;
        // The colour bar's gap, the text, the space before the join button, the join button.
        for (const QPoint& point : { QPoint(rect.left() + 14, rect.center().y()), rect.center(),
                 QPoint(rect.right() - 30, rect.top() + 2),
                 QPoint(rect.right() - 14, rect.center().y()) }) {
            QMenu* menu = secondaryClick(point);
            // The message names the point, since a failure inside the loop would not tell which
            // one it was.
            QVERIFY2(menu, qPrintable(u"at %1,%2"_s.arg(point.x()).arg(point.y())));
            QCOMPARE(menu->objectName(), u"eventRowMenu"_s);
            QVERIFY(entry(menu, u"joinMeeting"_s));
            // Without this the next round could find the old menu and pass without a new one
            // having opened.
            closeMenus();
        }

        const QRect rent = optionFor(row(u"Pay the rent"_s)).rect;
        // Close to the lower edge of the row: a part without text or button belongs to it as well.
        QMenu* menu = secondaryClick(QPoint(rent.center().x(), rent.bottom() - 1));
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), u"reminderRowMenu"_s);
        closeMenus();

        // A header has no menu.
        QVERIFY(!secondaryClick(optionFor(header(0)).rect.center()));
    }

    // Both the Menu key and Shift+F10 are common ways to ask for a context menu from the keyboard.
    void keyboardOpensTheCurrentRowsMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << Qt::KeyboardModifiers();
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }

    // The menu has to follow the current row and not the mouse position. Two rows of different
    // kinds are tried in turn, and the object name tells which kind of menu came up.
    void keyboardOpensTheCurrentRowsMenu()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        list()->setFocus();
        list()->setCurrentIndex(row(u"Pay the rent"_s));
        QTest::keyClick(list(), Qt::Key(key), modifiers);
        QMenu* menu = openMenu();
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), u"reminderRowMenu"_s);
        closeMenus();

        list()->setCurrentIndex(row(u"Breakfast"_s));
        QTest::keyClick(list(), Qt::Key(key), modifiers);
        QVERIFY(openMenu());
        QCOMPARE(openMenu()->objectName(), u"eventRowMenu"_s);
        closeMenus();
    }

    void joinOpensTheMeeting()
    {
        // The recorders are declared before the clicks and the menu entries whose effects they
        // collect.
        RecordingWorkspace workspace;
        RecordingPasteboard pasteboard;
        const QModelIndex sync = row(u"Product sync"_s);
        const QStyleOptionViewItem option = optionFor(sync);
        // The button is no widget but an area painted in the row, so its place is computed from
        // the same option the delegate gets. The area is empty for an event without a meeting.
        const QRect join = EventRow::joinButtonRect(option, sync);
        QVERIFY(!join.isEmpty());
        QVERIFY(EventRow::joinButtonRect(optionFor(row(u"Lunch"_s)), row(u"Lunch"_s)).isEmpty());

        // A click elsewhere in the row does nothing.
        click(option.rect.center());
        QVERIFY(workspace.opened.isEmpty());

        // A click inside the painted area opens the meeting's web link.
        click(join.center());
        const QUrl web(u"https://meet.google.com/abc-defg-hij"_s);
        QCOMPARE(workspace.opened, QList<QUrl> { web });

        const auto record = sync.data(RecordRow::RecordRole).value<CalendarEvent>();
        std::unique_ptr<QMenu> menu(EventRow::makeMenu(state(), record, nullptr));
        // The menu entry has to do the same as the button, so the same link is recorded a second
        // time.
        entry(menu.get(), u"joinMeeting"_s)->trigger();
        QCOMPARE(workspace.opened, (QList<QUrl> { web, web }));
        entry(menu.get(), u"copyMeetingLink"_s)->trigger();
        // The clipboard is cleared before the link is set, and the order of the two steps is part
        // of the check.
        QCOMPARE(pasteboard.operations, (QStringList { u"clear"_s, u"set:"_s + web.toString() }));
    }

    void joinPrefersTheApplicationLink()
    {
        RecordingWorkspace workspace;
        RecordingPasteboard pasteboard;
        const QUrl app(u"zoommtg://zoom.us/join?confno=5551234567"_s);
        const QUrl web(u"https://zoom.us/j/5551234567"_s);
        // Tells the recorder for which schemes an application is present. With one for the deep
        // link that link is opened; a meeting without a deep link goes straight to the web.
        workspace.handledSchemes = { u"zoommtg"_s };
        EventRow::join(meeting(app));
        EventRow::join(meeting(std::nullopt));
        QCOMPARE(workspace.opened, (QList<QUrl> { app, web }));
        // Without an application for its scheme, the web link.
        workspace.opened.clear();
        workspace.handledSchemes.clear();
        EventRow::join(meeting(app));
        QCOMPARE(workspace.opened, QList<QUrl> { web });
        // The web link is the one copied.
        EventRow::copyMeetingLink(meeting(app));
        QCOMPARE(pasteboard.contents, u"https://zoom.us/j/5551234567"_s);
    }

    void copyAndOpenInCalendar()
    {
        RecordingPasteboard pasteboard;
        RecordingScriptRunner scripts;
        const auto record
            = row(u"Product sync"_s).data(RecordRow::RecordRole).value<CalendarEvent>();
        std::unique_ptr<QMenu> menu(EventRow::makeMenu(state(), record, nullptr));
        entry(menu.get(), u"copyEventDetails"_s)->trigger();
        // Title, time span and location, a line for each.
        QCOMPARE(pasteboard.contents,
            u"Product sync\n09:30 - 10:00\nhttps://meet.google.com/abc-defg-hij"_s);
        entry(menu.get(), u"openInCalendar"_s)->trigger();
        // value(0) gives an empty string if no script was run, so the comparison fails instead of
        // reading past the end of the list.
        QCOMPARE(scripts.scripts.value(0), ScriptRunner::activationScript());

        const auto rent = row(u"Pay the rent"_s).data(RecordRow::RecordRole).value<CalendarEvent>();
        std::unique_ptr<QMenu> reminderMenu(ReminderAgendaRow::makeMenu(state(), rent, nullptr));
        entry(reminderMenu.get(), u"copyReminderDetails"_s)->trigger();
        // Only the start is compared: the title, then the due date on a new line.
        QVERIFY(pasteboard.contents.startsWith(u"Pay the rent\nMar 12"_s));
    }

    void reminderLinkAndRemindersApplication()
    {
        RecordingWorkspace workspace;
        RecordingTodoApplication todo;
        // A reminder without a link has no button area, so a click there cannot open anything.
        QVERIFY(ReminderAgendaRow::linkButtonRect(optionFor(row(u"Buy milk"_s)), row(u"Buy milk"_s))
                    .isEmpty());
        const QModelIndex rent = row(u"Pay the rent"_s);
        const QRect link = ReminderAgendaRow::linkButtonRect(optionFor(rent), rent);
        QVERIFY(!link.isEmpty());
        // The link button is an area painted in the row, like the join button of an event, and is
        // clicked through the viewport.
        click(link.center());
        QCOMPARE(workspace.opened, QList<QUrl> { QUrl(u"https://bank.example.com/rent"_s) });
        // Script and local-file links are never opened.
        ReminderAgendaRow::openLink(QUrl(u"javascript:alert(1)"_s));
        // QUrl turns the scheme into lower case when parsing, so the capital letters make no
        // difference.
        ReminderAgendaRow::openLink(QUrl(u"FILE:///etc/passwd"_s));
        QCOMPARE(workspace.opened.size(), 1);

        const auto record = rent.data(RecordRow::RecordRole).value<CalendarEvent>();
        std::unique_ptr<QMenu> menu(ReminderAgendaRow::makeMenu(state(), record, nullptr));
        // The menu entry opens the link again, which takes the count from one to two.
        entry(menu.get(), u"openLink"_s)->trigger();
        QCOMPARE(workspace.opened.size(), 2);

        entry(menu.get(), u"openInReminders"_s)->trigger();
        QCOMPARE(todo.openCount, 1);
        // Still two: the to-do application was opened and no folder in its place.
        QCOMPARE(workspace.opened.size(), 2);

        // Without a to-do application: the folder of the reminder lists.
        todo.isInstalled = false;
        entry(menu.get(), u"openInReminders"_s)->trigger();
        // The recorder counts the attempt even though no application is there. The folder is
        // opened after that, and possibly later, hence the waiting.
        QCOMPARE(todo.openCount, 2);
        QVERIFY(TaskRunner::waitUntil([&] { return workspace.opened.size() == 3; }));
        QCOMPARE(workspace.opened.last(), QUrl::fromLocalFile(m_tasks));
    }

    void togglingAndDeletingReachTheStore()
    {
        // The circle completes.
        QModelIndex rent = row(u"Pay the rent"_s);
        // The circle is painted in the row as well and is hit through its computed area.
        click(ReminderAgendaRow::circleButtonRect(optionFor(rent), rent).center());
        // The change is saved and comes back through the model, so the row is looked up again on
        // each try instead of through the old index.
        QVERIFY(TaskRunner::waitUntil(
            [&] { return row(u"Pay the rent"_s).data(RecordRow::IsCompletedRole).toBool(); }));
        // Checks the file itself, so the change has reached the store and not just the display.
        QVERIFY(StoreFixture::read(m_rentFile).contains("STATUS:COMPLETED"));

        // The menu's entry opens it again.
        auto record = row(u"Pay the rent"_s).data(RecordRow::RecordRole).value<CalendarEvent>();
        std::unique_ptr<QMenu> menu(ReminderAgendaRow::makeMenu(state(), record, nullptr));
        QCOMPARE(entry(menu.get(), u"toggleCompletion"_s)->text(), u"Mark as Incomplete"_s);
        entry(menu.get(), u"toggleCompletion"_s)->trigger();
        QVERIFY(TaskRunner::waitUntil(
            [&] { return !row(u"Pay the rent"_s).data(RecordRow::IsCompletedRole).toBool(); }));
        QVERIFY(!StoreFixture::read(m_rentFile).contains("STATUS:COMPLETED"));

        // Deleting asks nothing.
        record = row(u"Pay the rent"_s).data(RecordRow::RecordRole).value<CalendarEvent>();
        // Built from the record fetched just now, because the earlier menu still holds the
        // completed state.
        menu.reset(ReminderAgendaRow::makeMenu(state(), record, nullptr));
        entry(menu.get(), u"deleteReminder"_s)->trigger();
        // The row is gone once the lookup returns an invalid index. The file must be gone too,
        // while the other reminder stays.
        QVERIFY(TaskRunner::waitUntil([&] { return !row(u"Pay the rent"_s).isValid(); }));
        QVERIFY(!QFile::exists(m_rentFile));
        QVERIFY(row(u"Buy milk"_s).isValid());
    }

    // Unlike a reminder, an event is not deleted straight from the menu. The entry stores it in
    // the state as pending and asks for confirmation, which is what gets checked.
    void deletingAnEventGoesThroughThePopover()
    {
        const auto record = row(u"Breakfast"_s).data(RecordRow::RecordRole).value<CalendarEvent>();
        std::unique_ptr<QMenu> menu(EventRow::makeMenu(state(), record, nullptr));
        entry(menu.get(), u"deleteEvent"_s)->trigger();
        QVERIFY(state().isShowingDeleteConfirmation());
        QCOMPARE(state().pendingDeleteEvent()->id, record.id);
    }

    // The first two headers are words, the third is a date. In Italian the day comes before the
    // month, and the capital letters keep the accent.
    void headers_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("en") << u"en"_s
                            << QStringList { u"TODAY"_s, u"TOMORROW"_s, u"FRIDAY, MAR 14"_s };
        QTest::newRow("it") << u"it"_s
                            << QStringList { u"OGGI"_s, u"DOMANI"_s, u"VENERDÌ 14 MAR"_s };
    }

    void headers()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        // Language and locale are separate settings and are switched together, since the headers
        // mix translated words with a formatted date.
        LocaleGuard locale(language == u"it" ? QLocale(QLocale::Italian, QLocale::Italy)
                                             : QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(Localized::installLanguage(language));
        QStringList shown;
        for (int i = 0; i < 3; ++i)
            shown << DaySectionHeader::displayText(header(i));
        // Goes back to English before the comparison, because a failed QCOMPARE leaves the
        // function and later tests expect English.
        Localized::installLanguage(u"en"_s);
        QCOMPARE(shown, expected);
        QVERIFY(header(0).data(AgendaModel::IsTodayRole).toBool());
        QVERIFY(!header(1).data(AgendaModel::IsTodayRole).toBool());
    }

    // The event ends at 09:00:00. It is still bright at that very second and dimmed one second
    // later.
    void dimming_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("before the end") << rome(2025, 3, 12, 8, 59, 59) << false;
        QTest::newRow("at the end") << rome(2025, 3, 12, 9) << false;
        QTest::newRow("just after") << rome(2025, 3, 12, 9, 0, 1) << true;
    }

    void dimming()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, dimmed);
        // The clock moves after the view was built. The delegate compares with the time at the
        // moment of asking, so no reload is needed.
        m_harness->clock.set(now);
        const AgendaItemDelegate* delegate = m_view->delegate();
        QCOMPARE(delegate->isDimmed(row(u"Breakfast"_s)), dimmed);
        // Reminders never, overdue or done.
        m_harness->clock.set(rome(2025, 3, 12, 23));
        QVERIFY(!delegate->isDimmed(row(u"Pay the rent"_s)));
        QVERIFY(!delegate->isDimmed(row(u"Book the flights"_s)));
        QVERIFY(!delegate->isDimmed(header(0)));
    }

    void searchResultsAreEventRowsNeverDimmed()
    {
        SearchView search(state());
        // The search list must use the same kind of delegate as the agenda; any other type gives
        // null here.
        auto* delegate = qobject_cast<AgendaItemDelegate*>(search.resultList()->itemDelegate());
        QVERIFY(delegate);
        const auto past = row(u"Breakfast"_s).data(RecordRow::RecordRole).value<CalendarEvent>();
        state().searchVM().setSearchText(u"Breakfast"_s);
        state().searchVM().setResults({ past });
        const QModelIndex result = search.resultList()->model()->index(0, 0);
        // The record does count as past, as it ended at 09:00 and it is now 09:41. The bright row
        // is therefore the delegate's choice for search results.
        QVERIFY(result.data(RecordRow::IsPastRole).toBool());
        QVERIFY(!delegate->isDimmed(result));
        // Opens the menu without a mouse event and returns whether there was one. The menu is then
        // found below the result list.
        QVERIFY(delegate->openMenu(result));
        QCOMPARE(entries(search.resultList()->findChild<QMenu*>(u"eventRowMenu"_s)).first(),
            u"editEvent"_s);
    }

    void searchResultsTakeTheirOwnHeight()
    {
        // A result without a location first, then one with a location and a meeting badge.
        SearchView search(state());
        search.resize(320, SearchView::Height);
        search.show();
        QVERIFY(QTest::qWaitForWindowExposed(&search));
        const auto record = [this](const QString& title) {
            return row(title).data(RecordRow::RecordRole).value<CalendarEvent>();
        };
        // The letter occurs in both titles, so the two results fit the search text.
        state().searchVM().setSearchText(u"u"_s);
        state().searchVM().setResults({ record(u"Lunch"_s), record(u"Product sync"_s) });
        QListView* results = search.resultList();
        QCOMPARE(results->model()->rowCount(), 2);
        QList<int> heights;
        // Compares the height the list gives a row with the height the delegate asks for that same
        // row. If the list used the first row's height for both, the taller second row would be
        // cut off.
        for (int i = 0; i < 2; ++i) {
            const QModelIndex index = results->model()->index(i, 0);
            QStyleOptionViewItem option;
            option.initFrom(results->viewport());
            option.rect = results->visualRect(index);
            QCOMPARE(option.rect.height(),
                results->itemDelegateForIndex(index)->sizeHint(option, index).height());
            heights << option.rect.height();
        }
        QVERIFY(heights.at(1) > heights.at(0));
    }

    void noticesAndThePrivacyButton()
    {
        QCOMPARE(m_view->content(), AgendaListView::Content::List);
        // The view limits its own height to 200, the same height init gives it.
        QCOMPARE(m_view->maximumHeight(), 200);

        // Days beyond what is loaded: no header, the empty notice.
        state().setSelectedDate(rome(2026, 1, 1, 12));
        QCOMPARE(model()->rowCount(), 0);
        QCOMPARE(m_view->content(), AgendaListView::Content::Empty);
        state().setSelectedDate(kNow());
        QCOMPARE(m_view->content(), AgendaListView::Content::List);

        // Before calendar access is known, reminders loaded or not.
        AppState waiting(m_harness->defaults, m_harness->storeRoot(), &m_harness->center);
        // Reminders alone are loaded, so there would be something to list. The notice about
        // missing access has to win all the same.
        TaskRunner::run(waiting.remindersVM().fetchReminders({}));
        QVERIFY(!waiting.agendaEvents().isEmpty());
        AgendaListView noAccess(waiting);
        QCOMPARE(noAccess.content(), AgendaListView::Content::NoAccess);

        RecordingWorkspace workspace;
        noAccess.privacySettingsButton()->click();
        // The button opens the root folder of the store.
        QCOMPARE(
            workspace.opened, QList<QUrl> { QUrl::fromLocalFile(waiting.eventStore().rootPath()) });

        // Once access is given, the existing view changes from the notice to the list by itself.
        TaskRunner::run(waiting.requestAccessAndLoad());
        QCOMPARE(noAccess.content(), AgendaListView::Content::List);
    }

    // A click makes the row current and gives the list the focus, but must not draw a ring or
    // highlight. Whole images are compared, so any visible trace of the click would show up.
    void aClickOnARowShowsNothingAndTheKeyboardRingsIt()
    {
        // Focus and its drawing depend on an active window, so it is made active before the first
        // image is taken.
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        const QImage before = list()->viewport()->grab().toImage();
        const QRect lunch = list()->visualRect(row(u"Lunch"_s));
        click(QPoint(lunch.center().x() - 60, lunch.center().y()));
        QCOMPARE(list()->currentIndex(), row(u"Lunch"_s));
        QVERIFY(list()->hasFocus());
        QCOMPARE(list()->viewport()->grab().toImage(), before);

        // The keyboard shows where it is.
        QTest::keyClick(list(), Qt::Key_Up);
        // Moving with a key has to show the current row, so the image must now differ from the one
        // before the click.
        QVERIFY(list()->viewport()->grab().toImage() != before);
    }

    void theKeyboardStepsOverHeaders()
    {
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        const auto kind
            = [](const QModelIndex& index) { return index.data(AgendaModel::RowKindRole).toInt(); };
        // Entering with Tab picks a current row. Row 0 is today's header, so the choice falls on
        // row 1.
        list()->setFocus(Qt::TabFocusReason);
        QCOMPARE(list()->currentIndex().row(), 1);
        QVERIFY(kind(list()->currentIndex()) != AgendaRow::DayHeader);

        // From today's last row down to tomorrow's first, and back.
        list()->setCurrentIndex(row(u"Lunch"_s));
        QTest::keyClick(list(), Qt::Key_Down);
        // The row right after tomorrow's header: the header between the two days is stepped over.
        QCOMPARE(list()->currentIndex().row(), header(1).row() + 1);
        // The day key writes month and day without leading zeros.
        QCOMPARE(list()->currentIndex().data(AgendaModel::DayKeyRole).toString(), u"2025-3-13"_s);
        QTest::keyClick(list(), Qt::Key_Up);
        QCOMPARE(list()->currentIndex(), row(u"Lunch"_s));

        // Above the first row there is only its header, which comes into view.
        list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum());
        list()->setCurrentIndex(model()->index(1, 0));
        QTest::keyClick(list(), Qt::Key_Up);
        // No selectable row lies above row 1, so the current row stays. The key press still
        // scrolls until the header above it is at the top.
        QCOMPARE(list()->currentIndex().row(), 1);
        QCOMPARE(list()->visualRect(header(0)).top(), 0);
    }

    void tabGoesThroughEveryContent()
    {
        // The rows together are one Tab stop; the next Tab leaves the agenda. Moving between rows
        // is left to the arrow keys.
        QCOMPARE(tabStops(state(), 2), (QStringList { u"agendaRows"_s, u"after"_s }));

        // Nothing to stop at in the empty notice: Tab goes past it.
        state().setSelectedDate(rome(2026, 1, 1, 12));
        // The first Tab passes over the agenda to the button after it, and the second wraps round
        // to the button before.
        QCOMPARE(tabStops(state(), 2), (QStringList { u"after"_s, u"before"_s }));

        // Without access, the privacy button and on.
        AppState waiting(m_harness->defaults, m_harness->storeRoot(), &m_harness->center);
        // With the notice about access, its button is the one stop inside the agenda.
        QCOMPARE(
            tabStops(waiting, 2), (QStringList { u"openPrivacySettingsButton"_s, u"after"_s }));
    }

    void moreRowsThanFitScrollHeadersAndAll()
    {
        QScrollBar* bar = list()->verticalScrollBar();
        // The range of the scroll bar is known once the rows are laid out, so this waits for it.
        // More than 200 leaves room for the scroll to 100 below.
        QVERIFY(TaskRunner::waitUntil([&] { return bar->maximum() > 200; }));
        const QModelIndex first = header(0);
        QCOMPARE(list()->visualRect(first).top(), 0);
        // The bar counts in pixels: a value of 100 moves the first header to -100. It scrolls away
        // with its rows and does not stick to the top.
        bar->setValue(100);
        QCOMPARE(list()->visualRect(first).top(), -100);
    }
};

MIRELO_TEST_MAIN(AgendaListViewTest)
#include "tst_AgendaListView.moc"
