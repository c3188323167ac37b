/*
 * Finds the desktop's handler of text/calendar and starts it detached, so that it outlives this
 * process. shared() hands out the installed override, or else one desktop instance created on
 * first use.
 */
#include "Platform/TodoApplication/TodoApplication.h"

#include "Platform/MimeApplications/MimeApplications.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// Not owned: reset it before the installed object is destroyed, or shared() returns a dangling
// reference.
TodoApplication* s_override = nullptr;

} // namespace

TodoApplication& TodoApplication::shared()
{
    static DesktopTodoApplication desktop;
    return s_override ? *s_override : desktop;
}

void TodoApplication::setShared(TodoApplication* application)
{
    s_override = application;
}

QStringList DesktopTodoApplication::command(const QString& entryPath)
{
    return MimeApplications::command(entryPath);
}

QString DesktopTodoApplication::handlerEntryPath()
{
    return MimeApplications::handlerEntryPath(mimeType);
}

bool DesktopTodoApplication::open()
{
    const QString entry = handlerEntryPath();
    if (entry.isEmpty())
        return false;
    QStringList arguments = command(entry);
    if (arguments.isEmpty())
        return false;
    // The first element is the program, so the list must not be empty here.
    const QString program = arguments.takeFirst();
    const QString folder = MimeApplications::desktopEntry(entry).value(QStringLiteral("Path"));
    // A missing or vanished "Path" folder falls back to the home directory.
    return QProcess::startDetached(
        program, arguments, QFileInfo(folder).isDir() ? folder : QDir::homePath());
}
