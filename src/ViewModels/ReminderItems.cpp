/*
 * Converts store reminders into display items and turns a list selection into a query argument.
 * makeItem relies on reminderURL for the link and on fallbackListColor when the list gives no
 * valid colour.
 */
#include "ViewModels/ReminderItems.h"

#include "Platform/DataDetection/LinkDetector.h"

namespace ReminderItems {

QColor fallbackListColor()
{
    return QColor(0x8e, 0x8e, 0x93);
}

std::optional<QUrl> reminderURL(const EKReminder& reminder)
{
    // A present but empty URL counts as none, so the notes are searched then as well.
    if (const std::optional<QUrl> own = reminder.URL(); own && !own->isEmpty())
        return own;
    const std::optional<QString> notes = reminder.notes();
    if (!notes || notes->isEmpty())
        return std::nullopt;
    const std::optional<LinkMatch> match = LinkDetector::shared().firstMatch(*notes);
    if (!match)
        return std::nullopt;
    // The text as written, not the detector's normalised link: a link written without a
    // scheme stays without one.
    const QUrl url(match->text, QUrl::StrictMode);
    // Text that strict parsing rejects gives no link at all; later links in the notes are not
    // tried.
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

ReminderItem makeItem(const EKReminder& reminder)
{
    ReminderItem item;
    item.id = reminder.calendarItemIdentifier();
    // Stands in for a missing title only; an empty title stays empty.
    item.title = reminder.title().value_or(QStringLiteral("Untitled"));
    if (const std::optional<EKDateComponents> due = reminder.dueDateComponents())
        item.dueDate = due->toDateTime();
    item.isCompleted = reminder.isCompleted();
    const EKCalendarPtr list = reminder.calendar();
    item.listColor = list && list->color().isValid() ? list->color() : fallbackListColor();
    item.url = reminderURL(reminder);
    return item;
}

std::optional<QList<EKCalendarPtr>> chooseLists(
    const QList<EKCalendarPtr>& allLists, const QSet<QString>& selectedListIDs)
{
    if (selectedListIDs.isEmpty())
        return std::nullopt;
    QList<EKCalendarPtr> chosen;
    for (const EKCalendarPtr& list : allLists) {
        if (list && selectedListIDs.contains(list->calendarIdentifier()))
            chosen << list;
    }
    return chosen;
}

} // namespace ReminderItems
