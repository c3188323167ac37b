// Start-up of the top-bar item: from process start to the item registered with its label,
// the peak memory once the first refresh has shown the next event, and the CPU used while
// idle. Runs the built program on a private session bus with a stand-in panel.
//
//   topbar_bench [--runs N] [--events N] [--idle-seconds N] [--program PATH]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "StoreGenerator.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// The panel's side: records the time each item registers.
class Watcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    // The bus name of the latest item, used as the destination of later calls. Empty means that no
    // item has registered since the run began.
    QString lastItem;
    // Tells an item that asks that a panel is there to show it.
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    // Runs while spinUntil processes events, since the watcher lives on the main thread. The waits
    // below poll lastItem rather than connect to the signal.
    void RegisterStatusNotifierItem(const QString& service)
    {
        lastItem = service;
        Q_EMIT registered();
    }
    void RegisterStatusNotifierHost(const QString&) { }

Q_SIGNALS:
    void registered();
};

// Waits without blocking the event loop, so that D-Bus calls to the watcher are still answered.
// The condition is tested before the clock, so one that comes true during the last sleep still
// counts. A condition that itself waits, as one calling itemLabel does, can carry the total past
// timeoutMs.
template <typename Condition> bool spinUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        usleep(200);
    }
    return true;
}

// Reads the item's label through the standard property interface, and gives an empty string on an
// error, a timeout or a missing label, so that callers can simply poll it.
QString itemLabel(const QDBusConnection& bus, const QString& service)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("XAyatanaLabel");
    // The call is asynchronous because the item may be calling the watcher at the same moment, and
    // a blocking wait would hold that up. Its own limit of 2 s is shorter than the 3 s of the
    // spin, so a silent item normally ends in an error reply first.
    QDBusPendingCallWatcher pending(bus.asyncCall(call, 2000));
    spinUntil([&] { return pending.isFinished(); }, 3000);
    const QDBusMessage reply = pending.reply();
    if (reply.arguments().isEmpty())
        return {};
    // An error reply can carry its text as an argument. That is not a D-Bus variant, so the
    // conversion yields an empty one and the result is still an empty string.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

