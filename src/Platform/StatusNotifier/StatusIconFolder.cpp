/*
 * Saves icons as PNG files under a name, in one hicolor folder per size and once at the top of the
 * folder. write() remembers the names that succeeded and does their work only once; the first
 * failure to write is remembered too and turns away each new name after it. StatusNotifierItem
 * falls back to another icon name when write() returns false.
 */
#include "Platform/StatusNotifier/StatusIconFolder.h"

#include "BuildInfo.h"
#include "Platform/Log/Logging.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The size of the copy directly in the folder, which hosts scale to what they need.
constexpr int kUnthemedSize = 48;

// QSaveFile writes to a temporary file and puts it in place on commit(), so a panel does not read
// half an image. Returning before the commit discards the data.
bool writeImage(const QString& path, const QImage& image)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG"))
        return false;
    return file.commit();
}

} // namespace

QString StatusIconFolder::defaultPath()
{
    const QString appId = QString::fromLatin1(BuildInfo::appId);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative path or a folder that does not exist is not used, and the cache folder takes its
    // place.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime + u'/' + appId + QStringLiteral("/status-icons");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u'/' + appId
        + QStringLiteral("/status-icons");
}

StatusIconFolder::StatusIconFolder(QString path)
    : m_path(std::move(path))
{
}

// StatusNotifierItem::composedIcon() draws badged icons at these same sizes, so each file gets a
// picture drawn for it. Keep kUnthemedSize among them for the same reason.
QList<int> StatusIconFolder::sizes()
{
    return { 16, 22, 24, 32, 48 };
}

bool StatusIconFolder::write(const QString& name, const QIcon& icon)
{
    // Checked before m_failed, so names written earlier stay usable after a failure. The picture
    // is not compared: a changed icon needs a new name.
    if (m_written.contains(name))
        return true;
    if (m_failed || m_path.isEmpty() || icon.isNull())
        return false;
    const QDir root(m_path);
    bool written = true;
    for (const int size : sizes()) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        const QImage image = icon.pixmap(size, size).toImage();
        // After a first failure the && skips the file work for the remaining sizes.
        written = written && root.mkpath(folder)
            && writeImage(root.filePath(folder + u'/' + name + QStringLiteral(".png")), image);
    }
    written = written
        && writeImage(root.filePath(name + QStringLiteral(".png")),
            icon.pixmap(kUnthemedSize, kUnthemedSize).toImage());
    if (!written) {
        // One warning: a folder that cannot take one icon takes no other.
        qCWarning(lcStatusNotifier,
            "Cannot write the item's icons into %s: panels that show "
            "icons only by name show none",
            qUtf8Printable(m_path));
        m_failed = true;
        return false;
    }
    m_written.insert(name);
    return true;
}
