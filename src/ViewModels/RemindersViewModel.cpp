/*
 * Loads reminders in two store queries, one after the other, and publishes them as display items.
 * fetchReminders raises the loading flag, waits for the lists, then for the reminders of the
 * chosen ones, and stores the items before lowering the flag, so they are in place when
 * isLoadingChanged reports the end.
 */
#include "ViewModels/RemindersViewModel.h"

#include "Services/ReminderService.h"
#include "ViewModels/ReminderItems.h"

RemindersViewModel::RemindersViewModel(ReminderService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
}

QCoro::Task<> RemindersViewModel::fetchReminders(QSet<QString> selectedListIDs)
{
    setLoading(true);
    auto listQuery = m_service.fetchReminderCalendars();
    const QList<EKCalendarPtr> lists = co_await std::move(listQuery);

    // The lists have to come first, since a selection holds identifiers while the service takes
    // the list objects.
    auto reminderQuery
        = m_service.fetchReminders(ReminderItems::chooseLists(lists, selectedListIDs));
    const QList<EKReminderPtr> reminders = co_await std::move(reminderQuery);

    QList<ReminderItem> items;
    items.reserve(reminders.size());
    for (const EKReminderPtr& reminder : reminders) {
        if (reminder)
            items << ReminderItems::makeItem(*reminder);
    }
    setReminders(std::move(items));
    setLoading(false);
}

void RemindersViewModel::setReminders(QList<ReminderItem> reminders)
{
    m_reminders = std::move(reminders);
    Q_EMIT remindersChanged();
}

void RemindersViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}
