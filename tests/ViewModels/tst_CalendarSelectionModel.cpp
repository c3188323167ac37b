/*
 * Exercises the calendar and reminder-list picker against a real folder tree written to disk, not
 * against a mocked store. Before each test a fresh harness gets the same accounts, collections and
 * reminders, and access is requested; the test then builds a model, runs its load and reads the
 * rows back through item roles. Switching a box writes a list of identifiers to the defaults, and
 * the tests compare that stored list, the check states and the emitted signals with each other.
 * The free helpers flatten the two-level tree or the flat list into plain lists, so one set of
 * helpers serves both kinds of model.
 */
#include "App/AppState.h"
#include "AppStateHarness.h"
#include "ModelChangeSpy.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Services/EventStoreService.h"
#include "Services/ReminderService.h"
#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"
#include "ViewModels/CalendarSelectionModel.h"
#include "ViewModels/EventsViewModel.h"
#include "ViewModels/RemindersViewModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Kind = CalendarSelectionModel::Kind;

// The title is written as the UTF-8 of the string as given, with no normalization, so a composed
// and a decomposed spelling reach the disk as different bytes.
void account(const QString& root, const QString& folder, const QString& title)
{
    QDir().mkpath(root + u'/' + folder);
    StoreFixture::write(root + u'/' + folder + u"/displayname"_s, title.toUtf8());
}

// The components text decides which model lists the collection: VEVENT ones show up as calendars,
// VTODO ones as reminder lists. Folder names need to be unique only within an account, as several
// accounts here have a c1. The path is returned so that a caller can write items into the
// collection.
QString collection(const QString& root, const QString& account, const QString& folder,
    const QString& title, const QByteArray& components)
{
    const QString path = root + u'/' + account + u'/' + folder;
    QDir().mkpath(path);
    StoreFixture::write(path + u"/displayname"_s, title.toUtf8());
    StoreFixture::write(path + u"/color"_s, "#336699");
    StoreFixture::write(path + u"/components"_s, components);
    return path;
}

// The tree as "group: calendar, calendar" lines, or the flat list's titles.
QStringList describe(const QAbstractItemModel& model)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex top = model.index(row, 0);
        // A top row without the group flag is an item of the flat list, so it gives its bare
        // title. A group gives its title, a colon and its children, as in "Zeta: Z".
        if (!top.data(CalendarSelectionModel::IsGroupRole).toBool()) {
            lines << top.data().toString();
            continue;
        }
        QStringList children;
        for (int child = 0; child < model.rowCount(top); ++child)
            children << model.index(child, 0, top).data().toString();
        lines << top.data().toString() + u": "_s + children.join(u", "_s);
    }
    return lines;
}

// Every item row, groups' children included, in order.
QList<QModelIndex> items(const QAbstractItemModel& model)
{
    QList<QModelIndex> out;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex top = model.index(row, 0);
        if (!top.data(CalendarSelectionModel::IsGroupRole).toBool())
            out << top;
        // A flat item has no children, so this loop adds nothing for it; for a group it adds the
        // children, while the group row itself is left out.
        for (int child = 0; child < model.rowCount(top); ++child)
            out << model.index(child, 0, top);
    }
    return out;
}

// nth counts from zero among the rows with exactly this title, case included, so "Alpha" does not
// find "alpha".
QModelIndex itemTitled(const QAbstractItemModel& model, const QString& title, int nth = 0)
{
    for (const QModelIndex& index : items(model)) {
        // The decrement runs only after a title match, because && stops at the first false
        // operand. For "Team" with nth 1, the first Team compares 1 with 0 and lowers nth to 0,
        // and the second one is returned.
        if (index.data().toString() == title && nth-- == 0)
            return index;
    }
    // An invalid index has no data, so idOf turns a missing title into an empty string and does
    // not crash.
    return QModelIndex();
}

QString idOf(const QModelIndex& index)
{
    return index.data(CalendarSelectionModel::CalendarIdentifierRole).toString();
}

// The titles whose boxes are off.
QStringList unchecked(const QAbstractItemModel& model)
{
    QStringList titles;
    for (const QModelIndex& index : items(model)) {
        // A missing check state converts to 0, which is also the value of Qt::Unchecked. Group
        // rows have no check state and would be counted as off here, which is why the loop goes
        // over items() and not over the top rows.
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Unchecked)
            titles << index.data().toString();
    }
    return titles;
}

} // namespace

