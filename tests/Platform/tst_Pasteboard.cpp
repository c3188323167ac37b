/*
 * Checks that the desktop pasteboard reads and writes the application's clipboard, and that the
 * general pasteboard can be swapped for a recording one.
 */
#include "Platform/Pasteboard/Pasteboard.h"
#include "RecordingPasteboard.h"
#include "TestEnvironment.h"

#include <QClipboard>
#include <QTest>

using namespace Qt::StringLiterals;

class PasteboardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void desktopPasteboardIsTheClipboard()
    {
        DesktopPasteboard pasteboard;
        pasteboard.setString(u"Holiday\nAll Day"_s);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Holiday\nAll Day"_s);
        QCOMPARE(pasteboard.string(), u"Holiday\nAll Day"_s);
        pasteboard.clearContents();
        QCOMPARE(pasteboard.string(), QString());
    }

    void generalIsReplaceable()
    {
        QVERIFY(dynamic_cast<DesktopPasteboard*>(&Pasteboard::general()));
        {
            // Constructing the recorder installs it as the general pasteboard, and leaving this
            // scope restores the desktop one, which the check after the brace relies on.
            RecordingPasteboard recording;
            QCOMPARE(&Pasteboard::general(), &recording);
        }
        QVERIFY(dynamic_cast<DesktopPasteboard*>(&Pasteboard::general()));
    }
};

MIRELO_TEST_MAIN(PasteboardTest)
#include "tst_Pasteboard.moc"
