#pragma once

#include "Platform/CalendarStore/EKTypes.h"
#include "Platform/CalendarStore/ICalendarItem_p.h"
#include "Platform/CalendarStore/ItemRecords_p.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

// One item file read the way the store reads it, without a store: the parse, and the records
// that the store's queries would hand out for it.
class ParsedItem
{
public:
    explicit ParsedItem(const QByteArray& bytes, const QString& path = QStringLiteral("item.ics"),
        const QSet<QString>& ownAddresses = {})
        : m_path(path)
        , m_ownAddresses(ownAddresses)
        , m_calendar(makeCalendar(QStringLiteral("calendar-id"), EKEntityType::Event))
        , m_reminderList(makeCalendar(QStringLiteral("list-id"), EKEntityType::Reminder))
    {
        // Both identifiers go into the one parse because a file may yield series and to-dos alike;
        // the calendars must therefore exist before this line.
        m_parsed = std::make_shared<CalendarStore::ParsedFile>(CalendarStore::parseItemFile(
            bytes, path, m_calendar->calendarIdentifier(), m_reminderList->calendarIdentifier()));
    }

    const CalendarStore::ParsedFile& file() const { return *m_parsed; }
    EKCalendarPtr calendar() const { return m_calendar; }
    EKCalendarPtr reminderList() const { return m_reminderList; }

    // Events and occurrences overlapping [from, to), ordered by start, then title.
    QList<EKEventPtr> events(const QDateTime& from, const QDateTime& to)
    {
        QList<EKEventPtr> out;
        const CalendarStore::ItemOrigin origin { m_path, m_parsed, m_calendar, m_ownAddresses };
        for (const auto& series : m_parsed->series)
            CalendarStore::appendEvents(
                out, origin, *series, CalendarStore::KeyRange::of(from, to));
        // Series are appended one after another, so their occurrences are not yet in time order
        // across the file. The stable sort leaves events with equal start and title in the order
        // they were appended.
        std::stable_sort(out.begin(), out.end(), [](const EKEventPtr& a, const EKEventPtr& b) {
            if (a->startDate() != b->startDate())
                return a->startDate() < b->startDate();
            // A missing title compares as an empty string: of two events starting at 09:00, the
            // untitled one comes before "Lunch".
            return a->title().value_or(QString()) < b->title().value_or(QString());
        });
        return out;
    }

    // The event each series' identifier stands for, in file order.
    QList<EKEventPtr> firstEvents()
    {
        QList<EKEventPtr> out;
        const CalendarStore::ItemOrigin origin { m_path, m_parsed, m_calendar, m_ownAddresses };
        for (const auto& series : m_parsed->series) {
            // A series that gives no event is skipped, so the result can be shorter than the
            // series list and positions need not match.
            if (EKEventPtr event = CalendarStore::firstEvent(origin, *series))
                out << event;
        }
        return out;
    }

    QList<EKReminderPtr> reminders()
    {
        QList<EKReminderPtr> out;
        // Unlike the event queries, this origin carries the reminder list as its calendar.
        const CalendarStore::ItemOrigin origin { m_path, m_parsed, m_reminderList, m_ownAddresses };
        for (const CalendarStore::ParsedTodo& todo : std::as_const(m_parsed->todos))
            out << CalendarStore::makeReminder(origin, todo);
        return out;
    }

private:
    static EKCalendarPtr makeCalendar(const QString& identifier, EKEntityType type)
    {
        auto calendar = std::make_shared<EKCalendar>();
        calendar->setCalendarIdentifier(identifier);
        calendar->setTitle(identifier);
        calendar->setAllowsContentModifications(true);
        calendar->setEntityType(type);
        return calendar;
    }

    QString m_path;
    QSet<QString> m_ownAddresses;
    EKCalendarPtr m_calendar;
    EKCalendarPtr m_reminderList;
    std::shared_ptr<CalendarStore::ParsedFile> m_parsed;
};
