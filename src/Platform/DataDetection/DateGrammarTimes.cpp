/*
 * Reads a clock time or a range of two from the tokens and returns a TimePart for Grammar::resolve
 * to place on a day. parseTime finds the shape of the phrase and calls parseClock for each end,
 * which tries spoken forms, then digits, then number words. Each step looks ahead by index and
 * returns the index after what it read, so a failed attempt consumes nothing. A clock is strong
 * when its own form marks it as a time; a weak one needs support from the words around it. Hours
 * that may still mean the afternoon are flagged, and resolve decides whether to add 12.
 */
#include "Platform/DataDetection/DateGrammar_p.h"

namespace DateDetection {

// Numbers in digits or words ("24", "twenty-four", "twenty four", "ventiquattro").
std::optional<Amount> Grammar::number(qsizetype i, int maxValue)
{
    if (isNumber(i)) {
        const int value = tok(i)->value;
        // A number that is too large fails as a whole, so callers can use maxValue as a range
        // check.
        if (value > maxValue)
            return std::nullopt;
        return Amount { value, i + 1, false };
    }
    if (!isWord(i, WordKind::Count))
        return std::nullopt;
    int value = wordValue(i, WordKind::Count);
    qsizetype end = i + 1;
    // English tens and units: "twenty-four", "forty five"
    if (value >= 20 && value % 10 == 0 && tok(i)->word.language == Language::English) {
        qsizetype j = end;
        if (isGluedPunct(j, u'-'))
            ++j;
        // Only units below ten join the tens: "twenty four" is 20 + 4 = 24, while "twenty twelve"
        // stays 20 and leaves "twelve" unread.
        if (isWord(j, WordKind::Count) && tok(j)->word.language == Language::English
            && wordValue(j, WordKind::Count) < 10) {
            value += wordValue(j, WordKind::Count);
            end = j + 1;
        }
    }
    // Checked after the units are added: with a limit of 24, "twenty five" fails instead of
    // passing as 20.
    if (value > maxValue)
        return std::nullopt;
    return Amount { value, end, true };
}

// "half past 5", "a quarter past ten", "twenty past six", "quarter to 4"
std::optional<ClockTime> Grammar::parseSpokenClock(qsizetype p)
{
    qsizetype q = p;
    if (isWordAt(q, WordKind::Article) && isWord(q + 1, WordKind::Quarter))
        ++q;
    int minutes = 0;
    // Only a quarter can count back from the hour. "half to five" and "ten to four" are not read
    // here.
    bool mayBeTo = false;
    if (isWord(q, WordKind::Half)) {
        minutes = 30;
        ++q;
    } else if (isWord(q, WordKind::Quarter)) {
        minutes = 15;
        mayBeTo = true;
        ++q;
    } else if (const auto n = number(q, 30); n && isWord(n->end, WordKind::Past)) {
        minutes = n->value;
        q = n->end;
    } else {
        return std::nullopt;
    }
    bool to = false;
    if (isWord(q, WordKind::Past) || isWord(q, WordKind::After)) {
        ++q;
    } else if (mayBeTo && isWordAt(q, WordKind::To)) {
        to = true;
        ++q;
    } else {
        return std::nullopt;
    }
    // Spoken forms use the 12-hour clock, so the hour must be 1 to 12.
    const auto hour = number(q, 12);
    if (!hour || hour->value < 1)
        return std::nullopt;
    ClockTime clock;
    clock.hour = hour->value;
    clock.minute = minutes;
    if (to) {
        // Counts back from the named hour: "quarter to 4" is 3:45, and "quarter to 1" wraps to
        // 12:45 instead of 0:45.
        clock.hour = clock.hour == 1 ? 12 : clock.hour - 1;
        clock.minute = 60 - minutes;
    }
    // The wording alone makes this a time, so no "at" is needed.
    clock.strong = true;
    clock.end = hour->end;
    return clock;
}

// Reads one clock time at p. The first part finds the hour and perhaps minutes; the later steps
// add Italian spoken minutes, "o'clock" and am or pm, and then throw out hours out of range,
// quantities and days of a month. The order matters, since each step goes on at the q the last one
// left. allowBare lets a weak clock through, such as a lone "5".
std::optional<ClockTime> Grammar::parseClock(qsizetype p, bool allowBare)
{
    // The -1 stands for no am or pm, which the checks below test as a negative meridiem.
    if (isWord(p, WordKind::Noon))
        return ClockTime { 12, 0, 0, -1, true, false, false, p + 1 };
    // Midnight is hour 0 here. parseTime flags it when it is the start, and resolve then moves it
    // to the end of the day.
    if (isWord(p, WordKind::Midnight))
        return ClockTime { 0, 0, 0, -1, true, false, false, p + 1 };
    std::optional<ClockTime> spoken = parseSpokenClock(p);
    ClockTime clock;
    qsizetype q = p + 1;
    bool spelled = false;
    if (spoken) {
        clock = *spoken;
        q = clock.end;
    } else if (isNumber(p)) {
        clock.hour = tok(p)->value;
        // "05" is written as a 24-hour time, so parseTime does not count it as an early hour that
        // could mean the afternoon.
        clock.leadingZero = tok(p)->digits == 2 && clock.hour < 10;
        const bool colon = isGluedPunct(q, u':');
        if ((colon || isGluedPunct(q, u'.')) && isGluedNumber(q + 1, 2)) {
            clock.minute = tok(q + 1)->value;
            // Minutes above 59 reject the whole clock: "10:75" is not cut down to 10.
            if (clock.minute > 59)
                return std::nullopt;
            // A colon makes a time by itself. "10.30" could be a decimal number and stays weak.
            clock.strong = colon;
            clock.digitMinutes = true;
            q += 2;
            // seconds: "10:00:30", "15.30.45"
            if (isGluedPunct(q, colon ? u':' : u'.') && isGluedNumber(q + 1, 2)) {
                clock.second = tok(q + 1)->value;
                if (clock.second > 59)
                    return std::nullopt;
                q += 2;
            }
        } else if (const Token* h = tok(q); h && h->kind == TokenKind::Word && !h->gap
                   && h->end - h->start == 1 && firstLetter(h) == u'h') {
            // "alle 15h", "15h30": an hour mark; without minutes only after "alle" or "at",
            // since "3h" alone is a length of time.
            if (isGluedNumber(q + 1, 2)) {
                clock.minute = tok(q + 1)->value;
                if (clock.minute > 59)
                    return std::nullopt;
                clock.digitMinutes = true;
                clock.strong = true;
                q += 2;
            } else if (allowBare) {
                ++q;
            }
        }
    } else if (const auto hour = number(p, 24);
               hour && hour->spelled && !isWordAt(p, WordKind::Article)) {
        // "at five", "alle cinque", "five thirty"
        spelled = true;
        clock.hour = hour->value;
        q = hour->end;
        if (const auto minutes = number(q, 59);
            minutes && minutes->spelled && minutes->value >= 10) {
            // Only 10 to 59 count as minutes: "five thirty" is 5:30, while in "five six" the
            // second word stays unread.
            clock.minute = minutes->value;

            q = minutes->end;
        }
    } else {
        return std::nullopt;
    }
    // Italian spoken minutes: "alle 5 e mezza", "e un quarto", "e tre quarti", "e 10",
    // "meno un quarto", "meno 10". Like a spelled hour, they make a time only after "alle".
    if (!spoken && !clock.digitMinutes && clock.minute == 0) {
        // Accepts "e" only in Italian, so an English "5 and 10" is not taken for 5:10.
        if (isWord(q, WordKind::And) && tok(q)->word.language == Language::Italian) {
            const qsizetype r = q + 1;
            if (isWord(r, WordKind::Half)) {
                clock.minute = 30;
                q = r + 1;
            } else if ((isWordAt(r, WordKind::Article) || isWord(r, WordKind::Count))
                && isWord(r + 1, WordKind::Quarter)) {
                const int quarters
                    = isWordAt(r, WordKind::Article) ? 1 : wordValue(r, WordKind::Count);
                // "un quarto" gives 15 and "tre quarti" 45. A larger count would reach the next
                // hour and is left unread.
                if (quarters >= 1 && quarters <= 3) {
                    clock.minute = 15 * quarters;
                    q = r + 2;
                }
            } else if (const auto n = number(r, 59); n && n->value > 0
                       && !isWord(n->end, WordKind::The) && !isGluedPunct(n->end, u':')
                       && !isGluedPunct(n->end, u'.')) {
                // The checks above keep a second clock time apart: in "5 e 10:30" the 10 is an
                // hour, not the minutes of 5.
                clock.minute = n->value;
                q = n->end;
            }
        } else if (isWord(q, WordKind::Minus)) {
            const qsizetype r = q + 1;
            // Stays 0 when no amount follows "meno", and the word is then left unread.
            int before = 0;
            qsizetype after = r;
            if (isWordAt(r, WordKind::Article) && isWord(r + 1, WordKind::Quarter)) {
                before = 15;
                after = r + 2;
            } else if (const auto n = number(r, 30); n && n->value > 0) {
                before = n->value;
                after = n->end;
            }
            // "alle 5 meno un quarto" becomes 4:45 and "alle 5 meno 10" 4:50. An amount of 1 to 30
            // keeps the minutes between 30 and 59, and hour 0 is skipped because it would turn
            // negative.
            if (before && clock.hour >= 1) {
                clock.hour -= 1;
                clock.minute = 60 - before;
                q = after;
            }
        }
    }
    // "o'clock"
    if (const Token* o = tok(q); o && o->kind == TokenKind::Word && o->end - o->start == 1
        && firstLetter(o) == u'o' && isApostrophe(q + 1) && isWord(q + 2, WordKind::Clock)) {
        // The letter, the apostrophe and "clock" are three tokens.
        q += 3;
        clock.strong = true;
    } else if (isWordAt(q, WordKind::Clock) && tok(q)->gap) {
        ++q;
        clock.strong = true;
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
                // Passes the first letter, the dot and the "m". The closing dot is optional, so
                // "p.m" is read too.
                q += 3;
                if (isGluedPunct(q, u'.'))
                    ++q;
            }
        }
    }
    if (clock.meridiem >= 0) {
        // With am or pm only 1 to 12 make sense, so "15 pm" and "0 am" are rejected.
        if (clock.hour < 1 || clock.hour > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before the afternoon is added: 12 am is 0, 12 pm is 12 and
        // 3 pm is 15. From here on the hour is on the 24-hour clock.
        clock.hour = clock.hour % 12 + (clock.meridiem == 1 ? 12 : 0);
        clock.strong = true;
    } else if (clock.hour > 23) {
        // Also drops 24, which the number words above let through.
        return std::nullopt;
    }
    // "12 noon", "12 midnight"
    if (!spoken && clock.hour == 12 && clock.minute == 0 && clock.meridiem < 0
        && (isWord(q, WordKind::Noon) || isWord(q, WordKind::Midnight))) {
        if (isWord(q, WordKind::Midnight))
            clock.hour = 0;
        clock.strong = true;
        ++q;
    }
    // A number with a decimal part or a unit is a quantity: "6.5 kg", "at 10,5", "at 3 km";
    // a bare one before a month is a day ("alle 10 al 6 marzo").
    if (isMeasured(q)
        || (!clock.strong
            && (isWord(q, WordKind::Month)
                || (isWord(q, WordKind::Of) && isWord(q + 1, WordKind::Month)))))
        return std::nullopt;
    // "at one point", "at a time": one before a plain word is a count.
    if (spelled && clock.hour == 1 && !clock.strong && isPlainWord(q))
        return std::nullopt;
    // What is left without a mark of its own counts only where the caller allows a bare hour.
    if (!clock.strong && !allowBare)
        return std::nullopt;
    clock.end = q;
    return clock;
}

