// Figures of the calendar store over generated stores of 10,000, 50,000 and 100,000 events heavy
// on repeating events (bench/support/SeriesStore.h), or over any vdir folder: cold open and first
// six-week query, warm six-week query, two-year query, peak memory, one file changed by another
// program; each size in a child process of its own, then a table with the goals. `--once` is
// the whole process that bench/store-peers times beside khal and calcurse. `--hostile` gives,
// for each hostile item file of the tests, how long a store beside a good calendar takes to load
// it, how long a query on another connection waits meanwhile, and how long an edit of it takes;
// each runs in a child process, so that a crash is a figure too.
//
//   bench_CalendarStore [--sizes 10k,50k,100k] [--out DIR] [--now ISO] [--bare-zones]
//   bench_CalendarStore --folder DIR [--now ISO] [--may-change]
//   bench_CalendarStore --write-only --out DIR [--sizes ...]
//   bench_CalendarStore --once DIR [--now ISO] [--from yyyy-MM-dd] [--days 42]
//   bench_CalendarStore --hostile
#include "BenchTiming.h"
#include "SeriesStore.h"

// The hostile files are the tests' own, made at run time.
#include "../tests/support/HostileFiles.h"

#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <libical/ical.h>

#include <atomic>
#include <optional>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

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

// The peak resident memory of this process so far, in MB.
double peakMb()
{
    return status("VmHWM:").split(' ').value(0).toDouble() / 1024.0;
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
    auto count = [&](const QList<EKEventConstPtr>& events) {
        int shown = 0;
        for (const EKEventConstPtr& e : events)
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
    for (const EKEventConstPtr& e :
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
        child.start(program, { QStringLiteral("--hostile-file"), file.name });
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

// --- the store's figures ------------------------------------------------------------------------

// The first day of the six weeks shown around now: the Monday of now's week.
QDate sixWeekStart(const QDateTime& now)
{
    const QDate today = now.toLocalTime().date();
    return today.addDays(1 - today.dayOfWeek());
}

QDateTime parseNow(const QString& text)
{
    if (text.isEmpty())
        return QDateTime();
    QDateTime now = QDateTime::fromString(text, Qt::ISODate);
    if (!now.isValid())
        now = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(9, 0));
    return now;
}

int parseSize(QString text)
{
    text = text.trimmed().toLower();
    int factor = 1;
    if (text.endsWith(u'k')) {
        factor = 1000;
        text.chop(1);
    }
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n > 0 ? n * factor : 0;
}

QString sizeLabel(int events)
{
    return events % 1000 == 0 ? QStringLiteral("%1k").arg(events / 1000) : QString::number(events);
}

// A store root for a vdir folder: a collection (item files in it), an account (collections in
// it), or a store root as it is. The first two get a root of symbolic links under `scratch`.
QString storeRootFor(const QString& folder, const QString& scratch)
{
    const QString path = QDir(folder).absolutePath();
    auto holdsItems = [](const QString& dir) {
        return !QDir(dir).entryList({ QStringLiteral("*.ics") }, QDir::Files).isEmpty();
    };
    const QString name = QDir(path).dirName();
    if (holdsItems(path)) {
        QDir().mkpath(scratch + QStringLiteral("/root/Folder"));
        QFile::link(path, scratch + QStringLiteral("/root/Folder/") + name);
        return scratch + QStringLiteral("/root");
    }
    for (const QString& sub : QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (holdsItems(path + u'/' + sub)) {
            QDir().mkpath(scratch + QStringLiteral("/root"));
            QFile::link(path, scratch + QStringLiteral("/root/") + name);
            return scratch + QStringLiteral("/root");
        }
    }
    return path;
}

int countTitled(const QList<EKEventConstPtr>& events, const QString& prefix)
{
    int n = 0;
    for (const EKEventConstPtr& e : events)
        n += e->title().value_or(QString()).startsWith(prefix) ? 1 : 0;
    return n;
}

void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Writes bytes over path as another program does: a new file renamed over the old one, with a
// modification time of its own.
void replaceFile(const QString& path, const QByteArray& bytes, qint64 mtimeSeconds)
{
    const QString temporary = QFileInfo(path).dir().filePath(QStringLiteral(".bench-change.tmp"));
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(bytes);
    out.close();
    const timespec times[2] = { { time_t(mtimeSeconds), 0 }, { time_t(mtimeSeconds), 0 } };
    ::utimensat(AT_FDCWD, QFile::encodeName(temporary).constData(), times, 0);
    ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
}

QStringList g_warnings;
int g_warningCount = 0;

void countWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    if (g_warnings.size() < 3)
        g_warnings << message;
    ++g_warningCount;
}

// The floor of a cold open: every item file listed, then read on all cores, then read and
// parsed by libical on all cores, with nothing kept.
std::pair<double, double> floorMs(const QString& root)
{
    QElapsedTimer timer;
    timer.start();
    QStringList files;
    QDirIterator it(root, { QStringLiteral("*.ics") }, QDir::Files,
        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext())
        files << it.next();
    const double listMs = ms(timer.nsecsElapsed());
    timer.restart();
    QtConcurrent::blockingMap(files, [](const QString& path) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    });
    const double readMs = listMs + ms(timer.nsecsElapsed());
    timer.restart();
    QtConcurrent::blockingMap(files, [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        if (icalcomponent* component = icalparser_parse_string(bytes.constData()))
            icalcomponent_free(component);
    });
    return { readMs, listMs + ms(timer.nsecsElapsed()) };
}

