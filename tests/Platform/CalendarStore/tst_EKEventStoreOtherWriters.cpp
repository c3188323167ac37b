// Another program writing the files the store reads and writes: a file written in place while
// the store reads it, and a write that lands between the store's check of a file and its
// replacement. The store's test hooks put the other writer exactly there.
#include "StoreFixture.h"
#include "StoreQueries.h"

#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/CalendarStore/EKStoreRoot_p.h"
#include "Platform/LocalizedError.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Sets the hooks for the test's scope.
class HooksGuard
{
public:
    explicit HooksGuard(const EKStoreTestHooks& hooks)
        : m_hooks(hooks)
    {
        EKStoreRoot::setTestHooks(&m_hooks);
    }
    ~HooksGuard() { EKStoreRoot::setTestHooks(nullptr); }

private:
    EKStoreTestHooks m_hooks;
};

QByteArray lunch(const QByteArray& summary)
{
    return StoreFixture::calendar(
        StoreFixture::event("lunch-uid", summary, rome(2025, 3, 12, 13), rome(2025, 3, 12, 14)));
}

} // namespace

class EKEventStoreOtherWritersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Localized::installLanguage(u"en"_s); }

    void fileWrittenWhileReadIsReadAgain();
};

// A program that writes in place is halfway through when the store reads the file: the file
// changes under the read, and the store reads it again rather than taking the half for a bad
// file.
void EKEventStoreOtherWritersTest::fileWrittenWhileReadIsReadAgain()
{
    StoreFixture fixture(u"basic"_s);
    EKEventStore store(fixture.root());
    QVERIFY(store.requestFullAccessToEvents());
    QVERIFY(byTitle(query(store, rome(2025, 3, 1), rome(2025, 4, 1)), u"UTC lunch"_s));
    const QString path = fixture.root() + u"/Work/calendar/lunch.ics"_s;
    const QByteArray whole = lunch("Lunch in place");
    StoreFixture::writeInPlace(path, whole.left(whole.size() / 2));
    QVERIFY(store.requestFullAccessToEvents()); // sees the new file
    int reads = 0;
    EKStoreTestHooks hooks;
    hooks.afterRead = [&](const QString& read) {
        if (read == path && ++reads == 1)
            StoreFixture::writeInPlace(path, whole); // the writer finishes
    };
    HooksGuard guard(hooks);
    QVERIFY(byTitle(query(store, rome(2025, 3, 12), rome(2025, 3, 13)), u"Lunch in place"_s));
    QCOMPARE(reads, 2);
}

MIRELO_TEST_MAIN(EKEventStoreOtherWritersTest)
#include "tst_EKEventStoreOtherWriters.moc"
