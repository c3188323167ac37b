#pragma once

#include "Models/ParsedEvent.h"

#include <QString>

#include <optional>

class DateDetector;

// Reads a date, a title and a place from one line of free text ("Lunch tomorrow at 1pm at
// Mario's"). Stateless apart from the shared date detector.
class NaturalLanguageParser
{
public:
    // Absent only for a text of spaces and tabs.
    std::optional<ParsedEvent> parse(const QString& text) const;
    // Sets the location and the title when the text ends in a place; leaves event as it was
    // otherwise.
    void extractLocation(const QString& text, ParsedEvent& event) const;

    // Made on first use and kept for the life of the process; null when it cannot be made.
    static const DateDetector* dateDetector();
};
