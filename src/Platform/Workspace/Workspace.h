#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Opens links with their default handler. The application opens every link through the
// shared workspace; tests install a recording one.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // True when a handler took the link.
    virtual bool openURL(const QUrl& url) = 0;
    // True when the desktop has an application for links of the scheme.
    virtual bool hasHandler(const QString& scheme) = 0;

    // Opens a meeting: its application link where the desktop has an application for that
    // link's scheme, else (or when that fails) its web link. A link that no handler took is
    // logged. True when one was opened.
    bool openMeeting(const std::optional<QUrl>& applicationLink, const QUrl& webLink);

    static Workspace& shared();
    // Replaces the shared workspace (nullptr restores the desktop's); the caller keeps ownership.
    static void setShared(Workspace* workspace);
};

// The desktop's workspace: QDesktopServices, and the handlers that the XDG mime-application
// lists name for "x-scheme-handler/<scheme>" (MimeApplications), which is what xdg-open and
// the desktops' own lookups read.
class DesktopWorkspace : public Workspace
{
public:
    bool openURL(const QUrl& url) override;
    bool hasHandler(const QString& scheme) override;
};