// Qt Test calls init before and cleanup after each test slot, so no test sees the defaults or
// files another one left. Models are locals of the slots and are gone before cleanup destroys the
// state they refer to.
class CalendarSelectionModelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppStateHarness> m_harness;

    AppState& state() { return *m_harness->state; }
    UserDefaults& defaults() { return m_harness->defaults; }

    QStringList stored(const QString& key)
    {
        // The word "absent" stands for a key with no list, which keeps that case apart from a
        // stored empty list. The result is sorted, so expected lists have to be sorted too.
        QStringList list = defaults().stringListValue(key).value_or(QStringList { u"absent"_s });
        list.sort();
        return list;
    }

    // Each title gives only its first match. With two calendars called Team, the caller has to add
    // the identifier of the second one itself.
    QStringList idsOf(const QAbstractItemModel& model, const QStringList& titles)
    {
        QStringList ids;
        for (const QString& title : titles)
            ids << idOf(itemTitled(model, title));
        ids.sort();
        return ids;
    }

private Q_SLOTS:
    void init()
    {
        m_harness = std::make_unique<AppStateHarness>(rome(2025, 3, 5, 9));
        const QString root = m_harness->storeRoot();
        account(root, u"a-work"_s, u"Work"_s);
        // The titles in this account are chosen for the sorting test: alpha and Alpha differ only
        // in case, and c1 and c4 share a title, so only their identifiers tell them apart.
        collection(root, u"a-work"_s, u"c1"_s, u"Team"_s, "VEVENT");
        collection(root, u"a-work"_s, u"c2"_s, u"alpha"_s, "VEVENT");
        collection(root, u"a-work"_s, u"c3"_s, u"Alpha"_s, "VEVENT");
        collection(root, u"a-work"_s, u"c4"_s, u"Team"_s, "VEVENT");
        const QString errands = collection(root, u"a-work"_s, u"tasks"_s, u"Errands"_s, "VTODO");
        // A second account with the title Work, whose Beta must end up in the same group as the
        // calendars of the first.
        account(root, u"b-work"_s, u"Work"_s);
        collection(root, u"b-work"_s, u"c1"_s, u"Beta"_s, "VEVENT");
        account(root, u"c-home"_s, u"home"_s);
        collection(root, u"c-home"_s, u"c1"_s, u"Family"_s, "VEVENT");
        const QString groceries
            = collection(root, u"c-home"_s, u"tasks"_s, u"Groceries"_s, "VTODO");
        account(root, u"d-zeta"_s, u"Zeta"_s);
        collection(root, u"d-zeta"_s, u"c1"_s, u"Z"_s, "VEVENT");
        // The same title composed and decomposed.
        account(root, u"e-cafe"_s, u"Caf\u00e9"_s);
        collection(root, u"e-cafe"_s, u"c1"_s, u"Espresso"_s, "VEVENT");
        account(root, u"f-cafe"_s, u"Cafe\u0301"_s);
        collection(root, u"f-cafe"_s, u"c1"_s, u"Latte"_s, "VEVENT");

        // Both reminders are due on the harness's own day, one and two hours after its 9:00 start.
        StoreFixture::writeItem(errands, u"1.ics"_s,
            StoreFixture::todo("e1", "Post office", { "DUE;TZID=Europe/Rome:20250305T100000" }));
        StoreFixture::writeItem(groceries, u"1.ics"_s,
            StoreFixture::todo("g1", "Milk", { "DUE;TZID=Europe/Rome:20250305T110000" }));

        // Events and reminders are granted separately, and both are needed before a test loads. A
        // failure here makes Qt Test skip the test slot.
        QVERIFY(TaskRunner::run(state().eventStore().requestAccess()));
        QVERIFY(TaskRunner::run(state().reminderService().requestAccess()));
    }

    void cleanup() { m_harness.reset(); }

    void calendarsGroupedByAccount()
    {
        CalendarSelectionModel model(state(), Kind::Calendars);
        // The tester follows the model's signals and reports breaches of the item model contract
        // as test failures. It is attached before the load so that it also sees the first rows
        // arrive.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        TaskRunner::run(model.load());
        // Plain code point order, case counting; equal titles make one group and keep the
        // store's order.
        QCOMPARE(describe(model),
            QStringList({ u"Caf\u00e9: Espresso, Latte"_s,
                u"Work: Alpha, Beta, Team, Team, alpha"_s, u"Zeta: Z"_s, u"home: Family"_s }));
        const QModelIndex firstTeam = itemTitled(model, u"Team"_s, 0);
        const QModelIndex secondTeam = itemTitled(model, u"Team"_s, 1);
        QVERIFY(idOf(firstTeam) != idOf(secondTeam));
        QVERIFY(firstTeam.row() < secondTeam.row());
        // A second store opened on the same folder gives the reference order for the two equal
        // titles, independently of the model under test.
        EKEventStore store(m_harness->storeRoot());
        QVERIFY(store.requestFullAccessToEvents());
        QStringList teamsInStoreOrder;
        for (const EKCalendarPtr& calendar : store.calendarsForEntityType(EKEntityType::Event)) {
            if (calendar->title() == u"Team"_s)
                teamsInStoreOrder << calendar->calendarIdentifier();
        }
        QCOMPARE(teamsInStoreOrder, QStringList({ idOf(firstTeam), idOf(secondTeam) }));

        // Row 1 is Work: by code point C comes before W, W before Z, and the lower-case h of home
        // after them all.
        const QModelIndex group = model.index(1, 0);
        QCOMPARE(group.data(CalendarSelectionModel::SourceTitleRole).toString(), u"Work"_s);
        // A group is only a heading: it has no box, and an attempt to set one is refused.
        QCOMPARE(group.data(Qt::CheckStateRole), QVariant());
        QVERIFY(!(model.flags(group) & Qt::ItemIsUserCheckable));
        QVERIFY(!model.setData(group, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(
            firstTeam.data(CalendarSelectionModel::ColorRole).value<QColor>(), QColor(0x336699));
        QCOMPARE(firstTeam.data(CalendarSelectionModel::SourceTitleRole).toString(), u"Work"_s);
        QVERIFY(model.flags(firstTeam) & Qt::ItemIsUserCheckable);
    }

    void reminderListsInTheStoresOrder()
    {
        CalendarSelectionModel model(state(), Kind::ReminderLists);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TaskRunner::run(model.load());
        // The five VEVENT accounts leave no trace here; the two VTODO collections appear without
        // their accounts as groups.
        QCOMPARE(describe(model), QStringList({ u"Errands"_s, u"Groceries"_s }));
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    }

    // The steps build on one another through one defaults key. An empty or missing list shows
    // everything, while a list with entries shows only the calendars it names.
    void theSelectionRules()
    {
        CalendarSelectionModel model(state(), Kind::Calendars);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TaskRunner::run(model.load());
        const QString key = u"SelectedCalendars"_s;
        // Eight titles for nine calendars, since Team occurs twice.
        const QStringList all { u"Alpha"_s, u"Beta"_s, u"Espresso"_s, u"Family"_s, u"Latte"_s,
            u"Team"_s, u"Z"_s, u"alpha"_s };
        QCOMPARE(unchecked(model), QStringList());

        // Everything shown; turning Family off stores every loaded calendar but Family.
        ModelChangeSpy spy(&model);
        QVERIFY(model.setData(itemTitled(model, u"Family"_s), Qt::Unchecked, Qt::CheckStateRole));
        // The eight identifiers found by title lose Family and gain the second Team, which makes
        // eight of the nine loaded calendars.
        QStringList allButFamily = idsOf(model, all);
        allButFamily.removeOne(idOf(itemTitled(model, u"Family"_s)));
        allButFamily << idOf(itemTitled(model, u"Team"_s, 1));
        allButFamily.sort();
        QCOMPARE(stored(key), allButFamily);
        QCOMPARE(unchecked(model), QStringList { u"Family"_s });
        // Only Family's box changed, although the stored value went from nothing to eight names,
        // so a single signal is expected.
        QCOMPARE(spy.total(), 1);
        QCOMPARE(
            spy.dataChanged.first().at(0).value<QModelIndex>(), itemTitled(model, u"Family"_s));

        // Back on: the list names every loaded calendar.
        QVERIFY(model.setData(itemTitled(model, u"Family"_s), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(stored(key).size(), 9);
        QCOMPARE(unchecked(model), QStringList());

        // Only A stored; turning A off empties the list, which shows everything again.
        const QString alpha = idOf(itemTitled(model, u"Alpha"_s));
        // This write goes past the model, and the check states follow it without another load: one
        // of nine is on, eight are off.
        defaults().setStringList(key, { alpha });
        QCOMPARE(unchecked(model).size(), 8);
        // Clearing the spy limits the count below to what the switch itself emits.
        spy.clear();
        QVERIFY(model.setData(itemTitled(model, u"Alpha"_s), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(stored(key), QStringList());
        QCOMPARE(unchecked(model), QStringList());
        QCOMPARE(spy.dataChanged.count(), 8); // every box but Alpha's turned on

        // Names that match nothing stay, untouched by the switches of other calendars.
        defaults().setStringList(key, { u"gone"_s });
        // The list is not empty, so it does not mean "show all"; as its one name matches no
        // calendar, all nine boxes are off.
        QCOMPARE(unchecked(model).size(), 9);
        model.setShown(alpha, true);
        QCOMPARE(stored(key), QStringList({ alpha, u"gone"_s }));
        model.setShown(alpha, false);
        // Removing alpha leaves one unmatched name, so the list does not become empty and
        // everything stays off, unlike in the step where alpha was the only entry.
        QCOMPARE(stored(key), QStringList { u"gone"_s });

        // A value of another type reads as empty: all on.
        defaults().setString(key, u"Alpha"_s);
        QCOMPARE(unchecked(model), QStringList());
    }

    void aReminderListChangeReloadsTheReminders()
    {
        CalendarSelectionModel model(state(), Kind::ReminderLists);
        TaskRunner::run(model.load());
        TaskRunner::run(state().remindersVM().fetchReminders({}));
        QCOMPARE(state().remindersVM().reminders().size(), 2);

        // The spy is created after the first fetch, so it can only catch the reload that the
        // switch starts.
        QSignalSpy reloaded(&state().remindersVM(), &RemindersViewModel::remindersChanged);
        QVERIFY(
            model.setData(itemTitled(model, u"Groceries"_s), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(stored(u"SelectedReminderLists"_s),
            QStringList { idOf(itemTitled(model, u"Errands"_s)) });
        // The reload runs on its own, counted with the interface's detached work.
        QCOMPARE(DetachedTask::running(), 1);
        // The signal and the end of the detached task are awaited separately, because the
        // reminders may be announced before the task is counted as finished.
        QVERIFY(reloaded.wait(5000));
        QTRY_COMPARE(DetachedTask::running(), 0);
        // Milk belonged to Groceries, so of the two reminders only the one from Errands is left.
        QCOMPARE(state().remindersVM().reminders().size(), 1);
        QCOMPARE(state().remindersVM().reminders().first().title, u"Post office"_s);
    }

    void aCalendarChangeWaitsForTheNextRefresh()
    {
        CalendarSelectionModel model(state(), Kind::Calendars);
        TaskRunner::run(model.load());
        QSignalSpy events(&state().eventsVM(), &EventsViewModel::dayEventsChanged);
        QSignalSpy reminders(&state().remindersVM(), &RemindersViewModel::remindersChanged);
        model.setShown(idOf(itemTitled(model, u"Z"_s)), false);
        // The reminder service runs its work in order: a reload started by the switch would
        // end before this one.
        TaskRunner::run(state().remindersVM().fetchReminders({}));
        // The one signal comes from the explicit fetch above; a second would mean that the
        // calendar switch had reloaded the reminders too.
        QCOMPARE(reminders.count(), 1);
        QCOMPARE(events.count(), 0);
    }

    void reloadingTheSameCalendarsEmitsNothing()
    {
        CalendarSelectionModel model(state(), Kind::Calendars);
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TaskRunner::run(model.load());
        ModelChangeSpy spy(&model);
        TaskRunner::run(model.load());
        QCOMPARE(spy.total(), 0);

        // A renamed calendar changes its row.
        StoreFixture::write(m_harness->storeRoot() + u"/d-zeta/c1/displayname"_s, "Zulu");
        // The store sees the change once its folder watch reports it.
        QVERIFY(TaskRunner::waitUntil([&] {
            // Loads that run before the change is noticed find the old titles and emit nothing, so
            // repeating them does not disturb the signal count checked below.
            TaskRunner::run(model.load());
            return describe(model).at(2) == u"Zeta: Zulu"_s;
        }));
        // The rename has to arrive as a change of one existing row. A reset would make views drop
        // their selection and expanded groups.
        QCOMPARE(spy.modelReset.count(), 0);
        QCOMPARE(spy.dataChanged.count(), 1);
        QCOMPARE(spy.dataChanged.first().at(0).value<QModelIndex>().data().toString(), u"Zulu"_s);
    }

    void aModelGoneBeforeItsLoadEnds()
    {
        auto model = std::make_unique<CalendarSelectionModel>(state(), Kind::Calendars);
        // A QCoro task starts running when it is called, so the load is already under way when the
        // model is destroyed. The rest of it must finish without touching the model; the
        // application state is still alive, as cleanup comes later.
        QCoro::Task<> loading = model->load();
        model.reset();
        TaskRunner::run(std::move(loading));
    }
};

MIRELO_TEST_MAIN(CalendarSelectionModelTest)
#include "tst_CalendarSelectionModel.moc"
