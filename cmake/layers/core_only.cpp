// Links every object of mirelo_core and nothing of the interface: a core source that used Qt
// Widgets or a view would leave this program with undefined symbols. Run, it builds the
// application state over an empty folder without a widget application.
#include "App/AppState.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    AppState state(defaults, folder.filePath(QStringLiteral("calendars")), nullptr);
    return state.hasCalendarAccess() ? 1 : 0;
}
