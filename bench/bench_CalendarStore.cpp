// Figures of the calendar store over a generated store of 10,000 events and 500 reminders:
// cold open and first six-week query, warm query, two-year query, one file changed by another
// program, peak memory, and khal over the same folders for reference.
#include "StoreGenerator.h"

#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <cstdio>
#include <stdio.h>

namespace {

QByteArray status(const char* field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed();
    }
    return QByteArray();
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/calendars");
    QElapsedTimer timer;
    timer.start();
    const StoreGenerator::Result generated = StoreGenerator::generate(root);
    std::printf(
        "generated: 10000 events (%d series, %d in a named zone), 500 reminders in %.0f ms\n",
        generated.series, generated.namedZone, ms(timer.nsecsElapsed()));

    const QTimeZone rome("Europe/Rome");
    const QDateTime from(QDate(2025, 6, 1), QTime(0, 0), rome);
    const QDateTime to = from.addDays(42);

    timer.restart();
    EKEventStore store(root);
    store.requestFullAccessToEvents();
    const int coldCount = int(
        store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt)).size());
    std::printf("cold open + six-week query: %.1f ms (%d events, %d files parsed, %d threads)  "
                "goal < 300 ms\n",
        ms(timer.nsecsElapsed()), coldCount, store.parsedFileCount(), QThread::idealThreadCount());

    const int rounds = 50;
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt));
    std::printf("warm six-week query: %.2f ms  goal < 2 ms\n", ms(timer.nsecsElapsed()) / rounds);

    const QDateTime yearBack = from.addYears(-1);
    const QDateTime yearAhead = from.addYears(1);
    store.eventsMatchingPredicate(store.predicateForEvents(yearBack, yearAhead, std::nullopt));
    timer.restart();
    int twoYearCount = 0;
    const int twoYearRounds = qEnvironmentVariableIntValue("MIRELO_BENCH_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("MIRELO_BENCH_ROUNDS")
        : 10;
    for (int i = 0; i < twoYearRounds; ++i)
        twoYearCount = int(store
                               .eventsMatchingPredicate(
                                   store.predicateForEvents(yearBack, yearAhead, std::nullopt))
                               .size());
    std::printf("two-year query: %.2f ms (%d events)  goal < 20 ms\n",
        ms(timer.nsecsElapsed()) / twoYearRounds, twoYearCount);

    store.requestFullAccessToReminders();
    timer.restart();
    const int reminders
        = int(store.remindersMatchingPredicate(store.predicateForReminders(std::nullopt)).size());
    std::printf("reminder query: %.2f ms (%d reminders)\n", ms(timer.nsecsElapsed()), reminders);
    std::printf("memory after loading: VmRSS %s, VmHWM (peak) %s  goal < 80 MB\n",
        status("VmRSS:").constData(), status("VmHWM:").constData());

    // One file changed by another program: replaced atomically, as vdirsyncer does.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50); // the watches settle
    QThread::msleep(300);
    QCoreApplication::processEvents();
    int signals_ = 0;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(
        EKEventStoreChangedNotification, &context, [&] { ++signals_; });
    const int parsedBefore = store.parsedFileCount();
    const QString path = generated.eventFolders.first() + QStringLiteral("/bench-5.ics");
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    QByteArray text = in.readAll();
    in.close();
    text.replace("SUMMARY:", "SUMMARY:Changed ");
    QFile out(path + QStringLiteral(".tmp"));
    out.open(QIODevice::WriteOnly);
    out.write(text);
    out.close();
    timer.restart();
    ::rename(QFile::encodeName(path + QStringLiteral(".tmp")).constData(),
        QFile::encodeName(path).constData());
    while (signals_ == 0 && timer.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double signalMs = ms(timer.nsecsElapsed());
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 600)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    timer.restart();
    store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt));
    std::printf("one file changed by another program: %d change signal(s), first after %.0f ms; "
                "next query %.2f ms re-parsed %d file(s)\n",
        signals_, signalMs, ms(timer.nsecsElapsed()), store.parsedFileCount() - parsedBefore);

    // MIRELO_BENCH_NO_KHAL=1 leaves out the reference figure (for profiling the store alone).
    const QString khal = qEnvironmentVariableIsSet("MIRELO_BENCH_NO_KHAL")
        ? QString()
        : QStandardPaths::findExecutable(QStringLiteral("khal"));
    if (khal.isEmpty()) {
        std::printf("khal: not installed\n");
        return 0;
    }
    QString config = QStringLiteral("[calendars]\n");
    for (int i = 0; i < generated.eventFolders.size(); ++i)
        config += QStringLiteral("[[c%1]]\npath = %2\ntype = calendar\n")
                      .arg(i)
                      .arg(generated.eventFolders.at(i));
    config
        += QStringLiteral("[locale]\nlocal_timezone = Europe/Rome\ndefault_timezone = Europe/Rome\n"
                          "dateformat = %Y-%m-%d\nlongdateformat = %Y-%m-%d\ntimeformat = %H:%M\n"
                          "datetimeformat = %Y-%m-%d %H:%M\nlongdatetimeformat = %Y-%m-%d %H:%M\n"
                          "[sqlite]\npath = %1/khal.db\n")
               .arg(dir.path());
    QFile configFile(dir.path() + QStringLiteral("/khal.conf"));
    configFile.open(QIODevice::WriteOnly);
    configFile.write(config.toUtf8());
    configFile.close();
    for (const char* label : { "first run, builds its cache", "second run" }) {
        QProcess process;
        timer.restart();
        process.start(khal,
            { QStringLiteral("-c"), configFile.fileName(), QStringLiteral("list"),
                QStringLiteral("2025-06-01"), QStringLiteral("42d") });
        process.waitForFinished(600000);
        const int lines = int(process.readAllStandardOutput().count('\n'));
        if (lines == 0)
            std::printf("khal: %s\n", process.readAllStandardError().left(400).constData());
        std::printf("khal list, same six weeks (%s): %.0f ms (%d lines)\n", label,
            ms(timer.nsecsElapsed()), lines);
    }
    return 0;
}
