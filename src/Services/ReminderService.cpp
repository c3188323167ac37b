/*
 * Reads and changes reminders by handing each store query or edit to a worker as a job, which the
 * calling coroutine awaits. Edits take an identifier instead of a reminder object: the job looks
 * the reminder up afresh, changes it and writes it back, so lookup and write happen within one
 * job. Failures while saving or removing end in the log and don't reach the caller. The store is
 * shared by all jobs and has to outlive them.
 */
#include "Services/ReminderService.h"

#include "Platform/CalendarStore/EKEventStore.h"
#include "Platform/Clock/Clock.h"
#include "Platform/Log/LogText.h"
#include "Platform/Log/Logging.h"

#include <QDir>

#include <exception>

namespace {

QByteArray titleForLog(const EKReminder& reminder)
{
    return LogText::printable(reminder.title().value_or(QStringLiteral("untitled")));
}

// A LocalizedError's what() is its localized description.
QByteArray describe(const std::exception& error)
{
    return LogText::printable(QString::fromUtf8(error.what()));
}

} // namespace

ReminderService::ReminderService()
    : ReminderService(EKEventStore::defaultRootPath())
{
}

ReminderService::ReminderService(const QString& rootPath)
    : m_worker(QStringLiteral("ReminderService"))
    , m_store(std::make_unique<EKEventStore>(rootPath))
{
}

ReminderService::~ReminderService()
{
    // Jobs still queued use the store: let them end before it goes.
    m_worker.waitForDone();
}

QCoro::Task<bool> ReminderService::requestAccess()
{
    auto job = m_worker.run([this] { return m_store->requestFullAccessToReminders(); });
    co_return co_await std::move(job);
}

QCoro::Task<QList<EKReminderPtr>> ReminderService::fetchReminders(
    std::optional<QList<EKCalendarPtr>> lists)
{
    // The lists are copied into the job, which reads them on its own and not through the caller's
    // variables. An absent value is passed on as it is and sets no restriction by list.
    auto job = m_worker.run([this, lists] { return allReminders(lists); });
    co_return co_await std::move(job);
}

QCoro::Task<QList<EKReminderPtr>> ReminderService::fetchIncompleteReminders(
    std::optional<QList<EKCalendarPtr>> lists)
{
    auto job = m_worker.run([this, lists] {
        QList<EKReminderPtr> open;
        for (const EKReminderPtr& reminder :
            m_store->remindersMatchingPredicate(m_store->predicateForReminders(lists))) {
            // Null entries are skipped here, so callers of this query can use each pointer without
            // a check.
            if (reminder && !reminder->isCompleted())
                open << reminder;
        }
        return open;
    });
    co_return co_await std::move(job);
}

QCoro::Task<QList<EKCalendarPtr>> ReminderService::fetchReminderCalendars()
{
    auto job
        = m_worker.run([this] { return m_store->calendarsForEntityType(EKEntityType::Reminder); });
    co_return co_await std::move(job);
}

// Answers directly from the store, without a job, so it neither suspends nor waits for queued
// work.
QString ReminderService::rootPath() const
{
    return m_store->rootPath();
}

// Finds the deepest folder that holds all the reminder lists, by cutting the first list's path
// down to what each further path shares with it. A single list gives its own folder; no usable
// list gives the store's root.
QCoro::Task<QString> ReminderService::reminderListsFolder()
{
    auto job = m_worker.run([this] {
        QStringList common;
        // A flag is needed because an empty common part can also mean that the paths seen so far
        // share nothing; starting again from the next path would then give a wrong folder.
        bool first = true;
        for (const EKCalendarPtr& list : m_store->calendarsForEntityType(EKEntityType::Reminder)) {
            const QString folder = QDir::cleanPath(EKEventStore::folderPath(*list));
            if (folder.isEmpty() || folder == u".")
                continue;
            const QStringList parts = folder.split(u'/');
            if (first) {
                common = parts;
                first = false;
                continue;
            }
            // Whole components are compared, not characters: /a/work and /a/workshop share /a,
            // never /a/work.
            qsizetype shared = 0;
            while (shared < common.size() && shared < parts.size()
                && common.at(shared) == parts.at(shared))
                ++shared;
            common = common.mid(0, shared);
        }
        const QString folder = common.join(u'/');
        // /a and /b share only the empty component before the first slash, which joins to an empty
        // string, so the root path is given instead.
        return folder.isEmpty() ? m_store->rootPath() : folder;
    });
    co_return co_await std::move(job);
}

QList<EKReminderPtr> ReminderService::allReminders(const std::optional<QList<EKCalendarPtr>>& lists)
{
    // Callers rely on a query never failing: a store that cannot answer gives nothing.
    try {
        return m_store->remindersMatchingPredicate(m_store->predicateForReminders(lists));
    } catch (const std::exception& error) {
        qCWarning(lcReminders, "Reminder query failed: %s", describe(error).constData());
        return {};
    }
}

// Scans the reminders of all lists and returns the first match, so its cost grows with the store.
// Null stands both for an unknown identifier and for a failed query. It calls the store directly
// and is meant to be run inside a job.
EKReminderPtr ReminderService::findReminder(const QString& calendarItemIdentifier)
{
    for (const EKReminderPtr& reminder : allReminders(std::nullopt)) {
        if (reminder && reminder->calendarItemIdentifier() == calendarItemIdentifier)
            return reminder;
    }
    return nullptr;
}

QCoro::Task<> ReminderService::toggleCompletion(QString calendarItemIdentifier)
{
    auto job = m_worker.run([this, calendarItemIdentifier] {
        const EKReminderPtr reminder = findReminder(calendarItemIdentifier);
        if (!reminder)
            return;
        // The new state is the opposite of what the store holds when the job runs, not of what the
        // caller last saw; two toggles in a row cancel out.
        const bool completed = !reminder->isCompleted();
        reminder->setCompleted(completed);
        // Flag and date change together before the save: a completed reminder carries the present
        // time, a reopened one no date.
        if (completed)
            reminder->setCompletionDate(Clock::now());
        else
            reminder->setCompletionDate(std::nullopt);
        try {
            m_store->saveReminder(reminder);
            qCInfo(lcReminders, "Reminder toggled: %s", titleForLog(*reminder).constData());
        } catch (const std::exception& error) {
            qCCritical(lcReminders, "Failed to toggle reminder: %s", describe(error).constData());
        }
    });
    co_await std::move(job);
}

QCoro::Task<> ReminderService::deleteReminder(QString calendarItemIdentifier)
{
    auto job = m_worker.run([this, calendarItemIdentifier] {
        const EKReminderPtr reminder = findReminder(calendarItemIdentifier);
        if (!reminder)
            return;
        try {
            m_store->removeReminder(reminder);
            // The shared pointer keeps the reminder alive after its removal, so its title can
            // still be logged.
            qCInfo(lcReminders, "Reminder deleted: %s", titleForLog(*reminder).constData());
        } catch (const std::exception& error) {
            qCCritical(lcReminders, "Failed to delete reminder: %s", describe(error).constData());
        }
    });
    co_await std::move(job);
}