// One size's figures, in this process, written as "key value" lines to resultPath.
int measure(
    const QString& root, const QDateTime& now, const QString& changeFile, const QString& resultPath)
{
    Clock::setSource([now] { return now; });
    qInstallMessageHandler(countWarning);
    QMap<QString, QString> result;
    auto put = [&](const char* key, double value) {
        result[QLatin1String(key)] = QString::number(value);
    };

    const QDateTime from(sixWeekStart(now), QTime(0, 0));
    const QDateTime to = from.addDays(42);
    const QDateTime twoFrom = from.addYears(-1);
    const QDateTime twoTo = from.addYears(1);
    std::printf("  six weeks %s to %s, two years %s to %s, %s, %d threads, now %s\n",
        qPrintable(from.date().toString(Qt::ISODate)), qPrintable(to.date().toString(Qt::ISODate)),
        qPrintable(twoFrom.date().toString(Qt::ISODate)),
        qPrintable(twoTo.date().toString(Qt::ISODate)), QTimeZone::systemTimeZoneId().constData(),
        QThread::idealThreadCount(), qPrintable(now.toString(Qt::ISODate)));
    std::printf("  peak memory before opening: %.1f MB\n", peakMb());

    QElapsedTimer timer;
    timer.start();
    EKEventStore store(root);
    store.requestFullAccessToEvents();
    const int sixWeeks = int(
        store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt)).size());
    const double coldMs = ms(timer.nsecsElapsed());
    const double openMb = peakMb();
    std::printf("  cold open + six-week query: %.1f ms (%d occurrences, %d files parsed)\n", coldMs,
        sixWeeks, store.parsedFileCount());
    std::printf("  peak memory after opening: %.1f MB\n", openMb);
    put("cold", coldMs);
    put("six", sixWeeks);
    put("files", store.parsedFileCount());
    put("memOpen", openMb);

    // Warm six weeks: a median of many, for about two seconds at most.
    std::vector<double> warm;
    QElapsedTimer all;
    all.start();
    while (warm.size() < 11 || (warm.size() < 201 && all.elapsed() < 2000)) {
        timer.restart();
        store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt));
        warm.push_back(ms(timer.nsecsElapsed()));
    }
    const double warmMs = BenchTiming::median(warm);
    std::printf("  warm six-week query: median %.3f ms of %zu\n", warmMs, warm.size());
    put("warm", warmMs);

    // Two years: the first, which may expand series further, then a median.
    timer.restart();
    QList<EKEventConstPtr> twoYears
        = store.eventsMatchingPredicate(store.predicateForEvents(twoFrom, twoTo, std::nullopt));
    const double firstTwoMs = ms(timer.nsecsElapsed());
    std::vector<double> two;
    all.restart();
    while (two.size() < 5 || (two.size() < 31 && all.elapsed() < 5000)) {
        // Its buffer as well: clear() keeps it, and one result is held, not two.
        twoYears = QList<EKEventConstPtr>();
        timer.restart();
        twoYears
            = store.eventsMatchingPredicate(store.predicateForEvents(twoFrom, twoTo, std::nullopt));
        two.push_back(ms(timer.nsecsElapsed()));
    }
    const double twoMs = BenchTiming::median(two);
    const double twoMb = peakMb();
    std::printf("  two-year query: median %.2f ms of %zu (first %.2f ms), %lld occurrences\n",
        twoMs, two.size(), firstTwoMs, qint64(twoYears.size()));
    std::printf("  peak memory after the two-year query: %.1f MB (its %lld results held)\n", twoMb,
        qint64(twoYears.size()));
    put("two", twoMs);
    put("twoFirst", firstTwoMs);
    put("twoCount", double(twoYears.size()));
    put("memTwo", twoMb);
    twoYears.clear();

    if (!changeFile.isEmpty()) {
        // One file changed by another program: the next query after the change notification.
        spin(300); // the watches settle
        int signalCount = 0;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(
            EKEventStoreChangedNotification, &context, [&] { ++signalCount; });
        QFile in(changeFile);
        in.open(QIODevice::ReadOnly);
        const QByteArray original = in.readAll();
        in.close();
        const qint64 mtime = QFileInfo(changeFile).lastModified().toSecsSinceEpoch();
        QByteArray changed = original;
        changed.replace("SUMMARY:", "SUMMARY:Changed ");
        const int parsedBefore = store.parsedFileCount();
        timer.restart();
        replaceFile(changeFile, changed, mtime + 5);
        while (signalCount == 0 && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        const double signalMs = ms(timer.nsecsElapsed());
        timer.restart();
        const QList<EKEventConstPtr> after
            = store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt));
        const double nextMs = ms(timer.nsecsElapsed());
        const int reparsed = store.parsedFileCount() - parsedBefore;
        const int shown = countTitled(after, QStringLiteral("Changed "));
        spin(600);
        std::printf("  one file changed by another program: change notification after %.0f ms "
                    "(%d in all), next query %.2f ms, %d file(s) parsed again, %d changed "
                    "occurrence(s) shown\n",
            signalMs, signalCount, nextMs, reparsed, shown);
        put("changeSignal", signalMs);
        put("changeNext", nextMs);
        put("changeParsed", reparsed);
        put("changeShown", shown);
        // The file as it was, for the next run and the peers.
        replaceFile(changeFile, original, mtime);
        const int before = signalCount;
        timer.restart();
        while (signalCount == before && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        store.eventsMatchingPredicate(store.predicateForEvents(from, to, std::nullopt));
        spin(300);
    }

    const auto [readFloor, parseFloor] = floorMs(root);
    std::printf("  floor: every file listed and read on %d threads %.1f ms, and parsed by libical "
                "%.1f ms\n",
        QThread::idealThreadCount(), readFloor, parseFloor);
    put("floorRead", readFloor);
    put("floorParse", parseFloor);
    std::printf("  the store's warnings: %d\n", g_warningCount);
    for (const QString& warning : std::as_const(g_warnings))
        std::printf("    %s\n", qPrintable(warning));
    put("warnings", g_warningCount);
    QFile out(resultPath);
    if (out.open(QIODevice::WriteOnly)) {
        for (auto it = result.cbegin(); it != result.cend(); ++it)
            out.write((it.key() + u' ' + it.value() + u'\n').toUtf8());
    }
    return 0;
}

