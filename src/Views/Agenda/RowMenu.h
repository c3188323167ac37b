#pragma once

#include <QString>

class QAction;
class QMenu;
class QWidget;

// The pieces of the rows' context menus: entries with their symbol, and the destructive entry,
// drawn with its text and symbol in the destructive colour. An entry's object name says what it
// does ("deleteEvent"); a destructive entry also carries the property "isDestructive".
namespace RowMenu {

// A new menu that can show destructive entries.
QMenu* create(QWidget* parent, const QString& objectName);
QAction* addEntry(QMenu* menu, const QString& text, const QString& symbol, const char* name);
QAction* addDestructiveEntry(QMenu* menu, const char* key, const char* name);

} // namespace RowMenu