// Finds a part of the day named after a time and returns it with the index to go on from. In "di
// stasera" that index is the day word itself, which stays unread because parseDate can take it as
// a day.
std::optional<std::pair<int, qsizetype>> Grammar::partOfDayAfter(qsizetype r)
{
    // "in the afternoon", "at night", "di sera", "del mattino", "della sera", "in the evening"
    if (isWord(r, WordKind::In) && isWord(r + 1, WordKind::The)
        && isWord(r + 2, WordKind::PartOfDay))
        return std::pair { wordValue(r + 2, WordKind::PartOfDay), r + 3 };
    if ((isWord(r, WordKind::At) || isWord(r, WordKind::Of)) && isWord(r + 1, WordKind::PartOfDay))
        return std::pair { wordValue(r + 1, WordKind::PartOfDay), r + 2 };
    if (isWord(r, WordKind::Of) && isWord(r + 1, WordKind::The)
        && isWord(r + 2, WordKind::PartOfDay))
        return std::pair { wordValue(r + 2, WordKind::PartOfDay), r + 3 };
    // "alle 7 di stasera"
    if (isWord(r, WordKind::Of) && isWord(r + 1, WordKind::DayPart))
        return std::pair { wordValue(r + 1, WordKind::DayPart), r + 1 };
    return std::nullopt;
}

