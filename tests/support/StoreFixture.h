#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

// A calendar store in a temporary folder, written the way other programs write it: accounts,
// collections with their metadata files, one iCalendar item per file. It may start as a copy of
// a fixture tree from tests/data/store.
class StoreFixture
{
public:
    explicit StoreFixture(const QString& fixtureName = QString())
    {
        if (!fixtureName.isEmpty())
            copyTree(QStringLiteral(MIRELO_TEST_DATA_DIR "/store/") + fixtureName, root());
    }

    QString root() const { return m_dir.path() + QStringLiteral("/calendars"); }

    static void copyTree(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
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
            if (file.open(QIODevice::ReadOnly))
                out.insert(path.mid(root().size()),
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
        }
        return out;
    }

    // An account whose own addresses are given (the current user of participant lists).
    QString addAccount(const QString& name, const QStringList& addresses = {})
    {
        const QString path = root() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        if (!addresses.isEmpty())
            write(path + QStringLiteral("/addresses"), addresses.join(QLatin1Char('\n')).toUtf8());
        return path;
    }

    // components: "VEVENT" or "VTODO".
    QString addCollection(const QString& account, const QString& name, const QString& title,
        const QString& color, const QString& components)
    {
        const QString path = root() + QLatin1Char('/') + account + QLatin1Char('/') + name;
        QDir().mkpath(path);
        write(path + QStringLiteral("/displayname"), title.toUtf8());
        write(path + QStringLiteral("/color"), color.toUtf8());
        write(path + QStringLiteral("/components"), components.toUtf8());
        return path;
    }

    static QString writeItem(
        const QString& collection, const QString& fileName, const QByteArray& component)
    {
        const QString path = collection + QLatin1Char('/') + fileName;
        write(path, calendar(component));
        return path;
    }

    static QByteArray calendar(const QByteArray& component)
    {
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo tests//EN\r\n";
        text += component;
        if (!text.endsWith("\r\n"))
            text += "\r\n";
        text += "END:VCALENDAR\r\n";
        return text;
    }

    // A VEVENT in Europe/Rome local time; extra lines (ATTENDEE, RRULE...) are appended.
    static QByteArray event(const QByteArray& uid, const QByteArray& summary,
        const QDateTime& start, const QDateTime& end, const QList<QByteArray>& extra = {})
    {
        QByteArray text = "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\n";
        text += "DTSTART;TZID=Europe/Rome:" + local(start) + "\r\n";
        text += "DTEND;TZID=Europe/Rome:" + local(end) + "\r\n";
        if (!summary.isNull())
            text += "SUMMARY:" + summary + "\r\n";
        for (const QByteArray& line : extra)
            text += line + "\r\n";
        text += "END:VEVENT\r\n";
        return text;
    }

    static QByteArray todo(
        const QByteArray& uid, const QByteArray& summary, const QList<QByteArray>& extra = {})
    {
        QByteArray text = "BEGIN:VTODO\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\n";
        if (!summary.isNull())
            text += "SUMMARY:" + summary + "\r\n";
        for (const QByteArray& line : extra)
            text += line + "\r\n";
        text += "END:VTODO\r\n";
        return text;
    }

    static QByteArray local(const QDateTime& instant)
    {
        return instant.toTimeZone(QTimeZone("Europe/Rome"))
            .toString(QStringLiteral("yyyyMMdd'T'HHmmss"))
            .toLatin1();
    }

    // Replaces the file at once, as a program that writes a new file and renames it does. A
    // fixture need not survive a power cut, so nothing is flushed to the disk: that costs far
    // more than the test itself on a busy machine.
    static void write(const QString& path, const QByteArray& bytes)
    {
        const QString temporary = path + QStringLiteral(".fixture-tmp");
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        if (std::rename(
                QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData())
            != 0)
            qFatal("cannot write %s", qPrintable(path));
    }

    // Writes into the file itself, as an editor that does not replace the file does; quietly does
    // nothing where no file can be written.
    static void writeInPlace(const QString& path, const QByteArray& contents)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Rewrites a file with content of the same size and gives it back its modification time,
    // as a program that edits in place within the same second may leave it.
    static void rewriteUnnoticed(const QString& path, const QByteArray& bytes)
    {
        struct stat before
        {
        };
        ::stat(QFile::encodeName(path).constData(), &before);
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            qFatal("cannot rewrite %s", qPrintable(path));
        file.write(bytes);
        file.resize(bytes.size());
        file.close();
        struct timespec times[2] = { before.st_atim, before.st_mtim };
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }

    // Every .ics file below a collection folder.
    static QStringList items(const QString& collection)
    {
        QStringList result;
        for (const QString& name :
            QDir(collection).entryList({ QStringLiteral("*.ics") }, QDir::Files, QDir::Name))
            result << collection + QLatin1Char('/') + name;
        return result;
    }

private:
    QTemporaryDir m_dir;
};
