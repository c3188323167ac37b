#pragma once

#include "Platform/Workspace/Workspace.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

// Records the links the application opens, and installs itself as the shared workspace while it
// lives. Its desktop has applications for the schemes in handledSchemes only (none at first,
// as on most desktops); opens false stands for a desktop where no link opens.
class RecordingWorkspace : public Workspace
{
public:
    RecordingWorkspace() { Workspace::setShared(this); }
    ~RecordingWorkspace() override { Workspace::setShared(nullptr); }

    bool openURL(const QUrl& url) override
    {
        opened << url;
        return opens;
    }

    bool hasHandler(const QString& scheme) override { return handledSchemes.contains(scheme); }

    QList<QUrl> opened;
    QSet<QString> handledSchemes;
    bool opens = true;
};
