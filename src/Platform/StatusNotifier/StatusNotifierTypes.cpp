/*
 * Converts the icon and tooltip structs to and from their D-Bus form and renders a QIcon into raw
 * pixels for them. Each pair of stream operators must handle the same fields in the same order,
 * since D-Bus structures carry no field names. registerTypes() makes these operators known to Qt
 * D-Bus, so it has to run before values of these types are sent.
 */
#include "Platform/StatusNotifier/StatusNotifierTypes.h"

#include <QDBusMetaType>
#include <QIcon>
#include <QImage>
#include <QtEndian>

// Qt derives the D-Bus signature from what this operator streams, so changing a field's type or
// position changes the signature too.
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.images << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.images >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

namespace StatusNotifierTypes {

void registerTypes()
{
    // The initialiser of a function-local static runs once, even with several threads, so later
    // calls register nothing again.
    static const bool registered = [] {
        qDBusRegisterMetaType<StatusNotifierImage>();
        qDBusRegisterMetaType<StatusNotifierImageList>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        return true;
    }();
    Q_UNUSED(registered);
}

StatusNotifierImageList imagesOf(const QIcon& icon)
{
    StatusNotifierImageList images;
    if (icon.isNull())
        return images;
    for (const int size : { 16, 22, 32, 48 }) {
        // The pixmap can differ from the requested size, so the entry takes its dimensions from
        // the image.
        const QImage image
            = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        StatusNotifierImage entry;
        entry.width = image.width();
        entry.height = image.height();
        // Four bytes a pixel: a 22 by 22 image takes 1936.
        entry.pixels.resize(qsizetype(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(entry.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            // Converting each pixel puts alpha first whatever the host's byte order: 0xFF112233 is
            // stored as FF 11 22 33.
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        images << entry;
    }
    return images;
}

} // namespace StatusNotifierTypes
