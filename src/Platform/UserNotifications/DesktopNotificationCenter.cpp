#include "Platform/UserNotifications/DesktopNotificationCenter.h"

#include "BuildInfo.h"
#include "Extensions/Calendar.h"
#include "Extensions/Localized.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Log/Logging.h"
#include "Platform/UserNotifications/UNUserNotificationCenterDelegate.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

// How long the timer may sleep at most. Timers run on the monotonic clock, which stands still
// while the machine sleeps and ignores changes of the wall clock; waking up this often keeps a
// reminder from coming later than that after either.
constexpr qint64 kLongestWaitMs = 10'000;

// Servers, by the name they give, that show a click with a label as a button of its own
// (xfce4-notifyd leaves out only actions without a label).
const QStringList kClickAsButtonServers { QStringLiteral("Xfce Notify Daemon") };

// The server closed the notification because the user dismissed it.
constexpr uint kClosedByUser = 2;

QDBusMessage serverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

bool isNoServer(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    return name == u"org.freedesktop.DBus.Error.ServiceUnknown"
        || name == u"org.freedesktop.DBus.Error.NameHasNoOwner";
}

// The side of the icon sent as pixels.
constexpr int kImageSide = 64;

// Whether servers can find the application's icon by its name: it is installed in a hicolor
// theme folder that has the theme's index. dunst reads only such folders; an install under
// /usr/local usually has none.
bool iconIsInstalled(const QString& appId)
{
    const QStringList themes = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
        QStringLiteral("icons/hicolor"), QStandardPaths::LocateDirectory);
    for (const QString& theme : themes) {
        if (QFile::exists(theme + QStringLiteral("/index.theme"))
            && QFile::exists(
                theme + QStringLiteral("/scalable/apps/") + appId + QStringLiteral(".svg")))
            return true;
    }
    return false;
}

// The application's icon as the "image-data" hint, "(iiibiiay)": for a program whose icon no
// server can find by name (run from its build folder, or installed where dunst does not look).
QVariant iconImageData()
{
    static const QImage image = [] {
        QImageReader reader(QStringLiteral(":/icons/mirelo.svg"));
        reader.setScaledSize(QSize(kImageSide, kImageSide));
        return reader.read().convertToFormat(QImage::Format_RGBA8888);
    }();
    if (image.isNull())
        return {};
    QDBusArgument argument;
    argument.beginStructure();
    argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    argument.endStructure();
    return QVariant::fromValue(argument);
}

QDateTime startOfMinute(const QDateTime& instant)
{
    const qint64 ms = instant.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(
        ms - (((ms % 60000) + 60000) % 60000), instant.timeZone());
}

} // namespace

DesktopNotificationCenter::DesktopNotificationCenter(QObject* parent)
    : DesktopNotificationCenter(QDBusConnection::sessionBus(), parent)
{
}

DesktopNotificationCenter::DesktopNotificationCenter(const QDBusConnection& bus, QObject* parent)
    : UNUserNotificationCenter(parent)
    , m_bus(bus)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DesktopNotificationCenter::deliverDueRequests);
}

DesktopNotificationCenter::~DesktopNotificationCenter() = default;

void DesktopNotificationCenter::post(std::function<void()> handler)
{
    if (handler)
        QMetaObject::invokeMethod(this, std::move(handler), Qt::QueuedConnection);
}

void DesktopNotificationCenter::setNotificationCategories(
    const QList<UNNotificationCategory>& categories)
{
    m_categories.clear();
    for (const UNNotificationCategory& category : categories) {
        m_categories.removeIf([&category](const UNNotificationCategory& kept) {
            return kept.identifier == category.identifier;
        });
        m_categories << category;
    }
}

void DesktopNotificationCenter::requestAuthorizationWithOptions(
    UNAuthorizationOptions, AuthorizationHandler completionHandler)
{
    // The desktop has no per-application permission: a server that answers shows what we send.
    authorize(std::move(completionHandler));
}

QCoro::Task<> DesktopNotificationCenter::authorize(AuthorizationHandler completionHandler)
{
    const auto answer = [completionHandler](bool granted, std::optional<LocalizedError> error) {
        if (completionHandler)
            completionHandler(granted, std::move(error));
    };
    if (!m_bus.isConnected()) {
        const LocalizedError error(Localized::text("notification.error.noSessionBus"));
        post([answer, error] { answer(false, error); });
        co_return;
    }
    try {
        QPointer<DesktopNotificationCenter> self(this);
        QDBusPendingCall call = m_bus.asyncCall(serverCall(QStringLiteral("GetCapabilities")));
        const QDBusMessage reply = co_await call;
        if (!self)
            co_return;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            if (isNoServer(reply))
                answer(false, std::nullopt);
            else
                answer(false, LocalizedError(reply.errorMessage()));
            co_return;
        }
        answer(true, std::nullopt);
    } catch (const std::exception& error) {
        qCWarning(lcNotifications, "Asking the notification server failed: %s", error.what());
    }
}

