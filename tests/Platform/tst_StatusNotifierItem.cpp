#include "FakeStatusNotifierWatcher.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include "BuildInfo.h"
#include "Platform/Icons/SymbolIcons.h"
#include "Platform/StatusNotifier/StatusNotifierItem.h"
#include "Platform/StatusNotifier/StatusNotifierTypes.h"

#include <QApplication>
#include <QDBusArgument>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

class StatusNotifierItemTest : public QObject
{
    Q_OBJECT

private:
    static QString appId() { return QString::fromLatin1(BuildInfo::appId); }

    static bool waitForPresentation(
        StatusNotifierItem& item, StatusNotifierItem::Presentation presentation)
    {
        return TaskRunner::waitUntil([&] { return item.presentation() == presentation; });
    }

private Q_SLOTS:
    void registersWithTheWatcher()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        QCOMPARE(watcher.registeredItems(), QStringList { item.serviceName() });
        QVERIFY(item.serviceName().startsWith(u"org.kde.StatusNotifierItem-"_s));
        QVERIFY(!item.trayIcon() || !item.trayIcon()->isVisible());

        const QVariantMap properties = watcher.itemProperties(item.serviceName());
        QCOMPARE(properties.value(u"Category"_s).toString(), u"ApplicationStatus"_s);
        QCOMPARE(properties.value(u"Id"_s).toString(), appId());
        QCOMPARE(properties.value(u"Title"_s).toString(), u"Mirelo"_s);
        QCOMPARE(properties.value(u"Status"_s).toString(), u"Active"_s);
        QCOMPARE(properties.value(u"ItemIsMenu"_s).toBool(), false);
        QCOMPARE(properties.value(u"IconName"_s).toString(), SymbolIcons::themeName(u"calendar"_s));
        QVERIFY(properties.value(u"IconName"_s).toString().contains(u"calendar"_s));
        QCOMPARE(properties.value(u"OverlayIconName"_s).toString(), QString());

        const auto pixmaps = qdbus_cast<StatusNotifierImageList>(properties.value(u"IconPixmap"_s));
        QVERIFY(!pixmaps.isEmpty());
        for (const StatusNotifierImage& image : pixmaps) {
            QVERIFY(image.width > 0);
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
        for (const auto& signal :
            { u"NewIcon"_s, u"NewOverlayIcon"_s, u"NewToolTip"_s, u"NewStatus"_s })
            QVERIFY2(xml.contains(u"<signal name=\"%1\""_s.arg(signal)), qPrintable(signal));
    }

    void showsLabelGuideOverlayAndToolTip()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
        watcher.clearSignals();

        const QString label = u"7 Mar · Stand-up in 5 min"_s;
        const QString guide = u"0 Mar · Stand-up in 00 min"_s;
        item.setLabel(label, guide);
        item.setToolTipText(label);
        item.setOverlaySymbol(u"video.fill"_s);
        QVERIFY(TaskRunner::waitUntil([&] { return !watcher.labelSignals().isEmpty(); }));
        QCOMPARE(watcher.labelSignals().constFirst(), (QStringList { label, guide }));

        const QVariantMap properties = watcher.itemProperties(item.serviceName());
        QCOMPARE(properties.value(u"XAyatanaLabel"_s).toString(), label);
        QCOMPARE(properties.value(u"XAyatanaLabelGuide"_s).toString(), guide);
        const auto toolTip = qdbus_cast<StatusNotifierToolTip>(properties.value(u"ToolTip"_s));
        QCOMPARE(toolTip.title, label);
        QCOMPARE(toolTip.iconName, item.iconName());
        QCOMPARE(properties.value(u"OverlayIconName"_s).toString(),
            SymbolIcons::installedThemeName(u"video.fill"_s));
        QVERIFY(!qdbus_cast<StatusNotifierImageList>(properties.value(u"OverlayIconPixmap"_s))
                     .isEmpty());
        QVERIFY(TaskRunner::waitUntil([&] {
            return watcher.itemSignals().contains(u"NewToolTip"_s)
                && watcher.itemSignals().contains(u"NewOverlayIcon"_s);
        }));

