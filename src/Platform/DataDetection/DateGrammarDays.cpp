#include "Platform/DataDetection/DateGrammar_p.h"

namespace DateDetection {

std::optional<DatePart> Grammar::parseDate(qsizetype p)
{
    if (auto span = parseSpan(p))
        return span;
    if (auto numeric = parseNumericDate(p))
        return numeric;
    if (auto calendarDate = parseCalendarDate(p))
        return calendarDate;
    DatePart part;
    qsizetype q = p;
    if (isWord(q, WordKind::Now)) {
        part.kind = DateKind::Instant;
        part.instant = m_reference;
        part.endToken = q + 1;
        return part;
    }
    if (isWord(q, WordKind::The) && isWord(q + 1, WordKind::Unit)
        && wordValue(q + 1, WordKind::Unit) == Days && isWord(q + 2, WordKind::After)
        && isWord(q + 3, WordKind::DayOffset) && wordValue(q + 3, WordKind::DayOffset) == 1) {
        part.kind = DateKind::Offset;
        part.offset = 2;
        q += 4;
    } else if (isWord(q, WordKind::DayOffset)) {
        part.kind = DateKind::Offset;
        part.offset = wordValue(q, WordKind::DayOffset);
        ++q;
    } else if (isWord(q, WordKind::DayPart)) {
        part.kind = DateKind::Offset;
        part.partOfDay = wordValue(q, WordKind::DayPart);
        part.endToken = q + 1;
        return part;
    } else if (isWord(q, WordKind::Modifier) && isWord(q + 1, WordKind::Weekday)) {
        const int modifier = wordValue(q, WordKind::Modifier);
        part.kind = modifier > 0 ? DateKind::NextWeekday
                                 : (modifier < 0 ? DateKind::LastWeekday : DateKind::Weekday);
        part.weekday = wordValue(q + 1, WordKind::Weekday);
        q += 2;
    } else if (isWord(q, WordKind::Modifier) && wordValue(q, WordKind::Modifier) == 0
        && isWord(q + 1, WordKind::PartOfDay)) {
        part.kind = DateKind::Offset;
        part.partOfDay = wordValue(q + 1, WordKind::PartOfDay);
        part.endToken = q + 2;
        return part;
    } else if (isWord(q, WordKind::ShortWeekday)) {
        // "Fri, Mar 6", "Sat 10am", "Sun at 9"; never the word alone ("sun", "sat").
        part.kind = DateKind::Weekday;
        part.weekday = wordValue(q, WordKind::ShortWeekday);
        ++q;
        if (isGluedPunct(q, u'.'))
            ++q;
        qsizetype r = q;
        if (isPunct(r, u','))
            ++r;
        if (auto explicitDate = parseCalendarDate(r))
            return explicitDate;
        if (auto numeric = parseNumericDate(r))
            return numeric;
        const bool at = isWord(r, WordKind::At);
        if (!parseTime(at ? r + 1 : r, at))
            return std::nullopt;
    } else if (isWord(q, WordKind::Weekday)) {
        part.kind = DateKind::Weekday;
        part.weekday = wordValue(q, WordKind::Weekday);
        ++q;
        if (isWord(q, WordKind::Modifier) && wordValue(q, WordKind::Modifier) != 0) {
            part.kind = wordValue(q, WordKind::Modifier) > 0 ? DateKind::NextWeekday
                                                             : DateKind::LastWeekday;
            ++q;
        } else {
            // "Friday, March 6": the calendar date says which Friday.
            qsizetype r = q;
            if (isPunct(r, u','))
                ++r;
            if (auto explicitDate = parseCalendarDate(r))
                return explicitDate;
            if (auto numeric = parseNumericDate(r))
                return numeric;
        }
    } else {
        return std::nullopt;
    }
    if (isWord(q, WordKind::PartOfDay)) {
        part.partOfDay = wordValue(q, WordKind::PartOfDay);
        ++q;
    }
    part.endToken = q;
    return part;
}

} // namespace DateDetection
