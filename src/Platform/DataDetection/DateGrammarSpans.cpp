#include "Platform/DataDetection/DateGrammar_p.h"

#include <cmath>

namespace DateDetection {

namespace {

double secondsIn(int unit)
{
    switch (unit) {
    case Seconds:
        return 1;
    case Minutes:
        return 60;
    case Hours:
        return 3600;
    default:
        return 0;
    }
}

} // namespace

// An amount of a unit: "2 hours", "1.5 hours", "an hour", "an hour and a half", "two and a
// half hours", "half an hour", "a quarter of an hour", "a couple of days", "un'ora e mezza",
// "mezz'ora", "mezzora", "un quarto d'ora", "un paio di giorni".
std::optional<std::pair<double, int>> Grammar::amountOfUnit(qsizetype i, qsizetype& end)
{
    qsizetype q = i;
    if (isWord(q, WordKind::HalfHour)) {
        end = q + 1;
        return std::pair { 30.0, int(Minutes) };
    }
    double amount = 0;
    bool fraction = false; // the unit is named after "of": "half an hour", "un quarto d'ora"
    if (isWord(q, WordKind::Half)
        || (isWordAt(q, WordKind::Article) && isWord(q + 1, WordKind::Quarter))
        || isWordAt(q, WordKind::Quarter)) {
        if (isWordAt(q, WordKind::Article))
            ++q;
        amount = isWord(q, WordKind::Half) ? 0.5 : 0.25;
        ++q;
        fraction = true;
        // "half an hour", "a quarter of an hour", "un quarto d'ora", "mezz'ora", "half a day"
        if (isWord(q, WordKind::Of))
            ++q;
        if (isApostrophe(q))
            ++q;
        if (isWordAt(q, WordKind::Article)) {
            ++q;
            if (isApostrophe(q))
                ++q;
        }
    } else if (isNumber(q, 4)) {
        amount = tok(q)->value;
        ++q;
        if ((isGluedPunct(q, u'.') || isGluedPunct(q, u',')) && isGluedNumberUpTo(q + 1, 2)) {
            const Token* f = tok(q + 1);
            amount += f->value / std::pow(10.0, f->digits);
            q += 2;
        }
    } else if (isWordAt(q, WordKind::Article) && isWord(q + 1, WordKind::Couple)) {
        // "a couple of days", "un paio di giorni"
        amount = 2;
        q += 2;
        if (isWord(q, WordKind::Of))
            ++q;
    } else if (isWordAt(q, WordKind::Article)) {
        amount = 1;
        ++q;
        if (isApostrophe(q))
            ++q;
    } else if (const auto n = number(q, 99)) {
        amount = n->value;
        q = n->end;
    } else {
        return std::nullopt;
    }
    if (amount <= 0)
        return std::nullopt;
    // "two and a half hours"
    if (!fraction && isWord(q, WordKind::And) && isWordAt(q + 1, WordKind::Article)
        && isWord(q + 2, WordKind::Half) && isWord(q + 3, WordKind::Unit)) {
        amount += 0.5;
        q += 3;
    }
    if (!isWord(q, WordKind::Unit))
        return std::nullopt;
    const int unit = wordValue(q, WordKind::Unit);
    ++q;
    if (fraction && unit != Hours && unit != Days && unit != Minutes)
        return std::nullopt;
    // "an hour and a half", "un'ora e mezza", "due ore e mezzo"
    if (!fraction && isWord(q, WordKind::And)) {
        if (isWordAt(q + 1, WordKind::Article) && isWord(q + 2, WordKind::Half)) {
            amount += 0.5;
            q += 3;
        } else if (isWord(q + 1, WordKind::Half) && tok(q)->word.language == Language::Italian) {
            amount += 0.5;
            q += 2;
        } else if (isWordAt(q + 1, WordKind::Article) && isWord(q + 2, WordKind::Quarter)) {
            // "un'ora e un quarto", "an hour and a quarter"
            amount += 0.25;
            q += 3;
        }
    }
    end = q;
    return std::pair { amount, unit };
}

// "in 2 hours", "tra 3 giorni", "tra un'ora", "2 weeks from now", "5 days ago", "3 giorni fa",
// "in 1 hour and 30 minutes"
std::optional<DatePart> Grammar::parseSpan(qsizetype p)
{
    qsizetype q = p;
    const bool lead = isWord(q, WordKind::In);
    if (lead)
        ++q;
    qsizetype end = q;
    const auto first = amountOfUnit(q, end);
    if (!first)
        return std::nullopt;
    q = end;
    // A second amount of a smaller unit: "1 hour and 30 minutes", "2 ore e 15 minuti".
    double seconds = first->first * secondsIn(first->second);
    if (seconds > 0) {
        qsizetype r = q;
        if (isWord(r, WordKind::And) || isPunct(r, u','))
            ++r;
        qsizetype rest = r;
        if (const auto more = amountOfUnit(r, rest); more && secondsIn(more->second) > 0
            && secondsIn(more->second) < secondsIn(first->second)) {
            seconds += more->first * secondsIn(more->second);
            q = rest;
        }
    }
    int sign = 1;
    if (!lead) {
        if (isWord(q, WordKind::From)
            && (isWord(q + 1, WordKind::Now)
                || (isWord(q + 1, WordKind::DayOffset)
                    && wordValue(q + 1, WordKind::DayOffset) == 0)))
            q += 2;
        else if (isWord(q, WordKind::Hence))
            ++q;
        else if (isWord(q, WordKind::Ago)) {
            sign = -1;
            ++q;
        } else
            return std::nullopt;
    }
    DatePart part;
    part.kind = DateKind::Instant;
    part.endToken = q;
    const double amount = first->first * sign;
    const bool whole = first->first == std::floor(first->first);
    if (seconds > 0) {
        part.instant = m_reference.addSecs(qint64(std::llround(seconds)) * sign);
        return part;
    }
    switch (first->second) {
    case Days:
        if (!whole) {
            part.instant = m_reference.addSecs(qint64(std::llround(amount * 86400)));
            return part;
        }
        part.instant = m_calendar.addingDays(m_reference, qint64(amount));
        break;
    case Weeks:
        if (!whole)
            return std::nullopt;
        part.instant = m_calendar.addingDays(m_reference, qint64(amount) * 7);
        break;
    case Months:
        if (!whole)
            return std::nullopt;
        part.instant = m_calendar.addingMonths(m_reference, int(amount));
        break;
    default:
        if (!whole)
            return std::nullopt;
        part.instant = m_calendar.addingYears(m_reference, int(amount));
        break;
    }
    part.spanInDays = true;
    return part;
}

} // namespace DateDetection
