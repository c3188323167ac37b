#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

// A calendar store in a temporary folder, written the way other programs write it: accounts,
// collections with their metadata files, one iCalendar item per file.
class StoreFixture
{
public:
    QString root() const { return m_dir.path() + QStringLiteral("/calendars"); }

    // An account whose own addresses are given (the current user of participant lists).
    QString addAccount(const QString& name, const QStringList& addresses = {})
    {
        const QString path = root() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        // Without addresses no file is written, so the account has none at all instead of an empty
        // one.
        if (!addresses.isEmpty())
            write(path + QStringLiteral("/addresses"), addresses.join(QLatin1Char('\n')).toUtf8());
        return path;
    }

    // components: "VEVENT" or "VTODO".
    QString addCollection(const QString& account, const QString& name, const QString& title,
        const QString& color, const QString& components)
    {
        // The account is given by name here, not by the path addAccount() returns. mkpath() also
        // creates the account folder if it is not there yet.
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
        // iCalendar lines end in CRLF, so a component passed without its last line break gets one
        // before END:VCALENDAR.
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
        // A null summary leaves the property out, while an empty but non-null one writes a SUMMARY
        // line with no text.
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
        // The instant is converted first, so the caller may use any time zone: 09:00 UTC on 10
        // March 2026 becomes 20260310T100000.
        return instant.toTimeZone(QTimeZone("Europe/Rome"))
            .toString(QStringLiteral("yyyyMMdd'T'HHmmss"))
            .toLatin1();
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a reader does
        // not meet half an item. It creates no folders; the collection must exist already.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(bytes);
        file.commit();
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads the same as an empty one.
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
        // The file is changed in place, unlike in write(), so it stays the same file on disk.
        // ReadWrite does not truncate, which is why resize() sets the final length.
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            qFatal("cannot rewrite %s", qPrintable(path));
        file.write(bytes);
        file.resize(bytes.size());
        // Closing flushes the buffered bytes, which would move the modification time again if the
        // old times were set before it.
        file.close();
        struct timespec times[2] = { before.st_atim, before.st_mtim };
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    }

    // Every .ics file below a collection folder.
    static QStringList items(const QString& collection)
    {
        QStringList result;
        // Sorting by name makes the result independent of the order on disk. Subfolders are not
        // searched.
        for (const QString& name :
            QDir(collection).entryList({ QStringLiteral("*.ics") }, QDir::Files, QDir::Name))
            result << collection + QLatin1Char('/') + name;
        return result;
    }

private:
    QTemporaryDir m_dir;
};

// Collects the messages of one logging category while it lives.
class LogCapture
{
public:
    struct Entry
    {
        QtMsgType type;
        QString message;
    };

    // Only one capture may live at a time, since the handler finds it through a single static
    // pointer that the destructor sets to null.
    explicit LogCapture(const char* category)
        : m_category(category)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        // The former handler is restored before the pointer is cleared, the reverse of the
        // constructor's order.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QList<Entry> entries() const
    {
        QMutexLocker locker(&m_mutex);
        return m_entries;
    }
    QStringList messages() const
    {
        QStringList result;
        // entries() takes the lock and returns a copy. Locking here as well would deadlock,
        // because QMutex is not recursive.
        for (const Entry& entry : entries())
            result << entry.message;
        return result;
    }
    void clear()
    {
        QMutexLocker locker(&m_mutex);
        m_entries.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* self = s_current;
        if (self && context.category && qstrcmp(context.category, self->m_category) == 0) {
            // Qt calls the handler in the thread that logs, so the list needs the lock. It is
            // released before the message goes on to the previous handler.
            QMutexLocker locker(&self->m_mutex);
            self->m_entries << Entry { type, message };
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    // The message handler is a plain function without a context argument, so it reaches the object
    // through this pointer.
    inline static LogCapture* s_current = nullptr;
    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
};
