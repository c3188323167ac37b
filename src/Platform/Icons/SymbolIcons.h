#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

// The application's symbol names ("calendar", "video.fill", ...) as icons of the desktop's
// freedesktop icon theme, with a drawn stand-in where the theme has none.
namespace SymbolIcons {

// The theme names that stand for the symbol, best first; empty for a symbol the table lacks.
QStringList themeNames(const QString& symbol);

// The first of themeNames() that the current theme has, or an empty text when it has none.
QString installedThemeName(const QString& symbol);

// The name a panel should look up: installedThemeName(), else the table's first choice (the
// panel's theme may have it), else empty.
QString themeName(const QString& symbol);

// The theme's icon when it has one, else the drawn one.
QIcon icon(const QString& symbol, const QColor& color = QColor());

// The same in colour where the theme has a coloured form (for trays that draw our pixels as
// they are, on panels of any colour).
QIcon colorIcon(const QString& symbol, const QColor& color = QColor());

// The drawn stand-in, in color (a neutral grey when invalid); an unknown symbol draws a dot.
QIcon drawnIcon(const QString& symbol, const QColor& color = QColor());

// The symbols of the meeting services, the ones a next event can bring to the top bar.
QStringList meetingSymbols();

// The colour the meeting symbols are drawn in.
QColor meetingColor();

} // namespace SymbolIcons
