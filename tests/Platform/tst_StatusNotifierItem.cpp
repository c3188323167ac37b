/*
 * Drives a StatusNotifierItem against a fake watcher on the bus and checks what a panel would see:
 * properties, signals, icon files and pixels, clicks, and the switch between the item and the tray
 * icon. The tests of the item build their own objects, so no state passes from one to the next.
 * Changes travel over the bus, so a test sets something, waits until the fake reports it, then
 * reads properties back. Two static helpers judge images by counting badge-coloured pixels. The
 * last tests look at the symbol table alone, without an item.
 */
#include "FakeStatusNotifierWatcher.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include "BuildInfo.h"
#include "Platform/Icons/SymbolIcons.h"
#include "Platform/StatusNotifier/StatusNotifierItem.h"
#include "Platform/StatusNotifier/StatusNotifierTypes.h"
#include "Services/MeetingURLDetector.h"

#include <QApplication>
#include <QDBusArgument>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QtEndian>

using namespace Qt::StringLiterals;

class StatusNotifierItemTest : public QObject
{
    Q_OBJECT

private:
    // Goes into the item's constructor and into the expected Id and icon names, so both sides of
    // those comparisons follow the same build setting.
    static QString appId() { return QString::fromLatin1(BuildInfo::appId); }

    // An image in the item's own pixel format.
    static StatusNotifierImage imageOf(const QImage& source)
    {
        // Fixes the source to unpremultiplied 32-bit ARGB, whatever format a PNG or pixmap was
        // loaded in, so that the colours compare directly.
        const QImage image = source.convertToFormat(QImage::Format_ARGB32);
        StatusNotifierImage converted { image.width(), image.height(), {} };
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The bytes must lie as A, R, G, B on any host: 0xFF102030 is appended as FF 10 20
                // 30. Without the swap a little-endian machine would store them in reverse, and
                // badgePixels, which swaps back, would read wrong colours.
                const quint32 pixel = qToBigEndian(quint32(image.pixel(x, y)));
                converted.pixels.append(reinterpret_cast<const char*>(&pixel), 4);
            }
        }
        return converted;
    }

    // The pixels in the meeting blue, in the icon's lower right corner where the badge goes
    // (or outside it).
    static int badgePixels(const StatusNotifierImage& image, bool outsideCorner = false)
    {
        // The reference colour comes from the same function the application offers, so a changed
        // shade needs no change here.
        const QColor blue = SymbolIcons::meetingColor();
        // Reads the byte array as packed 32-bit values, rows without padding. The caller must pass
        // an image whose pixels hold width * height * 4 bytes, since nothing here checks the
        // length.
        const auto* pixels = reinterpret_cast<const quint32*>(image.pixels.constData());
        // The corner is three fifths of the width, in integer arithmetic: for 22 pixels, 22 * 3 /
        // 5 is 13, so it begins at 9 and covers 9 to 21 both ways. The same start serves for rows,
        // which takes the icon to be square.
        const int corner = image.width - image.width * 3 / 5;
        int count = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const bool inCorner = x >= corner && y >= corner;
                // One comparison serves both modes: by default it skips pixels outside the corner,
                // and with outsideCorner set it skips those inside.
                if (inCorner == outsideCorner)
                    continue;
                const QRgb argb = qFromBigEndian(pixels[y * image.width + x]);
                // Nearly opaque pixels count if each channel is less than 40 from the blue. This
                // takes in slight blending and leaves out faint edges, so the result is a little
                // below the badge's full area.
                if (qAlpha(argb) > 200 && qAbs(qRed(argb) - blue.red()) < 40
                    && qAbs(qGreen(argb) - blue.green()) < 40
                    && qAbs(qBlue(argb) - blue.blue()) < 40)
                    ++count;
            }
        }
        return count;
    }

    // Reads the presentation anew at each check, since it changes only as bus replies and signals
    // come in. Gives false if the wait ends without it, so callers wrap it in QVERIFY.
    static bool waitForPresentation(
        StatusNotifierItem& item, StatusNotifierItem::Presentation presentation)
    {
        return TaskRunner::waitUntil([&] { return item.presentation() == presentation; });
    }

