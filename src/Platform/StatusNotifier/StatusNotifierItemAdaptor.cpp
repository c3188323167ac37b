/*
 * Passes calls and changes between the bus and the item, keeping no state but the item pointer.
 * Property reads go straight to the item's getters, so a panel gets the value current at the time
 * it asks. Method calls from a panel become signals of the item, and the item's change signals are
 * tied to the bus signals once, in the constructor.
 */
#include "Platform/StatusNotifier/StatusNotifierItemAdaptor_p.h"

#include "Platform/StatusNotifier/StatusNotifierItem.h"

// The item is the QObject parent because Qt D-Bus looks for adaptors among the children of the
// exported object; the item thereby also owns the adaptor.
StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item)
    , m_item(item)
{
    // Only the adaptor's own signals are exported; relay the item's changes to them.
    connect(item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
    connect(
        item, &StatusNotifierItem::toolTipChanged, this, &StatusNotifierItemAdaptor::NewToolTip);
    connect(item, &StatusNotifierItem::labelChanged, this,
        &StatusNotifierItemAdaptor::XAyatanaNewLabel);
}

QString StatusNotifierItemAdaptor::category() const
{
    return m_item->category();
}

QString StatusNotifierItemAdaptor::id() const
{
    return m_item->id();
}

QString StatusNotifierItemAdaptor::title() const
{
    return m_item->title();
}

QString StatusNotifierItemAdaptor::status() const
{
    return m_item->status();
}

QDBusObjectPath StatusNotifierItemAdaptor::menu() const
{
    return QDBusObjectPath(m_item->menuPath());
}

QString StatusNotifierItemAdaptor::iconName() const
{
    return m_item->iconName();
}

StatusNotifierImageList StatusNotifierItemAdaptor::iconPixmap() const
{
    return m_item->iconPixmap();
}

QString StatusNotifierItemAdaptor::iconThemePath() const
{
    return m_item->iconThemePath();
}

StatusNotifierToolTip StatusNotifierItemAdaptor::toolTip() const
{
    return m_item->toolTip();
}

QString StatusNotifierItemAdaptor::xAyatanaLabel() const
{
    return m_item->label();
}

QString StatusNotifierItemAdaptor::xAyatanaLabelGuide() const
{
    return m_item->labelGuide();
}

void StatusNotifierItemAdaptor::Activate(int x, int y)
{
    Q_EMIT m_item->activated(QPoint(x, y));
}

void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y)
{
    Q_EMIT m_item->secondaryActivated(QPoint(x, y));
}

void StatusNotifierItemAdaptor::ContextMenu(int x, int y)
{
    Q_EMIT m_item->contextMenuRequested(QPoint(x, y));
}

void StatusNotifierItemAdaptor::Scroll(int delta, const QString& orientation)
{
    // "horizontal" matches in any letter case; any other text, an empty one included, counts as
    // vertical.
    Q_EMIT m_item->scrolled(delta,
        orientation.compare(u"horizontal", Qt::CaseInsensitive) == 0 ? Qt::Horizontal
                                                                     : Qt::Vertical);
}

void StatusNotifierItemAdaptor::XAyatanaSecondaryActivate(uint)
{
    // The timestamp is dropped. The null point equals (0, 0), so receivers should not read it as a
    // real click position.
    Q_EMIT m_item->secondaryActivated(QPoint());
}
