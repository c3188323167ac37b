/*
 * Checks a stream of bare signals between a producer that calls yield() and a coroutine that
 * awaits next(). Each signal counts: those that arrive early are kept, and next() gives true once
 * for each of them, then false after finish(). A waiting consumer is woken later through the event
 * loop, not inside yield(), which the tests detect with a flag raised around the producer's calls.
 * The termination callback runs once, on finish() or on destruction.
 */
#include "Platform/Concurrency/SignalStream.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include <QCoro/QCoroSignal>

#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

struct Consumer
{
    int received = 0;
    bool ended = false;
    bool insideProducer = false; // set by the test around its yield() calls
    bool resumedInsideProducer = false;
};

// The stream is a plain pointer and must outlive the loop, unless it is destroyed while this
// coroutine waits in next(); the counters are shared, so they stay valid for both sides.
QCoro::Task<> consume(SignalStream* stream, std::shared_ptr<Consumer> consumer)
{
    while (co_await stream->next()) {
        // True only if yield() itself resumed this coroutine, since the flag is down again before
        // events are processed.
        if (consumer->insideProducer)
            consumer->resumedInsideProducer = true;
        ++consumer->received;
        // A slow consumer: elements that arrive meanwhile wait in the stream.
        QTimer delay;
        delay.setSingleShot(true);
        delay.start(2);
        co_await qCoro(&delay, &QTimer::timeout);
    }
    consumer->ended = true;
}

} // namespace

class SignalStreamTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void elementsYieldedBeforeReadingAreKept()
    {
        SignalStream stream;
        stream.yield();
        stream.yield();
        QCOMPARE(stream.pendingCount(), 2);
        QVERIFY(TaskRunner::run(stream.next()));
        QVERIFY(TaskRunner::run(stream.next()));
        QCOMPARE(stream.pendingCount(), 0);
    }

    void noneDroppedOrMerged()
    {
        SignalStream stream;
        auto consumer = std::make_shared<Consumer>();
        auto task = consume(&stream, consumer);
        // Bursts while the consumer is busy or waiting.
        for (int burst = 0; burst < 5; ++burst) {
            consumer->insideProducer = true;
            for (int i = 0; i < 20; ++i)
                stream.yield();
            consumer->insideProducer = false;
            QCoreApplication::processEvents(); // the consumer may take some before the next
        }
        // Five bursts of 20 make 100; a stream that merged signals still waiting would stop short
        // of that.
        QVERIFY(TaskRunner::waitUntil([&] { return consumer->received == 100; }));
        QVERIFY(!consumer->resumedInsideProducer);
        QVERIFY(!consumer->ended);
        stream.finish();
        QVERIFY(TaskRunner::waitUntil([&] { return consumer->ended; }));
        QCOMPARE(consumer->received, 100);
    }

    void waitingConsumerWakesOnYield()
    {
        SignalStream stream;
        auto consumer = std::make_shared<Consumer>();
        auto task = consume(&stream, consumer); // waits at once: nothing is pending
        QCoreApplication::processEvents();
        QCOMPARE(consumer->received, 0);
        consumer->insideProducer = true;
        stream.yield();
        consumer->insideProducer = false;
        // The consumer was waiting, yet has received nothing when yield() returns: the wake-up is
        // only queued.
        QCOMPARE(consumer->received, 0);
        QVERIFY(TaskRunner::waitUntil([&] { return consumer->received == 1; }));
        QVERIFY(!consumer->resumedInsideProducer);
        stream.finish();
        QVERIFY(TaskRunner::waitUntil([&] { return consumer->ended; }));
    }

    void finishHandsOutWhatIsPendingThenEnds()
    {
        int terminations = 0;
        SignalStream stream([&] { ++terminations; });
        stream.yield();
        stream.finish();
        // The callback has run although one signal is still unread: it marks the end of
        // production, not of reading.
        QCOMPARE(terminations, 1);
        stream.yield(); // ignored after the end
        stream.finish();
        QCOMPARE(terminations, 1);
        QVERIFY(stream.isFinished());
        // The signal from before finish() is still handed out; after it every read gives false at
        // once instead of waiting.
        QVERIFY(TaskRunner::run(stream.next()));
        QVERIFY(!TaskRunner::run(stream.next()));
        QVERIFY(!TaskRunner::run(stream.next()));
    }

    void destructionTerminatesOnce()
    {
        int terminations = 0;
        {
            SignalStream stream([&] { ++terminations; });
            stream.yield();
        }
        // finish() was not called and a signal was left unread; the destructor still reports the
        // end.
        QCOMPARE(terminations, 1);
    }

    void destroyedWithAWakeQueued()
    {
        // Created on the heap so that it can be deleted between the queued wake-up and the event
        // processing that would deliver it.
        auto* stream = new SignalStream;
        auto consumer = std::make_shared<Consumer>();
        auto task = consume(stream, consumer); // waits at once: nothing is pending
        stream->yield();
        delete stream;
        // The queued wake-up went with the stream: the consumer is never resumed on freed memory.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(consumer->received, 0);
    }
};

MIRELO_TEST_MAIN(SignalStreamTest)
#include "tst_SignalStream.moc"
