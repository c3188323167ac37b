/*
 * Puts sheets on a small real window and checks where keys and focus go while they are up and
 * after they close. A test builds a Window, lays an alert or a plain overlay on it and presents
 * it; keys then go to whatever widget has the focus, as they would for a user. Results are read
 * from the button callbacks, the dismissed signal and the field beneath. The test of the message
 * text needs no presented sheet and no active window.
 */
#include "TestEnvironment.h"

#include "Views/Components/AlertOverlay.h"
#include "Views/Components/Animation.h"
#include "Views/Components/Overlay.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A window with a field below the sheet, which must see nothing while the sheet is up.
struct Window : QWidget
{
    Window()
    {
        resize(320, 480);
        auto* layout = new QVBoxLayout(this);
        below = new QLineEdit;
        layout->addWidget(below);
        show();
        activateWindow();
        // The focus starts here so that a test can tell whether keys leak through the sheet and
        // whether closing it gives the focus back.
        below->setFocus();
    }
    QLineEdit* below;
};

} // namespace

class OverlayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without animations a sheet is up or gone as soon as the call returns, which the checks
    // straight after a key press count on.
    void initTestCase() { Animation::setEnabled(false); }

    void alertKeys_data()
    {
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pressed");
        QTest::newRow("Escape presses Cancel")
            << false << int(Qt::Key_Escape) << QStringLiteral("cancel");
        QTest::newRow("Return presses the focused Cancel")
            << false << int(Qt::Key_Return) << QStringLiteral("cancel");
        QTest::newRow("Return presses the default")
            << true << int(Qt::Key_Return) << QStringLiteral("default");
        QTest::newRow("Escape still cancels")
            << true << int(Qt::Key_Escape) << QStringLiteral("cancel");
    }

    void alertKeys()
    {
        QFETCH(bool, withDefault);
        QFETCH(int, key);
        QFETCH(QString, pressed);
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The alert is made after the window and so destroyed before it; in the other order the
        // window would delete a child that lives on the stack.
        AlertOverlay alert(&window);
        QStringList presses;
        alert.addButton(QStringLiteral("Cancel"), ButtonRole::Cancel,
            [&] { presses << QStringLiteral("cancel"); });
        alert.addButton(QStringLiteral("Delete"), ButtonRole::Destructive,
            [&] { presses << QStringLiteral("delete"); });
        if (withDefault)
            alert.addButton(QStringLiteral("OK"), ButtonRole::Default,
                [&] { presses << QStringLiteral("default"); });
        QSignalSpy dismissed(&alert, &Overlay::dismissed);
        alert.present();
        QCOMPARE(alert.geometry(), window.rect());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // The whole list is compared, so a second callback or a wrong button fails as well.
        QCOMPARE(presses, QStringList { pressed });
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(!alert.isPresented());
        // The focus goes back to where it was.
        QCOMPARE(QApplication::focusWidget(), window.below);
    }

    void nothingBelowTakesKeysOrFocus()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        AlertOverlay alert(&window);
        alert.addButton(QStringLiteral("Cancel"), ButtonRole::Cancel);
        alert.addButton(QStringLiteral("Delete"), ButtonRole::Destructive);
        alert.present();
        // Five Tabs over two buttons go round more than twice, so leaving at either end would
        // show.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(alert.isAncestorOf(QApplication::focusWidget()));
        }
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QCOMPARE(window.below->text(), QString());
        QVERIFY(alert.isPresented());
    }

    void laterSheetsComeUpAbove()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        Overlay first(&window);
        // The field gives the lower sheet something to focus, needed by the last check once the
        // upper sheet is gone.
        first.setContent(new QLineEdit);
        AlertOverlay second(&window);
        second.addButton(QStringLiteral("OK"), ButtonRole::Default);
        first.present();
        second.present();
        // The list runs from bottom to top, in the order the sheets were presented.
        QCOMPARE(Overlay::presentedOverlays(&window), (QList<Overlay*> { &first, &second }));
        // Escape on the upper one closes it alone.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!second.isPresented());
        QVERIFY(first.isPresented());
        QVERIFY(first.isAncestorOf(QApplication::focusWidget()));
    }

    void messagesAreShownAsWritten()
    {
        Window window;
        AlertOverlay alert(&window);
        alert.setMessage(QStringLiteral("<b>not bold</b> & 100%"));
        QCOMPARE(alert.message(), QStringLiteral("<b>not bold</b> & 100%"));
        alert.setMessage(std::nullopt);
        QVERIFY(!alert.message());
    }

    void aWordLongerThanALineWraps()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowActive(&window));
        AlertOverlay alert(&window);
        alert.addButton(QStringLiteral("OK"), ButtonRole::Default);
        // 120 letters without a space leave no ordinary place to break, so the text can only fit
        // by breaking inside the word.
        const QString message = QStringLiteral("Delete “%1”?").arg(QString(120, u'x'));
        alert.setMessage(message);
        alert.present();
        QCOMPARE(alert.message(), message);
        const QList<QLabel*> labels = alert.panel()->findChildren<QLabel*>();
        const auto shown = std::find_if(labels.cbegin(), labels.cend(),
            [](const QLabel* label) { return label->text().startsWith(u"Delete"); });
        QVERIFY(shown != labels.cend());
        // Its widest unbreakable piece fits the label.
        QVERIFY((*shown)->minimumSizeHint().width() <= (*shown)->width());
        QVERIFY((*shown)->height() > 3 * (*shown)->fontMetrics().height());
    }
};

MIRELO_TEST_MAIN(OverlayTest)
#include "tst_Overlay.moc"
