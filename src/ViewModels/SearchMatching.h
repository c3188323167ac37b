#pragma once

#include "Platform/CalendarStore/EKTypes.h"

#include <QLocale>
#include <QString>

// The text test of the event search.
namespace SearchMatching {

// The query with blanks and tabs removed at both ends; line breaks and inner white space stay.
QString query(const QString& searchText);

// Whether text contains needle with letter case ignored in the locale's sense; accents and
// other marks count.
bool containsIgnoringCase(const QString& text, const QString& needle, const QLocale& locale);

// Whether the title, else the location, else the notes contain the needle.
bool matches(const EKEvent& event, const QString& needle, const QLocale& locale);

} // namespace SearchMatching
