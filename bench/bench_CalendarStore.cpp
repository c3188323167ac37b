// Figures of the calendar store over a generated store of 10,000 events and 500 reminders:
// cold open and first six-week query, warm query, two-year query, one file changed by another
// program, peak memory, and khal over the same folders for reference. Then, for each hostile
// item file of the tests, how long a store beside a good calendar takes to load it, how long a
// query on another connection waits meanwhile, and how long an edit of it takes; each runs in a
// child process, so that a crash is a figure too.
#include "StoreGenerator.h"

// The hostile files are the tests' own, made at run time.
#include "../tests/support/HostileFiles.h"

#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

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

QList<HostileFiles::File> hostileFiles()
{
    QList<HostileFiles::File> files = HostileFiles::all();
    // 100 copies of the rule that never matches, as the fault was measured (1,001 take minutes
    // without the bound).
    for (HostileFiles::File& file : files) {
        if (file.name == QStringLiteral("impossible-rules.ics"))
            file = HostileFiles::impossibleRules(100);
    }
    return files;
}

// One hostile file beside a good calendar: a store opened with it (its first load), then the
// file arriving in an open store, read through one connection on a thread of its own while the
// main thread queries through another, then an edit of the file's event.
int runHostile(const QString& name)
{
    HostileFiles::File hostile;
    for (const HostileFiles::File& file : hostileFiles()) {
        if (file.name == name)
            hostile = file;
    }
    QTemporaryDir dir;
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    auto makeStore = [&](const QString& root) {
        QDir().mkpath(root + QStringLiteral("/A/cal"));
        write(root + QStringLiteral("/A/cal/good.ics"),
            HostileFiles::calendar(HostileFiles::event("good", QByteArray())));
    };
    const QTimeZone rome("Europe/Rome");
    const QDateTime from(QDate(2025, 3, 1), QTime(0, 0), rome);
    const QDateTime to = from.addDays(42);
    auto count = [&](const QList<EKEventPtr>& events) {
        int shown = 0;
        for (const EKEventPtr& e : events)
            shown += e->title() == QString::fromLatin1(hostile.title) ? 1 : 0;
        return shown;
    };

    // The first load of a store that holds the file.
    const QString coldRoot = dir.path() + QStringLiteral("/cold");
    makeStore(coldRoot);
    write(coldRoot + QStringLiteral("/A/cal/") + hostile.name, hostile.bytes);
    QElapsedTimer timer;
    timer.start();
    EKEventStore cold(coldRoot);
    cold.requestFullAccessToEvents();
    const int shown
        = count(cold.eventsMatchingPredicate(cold.predicateForEvents(from, to, std::nullopt)));
    const qint64 coldNs = timer.nsecsElapsed();

    // The file arrives in a store that is open.
    const QString root = dir.path() + QStringLiteral("/open");
    makeStore(root);
    EKEventStore loader(root);
    EKEventStore beside(root);
    loader.requestFullAccessToEvents();
    beside.requestFullAccessToEvents();
    loader.eventsMatchingPredicate(loader.predicateForEvents(from, to, std::nullopt));
    write(root + QStringLiteral("/A/cal/") + hostile.name, hostile.bytes);
    loader.requestFullAccessToEvents(); // looks at every file again
    std::atomic<bool> started = false;
    std::atomic<bool> loaded = false;
    qint64 loadNs = 0;
    QFuture<void> load = QtConcurrent::run([&] {
        timer.restart();
        started = true;
        loader.eventsMatchingPredicate(loader.predicateForEvents(from, to, std::nullopt));
        loadNs = timer.nsecsElapsed();
        loaded = true;
    });
    // The read starts first; the queries beside it follow at once.
    while (!started)
        QThread::yieldCurrentThread();
    QThread::usleep(500);
    qint64 longestNs = 0;
    int queries = 0;
    while (!loaded) {
        QElapsedTimer one;
        one.start();
        beside.eventsMatchingPredicate(beside.predicateForEvents(from, to, std::nullopt));
        longestNs = std::max(longestNs, one.nsecsElapsed());
        ++queries;
    }
    load.waitForFinished();

    QString edit = QStringLiteral("n/a (not shown)");
    EKEventPtr event;
    for (const EKEventPtr& e :
        loader.eventsMatchingPredicate(loader.predicateForEvents(from, to, std::nullopt))) {
        if (e->title() == QString::fromLatin1(hostile.title)) {
            event = loader.eventWithIdentifier(*e->eventIdentifier());
            break;
        }
    }
    if (event) {
        // The series moved two hours later, from its first occurrence.
        event->setStartDate(event->startDate().addSecs(7200));
        event->setEndDate(event->endDate().addSecs(7200));
        timer.restart();
        try {
            loader.saveEvent(event, EKSpan::FutureEvents);
            edit = QString::asprintf("%.1f ms", ms(timer.nsecsElapsed()));
        } catch (const std::exception&) {
            edit = QString::asprintf("refused after %.1f ms", ms(timer.nsecsElapsed()));
        }
    }
    std::printf("hostile %s (%lld KB): first load %.1f ms (%d shown); arriving in an open store: "
                "read in %.1f ms, query beside it %.1f ms at most (%d); edit %s\n",
        qPrintable(name), qint64(hostile.bytes.size() / 1024), ms(coldNs), shown, ms(loadNs),
        ms(longestNs), queries, qPrintable(edit));
    return 0;
}

void hostileFigures(const QString& program)
{
    for (const HostileFiles::File& file : hostileFiles()) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(program, { QStringLiteral("--hostile"), file.name });
        if (!child.waitForFinished(300000)) {
            child.kill();
            child.waitForFinished();
            std::printf("hostile %s: no result after 300 s\n", qPrintable(file.name));
            continue;
        }
        const QByteArray out = child.readAllStandardOutput();
        if (child.exitStatus() == QProcess::CrashExit)
            std::printf("hostile %s: the store crashed\n", qPrintable(file.name));
        else
            std::printf("%s", out.constData());
        if (out.isEmpty() && child.exitStatus() != QProcess::CrashExit)
            std::printf(
                "hostile %s: no figures (exit %d)\n", qPrintable(file.name), child.exitCode());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral(MIRELO_APP_ID ".*=false"));
    if (argc == 3 && qstrcmp(argv[1], "--hostile") == 0)
        return runHostile(QString::fromLocal8Bit(argv[2]));
    if (qEnvironmentVariableIsSet("MIRELO_BENCH_ONLY_HOSTILE")) {
        hostileFigures(QCoreApplication::applicationFilePath());
        return 0;
    }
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
    hostileFigures(QCoreApplication::applicationFilePath());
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