// Reads a time or a range at p. afterAt says that an "at" stood just before p, which is enough to
// accept a bare hour.
std::optional<TimePart> Grammar::parseTime(qsizetype p, bool afterAt)
{
    std::optional<ClockTime> start;
    std::optional<ClockTime> end;
    qsizetype q = p;
    const bool from = isWord(q, WordKind::From);
    // "tra le 10 e le 11"
    const bool among = !from && isWord(q, WordKind::In)
        && tok(q)->word.language == Language::Italian && isWordAt(q + 1, WordKind::The);
    if (from || among) {
        const bool between = from && wordValue(q, WordKind::From) == 1;
        // Skips the opening word, and for "tra le" the article as well. Bare hours are allowed,
        // since the range wording itself supports them.
        start = parseClock(q + (among ? 2 : 1), true);
        if (!start)
            return std::nullopt;
        q = start->end;
        std::optional<qsizetype> joined;
        if (among) {
            if (isWord(q, WordKind::And))
                joined = isWordAt(q + 1, WordKind::The) ? q + 2 : q + 1;
        } else {
            joined = rangeJoiner(q, between);
        }
        if (!joined)
            return std::nullopt;
        // After an opening "from" or "tra le" both ends are needed; a lone start is no time here.
        end = parseClock(*joined, true);
        if (!end)
            return std::nullopt;
        q = end->end;
    } else {
        start = parseClock(q, true);
        if (!start)
            return std::nullopt;
        q = start->end;
        const bool dash = isRangeDash(q);
        // A word that can also mean "at" does not join two times here.
        if (dash || (isWord(q, WordKind::To) && !isWord(q, WordKind::At))) {
            // If no clock follows the dash or "to", the start stands alone and the dash stays
            // unread.
            end = parseClock(q + 1, true);
            // A bare number on both sides ("9-5") is a score or a count, not a time.
            if (end && !(start->strong || end->strong || afterAt))
                end.reset();
            if (end)
                q = end->end;
        }
        if (!end && !start->strong && !afterAt) {
            // A bare hour with its part of the day: "6 in the afternoon", "11 tonight".
            qsizetype r = q;
            // The comma is skipped only to look for a day word, as in "6, tonight". Neither is
            // consumed here.
            if (isPunct(r, u','))
                ++r;
            const bool dayPart = isWord(r, WordKind::DayPart)
                || (isWord(r, WordKind::Modifier) && wordValue(r, WordKind::Modifier) == 0
                    && isWord(r + 1, WordKind::PartOfDay));
            if (!dayPart && !partOfDayAfter(q))
                return std::nullopt;
        }
    }
    TimePart part;
    // "3-4pm": the first hour takes the second one's meridiem when that keeps it earlier.
    if (end && start->meridiem < 0 && end->meridiem >= 0 && start->hour <= 12) {
        const int hour12 = start->hour % 12;
        // In "3-4pm" the candidate is 15, not after 16:00, so the start is 15:00. In "11-1pm" it
        // would be 23, after 13:00, so the start stays 11:00. In "12-1pm" the remainder 0 plus 12
        // gives noon.
        const int candidate = hour12 + (end->meridiem == 1 ? 12 : 0);
        const int endMinutes = end->hour * 60 + end->minute;
        if (candidate * 60 + start->minute <= endMinutes)
            start->hour = candidate;
        else
            start->hour = hour12;
        // Marks the start as settled even where it stayed in the morning, so it is not adjustable
        // below and resolve does not add 12 hours again.
        start->meridiem = end->meridiem;
    }
    // "from 9 to 5": an end before the start is read in the afternoon.
    if (end && end->meridiem < 0 && end->hour < 12
        && end->hour * 60 + end->minute <= start->hour * 60 + start->minute
        && (end->hour + 12) * 60 + end->minute > start->hour * 60 + start->minute)
        end->hour += 12;
    part.start = QTime(start->hour, start->minute, start->second);
    if (end)
        part.end = QTime(end->hour, end->minute, end->second);
    // Only 1 to 11 without am or pm are open to a shift of 12 hours; 0 and 12 stay as read.
    part.adjustable = start->meridiem < 0 && start->hour < 12 && start->hour > 0;
    // An end already moved to the afternoon, such as 17 in "from 9 to 5", is past 12 and is not
    // shifted twice.
    part.endAdjustable = end && end->meridiem < 0 && end->hour < 12;
    // Lets resolve tell "at 3" from "6:45", which means the evening only where 12-hour times are
    // written.
    part.digitMinutes = start->digitMinutes;
    // "at 9 in the morning", "alle 8 di sera"
    if (const auto partOfDay = partOfDayAfter(q)) {
        // A named part of the day takes the place of the early-hour guess in resolve: "alle 8 di
        // sera" becomes 20:00.
        part.partOfDay = partOfDay->first;
        q = partOfDay->second;
    }
    // "at 3" means 15:00; "from 2 to 4" 14:00 to 16:00, when the end stays after the start.
    part.early = part.adjustable && !start->leadingZero && start->hour <= 6
        && (!end || (part.endAdjustable && !end->leadingZero && end->hour >= start->hour));
    // The token where the start clock begins, after "from" or "tra le". Only a start written as
    // midnight sets the flag, which makes resolve use the following day.
    const qsizetype first = from ? p + 1 : (among ? p + 2 : p);
    part.midnight = isWordAt(first, WordKind::Midnight);
    part.endToken = q;
    return part;
}

} // namespace DateDetection
