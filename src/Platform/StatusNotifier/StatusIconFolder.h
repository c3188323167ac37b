#pragma once

#include <QIcon>
#include <QSet>
#include <QString>

// The item's icons as image files in a folder of our own, for panels that show an item's icon
// only by its name (the Ayatana hosts read IconName and IconThemePath, never IconPixmap). Each
// icon is written at the usual panel sizes under hicolor/<size>/apps/ and once more directly
// in the folder, the two places that panels search an item's IconThemePath.
//
// Write every icon before a panel first reads the folder: GTK lists the icons of a folder once
// and does not look again for files that come later.
class StatusIconFolder
{
public:
    // Under $XDG_RUNTIME_DIR when the session has one (gone at log-out), else under the cache.
    static QString defaultPath();

    explicit StatusIconFolder(QString path = defaultPath());

    QString path() const { return m_path; }

    // Writes the icon as `name` unless this folder already wrote it; false when it cannot, and
    // the panel must then do without the name.
    bool write(const QString& name, const QIcon& icon);

    static QList<int> sizes();

private:
    QString m_path;
    QSet<QString> m_written;
    bool m_failed = false;
};
