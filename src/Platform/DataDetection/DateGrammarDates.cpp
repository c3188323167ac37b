#include "Platform/DataDetection/DateGrammar_p.h"

#include <QTimeZone>

namespace DateDetection {

std::optional<int> Grammar::year(qsizetype i)
{
    if (!isNumber(i, 4) || tok(i)->digits != 4)
        return std::nullopt;
    const int y = tok(i)->value;
    if (y < 1900 || y > 2200)
        return std::nullopt;
    // "May 2025:" is a heading, "2025-26" a season, "2025.3" a number
    if (isGluedPunct(i + 1, u':') || isGluedPunct(i + 1, u'-') || isMeasured(i + 1))
        return std::nullopt;
    return y;
}

// Two-digit years are read within eighty years before and twenty after the present one.
int Grammar::fullYear(int year, int digits) const
{
    if (digits != 2)
        return year;
    const int now = m_today.year();
    int full = now - now % 100 + year;
    if (full > now + 20)
        full -= 100;
    else if (full <= now - 80)
        full += 100;
    return full;
}

// A day of the month as an ordinal: "5th", "1°", "1º", "fifth", "twenty-first", "primo".
std::optional<Amount> Grammar::ordinalDay(qsizetype i)
{
    if (isNumber(i)) {
        const qsizetype s = i + 1;
        const bool suffix = (isWord(s, WordKind::Ordinal) && !tok(s)->gap) || isGluedPunct(s, 0xB0);
        if (!suffix)
            return std::nullopt;
        return Amount { tok(i)->value, s + 1, false };
    }
    if (isWord(i, WordKind::SpelledOrdinal))
        return Amount { wordValue(i, WordKind::SpelledOrdinal), i + 1, true };
    // "twenty-first", "thirty first"
    if (isWord(i, WordKind::Count) && tok(i)->word.language == Language::English) {
        const int tens = wordValue(i, WordKind::Count);
        qsizetype j = i + 1;
        if (isGluedPunct(j, u'-'))
            ++j;
        if ((tens == 20 || tens == 30) && isWord(j, WordKind::SpelledOrdinal)
            && wordValue(j, WordKind::SpelledOrdinal) < 10)
            return Amount { tens + wordValue(j, WordKind::SpelledOrdinal), j + 1, true };
    }
    return std::nullopt;
}

// Month [day] [,] [year] and day [of] month [year], both languages, and a range of days
// ("March 5-7", "5-7 March", "dal 5 al 7 marzo").
std::optional<DatePart> Grammar::parseCalendarDate(qsizetype p)
{
    if (isWord(p, WordKind::From)) {
        // A range of days only: "from 5 to 7 March", "dal 5 al 7 marzo", "between 5 and 7 May"
        qsizetype q = p + 1;
        if (isWordAt(q, WordKind::The))
            ++q;
        std::optional<DatePart> part = parseDayFirst(q);
        if (!part)
            part = parseMonthFirst(q);
        if (!part || !part->lastDay)
            return std::nullopt;
        return part;
    }
    if (auto part = parseMonthFirst(p))
        return part;
    return parseDayFirst(p);
}

std::optional<DatePart> Grammar::parseMonthFirst(qsizetype p)
{
    if (!isWord(p, WordKind::Month))
        return std::nullopt;
    const int month = wordValue(p, WordKind::Month);
    qsizetype q = p + 1;
    if (isGluedPunct(q, u'.'))
        ++q;
    {
        // "July 2017", "luglio 2017", "July, 2017", "marzo del 2027"
        qsizetype r = q;
        if (isPunct(r, u',') || isWord(r, WordKind::Of))
            ++r;
        if (const auto y = year(r))
            return makeDate({}, *y, month, 1, r + 1);
    }
    // "May 24", "May 24th", "May the 24th", "May twenty-fourth"
    qsizetype r = q;
    if (isWordAt(r, WordKind::The))
        ++r;
    int day = 0;
    if (const auto ordinal = ordinalDay(r)) {
        day = ordinal->value;
        q = ordinal->end;
    } else if (isNumber(r)) {
        day = tok(r)->value;
        q = r + 1;
    } else {
        return std::nullopt;
    }
    // A time, not a day: "May 12:30"
    if (isGluedPunct(q, u':'))
        return std::nullopt;
    DatePart part;
    // "March 5-7", "March 5 to 7", "March 5th - 7th"
    if (const auto joined = rangeJoiner(q, false)) {
        if (const auto ordinal = ordinalDay(*joined)) {
            part.lastDay = ordinal->value;
            q = ordinal->end;
        } else if (isNumber(*joined) && !isGluedPunct(*joined + 1, u':')
            && !isWord(*joined + 1, WordKind::Meridiem)) {
            part.lastDay = tok(*joined)->value;
            q = *joined + 1;
        }
        if (part.lastDay && part.lastDay <= day)
            return std::nullopt;
    }
    std::optional<int> y;
    r = q;
    if (isPunct(r, u','))
        ++r;
    if ((y = year(r)))
        q = r + 1;
    return makeDate(part, y, month, day, q);
}

std::optional<DatePart> Grammar::parseDayFirst(qsizetype p)
{
    qsizetype q = p;
    if (isWordAt(q, WordKind::The))
        ++q;
    int day = 0;
    if (const auto ordinal = ordinalDay(q)) {
        day = ordinal->value;
        q = ordinal->end;
    } else if (const auto n = number(q, 31)) {
        day = n->value;
        q = n->end;
    } else {
        return std::nullopt;
    }
    DatePart part;
    // "5-7 March", "dal 5 al 7 marzo", "5th to 7th of May"
    if (const auto joined = rangeJoiner(q, false)) {
        if (const auto ordinal = ordinalDay(*joined)) {
            part.lastDay = ordinal->value;
            q = ordinal->end;
        } else if (const auto n = number(*joined, 31)) {
            part.lastDay = n->value;
            q = n->end;
        }
        if (part.lastDay && part.lastDay <= day)
            return std::nullopt;
    } else if (isWord(q, WordKind::And) && isNumber(q + 1)) {
        // "between 5 and 7 March"
        part.lastDay = tok(q + 1)->value;
        q += 2;
        if (part.lastDay <= day)
            return std::nullopt;
    }
    if (isWord(q, WordKind::Of))
        ++q;
    if (!isWord(q, WordKind::Month))
        return std::nullopt;
    const int month = wordValue(q, WordKind::Month);
    ++q;
    if (isGluedPunct(q, u'.'))
        ++q;
    std::optional<int> y;
    qsizetype r = q;
    if (isPunct(r, u','))
        ++r;
    if ((y = year(r)))
        q = r + 1;
    return makeDate(part, y, month, day, q);
}

std::optional<DatePart> Grammar::makeDate(
    DatePart part, std::optional<int> y, int month, int day, qsizetype end)
{
    if (y) {
        part.day = QDate(*y, month, day);
        part.kind = DateKind::Explicit;
    } else {
        // Forward: a day without a year is the next one to come, today included.
        part.day = QDate(m_today.year(), month, day);
        if (!part.day.isValid() && month == 2 && day == 29) {
            for (int next = m_today.year() + 1; next < m_today.year() + 8 && !part.day.isValid();
                 ++next)
                part.day = QDate(next, month, day);
        } else if (part.day.isValid()
            && QDate(part.day.year(), month, part.lastDay ? part.lastDay : day) < m_today) {
            part.day = QDate(m_today.year() + 1, month, day);
        }
        part.kind = DateKind::NoYear;
    }
    if (!part.day.isValid())
        return std::nullopt;
    if (part.lastDay && !QDate(part.day.year(), month, part.lastDay).isValid())
        return std::nullopt;
    part.endToken = end;
    return part;
}

// The next day of the month with that number, today included; on the weekday when one is
// given and some month of the coming year and a bit has it ("Friday the 13th").
QDate Grammar::nextDayOfMonth(int day, int weekday) const
{
    QDate first;
    QDate month(m_today.year(), m_today.month(), 1);
    for (int i = 0; i < 15; ++i, month = month.addMonths(1)) {
        const QDate candidate(month.year(), month.month(), day);
        if (!candidate.isValid() || candidate < m_today)
            continue;
        if (!first.isValid())
            first = candidate;
        if (weekday == 0 || candidate.dayOfWeek() == weekday)
            return candidate;
    }
    return first;
}

// "on the 15th", "the 15th", "il 15", "on the first", "Friday the 13th", "venerdì 13"
std::optional<DatePart> Grammar::parseDayOfMonth(qsizetype p, int dayContext, int weekday)
{
    qsizetype q = p;
    const bool the = isWordAt(q, WordKind::The) && tok(q)->word.language == Language::English;
    if (the)
        ++q;
    int day = 0;
    bool spelled = false;
    bool ordinal = false;
    if (const auto o = ordinalDay(q)) {
        day = o->value;
        spelled = o->spelled;
        ordinal = true;
        q = o->end;
    } else if (dayContext == PlainDay) {
        const auto n = number(q, 31);
        if (!n)
            return std::nullopt;
        day = n->value;
        spelled = n->spelled;
        q = n->end;
    } else {
        return std::nullopt;
    }
    if (day < 1 || day > 31)
        return std::nullopt;
    // A time or a quantity, not a day: "venerdì 18:00", "Friday 3pm", "il 3 giorni", "il 10%"
    if (isGluedPunct(q, u':') || (isGluedPunct(q, u'.') && isGluedNumberUpTo(q + 1, 2))
        || isWord(q, WordKind::Meridiem) || isWord(q, WordKind::Unit) || isMeasured(q)
        || isWord(q, WordKind::Clock))
        return std::nullopt;
    // "on second thought", "the second meeting", "il primo piano", "on 2nd floor",
    // "the 15th anniversary": an ordinal before a plain word qualifies it.
    if ((spelled || ordinal) && isPlainWord(q))
        return std::nullopt;
    if (dayContext == NoDayContext) {
        // Without "on": "the 15th", or a written ordinal before a time ("15th at 3pm").
        if (spelled || !(the || isWord(q, WordKind::At)))
            return std::nullopt;
    }
    DatePart part;
    part.kind = DateKind::NoYear;
    part.day = nextDayOfMonth(day, weekday);
    if (!part.day.isValid())
        return std::nullopt;
    part.endToken = q;
    return part;
}

std::optional<DatePart> Grammar::parseNumericDate(qsizetype p, int dayContext)
{
    const Token* a = tok(p);
    if (!a || a->kind != TokenKind::Number)
        return std::nullopt;
    const auto separatorAt = [this](qsizetype i) -> char16_t {
        for (const char16_t c : { u'/', u'-', u'.' }) {
            if (isGluedPunct(i, c))
                return c;
        }
        return 0;
    };
    const char16_t sep = separatorAt(p + 1);
    if (!sep || !isGluedNumberUpTo(p + 2, 2))
        return std::nullopt;
    const bool third = isGluedPunct(p + 3, sep) && tok(p + 4)
        && tok(p + 4)->kind == TokenKind::Number && !tok(p + 4)->gap;
    // Part of a longer number or version: "1.2.3.4", "1/2/3/4", "2026-03-05-01"
    const qsizetype after = third ? p + 5 : p + 3;
    if (separatorAt(after) && isGluedNumberUpTo(after + 1, 9))
        return std::nullopt;
    const int first = a->value;
    const int second = tok(p + 2)->value;

    // Year first: "2026-03-05", "2026/3/5", "2026.03.05", and the ISO 8601 date-time.
    if (a->digits == 4) {
        if (!third || tok(p + 4)->digits > 2)
            return std::nullopt;
        auto date = makeDate({}, first, second, tok(p + 4)->value, p + 5);
        if (!date)
            return std::nullopt;
        if (sep == u'-') {
            if (auto dated = parseIsoTime(*date, p + 5))
                return dated;
        }
        return date;
    }
    if (a->digits > 2)
        return std::nullopt;
    // Italian writes the day first whatever the locale ("il 12/04 alle 9:30"); otherwise the
    // locale's order holds.
    const auto order
        = phraseIsItalian() ? IcuDateFormat::NumericDateStyle::DayMonthYear : style().order;
    if (third) {
        const Token* c = tok(p + 4);
        if (c->digits != 2 && c->digits != 4)
            return std::nullopt;
        // Dots make version numbers too: "6.4.12" is none, "15.03.25" and "1.6.2025" are dates.
        if (sep == u'.' && c->digits != 4 && !(a->digits == 2 && tok(p + 2)->digits == 2))
            return std::nullopt;
        const int last = c->value;
        const int y = fullYear(last, c->digits);
        // The locale's order first, the other one where the first gives no date: 15/03/2025
        // is the 15th of March in the United States too.
        std::optional<DatePart> date;
        if (order == IcuDateFormat::NumericDateStyle::YearMonthDay && c->digits == 2)
            date = makeDate({}, fullYear(first, 2), second, last, p + 5);
        // Dotted dates are written day first wherever they are written.
        const bool monthFirst
            = order == IcuDateFormat::NumericDateStyle::MonthDayYear && sep != u'.';
        if (!date)
            date = monthFirst ? makeDate({}, y, first, second, p + 5)
                              : makeDate({}, y, second, first, p + 5);
        if (!date)
            date = monthFirst ? makeDate({}, y, second, first, p + 5)
                              : makeDate({}, y, first, second, p + 5);
        return date;
    }
    // Day and month alone, with a slash only: "12/03", "15/3". "3/4" and "24/7" are a fraction
    // and a round-the-clock service unless a day is expected there ("on 3/4", "3/4 at 8").
    if (sep != u'/')
        return std::nullopt;
    if (dayContext == NoDayContext && !isWord(p + 3, WordKind::At)
        && ((a->digits == 1 && tok(p + 2)->digits == 1) || (first == 24 && second == 7)))
        return std::nullopt;
    const bool dayFirst = order == IcuDateFormat::NumericDateStyle::DayMonthYear;
    std::optional<DatePart> date = dayFirst ? makeDate({}, std::nullopt, second, first, p + 3)
                                            : makeDate({}, std::nullopt, first, second, p + 3);
    if (!date)
        date = dayFirst ? makeDate({}, std::nullopt, first, second, p + 3)
                        : makeDate({}, std::nullopt, second, first, p + 3);
    return date;
}

// The time of an ISO 8601 date-time after its date: "T14:30", "T14:30:05.250", "T14:30Z",
// "T14:30:00+01:00", "T1430-0500".
std::optional<DatePart> Grammar::parseIsoTime(const DatePart& date, qsizetype p)
{
    const Token* t = tok(p);
    if (!t || t->kind != TokenKind::Word || t->gap || t->end - t->start != 1
        || firstLetter(t) != u't' || !isGluedNumber(p + 1, 2))
        return std::nullopt;
    qsizetype q = p + 1;
    const int hour = tok(q)->value;
    int minute = 0;
    int second = 0;
    ++q;
    if (!isGluedPunct(q, u':') || !isGluedNumber(q + 1, 2))
        return std::nullopt;
    minute = tok(q + 1)->value;
    q += 2;
    if (isGluedPunct(q, u':') && isGluedNumber(q + 1, 2)) {
        second = tok(q + 1)->value;
        q += 2;
        // A fraction of a second is dropped.
        if ((isGluedPunct(q, u'.') || isGluedPunct(q, u',')) && isGluedNumberUpTo(q + 1, 9))
            q += 2;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second);
    DatePart part = date;
    part.kind = DateKind::Instant;
    part.exact = true;
    std::optional<int> offset;
    if (const Token* z = tok(q); z && z->kind == TokenKind::Word && !z->gap
        && z->end - z->start == 1 && firstLetter(z) == u'z') {
        offset = 0;
        ++q;
    } else if ((isGluedPunct(q, u'+') || isGluedPunct(q, u'-')) && tok(q + 1)
        && tok(q + 1)->kind == TokenKind::Number && !tok(q + 1)->gap) {
        const int sign = isPunct(q, u'+') ? 1 : -1;
        const Token* h = tok(q + 1);
        int hours = 0;
        int minutes = 0;
        qsizetype r = q + 2;
        if (h->digits == 4) {
            hours = h->value / 100;
            minutes = h->value % 100;
        } else if (h->digits == 2) {
            hours = h->value;
            if (isGluedPunct(r, u':') && isGluedNumber(r + 1, 2)) {
                minutes = tok(r + 1)->value;
                r += 2;
            }
        } else {
            return std::nullopt;
        }
        if (hours > 14 || minutes > 59)
            return std::nullopt;
        offset = sign * (hours * 3600 + minutes * 60);
        q = r;
    }
    part.instant = offset ? QDateTime(date.day, time, QTimeZone(*offset)) : at(date.day, time);
    if (!part.instant.isValid())
        return std::nullopt;
    part.endToken = q;
    return part;
}

} // namespace DateDetection