// The field name includes its colon. For a line "VmHWM:  70000 kB" the result is 70000, in kB,
// which the callers divide by 1024. A process that has gone or a field that is absent gives -1.
qint64 statusField(qint64 pid, const char* field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// utime + stime in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // The program name in parentheses may itself hold spaces or parentheses, so counting starts
    // after the last one. Index 0 is then the third field of the line, the process state, which
    // puts utime (field 14) at 11 and stime (field 15) at 12.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

QByteArray utc(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// The benchmark store, and one meeting 25 minutes ahead so that the label has a next event.
void writeStore(const QString& root, int events)
{
    StoreGenerator::Shape shape;
    shape.events = events;
    const StoreGenerator::Result result = StoreGenerator::generate(root, shape);
    std::printf("store: %d events (%d series) in %lld calendars, %d reminders\n", shape.events,
        result.series, qlonglong(result.eventFolders.size()), shape.reminders);
    const QString collection = result.eventFolders.value(0);
    const QDateTime now = QDateTime::currentDateTime();
    // The store is written once for all the runs, so this start draws nearer as they go. The
    // meeting lasts 30 minutes and is therefore over 55 minutes after the store was written.
    const QDateTime start = now.addSecs(25 * 60);
    QFile file(collection + QStringLiteral("/bench-meeting.ics"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo bench//EN\r\nBEGIN:VEVENT\r\n"
               "UID:bench-meeting@mirelo.bench\r\nDTSTAMP:"
        + utc(now) + "\r\nDTSTART:" + utc(start) + "\r\nDTEND:" + utc(start.addSecs(1800))
        + "\r\nSUMMARY:Bench meeting\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\n"
          "END:VEVENT\r\nEND:VCALENDAR\r\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("runs"), QStringLiteral("Starts to time."),
        QStringLiteral("n"), QStringLiteral("5") });
    parser.addOption({ QStringLiteral("events"), QStringLiteral("Events in the generated store."),
        QStringLiteral("n"), QStringLiteral("10000") });
    parser.addOption(
        { QStringLiteral("idle-seconds"), QStringLiteral("Length of the idle measurement."),
            QStringLiteral("s"), QStringLiteral("60") });
    parser.addOption(
        { QStringLiteral("program"), QStringLiteral("The mirelo program."), QStringLiteral("path"),
            QCoreApplication::applicationDirPath() + QStringLiteral("/../mirelo") });
    parser.process(app);
    // Text that is not a number becomes 0. Zero runs skip the loop and print medians of 0; zero
    // idle seconds skip the idle measurement.
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    const int events = parser.value(QStringLiteral("events")).toInt();
    const int idleSeconds = parser.value(QStringLiteral("idle-seconds")).toInt();
    const QString program = parser.value(QStringLiteral("program"));

    QProcess bus;
    // The daemon stays in the foreground so that killing this process ends it. It prints its
    // address on standard output, and the first readable data is taken as the sign that the bus is
    // up.
    bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1") });
    if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) {
        std::fprintf(stderr, "cannot start dbus-daemon\n");
        return 1;
    }
    const QByteArray address = bus.readAllStandardOutput().trimmed();
    // Must come before the environment is copied for the program below, or the program would look
    // for the user's own session bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QDBusConnection connection
        = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("bench"));
    Watcher watcher;
    // The object is exported before the name is claimed, so an item that sees the name appear
    // finds something to call.
    connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));

    QTemporaryDir home;
    // The path has to match the XDG_DATA_HOME set below. Writing the store here keeps its cost out
    // of the timed starts.
    writeStore(home.path() + QStringLiteral("/data/mirelo/calendars"), events);
    QDir().mkpath(home.path() + QStringLiteral("/config"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    QDir().mkpath(home.path() + QStringLiteral("/runtime"));
    // The XDG base directory rules ask for a runtime folder that its owner alone can use.
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false"));

    std::printf("program: %s\n", qPrintable(program));
    QList<qint64> registeredMs;
    QList<qint64> eventShownMs;
    for (int run = 0; run < runs; ++run) {
        // Without this the name left by the previous run would end the wait for registration at
        // once.
        watcher.lastItem.clear();
        QProcess mirelo;
        mirelo.setProcessEnvironment(environment);
        mirelo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        // Started before the program is launched, so the time to create the process is part of the
        // figure.
        clock.start();
        mirelo.start(program);
        if (!spinUntil([&] { return !watcher.lastItem.isEmpty(); }, 10000)) {
            std::fprintf(stderr, "the item did not register\n");
            return 1;
        }
        QString label;
        // Stores the label as it tests it. The result of the wait is not looked at: a run whose
        // label stays empty is recorded with the time spent waiting.
        spinUntil(
            [&] { return !(label = itemLabel(connection, watcher.lastItem)).isEmpty(); }, 10000);
        registeredMs << clock.elapsed();
        // The label counts as showing the event once it contains the character U+00B7, the middle
        // dot.
        const bool shown = spinUntil(
            [&] { return itemLabel(connection, watcher.lastItem).contains(QChar(0xB7)); }, 10000);
        eventShownMs << (shown ? clock.elapsed() : -1);

        // Memory and idle CPU are measured on the last run alone, while its process is still
        // alive.
        const bool last = run == runs - 1;
        if (last) {
            const qint64 pid = mirelo.processId();
            std::printf("peak memory after the first refresh: %.1f MB (resident now %.1f MB)\n",
                statusField(pid, "VmHWM:") / 1024.0, statusField(pid, "VmRSS:") / 1024.0);
            // A click on the item opens the popover, which loads once more and paints.
            QDBusMessage click = QDBusMessage::createMethodCall(watcher.lastItem,
                QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                QStringLiteral("Activate"));
            // Activate takes the x and y of the click as two integers.
            click << 600 << 12;
            connection.asyncCall(click);
            QElapsedTimer shownFor;
            shownFor.start();
            // A plain pause of two seconds that keeps the event loop running; the 3 s limit is
            // there only as a bound.
            spinUntil([&] { return shownFor.elapsed() >= 2000; }, 3000);
            std::printf("peak memory after the popover was shown: %.1f MB (resident now %.1f MB)"
                        "  goal < 70 MB\n",
                statusField(pid, "VmHWM:") / 1024.0, statusField(pid, "VmRSS:") / 1024.0);
            if (idleSeconds > 0) {
                // The reminders are still loading when the event shows; let that end first.
                QElapsedTimer settle;
                settle.start();
                spinUntil([&] { return settle.elapsed() >= 3000; }, 4000);
                const qint64 before = cpuTicks(pid);
                QElapsedTimer idle;
                idle.start();
                spinUntil([&] { return idle.elapsed() >= idleSeconds * 1000; },
                    idleSeconds * 1000 + 1000);
                const qint64 ticks = cpuTicks(pid) - before;
                // At 100 ticks a second, 6 ticks are 0.06 s of CPU, which over 60 s is 0.1 %.
                const double seconds = double(ticks) / double(sysconf(_SC_CLK_TCK));
                std::printf("idle CPU over %d s: %.3f s of CPU (%.3f %%)\n", idleSeconds, seconds,
                    100.0 * seconds / idleSeconds);
            }
        }
        // Asks the program to quit. One still running after 5 s is killed by the QProcess
        // destructor at the end of this turn of the loop.
        mirelo.terminate();
        mirelo.waitForFinished(5000);
    }
    std::sort(registeredMs.begin(), registeredMs.end());
    // Runs marked -1 sort to the front and take part in the median: -1, 400 and 420 give 400. The
    // lists are printed in this sorted order, not in the order of the runs.
    std::sort(eventShownMs.begin(), eventShownMs.end());
    const auto join = [](const QList<qint64>& values) {
        QStringList texts;
        for (qint64 value : values)
            texts << QString::number(value);
        return texts.join(QStringLiteral(", "));
    };
    std::printf("start to item registered with its first label: median %lld ms (runs: %s ms; goal "
                "< 300 ms)\n",
        registeredMs.value(registeredMs.size() / 2), qPrintable(join(registeredMs)));
    std::printf(
        "start to label showing the next event: median %lld ms (runs: %s ms; -1: not shown)\n",
        eventShownMs.value(eventShownMs.size() / 2), qPrintable(join(eventShownMs)));
    bus.kill();
    bus.waitForFinished(2000);
    return 0;
}

#include "topbar_bench.moc"
