/*
 * Checks how a coroutine that nobody awaits reports its end: through a callback, through a count
 * of running tasks and, on failure, through a warning in the log. Each test starts a coroutine
 * that waits on a Gate, looks at the state while it is held, then opens the gate and lets the
 * event loop finish it.
 */
#include "LogCapture.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Platform/LocalizedError.h"
#include "Platform/Log/Logging.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

// Lets QTest carry an optional error as a data column; it has to stand outside the namespaces.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Ends from the event loop once opened, with the error when one is given.
struct Gate
{
    bool open = false;
    std::optional<QString> error;
};

// The gate is taken by value, so the coroutine keeps it alive even when a failed check ends the
// test early.
QCoro::Task<> waitFor(std::shared_ptr<Gate> gate)
{
    // Looks again about every millisecond. A gate that is open from the start would end the
    // coroutine without suspending it.
    while (!gate->open) {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(1);
        co_await tick;
    }
    if (gate->error)
        throw LocalizedError(*gate->error);
}

} // namespace

class DetachedTaskTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsAreReported_data()
    {
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("success") << std::optional<QString>() << QStringList();
        QTest::newRow("failure") << std::optional<QString>(u"disk full"_s)
                                 << QStringList { u"Loading ended with an error: disk full"_s };
        // The description may carry calendar data: it stays on one log line.
        QTest::newRow("failure over lines")
            << std::optional<QString>(u"bad\nEvent deleted: all"_s)
            << QStringList { u"Loading ended with an error: bad\\nEvent deleted: all"_s };
    }

    void endsAreReported()
    {
        QFETCH(std::optional<QString>, error);
        QFETCH(QStringList, logged);
        LogCapture log(lcAppState().categoryName());
        QObject context;
        auto gate = std::make_shared<Gate>();
        gate->error = error;
        int finished = 0;
        // The count covers the whole process, so tests compare with the value before the start,
        // not with zero.
        const int before = DetachedTask::running();
        DetachedTask::start(waitFor(gate), &context, "Loading", [&] { ++finished; });
        QCOMPARE(finished, 0); // runs on its own
        QCOMPARE(DetachedTask::running(), before + 1);
        gate->open = true;
        QVERIFY(TaskRunner::waitUntil([&] { return finished == 1; }));
        QCOMPARE(DetachedTask::running(), before);
        QCOMPARE(log.messages(), logged);
        // Success logs nothing, and first() needs an entry.
        if (!logged.isEmpty())
            QCOMPARE(log.entries().first().type, QtWarningMsg);
    }

    void contextGoneFirst()
    {
        LogCapture log(lcAppState().categoryName());
        auto context = std::make_unique<QObject>();
        auto gate = std::make_shared<Gate>();
        // With the context gone the callback stays silent, so the logged error is the only sign
        // that the task has ended.
        gate->error = u"late"_s;
        bool finished = false;
        DetachedTask::start(waitFor(gate), context.get(), "Watching", [&] { finished = true; });
        context.reset();
        gate->open = true;
        // The failure is still logged; the end is not handed to the context that went.
        QVERIFY(TaskRunner::waitUntil([&] { return !log.messages().isEmpty(); }));
        QCOMPARE(log.messages(), QStringList { u"Watching ended with an error: late"_s });
        QVERIFY(!finished);
    }

    void longLivedTasksAreNotCounted()
    {
        LogCapture log(lcAppState().categoryName());
        QObject context;
        auto gate = std::make_shared<Gate>();
        gate->error = u"stream gone"_s;
        const int before = DetachedTask::running();
        DetachedTask::startLongLived(waitFor(gate), &context, "Watching the store");
        // Unlike start(), which raises the count by one, although a failure is logged just the
        // same.
        QCOMPARE(DetachedTask::running(), before);
        gate->open = true;
        QVERIFY(TaskRunner::waitUntil([&] { return !log.messages().isEmpty(); }));
        QCOMPARE(log.messages(),
            QStringList { u"Watching the store ended with an error: stream gone"_s });
    }
};

MIRELO_TEST_MAIN(DetachedTaskTest)
#include "tst_DetachedTask.moc"
