#pragma once

#include "Platform/StatusNotifier/DBusMenu.h"
#include "Platform/StatusNotifier/StatusIconFolder.h"
#include "Platform/StatusNotifier/StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>

class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;

// The application's item in the desktop's top bar: a StatusNotifierItem on the session bus,
// registered with the panel's StatusNotifierWatcher, or the plain tray icon while no watcher
// is on the bus. Texts set here are shown as the item's label (where the panel supports the
// Ayatana label) and its tooltip.
class StatusNotifierItem : public QObject
{
    Q_OBJECT

public:
    enum class Presentation {
        None, // not started, or waiting for the watcher's answer
        StatusNotifier, // registered with a watcher
        TrayIcon, // no watcher: the plain tray icon stands in
    };
    Q_ENUM(Presentation)

    explicit StatusNotifierItem(
        QString id, QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Exports the item and registers it with the watcher; falls back to the tray icon when
    // there is no bus or no watcher. Re-registers each time a watcher appears.
    void start();

    static QString watcherService();
    static QString objectPath();
    QString serviceName() const { return m_serviceName; }
    Presentation presentation() const { return m_presentation; }

    QString id() const { return m_id; }
    QString title() const { return m_title; }
    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString status() const { return QStringLiteral("Active"); }

    // The symbol names of the application ("calendar", "video.fill"). The badge symbol is drawn
    // into the icon's lower right corner; empty: no badge.
    QString iconSymbol() const { return m_iconSymbol; }
    void setIconSymbol(const QString& symbol);
    QString badgeSymbol() const { return m_badgeSymbol; }
    void setBadgeSymbol(const QString& symbol);

    // The icon as panels read it: a name in the folder of iconThemePath() (empty when that
    // folder cannot be written) and the same images as pixels. The badge is part of the icon:
    // the overlay of the protocol stays empty, since panels draw it in place of the icon, too
    // small, or not at all.
    QString iconName() const { return m_iconName; }
    QString iconThemePath() const { return m_iconFolder.path(); }
    StatusNotifierImageList iconPixmap() const { return m_iconPixmap; }
    QIcon icon() const { return m_icon; }

    // Where the icon files go; before start(), for tests.
    void setIconFolder(const QString& path);

    // The label beside the icon; the guide is a text at least as wide as any label expected
    // soon, so that the panel does not jump as the label changes.
    QString label() const { return m_label; }
    QString labelGuide() const { return m_labelGuide; }
    void setLabel(const QString& label, const QString& guide);

    QString toolTipText() const { return m_toolTipText; }
    void setToolTipText(const QString& text);
    StatusNotifierToolTip toolTip() const;

    // The item's menu, for panels that open it instead of activating the item (the Ayatana
    // hosts) and for the tray icon's context menu. Empty: the item has no menu.
    void setMenu(QList<StatusNotifierMenuEntry> entries);
    QList<StatusNotifierMenuEntry> menuEntries() const { return m_menu->entries(); }
    // "/MenuBar" while the item has a menu, else "/NO_DBUSMENU".
    QString menuPath() const;

    // The stand-in shown while no watcher is present; null until first needed.
    QSystemTrayIcon* trayIcon() const { return m_trayIcon.get(); }

Q_SIGNALS:
    // A click on the item, a middle click and a request for its menu, at screen positions.
    void activated(const QPoint& position);
    void secondaryActivated(const QPoint& position);
    void contextMenuRequested(const QPoint& position);
    void scrolled(int delta, Qt::Orientation orientation);

    void presentationChanged(StatusNotifierItem::Presentation presentation);

    // Announced on the bus by the adaptor.
    void iconChanged();
    void toolTipChanged();
    void labelChanged(const QString& label, const QString& guide);

private Q_SLOTS:
    void onHostRegistered();

private:
    friend class StatusNotifierItemAdaptor;

    void registerWithWatcher();
    void checkForHost(quint64 registration);
    void setPresentation(Presentation presentation);
    void updateTrayIcon();
    void updateTrayMenu();
    void updateIcon();
    QString iconFileName(const QString& badgeSymbol) const;
    static QIcon composedIcon(const QString& symbol, const QString& badgeSymbol);

    QString m_id;
    QString m_title;
    QDBusConnection m_bus;
    QString m_serviceName;
    bool m_started = false;
    quint64 m_registration = 0;
    Presentation m_presentation = Presentation::None;
    QDBusServiceWatcher* m_watcher = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
    std::unique_ptr<QMenu> m_trayMenu;
    DBusMenu* m_menu;

    QString m_iconSymbol;
    QString m_badgeSymbol;
    StatusIconFolder m_iconFolder;
    QIcon m_icon;
    QString m_iconName;
    StatusNotifierImageList m_iconPixmap;
    QString m_label;
    QString m_labelGuide;
    QString m_toolTipText;
};
