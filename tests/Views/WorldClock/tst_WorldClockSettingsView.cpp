/*
 * Checks the world clock settings: the list of clocks, the way it is stored as JSON under one
 * settings key, and the picker that adds a zone. A test gets its own settings file in a temporary
 * folder, may put raw bytes under the key, and then shows a view that reads them. Changes made
 * through the view are compared both in its entries and in the stored bytes. The view reads the
 * setting when it comes into view, so stored data has to be written before it is shown.
 */
#include "FixedClock.h"
#include "TestEnvironment.h"

#include "App/SettingsKeys.h"
#include "Extensions/Localized.h"
#include "Models/WorldClockEntry.h"
#include "Platform/Defaults/StoredSetting.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Foundation/TimeZones.h"
#include "Views/Components/PushButton.h"
#include "Views/Components/StyledLabel.h"
#include "Views/WorldClock/TimezonePickerView.h"
#include "Views/WorldClock/WorldClockListModel.h"
#include "Views/WorldClock/WorldClockSettingsView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// Noon UTC is morning in New York, 07:00 in winter and 08:00 in summer, so the calendar date is
// the same in both places.
QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc());
}

} // namespace

// The views are local to the tests and are gone before init replaces the setting they refer to.
class WorldClockSettingsViewTest : public QObject
{
    Q_OBJECT

private:
    // Declared so that destruction runs backwards: the setting first, then the defaults it refers
    // to, then the folder with their file.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<StoredSetting> m_entries;

    // Shows the view as well as building it, because showing is what loads the stored entries.
    std::unique_ptr<WorldClockSettingsView> shownView()
    {
        auto view = std::make_unique<WorldClockSettingsView>(*m_entries);
        view->resize(450, 300);
        view->show();
        return view;
    }

    // The bytes under the key. The word "absent" stands for a key that was never written, which
    // keeps that case apart from a key holding empty bytes.
    QByteArray storedData() const
    {
        return m_defaults->dataValue(SettingsKeys::worldClockEntries)
            .value_or(QByteArray("absent"));
    }

    // isVisibleTo asks whether the label would be visible within the view, so the answer does not
    // depend on the window being on screen.
    static bool showsEmptyText(WorldClockSettingsView& view)
    {
        return view.findChild<StyledLabel*>(u"noTimezones"_s)->isVisibleTo(&view);
    }

