#pragma once

#include <QUrl>

// Opens links with their default handler. The application opens every link through the
// shared workspace; tests install a recording one.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // True when a handler took the link.
    virtual bool openURL(const QUrl& url) = 0;

    static Workspace& shared();
    // Replaces the shared workspace (nullptr restores the desktop's); the caller keeps ownership.
    static void setShared(Workspace* workspace);
};

// The desktop's workspace: QDesktopServices.
class DesktopWorkspace : public Workspace
{
public:
    bool openURL(const QUrl& url) override;
};
