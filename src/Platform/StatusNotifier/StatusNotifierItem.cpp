/*
 * Shows the application's item in the panel, either over D-Bus as a status-notifier item or, when
 * nobody shows those, as a QSystemTrayIcon. start() exports the item and its menu and registers
 * with the watcher; the reply leads through checkForHost() to setPresentation(), which switches
 * between the two forms. Each registration raises m_registration, and a reply that carries an
 * older number is dropped. The setters may run before or after start(): they store the value,
 * update the tray icon if there is one and signal the change.
 */
#include "Platform/StatusNotifier/StatusNotifierItem.h"

#include "Platform/Icons/SymbolIcons.h"
#include "Platform/Log/Logging.h"
#include "Platform/StatusNotifier/DBusMenuAdaptor_p.h"
#include "Platform/StatusNotifier/StatusNotifierItemAdaptor_p.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTextDocument>

namespace {

const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// Counts the items of this process, so that each gets a bus name of its own.
int s_itemCount = 0;

// The tray's tooltip guesses whether a text is markup, and titles come from other people's
// invitations: a text that looks like markup is escaped, so that it shows as written.
QString trayToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // HTML would otherwise fold line breaks and runs of spaces into one space.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}

} // namespace

StatusNotifierItem::StatusNotifierItem(QString id, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_title(QStringLiteral("Mirelo"))
    , m_bus(std::move(bus))
    , m_menu(new DBusMenu(this))
{
    // This also composes the first icon. The item is not started yet, so updateIcon() writes no
    // files and takes the name from the theme.
    setIconSymbol(QStringLiteral("calendar"));
}

StatusNotifierItem::~StatusNotifierItem()
{
    // The connection can outlive the item, so the paths and the name are given back here.
    if (m_started && m_bus.isConnected()) {
        m_bus.unregisterObject(objectPath());
        m_bus.unregisterObject(DBusMenu::objectPath());
        m_bus.unregisterService(m_serviceName);
    }
}

QString StatusNotifierItem::watcherService()
{
    return QStringLiteral("org.kde.StatusNotifierWatcher");
}

QString StatusNotifierItem::objectPath()
{
    return QStringLiteral("/StatusNotifierItem");
}

void StatusNotifierItem::start()
{
    if (m_started)
        return;
    m_started = true;

    // The types must be known before the adaptor is exported, or the properties of these types
    // are missing from the interface.
    StatusNotifierTypes::registerTypes();
    DBusMenu::registerTypes();
    // Both adaptors belong to the object they are attached to and are deleted with it. They must
    // be attached before the objects are registered with ExportAdaptors below.
    new StatusNotifierItemAdaptor(this);
    new DBusMenuAdaptor(m_menu);

    if (!m_bus.isConnected()) {
        qCWarning(lcStatusNotifier, "No session bus: showing the tray icon");
        setPresentation(Presentation::TrayIcon);
        return;
    }

    // Every icon the item can show goes into the folder before a panel first reads it.
    m_iconFolder.write(iconFileName(QString()), composedIcon(m_iconSymbol, QString()));
    for (const QString& badge : SymbolIcons::meetingSymbols())
        m_iconFolder.write(iconFileName(badge), composedIcon(m_iconSymbol, badge));
    // With m_started set and the files in place, the icon's name changes from the theme's name to
    // that of our own file.
    updateIcon();

    // For process 4242 the first item is "org.kde.StatusNotifierItem-4242-1".
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(++s_itemCount);
    if (!m_bus.registerObject(objectPath(), this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcStatusNotifier, "Cannot export the item: %s",
            qUtf8Printable(m_bus.lastError().message()));
        setPresentation(Presentation::TrayIcon);
        return;
    }
    // The panel reads the menu's path from the item and the menu from that path.
    if (!m_bus.registerObject(DBusMenu::objectPath(), m_menu, QDBusConnection::ExportAdaptors))
        qCWarning(lcStatusNotifier, "Cannot export the item's menu: %s",
            qUtf8Printable(m_bus.lastError().message()));
    // Taken after the objects are exported, so that whoever finds the name also finds something
    // behind it.
    if (!m_bus.registerService(m_serviceName))
        qCWarning(lcStatusNotifier, "Cannot own %s: %s", qUtf8Printable(m_serviceName),
            qUtf8Printable(m_bus.lastError().message()));

    // An owner change covers both directions: a watcher that leaves, with an empty new owner, and
    // one that arrives.
    m_watcher = new QDBusServiceWatcher(
        watcherService(), m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& newOwner) {
            if (newOwner.isEmpty()) {
                qCInfo(lcStatusNotifier, "The status-notifier watcher left: showing the tray icon");
                // Makes replies still on their way from the departed watcher outdated, so that
                // they cannot switch back to the panel form.
                ++m_registration;
                setPresentation(Presentation::TrayIcon);
            } else {
                // A new watcher knows nothing of the items registered with the previous one.
                registerWithWatcher();
            }
        });
    // A watcher can run without a panel that shows its items; the tray stands in until one
    // comes.
    m_bus.connect(watcherService(), QStringLiteral("/StatusNotifierWatcher"), kWatcherInterface,
        QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(onHostRegistered()));
    // A watcher that is already running causes no owner change, so the first attempt is made here.
    registerWithWatcher();
}