    // The display names in list order, duplicates included.
    static QStringList names(const WorldClockSettingsView& view)
    {
        QStringList result;
        for (const WorldClockEntry& entry : view.entries())
            result << entry.displayName;
        return result;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Localized::installLanguage(u"en"_s)); }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->filePath(u"defaults.json"_s));
        // The default is an empty byte array, so a missing key and a key with empty bytes both
        // lead to an empty list.
        m_entries = std::make_unique<StoredSetting>(
            SettingsKeys::worldClockEntries, QByteArray(), *m_defaults);
    }

    void firstVisitShowsNoClocks()
    {
        auto view = shownView();
        QVERIFY(view->entries().isEmpty());
        QVERIFY(showsEmptyText(*view));
        QVERIFY(!view->list()->isVisibleTo(view.get()));
        QCOMPARE(view->findChild<StyledLabel*>(u"noTimezones"_s)->text(),
            Localized::text("No timezones added"));
        // Looking at the settings writes nothing; the key appears with the first change.
        QVERIFY(!m_defaults->hasValue(SettingsKeys::worldClockEntries));
    }

    void addingStoresTheWholeList()
    {
        auto view = shownView();
        view->addEntry(u"America/New_York"_s);
        QCOMPARE(names(*view), QStringList { u"New York"_s });
        // Compared byte for byte, so the member names, their order and the compact form are all
        // fixed here.
        QCOMPARE(storedData(),
            QByteArray("[{\"timezoneID\":\"America/New_York\",\"displayName\":\"New York\"}]"));
        QVERIFY(!showsEmptyText(*view));
        QVERIFY(view->list()->isVisibleTo(view.get()));
        view->addEntry(u"America/Argentina/Buenos_Aires"_s);
        // The display name is the last part of the identifier with blanks for underscores:
        // America/Argentina/Buenos_Aires becomes Buenos Aires. New entries go to the end.
        QCOMPARE(names(*view), (QStringList { u"New York"_s, u"Buenos Aires"_s }));
        QCOMPARE(WorldClockEntry::decodeList(storedData())->size(), 2);
        // The list is as tall as its rows: the form scrolls, not the list.
        QCOMPARE(view->list()->height(), 2 * view->list()->sizeHintForRow(0));
    }

    // Adding does not look for duplicates, but removal goes by identifier and takes all matches:
    // Tokyo, Rome, Tokyo becomes just Rome.
    void duplicatesGoTogether()
    {
        auto view = shownView();
        view->addEntry(u"Asia/Tokyo"_s);
        view->addEntry(u"Europe/Rome"_s);
        view->addEntry(u"Asia/Tokyo"_s);
        QCOMPARE(names(*view), (QStringList { u"Tokyo"_s, u"Rome"_s, u"Tokyo"_s }));
        view->removeEntry(u"Asia/Tokyo"_s);
        QCOMPARE(names(*view), QStringList { u"Rome"_s });
        view->removeEntry(u"Europe/Rome"_s);
        // Removing the last clock stores an empty array; the key is not deleted.
        QCOMPARE(storedData(), QByteArray("[]"));
        QVERIFY(showsEmptyText(*view));
    }

    void corruptDataReadsAsNoClocks_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("\x01\x02garbage");
        // Valid JSON, but without displayName. The entry is not repaired from its identifier; the
        // list reads as empty.
        QTest::newRow("a member missing") << QByteArray("[{\"timezoneID\":\"Europe/Rome\"}]");
        // A complete entry, but not inside an array, so it is not taken as a list of one.
        QTest::newRow("an object")
            << QByteArray("{\"timezoneID\":\"Europe/Rome\",\"displayName\":\"Rome\"}");
    }

    void corruptDataReadsAsNoClocks()
    {
        QFETCH(QByteArray, data);
        m_defaults->setData(SettingsKeys::worldClockEntries, data);
        auto view = shownView();
        QVERIFY(view->entries().isEmpty());
        QVERIFY(showsEmptyText(*view));
        // Left as it is until the next change overwrites it.
        QCOMPARE(storedData(), data);
        // Adding starts from the empty list that was read, so the unreadable bytes are replaced by
        // a list with the new clock alone.
        view->addEntry(u"Europe/Rome"_s);
        QCOMPARE(storedData(),
            QByteArray("[{\"timezoneID\":\"Europe/Rome\",\"displayName\":\"Rome\"}]"));
    }

    // The key holds a string where the view expects bytes; the view still opens and shows the
    // empty text.
    void wrongTypeReadsAsNoClocks()
    {
        m_defaults->setString(SettingsKeys::worldClockEntries, u"[]"_s);
        auto view = shownView();
        QVERIFY(view->entries().isEmpty());
        QVERIFY(showsEmptyText(*view));
    }

    void readsTheListEachTimeItComesIntoView()
    {
        auto view = shownView();
        // Written past the view, straight into the defaults. The visible view does not notice;
        // hiding and showing it makes it read again.
        m_defaults->setData(SettingsKeys::worldClockEntries,
            WorldClockEntry::encodeList({ WorldClockEntry::forTimeZone(u"Asia/Kolkata"_s) }));
        QVERIFY(view->entries().isEmpty());
        view->hide();
        view->show();
        QCOMPARE(names(*view), QStringList { u"Kolkata"_s });
    }

    void rowsShowTheAbbreviationOfNow()
    {
        // Replaces the current time for the scope of the test and has to exist before the rows are
        // asked for abbreviations.
        FixedClock clock(utc(2025, 1, 15));
        // The second entry is put together by hand, because its identifier names no real time
        // zone.
        m_defaults->setData(SettingsKeys::worldClockEntries,
            WorldClockEntry::encodeList({ WorldClockEntry::forTimeZone(u"America/New_York"_s),
                { u"Nowhere/Atlantis"_s, u"Atlantis"_s } }));
        auto view = shownView();
        WorldClockListModel& model = view->model();
        // Checks the model's consistency and reports violations as test failures.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0).data().toString(), u"New York"_s);
        QCOMPARE(model.index(0).data(WorldClockListModel::AbbreviationRole).toString(), u"EST"_s);
        // Moving the clock from January to July is enough to turn EST into EDT. The model works
        // the abbreviation out when asked, without a reload.
        clock.set(utc(2025, 7, 15));
        QCOMPARE(model.index(0).data(WorldClockListModel::AbbreviationRole).toString(), u"EDT"_s);
        // A zone that does not exist keeps its row, without an abbreviation.
        QCOMPARE(model.index(1).data().toString(), u"Atlantis"_s);
        QCOMPARE(model.index(1).data(WorldClockListModel::AbbreviationRole).toString(), QString());
    }

    void removeButtonAndDeleteKeyRemove()
    {
        auto view = shownView();
        view->addEntry(u"Asia/Tokyo"_s);
        view->addEntry(u"Europe/Rome"_s);
        QListView* list = view->list();
        // The row rectangles are taken from the shown window, so it has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // The minus at the trailing end of the first row.
        const QRect first = list->visualRect(view->model().index(0));
        // The point lies 18 pixels in from the row's right edge, halfway down. With the right edge
        // at 400 that is x = 382. It has to follow if the place of the button changes.
        const QPoint button(first.right() - 10 - 8, first.center().y());
        // Mouse events go to the viewport, whose coordinates visualRect uses. After the click Rome
        // moves up into the first row, so the same rectangle now covers it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button);
        QCOMPARE(names(*view), QStringList { u"Rome"_s });
        // A click on the name does nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, first.center().y()));
        QCOMPARE(names(*view), QStringList { u"Rome"_s });
        // The Delete key acts on the current row, so the list needs both the focus and a current
        // index.
        list->setFocus();
        list->setCurrentIndex(view->model().index(0));
        QTest::keyClick(list, Qt::Key_Delete);
        QVERIFY(view->entries().isEmpty());
        QCOMPARE(storedData(), QByteArray("[]"));
    }

    void pickerAddsTheChosenZone()
    {
        auto view = shownView();
        view->findChild<PushButton*>(u"addTimezone"_s)->click();
        QVERIFY(view->isShowingPicker());
        TimezonePickerView* picker = view->picker();
        QVERIFY(picker->searchText().isEmpty());
        QCOMPARE(picker->size(), QSize(300, 400));
        // An empty search leaves the full list in its original order.
        QCOMPARE(picker->filteredTimezones(), TimeZones::knownTimeZoneIdentifiers());
        QTest::keyClicks(picker->searchField(), u"buenos"_s);
        QCOMPARE(picker->filteredTimezones(), QStringList { u"America/Argentina/Buenos_Aires"_s });
        QListView* list = picker->list();
        const QModelIndex row = list->model()->index(0, 0);
        // The row shows blanks for underscores, while the identifiers used for searching and
        // storing keep them.
        QCOMPARE(row.data().toString(), u"America/Argentina/Buenos Aires"_s);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        QCOMPARE(names(*view), QStringList { u"Buenos Aires"_s });
        // The picker may take a moment to close after the choice. Further down it is fetched from
        // the view again instead of through the old pointer.
        QTRY_VERIFY(!view->isShowingPicker());

        // Opened again, the search starts empty; Cancel adds nothing.
        view->showPicker();
        QVERIFY(view->picker()->searchText().isEmpty());
        view->picker()->findChild<PushButton*>(u"cancel"_s)->click();
        QTRY_VERIFY(!view->isShowingPicker());
        QCOMPARE(names(*view), QStringList { u"Buenos Aires"_s });
    }

    // Typing, moving and choosing all go through the search field: Down has to reach the list from
    // there, and Return takes the row it selected. The list chosen is declared before the picker,
    // whose callback writes into it.
    void pickerTakesTheKeyboard()
    {
        QStringList chosen;
        TimezonePickerView picker([&chosen](const QString& identifier) { chosen << identifier; });
        picker.show();
        QTest::keyClicks(picker.searchField(), u"rome"_s);
        QTest::keyClick(picker.searchField(), Qt::Key_Down);
        QTest::keyClick(picker.searchField(), Qt::Key_Return);
        QCOMPARE(chosen, QStringList { u"Europe/Rome"_s });
        QVERIFY(!picker.isVisible());
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("findsNewYork");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("part of the identifier") << u"New_Y"_s << true;
        QTest::newRow("any letter case") << u"nEW_yORK"_s << true;
        QTest::newRow("region and slash") << u"america/new"_s << true;
        // The search compares with the raw identifier, so the name as displayed, with a blank,
        // does not match.
        QTest::newRow("a blank for the underscore") << u"New York"_s << false;
        // A leading blank counts as part of the search text and is not cut off.
        QTest::newRow("not trimmed") << u" New_York"_s << false;
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(bool, findsNewYork);
        const QStringList all = TimeZones::knownTimeZoneIdentifiers();
        const QStringList found = TimezonePickerView::filteredTimezones(all, text);
        QCOMPARE(found.contains(u"America/New_York"_s), findsNewYork);
        // In the system's order.
        QStringList inOrder = all;
        // Takes the zones that were not found out of the full list. What remains is in the
        // original order, so equality also rules out repeated or unknown entries in the result.
        inOrder.removeIf([&found](const QString& zone) { return !found.contains(zone); });
        QCOMPARE(found, inOrder);
    }
};

MIRELO_TEST_MAIN(WorldClockSettingsViewTest)
#include "tst_WorldClockSettingsView.moc"
