#include "Services/MeetingURLDetector.h"

#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/DataDetection/LinkDetector.h"

#include <QUrlQuery>

#include <array>
#include <initializer_list>

namespace {

struct MeetingService
{
    const char16_t* name;
    std::initializer_list<const char16_t*> patterns;
    const char16_t* scheme; // null: no application of its own
    const char16_t* systemImage;
};

// Host and path part, lower case, without a scheme ("bbb.": the start of a host label); tried
// in this order.
const std::array<MeetingService, 20> kServices = { {
    { u"Zoom",
        { u"zoom.us/j/", u"zoom.us/s/", u"zoom.us/w/", u"zoom.us/my/", u"zoomgov.com/j/",
            u"zoomgov.com/s/", u"zoomgov.com/w/" },
        u"zoommtg", u"video.fill" },
    { u"Google Meet", { u"meet.google.com/", u"hangouts.google.com/" }, nullptr, u"video.fill" },
    { u"Microsoft Teams",
        { u"teams.microsoft.com/l/meetup-join/", u"teams.microsoft.com/meet/",
            u"teams.microsoft.com/v2/", u"teams.microsoft.com/dl/launcher/", u"teams.live.com/" },
        u"msteams", u"person.3.fill" },
    { u"WebEx", { u"webex.com/meet/", u"webex.com/join/" }, u"webex", u"video.fill" },
    { u"FaceTime", { u"facetime.apple.com/join" }, u"facetime", u"video.fill" },
    { u"Slack Huddle", { u"app.slack.com/huddle/", u"slack.com/huddle/" }, u"slack",
        u"bubble.left.and.bubble.right.fill" },
    { u"Skype", { u"join.skype.com/", u"skype.com/invite/" }, u"skype", u"phone.fill" },
    { u"GoTo Meeting", { u"gotomeeting.com/join" }, nullptr, u"video.fill" },
    { u"RingCentral", { u"ringcentral.com/j" }, nullptr, u"phone.fill" },
    { u"BlueJeans", { u"bluejeans.com/" }, nullptr, u"video.fill" },
    { u"Jitsi", { u"meet.jit.si/" }, nullptr, u"video.fill" },
    { u"Whereby", { u"whereby.com/" }, nullptr, u"video.fill" },
    { u"Around", { u"around.co/" }, nullptr, u"video.fill" },
    { u"Dialpad", { u"dialpad.com/", u"uberconference.com/" }, nullptr, u"phone.fill" },
    { u"8x8", { u"8x8.vc/" }, nullptr, u"video.fill" },
    { u"Amazon Chime", { u"chime.aws/" }, nullptr, u"video.fill" },
    { u"BigBlueButton", { u"bigbluebutton.org/gl", u"bbb." }, nullptr, u"video.fill" },
    { u"Workplace", { u"workplace.com/meet" }, nullptr, u"video.fill" },
    { u"Discord", { u"discord.gg/", u"discord.com/channels/" }, u"discord",
        u"headphones.circle.fill" },
    { u"Loom", { u"loom.com/" }, nullptr, u"play.rectangle.fill" },
} };

QString str(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// A pattern names a host and the start of a path: the link's host must be that host or lie
// below it at a dot, and its path must begin with the path part. A pattern without a path
// ("bbb.") names the start of a host label. Links come from other people's invitations, so a
// service's name standing elsewhere in a link (in another host, the path, the query) is no
// sign of that service.
enum class PatternMatch { None, ServiceHost, HostLabel };

PatternMatch matchPattern(QStringView pattern, QStringView host, QStringView path)
{
    const qsizetype slash = pattern.indexOf(u'/');
    if (slash < 0) {
        for (qsizetype i = host.indexOf(pattern); i >= 0; i = host.indexOf(pattern, i + 1)) {
            if (i == 0 || host.at(i - 1) == u'.')
                return PatternMatch::HostLabel;
        }
        return PatternMatch::None;
    }
    const QStringView patternHost = pattern.first(slash);
    const QStringView patternPath = pattern.sliced(slash);
    const bool sameHost = host == patternHost
        || (host.size() > patternHost.size() && host.endsWith(patternHost)
            && host.at(host.size() - patternHost.size() - 1) == u'.');
    if (!sameHost || !path.startsWith(patternPath))
        return PatternMatch::None;
    return PatternMatch::ServiceHost;
}

} // namespace

std::optional<MeetingInfo> MeetingURLDetector::detectMeetingURL(const EKEvent& event) const
{
    QList<QString> texts;
    if (const auto location = event.location())
        texts.append(*location);
    if (const auto url = event.URL())
        texts.append(url->toString(QUrl::FullyEncoded));
    if (event.hasNotes())
        texts.append(event.notes().value_or(QString()));
    for (const QString& text : texts) {
        if (auto meeting = findMeeting(text))
            return meeting;
    }
    return std::nullopt;
}

std::optional<MeetingInfo> MeetingURLDetector::findMeeting(const QString& text) const
{
    for (const LinkMatch& match : LinkDetector::shared().matches(text)) {
        if (!match.url.isValid())
            continue;
        // Meetings are web pages: Join never hands a link of another scheme to whatever
        // program claims that scheme.
        const QString linkScheme = match.url.scheme().toLower();
        if (linkScheme != u"https" && linkScheme != u"http")
            continue;
        const QString host = match.url.host(QUrl::FullyEncoded).toLower();
        const QString path = match.url.path(QUrl::FullyEncoded).toLower();
        for (const MeetingService& service : kServices) {
            for (const char16_t* pattern : service.patterns) {
                const PatternMatch how = matchPattern(QStringView(pattern), host, path);
                if (how == PatternMatch::None)
                    continue;
                // An application link only ever opens the service's own host.
                const std::optional<QString> scheme
                    = service.scheme && how == PatternMatch::ServiceHost
                    ? std::optional<QString>(str(service.scheme))
                    : std::nullopt;
                return MeetingInfo { str(service.name), match.url, buildDeepLink(scheme, match.url),
                    str(service.systemImage) };
            }
        }
    }
    return std::nullopt;
}

std::optional<QUrl> MeetingURLDetector::buildDeepLink(
    const std::optional<QString>& scheme, const QUrl& webURL) const
{
    if (!scheme)
        return std::nullopt;
    if (!webURL.isValid())
        return std::nullopt;
    QUrl components = webURL;
    if (*scheme == u"zoommtg") {
        components.setScheme(*scheme);
        // The path's components, the leading "/" being the first.
        const QStringList parts = webURL.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
        const qsizetype j = parts.indexOf(QStringLiteral("j"));
        if (j >= 0 && j + 1 < parts.size()) {
            QUrlQuery query(webURL.query(QUrl::FullyEncoded));
            query.addQueryItem(QStringLiteral("confno"), parts.at(j + 1));
            components.setPath(QStringLiteral("/join"));
            components.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
        }
        if (!components.isValid())
            return std::nullopt;
        return components;
    }
    static const QStringList replaceOnly
        = { QStringLiteral("msteams"), QStringLiteral("facetime"), QStringLiteral("slack"),
              QStringLiteral("skype"), QStringLiteral("webex"), QStringLiteral("discord") };
    if (!replaceOnly.contains(*scheme))
        return std::nullopt;
    components.setScheme(*scheme);
    if (!components.isValid())
        return std::nullopt;
    return components;
}
