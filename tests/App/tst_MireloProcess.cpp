/*
 * Runs the built program as a child process against fakes of its desktop services and checks what
 * it shows on the session bus. In both tests the fakes start first, then a temporary home is made
 * and the program is launched with an environment that points into that home. The tests then wait
 * for a tray item to register with the fake watcher and read the label and other properties
 * through it. One test follows a stored meeting from disk to label and reminder, the other covers
 * a second launch and the end by signal. What the program writes to standard error is gathered as
 * further evidence.
 */
#include "FakeStatusNotifierWatcher.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include "Extensions/IcuDateFormat.h"
#include "Platform/StatusNotifier/StatusNotifierTypes.h"

#include "FakeNotificationServer.h"
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class MireloProcessTest : public QObject
{
    Q_OBJECT

private:
    QString binary() const { return QStringLiteral(MIRELO_BINARY_DIR "/mirelo"); }

    // A home of its own for the started program, its store holding one meeting that starts
    // in 25 minutes.
    void prepareHome(const QString& home, const QDateTime& start)
    {
        // The part up to "/data" has to agree with XDG_DATA_HOME in environmentFor, or the program
        // would look for its store elsewhere.
        const QString collection = home + u"/data/mirelo/calendars/Local/work"_s;
        // By default a failing QVERIFY leaves just the function it stands in: here it ends the
        // helper and marks the test as failed, but the calling test goes on.
        QVERIFY(QDir().mkpath(collection));
        QVERIFY(QDir().mkpath(home + u"/config"_s));
        QFile name(collection + u"/displayname"_s);
        QVERIFY(name.open(QIODevice::WriteOnly));
        name.write("Work");
        name.close();
        QFile file(collection + u"/review.ics"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The quotes make T and Z literal, so the time has to be turned into UTC first for the Z
        // to be true. 14:25:30 in a zone one hour ahead is written as T132530Z. Milliseconds are
        // dropped.
        const QByteArray stamp = start.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1();
        const QByteArray end
            = start.addSecs(30 * 60).toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s).toLatin1();
        // iCalendar lines end in CR LF. The text is flushed when the file object is destroyed at
        // the end of this method, which is before the test launches the program.
        file.write(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo tests//EN\r\nBEGIN:VEVENT\r\n"
            "UID:process-review@mirelo.test\r\nDTSTAMP:"
            + stamp + "\r\nDTSTART:" + stamp + "\r\nDTEND:" + end
            + "\r\nSUMMARY:Design review\r\nLOCATION:https://meet.google.com/abc-defg-hij\r\n"
              "END:VEVENT\r\nEND:VCALENDAR\r\n");
    }

    // Starts from the inherited environment, so that the child still finds the session bus of the
    // test, and then replaces the values that would tie it to the user's own files, display or
    // language. Two launches with the same home share their data and settings.
    QProcessEnvironment environmentFor(const QString& home) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home);
        environment.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
        environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
        environment.insert(u"XDG_CACHE_HOME"_s, home + u"/cache"_s);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // LC_ALL overrides LANG and the single LC_ variables, and LANGUAGE can redirect
        // translations on its own, so all three are set. The tests compare English text such as
        // "in 25 min".
        environment.insert(u"LANG"_s, u"en_US.UTF-8"_s);
        environment.insert(u"LC_ALL"_s, u"en_US.UTF-8"_s);
        environment.insert(u"LANGUAGE"_s, u"en_US"_s);
        // Messages above debug level stay on; the log lines the tests search for have to be at
        // such a level.
        environment.insert(u"QT_LOGGING_RULES"_s, u"*.debug=false"_s);
        return environment;
    }