// The whole process of a query tool: open, one query, the count, exit.
int once(const QString& folder, const QDateTime& now, const QString& fromText, int days, bool list)
{
    if (now.isValid())
        Clock::setSource([now] { return now; });
    QTemporaryDir scratch;
    const QString root = storeRootFor(folder, scratch.path());
    const QDate fromDay = fromText.isEmpty()
        ? sixWeekStart(now.isValid() ? now : QDateTime::currentDateTime())
        : QDate::fromString(fromText, Qt::ISODate);
    if (!fromDay.isValid()) {
        std::fprintf(stderr, "not a date: %s\n", qPrintable(fromText));
        return 2;
    }
    const QDateTime from(fromDay, QTime(0, 0));
    EKEventStore store(root);
    if (!store.requestFullAccessToEvents()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(root));
        return 1;
    }
    const QList<EKEventConstPtr> events = store.eventsMatchingPredicate(
        store.predicateForEvents(from, from.addDays(days), std::nullopt));
    const qsizetype count = events.size();
    if (list) {
        for (const EKEventConstPtr& e : events)
            std::printf("%s %s\n", qPrintable(e->startDate().toString(Qt::ISODate)),
                qPrintable(e->title().value_or(QString())));
    }
    std::printf("%lld\n", qint64(count));
    // The answer is out: the process ends as a command-line program does, without taking the
    // store apart record by record (about 17 ms at 10k events, a tenth of the whole process).
    std::fflush(stdout);
    scratch.remove();
    std::_Exit(0);
}

