/*
 * Holds the menu's entries and answers questions about them in the form that
 * com.canonical.dbusmenu expects, together with the operators that write and read its structures
 * on the bus. setEntries() swaps the whole list, raises the revision and announces it; layout()
 * and properties() work out their answers from the current list at each call. Ids are derived from
 * positions, so an id from before a setEntries() call may mean another entry afterwards. The
 * stream operators of a type must keep the same field order, as that order is the wire format.
 */
#include "Platform/StatusNotifier/DBusMenu.h"

#include <QDBusMetaType>
#include <QTimer>

// A D-Bus signature cannot refer to itself, so each child travels inside a variant. Qt writes the
// child by this same operator, which works only once registerTypes() has run.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    // The element type is named up front, so that a node without children still sends a correctly
    // typed empty array.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : item.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    // The caller may pass an item that already has children; without this the new ones would be
    // added to them.
    item.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        // The variant holds a still packed argument; the cast unpacks it through this operator,
        // one level deeper each time.
        item.children << qdbus_cast<DBusMenuLayoutItem>(child.variant());
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

// On the bus this is "(ias)": the item's id and the names of properties.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& item)
{
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& item)
{
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

DBusMenu::DBusMenu(QObject* parent)
    : QObject(parent)
{
    registerTypes();
}

// The static's initialiser runs once, so the constructor and StatusNotifierItem::start() can both
// call this. The list types are registered separately from their elements because each is a D-Bus
// type of its own.
void DBusMenu::registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        return true;
    }();
    Q_UNUSED(registered);
}

void DBusMenu::setEntries(QList<StatusNotifierMenuEntry> entries)
{
    m_entries = std::move(entries);
    // Raised before the signal, so that a panel asking for the layout in response gets the new
    // number. The 0 in the signal is the root: the whole menu has changed.
    ++m_revision;
    Q_EMIT layoutUpdated(m_revision, 0);
}

// An empty list of names asks for everything. An unknown id gives an empty map, and names that the
// item does not have are left out.
QVariantMap DBusMenu::properties(int id, const QStringList& names) const
{
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (hasItem(id)) {
        // hasItem() accepts 0 too, but the root was handled above, so the index here is at least
        // 0.
        const StatusNotifierMenuEntry& entry = m_entries.at(id - 1);
        if (entry.isSeparator) {
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            // An underscore marks a mnemonic in dbusmenu labels; a literal one is doubled.
            QString label = entry.label;
            // The label "a_b" is sent as "a__b".
            label.replace(QLatin1Char('_'), QStringLiteral("__"));
            all.insert(QStringLiteral("label"), label);
            all.insert(QStringLiteral("enabled"), true);
            all.insert(QStringLiteral("visible"), true);
        }
    }
    if (names.isEmpty())
        return all;
    QVariantMap chosen;
    for (const QString& name : names) {
        if (all.contains(name))
            chosen.insert(name, all.value(name));
    }
    return chosen;
}

// The menu has one level, so each depth other than 0, including -1 for no limit, gives the same
// result. Depth 0 gives the node alone, and so does asking for an entry, as entries have no
// children.
DBusMenuLayoutItem DBusMenu::layout(int parentId, int depth, const QStringList& names) const
{
    DBusMenuLayoutItem node;
    node.id = parentId;
    node.properties = properties(parentId, names);
    if (parentId == 0 && depth != 0) {
        for (int id = 1; id <= m_entries.size(); ++id)
            node.children << DBusMenuLayoutItem { id, properties(id, names), {} };
    }
    return node;
}

bool DBusMenu::activate(int id)
{
    // The root passes hasItem() but has no entry; position 0 - 1 would be outside the list.
    if (id <= 0 || !hasItem(id))
        return false;
    // A copy, because setEntries() may replace the list before the timer fires. A separator has no
    // action: it counts as found and nothing runs.
    const std::function<void()> action = m_entries.at(id - 1).activate;
    // After the reply: the host waits for it, and the action may open a window.
    if (action)
        QTimer::singleShot(0, this, action);
    return true;
}
