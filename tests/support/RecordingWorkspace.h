#pragma once

#include "Platform/Workspace/Workspace.h"

#include <QList>
#include <QUrl>

// Records the links the application opens, and installs itself as the shared workspace while it
// lives.
class RecordingWorkspace : public Workspace
{
public:
    RecordingWorkspace() { Workspace::setShared(this); }
    ~RecordingWorkspace() override { Workspace::setShared(nullptr); }

    bool openURL(const QUrl& url) override
    {
        opened << url;
        return true;
    }

    QList<QUrl> opened;
};
