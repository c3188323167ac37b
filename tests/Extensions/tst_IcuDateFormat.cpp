#include "Extensions/IcuDateFormat.h"
#include "Models/CalendarEvent.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFuture>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone kRome("Europe/Rome");
const QTimeZone kTokyo("Asia/Tokyo");
const QTimeZone kNewYork("America/New_York");

// Instants seven minutes apart from 1 March 2025 in Rome, across the spring change.
QList<QDateTime> instants(int count)
{
    QList<QDateTime> result;
    const QDateTime first(QDate(2025, 3, 1), QTime(0, 3), kRome);
    for (int i = 0; i < count; ++i)
        result << first.addSecs(qint64(i) * 7 * 60);
    return result;
}

// What "HH:mm" must give, computed by Qt rather than ICU.
QString clockIn(const QDateTime& instant, const QTimeZone& zone)
{
    return instant.toTimeZone(zone).toString(u"HH:mm"_s);
}

} // namespace

// The formatters are kept per thread by pattern, locale and zone, and each remembers its last
// texts; these cases catch a cache that hands out the wrong one.
class IcuDateFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptApartByPatternLocaleAndZone()
    {
        const QDateTime instant(QDate(2025, 3, 7), QTime(23, 30), kRome);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale italy(QLocale::Italian, QLocale::Italy);
        // Twice each, so that the second round reads what the first one cached.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(IcuDateFormat::format(u"EEE d MMM"_s, instant, us, kRome), u"Fri 7 Mar"_s);
            QCOMPARE(IcuDateFormat::format(u"EEE d MMM"_s, instant, italy, kRome), u"ven 7 mar"_s);
            QCOMPARE(IcuDateFormat::format(u"EEE d MMM"_s, instant, us, kTokyo), u"Sat 8 Mar"_s);
            QCOMPARE(IcuDateFormat::format(u"HH:mm"_s, instant, us, kTokyo), u"07:30"_s);
            QCOMPARE(IcuDateFormat::format(u"HH:mm"_s, instant, us, kNewYork), u"17:30"_s);
            QCOMPARE(IcuDateFormat::format(u"H:mm"_s, instant, us, kNewYork), u"17:30"_s);
            QCOMPARE(IcuDateFormat::formatSkeleton(u"MMMd"_s, instant, us, kRome), u"Mar 7"_s);
            QCOMPARE(IcuDateFormat::formatSkeleton(u"MMMd"_s, instant, italy, kRome), u"7 mar"_s);
        }
    }

    void manyInstantsKeepTheirOwnTexts()
    {
        // More instants than a formatter remembers, several rounds: remembered texts must never
        // answer for another instant.
        const QList<QDateTime> all = instants(1500);
        for (int round = 0; round < 3; ++round) {
            for (const QDateTime& instant : all) {
                const QString text = IcuDateFormat::format(u"HH:mm"_s, instant, QLocale(), kRome);
                if (text != clockIn(instant, kRome))
                    QFAIL(qPrintable(instant.toString(Qt::ISODate) + u" gave "_s + text));
            }
        }
    }

    void theSystemZoneIsReadAtEachCall()
    {
        const QDateTime instant(QDate(2025, 3, 7), QTime(9, 5), kRome);
        QCOMPARE(IcuDateFormat::format(u"HH:mm"_s, instant), u"09:05"_s);
        {
            TimeZoneGuard tokyo("Asia/Tokyo");
            QCOMPARE(IcuDateFormat::format(u"HH:mm"_s, instant), u"17:05"_s);
            QCOMPARE(IcuDateFormat::formatSkeleton(u"Hm"_s, instant), u"17:05"_s);
        }
        QCOMPARE(IcuDateFormat::format(u"HH:mm"_s, instant), u"09:05"_s);
    }

    void timeRangeInTheSystemZone()
    {
        CalendarEvent event;
        event.startDate = QDateTime(QDate(2025, 3, 5), QTime(22, 0), kRome);
        event.endDate = QDateTime(QDate(2025, 3, 6), QTime(1, 0), kRome);
        QCOMPARE(event.timeRange(), u"22:00 - 01:00"_s);
        TimeZoneGuard newYork("America/New_York");
        QCOMPARE(event.timeRange(), u"16:00 - 19:00"_s);
    }

    void threadsFormatAtTheSameTime()
    {
        // Each thread has formatters of its own; the same zones and patterns on four threads at
        // once must give what one thread gives.
        const QList<QDateTime> all = instants(400);
        const QList<QTimeZone> zones { kRome, kTokyo, kNewYork, kRome };
        QList<QFuture<QStringList>> jobs;
        for (const QTimeZone& zone : zones) {
            jobs << QtConcurrent::run([all, zone] {
                QStringList wrong;
                for (int round = 0; round < 3; ++round) {
                    for (const QDateTime& instant : all) {
                        const QString text
                            = IcuDateFormat::format(u"HH:mm"_s, instant, QLocale::c(), zone);
                        if (text != clockIn(instant, zone))
                            wrong << instant.toString(Qt::ISODate) + u" gave "_s + text;
                    }
                }
                return wrong;
            });
        }
        for (QFuture<QStringList>& job : jobs)
            QCOMPARE(job.result(), QStringList());
    }
};

MIRELO_TEST_MAIN(IcuDateFormatTest)
#include "tst_IcuDateFormat.moc"
