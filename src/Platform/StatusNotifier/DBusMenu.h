#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

// One entry of the item's menu: a label and what choosing it does, or a separator.
struct StatusNotifierMenuEntry
{
    QString label;
    std::function<void()> activate;
    bool isSeparator = false;

    static StatusNotifierMenuEntry separator() { return { QString(), {}, true }; }
};

// The com.canonical.dbusmenu types: a layout node "(ia{sv}av)", an item's properties
// "(ia{sv})", an event "(isvu)".
struct DBusMenuLayoutItem
{
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

struct DBusMenuItemProperties
{
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

struct DBusMenuItemKeys
{
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

struct DBusMenuEvent
{
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

Q_DECLARE_METATYPE(DBusMenuLayoutItem)
Q_DECLARE_METATYPE(DBusMenuItemProperties)
Q_DECLARE_METATYPE(DBusMenuItemPropertiesList)
Q_DECLARE_METATYPE(DBusMenuItemKeys)
Q_DECLARE_METATYPE(DBusMenuItemKeysList)
Q_DECLARE_METATYPE(DBusMenuEvent)
Q_DECLARE_METATYPE(DBusMenuEventList)

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event);

// A flat menu of the item, exported as com.canonical.dbusmenu for panels that open the item's
// menu instead of activating it (the Ayatana indicator hosts). Item ids are the entries'
// positions plus one; 0 is the root.
class DBusMenu : public QObject
{
    Q_OBJECT

public:
    explicit DBusMenu(QObject* parent = nullptr);

    static QString objectPath() { return QStringLiteral("/MenuBar"); }
    static void registerTypes();

    QList<StatusNotifierMenuEntry> entries() const { return m_entries; }
    // Replaces the entries; the panel is told that the layout changed.
    void setEntries(QList<StatusNotifierMenuEntry> entries);
    uint revision() const { return m_revision; }

    DBusMenuLayoutItem layout(int parentId, int depth, const QStringList& names) const;
    QVariantMap properties(int id, const QStringList& names) const;
    bool hasItem(int id) const { return id >= 0 && id <= m_entries.size(); }
    // A click on the entry with that id; true when there is such an entry.
    bool activate(int id);

Q_SIGNALS:
    void layoutUpdated(uint revision, int parent);

private:
    QList<StatusNotifierMenuEntry> m_entries;
    uint m_revision = 1;
};
