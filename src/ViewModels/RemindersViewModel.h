#pragma once

#include "Models/ReminderItem.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class ReminderService;

// The reminders of the selected lists, on the main thread.
class RemindersViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<ReminderItem> reminders READ reminders NOTIFY remindersChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    explicit RemindersViewModel(ReminderService& service, QObject* parent = nullptr);

    QList<ReminderItem> reminders() const { return m_reminders; }
    bool isLoading() const { return m_isLoading; }
    ReminderService& reminderService() const { return m_service; }

    // Loads the reminders of the lists in the set (empty: all lists) into reminders().
    QCoro::Task<> fetchReminders(QSet<QString> selectedListIDs);

Q_SIGNALS:
    void remindersChanged();
    void isLoadingChanged();

private:
    void setReminders(QList<ReminderItem> reminders);
    void setLoading(bool loading);

    ReminderService& m_service;
    QList<ReminderItem> m_reminders;
    bool m_isLoading = false;
};
