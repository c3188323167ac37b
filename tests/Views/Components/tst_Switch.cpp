#include "TestEnvironment.h"

#include "Views/Components/Animation.h"
#include "Views/Components/Switch.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

class SwitchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { Animation::setEnabled(true); }
    void cleanup() { Animation::setEnabled(false); }

    void aClickMovesTheKnobToTheNewValue()
    {
        Switch toggle;
        toggle.show();
        QSignalSpy clicked(&toggle, &Switch::clicked);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(toggle.isChecked());
        QTRY_COMPARE(toggle.knobPosition(), 1.0);
    }

    // A row that refuses the user's change puts its switch back while the knob still moves,
    // as the login item does when its entry cannot be written: the knob ends where the value is.
    void theProgramPuttingItBackStopsTheMove_data()
    {
        QTest::addColumn<bool>("from");
        QTest::newRow("turned on, put back off") << false;
        QTest::newRow("turned off, put back on") << true;
    }

    void theProgramPuttingItBackStopsTheMove()
    {
        QFETCH(bool, from);
        Switch toggle;
        toggle.setChecked(from);
        toggle.show();
        connect(&toggle, &Switch::clicked, &toggle, [&toggle, from] { toggle.setChecked(from); });
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(toggle.isChecked(), from);
        QTRY_VERIFY(toggle.findChildren<QVariantAnimation*>().isEmpty());
        QCOMPARE(toggle.knobPosition(), from ? 1.0 : 0.0);
    }
};

MIRELO_TEST_MAIN(SwitchTest)
#include "tst_Switch.moc"
