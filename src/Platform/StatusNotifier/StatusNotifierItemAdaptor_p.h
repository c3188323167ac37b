/*
 * Describes the item to Qt's meta-object system, which turns the Q_PROPERTY names, public slots
 * and signals into the properties, methods and signals of the bus interface. Their spelling and
 * types are therefore the protocol itself, and renaming one breaks the panels that use it. Values
 * that can vary are fetched from the item on each read, while fixed answers are given inline.
 */
#pragma once

#include "Platform/StatusNotifier/StatusNotifierTypes.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>

class StatusNotifierItem;

// The org.kde.StatusNotifierItem interface of an item, with the Ayatana label extension.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(StatusNotifierImageList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ overlayIconName)
    Q_PROPERTY(StatusNotifierImageList OverlayIconPixmap READ overlayIconPixmap)
    Q_PROPERTY(QString AttentionIconName READ attentionIconName)
    Q_PROPERTY(StatusNotifierImageList AttentionIconPixmap READ attentionIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ attentionMovieName)
    Q_PROPERTY(StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(QString XAyatanaLabel READ xAyatanaLabel)
    Q_PROPERTY(QString XAyatanaLabelGuide READ xAyatanaLabelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ xAyatanaOrderingIndex)

public:
    // The item must not be null: the constructor connects to it and the forwarding getters
    // dereference it.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

    QString category() const;
    QString id() const;
    QString title() const;
    QString status() const;
    // 0 tells the panel that no particular window belongs to the item.
    int windowId() const { return 0; }
    QString iconThemePath() const;
    // A D-Bus object path cannot be empty, which is why an item without a menu still has to supply
    // a placeholder path.
    QDBusObjectPath menu() const;
    // False tells panels that the item handles Activate itself, so a primary click need not open
    // the menu instead.
    bool itemIsMenu() const { return false; }
    QString iconName() const;
    StatusNotifierImageList iconPixmap() const;
    // The badge is drawn into the icon itself: hosts show an overlay in place of the icon
    // (LXQt), too small to read (XFCE's tray), or not at all (the Ayatana hosts).
    QString overlayIconName() const { return {}; }
    StatusNotifierImageList overlayIconPixmap() const { return {}; }
    // The attention images stay empty: the item's status is the constant "Active", so it never
    // asks for attention.
    QString attentionIconName() const { return {}; }
    StatusNotifierImageList attentionIconPixmap() const { return {}; }
    QString attentionMovieName() const { return {}; }
    StatusNotifierToolTip toolTip() const;
    QString xAyatanaLabel() const;
    QString xAyatanaLabelGuide() const;
    uint xAyatanaOrderingIndex() const { return 0; }

public Q_SLOTS:
    // Parameter types become the method's D-Bus signature, here "ii"; changing them changes what
    // callers must send.
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);
    // The Ayatana hosts' middle click, which carries no position.
    void XAyatanaSecondaryActivate(uint timestamp);

Q_SIGNALS:
    void NewTitle();
    // Carries no value, so a panel has to read the icon properties again; the label signal below
    // brings its new texts along.
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // Not owned; as the parent, the item deletes this adaptor.
    StatusNotifierItem* m_item;
};
