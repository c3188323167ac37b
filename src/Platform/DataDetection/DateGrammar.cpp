#include "Platform/DataDetection/DateGrammar_p.h"

namespace DateDetection {

namespace {

// A first end that a second end with a date of its own may follow: a time or a calendar day,
// never a weekday alone ("from Monday to Friday" names two days, not a span).
bool startsRange(const Point& point)
{
    if (point.time)
        return true;
    return point.date
        && (point.date->kind == DateKind::Explicit || point.date->kind == DateKind::NoYear
            || point.date->exact);
}

} // namespace

// A phrase starting at token k: its token end and its match (without offsets).
bool Grammar::parse(qsizetype k, qsizetype& end, DateMatch& match)
{
    const Token* first = tok(k);
    if (!first || !canStart(k))
        return false;
    bool afterAt = false;
    int dayContext = NoDayContext;
    m_phraseStart = k;
    const qsizetype p = prefix(k, afterAt, dayContext);
    std::optional<QDateTime> start;
    double duration = 0;
    qsizetype q = p;
    // A first end and a second one with a date of its own, when the second comes after.
    const auto range = [&](const Point& from, bool between) {
        if (!startsRange(from))
            return false;
        const std::optional<Point> last = parseRangeEnd(from, between);
        if (!last)
            return false;
        setLanguage(k, last->end);
        Point second = *last;
        // "from 10am on March 5 to March 7": the end keeps the start's time.
        if (!second.time && from.time) {
            second.time = from.time;
            second.time->end.reset();
        }
        double ignored = 0;
        const std::optional<QDateTime> begin = resolve(from, ignored);
        std::optional<QDateTime> stop = resolve(second, ignored);
        if (!begin || !stop)
            return false;
        // "from Friday 3pm to Monday 10am": the Monday after that Friday.
        const DateKind kind = second.date->kind;
        if (*stop <= *begin && (kind == DateKind::Weekday || kind == DateKind::NextWeekday))
            stop = m_calendar.addingDays(*stop, 7);
        if (*stop <= *begin)
            return false;
        start = begin;
        duration = double(begin->secsTo(*stop));
        q = last->end;
        return true;
    };
    bool done = false;
    // "from March 5 at 10 to March 6 at 12", "dal 5 marzo al 7 marzo"
    if (p == k && isWord(p, WordKind::From)) {
        if (const auto from = parsePoint(p + 1, false, NoDayContext))
            done = range(*from, wordValue(p, WordKind::From) == 1);
    }
    if (!done) {
        const std::optional<Point> point = parsePoint(p, afterAt, dayContext);
        if (!point)
            return false;
        if (!range(*point, false)) {
            setLanguage(k, point->end);
            start = resolve(*point, duration);
            q = point->end;
        }
    }
    // A phrase glued to a following word or number is part of something else, and so is one
    // that goes on as a host or a path ("10am.example.com", "3pm/4pm").
    if (const Token* next = tok(q); next && !next->gap) {
        if (next->kind != TokenKind::Punct)
            return false;
        if (next->value == u'.' || next->value == u'@' || next->value == u'/') {
            if (const Token* after = tok(q + 1);
                after && !after->gap && after->kind == TokenKind::Word)
                return false;
        }
    }
    match.date = start;
    match.duration = match.date ? duration : 0;
    end = q;
    return true;
}

bool Grammar::phraseIsItalian()
{
    for (qsizetype i = m_phraseStart; i < m_phraseStart + 8; ++i) {
        const Token* t = tok(i);
        if (!t)
            break;
        if (t->kind == TokenKind::Word && t->word.language != Language::Any)
            return t->word.language == Language::Italian;
    }
    return false;
}

std::optional<qsizetype> Grammar::hourMark(qsizetype i)
{
    const Token* t = tok(i);
    if (!t || t->kind != TokenKind::Word || t->end - t->start != 1 || firstLetter(t) != u'h')
        return std::nullopt;
    qsizetype j = i + 1;
    if (isGluedPunct(j, u'.'))
        ++j;
    if (!isNumber(j) || !tok(j)->gap)
        return std::nullopt;
    return j;
}

// The language of the phrase's words says how its times are written.
void Grammar::setLanguage(qsizetype begin, qsizetype end)
{
    m_language = Language::Any;
    for (qsizetype i = begin; i < end && m_language == Language::Any; ++i) {
        if (const Token* t = tok(i); t && t->kind == TokenKind::Word)
            m_language = hourMark(i) ? Language::Italian : t->word.language;
    }
}

// A phrase does not start inside a word or a number ("A5", "x10pm").
bool Grammar::canStart(qsizetype k)
{
    const Token* t = tok(k);
    // "@ 10", "@3pm", but never the middle of an address ("bob@10am.example")
    if (t->kind == TokenKind::Punct)
        return t->value == u'@' && t->gap;
    if (t->kind == TokenKind::Word && t->word.kind == WordKind::None)
        return false;
    if (k > 0 && !t->gap) {
        const Token* before = tok(k - 1);
        if (!before || before->kind != TokenKind::Punct)
            return !before;
        // Nor in the middle of a number such as 1.5, 3/4, 9-5 or 2026-03-05.
        const char16_t c = before->gap ? u' ' : char16_t(before->value);
        const bool separator = c == u'.' || c == u'/' || c == u':' || c == u'-' || c == u',';
        const Token* b2 = k > 1 ? tok(k - 2) : nullptr;
        if (separator && b2 && b2->kind == TokenKind::Number)
            return false;
        // Nor inside an address ("bob@10am.example").
        if (c == u'@' && b2 && b2->kind != TokenKind::Punct)
            return false;
    }
    return true;
}

qsizetype Grammar::prefix(qsizetype k, bool& afterAt, int& dayContext)
{
    qsizetype p = k;
    for (int n = 0; n < 2; ++n) {
        if (isWord(p, WordKind::At) || isPunct(p, u'@')) {
            // "at", "alle", "alle ore", "all'una", "verso le 15", "entro le 18"
            afterAt = true;
            const bool article = tok(p)->word.language == Language::Italian;
            ++p;
            if (isApostrophe(p))
                ++p;
            else if (article && isWordAt(p, WordKind::The) && isNumber(p + 1))
                ++p;
        } else if (const auto mark = hourMark(p)) {
            afterAt = true;
            p = *mark;
        } else if (dayContext == NoDayContext && isWord(p, WordKind::On)) {
            dayContext = tok(p)->word.language == Language::Italian ? PlainDay : OrdinalDay;
            ++p;
        } else if (dayContext == NoDayContext && isWordAt(p, WordKind::The)
            && tok(p)->end - tok(p)->start == 1 && isApostrophe(p + 1)) {
            // "l'8 marzo", "l'anno prossimo"
            dayContext = PlainDay;
            p += 2;
        } else {
            break;
        }
    }
    // "il giorno 15"
    if (dayContext == PlainDay && isWordAt(p, WordKind::Unit)
        && wordValue(p, WordKind::Unit) == Days && isNumber(p + 1))
        ++p;
    return p;
}

std::optional<Point> Grammar::parsePoint(qsizetype p, bool afterAt, int dayContext)
{
    Point point;
    if ((point.date = parseDate(p, dayContext))) {
        point.end = point.date->endToken;
        if (point.date->kind != DateKind::Instant || point.date->spanInDays) {
            qsizetype q = point.end;
            bool connected = false;
            if (isPunct(q, u',')) {
                ++q;
                connected = true;
            }
            if (isWord(q, WordKind::At) || isPunct(q, u'@')) {
                ++q;
                connected = true;
                if (isApostrophe(q))
                    ++q;
            } else if (const auto mark = hourMark(q)) {
                q = *mark;
                connected = true;
            } else if (isWordAt(q, WordKind::Article)
                && (isWord(q + 1, WordKind::Noon) || isWord(q + 1, WordKind::Midnight))) {
                // "domani a mezzogiorno"
                ++q;
            }
            // "tomorrow evening 7": the part of the day makes a bare hour a time.
            if ((point.time = parseTime(q, connected || point.date->partOfDay != 0)))
                point.end = point.time->endToken;
        }
        return point;
    }
    if (dayContext != NoDayContext)
        return std::nullopt;
    if (!(point.time = parseTime(p, afterAt)))
        return std::nullopt;
    point.end = point.time->endToken;
    qsizetype q = point.end;
    if (isPunct(q, u','))
        ++q;
    int context = NoDayContext;
    if (isWord(q, WordKind::At) || isWord(q, WordKind::Of)) {
        // "at 3pm on Friday", "noon of Friday", "mezzanotte di venerdì"
        ++q;
    } else if (isWord(q, WordKind::On)) {
        context = tok(q)->word.language == Language::Italian ? PlainDay : OrdinalDay;
        ++q;
    }
    if (auto after = parseDate(q, context); after && after->kind != DateKind::Instant) {
        point.date = after;
        point.end = after->endToken;
    }
    return point;
}

std::optional<Point> Grammar::parseRangeEnd(const Point& first, bool between)
{
    const auto joined = rangeJoiner(first.end, between);
    if (!joined)
        return std::nullopt;
    bool afterAt = false;
    int dayContext = NoDayContext;
    const qsizetype p = prefix(*joined, afterAt, dayContext);
    auto second = parsePoint(p, afterAt, dayContext);
    if (!second || !second->date
        || (second->date->kind == DateKind::Instant && !second->date->exact))
        return std::nullopt;
    return second;
}

std::optional<qsizetype> Grammar::rangeJoiner(qsizetype i, bool between)
{
    if (between)
        return isWord(i, WordKind::And) ? std::optional<qsizetype>(i + 1) : std::nullopt;
    if (isRangeDash(i) || isPunct(i, 0x2192))
        return i + 1;
    if (isWord(i, WordKind::Until)) {
        // "fino a", "fino al", "fino alle", "fino all'8"
        qsizetype j = i + 1;
        if (isWord(j, WordKind::To) || isWordAt(j, WordKind::Article)) {
            ++j;
            if (isApostrophe(j))
                ++j;
            return j;
        }
        return std::nullopt;
    }
    if (isWord(i, WordKind::To)) {
        qsizetype j = i + 1;
        if (isApostrophe(j))
            ++j;
        return j;
    }
    return std::nullopt;
}

bool Grammar::isMeasured(qsizetype i)
{
    const Token* t = tok(i);
    if (!t)
        return false;
    if (t->kind == TokenKind::Punct) {
        if (!t->gap && (t->value == u'.' || t->value == u',') && isGluedNumberUpTo(i + 1, 9))
            return true;
        return t->value == u'%' || t->value == 0x20AC || t->value == u'$' || t->value == 0xA3;
    }
    return isWord(i, WordKind::Measure);
}

} // namespace DateDetection
