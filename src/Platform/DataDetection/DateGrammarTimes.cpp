#include "Platform/DataDetection/DateGrammar_p.h"

namespace DateDetection {

std::optional<ClockTime> Grammar::parseClock(qsizetype p, bool allowBare)
{
    if (isWord(p, WordKind::Noon))
        return ClockTime { 12, 0, -1, true, false, p + 1 };
    if (isWord(p, WordKind::Midnight))
        return ClockTime { 0, 0, -1, true, false, p + 1 };
    if (!isNumber(p))
        return std::nullopt;
    ClockTime clock;
    clock.hour = tok(p)->value;
    clock.leadingZero = tok(p)->digits == 2 && clock.hour < 10;
    qsizetype q = p + 1;
    bool dotted = false;
    if ((isGluedPunct(q, u':') || isGluedPunct(q, u'.')) && isGluedNumber(q + 1, 2)) {
        dotted = isPunct(q, u'.');
        clock.minute = tok(q + 1)->value;
        if (clock.minute > 59)
            return std::nullopt;
        clock.strong = !dotted;
        q += 2;
    }
    // am, pm, a.m., p.m.
    if (isWord(q, WordKind::Meridiem)) {
        clock.meridiem = wordValue(q, WordKind::Meridiem);
        ++q;
    } else if (const Token* t = tok(q); t && t->kind == TokenKind::Word && t->end - t->start == 1
               && isGluedPunct(q + 1, u'.')) {
        const Token* m = tok(q + 2);
        if (m && m->kind == TokenKind::Word && !m->gap && m->end - m->start == 1) {
            // One-letter words: the tokenizer keeps their start, look at the letters.
            const char16_t a = firstLetter(t);
            const char16_t b = firstLetter(m);
            if ((a == u'a' || a == u'p') && b == u'm') {
                clock.meridiem = a == u'p' ? 1 : 0;
                q += 3;
                if (isGluedPunct(q, u'.'))
                    ++q;
            }
        }
    }
    if (clock.meridiem >= 0) {
        if (clock.hour < 1 || clock.hour > 12)
            return std::nullopt;
        clock.hour = clock.hour % 12 + (clock.meridiem == 1 ? 12 : 0);
        clock.strong = true;
    } else if (clock.hour > 23) {
        return std::nullopt;
    }
    if (!clock.strong && !allowBare)
        return std::nullopt;
    clock.end = q;
    return clock;
}

std::optional<TimePart> Grammar::parseTime(qsizetype p, bool afterAt)
{
    std::optional<ClockTime> start;
    std::optional<ClockTime> end;
    qsizetype q = p;
    if (isWord(q, WordKind::From)) {
        const bool between = wordValue(q, WordKind::From) == 1;
        start = parseClock(q + 1, true);
        if (!start)
            return std::nullopt;
        q = start->end;
        const bool joined
            = between ? isWord(q, WordKind::And) : (isWord(q, WordKind::To) || isRangeDash(q));
        if (!joined)
            return std::nullopt;
        end = parseClock(q + 1, true);
        if (!end)
            return std::nullopt;
        q = end->end;
    } else {
        start = parseClock(q, true);
        if (!start)
            return std::nullopt;
        q = start->end;
        const bool dash = isRangeDash(q);
        if (dash || (isWord(q, WordKind::To) && !isWord(q, WordKind::At))) {
            end = parseClock(q + 1, true);
            // A bare number on both sides ("9-5") is a score or a count, not a time.
            if (end && !(start->strong || end->strong || afterAt))
                end.reset();
            if (end)
                q = end->end;
        }
        if (!end && !start->strong && !afterAt)
            return std::nullopt;
    }
    TimePart part;
    // "3-4pm": the first hour takes the second one's meridiem when that keeps it earlier.
    if (end && start->meridiem < 0 && end->meridiem >= 0 && start->hour <= 12) {
        const int hour12 = start->hour % 12;
        const int candidate = hour12 + (end->meridiem == 1 ? 12 : 0);
        const int endMinutes = end->hour * 60 + end->minute;
        if (candidate * 60 + start->minute <= endMinutes)
            start->hour = candidate;
        else
            start->hour = hour12;
        start->meridiem = end->meridiem;
    }
    // "from 9 to 5": an end before the start is read in the afternoon.
    if (end && end->meridiem < 0 && end->hour < 12
        && end->hour * 60 + end->minute <= start->hour * 60 + start->minute
        && (end->hour + 12) * 60 + end->minute > start->hour * 60 + start->minute)
        end->hour += 12;
    part.start = QTime(start->hour, start->minute);
    if (end)
        part.end = QTime(end->hour, end->minute);
    part.adjustable = start->meridiem < 0 && start->hour < 12 && start->hour > 0;
    part.endAdjustable = end && end->meridiem < 0 && end->hour < 12;
    // "at 9 in the morning", "alle 8 di sera"
    qsizetype r = q;
    if (isWord(r, WordKind::In) && isWord(r + 1, WordKind::The)
        && isWord(r + 2, WordKind::PartOfDay)) {
        part.partOfDay = wordValue(r + 2, WordKind::PartOfDay);
        q = r + 3;
    } else if ((isWord(r, WordKind::At) || isWord(r, WordKind::Of))
        && isWord(r + 1, WordKind::PartOfDay)) {
        part.partOfDay = wordValue(r + 1, WordKind::PartOfDay);
        q = r + 2;
    }
    // "at 3" means 15:00; "from 2 to 4" 14:00 to 16:00, when the end stays after the start.
    part.early = part.adjustable && !start->leadingZero && start->hour <= 6
        && (!end || (part.endAdjustable && !end->leadingZero && end->hour >= start->hour));
    part.midnight = isWordAt(p, WordKind::Midnight)
        || (isWord(p, WordKind::From) && isWordAt(p + 1, WordKind::Midnight));
    part.endToken = q;
    return part;
}

} // namespace DateDetection
