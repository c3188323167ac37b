#pragma once

#include "Models/MeetingInfo.h"

#include <QString>
#include <QUrl>

#include <optional>

class EKEvent;

// Finds the video-meeting link of an event among twenty known services. Stateless.
class MeetingURLDetector
{
public:
    // Searches the location, the link field and the notes, in that order.
    std::optional<MeetingInfo> detectMeetingURL(const EKEvent& event) const;
    std::optional<MeetingInfo> findMeeting(const QString& text) const;
    std::optional<QUrl> buildDeepLink(const std::optional<QString>& scheme, const QUrl& webURL) const;
};
