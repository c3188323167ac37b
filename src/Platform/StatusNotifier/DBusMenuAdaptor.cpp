/*
 * Puts a DBusMenu on the bus: calls from panels are passed to the menu, whose data is read afresh
 * for each answer, and the menu's change signal is passed on as the interface's own. Clicks arrive
 * singly through Event() or in a batch through EventGroup(), and both end in DBusMenu::activate().
 */
#include "Platform/StatusNotifier/DBusMenuAdaptor_p.h"

#include <QGuiApplication>

DBusMenuAdaptor::DBusMenuAdaptor(DBusMenu* menu)
    : QDBusAbstractAdaptor(menu)
    , m_menu(menu)
{
    connect(menu, &DBusMenu::layoutUpdated, this, &DBusMenuAdaptor::LayoutUpdated);
}

QString DBusMenuAdaptor::textDirection() const
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                 : QStringLiteral("ltr");
}

// Qt sends the return value as the first output and the reference parameter as the second, so the
// revision precedes the layout in the reply.
uint DBusMenuAdaptor::GetLayout(
    int parentId, int recursionDepth, const QStringList& propertyNames, DBusMenuLayoutItem& layout)
{
    layout = m_menu->layout(parentId, recursionDepth, propertyNames);
    return m_menu->revision();
}

DBusMenuItemPropertiesList DBusMenuAdaptor::GetGroupProperties(
    const QList<int>& ids, const QStringList& propertyNames)
{
    DBusMenuItemPropertiesList result;
    for (const int id : ids) {
        // Unknown ids are left out of the answer without an error; the root's id 0 is accepted.
        if (m_menu->hasItem(id))
            result << DBusMenuItemProperties { id, m_menu->properties(id, propertyNames) };
    }
    return result;
}

QDBusVariant DBusMenuAdaptor::GetProperty(int id, const QString& name)
{
    return QDBusVariant(m_menu->properties(id, { name }).value(name));
}

void DBusMenuAdaptor::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    if (eventId == u"clicked")
        m_menu->activate(id);
}

// Returns the ids that the menu does not have. Other kinds of event for a known id are neither
// errors nor acted on.
QList<int> DBusMenuAdaptor::EventGroup(const DBusMenuEventList& events)
{
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        if (!m_menu->hasItem(event.id))
            idErrors << event.id;
        else if (event.eventId == u"clicked")
            m_menu->activate(event.id);
    }
    return idErrors;
}

bool DBusMenuAdaptor::AboutToShow(int)
{
    // False tells the panel that it need not fetch the layout again before showing it: changes are
    // announced by setEntries() when they happen.
    return false;
}

QList<int> DBusMenuAdaptor::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    // The returned list, for menus that need a new layout, stays empty for the same reason as in
    // AboutToShow(); only unknown ids are reported.
    for (const int id : ids) {
        if (!m_menu->hasItem(id))
            idErrors << id;
    }
    return {};
}