// Asks the watcher whether any panel shows its items and picks the presentation from the answer.
// `registration` is the attempt that this question belongs to.
void StatusNotifierItem::checkForHost(quint64 registration)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(watcherService(), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    // The pending call is a child of the item, and the item is the connection's context, so a
    // reply that comes after the item is gone runs nothing.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, registration] {
        pending->deleteLater();
        // A newer attempt has begun or the watcher has left, and this answer no longer counts.
        if (registration != m_registration)
            return;
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        // A watcher that cannot tell is taken at its word that someone shows the item.
        if (!reply.isError() && !reply.value().variant().toBool()) {
            qCInfo(lcStatusNotifier,
                "No panel shows status-notifier items yet: showing the tray icon");
            // The item stays registered with the watcher; onHostRegistered() tries again when a
            // panel comes.
            setPresentation(Presentation::TrayIcon);
            return;
        }
        setPresentation(Presentation::StatusNotifier);
    });
}

// Registers again instead of switching directly, so that the change passes the same checks as the
// first attempt. Further panels change nothing while the item is already shown.
void StatusNotifierItem::onHostRegistered()
{
    if (m_presentation != Presentation::StatusNotifier)
        registerWithWatcher();
}

void StatusNotifierItem::registerWithWatcher()
{
    // Asynchronous: the watcher reads our properties before it answers, and those calls are
    // served by this same thread.
    const quint64 registration = ++m_registration;
    QDBusMessage call
        = QDBusMessage::createMethodCall(watcherService(), QStringLiteral("/StatusNotifierWatcher"),
            kWatcherInterface, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, registration] {
        pending->deleteLater();
        if (registration != m_registration)
            return;
        if (pending->isError()) {
            const QDBusError error = pending->error();
            // A desktop without a watcher is an ordinary case and logged as information; other
            // errors are warnings.
            if (error.type() != QDBusError::ServiceUnknown)
                qCWarning(lcStatusNotifier, "The status-notifier watcher refused the item: %s",
                    qUtf8Printable(error.message()));
            else
                qCInfo(lcStatusNotifier, "No status-notifier watcher: showing the tray icon");
            setPresentation(Presentation::TrayIcon);
            return;
        }
        qCInfo(lcStatusNotifier, "Registered %s with the status-notifier watcher",
            qUtf8Printable(m_serviceName));
        // Being accepted does not yet mean being seen, so the presentation is left as it is until
        // the host check answers.
        checkForHost(registration);
    });
}

