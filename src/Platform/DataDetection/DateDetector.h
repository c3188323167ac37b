#pragma once

#include "Extensions/Calendar.h"

#include <QDateTime>
#include <QList>
#include <QStringView>

#include <optional>

// One date or time phrase found in a text.
struct DateMatch
{
    qsizetype start = 0; // in UTF-16 code units
    qsizetype length = 0;
    std::optional<QDateTime> date;
    double duration = 0; // seconds; 0 when the phrase names no span
};

// Finds English and Italian date and time phrases ("tomorrow at 3pm", "next Friday",
// "Friday of next week", "March 5", "on the 15th", "12/03", "2026-03-05T14:30Z", "3-4pm",
// "in 2 hours", "5 days ago", "domani alle 15", "il 15", "dalle 10 alle 11", "tra mezz'ora")
// and resolves them against a reference instant. Numeric dates are read in the order of the
// calendar's locale. A tokenizer and a small grammar; time linear in the text's length.
// Thread-safe; share one.
class DateDetector
{
public:
    static const DateDetector& shared();

    // Every phrase in text order, relative to Clock::now() in the current calendar.
    QList<DateMatch> matches(QStringView text) const;
    QList<DateMatch> matches(
        QStringView text, const QDateTime& reference, const Calendar& calendar) const;
};
