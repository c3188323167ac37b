/*
 * Reads a day from the tokens starting at an index and returns it as a DatePart whose endToken is
 * the first token left unread; nullopt means no day was read there. parseDate tries spans and
 * calendar dates first, then "now", relative days, weekdays and whole weeks, months or years.
 * parseWeekday deals with what may follow a weekday name. Phrases like "next Friday" stay a
 * DateKind that Grammar::resolve turns into a date, while a named week is worked out here from
 * m_today.
 */
#include "Platform/DataDetection/DateGrammar_p.h"

namespace DateDetection {

std::optional<DatePart> Grammar::parseDate(qsizetype p, int dayContext)
{
    if (dayContext == NoDayContext) {
        if (auto span = parseSpan(p))
            return span;
    }
    if (auto numeric = parseNumericDate(p, dayContext))
        return numeric;
    if (auto calendarDate = parseCalendarDate(p))
        return calendarDate;
    if (auto dayOfMonth = parseDayOfMonth(p, dayContext))
        return dayOfMonth;
    DatePart part;
    qsizetype q = p;
    if (isWord(q, WordKind::Now)) {
        part.kind = DateKind::Instant;
        part.instant = m_reference;
        part.endToken = q + 1;
        return part;
    }
    // "the day after tomorrow": the last word must be a DayOffset of 1, and the four tokens
    // together count as offset 2.
    if (isWord(q, WordKind::The) && isWord(q + 1, WordKind::Unit)
        && wordValue(q + 1, WordKind::Unit) == Days && isWord(q + 2, WordKind::After)
        && isWord(q + 3, WordKind::DayOffset) && wordValue(q + 3, WordKind::DayOffset) == 1) {
        part.kind = DateKind::Offset;
        part.offset = 2;
        q += 4;
    } else if (isWord(q, WordKind::DayOffset)) {
        part.kind = DateKind::Offset;
        part.offset = wordValue(q, WordKind::DayOffset);
        // "domattina": a day and its part in one word
        if (tok(q)->word.alternative == WordKind::PartOfDay)
            part.partOfDay = tok(q)->word.alternativeValue;
        ++q;
    } else if (isWord(q, WordKind::DayPart)) {
        part.kind = DateKind::Offset;
        part.partOfDay = wordValue(q, WordKind::DayPart);
        // Returns before the shared tail below, so a second part-of-day word stays unread.
        part.endToken = q + 1;
        return part;
    } else if (isWord(q, WordKind::Modifier)
        && (isWord(q + 1, WordKind::Weekday) || isWord(q + 1, WordKind::ShortWeekday))) {
        // "next Friday", "this Fri.", "il prossimo martedì"
        const int modifier = wordValue(q, WordKind::Modifier);
        // resolve keeps the three apart: on a Friday, "next Friday" is 7 days ahead, "last Friday"
        // 7 days back, and "this Friday" is today unless its time has passed. On a Wednesday "next
        // Friday" is only 2 days ahead.
        part.kind = modifier > 0 ? DateKind::NextWeekday
                                 : (modifier < 0 ? DateKind::LastWeekday : DateKind::Weekday);
        const bool shortName = !isWord(q + 1, WordKind::Weekday);
        part.weekday = wordValue(q + 1, shortName ? WordKind::ShortWeekday : WordKind::Weekday);
        q += 2;
        if (shortName && isGluedPunct(q, u'.'))
            ++q;
    } else if (isWord(q, WordKind::Modifier) && wordValue(q, WordKind::Modifier) == 0
        && isWord(q + 1, WordKind::PartOfDay)) {
        part.kind = DateKind::Offset;
        part.partOfDay = wordValue(q + 1, WordKind::PartOfDay);
        part.endToken = q + 2;
        return part;
    } else if (isWord(q, WordKind::ShortWeekday)) {
        return parseWeekday(q, true);
    } else if (isWord(q, WordKind::Weekday)) {
        return parseWeekday(q, false);
    } else {
        // "next week", "next week Friday", "la settimana prossima", "il mese prossimo",
        // "next year"
        qsizetype r = q;
        if (isWord(r, WordKind::The))
            ++r;
        int modifier = 0;
        int unit = 0;
        if (isWord(r, WordKind::Modifier) && isWord(r + 1, WordKind::Unit)) {
            modifier = wordValue(r, WordKind::Modifier);
            unit = wordValue(r + 1, WordKind::Unit);
            r += 2;
        } else if (isWord(r, WordKind::Unit) && isWord(r + 1, WordKind::Modifier)) {
            unit = wordValue(r, WordKind::Unit);
            modifier = wordValue(r + 1, WordKind::Modifier);
            r += 2;
        } else {
            return std::nullopt;
        }
        // "this month" and "this year" do not settle on a day. "this week" goes on, because a
        // weekday after it can.
        if (modifier == 0 && unit != Weeks)
            return std::nullopt;
        part.kind = DateKind::Explicit;
        switch (unit) {
        case Weeks: {
            // s runs ahead over the comma and "on", and r follows only once a weekday is found.
            // Otherwise the comma stays unread.
            qsizetype s = r;
            if (isPunct(s, u','))
                ++s;
            if (isWord(s, WordKind::On))
                ++s;
            if (isWord(s, WordKind::Weekday)) {
                part.day = weekdayInWeek(modifier, wordValue(s, WordKind::Weekday));
                r = s + 1;
            } else if (modifier == 0) {
                return std::nullopt;
            } else {
                // Without a weekday the day keeps today's: said on a Wednesday, "next week" is the
                // Wednesday after.
                part.day = m_today.addDays(7 * modifier);
            }
            break;
        }
        case Months:
            // QDate stays within the target month: one month after January 31 is the last day of
            // February.
            part.day = m_today.addMonths(modifier);
            break;
        case Years:
            part.day = m_today.addYears(modifier);
            break;
        default:
            return std::nullopt;
        }
        q = r;
    }
    // Branches that have not returned end here, as in "tomorrow evening". A part of day found here
    // replaces one that came with a one-word form.
    if (isWord(q, WordKind::PartOfDay)) {
        part.partOfDay = wordValue(q, WordKind::PartOfDay);
        ++q;
    }
    part.endToken = q;
    return part;
}

// A weekday and what may follow it: "Friday", "Friday next", "Friday of next week",
// "venerdì della prossima settimana", "Friday, March 6", "Friday the 13th", "venerdì 13",
// "Friday evening"; a short name ("Fri") only before a date or a time.
std::optional<DatePart> Grammar::parseWeekday(qsizetype p, bool shortName)
{
    DatePart part;
    part.kind = DateKind::Weekday;
    part.weekday = wordValue(p, shortName ? WordKind::ShortWeekday : WordKind::Weekday);
    const bool italian = tok(p)->word.language == Language::Italian;
    qsizetype q = p + 1;
    if (shortName && isGluedPunct(q, u'.'))
        ++q;
    // Must come before the bare modifier: in "Friday next week" that branch would take "next"
    // alone, leave "week" unread and give the coming Friday.
    if (const auto week = weekAfter(q)) {
        part.kind = DateKind::Explicit;
        part.day = weekdayInWeek(week->first, part.weekday);
        q = week->second;
    } else if (!shortName && isWord(q, WordKind::Modifier)
        && wordValue(q, WordKind::Modifier) != 0) {
        part.kind
            = wordValue(q, WordKind::Modifier) > 0 ? DateKind::NextWeekday : DateKind::LastWeekday;
        ++q;
    } else {
        // "Friday, March 6": the calendar date says which Friday.
        qsizetype r = q;
        if (isPunct(r, u','))
            ++r;
        if (auto explicitDate = parseCalendarDate(r))
            return explicitDate;
        if (auto numeric = parseNumericDate(r, OrdinalDay))
            return numeric;
        // An Italian name lets a plain number follow ("venerdì 13"), other names ask for an
        // ordinal ("Friday the 13th").
        if (auto day = parseDayOfMonth(r, italian ? PlainDay : OrdinalDay, part.weekday))
            return day;
        // The time is only probed: endToken still stops before it, which leaves it to be read as
        // the time of this day.
        if (shortName) {
            const bool at = isWord(r, WordKind::At);
            if (!parseTime(at ? r + 1 : r, at))
                return std::nullopt;
        }
    }
    if (isWord(q, WordKind::PartOfDay)) {
        part.partOfDay = wordValue(q, WordKind::PartOfDay);
        ++q;
    }
    part.endToken = q;
    return part;
}

// "next week", "of next week", "della prossima settimana", "della settimana prossima",
// "this week", "di questa settimana", "last week"
std::optional<std::pair<int, qsizetype>> Grammar::weekAfter(qsizetype q)
{
    if (isWord(q, WordKind::Of))
        ++q;
    if (isWord(q, WordKind::The))
        ++q;
    const auto isWeek = [this](qsizetype i) {
        return isWord(i, WordKind::Unit) && wordValue(i, WordKind::Unit) == Weeks;
    };
    // The pair is the number of weeks from this one, as weekdayInWeek takes it, and the index
    // after the phrase.
    if (isWord(q, WordKind::Modifier) && isWeek(q + 1))
        return std::pair { wordValue(q, WordKind::Modifier), q + 2 };
    if (isWeek(q) && isWord(q + 1, WordKind::Modifier))
        return std::pair { wordValue(q + 1, WordKind::Modifier), q + 2 };
    return std::nullopt;
}

// The weekday in the week weeksAhead from this one, weeks starting on the locale's first day.
QDate Grammar::weekdayInWeek(int weeksAhead, int weekday) const
{
    // Calendar counts 1 for Sunday, QDate 1 for Monday.
    const int first = m_calendar.firstWeekday() == 1 ? 7 : m_calendar.firstWeekday() - 1;
    // Adding 7 keeps the remainder from going negative. On a Wednesday (3) with weeks starting on
    // Sunday (7), (3 - 7 + 7) % 7 goes 3 days back to that Sunday.
    const QDate weekStart = m_today.addDays(-((m_today.dayOfWeek() - first + 7) % 7));
    // In that same week Friday (5) lies (5 - 7 + 7) % 7 = 5 days after the start. Each week ahead
    // adds 7, and a negative count goes back.
    return weekStart.addDays(7 * weeksAhead + (weekday - first + 7) % 7);
}

} // namespace DateDetection
