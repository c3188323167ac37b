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

// The desktop's handler of text/calendar (MimeApplications). The entry's own command is started
// with no arguments of ours: nothing from calendar data reaches it.
class DesktopTodoApplication : public TodoApplication
{
public:
    static inline const QString mimeType = QStringLiteral("text/calendar");

    bool open() override;

    // The path of the chosen desktop entry, or an empty text when there is none that can run.
    static QString handlerEntryPath();
    // MimeApplications::command.
    static QStringList command(const QString& entryPath);
};