struct Goal
{
    double limit = 0; // none when 0
    QString text;
};

QString mark(double value, double limit)
{
    if (limit <= 0)
        return QString();
    return value < limit ? QStringLiteral(" ✓") : QStringLiteral(" ✗");
}

QString figureMs(double value)
{
    if (value >= 1000)
        return QString::number(value / 1000, 'f', 2) + QStringLiteral(" s");
    if (value >= 100)
        return QString::number(value, 'f', 0) + QStringLiteral(" ms");
    if (value >= 10)
        return QString::number(value, 'f', 1) + QStringLiteral(" ms");
    return QString::number(value, 'f', value < 1 ? 3 : 2) + QStringLiteral(" ms");
}

QString thousands(double value)
{
    return QLocale(QLocale::English).toString(qint64(value));
}

struct Run
{
    QString label;
    int events = 0; // 0 for a folder of someone else's
    QString root;
    QString changeFile;
    QMap<QString, double> figures;
};

bool runChild(const QString& program, Run& run, const QDateTime& now, const QString& scratch)
{
    const QString resultPath = scratch + QStringLiteral("/result-") + run.label;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList arguments { QStringLiteral("--measure"), run.root, QStringLiteral("--result"),
        resultPath, QStringLiteral("--now"), now.toString(Qt::ISODateWithMs) };
    if (!run.changeFile.isEmpty())
        arguments << QStringLiteral("--change") << run.changeFile;
    child.start(program, arguments);
    if (!child.waitForFinished(1800000) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        std::printf("  %s: no figures (the measuring process failed)\n", qPrintable(run.label));
        return false;
    }
    QFile in(resultPath);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : in.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            run.figures[QString::fromLatin1(parts.at(0))] = parts.at(1).toDouble();
    }
    return true;
}