        // Equal writes announce nothing; removing the overlay does.
        watcher.clearSignals();
        item.setLabel(label, guide);
        item.setToolTipText(label);
        item.setOverlaySymbol(u"video.fill"_s);
        item.setOverlaySymbol(QString());
        QVERIFY(TaskRunner::waitUntil(
            [&] { return watcher.itemSignals().contains(u"NewOverlayIcon"_s); }));
        QCOMPARE(watcher.labelSignals().size(), 0);
        QCOMPARE(watcher.itemSignals(), QStringList { u"NewOverlayIcon"_s });
        QCOMPARE(
            watcher.itemProperty(item.serviceName(), u"OverlayIconName"_s).toString(), QString());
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
        QSignalSpy activated(&item, &StatusNotifierItem::activated);
        QSignalSpy secondary(&item, &StatusNotifierItem::secondaryActivated);
        QSignalSpy context(&item, &StatusNotifierItem::contextMenuRequested);
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));

        const QDBusMessage reply = watcher.callItem(item.serviceName(), method, { 640, 27 });
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QSignalSpy& expected = method == u"Activate" ? activated
            : method == u"SecondaryActivate"         ? secondary
                                                     : context;
        QCOMPARE(expected.size(), 1);
        QCOMPARE(expected.constFirst().constFirst().toPoint(), QPoint(640, 27));
        QCOMPARE(activated.size() + secondary.size() + context.size(), 1);
    }

    void reRegistersWhenTheWatcherComesBack()
    {
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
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
        QVERIFY(TaskRunner::waitUntil([&] { return watcher.registrationCount() == 2; }));
        QCOMPARE(watcher.registeredItems(), QStringList { item.serviceName() });
        QVERIFY(!item.trayIcon()->isVisible());

        // A watcher that replaces another one, without a gap, gets the item too.
        FakeStatusNotifierWatcher second;
        watcher.stop();
        QVERIFY(second.start());
        QVERIFY(TaskRunner::waitUntil([&] { return second.registrationCount() == 1; }));
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::StatusNotifier));
    }

    void fallsBackToTheTrayWithoutWatcher()
    {
        StatusNotifierItem item(appId());
        QSignalSpy presentation(&item, &StatusNotifierItem::presentationChanged);
        item.setToolTipText(u"7 Mar · Review in 25 min"_s);
        item.setOverlaySymbol(u"video.fill"_s);
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::TrayIcon));
        QCOMPARE(presentation.size(), 1);
        QSystemTrayIcon* tray = item.trayIcon();
        QVERIFY(tray);
        QCOMPARE(tray->toolTip(), u"7 Mar · Review in 25 min"_s);
        QVERIFY(!tray->icon().isNull());

        item.setToolTipText(u"7 Mar · Review in 24 min"_s);
        QCOMPARE(tray->toolTip(), u"7 Mar · Review in 24 min"_s);

        // Titles are other people's text: markup in them is shown, not applied.
        const QString markup = u"7 Mar · <b>Board</b> <img src=\"file:///etc/x.png\"> in 5 min"_s;
        item.setToolTipText(markup);
        QCOMPARE(item.toolTipText(), markup);
        QTextDocument shown;
        shown.setHtml(tray->toolTip());
        QCOMPARE(shown.toPlainText(), markup);

        // A click on the tray icon is reported like a click on the item.
        QSignalSpy activated(&item, &StatusNotifierItem::activated);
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
        watcher.setHostRegistered(false);
        QVERIFY(watcher.start());
        StatusNotifierItem item(appId());
        item.setToolTipText(u"7 Mar"_s);
        item.start();
        QVERIFY(waitForPresentation(item, StatusNotifierItem::Presentation::TrayIcon));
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
        QVERIFY2(inked > 22, qPrintable(QString::number(inked)));
        QVERIFY(inked < 22 * 22);
    }

    void unknownSymbolIsDrawn()
    {
        QVERIFY(SymbolIcons::themeName(u"no.such.symbol"_s).isEmpty());
        QVERIFY(!SymbolIcons::icon(u"no.such.symbol"_s).pixmap(16, 16).isNull());
    }
};

MIRELO_TEST_MAIN_WITH_BUS(StatusNotifierItemTest)
#include "tst_StatusNotifierItem.moc"
