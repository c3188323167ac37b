/*
 * Runs ReminderService on a store folder of real item files and checks the outcome by fetching
 * again, by reading the captured log, or by looking at the files. Each test starts from a new
 * folder with four reminders in two lists, creates a service on its root, and requests access
 * before anything else. Toggling and deleting take an identifier and return nothing, so their
 * success or failure shows only in the log and in what a later fetch brings.
 */
#include "FixedClock.h"
#include "LogCapture.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/Log/Logging.h"
#include "Services/ReminderService.h"
#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone kRome("Europe/Rome");

QStringList titles(const QList<EKReminderPtr>& reminders)
{
    QStringList result;
    for (const EKReminderPtr& reminder : reminders)
        result << reminder->title().value_or(u"<none>"_s);
    return result;
}

// "<none>" names the reminder without a title.
EKReminderPtr named(const QList<EKReminderPtr>& reminders, const QString& title)
{
    // Returns the first match, and null if there is none; the tests use the null to show that a
    // reminder is absent.
    for (const EKReminderPtr& reminder : reminders)
        if (reminder->title().value_or(u"<none>"_s) == title)
            return reminder;
    return nullptr;
}

} // namespace

// QTest calls init before and cleanup after each test function, and around every data row too.
// Toggling or deleting in one case therefore cannot affect the next, and the counts below can rely
// on the same four reminders.
class ReminderServiceTest : public QObject
{
    Q_OBJECT

private:
    // Owns the folder of the running test and is null between tests.
    std::unique_ptr<StoreFixture> m_store;
    // Folder paths of the two reminder lists, valid as long as m_store lives. Item files sit
    // directly in them, as in m_errands + "/milk.ics".
    QString m_errands;
    QString m_work;

    // Reads the same folder through a second store, independent of the service, to get a reference
    // for content and order. std::nullopt as the predicate's argument stands for all lists.
    QList<EKReminderPtr> storeReminders()
    {
        EKEventStore reference(m_store->root());
        reference.requestFullAccessToReminders();
        return reference.remindersMatchingPredicate(reference.predicateForReminders(std::nullopt));
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        m_store->addAccount(u"Home"_s);
        m_errands = m_store->addCollection(
            u"Home"_s, u"errands"_s, u"Errands"_s, u"#FF8800"_s, u"VTODO"_s);
        m_work = m_store->addCollection(u"Home"_s, u"work"_s, u"Work"_s, u"#0088FF"_s, u"VTODO"_s);
        // An event calendar beside the two lists. It must not appear among the reminder lists,
        // which is why fetching expects two and not three.
        m_store->addCollection(u"Home"_s, u"cal"_s, u"Calendar"_s, u"#00FF00"_s, u"VEVENT"_s);
        StoreFixture::writeItem(m_errands, u"milk.ics"_s,
            StoreFixture::todo("milk", "Buy milk", { "DUE;VALUE=DATE:20250310" }));
        // The only completed reminder of the four, so fetching incomplete ones must give three.
        StoreFixture::writeItem(m_errands, u"post.ics"_s,
            StoreFixture::todo(
                "post", "Post office", { "STATUS:COMPLETED", "COMPLETED:20250301T100000Z" }));
        StoreFixture::writeItem(
            m_errands, u"notitle.ics"_s, StoreFixture::todo("notitle", QByteArray()));
        StoreFixture::writeItem(
            m_work, u"report.ics"_s, StoreFixture::todo("report", "Write report"));
    }

    void cleanup() { m_store.reset(); }

