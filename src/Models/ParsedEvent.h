#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What the natural-language parser read from one line of text.
struct ParsedEvent
{
    QString title; // the text without the date phrase and the location part
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<QString> location;
    bool isAllDay = false;
};