void DesktopNotificationCenter::getPendingNotificationRequests(
    PendingRequestsHandler completionHandler)
{
    // The list is taken when the handler runs, so that it sees every change made before then.
    post([this, completionHandler] {
        QList<UNNotificationRequest> requests;
        for (const Pending& pending : std::as_const(m_pending))
            requests << pending.request;
        if (completionHandler)
            completionHandler(requests);
    });
}

void DesktopNotificationCenter::removePendingNotificationRequestsWithIdentifiers(
    const QStringList& identifiers)
{
    m_pending.removeIf([&identifiers](const Pending& pending) {
        return identifiers.contains(pending.request.identifier);
    });
    armTimer();
}

void DesktopNotificationCenter::addNotificationRequest(
    const UNNotificationRequest& request, AddHandler completionHandler)
{
    Pending pending { request, startOfMinute(Clock::now()) };
    const auto existing = std::find_if(m_pending.begin(), m_pending.end(),
        [&request](const Pending& p) { return p.request.identifier == request.identifier; });
    if (existing != m_pending.end())
        *existing = std::move(pending);
    else
        m_pending << std::move(pending);
    armTimer();
    if (completionHandler)
        post([completionHandler] { completionHandler(std::nullopt); });
}

std::optional<QDateTime> DesktopNotificationCenter::fireDate(const Pending& pending) const
{
    if (!pending.request.trigger)
        return pending.notBefore;
    return pending.request.trigger->nextTriggerDate(pending.notBefore, Calendar::current());
}

void DesktopNotificationCenter::armTimer()
{
    std::optional<QDateTime> earliest;
    for (const Pending& pending : std::as_const(m_pending)) {
        const auto date = fireDate(pending);
        if (date && (!earliest || *date < *earliest))
            earliest = date;
    }
    if (!earliest) {
        m_timer.stop();
        return;
    }
    const qint64 wait = std::clamp(Clock::now().msecsTo(*earliest), qint64(0), kLongestWaitMs);
    m_timer.start(int(wait));
}

void DesktopNotificationCenter::deliverDueRequests()
{
    const QDateTime now = Clock::now();
    QList<std::pair<QDateTime, UNNotificationRequest>> due;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const auto date = fireDate(*it);
        if (!date || *date > now) {
            ++it;
            continue;
        }
        due.append({ *date, it->request });
        // Minutes missed while the machine slept give one delivery, not one each.
        if (it->request.trigger && it->request.trigger->repeats()) {
            it->notBefore = startOfMinute(now).addSecs(60);
            ++it;
        } else {
            it = m_pending.erase(it);
        }
    }
    std::stable_sort(
        due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    armTimer();
    for (const auto& [date, request] : std::as_const(due))
        present(UNNotification { now, request });
}

void DesktopNotificationCenter::present(const UNNotification& notification)
{
    UNUserNotificationCenterDelegate* target = delegate();
    if (!target) {
        show(notification,
            UNNotificationPresentationOption::Banner | UNNotificationPresentationOption::Sound);
        return;
    }
    auto answered = std::make_shared<bool>(false);
    QPointer<DesktopNotificationCenter> self(this);
    target->userNotificationCenter(this, notification,
        [self, notification, answered](UNNotificationPresentationOptions options) {
            if (*answered || !self)
                return;
            *answered = true;
            self->show(notification, options);
        });
}

