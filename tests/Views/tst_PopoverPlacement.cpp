/*
 * Checks the popover's top left corner against fixed clicks, screens and available areas, with a
 * 320x480 window. The data rows cover the middle and the edges of one screen, and a separate test
 * uses a screen whose origin is not zero. Each data row must also keep the whole window inside the
 * available area.
 */
#include "TestEnvironment.h"

#include "Views/Main/PopoverPlacement.h"

#include <QApplication>
#include <QTest>

// Where the popover goes for a click on the item: a 1920x1080 screen with a 28-pixel panel at
// the top or the bottom, or with no panel that reserves space.
class PopoverPlacementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void place_data()
    {
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("topLeft");
        const QRect topPanel(0, 28, 1920, 1052);
        const QRect bottomPanel(0, 0, 1920, 1052);
        const QRect noPanel(0, 0, 1920, 1080);
        // Centred on the click, x is 1000 - 160 = 840; y is 28, the top of the available area.
        QTest::newRow("top panel, under the click")
            << QPoint(1000, 14) << topPanel << QPoint(840, 28);
        // Centring would give 1910 - 160 = 1750, but the window must end at 1920, so x stops at
        // 1920 - 320 = 1600.
        QTest::newRow("top panel, right edge") << QPoint(1910, 14) << topPanel << QPoint(1600, 28);
        QTest::newRow("top panel, left edge") << QPoint(5, 14) << topPanel << QPoint(0, 28);
        // The lower edge rests on the panel: 1052 - 480 = 572.
        QTest::newRow("bottom panel, above the click")
            << QPoint(1000, 1066) << bottomPanel << QPoint(840, 572);
        // With nothing reserved, the window keeps 4 pixels from the click: 10 + 4 = 14 here, and
        // 1075 - 4 - 480 = 591 below.
        QTest::newRow("no reserved space, under the click")
            << QPoint(1000, 10) << noPanel << QPoint(840, 14);
        QTest::newRow("no reserved space, bottom")
            << QPoint(1000, 1075) << noPanel << QPoint(840, 591);
    }

    void place()
    {
        QFETCH(QPoint, click);
        QFETCH(QRect, available);
        QFETCH(QPoint, topLeft);
        const QSize size(320, 480);
        const QPoint placed
            = PopoverPlacement::place(click, size, QRect(0, 0, 1920, 1080), available);
        QCOMPARE(placed, topLeft);
        QVERIFY(available.contains(QRect(placed, size)));
    }

    void secondScreenKeepsItsOwnArea()
    {
        const QRect screen(1920, 0, 1280, 1024);
        const QRect available(1920, 32, 1280, 992);
        // Centring gives 3195 - 160 = 3035; the right limit is 1920 + 1280 - 320 = 2880.
        const QPoint placed
            = PopoverPlacement::place(QPoint(3195, 16), QSize(320, 480), screen, available);
        QCOMPARE(placed, QPoint(2880, 32));
    }
};

MIRELO_TEST_MAIN(PopoverPlacementTest)
#include "tst_PopoverPlacement.moc"
