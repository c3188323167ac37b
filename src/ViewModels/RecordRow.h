#pragma once

#include "Models/CalendarEvent.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

// One record (an event or a reminder) as a list row shows it: the record, its key, and the
// texts and flags that the row draws, computed once when the row is made rather than at every
// paint. The agenda and the search results share these roles, so one delegate draws both.
struct RecordRow
{
    enum Role {
        // Text: the record's CalendarEvent::rowKey(), made unique within its list.
        RowKeyRole = Qt::UserRole + 1,
        // CalendarEvent: the record itself, as of the last refresh. A refresh that brings the
        // same look but a newer record stores it without emitting dataChanged.
        RecordRole,
        TitleRole, // also Qt::DisplayRole
        TimeRangeRole, // CalendarEvent::timeRange(): "All Day" or "HH:mm - HH:mm"
        CalendarColorRole, // QColor; also Qt::DecorationRole
        CalendarTitleRole,
        LocationRole, // text; invalid when the record has none (an empty text stays empty)
        HasMeetingRole,
        MeetingServiceRole, // the service's name; invalid without a meeting
        MeetingSymbolRole, // the service's symbol name, for the icon table
        MeetingURLRole, // QUrl, the web link
        MeetingDeepLinkURLRole, // QUrl, the application link; invalid when there is none
        StartDateRole, // QDateTime
        EndDateRole, // QDateTime
        IsAllDayRole,
        IsReminderRole,
        IsCompletedRole,
        ReminderIdentifierRole, // text; invalid for an event
        ReminderURLRole, // QUrl; invalid when the reminder has no link
        // Whether the event's calendar allows changes (edit and delete are offered); always
        // false for a reminder.
        CanEditRole,
        // Whether an event ended before now, read at each call (the agenda dims such rows);
        // always false for a reminder. Nothing is emitted when an event ends.
        IsPastRole,
        FirstUnusedRole
    };

    // The rows a list showed before, by key, whose texts a new row may take over.
    using Previous = QHash<QString, const RecordRow*>;

    // The row of a record; when the row it replaces (the one of its key in previous) has the
    // same times, its time range text is taken over rather than formatted again.
    explicit RecordRow(CalendarEvent event, const Previous& previous = {});

    // What the texts depend on besides the record: the system time zone and the default
    // locale. Rows made under another one must not lend their texts.
    static QString textContext();

    QVariant data(int role) const;
    // Every role but RecordRole and IsPastRole reads the same for both.
    bool looksSame(const RecordRow& other) const;

    static QHash<int, QByteArray> roleNames();

    QString key;
    CalendarEvent record;
    QString timeRange;
    bool canEdit = false;
};
