/*
 * Exercises the shared notification center through its observer and post calls: delivery is
 * deferred, keeps registration order, happens on the main thread and skips observers that were
 * removed or whose context has died. Each test posts under a name of its own and then waits for a
 * counter or list filled by the observers. The center outlives the tests, so they remove what they
 * registered, or let a dying context do it.
 */
#include "Platform/Foundation/NotificationCenter.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include <QTest>
#include <QThread>

#include <memory>

using namespace Qt::StringLiterals;

class NotificationCenterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliveredLaterInOrder()
    {
        auto& center = NotificationCenter::defaultCenter();
        const QString name = u"test.order"_s;
        QStringList calls;
        // Declared after the list, so it is destroyed first: if a check returns early, the
        // observers bound to it go before the list they write to.
        QObject context;
        const auto first = center.addObserver(name, &context, [&] { calls << u"first"_s; });
        const auto second = center.addObserver(name, &context, [&] { calls << u"second"_s; });
        const auto other
            = center.addObserver(u"test.other"_s, &context, [&] { calls << u"other"_s; });
        QCOMPARE(center.observerCount(name), 2);

        center.post(name);
        center.post(name);
        QVERIFY(calls.isEmpty()); // never inside post()
        // Two posts for two observers make four calls; the observer of the other name must add
        // nothing.
        QVERIFY(TaskRunner::waitUntil([&] { return calls.size() == 4; }));
        QCOMPARE(center.pendingCount(), 0); // nothing more is on its way
        QCOMPARE(calls, (QStringList { u"first"_s, u"second"_s, u"first"_s, u"second"_s }));

        center.removeObserver(first);
        center.removeObserver(second);
        center.removeObserver(other);
        QCOMPARE(center.observerCount(name), 0);
    }

    void postedFromAnotherThreadDeliveredOnMain()
    {
        auto& center = NotificationCenter::defaultCenter();
        const QString name = u"test.thread"_s;
        QList<QThread*> threads;
        const auto token
            = center.addObserver(name, this, [&] { threads << QThread::currentThread(); });
        std::unique_ptr<QThread> poster(QThread::create([&] {
            for (int i = 0; i < 3; ++i)
                center.post(name);
        }));
        poster->start();
        // Blocks the main thread until all three posts are made, so none can be delivered before
        // the wait below.
        poster->wait();
        QVERIFY(TaskRunner::waitUntil([&] { return threads.size() == 3; }));
        for (QThread* thread : std::as_const(threads))
            QCOMPARE(thread, qApp->thread());
        center.removeObserver(token);
    }

    void removedObserversAreNotCalled()
    {
        auto& center = NotificationCenter::defaultCenter();
        const QString name = u"test.remove"_s;
        int removedCalls = 0;
        int laterCalls = 0;
        int keptCalls = 0;
        // The first observer reads this variable by reference when it is called, so it sees the
        // token assigned further down, not the zero.
        NotificationCenter::Token later = 0;
        QObject context;
        const auto remover = center.addObserver(name, &context, [&] {
            // Removing an observer while a notification is being delivered skips it.
            center.removeObserver(later);
        });
        later = center.addObserver(name, &context, [&] { ++laterCalls; });
        const auto removed = center.addObserver(name, &context, [&] { ++removedCalls; });
        // Registered last: once it has been called, the observers before it have had their turn,
        // and their zero counts mean they were skipped rather than still due.
        const auto kept = center.addObserver(name, nullptr, [&] { ++keptCalls; });
        center.removeObserver(removed);

        center.post(name);
        QVERIFY(TaskRunner::waitUntil([&] { return keptCalls == 1; }));
        QCOMPARE(removedCalls, 0);
        QCOMPARE(laterCalls, 0);

        // Without a context an observer stays until it is removed.
        center.post(name);
        QVERIFY(TaskRunner::waitUntil([&] { return keptCalls == 2; }));
        center.removeObserver(remover);
        center.removeObserver(kept);
    }

    void destroyedContextRemovesTheObserver()
    {
        auto& center = NotificationCenter::defaultCenter();
        const QString name = u"test.context"_s;
        int calls = 0;
        int witness = 0;
        auto context = std::make_unique<QObject>();
        center.addObserver(name, context.get(), [&] { ++calls; });
        // Shows that delivery has taken place; without it, a zero count for the dead context could
        // just mean that nothing had been delivered yet.
        const auto token = center.addObserver(name, this, [&] { ++witness; });
        context.reset();
        center.post(name);
        QVERIFY(TaskRunner::waitUntil([&] { return witness == 1; }));
        QCOMPARE(calls, 0);
        QCOMPARE(center.observerCount(name), 1);
        center.removeObserver(token);
    }
};

MIRELO_TEST_MAIN(NotificationCenterTest)
#include "tst_NotificationCenter.moc"
