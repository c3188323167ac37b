/*
 * Gives a test a calendar tree of its own in a temporary folder, so that it can change files
 * without touching the test data. The constructor copies a named tree to root(), and the folder
 * goes away with the object. Snapshots taken before and after a step show which files it changed,
 * added or removed.
 */
#pragma once

#include "Platform/CalendarStore/EKEventStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

// A fresh copy of a fixture tree from tests/data/store, and helpers to look at its files.
class StoreFixture
{
public:
    explicit StoreFixture(const QString& name = QString())
    {
        // Without a name root() is not created, so a test can watch the store make it.
        if (!name.isEmpty())
            copyTree(QStringLiteral(MIRELO_TEST_DATA_DIR "/store/") + name, root());
    }

    QString root() const { return m_dir.path() + QStringLiteral("/calendars"); }

    static void copyTree(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Cutting off the source path keeps the slash: /Work/x.ics is left of
            // basic/Work/x.ics. The copy relies on a folder being listed before what is in it.
            const QString target = to + path.mid(from.size());
            if (it.fileInfo().isDir())
                QDir().mkpath(target);
            else
                QFile::copy(path, target);
        }
    }

    // Path -> SHA-1 of every file below the root.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // A file that cannot be opened is left out of the map.
            if (file.open(QIODevice::ReadOnly))
                out.insert(path.mid(root().size()),
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
        }
        return out;
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void write(const QString& path, const QByteArray& contents)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
    }

private:
    QTemporaryDir m_dir;
};