QCoro::Task<> DesktopNotificationCenter::show(
    UNNotification notification, UNNotificationPresentationOptions options)
{
    if (!options.testFlag(UNNotificationPresentationOption::Banner))
        co_return;
    try {
        QPointer<DesktopNotificationCenter> self(this);
        // The server's signals are broadcast and may come at once: listen before asking.
        subscribe();

        QDBusPendingCall capabilitiesCall
            = m_bus.asyncCall(serverCall(QStringLiteral("GetCapabilities")));
        const QDBusMessage capabilitiesReply = co_await capabilitiesCall;
        if (!self)
            co_return;
        if (capabilitiesReply.type() != QDBusMessage::ReplyMessage) {
            qCWarning(lcNotifications, "No notification server to show \"%s\": %s",
                qUtf8Printable(notification.request.identifier),
                qUtf8Printable(capabilitiesReply.errorMessage()));
            co_return;
        }
        const QStringList capabilities = capabilitiesReply.arguments().value(0).toStringList();
        const QString server = capabilitiesReply.service();
        const UNNotificationContent& content = notification.request.content;

        // The body is markup only for servers that say so; the texts come from invitations,
        // so they are escaped there and nothing in them can add links, images or actions.
        const QString body
            = capabilities.contains(u"body-markup") ? content.body.toHtmlEscaped() : content.body;

        QStringList actions;
        if (capabilities.contains(u"actions")) {
            QStringList buttons;
            for (const UNNotificationCategory& category : std::as_const(m_categories)) {
                if (category.identifier != content.categoryIdentifier)
                    continue;
                for (const UNNotificationAction& action : category.actions) {
                    if (action.identifier != kDefaultAction)
                        buttons << action.identifier << action.title;
                }
            }
            // The click has no button, but servers that list the actions (dunst's menu) show
            // its label too: the first button's, which is what a click does. A server that
            // makes a button of a labelled click would show that button twice.
            QString clickLabel = buttons.isEmpty() ? content.title : buttons.at(1);
            QDBusPendingCall informationCall
                = m_bus.asyncCall(serverCall(QStringLiteral("GetServerInformation")));
            const QDBusMessage information = co_await informationCall;
            if (!self)
                co_return;
            if (information.type() == QDBusMessage::ReplyMessage
                && kClickAsButtonServers.contains(information.arguments().value(0).toString()))
                clickLabel.clear();
            actions << kDefaultAction << clickLabel << buttons;
        }

        const QString appId = QString::fromLatin1(BuildInfo::appId);
        QVariantMap hints { { QStringLiteral("desktop-entry"), appId },
            { QStringLiteral("urgency"), QVariant::fromValue(uchar(1)) } };
        // Servers find an installed icon by its name; a program run from its build folder, or
        // installed where not every server looks, sends its pixels.
        QString appIcon;
        if (iconIsInstalled(appId)) {
            appIcon = appId;
        } else if (const QVariant image = iconImageData(); image.isValid()) {
            hints.insert(QStringLiteral("image-data"), image);
        }
        if (options.testFlag(UNNotificationPresentationOption::Sound) && content.sound)
            hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));

        // A request delivered again replaces its notification if that is still up.
        uint replacesId = 0;
        for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
            if (it->server == server
                && it->notification.request.identifier == notification.request.identifier) {
                replacesId = it.key();
                break;
            }
        }

        QDBusMessage notify = serverCall(QStringLiteral("Notify"));
        notify << QString::fromLatin1(BuildInfo::appName) << replacesId << appIcon << content.title
               << body << actions << hints << int(-1);
        QDBusPendingCall notifyCall = m_bus.asyncCall(notify);
        const QDBusMessage reply = co_await notifyCall;
        if (!self)
            co_return;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCWarning(lcNotifications, "The notification server refused \"%s\": %s",
                qUtf8Printable(notification.request.identifier),
                qUtf8Printable(reply.errorMessage()));
            co_return;
        }
        const uint id = reply.arguments().constFirst().toUInt();
        if (replacesId != 0)
            m_shown.remove(replacesId);
        m_shown.insert(id, Shown { notification, reply.service() });
    } catch (const std::exception& error) {
        qCWarning(lcNotifications, "Showing a notification failed: %s", error.what());
    }
}

void DesktopNotificationCenter::subscribe()
{
    if (m_subscribed)
        return;
    // Any sender: each signal is checked against the server that gave the id.
    const bool actions = m_bus.connect(QString(), kPath, kInterface,
        QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    const bool closed
        = m_bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
            SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    m_subscribed = actions && closed;
}

void DesktopNotificationCenter::onActionInvoked(
    uint id, const QString& actionKey, const QDBusMessage& message)
{
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.cend() || shown->server != message.service())
        return;
    if (actionKey == kDefaultAction) {
        respond(id, UNNotificationDefaultActionIdentifier);
        close(id, message.service());
        return;
    }
    const QString& categoryIdentifier = shown->notification.request.content.categoryIdentifier;
    for (const UNNotificationCategory& category : std::as_const(m_categories)) {
        if (category.identifier != categoryIdentifier)
            continue;
        for (const UNNotificationAction& action : category.actions) {
            if (action.identifier == actionKey) {
                respond(id, action.identifier);
                close(id, message.service());
                return;
            }
        }
    }
}

void DesktopNotificationCenter::onNotificationClosed(
    uint id, uint reason, const QDBusMessage& message)
{
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.cend() || shown->server != message.service())
        return;
    if (reason == kClosedByUser)
        respond(id, UNNotificationDismissActionIdentifier);
    else
        m_shown.remove(id);
}

void DesktopNotificationCenter::close(uint id, const QString& server)
{
    // Some servers (dunst) keep a notification up after its action ran. Asked of the server
    // that gave the id, which its answer or its signal names; the answer is not awaited.
    QDBusMessage call = QDBusMessage::createMethodCall(
        server, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    m_bus.asyncCall(call);
}

void DesktopNotificationCenter::respond(uint id, const QString& actionIdentifier)
{
    // One response per notification: servers close a notification after an action, and that
    // close must not read as a dismissal.
    const UNNotification notification = m_shown.take(id).notification;
    if (UNUserNotificationCenterDelegate* target = delegate())
        target->userNotificationCenter(
            this, UNNotificationResponse { notification, actionIdentifier }, [] {});
}