private Q_SLOTS:
    void showsTheNextMeetingAndSchedulesItsReminder()
    {
        if (!QFileInfo::exists(binary()))
            QSKIP("the mirelo program is not built");
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        FakeNotificationServer server;
        QVERIFY(server.start());

        QTemporaryDir home;
        // Half a minute past the 25-minute mark, so that the countdown reads 25 for a while.
        const QDateTime start = QDateTime::currentDateTime().addSecs(25 * 60 + 30);
        prepareHome(home.path(), start);

        QProcess mirelo;
        mirelo.setProcessEnvironment(environmentFor(home.path()));
        mirelo.setProcessChannelMode(QProcess::SeparateChannels);
        mirelo.start(binary());
        QVERIFY(mirelo.waitForStarted(5000));
        // Runs on an early return from a failed check too. Locals are destroyed in reverse order,
        // so the program is killed and waited for before its home directory and the fakes go away.
        const auto stop = qScopeGuard([&] {
            mirelo.kill();
            mirelo.waitForFinished(3000);
        });
        QString log;
        // Reading drains the buffer of the process, so each call yields just the new output.
        // Appending it to the log keeps earlier lines searchable when a wait calls this
        // repeatedly.
        const auto readLog = [&] {
            log += QString::fromUtf8(mirelo.readAllStandardError());
            return log;
        };

        QVERIFY2(
            TaskRunner::waitUntil([&] { return watcher.registeredItems().size() == 1; }, 10000),
            qPrintable(readLog()));
        const QString item = watcher.registeredItems().constFirst();
        QString label;
        // The item can be registered before the meeting has been read. Without a meeting the label
        // is the bare date, as the other test checks, so the middle dot tells that the meeting has
        // arrived.
        const bool loaded = TaskRunner::waitUntil(
            [&] {
                label = watcher.itemProperty(item, u"XAyatanaLabel"_s).toString();
                return label.contains(u"·"_s);
            },
            10000);
        QVERIFY2(loaded, qPrintable(label + u"\n"_s + readLog()));

        const QString date = IcuDateFormat::format(u"d MMM"_s, QDateTime::currentDateTime(),
            QLocale(QLocale::English, QLocale::UnitedStates));
        // Minutes are rounded down: 25 min 30 s reads as 25 for the first half minute and as 24 in
        // the minute after it. Both are accepted because starting and loading take time. The date
        // is escaped so that it is matched as plain text.
        const QRegularExpression expected(
            u"^%1 · Design review in 2[45] min$"_s.arg(QRegularExpression::escape(date)));
        QVERIFY2(expected.match(label).hasMatch(), qPrintable(label));
        const QVariantMap properties = watcher.itemProperties(item);
        QCOMPARE(properties.value(u"Id"_s).toString(), u"app.mirelo.Mirelo"_s);
        // The meeting's symbol is drawn into the icon; no overlay.
        QCOMPARE(
            properties.value(u"IconName"_s).toString(), u"app.mirelo.Mirelo-calendar-video-fill"_s);
        // The icon is given by name and theme path, so a file of exactly that name has to exist in
        // the theme's directory layout.
        QVERIFY(QFileInfo::exists(properties.value(u"IconThemePath"_s).toString()
            + u"/hicolor/22x22/apps/app.mirelo.Mirelo-calendar-video-fill.png"_s));
        // An absent property also reads as an empty string, so both forms count as no overlay.
        QCOMPARE(properties.value(u"OverlayIconName"_s).toString(), QString());

        // The reminder for 5 minutes before the start is pending.
        QVERIFY2(
            TaskRunner::waitUntil(
                [&] { return readLog().contains(u"Scheduled 1 meeting notifications"_s); }, 10000),
            qPrintable(log));
        // The reminder is due about 20 minutes from now and does not fire during the test; this
        // counter shows that the program has reached the notification server at all.
        QVERIFY(server.capabilityRequests > 0);
    }

    void handsOverAndQuitsCleanly()
    {
        if (!QFileInfo::exists(binary()))
            QSKIP("the mirelo program is not built");
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        QTemporaryDir home;
        // No calendar is written here, so the label and tooltip title are expected to be the date
        // and nothing more.
        QVERIFY(QDir().mkpath(home.path() + u"/config"_s));

        QProcess mirelo;
        mirelo.setProcessEnvironment(environmentFor(home.path()));
        mirelo.start(binary());
        QVERIFY(mirelo.waitForStarted(5000));
        const auto stop = qScopeGuard([&] {
            mirelo.kill();
            mirelo.waitForFinished(3000);
        });
        QString log;
        const auto readLog = [&] {
            log += QString::fromUtf8(mirelo.readAllStandardError());
            return log;
        };
        QVERIFY2(
            TaskRunner::waitUntil([&] { return watcher.registeredItems().size() == 1; }, 10000),
            qPrintable(readLog()));
        const QString item = watcher.registeredItems().constFirst();
        const QString date = IcuDateFormat::format(u"d MMM"_s, QDateTime::currentDateTime(),
            QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(watcher.itemProperty(item, u"XAyatanaLabel"_s).toString(), date);
        // The tooltip is a D-Bus structure, so it has to be unpacked with qdbus_cast before its
        // title can be read.
        QCOMPARE(qdbus_cast<StatusNotifierToolTip>(watcher.itemProperty(item, u"ToolTip"_s)).title,
            date);

        // A second start hands over and leaves.
        QProcess second;
        // The same home and the same bus as the first process, so that the second one can find it.
        second.setProcessEnvironment(environmentFor(home.path()));
        second.start(binary());
        QVERIFY(second.waitForStarted(5000));
        QVERIFY(
            TaskRunner::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 10000));
        // The exit code has a meaning only after a normal exit, so the status is checked first.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(QString::fromUtf8(second.readAllStandardError()).contains(u"already running"_s));
        // Still one registration: the second process left without putting up a tray item of its
        // own.
        QCOMPARE(watcher.registrationCount(), 1);
        QCOMPARE(mirelo.state(), QProcess::Running);

        // SIGTERM ends it the way Quit does: a normal exit, its names given up.
        mirelo.terminate();
        QVERIFY(
            TaskRunner::waitUntil([&] { return mirelo.state() == QProcess::NotRunning; }, 10000));
        // A process that SIGTERM kills without a handler is reported as a crash exit, so a normal
        // exit with code 0 shows that the signal was handled.
        QCOMPARE(mirelo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(mirelo.exitCode(), 0);
        // Output still buffered in QProcess can be read after the process has ended. 15 is the
        // number of SIGTERM.
        QVERIFY(readLog().contains(u"Quitting on signal 15"_s));
        // The string the item registered under is looked up as a bus name, so it must be gone as
        // well as the fixed application name below.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(item).value());
        QVERIFY(!QDBusConnection::sessionBus()
                     .interface()
                     ->isServiceRegistered(u"app.mirelo.Mirelo"_s)
                     .value());
    }
};

MIRELO_TEST_MAIN_WITH_BUS(MireloProcessTest)
#include "tst_MireloProcess.moc"
