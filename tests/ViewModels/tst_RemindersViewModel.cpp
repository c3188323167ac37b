/*
 * Runs RemindersViewModel against a real ReminderService that reads calendar files from a fixture
 * store. Before each test, init writes four to-dos into two lists, requests access and looks up
 * the lists' identifiers. A test then creates its own model, runs fetchReminders to its end
 * through TaskRunner and reads the records from reminders(). The overlap test instead starts two
 * loads without waiting and controls their progress by blocking the service's worker with
 * semaphores.
 */
#include "Services/ReminderService.h"
#include "StoreFixture.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"
#include "ViewModels/RemindersViewModel.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone kRome("Europe/Rome");

QStringList titles(const QList<ReminderItem>& items)
{
    QStringList result;
    for (const ReminderItem& item : items)
        result << item.title;
    return result;
}

// The pointer leads into the list's own storage, so it is good only while that data stays in
// place. With equal titles the first one wins, and null means no match.
const ReminderItem* named(const QList<ReminderItem>& items, const QString& title)
{
    for (const ReminderItem& item : items)
        if (item.title == title)
            return &item;
    return nullptr;
}

// The set is taken by value so that the coroutine owns it across the suspension. The model and the
// flag are references and must outlive the task. The task starts running when called, and done
// turns true only after the load has ended.
QCoro::Task<> loadAndMark(RemindersViewModel& model, QSet<QString> ids, bool& done)
{
    co_await model.fetchReminders(std::move(ids));
    done = true;
}

} // namespace

class RemindersViewModelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<ReminderService> m_service;
    QString m_errandsID;
    QString m_workID;

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        m_store->addAccount(u"Home"_s);
        const QString errands = m_store->addCollection(
            u"Home"_s, u"errands"_s, u"Errands"_s, u"#FF8800"_s, u"VTODO"_s);
        const QString work
            = m_store->addCollection(u"Home"_s, u"work"_s, u"Work"_s, u"#0088FF"_s, u"VTODO"_s);
        using F = StoreFixture;
        // Has a due time with a zone and two links in the notes but no URL property, so the
        // record's link must come from the first one in the text.
        F::writeItem(errands, u"a.ics"_s,
            F::todo("milk", "Buy milk",
                { "DUE;TZID=Europe/Rome:20250310T090000",
                    "DESCRIPTION:list at https://shop.example.org/list and "
                    "https://other.example.org" }));
        // Completed, with both a URL of its own and a different link in the notes, to show which
        // of them the record takes.
        F::writeItem(errands, u"b.ics"_s,
            F::todo("post", "Post office",
                { "STATUS:COMPLETED", "COMPLETED:20250301T100000Z",
                    "URL:https://post.example.org/track",
                    "DESCRIPTION:see https://notes.example.org" }));
        // An empty title and a date without a time, which is the stored form of a reminder that
        // shows up as "Untitled".
        F::writeItem(
            errands, u"c.ics"_s, F::todo("untitled", QByteArray(), { "DUE;VALUE=DATE:20250311" }));
        F::writeItem(
            work, u"d.ics"_s, F::todo("report", "Write report", { "DESCRIPTION:no link here" }));

        m_service = std::make_unique<ReminderService>(m_store->root());
        QVERIFY(TaskRunner::run(m_service->requestAccess()));
        // The tests select by the identifiers the service reports, so these are read back by title
        // once access has been granted.
        for (const EKCalendarPtr& list : TaskRunner::run(m_service->fetchReminderCalendars())) {
            if (list->title() == u"Errands"_s)
                m_errandsID = list->calendarIdentifier();
            else if (list->title() == u"Work"_s)
                m_workID = list->calendarIdentifier();
        }
        // An identifier that was not found would be an empty string, and the selection tests would
        // then filter by something that names no list.
        QVERIFY(!m_errandsID.isEmpty() && !m_workID.isEmpty());
    }

    void cleanup()
    {
        // The service works on the fixture's directory, so it goes first and the fixture after it.
        m_service.reset();
        m_store.reset();
    }

    void selection_data()
    {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("count");
        // Errands holds three to-dos and Work one, so an unrestricted load gives 3 + 1 = 4, the
        // same count as naming both lists.
        QTest::newRow("empty set: every list") << QStringList() << 4;
        QTest::newRow("one list") << QStringList { u"errands"_s } << 3;
        QTest::newRow("both lists") << QStringList { u"errands"_s, u"work"_s } << 4;
        QTest::newRow("only lists that are gone") << QStringList { u"gone"_s } << 0;
    }

    void selection()
    {
        QFETCH(QStringList, selected);
        QFETCH(int, count);
        QSet<QString> ids;
        // The table is filled with short names, which are replaced by the real identifiers here.
        // Any other name, such as "gone", is passed on as it is and matches no list.
        for (const QString& name : selected)
            ids << (name == u"errands"_s ? m_errandsID : name == u"work"_s ? m_workID : name);
        RemindersViewModel model(*m_service);
        TaskRunner::run(model.fetchReminders(ids));
        QCOMPARE(model.reminders().size(), count);

        // In the store's order, completed ones included.
        QStringList storeOrder;
        const auto lists = TaskRunner::run(m_service->fetchReminderCalendars());
        // Rebuilds the query independently of the model. It stays absent for an empty selection,
        // meaning every list, and becomes a present but empty list when the selection names only
        // unknown ones.
        std::optional<QList<EKCalendarPtr>> query;
        if (!ids.isEmpty()) {
            query = QList<EKCalendarPtr>();
            for (const EKCalendarPtr& list : lists)
                if (ids.contains(list->calendarIdentifier()))
                    query->append(list);
        }
        // The store's reminders have no placeholder title, so the one the model uses is put in
        // before the titles are compared.
        for (const EKReminderPtr& reminder : TaskRunner::run(m_service->fetchReminders(query)))
            storeOrder << reminder->title().value_or(u"Untitled"_s);
        QCOMPARE(titles(model.reminders()), storeOrder);
    }

    void records()
    {
        RemindersViewModel model(*m_service);
        TaskRunner::run(model.fetchReminders({}));
        const QList<ReminderItem> items = model.reminders();

        const ReminderItem* milk = named(items, u"Buy milk"_s);
        QVERIFY(milk);
        QVERIFY(!milk->isCompleted);
        QCOMPARE(milk->dueDate, QDateTime(QDate(2025, 3, 10), QTime(9, 0), kRome));
        QCOMPARE(milk->url, QUrl(u"https://shop.example.org/list"_s));
        QCOMPARE(milk->listColor, QColor(u"#FF8800"_s));

        const ReminderItem* post = named(items, u"Post office"_s);
        QVERIFY(post);
        QVERIFY(post->isCompleted);
        QVERIFY(!post->dueDate);
        QCOMPARE(post->url, QUrl(u"https://post.example.org/track"_s));

        const ReminderItem* untitled = named(items, u"Untitled"_s);
        QVERIFY(untitled);
        QVERIFY(untitled->dueDate.has_value());
        // The to-do has a day and no time, so just the day, as seen in Rome, is compared.
        QCOMPARE(untitled->dueDate->toTimeZone(kRome).date(), QDate(2025, 3, 11));

        const ReminderItem* report = named(items, u"Write report"_s);
        QVERIFY(report);
        QVERIFY(!report->url);
        QCOMPARE(report->listColor, QColor(u"#0088FF"_s));
    }

    void notifications()
    {
        RemindersViewModel model(*m_service);
        QSignalSpy reminders(&model, &RemindersViewModel::remindersChanged);
        QList<bool> loading;
        // The flag is read inside the handler, which checks that it already has its new value when
        // the signal is emitted.
        connect(&model, &RemindersViewModel::isLoadingChanged, this,
            [&] { loading << model.isLoading(); });
        // Both loads find nothing, so the second result equals the first. It is announced all the
        // same, giving two signals, and the loading flag goes up and down once per load.
        TaskRunner::run(model.fetchReminders({ u"gone"_s }));
        TaskRunner::run(model.fetchReminders({ u"gone"_s }));
        QCOMPARE(reminders.count(), 2);
        QCOMPARE(loading, (QList<bool> { true, false, true, false }));
    }

    void afterToggleTheReloadShowsTheStore()
    {
        RemindersViewModel model(*m_service);
        TaskRunner::run(model.fetchReminders({}));
        const ReminderItem* milk = named(model.reminders(), u"Buy milk"_s);
        QVERIFY(milk);
        // The identifier is read before the next load, since that load replaces the records that
        // milk points into.
        TaskRunner::run(m_service->toggleCompletion(milk->id));
        TaskRunner::run(model.fetchReminders({}));
        QVERIFY(named(model.reminders(), u"Buy milk"_s)->isCompleted);
        // The record is looked up again because the reload has built new ones. After the deletion
        // a further load must no longer contain it.
        TaskRunner::run(m_service->deleteReminder(named(model.reminders(), u"Buy milk"_s)->id));
        TaskRunner::run(model.fetchReminders({}));
        QVERIFY(!named(model.reminders(), u"Buy milk"_s));
    }

    void overlappingLoads()
    {
        RemindersViewModel model(*m_service);
        auto firstGate = std::make_shared<QSemaphore>();
        auto secondGate = std::make_shared<QSemaphore>();
        // Blocks the worker until the gate opens, so that work started below piles up behind it in
        // a known order. The shared pointer is captured by value and keeps the semaphore alive for
        // the job.
        auto firstHold = m_service->worker().run([firstGate] { firstGate->acquire(); });
        bool allDone = false;
        bool workDone = false;
        // Runs up to its first wait: the request for the lists is now queued behind the first
        // hold.
        auto all = loadAndMark(model, {}, allDone);
        auto secondStarted = std::make_shared<QSemaphore>();
        // Queued between the two loads' first requests. Its release of secondStarted tells the
        // test that everything ahead of it, including the first load's lists, has been processed.
        auto secondHold = m_service->worker().run([secondGate, secondStarted] {
            secondStarted->release();
            secondGate->acquire();
        });
        auto work = loadAndMark(model, { m_workID }, workDone);

        // Each load waits for the lists, then for the reminders: the first one's second step
        // queues behind the second hold. Once that hold runs, the first one's lists have come
        // back, and the queued resumption is handed to it here.
        firstGate->release();
        QVERIFY(TaskRunner::waitUntil([&] { return secondStarted->available() > 0; }));
        QCoreApplication::sendPostedEvents();
        // The worker is inside the second hold, and both loads still need it for their reminders,
        // so neither can have ended.
        QVERIFY(!allDone && !workDone);
        // What remains in the queue is the second load's lists, then the first load's reminders.
        // The second load can ask for its reminders only after that, so it ends last.
        secondGate->release();
        QVERIFY(TaskRunner::waitUntil([&] { return allDone && workDone; }));
        QVERIFY(!model.isLoading());
        // The load that ended last decides.
        QCOMPARE(titles(model.reminders()), QStringList { u"Write report"_s });
        // Both gates are open by now, so these calls merely let the two hold tasks finish before
        // the test returns.
        TaskRunner::run(std::move(firstHold));
        TaskRunner::run(std::move(secondHold));
    }
};

MIRELO_TEST_MAIN(RemindersViewModelTest)
#include "tst_RemindersViewModel.moc"
