/*
 * Exercises the tray item's menu across D-Bus, with a fake watcher making the calls a host would
 * make. Each test builds its own fixture, which starts the watcher, then the item, and waits until
 * the item has registered. Calls then go out by the item's service name, and their effect is read
 * from the reply, from the counters that the menu entries raise, or from a signal spy.
 */
#include "FakeStatusNotifierWatcher.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include "BuildInfo.h"
#include "Platform/StatusNotifier/DBusMenu.h"
#include "Platform/StatusNotifier/StatusNotifierItem.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kMenuInterface = u"com.canonical.dbusmenu"_s;

} // namespace

// The item's menu as the Ayatana hosts read it: the item names the menu's path, the host reads
// the layout and sends a "clicked" event for the entry the user chose.
class DBusMenuTest : public QObject
{
    Q_OBJECT

private:
    // The entries capture the address of this fixture, so it has to stay where it was built. The
    // watcher is declared before the item, and is therefore built before it and destroyed after
    // it.
    struct Item
    {
        Item()
            : item(QString::fromLatin1(BuildInfo::appId))
        {
            // Entries are numbered from 1 in this order and 0 is the root, so the tests use 1 for
            // the first entry, 2 for the separator and 3 for the settings. Adding an entry in
            // between shifts these ids.
            item.setMenu({
                { u"Open_Mirelo"_s, [this] { ++opened; } },
                StatusNotifierMenuEntry::separator(),
                { u"Settings"_s, [this] { ++settings; } },
            });
            // The watcher has to be up before the item starts, so that there is something to
            // register with. A failure aborts, because QVERIFY would only leave the constructor
            // and the test would go on with half a fixture.
            if (!watcher.start())
                qFatal("no watcher");
            item.start();
            if (!TaskRunner::waitUntil([this] {
                    return item.presentation() == StatusNotifierItem::Presentation::StatusNotifier;
                }))
                qFatal("the item did not register");
        }

        QDBusMessage callMenu(const QString& method, const QVariantList& arguments)
        {
            return watcher.callItem(
                item.serviceName(), method, arguments, kMenuInterface, u"/MenuBar"_s);
        }

        FakeStatusNotifierWatcher watcher;
        StatusNotifierItem item;
        int opened = 0;
        int settings = 0;
    };

private Q_SLOTS:
    void theItemNamesItsMenu()
    {
        Item fixture;
        QCOMPARE(fixture.watcher.itemProperty(fixture.item.serviceName(), u"Menu"_s)
                     .value<QDBusObjectPath>()
                     .path(),
            u"/MenuBar"_s);
        // Without a menu the item names a placeholder path instead of "/MenuBar".
        StatusNotifierItem bare(u"bare"_s);
        QCOMPARE(bare.menuPath(), u"/NO_DBUSMENU"_s);
    }

    void exportsTheLayout()
    {
        Item fixture;
        // The arguments ask for everything below the root: parent 0, depth -1 for no limit, and an
        // empty name list for all properties.
        const QDBusMessage reply = fixture.callMenu(u"GetLayout"_s, { 0, -1, QStringList() });
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // The reply is a revision number, then a structure of id, property map and children, each
        // child being wrapped in a variant.
        QCOMPARE(reply.signature(), u"u(ia{sv}av)"_s);
        QVERIFY(reply.arguments().at(0).toUInt() > 0);
        const auto layout = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().at(1));
        QCOMPARE(layout.id, 0);
        QCOMPARE(layout.properties.value(u"children-display"_s).toString(), u"submenu"_s);
        QCOMPARE(layout.children.size(), 3);
        // A literal underscore is doubled, or the host would take it for a mnemonic.
        QCOMPARE(layout.children.at(0).properties.value(u"label"_s).toString(), u"Open__Mirelo"_s);
        QCOMPARE(layout.children.at(1).properties.value(u"type"_s).toString(), u"separator"_s);
        QCOMPARE(layout.children.at(2).properties.value(u"label"_s).toString(), u"Settings"_s);

        const QDBusMessage version = fixture.watcher.callItem(fixture.item.serviceName(), u"Get"_s,
            { kMenuInterface, u"Version"_s }, u"org.freedesktop.DBus.Properties"_s, u"/MenuBar"_s);
        // Properties.Get returns its value inside a D-Bus variant, so it has to be unwrapped
        // before the number can be read.
        QCOMPARE(version.arguments().at(0).value<QDBusVariant>().variant().toUInt(), 3u);

        // Id 9 does not exist. It is left out of the answer and does not make the call fail.
        const QDBusMessage group = fixture.callMenu(u"GetGroupProperties"_s,
            { QVariant::fromValue(QList<int> { 3, 9 }), QStringList { u"label"_s } });
        const auto items = qdbus_cast<DBusMenuItemPropertiesList>(group.arguments().at(0));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0).id, 3);
    }

    void clickedEventsRunTheEntry()
    {
        Item fixture;
        QCOMPARE(fixture.callMenu(u"AboutToShow"_s, { 0 }).type(), QDBusMessage::ReplyMessage);
        // An event carries the entry's id, the kind of event, a data variant and a timestamp.
        fixture.callMenu(u"Event"_s, { 1, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), 0u });
        // The counter is polled, which allows the entry to run after the reply has arrived.
        QTRY_COMPARE(fixture.opened, 1);
        // Only a click may run an entry. If hovering did too, the total at the end would be 3.
        fixture.callMenu(u"Event"_s, { 3, u"hovered"_s, QVariant::fromValue(QDBusVariant(0)), 0u });
        fixture.callMenu(u"Event"_s, { 3, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), 0u });
        QTRY_COMPARE(fixture.settings, 1);
        // A separator or an unknown id does nothing.
        fixture.callMenu(u"Event"_s, { 2, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), 0u });
        fixture.callMenu(
            u"Event"_s, { 42, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), 0u });
        // Actions still queued get their turn before the total is checked, so a late one would
        // show up. One click on each of the two entries makes 2.
        QCoreApplication::processEvents();
        QCOMPARE(fixture.opened + fixture.settings, 2);
    }

    void ayatanaMiddleClickIsASecondaryActivation()
    {
        Item fixture;
        QSignalSpy secondary(&fixture.item, &StatusNotifierItem::secondaryActivated);
        const QDBusMessage reply = fixture.watcher.callItem(
            fixture.item.serviceName(), u"XAyatanaSecondaryActivate"_s, { 0u });
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // The spy is read without waiting: the signal has to be out by the time the reply arrives.
        QCOMPARE(secondary.size(), 1);
    }
};

MIRELO_TEST_MAIN_WITH_BUS(DBusMenuTest)
#include "tst_DBusMenu.moc"
