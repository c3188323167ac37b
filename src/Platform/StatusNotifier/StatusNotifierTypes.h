#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

class QIcon;

// One icon image of a StatusNotifierItem: ARGB32 pixels in network byte order, "(iiay)".
struct StatusNotifierImage
{
    int width = 0;
    int height = 0;
    QByteArray pixels;
};
using StatusNotifierImageList = QList<StatusNotifierImage>;

// The item's tooltip, "(sa(iiay)ss)": icon name, icon images, title and description.
struct StatusNotifierToolTip
{
    QString iconName;
    StatusNotifierImageList images;
    QString title;
    QString description;
};

Q_DECLARE_METATYPE(StatusNotifierImage)
Q_DECLARE_METATYPE(StatusNotifierImageList)
Q_DECLARE_METATYPE(StatusNotifierToolTip)

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierImage& image);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierImage& image);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

namespace StatusNotifierTypes {

// Registers the types with Qt D-Bus; must run before an item is exported, or the properties
// of these types are left out of the exported interface. Safe to call more than once.
void registerTypes();

// The icon rendered at the sizes panels ask for.
StatusNotifierImageList imagesOf(const QIcon& icon);

} // namespace StatusNotifierTypes
