#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// One reminder for display; keeps no reference to the store's reminder.
struct ReminderItem
{
    QString id;                       // the reminder's calendar-item identifier
    QString title;
    std::optional<QDateTime> dueDate;
    bool isCompleted = false;
    QColor listColor;
    std::optional<QUrl> url;
};
