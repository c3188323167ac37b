/*
 * Builds the rows' context menus and colours their destructive entries. create() gives each menu
 * its own proxy style; addDestructiveEntry() marks an action with a property, and the style looks
 * for that mark whenever it draws an entry. A menu made without create() would show the red symbol
 * but ordinary text.
 */
#include "Views/Agenda/RowMenu.h"

#include "Extensions/Localized.h"
#include "Views/Components/Look.h"

#include <QMenu>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

// Draws the menu's destructive entries in the destructive colour, unless highlighted.
class DestructiveEntryStyle : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        const auto* menu = qobject_cast<const QMenu*>(widget);
        if (element == CE_MenuItem && item && menu && !(item->state & State_Selected)
            && isDestructive(*menu, *item)) {
            // The option is const and belongs to the caller, so a copy is recoloured. Styles
            // differ in the palette role they take for menu text, hence all three.
            QStyleOptionMenuItem marked(*item);
            const QColor red = Look::color(ColorRole::Destructive, item->palette);
            for (const QPalette::ColorRole role :
                { QPalette::Text, QPalette::WindowText, QPalette::ButtonText })
                marked.palette.setColor(role, red);
            QProxyStyle::drawControl(element, &marked, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // The style option does not name its action, so the entry is recognised by its rectangle: the
    // marked action whose geometry equals the one being drawn. The cast is needed only because
    // actionGeometry() takes a non-const pointer.
    static bool isDestructive(const QMenu& menu, const QStyleOptionMenuItem& item)
    {
        for (const QAction* action : menu.actions()) {
            if (action->property("isDestructive").toBool()
                && menu.actionGeometry(const_cast<QAction*>(action)) == item.rect)
                return true;
        }
        return false;
    }
};

} // namespace

namespace RowMenu {

QMenu* create(QWidget* parent, const QString& objectName)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(objectName);
    auto* style = new DestructiveEntryStyle;
    // QMenu::setStyle() does not take ownership; as the menu's child the style is deleted with it.
    style->setParent(menu);
    menu->setStyle(style);
    return menu;
}

QAction* addEntry(QMenu* menu, const QString& text, const QString& symbol, const char* name)
{
    QAction* action
        = menu->addAction(Look::symbol(symbol, ColorRole::Primary, menu->palette()), text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction* addDestructiveEntry(QMenu* menu, const char* key, const char* name)
{
    QAction* action = menu->addAction(
        Look::symbol(QStringLiteral("trash"), ColorRole::Destructive, menu->palette()),
        Localized::text(key));
    action->setObjectName(QString::fromLatin1(name));
    // DestructiveEntryStyle reads this property by the same name; change both together.
    action->setProperty("isDestructive", true);
    return action;
}

} // namespace RowMenu
