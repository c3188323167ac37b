#pragma once

#include <QString>
#include <QStringList>

// The desktop's to-do application, started at its start without naming an item. The
// application opens it through the shared one; tests install a recording one.
class TodoApplication
{
public:
    virtual ~TodoApplication() = default;

    // False when the desktop has no to-do application or it could not be started.
    virtual bool open() = 0;

    static TodoApplication& shared();
    // Replaces the shared one (nullptr restores the desktop's); the caller keeps ownership.
    static void setShared(TodoApplication* application);
};

// The default handler of text/calendar that the XDG mime-application lists name: the
// mimeapps.list files (desktop-specific ones first) in XDG_CONFIG_HOME, XDG_CONFIG_DIRS and the
// applications folders of XDG_DATA_HOME and XDG_DATA_DIRS, then the desktop entries that list
// the type in their MimeType. The entry's own command is started with no arguments of ours:
// nothing from calendar data reaches it.
class DesktopTodoApplication : public TodoApplication
{
public:
    static inline const QString mimeType = QStringLiteral("text/calendar");

    bool open() override;

    // The path of the chosen desktop entry, or an empty text when there is none that can run.
    static QString handlerEntryPath();
    // The program and arguments of an entry's Exec line, its field codes removed; empty when
    // the entry cannot run (hidden, not an application, no Exec, a TryExec or program that
    // cannot be found).
    static QStringList command(const QString& entryPath);
};
