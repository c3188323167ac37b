/*
 * Checks what MenuBarLabel shows and, above all, when it redraws. Each label test builds an
 * AppStateHarness with a clock set by hand, puts a MenuBarLabel on its state, then changes a
 * setting, the clock or the store and compares the resulting row. Where a StatusNotifierItem is
 * attached through setItem, the same row is followed into the item, and in one test onto the bus.
 * Tests that need a meeting start from loadedHarness, which fills the store before loading it.
 * Three triggers are kept apart: a changed date pattern and a changed countdown redraw at once,
 * while the next-event switch waits for tick.
 */
#include "AppStateHarness.h"
#include "FakeStatusNotifierWatcher.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "Extensions/Localized.h"
#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/StatusNotifier/StatusNotifierItem.h"
#include "Views/Main/MenuBarLabel.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Copies the fixture store (one meeting at 10:25 on 7 March 2025) into root.
void copyStore(const QString& root)
{
    const QString source = QStringLiteral(MIRELO_TEST_DATA_DIR "/menubar");
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The part after the source directory keeps its leading slash, so source/a/b becomes
        // root/a/b and the folder layout of the store survives the copy.
        const QString target = root + file.mid(source.size());
        // QFile::copy does not create missing directories, so the parent must exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

} // namespace

class MenuBarLabelTest : public QObject
{
    Q_OBJECT

private:
    // An AppState whose store holds the fixture meeting, loaded.
    static std::unique_ptr<AppStateHarness> loadedHarness()
    {
        // Ten o'clock is 25 minutes before the fixture meeting at 10:25, which is where the "in 25
        // min" expected below comes from.
        auto harness = std::make_unique<AppStateHarness>(rome(2025, 3, 7, 10, 0));
        // The files must be in place before the load, because the tests expect nextEvent to be set
        // as soon as this function returns.
        copyStore(harness->storeRoot());
        TaskRunner::run(harness->state->requestAccessAndLoad());
        return harness;
    }

private Q_SLOTS:
    // The countdown texts compared below, such as "in 25 min", are English, so the language is
    // installed once before the first test runs.
    void initTestCase() { QVERIFY(Localized::installLanguage(u"en"_s)); }

    void formatsTheDateInTheUsersPattern_data()
    {
        // Column names and types must match the QFETCH calls in the test of the same name; Qt
        // looks them up by name at run time.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("pattern"); // empty: the default
        QTest::addColumn<QString>("date");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale italian(QLocale::Italian, QLocale::Italy);
        QTest::newRow("default pattern, en") << english << QString() << u"7 Mar"_s;
        QTest::newRow("default pattern, it") << italian << QString() << u"7 mar"_s;
        QTest::newRow("weekday and day, en") << english << u"EEE d"_s << u"Fri 7"_s;
        QTest::newRow("weekday and day, it") << italian << u"EEE d"_s << u"ven 7"_s;
        // Quoted letters pass through unchanged, while the bare w becomes the week of the year: 7
        // March 2025 falls in week 10.
        QTest::newRow("literal text") << english << u"'week' w"_s << u"week 10"_s;
    }