    void fetching()
    {
        ReminderService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));

        const QList<EKCalendarPtr> lists = TaskRunner::run(service.fetchReminderCalendars());
        QCOMPARE(lists.size(), 2);
        EKCalendarPtr errands;
        for (const EKCalendarPtr& list : lists) {
            QCOMPARE(list->entityType(), EKEntityType::Reminder);
            if (list->title() == u"Errands"_s)
                errands = list;
        }
        QVERIFY(errands);

        // Every list, completed reminders included, in the store's order.
        QCOMPARE(titles(TaskRunner::run(service.fetchReminders(std::nullopt))),
            titles(storeReminders()));
        QCOMPARE(TaskRunner::run(service.fetchReminders(std::nullopt)).size(), 4);

        const QList<EKReminderPtr> ofErrands
            = TaskRunner::run(service.fetchReminders(QList<EKCalendarPtr> { errands }));
        // Three of the four reminders are in this list; the fourth, "Write report", is in the
        // other.
        QCOMPARE(ofErrands.size(), 3);
        QVERIFY(named(ofErrands, u"Post office"_s));
        QVERIFY(!named(ofErrands, u"Write report"_s));

        // An empty list of calendars is not the same as std::nullopt: it selects no list and gives
        // no reminders, where std::nullopt selects every list.
        QVERIFY(TaskRunner::run(service.fetchReminders(QList<EKCalendarPtr>())).isEmpty());

        const QList<EKReminderPtr> open
            = TaskRunner::run(service.fetchIncompleteReminders(std::nullopt));
        QCOMPARE(open.size(), 3);
        QVERIFY(!named(open, u"Post office"_s));
    }

    void toggle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("completedAfter");
        QTest::addColumn<QString>("logged");
        QTest::newRow("open becomes completed") << u"Buy milk"_s << true << u"Buy milk"_s;
        QTest::newRow("completed becomes open") << u"Post office"_s << false << u"Post office"_s;
        QTest::newRow("untitled") << u"<none>"_s << true << u"untitled"_s;
    }

    void toggle()
    {
        QFETCH(QString, title);
        QFETCH(bool, completedAfter);
        QFETCH(QString, logged);
        const QDateTime now(QDate(2025, 3, 9), QTime(18, 30), kRome);
        // Fixes the time that the service records as completion time, so that it can be compared
        // below.
        FixedClock clock(now);
        ReminderService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        const QList<EKReminderPtr> before = TaskRunner::run(service.fetchReminders(std::nullopt));
        const EKReminderPtr chosen = named(before, title);
        QVERIFY(chosen);

        // Capturing starts after the fetch, so the list compared below holds only what the toggle
        // wrote.
        LogCapture log(lcReminders().categoryName());
        TaskRunner::run(service.toggleCompletion(chosen->calendarItemIdentifier()));
        QCOMPARE(log.messages(), QStringList { u"Reminder toggled: "_s + logged });
        QCOMPARE(log.entries().first().type, QtInfoMsg);

        // Looked up again by identifier, so the checks read a newly fetched result and do not rely
        // on the object held from before the toggle.
        EKReminderPtr after;
        for (const EKReminderPtr& r : TaskRunner::run(service.fetchReminders(std::nullopt)))
            if (r->calendarItemIdentifier() == chosen->calendarItemIdentifier())
                after = r;
        QVERIFY(after);
        QCOMPARE(after->isCompleted(), completedAfter);
        if (completedAfter) {
            QVERIFY(after->completionDate().has_value());
            // Compared as whole seconds since the epoch, so a different time zone or a lost
            // fraction of a second makes no difference.
            QCOMPARE(after->completionDate()->toSecsSinceEpoch(), now.toSecsSinceEpoch());
        } else {
            // Reopening a reminder also clears its completion date, not just the flag.
            QVERIFY(!after->completionDate().has_value());
        }
        // The others are untouched.
        QCOMPARE(TaskRunner::run(service.fetchReminders(std::nullopt)).size(), 4);
    }

    void deleting()
    {
        ReminderService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        const EKReminderPtr report
            = named(TaskRunner::run(service.fetchReminders(std::nullopt)), u"Write report"_s);
        QVERIFY(report);
        LogCapture log(lcReminders().categoryName());
        TaskRunner::run(service.deleteReminder(report->calendarItemIdentifier()));
        QCOMPARE(log.messages(), QStringList { u"Reminder deleted: Write report"_s });
        QCOMPARE(TaskRunner::run(service.fetchReminders(std::nullopt)).size(), 3);
        // "Write report" was the only item of this list, so the deletion has to leave the folder
        // without items.
        QVERIFY(StoreFixture::items(m_work).isEmpty());
    }

    void unknownIdentifierDoesNothing()
    {
        ReminderService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        const QList<EKReminderPtr> before = TaskRunner::run(service.fetchReminders(std::nullopt));
        const QString known = before.first()->calendarItemIdentifier();
        LogCapture log(lcReminders().categoryName());
        // Matched exactly: neither a prefix nor another letter case finds it.
        for (const QString& id : { u"no-such-reminder"_s, known.left(known.size() - 1),
                 known.toUpper() == known ? known.toLower() : known.toUpper() }) {
            TaskRunner::run(service.toggleCompletion(id));
            TaskRunner::run(service.deleteReminder(id));
        }
        // An unknown identifier is passed over silently: neither call logs a success or a failure.
        QVERIFY(log.messages().isEmpty());
        const QList<EKReminderPtr> after = TaskRunner::run(service.fetchReminders(std::nullopt));
        QCOMPARE(titles(after), titles(before));
        // The titles were just found equal, so both lists have the same length and the index is
        // valid for each.
        for (qsizetype i = 0; i < after.size(); ++i)
            QCOMPARE(after.at(i)->isCompleted(), before.at(i)->isCompleted());
    }

    void reminderListsFolder()
    {
        // Two lists of one account: the account's folder.
        ReminderService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        QCOMPARE(TaskRunner::run(service.reminderListsFolder()), m_store->root() + u"/Home"_s);
        QCOMPARE(service.rootPath(), m_store->root());

        // One list: its own folder.
        QDir(m_work).removeRecursively();
        StoreFixture::writeItem(m_errands, u"new.ics"_s, StoreFixture::todo("new", "New"));
        // The same service is used while the folders change under it, and its answer follows only
        // once the change has been noticed. Hence the polling instead of a single comparison.
        QVERIFY(TaskRunner::waitUntil(
            [&] { return TaskRunner::run(service.reminderListsFolder()) == m_errands; }));

        // Lists in two accounts: the store's folder.
        m_store->addAccount(u"Office"_s);
        m_store->addCollection(u"Office"_s, u"todo"_s, u"Todo"_s, u"#0000FF"_s, u"VTODO"_s);
        QVERIFY(TaskRunner::waitUntil(
            [&] { return TaskRunner::run(service.reminderListsFolder()) == m_store->root(); }));
    }

    void failuresAreLoggedNotThrown()
    {
        const QString milk = m_errands + u"/milk.ics"_s;
        ReminderService service(m_store->root());
        QVERIFY(TaskRunner::run(service.requestAccess()));
        const EKReminderPtr reminder
            = named(TaskRunner::run(service.fetchReminders(std::nullopt)), u"Buy milk"_s);
        QVERIFY(reminder);

        // Another program rewrites the file without the store noticing: the save is refused.
        const QByteArray original = StoreFixture::read(milk);
        QByteArray edited = original;
        // Both texts have eight characters, so the size of the file stays the same.
        edited.replace("Buy milk", "Buy oats");
        StoreFixture::rewriteUnnoticed(milk, edited);

        LogCapture log(lcReminders().categoryName());
        TaskRunner::run(service.toggleCompletion(reminder->calendarItemIdentifier()));
        TaskRunner::run(service.deleteReminder(reminder->calendarItemIdentifier()));
        const QList<LogCapture::Entry> entries = log.entries();
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries.at(0).message.startsWith(u"Failed to toggle reminder: "_s));
        QVERIFY(entries.at(1).message.startsWith(u"Failed to delete reminder: "_s));
        // The message must be longer than its prefix, meaning that a reason follows it.
        QVERIFY(entries.at(0).message.size() > u"Failed to toggle reminder: "_s.size());
        QCOMPARE(entries.at(0).type, QtCriticalMsg);
        QCOMPARE(entries.at(1).type, QtCriticalMsg);
        // Neither the refused toggle nor the refused delete touched the file: the other program's
        // text is still there.
        QCOMPARE(StoreFixture::read(milk), edited);
    }
};

MIRELO_TEST_MAIN(ReminderServiceTest)
#include "tst_ReminderService.moc"
