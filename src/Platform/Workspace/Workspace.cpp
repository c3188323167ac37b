/*
 * Links leave through one replaceable object: shared() hands back the installed override, or else
 * a desktop instance built on first use. openMeeting() is written on top of openURL() and
 * hasHandler(), so a replacement decides every step of the choice between the two links.
 */
#include "Platform/Workspace/Workspace.h"

#include "Platform/Log/LogText.h"
#include "Platform/Log/Logging.h"
#include "Platform/MimeApplications/MimeApplications.h"

#include <QDesktopServices>

namespace {

// Not cleared when its object dies, so an installed workspace must be uninstalled before it is
// destroyed.
Workspace* s_override = nullptr;

// What a log line may say of a meeting link: its scheme and host. Its path and query carry
// the meeting's number and often its pass code.
QByteArray loggedLink(const QUrl& url)
{
    return LogText::printable(url.scheme() + QStringLiteral("://") + url.host());
}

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

bool Workspace::openMeeting(const std::optional<QUrl>& applicationLink, const QUrl& webLink)
{
    // An application link equal to the web link is skipped, so one address is not tried twice.
    if (applicationLink && *applicationLink != webLink) {
        if (!hasHandler(applicationLink->scheme())) {
            qCDebug(lcWorkspace, "No application for %s links, opening the web link",
                LogText::printable(applicationLink->scheme()).constData());
        } else if (openURL(*applicationLink)) {
            return true;
        } else {
            qCWarning(lcWorkspace, "Could not open the meeting link %s, opening the web link",
                loggedLink(*applicationLink).constData());
        }
    }
    if (openURL(webLink))
        return true;
    qCWarning(lcWorkspace, "Could not open the meeting link %s", loggedLink(webLink).constData());
    return false;
}

bool DesktopWorkspace::openURL(const QUrl& url)
{
    // A relative link such as "room/42" parses as valid but has no scheme, so it is refused here.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::hasHandler(const QString& scheme)
{
    if (scheme.isEmpty())
        return false;
    // Lower-casing makes "TEL" look up x-scheme-handler/tel; an empty path means no application.
    return !MimeApplications::handlerEntryPath(
        QStringLiteral("x-scheme-handler/") + scheme.toLower(),
        MimeApplications::Defaults::Associated)
                .isEmpty();
}