private Q_SLOTS:
    void registersWithTheWatcher()
    {
        // The watcher is running before the item starts, so the item finds it at once. Being
        // declared first, it is also destroyed last, after the item has gone.
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        // Compares the whole list, so a second registration or one under another name fails too.
        QCOMPARE(watcher.registeredItems(), QStringList { item.serviceName() });
        QVERIFY(item.serviceName().startsWith(u"org.kde.StatusNotifierItem-"_s));
        // The tray icon may never have been created, or may exist but be hidden; both are right
        // while a panel shows the item.
        QVERIFY(!item.trayIcon() || !item.trayIcon()->isVisible());

        const QVariantMap properties = watcher.itemProperties(item.serviceName());
        QCOMPARE(properties.value(u"Category"_s).toString(), u"ApplicationStatus"_s);
        QCOMPARE(properties.value(u"Id"_s).toString(), appId());
        QCOMPARE(properties.value(u"Title"_s).toString(), u"Mirelo"_s);
        QCOMPARE(properties.value(u"Status"_s).toString(), u"Active"_s);
        QCOMPARE(properties.value(u"ItemIsMenu"_s).toBool(), false);
        // The icon by name from a folder of our own, for hosts that never read the pixels.
        const QString iconName = properties.value(u"IconName"_s).toString();
        QCOMPARE(iconName, appId() + u"-calendar"_s);
        const QString folder = properties.value(u"IconThemePath"_s).toString();
        QVERIFY(folder.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/'));
        // The name has to resolve in two ways: through the hicolor theme layout, and as a file
        // directly in the folder, for hosts that do not search by theme.
        QVERIFY(QFile::exists(folder + u"/hicolor/22x22/apps/"_s + iconName + u".png"_s));
        QVERIFY(QFile::exists(folder + u'/' + iconName + u".png"_s));
        QCOMPARE(properties.value(u"OverlayIconName"_s).toString(), QString());

        const auto pixmaps = qdbus_cast<StatusNotifierImageList>(properties.value(u"IconPixmap"_s));
        QVERIFY(!pixmaps.isEmpty());
        for (const StatusNotifierImage& image : pixmaps) {
            QVERIFY(image.width > 0);
            // Four bytes a pixel, so a 22 by 22 image has 1936. The cast widens the product before
            // it is compared with the array's size.
            QCOMPARE(image.pixels.size(), qsizetype(image.width) * image.height * 4);
        }
    }

    // Without the types registered before export, these properties silently vanish.
    void exportsTheInterfaceWithItsSignatures()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        const QString xml = watcher.introspect(item.serviceName());
        // The XML is matched as text, so the order of the attributes counts. The pattern stops
        // after the access attribute, which leaves open whether the element closes there or holds
        // annotations.
        QVERIFY2(
            xml.contains(u"<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\""_s),
            qPrintable(xml));
        QVERIFY(xml.contains(u"<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\""_s));
        QVERIFY(xml.contains(
            u"<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\""_s));
        QVERIFY(xml.contains(u"<property name=\"XAyatanaLabel\" type=\"s\" access=\"read\""_s));
        QVERIFY(
            xml.contains(u"<property name=\"XAyatanaLabelGuide\" type=\"s\" access=\"read\""_s));
        QVERIFY(xml.contains(u"<signal name=\"XAyatanaNewLabel\">"_s));
        for (const auto& method :
            { u"Activate"_s, u"SecondaryActivate"_s, u"ContextMenu"_s, u"Scroll"_s })
            QVERIFY2(xml.contains(u"<method name=\"%1\">"_s.arg(method)), qPrintable(method));
        // The pattern ends at the name's closing quote, so a signal passes whether its element has
        // content or closes itself.
        for (const auto& signal :
            { u"NewIcon"_s, u"NewOverlayIcon"_s, u"NewToolTip"_s, u"NewStatus"_s })
            QVERIFY2(xml.contains(u"<signal name=\"%1\""_s.arg(signal)), qPrintable(signal));
    }

    void showsLabelGuideAndToolTip()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        // Drops what the start itself announced, so that the first label signal seen below comes
        // from setLabel.
        watcher.clearSignals();

        const QString label = u"7 Mar · Stand-up in 5 min"_s;
        const QString guide = u"0 Mar · Stand-up in 00 min"_s;
        item.setLabel(label, guide);
        item.setToolTipText(label);
        QVERIFY(TaskRunner::waitUntil([&] { return !watcher.labelSignals().isEmpty(); }));
        // One signal carries both texts, label first and guide second; a host never has to fetch
        // the guide separately.
        QCOMPARE(watcher.labelSignals().constFirst(), (QStringList { label, guide }));

        const QVariantMap properties = watcher.itemProperties(item.serviceName());
        QCOMPARE(properties.value(u"XAyatanaLabel"_s).toString(), label);
        QCOMPARE(properties.value(u"XAyatanaLabelGuide"_s).toString(), guide);
        const auto toolTip = qdbus_cast<StatusNotifierToolTip>(properties.value(u"ToolTip"_s));
        QCOMPARE(toolTip.title, label);
        QCOMPARE(toolTip.iconName, item.iconName());
        // Waited for on its own: the fake keeps label signals apart from the others, so the
        // label's arrival does not show that this one has been recorded.
        QVERIFY(
            TaskRunner::waitUntil([&] { return watcher.itemSignals().contains(u"NewToolTip"_s); }));

        // Equal writes announce nothing.
        watcher.clearSignals();
        item.setLabel(label, guide);
        item.setToolTipText(label);
        item.setBadgeSymbol(QString());
        // A signal that must not come cannot be waited for. This real change is sent last as a
        // marker: messages from one sender arrive in order, so once it is here, anything the three
        // equal writes had announced would be here too.
        item.setLabel(label + u'!', guide);
        QVERIFY(TaskRunner::waitUntil([&] { return !watcher.labelSignals().isEmpty(); }));
        // Exactly the marker's signal, and nothing in the list of other signals: neither a new
        // icon nor a new tool tip.
        QCOMPARE(watcher.labelSignals().size(), 1);
        QCOMPARE(watcher.itemSignals(), QStringList());
    }

    // The meeting badge is part of the icon, in its pixels and in the file its name stands for:
    // panels draw the overlay in place of the icon (LXQt, which keeps it after it is removed),
    // too small to read, or not at all.
    void drawsTheBadgeIntoTheIcon()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        const QVariantMap plain = watcher.itemProperties(item.serviceName());
        const auto plainImages = qdbus_cast<StatusNotifierImageList>(plain.value(u"IconPixmap"_s));
        QVERIFY(!plainImages.isEmpty());
        // The plain calendar must have no meeting blue in the corner, or the counts further down
        // would prove nothing about the badge.
        for (const StatusNotifierImage& image : plainImages)
            QCOMPARE(badgePixels(image), 0);

        watcher.clearSignals();
        item.setBadgeSymbol(u"video.fill"_s);
        QVERIFY(
            TaskRunner::waitUntil([&] { return watcher.itemSignals().contains(u"NewIcon"_s); }));
        // The whole list is compared, so a NewOverlayIcon beside NewIcon fails, as does a second
        // NewIcon.
        QCOMPARE(watcher.itemSignals(), QStringList { u"NewIcon"_s });
        const QVariantMap badged = watcher.itemProperties(item.serviceName());
        QCOMPARE(badged.value(u"OverlayIconName"_s).toString(), QString());
        QVERIFY(
            qdbus_cast<StatusNotifierImageList>(badged.value(u"OverlayIconPixmap"_s)).isEmpty());
        const auto badgedImages
            = qdbus_cast<StatusNotifierImageList>(badged.value(u"IconPixmap"_s));
        QCOMPARE(badgedImages.size(), plainImages.size());
        for (const StatusNotifierImage& image : badgedImages) {
            // The least size grows with the icon: at 22 by 22 it is 484 / 40, so 12 pixels of the
            // 169 in the corner.
            QVERIFY2(badgePixels(image) >= image.width * image.height / 40,
                qPrintable(u"%1 px: %2"_s.arg(image.width).arg(badgePixels(image))));
            // Only the lower right corner changes; the calendar stays as it was.
            QCOMPARE(badgePixels(image, /*outsideCorner=*/true), 0);
        }

        // The named file is the badged icon too.
        const QString name = badged.value(u"IconName"_s).toString();
        // The badge's symbol is appended with its dots turned into dashes: video.fill becomes
        // video-fill. A different name for the badged icon also keeps a host from showing a cached
        // plain one.
        QCOMPARE(name, appId() + u"-calendar-video-fill"_s);
        const QImage file(badged.value(u"IconThemePath"_s).toString() + u"/hicolor/22x22/apps/"_s
            + name + u".png"_s);
        // Covers a missing or unreadable file as well, since an image that fails to load has size
        // 0 by 0.
        QCOMPARE(file.size(), QSize(22, 22));
        // Stricter than for the pixmaps: 484 / 20 asks for 24 blue pixels at this one known size.
        QVERIFY(badgePixels(imageOf(file)) >= 22 * 22 / 20);

        // Removed, the badge leaves no trace.
        watcher.clearSignals();
        item.setBadgeSymbol(QString());
        QVERIFY(
            TaskRunner::waitUntil([&] { return watcher.itemSignals().contains(u"NewIcon"_s); }));
        const QVariantMap cleared = watcher.itemProperties(item.serviceName());
        QCOMPARE(cleared.value(u"IconName"_s).toString(), plain.value(u"IconName"_s).toString());
        const auto clearedImages
            = qdbus_cast<StatusNotifierImageList>(cleared.value(u"IconPixmap"_s));
        // Checked before the loop, which uses the index in both lists. The pixels are then
        // compared byte for byte with those from before the badge.
        QCOMPARE(clearedImages.size(), plainImages.size());
        for (qsizetype i = 0; i < clearedImages.size(); ++i)
            QCOMPARE(clearedImages.at(i).pixels, plainImages.at(i).pixels);
    }

    // GTK lists a folder's icons once: every badge a meeting can bring is there before a panel
    // first looks.
    void writesEveryMeetingBadgeBeforeRegistering_data()
    {
        // The row names are labels for the test output; the symbol itself is taken from what the
        // detector finds in the link.
        QTest::addColumn<QString>("link");
        QTest::addRow("video") << u"https://zoom.us/j/123456789"_s;
        QTest::addRow("people") << u"https://teams.microsoft.com/l/meetup-join/19%3a1"_s;
        QTest::addRow("phone") << u"https://join.skype.com/abcDEF"_s;
        QTest::addRow("bubbles") << u"https://app.slack.com/huddle/T1/C1"_s;
        QTest::addRow("headphones") << u"https://discord.gg/abc"_s;
        QTest::addRow("play") << u"https://www.loom.com/share/abc"_s;
    }

    void writesEveryMeetingBadgeBeforeRegistering()
    {
        QFETCH(QString, link);
        const auto meeting = MeetingURLDetector().findMeeting(link);
        QVERIFY(meeting);
        // Ties the detector to the icon table: a symbol it can return but the list lacks fails
        // here, by name, before any file is looked for.
        QVERIFY2(SymbolIcons::meetingSymbols().contains(meeting->systemImage),
            qPrintable(meeting->systemImage));

        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        QTemporaryDir folder;
        // Must come before start(), since the files are expected in this folder as soon as start()
        // returns.
        item.setIconFolder(folder.path());
        item.start();
        // Before the watcher has asked anything.
        const QString name
            = appId() + u"-calendar-"_s + QString(meeting->systemImage).replace(u'.', u'-');
        // No wait comes between start() and this check, so the files must be written within
        // start() itself. For person.3.fill the name would end in -calendar-person-3-fill.
        QVERIFY2(QFile::exists(folder.filePath(u"hicolor/24x24/apps/"_s + name + u".png"_s)),
            qPrintable(name));
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        item.setBadgeSymbol(meeting->systemImage);
        // The name switches as soon as the badge is set, to the file found above; the folder
        // announced to panels stays the same.
        QCOMPARE(item.iconName(), name);
        QCOMPARE(
            watcher.itemProperty(item.serviceName(), u"IconThemePath"_s).toString(), folder.path());
    }

    // Without the folder the badge still comes as pixels; the name goes, so that hosts that
    // read names first do not show the calendar without it.
    void withoutTheFolderTheBadgeComesAsPixels()
    {
        QTemporaryDir home;
        // A plain file stands where the icon folder's parent directory should be. Creating the
        // folder then fails for any user, which taking away permissions would not ensure for root.
        QFile blocker(home.filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        item.setIconFolder(home.filePath(u"file/status-icons"_s));
        // Has to be set before start(), which gives the warning. QTest also fails the test if the
        // message never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Cannot write the item's icons"_s));
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        // Without a badge the item falls back to the theme's own calendar name, which needs no
        // file from the item.
        QCOMPARE(item.iconName(), SymbolIcons::themeName(u"calendar"_s));
        item.setBadgeSymbol(u"phone.fill"_s);
        // Now the name is empty: no theme icon shows the calendar with a badge, and a host that
        // finds no name turns to the pixels.
        QCOMPARE(watcher.itemProperty(item.serviceName(), u"IconName"_s).toString(), QString());
        const auto images = qdbus_cast<StatusNotifierImageList>(
            watcher.itemProperty(item.serviceName(), u"IconPixmap"_s));
        QVERIFY(!images.isEmpty());
        QVERIFY(badgePixels(images.constLast()) > 0);
    }

    void reportsClicks_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addRow("Activate") << u"Activate"_s;
        QTest::addRow("SecondaryActivate") << u"SecondaryActivate"_s;
        QTest::addRow("ContextMenu") << u"ContextMenu"_s;
    }

    void reportsClicks()
    {
        QFETCH(QString, method);
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        // The spies are connected before the item starts, so a signal emitted too early would be
        // counted too.
        QSignalSpy activated(&item, &StatusNotifierItem::activated);
        QSignalSpy secondary(&item, &StatusNotifierItem::secondaryActivated);
        QSignalSpy context(&item, &StatusNotifierItem::contextMenuRequested);
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));

        const QDBusMessage reply = watcher.callItem(item.serviceName(), method, { 640, 27 });
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // Any method other than the first two falls to the context menu, so a new row in the data
        // needs a branch here.
        QSignalSpy& expected = method == u"Activate" ? activated
            : method == u"SecondaryActivate"         ? secondary
                                                     : context;
        QCOMPARE(expected.size(), 1);
        // The two integers of the call arrive as one point, unchanged, for placing a window or
        // menu at the click.
        QCOMPARE(expected.constFirst().constFirst().toPoint(), QPoint(640, 27));
        // The expected spy already holds one, so a sum of one proves that the other two signals
        // stayed silent.
        QCOMPARE(activated.size() + secondary.size() + context.size(), 1);
    }

    void reRegistersWhenTheWatcherComesBack()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        // Set before the start and never again, so finding it on the tray icon later shows that
        // the item hands its text over when the presentation changes.
        item.setToolTipText(u"7 Mar"_s);
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        QCOMPARE(watcher.registrationCount(), 1);

        // The panel restarts: the tray stands in meanwhile, then the item registers again.
        watcher.stop();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::TrayIcon));
        QVERIFY(item.trayIcon());
        QCOMPARE(item.trayIcon()->toolTip(), u"7 Mar"_s);

        QVERIFY(watcher.start());
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        // The fake goes on counting across stop and start, so the new registration makes two, not
        // one.
        QVERIFY(TaskRunner::waitUntil([&] { return watcher.registrationCount() == 2; }));
        QCOMPARE(watcher.registeredItems(), QStringList { item.serviceName() });
        QVERIFY(!item.trayIcon()->isVisible());

        // A watcher that replaces another one, without a gap, gets the item too.
        FakeStatusNotifierWatcher second;
        watcher.stop();
        QVERIFY(second.start());
        // The registration is waited for first. The presentation may still be StatusNotifier from
        // the previous watcher, so checking it alone could pass before the item has noticed the
        // change.
        QVERIFY(TaskRunner::waitUntil([&] { return second.registrationCount() == 1; }));
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
    }

    void fallsBackToTheTrayWithoutWatcher()
    {
        StatusNotifierItem item(appId());
        // Connected before the start, to show that the item goes to the tray in a single change,
        // without trying another presentation first.
        QSignalSpy presentation(&item, &StatusNotifierItem::presentationChanged);
        item.setToolTipText(u"7 Mar · Review in 25 min"_s);
        item.setBadgeSymbol(u"video.fill"_s);
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::TrayIcon));
        QCOMPARE(presentation.size(), 1);
        QSystemTrayIcon* tray = item.trayIcon();
        QVERIFY(tray);
        QCOMPARE(tray->toolTip(), u"7 Mar · Review in 25 min"_s);
        QVERIFY(!tray->icon().isNull());
        // The tray has no overlay either, so the badge set before the start must be in the pixels
        // of its icon.
        QVERIFY(badgePixels(imageOf(tray->icon().pixmap(22, 22).toImage())) > 0);

        item.setToolTipText(u"7 Mar · Review in 24 min"_s);
        // No wait here: the tray icon lives in this process, so the new text must be there when
        // the setter returns.
        QCOMPARE(tray->toolTip(), u"7 Mar · Review in 24 min"_s);

        // Titles are other people's text: markup in them is shown, not applied.
        const QString markup = u"7 Mar · <b>Board</b> <img src=\"file:///etc/x.png\"> in 5 min"_s;
        item.setToolTipText(markup);
        QCOMPARE(item.toolTipText(), markup);
        QTextDocument shown;
        // Reads the tool tip as rich text and takes the plain text back. Had the markup been
        // passed on as it is, the b and img tags would have vanished from the result; escaped,
        // they come back letter for letter.
        shown.setHtml(tray->toolTip());
        QCOMPARE(shown.toPlainText(), markup);

        // A click on the tray icon is reported like a click on the item.
        QSignalSpy activated(&item, &StatusNotifierItem::activated);
        // Emits the tray icon's own signal in place of a real click, which needs no visible tray.
        Q_EMIT tray->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(activated.size(), 1);

        // A panel that starts later takes the item over.
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        QCOMPARE(watcher.registeredItems(), QStringList { item.serviceName() });
    }

    void waitsForAPanelBehindTheWatcher()
    {
        FakeStatusNotifierWatcher watcher;
        // Set before the watcher starts, so the item never sees a moment with a host.
        watcher.setHostRegistered(false);
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        item.setToolTipText(u"7 Mar"_s);
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::TrayIcon));
        // The item has registered although the tray icon is showing: registering and being shown
        // are separate, and the tray stays until a host is there.
        QCOMPARE(watcher.registrationCount(), 1);
        QCOMPARE(item.trayIcon()->toolTip(), u"7 Mar"_s);

        watcher.announceHost();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        QVERIFY(!item.trayIcon()->isVisible());
    }

    void mapsSymbolsToThemeIcons_data()
    {
        QTest::addColumn<QString>("symbol");
        for (const char* symbol : { "calendar", "video.fill", "person.3.fill", "phone.fill",
                 "bubble.left.and.bubble.right.fill", "headphones.circle.fill",
                 "play.rectangle.fill" })
            QTest::addRow("%s", symbol) << QString::fromLatin1(symbol);
    }

    void mapsSymbolsToThemeIcons()
    {
        QFETCH(QString, symbol);
        // A symbol has a list of candidate theme names and one name chosen for it; neither may be
        // empty for a symbol in the table.
        QVERIFY(!SymbolIcons::themeNames(symbol).isEmpty());
        QVERIFY(!SymbolIcons::themeName(symbol).isEmpty());
        // The freedesktop default theme has a stand-in for every symbol of the table.
        QVERIFY(SymbolIcons::themeNames(symbol).contains(SymbolIcons::installedThemeName(symbol)));
        QVERIFY(!SymbolIcons::icon(symbol).pixmap(22, 22).isNull());

        // The drawn stand-in paints something at panel sizes.
        const QImage drawn = SymbolIcons::drawnIcon(symbol, Qt::black).pixmap(22, 22).toImage();
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                inked += qAlpha(drawn.pixel(x, y)) > 0 ? 1 : 0;
        // More ink than one row of 22 pixels, so not a stray line or dot, but fewer than all 484,
        // so not a filled square.
        QVERIFY2(inked > 22, qPrintable(QString::number(inked)));
        QVERIFY(inked < 22 * 22);
    }

    void unknownSymbolIsDrawn()
    {
        // An unknown symbol gives an empty name, not a guess, yet its icon still yields a pixmap,
        // so a caller has something to show.
        QVERIFY(SymbolIcons::themeName(u"no.such.symbol"_s).isEmpty());
        QVERIFY(!SymbolIcons::icon(u"no.such.symbol"_s).pixmap(16, 16).isNull());
    }
};

// The class is declared with Q_OBJECT in a source file, so its generated code is included below,
// after the class is complete.
MIRELO_TEST_MAIN_WITH_BUS(StatusNotifierItemTest)
#include "tst_StatusNotifierItem.moc"