    void formatsTheDateInTheUsersPattern()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, pattern);
        QFETCH(QString, date);
        // The guard lives until the end of the row, so the label is both built and read under the
        // row's locale.
        LocaleGuard guard(locale);
        AppStateHarness harness(rome(2025, 3, 7, 10, 0));
        // An empty cell leaves the key unset, which makes the label fall back to "d MMM". Storing
        // an empty pattern is a different case with its own test below.
        if (!pattern.isEmpty())
            harness.defaults.setString(SettingsKeys::menuBarDateFormat, pattern);
        MenuBarLabel label(*harness.state);
        QCOMPARE(label.dateFormat(), pattern.isEmpty() ? u"d MMM"_s : pattern);
        QCOMPARE(label.formattedDate(), date);
        QCOMPARE(label.row().text, date);
        QCOMPARE(label.row().toolTip, date);
    }

    void emptyPatternGivesAnEmptyDate()
    {
        AppStateHarness harness(rome(2025, 3, 7, 10, 0));
        harness.defaults.setString(SettingsKeys::menuBarDateFormat, QString());
        MenuBarLabel label(*harness.state);
        QCOMPARE(label.formattedDate(), QString());
        QCOMPARE(label.row().text, QString());
    }

    void changedPatternShowsAtOnce()
    {
        AppStateHarness harness(rome(2025, 3, 7, 10, 0));
        MenuBarLabel label(*harness.state);
        StatusNotifierItem item(u"test.item"_s);
        label.setItem(&item);
        QCOMPARE(item.label(), u"7 Mar"_s);
        // The spy starts after setItem, so only redraws caused by the settings changes are
        // counted.
        QSignalSpy changed(&label, &MenuBarLabel::rowChanged);

        harness.defaults.setString(SettingsKeys::menuBarDateFormat, u"d MMMM"_s);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(label.row().text, u"7 March"_s);
        QCOMPARE(item.label(), u"7 March"_s);
        // The guide is the label with its digits replaced by 0, so "7 March" gives "0 March"; it
        // is renewed together with the text.
        QCOMPARE(item.labelGuide(), u"0 March"_s);
        QCOMPARE(item.toolTipText(), u"7 March"_s);

        // Removing the key brings the default back, just as at once.
        harness.defaults.removeValue(SettingsKeys::menuBarDateFormat);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(item.label(), u"7 Mar"_s);
    }

    void tickRenewsTheTime()
    {
        // One minute before midnight, so a single step of 60 seconds changes the date as well as
        // the time.
        AppStateHarness harness(rome(2025, 3, 7, 23, 59));
        MenuBarLabel label(*harness.state);
        QCOMPARE(label.now(), rome(2025, 3, 7, 23, 59));
        QCOMPARE(label.tickInterval(), 30 * 1000);
        harness.clock.advance(60);
        // The shown time is the label's own: the clock alone changes nothing.
        QCOMPARE(label.row().text, u"7 Mar"_s);
        label.tick();
        QCOMPARE(label.now(), rome(2025, 3, 8, 0, 0));
        QCOMPARE(label.row().text, u"8 Mar"_s);
    }

    void showingStartsTheTimerOnce()
    {
        AppStateHarness harness(rome(2025, 3, 7, 10, 0));
        MenuBarLabel label(*harness.state);
        QVERIFY(!label.isShown());
        QVERIFY(!harness.state->isWatchingStoreChanges());
        label.show();
        QVERIFY(label.isShown());
        // The watch of the store is one of the two start-up tasks, the load the other.
        QVERIFY(TaskRunner::waitUntil([&] { return harness.state->isWatchingStoreChanges(); }));
        QVERIFY(TaskRunner::waitUntil([&] { return !label.isLoading(); }, 10000));
        QVERIFY(harness.state->hasCalendarAccess());
        // Called again after loading has finished: the label stays shown and isLoading stays
        // false, so the second call has not put it back into loading.
        label.show();
        QVERIFY(label.isShown());
        QVERIFY(!label.isLoading());
    }

    void showsTheNextEvent()
    {
        auto harness = loadedHarness();
        QVERIFY(harness->state->nextEvent());
        MenuBarLabel label(*harness->state);
        StatusNotifierItem item(u"test.item"_s);
        label.setItem(&item);
        // The title is cut to 20 characters, the ellipsis included: "Quarterly design re" is 19
        // and the ellipsis is the last.
        QCOMPARE(item.label(), u"7 Mar · Quarterly design re… in 25 min"_s);
        QCOMPARE(item.labelGuide(), u"0 Mar · Quarterly design re… in 00 min"_s);
        QCOMPARE(item.toolTipText(), item.label());
        QCOMPARE(item.badgeSymbol(), u"video.fill"_s);

        harness->defaults.setBool(SettingsKeys::showMeetingIconInMenuBar, false);
        // The full title has 43 characters, so a limit of 50 shows it whole.
        harness->defaults.setInteger(SettingsKeys::menuBarMaxTitleLength, 50);
        // Five minutes on, the clock reads 10:05 and 20 minutes remain. The tick then picks up the
        // time and both settings together.
        harness->clock.advance(5 * 60);
        label.tick();
        QCOMPARE(item.label(), u"7 Mar · Quarterly design review with the whole team in 20 min"_s);
        QCOMPARE(item.badgeSymbol(), QString());
    }

    void changedShowNextEventShowsAtTheNextTick()
    {
        auto harness = loadedHarness();
        QVERIFY(harness->state->nextEvent());
        MenuBarLabel label(*harness->state);
        QVERIFY(label.row().text.contains(u"Quarterly"_s));

        // Not signalled: the row stays until the label draws again.
        harness->defaults.setBool(SettingsKeys::showNextEventInMenuBar, false);
        QVERIFY(label.row().text.contains(u"Quarterly"_s));
        label.tick();
        QCOMPARE(label.row().text, u"7 Mar"_s);
        QCOMPARE(label.row().overlaySymbol, QString());

        // With the segment off the next event is not read, so its changes do not redraw.
        QSignalSpy changed(&label, &MenuBarLabel::rowChanged);
        harness->defaults.setBool(SettingsKeys::showNextEventInMenuBar, true);
        harness->state->updateCountdown();
        QCOMPARE(changed.size(), 0);
        label.tick();
        QVERIFY(label.row().text.contains(u"Quarterly"_s));
    }

    void countdownChangesRedrawAtOnce()
    {
        auto harness = loadedHarness();
        QVERIFY(harness->state->nextEvent());
        MenuBarLabel label(*harness->state);
        QVERIFY(label.row().text.endsWith(u"in 25 min"_s));
        harness->clock.advance(60);
        // There is no tick here: the countdown belongs to the state, and its change from 25 to 24
        // minutes is enough to redraw the row.
        harness->state->updateCountdown();
        QVERIFY2(label.row().text.endsWith(u"in 24 min"_s), qPrintable(label.row().text));
        // Once the meeting has ended there is no next event.
        harness->clock.set(rome(2025, 3, 7, 10, 55));
        label.tick();
        QCOMPARE(label.row().text, u"7 Mar"_s);
    }

    // Another program renames the next event between two ticks: the row goes out once, with the
    // new title and the countdown of that moment, never with the old countdown first.
    void oneLabelPerChange()
    {
        auto harness = loadedHarness();
        MenuBarLabel label(*harness->state);
        FakeStatusNotifierWatcher watcher;
        // The watcher must be running before the item starts, so that the item finds it and
        // reaches the StatusNotifier presentation awaited below.
        QVERIFY(watcher.start());
        StatusNotifierItem item(u"test.item"_s);
        label.setItem(&item);
        item.start();
        QVERIFY(TaskRunner::waitUntil([&] {
            return item.presentation() == StatusNotifierItem::Presentation::StatusNotifier;
        }));
        QCOMPARE(item.label(), u"7 Mar · Quarterly design re… in 25 min"_s);
        // Whatever the item sent before has reached the watcher once it answers a later read.
        watcher.itemProperty(item.serviceName(), u"XAyatanaLabel"_s);
        watcher.clearSignals();
        QSignalSpy rows(&label, &MenuBarLabel::rowChanged);
        QSignalSpy labels(&item, &StatusNotifierItem::labelChanged);

        // Moving the clock first leaves two changes pending, the countdown and the title.
        // Redrawing for each separately would send "in 24 min" or the new title in a row of its
        // own and make the counts below 2.
        harness->clock.advance(60);
        // A second store object on the same directory plays the other program; the harness learns
        // of its edit only through the files.
        EKEventStore other(harness->storeRoot());
        QVERIFY(other.requestFullAccessToEvents());
        const QList<EKEventConstPtr> events = other.eventsMatchingPredicate(
            other.predicateForEvents(rome(2025, 3, 7), rome(2025, 3, 8), std::nullopt));
        QCOMPARE(events.size(), 1);
        // The store hands out events as const, so the edit is made on a copy, which is then saved.
        auto edited = std::make_shared<EKEvent>(*events.first());
        edited->setTitle(u"Design review"_s);
        other.saveEvent(edited, EKSpan::ThisEvent);
        TaskRunner::run(harness->state->refreshAll());

        const QString expected = u"7 Mar · Design review in 24 min"_s;
        QCOMPARE(item.label(), expected);
        // The three counts cover successive stages: the label's row, the item's label and the
        // signal on the bus. A duplicate at any stage fails its own check.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(labels.size(), 1);
        // This read also has to come before the signals are counted: once the item has answered,
        // its earlier signals have arrived too.
        QCOMPARE(watcher.itemProperty(item.serviceName(), u"XAyatanaLabel"_s).toString(), expected);
        QCOMPARE(watcher.labelSignals().size(), 1);
        QCOMPARE(watcher.labelSignals().constFirst().constFirst(), expected);
    }
};

MIRELO_TEST_MAIN_WITH_BUS(MenuBarLabelTest)
#include "tst_MenuBarLabel.moc"
