#pragma once

#include "Models/ReminderItem.h"
#include "Platform/CalendarStore/EKTypes.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

// How the reminders model turns the store's reminders and lists into what it holds.
namespace ReminderItems {

// The colour of a reminder whose list has none.
QColor fallbackListColor();

// The display record of a store reminder.
ReminderItem makeItem(const EKReminder& reminder);

// The reminder's own link, else the first link written in its notes, taken as written.
std::optional<QUrl> reminderURL(const EKReminder& reminder);

// The lists to query for a selection: none (every list) for the empty set, otherwise the lists
// whose identifier is in the set, in the store's order; a set naming no existing list gives an
// empty list, which queries nothing.
std::optional<QList<EKCalendarPtr>> chooseLists(
    const QList<EKCalendarPtr>& allLists, const QSet<QString>& selectedListIDs);

} // namespace ReminderItems
