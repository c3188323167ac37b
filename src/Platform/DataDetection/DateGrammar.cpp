#include "Platform/DataDetection/DateGrammar_p.h"

namespace DateDetection {

// A phrase starting at token k: its token end and its match (without offsets).
bool Grammar::parse(qsizetype k, qsizetype& end, DateMatch& match)
{
    const Token* first = tok(k);
    if (!first || !canStart(k))
        return false;
    qsizetype p = k;
    bool afterAt = false;
    // "at", "on", "alle", and "alle ore"
    while (p < k + 2 && isWord(p, WordKind::At)) {
        afterAt = true;
        ++p;
    }
    std::optional<DatePart> date;
    std::optional<TimePart> time;
    if ((date = parseDate(p))) {
        p = date->endToken;
        if (date->kind != DateKind::Instant || date->spanInDays) {
            qsizetype q = p;
            bool connected = false;
            if (isPunct(q, u',')) {
                ++q;
                connected = true;
            }
            if (isWord(q, WordKind::At)) {
                ++q;
                connected = true;
            }
            if ((time = parseTime(q, connected)))
                p = time->endToken;
        }
    } else if ((time = parseTime(p, afterAt))) {
        p = time->endToken;
        qsizetype q = p;
        if (isPunct(q, u','))
            ++q;
        if (isWord(q, WordKind::At))
            ++q;
        if (auto after = parseDate(q); after && after->kind != DateKind::Instant) {
            date = after;
            p = after->endToken;
        }
    } else {
        return false;
    }
    // A phrase glued to a following word or number is part of something else.
    if (const Token* next = tok(p); next && !next->gap && next->kind != TokenKind::Punct)
        return false;
    resolve(date, time, match);
    end = p;
    return true;
}

// A phrase does not start inside a word or a number ("A5", "x10pm").
bool Grammar::canStart(qsizetype k)
{
    const Token* t = tok(k);
    if (t->kind == TokenKind::Punct)
        return false;
    if (t->kind == TokenKind::Word && t->word.kind == WordKind::None)
        return false;
    if (k > 0 && !t->gap) {
        const Token* before = tok(k - 1);
        if (before && before->kind != TokenKind::Punct)
            return false;
        // Nor in the middle of a number such as 1.5 or 3/4.
        if (before && k > 1
            && (before->value == u'.' || before->value == u'/' || before->value == u':')) {
            const Token* b2 = tok(k - 2);
            if (b2 && b2->kind == TokenKind::Number && !before->gap)
                return false;
        }
    }
    return true;
}

} // namespace DateDetection
