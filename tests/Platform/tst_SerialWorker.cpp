/*
 * Checks that a serial worker runs its jobs one after another on a single thread of its own, and
 * that awaiting a job resumes on the caller's thread with its result or exception. The ordering
 * test lets two coroutines share one worker and holds that worker at two gates, so the sequence in
 * which jobs are queued is known. A journal written from both threads records what happened.
 */
#include "Platform/Concurrency/SerialWorker.h"
#include "Platform/LocalizedError.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Jobs add entries on the worker's thread while the test reads on its own, hence the lock; all()
// returns a copy taken under it.
struct Journal
{
    QMutex mutex;
    QStringList entries;
    void add(const QString& entry)
    {
        QMutexLocker locker(&mutex);
        entries << entry;
    }
    QStringList all()
    {
        QMutexLocker locker(&mutex);
        return entries;
    }
};

// Two steps on the worker, the second queued when the first has returned to the caller.
QCoro::Task<> twoSteps(SerialWorker& worker, std::shared_ptr<Journal> journal, QString name)
{
    // The job holds copies of the journal pointer and the name, so it does not depend on the
    // coroutine's variables while it runs on the other thread.
    auto first = worker.run([journal, name] { journal->add(name + u"1"_s); });
    co_await std::move(first);
    journal->add(u"main:"_s + name);
    auto second = worker.run([journal, name] { journal->add(name + u"2"_s); });
    co_await std::move(second);
    journal->add(u"done:"_s + name);
}

} // namespace

class SerialWorkerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneThreadResumingOnTheCaller()
    {
        SerialWorker worker(u"test"_s);
        // Later jobs are compared with this thread, so a worker that used a new thread per job
        // would fail.
        QThread* first = TaskRunner::run(worker.run([] { return QThread::currentThread(); }));
        QVERIFY(first != QThread::currentThread());
        for (int i = 0; i < 5; ++i)
            QCOMPARE(TaskRunner::run(worker.run([] { return QThread::currentThread(); })), first);
    }

    void exceptionsReachTheAwaiter()
    {
        SerialWorker worker(u"test"_s);
        bool caught = false;
        try {
            TaskRunner::run(worker.run([]() -> int { throw LocalizedError(u"disk full"_s); }));
        } catch (const LocalizedError& error) {
            caught = error.localizedDescription() == u"disk full"_s;
        }
        QVERIFY(caught);
    }

    void jobsRunInArrivalOrder()
    {
        for (int round = 0; round < 50; ++round) {
            SerialWorker worker(u"test"_s);
            auto journal = std::make_shared<Journal>();
            auto firstGate = std::make_shared<QSemaphore>();
            auto secondGate = std::make_shared<QSemaphore>();
            // Holds the worker until everything is queued, in the order first gate, a1, second
            // gate, b1.
            auto hold1 = worker.run([firstGate] { firstGate->acquire(); });
            auto a = twoSteps(worker, journal, u"a"_s);
            auto hold2 = worker.run([secondGate] { secondGate->acquire(); });
            auto b = twoSteps(worker, journal, u"b"_s);
            firstGate->release();
            QVERIFY(TaskRunner::waitUntil([&] { return journal->all().contains(u"main:a"_s); }));
            // The caller has resumed and queued a2 while the worker stood at the second gate. It
            // is behind b1 but ahead of b2, so the worker's steps run a1, b1, a2, b2.
            secondGate->release();
            // Each of the two coroutines leaves four entries: two from the worker and two from the
            // caller.
            QVERIFY(TaskRunner::waitUntil([&] { return journal->all().size() == 8; }));
            const QStringList entries = journal->all();
            QVERIFY2(entries.indexOf(u"a2"_s) < entries.indexOf(u"b2"_s),
                qPrintable(entries.join(u' ')));
            QVERIFY2(entries.indexOf(u"done:a"_s) < entries.indexOf(u"done:b"_s),
                qPrintable(entries.join(u' ')));
            TaskRunner::run(std::move(hold1));
            TaskRunner::run(std::move(hold2));
        }
    }
};

MIRELO_TEST_MAIN(SerialWorkerTest)
#include "tst_SerialWorker.moc"
