/*
 * Opens the settings window and checks what belongs to it as a whole: one window at a time, a
 * fixed size, six tabs with their pages and keys, and a new view after closing. It also covers the
 * Appearance, Shortcuts and About tabs, by reading their controls and comparing them with the
 * defaults or the build data. The tests share a harness, an updater and a SettingsWindow that init
 * creates still closed; openedView opens it and hands out the view. That view ends when the window
 * is closed, so a reference to it must not be used after that.
 */
#include "AppStateHarness.h"
#include "RecordingWorkspace.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include "App/AppState.h"
#include "App/SettingsKeys.h"
#include "App/SoftwareUpdater.h"
#include "BuildInfo.h"
#include "Extensions/Localized.h"
#include "Platform/Updates/UpdateChecker.h"
#include "Views/Components/Form.h"
#include "Views/Components/PlainButton.h"
#include "Views/Components/StyledLabel.h"
#include "Views/Components/Switch.h"
#include "Views/Settings/AboutSettingsView.h"
#include "Views/Settings/AppearanceSettingsView.h"
#include "Views/Settings/GeneralSettingsView.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Settings/ShortcutsSettingsView.h"
#include "Views/WorldClock/WorldClockSettingsView.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

using namespace Qt::StringLiterals;

class SettingsWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppStateHarness> m_harness;
    std::unique_ptr<SoftwareUpdater> m_updater;
    // Built on the state and the updater, and therefore declared last and reset first in cleanup.
    std::unique_ptr<SettingsWindow> m_window;

    UserDefaults& defaults() { return m_harness->defaults; }

    // The reference stays good until the window is closed. Calling this again while it is open
    // gives the same view; after a close it gives a new one.
    SettingsView& openedView()
    {
        m_window->open();
        return *m_window->view();
    }

    // Works when the control is a direct child of its FormRow; otherwise the text is empty and the
    // comparison fails.
    static QString rowLabel(QWidget* control)
    {
        auto* row = qobject_cast<FormRow*>(control->parentWidget());
        return row && row->label() ? row->label()->text() : QString();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Localized::installLanguage(u"en"_s)); }

    void init()
    {
        m_harness = std::make_unique<AppStateHarness>(rome(2025, 3, 12, 9, 41));
        m_updater
            = std::make_unique<SoftwareUpdater>(std::make_unique<UpdateChecker>(QUrl(), u"1"_s));
        m_window = std::make_unique<SettingsWindow>(*m_harness->state, *m_updater);
    }

    void cleanup()
    {
        m_window.reset();
        m_updater.reset();
        m_harness.reset();
    }

    void opensOneNormalWindow()
    {
        QVERIFY(!m_window->isOpen());
        QSignalSpy opened(m_window.get(), &SettingsWindow::opened);
        SettingsView& view = openedView();
        QVERIFY(view.isWindow());
        QVERIFY(view.isVisible());
        QCOMPARE(view.size(), QSize(450, 350));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(view.minimumSize(), view.maximumSize());
        QCOMPARE(view.windowTitle(), Localized::text("settings.windowTitle"));
        QVERIFY(!view.windowIcon().isNull());
        // A window of its own, not a tool window or a dialog: it has a task-bar entry.
        QCOMPARE(view.windowType(), Qt::Window);

        // Opening it again brings the same window forward.
        view.setCurrentTab(SettingsView::Tab::About);
        // The tab was changed to About before this second call, so finding About still current
        // shows that the page was not reset. The signal, however, is sent for both calls, hence
        // the count of 2.
        m_window->open();
        QCOMPARE(m_window->view(), &view);
        QCOMPARE(view.currentTab(), SettingsView::Tab::About);
        QCOMPARE(opened.size(), 2);
        // Counts the settings views among all windows of the application, which would reveal a
        // second one that SettingsWindow itself no longer knows of.
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(windows.cbegin(), windows.cend(),
                     [](QWidget* window) { return qobject_cast<SettingsView*>(window); }),
            1);
    }

    void closingEndsTheWindowAndOpeningMakesItAnew()
    {
        SettingsView* first = &openedView();
        QPointer<SettingsView> guard(first);
        first->setCurrentTab(SettingsView::Tab::Shortcuts);
        first->close();
        // Keeps the event loop running until the view is deleted, which may happen after close()
        // has returned. The guard becomes null by itself, while first dangles from then on.
        QTRY_VERIFY(guard.isNull());
        QVERIFY(!m_window->isOpen());
        SettingsView& second = openedView();
        // Shortcuts was current at the close, so General here shows that the tab is not
        // remembered. Comparing addresses would prove nothing, since a new view may get the memory
        // of the old one.
        QCOMPARE(second.currentTab(), SettingsView::Tab::General);
    }

    void sixTabsInOrderWithTheirSymbols()
    {
        SettingsView& view = openedView();
        QTabBar* tabs = view.tabBar();
        const QList<std::pair<const char*, QString>> expected = {
            { "General", u"gear"_s },
            { "Appearance", u"paintbrush"_s },
            { "Calendars", u"calendar"_s },
            { "Shortcuts", u"keyboard"_s },
            { "World Clock", u"globe"_s },
            { "About", u"info.circle"_s },
        };
        QCOMPARE(tabs->count(), 6);
        for (int i = 0; i < 6; ++i) {
            // The tab's text is the translated title, while its data holds the name of the symbol,
            // which does not depend on the language.
            QCOMPARE(tabs->tabText(i), Localized::text(expected[i].first));
            QCOMPARE(tabs->tabData(i).toString(), expected[i].second);
        }
        QCOMPARE(view.currentTab(), SettingsView::Tab::General);
        QVERIFY(qobject_cast<GeneralSettingsView*>(view.page(SettingsView::Tab::General)));
        QVERIFY(qobject_cast<AppearanceSettingsView*>(view.page(SettingsView::Tab::Appearance)));
        QVERIFY(qobject_cast<ShortcutsSettingsView*>(view.page(SettingsView::Tab::Shortcuts)));
        QVERIFY(qobject_cast<WorldClockSettingsView*>(view.page(SettingsView::Tab::WorldClock)));
        QVERIFY(qobject_cast<AboutSettingsView*>(view.page(SettingsView::Tab::About)));

        // The tab bar and Ctrl+Tab move between the pages.
        tabs->setCurrentIndex(int(SettingsView::Tab::About));
        auto* pages = view.findChild<QStackedWidget*>();
        QCOMPARE(pages->currentWidget(), view.page(SettingsView::Tab::About));
        // Key shortcuts are matched for the active window, so the test waits before it sends them.
        // From About, the last tab, Ctrl+Tab wraps round to General, and Ctrl+PageUp goes from the
        // first back to the last.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QTest::keyClick(&view, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(view.currentTab(), SettingsView::Tab::General);
        QTest::keyClick(&view, Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(view.currentTab(), SettingsView::Tab::About);
    }

    // The slider holds whole numbers from 10 to 18, but the stored size can be anything. The label
    // follows the stored size and the slider its nearest end: 25.0 gives "25pt" with the slider at
    // 18, and 4.0 gives "4pt" with it at 10. A fraction is cut off and not rounded, so 15.7 shows
    // as 15 in both.
    void appearanceControls_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<bool>("hexShown");
        QTest::addColumn<int>("slider");
        QTest::addColumn<QString>("label");
        QTest::newRow("fresh installation")
            << QVariantMap() << false << 13 << u"Event font size: 13pt"_s;
        QTest::newRow("own accent colour")
            << QVariantMap { { SettingsKeys::useSystemAccent, false } } << true << 13
            << u"Event font size: 13pt"_s;
        QTest::newRow("fraction dropped") << QVariantMap { { SettingsKeys::eventFontSize, 15.7 } }
                                          << false << 15 << u"Event font size: 15pt"_s;
        QTest::newRow("above the slider") << QVariantMap { { SettingsKeys::eventFontSize, 25.0 } }
                                          << false << 18 << u"Event font size: 25pt"_s;
        QTest::newRow("below the slider") << QVariantMap { { SettingsKeys::eventFontSize, 4.0 } }
                                          << false << 10 << u"Event font size: 4pt"_s;
    }

    void appearanceControls()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(bool, hexShown);
        QFETCH(int, slider);
        QFETCH(QString, label);
        for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
            // The table holds just bools and doubles, so whatever is not a bool is stored as a
            // double.
            if (it.value().metaType().id() == QMetaType::Bool)
                defaults().setBool(it.key(), it.value().toBool());
            else
                defaults().setDouble(it.key(), it.value().toDouble());
        }
        SettingsView& view = openedView();
        QWidget* tab = view.appearanceTab();
        // Asked relative to the tab, because the window opens on General and isVisible() would be
        // false for everything on this page.
        QCOMPARE(tab->findChild<QLineEdit*>(u"accentColorHex"_s)->isVisibleTo(tab), hexShown);
        auto* size = tab->findChild<QSlider*>(u"eventFontSize"_s);
        QCOMPARE(size->minimum(), 10);
        QCOMPARE(size->maximum(), 18);
        QCOMPARE(size->singleStep(), 1);
        QCOMPARE(size->value(), slider);
        QCOMPARE(rowLabel(size), label);
    }

    void appearanceWritesEachChange()
    {
        SettingsView& view = openedView();
        QWidget* tab = view.appearanceTab();
        auto* systemAccent = tab->findChild<Switch*>(u"useSystemAccent"_s);
        auto* hex = tab->findChild<QLineEdit*>(u"accentColorHex"_s);
        QVERIFY(systemAccent->isChecked());
        systemAccent->click();
        QCOMPARE(defaults().boolValue(SettingsKeys::useSystemAccent), false);
        QVERIFY(hex->isVisibleTo(tab));
        hex->setFocus();
        // Text that is no colour is stored unchanged, and it survives hiding the field when the
        // system accent is switched on again.
        QTest::keyClicks(hex, u"not a colour"_s);
        // Stored as typed.
        QCOMPARE(defaults().stringValue(SettingsKeys::accentColorHex), u"not a colour"_s);
        systemAccent->click();
        QVERIFY(!hex->isVisibleTo(tab));
        QCOMPARE(defaults().stringValue(SettingsKeys::accentColorHex), u"not a colour"_s);

        auto* size = tab->findChild<QSlider*>(u"eventFontSize"_s);
        size->setFocus();
        // End jumps to the maximum, 18, Left goes back by the single step of 1 to 17, and Home
        // jumps to the minimum, 10. The slider's whole numbers are stored as doubles.
        QTest::keyClick(size, Qt::Key_End);
        QCOMPARE(defaults().doubleValue(SettingsKeys::eventFontSize), 18.0);
        QCOMPARE(rowLabel(size), u"Event font size: 18pt"_s);
        QTest::keyClick(size, Qt::Key_Left);
        QCOMPARE(defaults().doubleValue(SettingsKeys::eventFontSize), 17.0);
        QTest::keyClick(size, Qt::Key_Home);
        QCOMPARE(defaults().doubleValue(SettingsKeys::eventFontSize), 10.0);
    }

    void shortcutsUseThisDesktopsKeys()
    {
        SettingsView& view = openedView();
        // The rows come in the order of the child widgets, so the comparison below also fixes the
        // order of the lines. The control of each row has to be a label, as the cast is not
        // checked.
        const QList<FormRow*> rows = view.shortcutsTab()->findChildren<FormRow*>();
        QStringList lines;
        for (FormRow* row : rows)
            lines << row->label()->text() + u" = "_s + static_cast<QLabel*>(row->control())->text();
        QCOMPARE(lines,
            (QStringList { u"Open or close the calendar = Alt+Space"_s,
                u"Previous month = Ctrl+←"_s, u"Next month = Ctrl+→"_s, u"Go to today = T"_s,
                u"New event = Ctrl+N"_s, u"Search = Ctrl+F"_s }));
        // Nothing on the tab reads or changes a setting.
        QVERIFY(!defaults().hasValue(SettingsKeys::appLanguage));
    }

    void aboutShowsTheBuild()
    {
        SettingsView& view = openedView();
        QWidget* about = view.aboutTab();
        QCOMPARE(about->findChild<StyledLabel*>(u"appName"_s)->text(), u"Mirelo"_s);
        QCOMPARE(about->findChild<StyledLabel*>(u"version"_s)->text(),
            u"Version %1 (%2)"_s.arg(QString::fromLatin1(BuildInfo::version),
                QString::fromLatin1(BuildInfo::buildNumber)));
        // A missing part is replaced by a dash on its own: with "1.2" and no build number, the
        // version stays and just the brackets hold the dash.
        QCOMPARE(AboutSettingsView::versionLine(QString(), QString()), u"Version — (—)"_s);
        QCOMPARE(AboutSettingsView::versionLine(u"1.2"_s, QString()), u"Version 1.2 (—)"_s);
        QVERIFY(about->findChild<StyledLabel*>(u"tagline"_s)->text().contains(u"Linux"_s));
        QCOMPARE(about->findChild<QWidget*>(u"appIcon"_s)->size(), QSize(128, 128));

        // Nothing hands this object to the view. It has to exist before the click, so that the
        // address ends up in its list.
        RecordingWorkspace workspace;
        about->findChild<PlainButton*>(u"website"_s)->click();
        QCOMPARE(workspace.opened, QList<QUrl> { QUrl(u"https://mirelo.app"_s) });
        QCOMPARE(about->findChild<PlainButton*>(u"website"_s)->text(), u"mirelo.app"_s);
    }
};

MIRELO_TEST_MAIN(SettingsWindowTest)
#include "tst_SettingsWindow.moc"