// The tray icon is created when first needed and afterwards only hidden, so returning to it reuses
// the same object and its connections.
void StatusNotifierItem::setPresentation(Presentation presentation)
{
    if (presentation == Presentation::TrayIcon) {
        if (!m_trayIcon) {
            m_trayIcon = std::make_unique<QSystemTrayIcon>();
            connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // The tray's signal carries no position; the cursor's stands in for it.
                    const QPoint position = QCursor::pos();
                    switch (reason) {
                    case QSystemTrayIcon::Trigger:
                    case QSystemTrayIcon::DoubleClick:
                        Q_EMIT activated(position);
                        break;
                    case QSystemTrayIcon::MiddleClick:
                        Q_EMIT secondaryActivated(position);
                        break;
                    case QSystemTrayIcon::Context:
                        Q_EMIT contextMenuRequested(position);
                        break;
                    case QSystemTrayIcon::Unknown:
                        break;
                    }
                });
            if (!QSystemTrayIcon::isSystemTrayAvailable())
                qCWarning(lcStatusNotifier,
                    "Neither a status-notifier watcher nor a system tray is available");
        }
        // The setters skip the tray while it does not exist, so a newly created one has to be
        // given the current icon, tooltip and menu before it is shown.
        updateTrayIcon();
        updateTrayMenu();
        m_trayIcon->show();
    } else if (m_trayIcon) {
        m_trayIcon->hide();
    }
    // Compared only after the work above: asking for the tray icon again refreshes and shows it,
    // but the signal is sent for real changes only.
    if (presentation == m_presentation)
        return;
    m_presentation = presentation;
    Q_EMIT presentationChanged(presentation);
}

void StatusNotifierItem::setMenu(QList<StatusNotifierMenuEntry> entries)
{
    // The D-Bus menu keeps the entries, and updateTrayMenu() reads them back from it, so it has to
    // be set first.
    m_menu->setEntries(std::move(entries));
    updateTrayMenu();
}

// Without entries the panel is given a placeholder path instead of that of an empty menu.
QString StatusNotifierItem::menuPath() const
{
    return m_menu->entries().isEmpty() ? QStringLiteral("/NO_DBUSMENU") : DBusMenu::objectPath();
}

void StatusNotifierItem::updateTrayMenu()
{
    if (!m_trayIcon)
        return;
    const QList<StatusNotifierMenuEntry> entries = m_menu->entries();
    if (entries.isEmpty()) {
        // QSystemTrayIcon does not own its menu, so it has to let go of it before the menu is
        // deleted.
        m_trayIcon->setContextMenu(nullptr);
        m_trayMenu.reset();
        return;
    }
    auto menu = std::make_unique<QMenu>();
    for (const StatusNotifierMenuEntry& entry : entries) {
        if (entry.isSeparator)
            menu->addSeparator();
        else
            menu->addAction(entry.label, menu.get(), entry.activate);
    }
    // The tray gets the new menu first; the assignment below then deletes the old one, which the
    // tray no longer uses.
    m_trayIcon->setContextMenu(menu.get());
    m_trayMenu = std::move(menu);
}

void StatusNotifierItem::setIconSymbol(const QString& symbol)
{
    if (symbol == m_iconSymbol)
        return;
    m_iconSymbol = symbol;
    updateIcon();
}

// An empty symbol takes the badge away.
void StatusNotifierItem::setBadgeSymbol(const QString& symbol)
{
    if (symbol == m_badgeSymbol)
        return;
    m_badgeSymbol = symbol;
    updateIcon();
}

void StatusNotifierItem::setIconFolder(const QString& path)
{
    // The new object starts with no record of written names or of a failure. Nothing is written
    // and the current icon name stays until the next updateIcon(), so set the folder before
    // start().
    m_iconFolder = StatusIconFolder(path);
}

// With the id "app", the symbol "calendar" and the badge "video.fill" the name is
// "app-calendar-video-fill". Symbols that differ only in punctuation would share a name, and the
// folder would keep the first picture. The id itself is used unchanged.
QString StatusNotifierItem::iconFileName(const QString& badgeSymbol) const
{
    QString symbols = m_iconSymbol;
    if (!badgeSymbol.isEmpty())
        symbols += u'-' + badgeSymbol;
    // Symbol names have dots, and some hosts take what follows a name's last dot for a file
    // type.
    for (QChar& c : symbols) {
        if (!c.isLetterOrNumber() && c != u'-')
            c = u'-';
    }
    return m_id + u'-' + symbols;
}

