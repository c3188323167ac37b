#include "Platform/DataDetection/DateGrammar_p.h"

namespace DateDetection {

std::optional<int> Grammar::year(qsizetype i)
{
    if (!isNumber(i, 4) || tok(i)->digits != 4)
        return std::nullopt;
    const int y = tok(i)->value;
    if (y < 1900 || y > 2200)
        return std::nullopt;
    return y;
}

// Month [day] [,] [year] and day [of] month [year], both languages.
std::optional<DatePart> Grammar::parseCalendarDate(qsizetype p)
{
    DatePart part;
    int month = 0;
    int day = 0;
    qsizetype q = p;
    if (isWord(q, WordKind::Month)) {
        month = wordValue(q, WordKind::Month);
        ++q;
        if (isGluedPunct(q, u'.'))
            ++q;
        if (!isNumber(q) || tok(q)->digits > 2)
            return std::nullopt;
        day = tok(q)->value;
        ++q;
        if (isWord(q, WordKind::Ordinal) && !tok(q)->gap)
            ++q;
    } else if (isNumber(q)) {
        day = tok(q)->value;
        ++q;
        if (isWord(q, WordKind::Ordinal) && !tok(q)->gap)
            ++q;
        if (isWord(q, WordKind::Of))
            ++q;
        if (!isWord(q, WordKind::Month))
            return std::nullopt;
        month = wordValue(q, WordKind::Month);
        ++q;
        if (isGluedPunct(q, u'.'))
            ++q;
    } else {
        return std::nullopt;
    }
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
        } else if (part.day.isValid() && part.day < m_today) {
            part.day = QDate(m_today.year() + 1, month, day);
        }
        part.kind = DateKind::NoYear;
    }
    if (!part.day.isValid())
        return std::nullopt;
    part.endToken = end;
    return part;
}

std::optional<DatePart> Grammar::parseNumericDate(qsizetype p)
{
    // 2026-03-05
    if (year(p) && isGluedPunct(p + 1, u'-') && isGluedNumber(p + 2, 2) && isGluedPunct(p + 3, u'-')
        && isGluedNumber(p + 4, 2))
        return makeDate({}, tok(p)->value, tok(p + 2)->value, tok(p + 4)->value, p + 5);
    // 3/5/2026, month first
    if (isNumber(p) && isGluedPunct(p + 1, u'/')
        && isGluedNumber(p + 2, tok(p + 2) ? tok(p + 2)->digits : 0) && tok(p + 2)->digits <= 2
        && isGluedPunct(p + 3, u'/')) {
        const Token* y = tok(p + 4);
        if (y && y->kind == TokenKind::Number && !y->gap && (y->digits == 4 || y->digits == 2)) {
            const int fullYear = y->digits == 2 ? 2000 + y->value : y->value;
            return makeDate({}, fullYear, tok(p)->value, tok(p + 2)->value, p + 5);
        }
    }
    return std::nullopt;
}

} // namespace DateDetection
