#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// A detected video-meeting link.
struct MeetingInfo
{
    QString service;                  // display name of the meeting service
    QUrl url;                         // the web link as the link finder returned it
    std::optional<QUrl> deepLinkURL;  // opens the meeting in the service's own application
    QString systemImage;              // symbol name standing for the service
};
