#include "Platform/DataDetection/DateGrammar_p.h"

namespace DateDetection {

std::optional<int> Grammar::count(qsizetype i)
{
    if (isNumber(i, 4) && tok(i)->value > 0)
        return tok(i)->value;
    if (isWord(i, WordKind::Count))
        return wordValue(i, WordKind::Count);
    return std::nullopt;
}

// "in 2 hours", "tra 3 giorni", "tra un'ora", "2 weeks from now"
std::optional<DatePart> Grammar::parseSpan(qsizetype p)
{
    qsizetype q = p;
    const bool lead = isWord(q, WordKind::In);
    if (lead)
        ++q;
    const auto n = count(q);
    if (!n)
        return std::nullopt;
    ++q;
    if (isGluedPunct(q, u'\'') || isGluedPunct(q, 0x2019))
        ++q;
    if (!isWord(q, WordKind::Unit))
        return std::nullopt;
    const int unit = wordValue(q, WordKind::Unit);
    ++q;
    if (!lead) {
        if (isWord(q, WordKind::From) && isWord(q + 1, WordKind::Now))
            q += 2;
        else if (isWord(q, WordKind::Hence))
            ++q;
        else
            return std::nullopt;
    }
    DatePart part;
    part.kind = DateKind::Instant;
    switch (unit) {
    case Minutes:
        part.instant = m_reference.addSecs(qint64(*n) * 60);
        break;
    case Hours:
        part.instant = m_reference.addSecs(qint64(*n) * 3600);
        break;
    case Days:
        part.instant = m_calendar.addingDays(m_reference, *n);
        part.spanInDays = true;
        break;
    case Weeks:
        part.instant = m_calendar.addingDays(m_reference, qint64(*n) * 7);
        part.spanInDays = true;
        break;
    case Months:
        part.instant = m_calendar.addingMonths(m_reference, *n);
        part.spanInDays = true;
        break;
    default:
        part.instant = m_calendar.addingYears(m_reference, *n);
        part.spanInDays = true;
        break;
    }
    part.endToken = q;
    return part;
}

} // namespace DateDetection