// Picture, pixels and name are all renewed before iconChanged() is sent, so that a receiver
// reading them back gets a matching set.
void StatusNotifierItem::updateIcon()
{
    m_icon = composedIcon(m_iconSymbol, m_badgeSymbol);
    m_iconPixmap = StatusNotifierTypes::imagesOf(m_icon);
    // For a name already in the folder write() answers true without touching the disk, so changing
    // between known badges costs no file work.
    if (m_started && m_iconFolder.write(iconFileName(m_badgeSymbol), m_icon))
        m_iconName = iconFileName(m_badgeSymbol);
    else
        // Without our folder only the plain icon has a name the panel's theme may know; a
        // badged one must come from the pixels.
        m_iconName = m_badgeSymbol.isEmpty() ? SymbolIcons::themeName(m_iconSymbol) : QString();
    updateTrayIcon();
    Q_EMIT iconChanged();
}

// A change of either text sends both. The tray icon has no place for a label and is not updated.
void StatusNotifierItem::setLabel(const QString& label, const QString& guide)
{
    if (label == m_label && guide == m_labelGuide)
        return;
    m_label = label;
    m_labelGuide = guide;
    Q_EMIT labelChanged(m_label, m_labelGuide);
}

void StatusNotifierItem::setToolTipText(const QString& text)
{
    if (text == m_toolTipText)
        return;
    m_toolTipText = text;
    if (m_trayIcon)
        m_trayIcon->setToolTip(trayToolTip(text));
    Q_EMIT toolTipChanged();
}

StatusNotifierToolTip StatusNotifierItem::toolTip() const
{
    // The text goes out as it was set, without the escaping done for the tray's tooltip. Only the
    // icon name and the title are filled in.
    StatusNotifierToolTip toolTip;
    toolTip.iconName = m_iconName;
    toolTip.title = m_toolTipText;
    return toolTip;
}

void StatusNotifierItem::updateTrayIcon()
{
    if (!m_trayIcon)
        return;
    m_trayIcon->setIcon(m_icon);
    m_trayIcon->setToolTip(trayToolTip(m_toolTipText));
}

QIcon StatusNotifierItem::composedIcon(const QString& symbol, const QString& badgeSymbol)
{
    // In colour: the same icon reads on light and dark panels, and the pixels are shown as
    // they are, never tinted in the panel's text colour.
    const QIcon base = SymbolIcons::colorIcon(symbol);
    if (badgeSymbol.isEmpty())
        return base;
    // The badge in the lower right corner, in the meeting blue on a light plate that keeps it
    // apart from the calendar's own lines.
    const QIcon badge = SymbolIcons::drawnIcon(badgeSymbol, SymbolIcons::meetingColor());
    QIcon composed;
    for (const int size : StatusIconFolder::sizes()) {
        QPixmap pixmap = base.pixmap(size, size);
        // The badge is placed by `size`, so the pixmap must have exactly that width. An icon may
        // give a smaller picture or none; a smaller one is centred on a transparent canvas, a 16
        // pixel one on 22 with an offset of 3.
        if (pixmap.isNull() || pixmap.width() != size) {
            QPixmap canvas(size, size);
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            if (!pixmap.isNull())
                painter.drawPixmap(
                    (size - pixmap.width()) / 2, (size - pixmap.height()) / 2, pixmap);
            // Painting on the canvas has to be finished before it is copied and a second painter
            // starts on the copy.
            painter.end();
            pixmap = canvas;
        }
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Three fifths in whole numbers: at size 48 the side is 28 and the plate starts at 20; at
        // size 16 the side is 9 and it starts at 7.
        const int side = size * 3 / 5;
        const QRectF plate(size - side, size - side, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRoundedRect(plate, side / 4.0, side / 4.0);
        // A tenth of the side, but at least one pixel, so that small plates keep a rim. A side of
        // 28 gives an inset of 2 and a badge of 24 pixels; a side of 9 gives 1 and 7. The target
        // rectangle has the same size as the badge requested.
        const int inset = qMax(1, side / 10);
        painter.drawPixmap(plate.toRect().adjusted(inset, inset, -inset, -inset),
            badge.pixmap(side - 2 * inset, side - 2 * inset));
        painter.end();
        // One pixmap is added per size, so that QIcon can pick a picture drawn for the size
        // instead of scaling another.
        composed.addPixmap(pixmap);
    }
    return composed;
}
