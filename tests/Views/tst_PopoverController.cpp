/*
 * Drives PopoverController through a Fixture that joins an application state, the controller and a
 * second window able to take the activation. Tests show the popover, act on it by key, toggle or
 * activation change, then read isShown(). Changes that travel through window events are polled,
 * while direct calls are checked at once.
 */
#include "AppStateHarness.h"
#include "TaskRunner.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include "App/AppState.h"
#include "Platform/Concurrency/DetachedTask.h"
#include "Views/Components/Animation.h"
#include "Views/Main/MainPopoverView.h"
#include "Views/Main/PopoverController.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

// The popover window: made at the first showing, toggled by the item, closed when another
// window takes the activation, but not while its own sheet, alert or menu is up.
class PopoverControllerTest : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        // The controller keeps working on the harness's state, so the harness has to be built
        // first; the member order below ensures it.
        Fixture()
            : harness(rome(2025, 3, 12, 9, 41))
            , controller(*harness.state)
        {
        }
        ~Fixture()
        {
            // Hiding comes first, then up to 10 seconds for detached tasks to finish, so that they
            // end while the state still exists.
            controller.hide();
            TaskRunner::waitUntil([] { return DetachedTask::running() == 0; }, 10000);
        }

        // By default a failed QVERIFY leaves only this helper, and the calling test goes on.
        void showActive()
        {
            controller.show(QPoint(400, 10));
            QVERIFY(QTest::qWaitForWindowActive(controller.view()));
        }

        // Another window of the desktop takes the activation.
        void activateOther()
        {
            other.resize(100, 100);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }

        AppStateHarness harness;
        PopoverController controller;
        QWidget other;
    };

private Q_SLOTS:
    void initTestCase() { Animation::setEnabled(false); }

    void madeAtTheFirstShowingAndToggled()
    {
        Fixture fixture;
        QVERIFY(!fixture.controller.view());
        fixture.controller.toggle(QPoint(400, 10));
        QVERIFY(fixture.controller.isShown());
        MainPopoverView* view = fixture.controller.view();
        QCOMPARE(view->size(), QSize(320, 480));
        QVERIFY(view->windowFlags() & Qt::FramelessWindowHint);
        // The second toggle hides the window, and the third must bring back the same view object,
        // not a new one.
        fixture.controller.toggle(QPoint(400, 10));
        QVERIFY(!fixture.controller.isShown());
        fixture.controller.toggle();
        QCOMPARE(fixture.controller.view(), view);
    }

    void escapeClosesIt()
    {
        Fixture fixture;
        fixture.showActive();
        QTest::keyClick(fixture.controller.view(), Qt::Key_Escape);
        QVERIFY(!fixture.controller.isShown());
    }

    void closesWhenAnotherWindowIsActivated()
    {
        Fixture fixture;
        fixture.showActive();
        fixture.activateOther();
        QTRY_VERIFY(!fixture.controller.isShown());
        // The click on the item that took the activation away does not open it again.
        fixture.controller.toggle(QPoint(400, 10));
        QVERIFY(!fixture.controller.isShown());
        // The ignored toggle is used up by the call before, so this one opens the popover.
        fixture.controller.toggle(QPoint(400, 10));
        QVERIFY(fixture.controller.isShown());
    }

    void staysWhileItsOwnSheetIsUp()
    {
        Fixture fixture;
        fixture.showActive();
        fixture.harness.state->setIsShowingSearch(true);
        fixture.activateOther();
        // waitUntil() is expected to run out: the popover must stay shown for the whole 100 ms.
        QVERIFY(!TaskRunner::waitUntil([&] { return !fixture.controller.isShown(); }, 100));
    }

    void staysWhileItsOwnMenuIsUp()
    {
        Fixture fixture;
        fixture.showActive();
        // Declared after the fixture, the menu is destroyed before the view that is its parent,
        // which therefore never deletes this stack object.
        QMenu menu(fixture.controller.view());
        menu.addAction(QStringLiteral("Copy"));
        menu.popup(QPoint(450, 100));
        QTRY_VERIFY(QApplication::activePopupWidget() == &menu);
        QCoreApplication::processEvents();
        QVERIFY(fixture.controller.isShown());
        menu.close();
    }
};

MIRELO_TEST_MAIN(PopoverControllerTest)
#include "tst_PopoverController.moc"
