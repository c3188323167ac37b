/*
 * Publishes a menu on D-Bus: Qt derives the bus interface from the properties, public slots and
 * signals declared here, so their names and argument types are what callers depend on.
 */
#pragma once

#include "Platform/StatusNotifier/DBusMenu.h"

#include <QDBusAbstractAdaptor>
#include <QDBusVariant>
#include <QStringList>

// The com.canonical.dbusmenu interface of the item's menu.
class DBusMenuAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    explicit DBusMenuAdaptor(DBusMenu* menu);

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    // Qt D-Bus sends the return value first and non-const references after it, so the reply is the
    // uint, then the layout.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
        DBusMenuLayoutItem& layout);
    DBusMenuItemPropertiesList GetGroupProperties(
        const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const DBusMenuEventList& events);
    bool AboutToShow(int id);
    // The reply holds two arrays in this order: the returned list, then idErrors.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    // Emitting a signal here is enough to send it on the bus, provided its list types are
    // registered with Qt D-Bus.
    void ItemsPropertiesUpdated(
        const DBusMenuItemPropertiesList& updatedProps, const DBusMenuItemKeysList& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // Not deleted here, as the class declares no destructor.
    DBusMenu* m_menu;
};
