#include "Platform/Workspace/Workspace.h"

#include <QDesktopServices>

namespace {
Workspace* s_override = nullptr;
} // namespace

Workspace& Workspace::shared()
{
    static DesktopWorkspace desktop;
    return s_override ? *s_override : desktop;
}

void Workspace::setShared(Workspace* workspace)
{
    s_override = workspace;
}

bool DesktopWorkspace::openURL(const QUrl& url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}