void printTable(const QList<Run>& runs)
{
    // The goals: warm six weeks under 1 ms at every size; the two years of 10k under 15 ms;
    // cold open and first query under 100 ms at 10k, 1 s at 100k; peak memory after the two
    // years under 45 MB at 10k, 200 MB at 100k; a changed file costs itself, not the store.
    auto coldGoal = [](int events) {
        return events == 10000 ? 100.0 : events == 100000 ? 1000.0 : 0.0;
    };
    auto memGoal = [](int events) {
        return events == 10000 ? 45.0 : events == 100000 ? 200.0 : 0.0;
    };
    auto twoGoal = [](int events) { return events == 10000 ? 15.0 : 0.0; };

    std::printf(
        "\n| store size | occurrences: six weeks / two years | cold open + six-week query, "
        "inside the process | warm six-week query | two-year query | peak memory: "
        "open / after two years | one file changed: next query | floor: read / read and parse "
        "every file |\n"
        "|---|---|---|---|---|---|---|---|\n");
    for (const Run& run : runs) {
        const QMap<QString, double>& f = run.figures;
        if (f.isEmpty())
            continue;
        QString change = QStringLiteral("—");
        if (f.contains(QStringLiteral("changeNext"))) {
            const bool good = f.value(QStringLiteral("changeParsed")) == 1
                && f.value(QStringLiteral("changeNext")) < f.value(QStringLiteral("warm")) + 1.0;
            change = figureMs(f.value(QStringLiteral("changeNext")))
                + QStringLiteral(", %1 file parsed")
                      .arg(int(f.value(QStringLiteral("changeParsed"))))
                + (good ? QStringLiteral(" ✓") : QStringLiteral(" ✗"));
        }
        std::printf("| %s | %s / %s | %s%s | %s%s | %s%s | %.0f / %.0f MB%s | %s | %s / %s |\n",
            qPrintable(run.label), qPrintable(thousands(f.value(QStringLiteral("six")))),
            qPrintable(thousands(f.value(QStringLiteral("twoCount")))),
            qPrintable(figureMs(f.value(QStringLiteral("cold")))),
            qPrintable(mark(f.value(QStringLiteral("cold")), coldGoal(run.events))),
            qPrintable(figureMs(f.value(QStringLiteral("warm")))),
            qPrintable(mark(f.value(QStringLiteral("warm")), 1.0)),
            qPrintable(figureMs(f.value(QStringLiteral("two")))),
            qPrintable(mark(f.value(QStringLiteral("two")), twoGoal(run.events))),
            f.value(QStringLiteral("memOpen")), f.value(QStringLiteral("memTwo")),
            qPrintable(mark(f.value(QStringLiteral("memTwo")), memGoal(run.events))),
            qPrintable(change), qPrintable(figureMs(f.value(QStringLiteral("floorRead")))),
            qPrintable(figureMs(f.value(QStringLiteral("floorParse")))));
    }
    std::printf("| goal | | under 100 ms at 10k, 1 s at 100k | under 1 ms | under 15 ms at 10k | "
                "after two years: under 45 MB at 10k, 200 MB at 100k | that file, not the store "
                "(1 file parsed, under the warm query + 1 ms) | |\n");
    for (const Run& run : runs) {
        if (run.figures.value(QStringLiteral("warnings")) > 0)
            std::printf("\nnote: at %s the store warned %d time(s) (above); its counts may be "
                        "short.\n",
                qPrintable(run.label), int(run.figures.value(QStringLiteral("warnings"))));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Every figure is of Rome's calendar unless the zone is given.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", "Europe/Rome");
    tzset();
    QCoreApplication app(argc, argv);
    // The store's warnings are counted (a figure that drops a series says so); the hostile
    // files' are expected and left out.
    QLoggingCategory::setFilterRules(
        QStringLiteral(MIRELO_APP_ID ".*.debug=false\n" MIRELO_APP_ID ".*.info=false"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Figures of the calendar store."));
    parser.addHelpOption();
    const QCommandLineOption sizesOption(QStringLiteral("sizes"),
        QStringLiteral("Generated stores of these sizes (10k,50k,100k)."), QStringLiteral("list"),
        QStringLiteral("10k"));
    const QCommandLineOption folderOption(QStringLiteral("folder"),
        QStringLiteral("A vdir folder (a store, an account or a collection) instead."),
        QStringLiteral("dir"));
    const QCommandLineOption outOption(QStringLiteral("out"),
        QStringLiteral("Keep the generated stores in dir/store-<size> (reused when complete)."),
        QStringLiteral("dir"));
    const QCommandLineOption nowOption(QStringLiteral("now"),
        QStringLiteral("The time taken for now (default: 2026-03-16T09:00 for generated stores, "
                       "the clock's for a folder)."),
        QStringLiteral("iso"));
    const QCommandLineOption bareZonesOption(QStringLiteral("bare-zones"),
        QStringLiteral("Generated files name their zones without a VTIMEZONE."));
    const QCommandLineOption mayChangeOption(QStringLiteral("may-change"),
        QStringLiteral("With --folder: rewrite one of its files and put it back."));
    const QCommandLineOption writeOnlyOption(
        QStringLiteral("write-only"), QStringLiteral("Only write the stores (with --out)."));
    const QCommandLineOption onceOption(QStringLiteral("once"),
        QStringLiteral("Open the folder, run one query, print its count and exit."),
        QStringLiteral("dir"));
    const QCommandLineOption fromOption(QStringLiteral("from"),
        QStringLiteral("With --once: the first day (default: the Monday of now's week)."),
        QStringLiteral("date"));
    const QCommandLineOption daysOption(QStringLiteral("days"),
        QStringLiteral("With --once: the days of the query."), QStringLiteral("n"),
        QStringLiteral("42"));
    const QCommandLineOption listOption(QStringLiteral("list"),
        QStringLiteral("With --once: each occurrence's start and title, before the count."));
    const QCommandLineOption hostileOption(
        QStringLiteral("hostile"), QStringLiteral("The hostile item files' figures."));
    QCommandLineOption hostileFileOption(QStringLiteral("hostile-file"),
        QStringLiteral("(one hostile file)"), QStringLiteral("name"));
    QCommandLineOption measureOption(
        QStringLiteral("measure"), QStringLiteral("(one store)"), QStringLiteral("root"));
    QCommandLineOption resultOption(
        QStringLiteral("result"), QStringLiteral("(its figures' file)"), QStringLiteral("file"));
    QCommandLineOption changeOption(
        QStringLiteral("change"), QStringLiteral("(the file to change)"), QStringLiteral("file"));
    hostileFileOption.setFlags(QCommandLineOption::HiddenFromHelp);
    measureOption.setFlags(QCommandLineOption::HiddenFromHelp);
    resultOption.setFlags(QCommandLineOption::HiddenFromHelp);
    changeOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({ sizesOption, folderOption, outOption, nowOption, bareZonesOption,
        mayChangeOption, writeOnlyOption, onceOption, fromOption, daysOption, listOption,
        hostileOption, hostileFileOption, measureOption, resultOption, changeOption });
    parser.process(app);

    const QDateTime givenNow = parseNow(parser.value(nowOption));
    if (parser.isSet(onceOption))
        return once(parser.value(onceOption), givenNow, parser.value(fromOption),
            std::max(1, parser.value(daysOption).toInt()), parser.isSet(listOption));
    if (parser.isSet(hostileFileOption) || parser.isSet(hostileOption))
        QLoggingCategory::setFilterRules(QStringLiteral(MIRELO_APP_ID ".*=false"));
    if (parser.isSet(hostileFileOption))
        return runHostile(parser.value(hostileFileOption));
    if (parser.isSet(measureOption))
        return measure(parser.value(measureOption), givenNow, parser.value(changeOption),
            parser.value(resultOption));
    if (parser.isSet(hostileOption)) {
        hostileFigures(QCoreApplication::applicationFilePath());
        return 0;
    }

    QTemporaryDir scratch;
    QList<Run> runs;
    if (parser.isSet(folderOption)) {
        Run run;
        run.label = QDir(parser.value(folderOption)).dirName();
        run.root = storeRootFor(parser.value(folderOption), scratch.path());
        if (parser.isSet(mayChangeOption)) {
            QDirIterator it(run.root, { QStringLiteral("*.ics") }, QDir::Files,
                QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
            if (it.hasNext())
                run.changeFile = it.next();
        }
        runs << run;
        const QDateTime now = givenNow.isValid() ? givenNow : QDateTime::currentDateTime();
        std::printf("%s (%s)\n", qPrintable(run.label), qPrintable(run.root));
        std::fflush(stdout);
        runChild(QCoreApplication::applicationFilePath(), runs.last(), now, scratch.path());
        printTable(runs);
        return 0;
    }

    const QString out
        = parser.isSet(outOption) ? QDir(parser.value(outOption)).absolutePath() : scratch.path();
    SeriesStore::Shape shape;
    if (givenNow.isValid())
        shape.now = givenNow;
    shape.timeZoneDefinitions = !parser.isSet(bareZonesOption);
    for (const QString& text : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts)) {
        const int events = parseSize(text);
        if (events == 0) {
            std::fprintf(stderr, "not a size: %s\n", qPrintable(text));
            return 2;
        }
        shape.events = events;
        Run run;
        run.events = events;
        run.label = sizeLabel(events);
        run.root = out + QStringLiteral("/store-") + run.label
            + (shape.timeZoneDefinitions ? QString() : QStringLiteral("-bare"));
        QElapsedTimer timer;
        timer.start();
        const SeriesStore::Result store = SeriesStore::write(run.root, shape);
        if (!store.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(store.error));
            return 1;
        }
        std::printf("%s: %s events (%d weekly series without an end, %d daily series, %d all-day, "
                    "%d in other zones), %.0f MB, %s in %.0f ms: %s\n",
            qPrintable(run.label), qPrintable(thousands(events)), store.weekly, store.daily,
            store.allDay, store.otherZones, double(store.bytes) / 1e6,
            store.reused ? "found" : "written", ms(timer.nsecsElapsed()), qPrintable(run.root));
        std::fflush(stdout);
        // Event 0 is a weekly series: six occurrences in the six weeks.
        run.changeFile = SeriesStore::eventFile(store, 0);
        runs << run;
    }
    if (parser.isSet(writeOnlyOption))
        return 0;
    for (Run& run : runs) {
        std::printf("%s:\n", qPrintable(run.label));
        std::fflush(stdout);
        runChild(QCoreApplication::applicationFilePath(), run, shape.now, scratch.path());
    }
    printTable(runs);
    return 0;
}
