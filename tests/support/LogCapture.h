/*
 * Taps Qt's process-wide message handler and keeps the messages whose category matches, while
 * still handing messages on to the handler that was there before. The handler is a plain function,
 * so it finds its object through a static pointer, which allows one active capture at a time.
 * Entries are guarded by a mutex, since logging may happen on any thread.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the messages of one logging category while it lives.
class LogCapture
{
public:
    struct Entry
    {
        QtMsgType type;
        QString message;
    };

    explicit LogCapture(const char* category)
        : m_category(category)
    {
        // Set before the handler goes in, so that its first message already finds the object.
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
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
        // entries() returns a copy, so the lock isn't held during the loop.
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
            QMutexLocker locker(&self->m_mutex);
            self->m_entries << Entry { type, message };
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    inline static LogCapture* s_current = nullptr;
    QByteArray m_category;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
};
