#include "Platform/DataDetection/DateDetector.h"

#include "Platform/Clock/Clock.h"

#include <QHash>
#include <QString>

#include <deque>

namespace {

// --- words ----------------------------------------------------------------------------------

enum class WordKind {
    None,
    Month, // value 1..12
    Weekday, // value 1 (Monday) .. 7
    ShortWeekday, // "Fri": a weekday only before a date or a time
    DayOffset, // today, tomorrow...: value in days
    DayPart, // value: a PartOfDay, today implied (tonight, stasera)
    Now,
    Modifier, // this 0, next 1, last -1
    PartOfDay, // value: a PartOfDay
    Meridiem, // am 0, pm 1
    Noon,
    Midnight,
    At, // at, on, alle, il, ore
    From, // from, dalle; value 1 for "between", which takes "and"
    To, // to, until, alle (after dalle)
    In, // in, tra, fra
    Unit, // value: a SpanUnit
    Count, // a, an, one... un, due...
    Ordinal, // st, nd, rd, th
    Of, // of, di
    And,
    The,
    After,
    Hence, // later
};

enum PartOfDay { Morning = 1, Afternoon, Evening, Night };
enum SpanUnit { Minutes = 1, Hours, Days, Weeks, Months, Years };

struct WordInfo
{
    WordKind kind = WordKind::None;
    int value = 0;
    // A second reading of the same word ("ore" is both "at" and "hours").
    WordKind alternative = WordKind::None;
    int alternativeValue = 0;
};

using WordTable = QHash<QString, WordInfo>;

const WordTable& words()
{
    static const WordTable table = [] {
        WordTable t;
        const auto add
            = [&t](std::initializer_list<const char16_t*> list, WordKind kind, int value = 0) {
                  for (const char16_t* w : list) {
                      WordInfo& info = t[QString::fromUtf16(w)];
                      if (info.kind == WordKind::None) {
                          info.kind = kind;
                          info.value = value;
                      } else {
                          info.alternative = kind;
                          info.alternativeValue = value;
                      }
                  }
              };
        const char16_t* monthsEn[12][3] = {
            { u"january", u"jan", nullptr },
            { u"february", u"feb", nullptr },
            { u"march", u"mar", nullptr },
            { u"april", u"apr", nullptr },
            { u"may", nullptr, nullptr },
            { u"june", u"jun", nullptr },
            { u"july", u"jul", nullptr },
            { u"august", u"aug", nullptr },
            { u"september", u"sep", u"sept" },
            { u"october", u"oct", nullptr },
            { u"november", u"nov", nullptr },
            { u"december", u"dec", nullptr },
        };
        const char16_t* monthsIt[12][2] = {
            { u"gennaio", u"gen" },
            { u"febbraio", u"feb" },
            { u"marzo", u"mar" },
            { u"aprile", u"apr" },
            { u"maggio", u"mag" },
            { u"giugno", u"giu" },
            { u"luglio", u"lug" },
            { u"agosto", u"ago" },
            { u"settembre", u"set" },
            { u"ottobre", u"ott" },
            { u"novembre", u"nov" },
            { u"dicembre", u"dic" },
        };
        for (int m = 0; m < 12; ++m) {
            for (const char16_t* w : monthsEn[m]) {
                if (w)
                    add({ w }, WordKind::Month, m + 1);
            }
            for (const char16_t* w : monthsIt[m]) {
                if (!t.contains(QString::fromUtf16(w)))
                    add({ w }, WordKind::Month, m + 1);
            }
        }
        const char16_t* weekdays[7][4] = {
            { u"monday", u"lunedì", u"lunedi", nullptr },
            { u"tuesday", u"martedì", u"martedi", nullptr },
            { u"wednesday", u"mercoledì", u"mercoledi", nullptr },
            { u"thursday", u"giovedì", u"giovedi", nullptr },
            { u"friday", u"venerdì", u"venerdi", nullptr },
            { u"saturday", u"sabato", nullptr, nullptr },
            { u"sunday", u"domenica", nullptr, nullptr },
        };
        for (int d = 0; d < 7; ++d) {
            for (const char16_t* w : weekdays[d]) {
                if (w)
                    add({ w }, WordKind::Weekday, d + 1);
            }
        }
        // Italian "mar" is left out: it is March's short name too.
        const char16_t* shortWeekdays[7][4] = {
            { u"mon", u"lun", nullptr, nullptr },
            { u"tue", u"tues", nullptr, nullptr },
            { u"wed", u"mer", nullptr, nullptr },
            { u"thu", u"thur", u"thurs", u"gio" },
            { u"fri", u"ven", nullptr, nullptr },
            { u"sat", u"sab", nullptr, nullptr },
            { u"sun", u"dom", nullptr, nullptr },
        };
        for (int d = 0; d < 7; ++d) {
            for (const char16_t* w : shortWeekdays[d]) {
                if (w)
                    add({ w }, WordKind::ShortWeekday, d + 1);
            }
        }
        add({ u"today", u"oggi" }, WordKind::DayOffset, 0);
        add({ u"tomorrow", u"domani" }, WordKind::DayOffset, 1);
        add({ u"yesterday", u"ieri" }, WordKind::DayOffset, -1);
        add({ u"dopodomani" }, WordKind::DayOffset, 2);
        add({ u"tonight", u"stasera", u"stanotte" }, WordKind::DayPart, Night);
        add({ u"stamattina", u"stamani" }, WordKind::DayPart, Morning);
        add({ u"now", u"adesso" }, WordKind::Now);
        add({ u"this", u"questo", u"questa", u"coming" }, WordKind::Modifier, 0);
        add({ u"next", u"prossimo", u"prossima" }, WordKind::Modifier, 1);
        add({ u"last", u"scorso", u"scorsa" }, WordKind::Modifier, -1);
        add({ u"morning", u"mattina", u"mattino" }, WordKind::PartOfDay, Morning);
        add({ u"afternoon", u"pomeriggio" }, WordKind::PartOfDay, Afternoon);
        add({ u"evening", u"sera" }, WordKind::PartOfDay, Evening);
        add({ u"night", u"notte" }, WordKind::PartOfDay, Night);
        add({ u"am" }, WordKind::Meridiem, 0);
        add({ u"pm" }, WordKind::Meridiem, 1);
        add({ u"noon", u"midday", u"mezzogiorno" }, WordKind::Noon);
        add({ u"midnight", u"mezzanotte" }, WordKind::Midnight);
        add({ u"at", u"on", u"il", u"ore", u"alle", u"all", u"alla" }, WordKind::At);
        add({ u"from", u"dalle", u"dalla", u"dall" }, WordKind::From);
        add({ u"between" }, WordKind::From, 1);
        add({ u"to", u"until", u"till", u"alle", u"all", u"alla" }, WordKind::To);
        add({ u"in", u"tra", u"fra", u"within" }, WordKind::In);
        add({ u"minute", u"minutes", u"min", u"mins", u"minuto", u"minuti" }, WordKind::Unit,
            Minutes);
        add({ u"hour", u"hours", u"hr", u"hrs", u"ora", u"ore" }, WordKind::Unit, Hours);
        add({ u"day", u"days", u"giorno", u"giorni" }, WordKind::Unit, Days);
        add({ u"week", u"weeks", u"settimana", u"settimane" }, WordKind::Unit, Weeks);
        add({ u"month", u"months", u"mese", u"mesi" }, WordKind::Unit, Months);
        add({ u"year", u"years", u"anno", u"anni" }, WordKind::Unit, Years);
        add({ u"a", u"an", u"one", u"un", u"una", u"uno" }, WordKind::Count, 1);
        const char16_t* countsEn[]
            = { u"two", u"three", u"four", u"five", u"six", u"seven", u"eight", u"nine", u"ten" };
        const char16_t* countsIt[] = { u"due", u"tre", u"quattro", u"cinque", u"sei", u"sette",
            u"otto", u"nove", u"dieci" };
        for (int i = 0; i < 9; ++i) {
            add({ countsEn[i] }, WordKind::Count, i + 2);
            add({ countsIt[i] }, WordKind::Count, i + 2);
        }
        add({ u"st", u"nd", u"rd", u"th" }, WordKind::Ordinal);
        add({ u"of", u"di", u"del", u"della" }, WordKind::Of);
        add({ u"and", u"e" }, WordKind::And);
        add({ u"the", u"le" }, WordKind::The);
        add({ u"after" }, WordKind::After);
        add({ u"later", u"hence" }, WordKind::Hence);
        return t;
    }();
    return table;
}

// --- tokens ---------------------------------------------------------------------------------

enum class TokenKind { Word, Number, Punct };

struct Token
{
    TokenKind kind = TokenKind::Punct;
    qsizetype start = 0;
    qsizetype end = 0;
    bool gap = false; // white space before it
    int value = 0; // a number's value (-1 when too long), a punctuation character
    int digits = 0;
    WordInfo word;
};

inline bool isWordLetter(QChar c)
{
    return c.isLetter() || c.isMark();
}

// Reads tokens on demand and forgets the ones the grammar has passed, so that memory stays
// bounded however long the text is.
class TokenStream
{
public:
    explicit TokenStream(QStringView text)
        : m_text(text)
    {
    }

    // The token at absolute index i, or null past the end.
    const Token* at(qsizetype i)
    {
        if (i < m_base)
            return nullptr;
        while (i - m_base >= qsizetype(m_tokens.size())) {
            if (!readOne())
                return nullptr;
        }
        return &m_tokens[std::size_t(i - m_base)];
    }

    // Tokens before i are not needed any more.
    void release(qsizetype i)
    {
        while (m_base < i && !m_tokens.empty()) {
            m_tokens.pop_front();
            ++m_base;
        }
    }

private:
    bool readOne()
    {
        const qsizetype n = m_text.size();
        bool gap = false;
        while (m_pos < n && (m_text[m_pos].isSpace() || m_text[m_pos].unicode() < 0x20)) {
            gap = true;
            ++m_pos;
        }
        if (m_pos >= n)
            return false;
        Token token;
        token.start = m_pos;
        token.gap = gap || m_pos == 0;
        const QChar c = m_text[m_pos];
        if (c.isDigit() && c.unicode() < 0x80) {
            token.kind = TokenKind::Number;
            qint64 value = 0;
            while (
                m_pos < n && m_text[m_pos].unicode() >= u'0' && m_text[m_pos].unicode() <= u'9') {
                if (token.digits < 9)
                    value = value * 10 + (m_text[m_pos].unicode() - u'0');
                ++token.digits;
                ++m_pos;
            }
            token.value = token.digits <= 9 ? int(value) : -1;
        } else if (isWordLetter(c)) {
            token.kind = TokenKind::Word;
            while (m_pos < n && isWordLetter(m_text[m_pos]))
                ++m_pos;
            // Only short words can be keywords; longer ones are not even lowered.
            if (m_pos - token.start <= 12) {
                const QString lowered
                    = m_text.mid(token.start, m_pos - token.start).toString().toLower();
                token.word = words().value(lowered);
            }
        } else {
            token.kind = TokenKind::Punct;
            token.value = c.unicode();
            ++m_pos;
        }
        token.end = m_pos;
        m_tokens.push_back(token);
        return true;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    qsizetype m_base = 0;
    std::deque<Token> m_tokens;
};

// --- grammar --------------------------------------------------------------------------------

struct ClockTime
{
    int hour = 0;
    int minute = 0;
    int meridiem = -1; // -1 none, 0 am, 1 pm
    bool strong = false; // has minutes, a meridiem or is noon or midnight
    bool leadingZero = false; // "05:00" is a 24-hour time
    qsizetype end = 0; // token index past it
};

struct TimePart
{
    QTime start;
    std::optional<QTime> end;
    int partOfDay = 0;
    bool adjustable = false; // an hour without a meridiem, which a part of day may move
    bool endAdjustable = false;
    bool midnight = false; // the word, which names the end of the day
    bool early = false; // a bare hour from 1 to 6, which people mean in the afternoon
    qsizetype endToken = 0;
};

enum class DateKind { Explicit, NoYear, Weekday, NextWeekday, LastWeekday, Offset, Instant };

struct DatePart
{
    DateKind kind = DateKind::Explicit;
    QDate day; // Explicit, NoYear
    int weekday = 0;
    int offset = 0; // Offset: days
    QDateTime instant; // Instant: now and relative spans
    bool spanInDays = false; // an instant whose time of day may be set by a time
    int partOfDay = 0;
    qsizetype endToken = 0;
};

class Grammar
{
public:
    Grammar(QStringView source, TokenStream& tokens, const QDateTime& reference,
        const Calendar& calendar)
        : m_tokens(tokens)
        , m_reference(reference)
        , m_calendar(calendar)
        , m_today(calendar.date(reference))
        , m_source(source)
    {
    }

    // A phrase starting at token k: its token end and its match (without offsets).
    bool parse(qsizetype k, qsizetype& end, DateMatch& match)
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

private:
    const Token* tok(qsizetype i) { return m_tokens.at(i); }

    bool isWord(qsizetype i, WordKind kind)
    {
        const Token* t = tok(i);
        return t && t->kind == TokenKind::Word
            && (t->word.kind == kind || t->word.alternative == kind);
    }
    int wordValue(qsizetype i, WordKind kind)
    {
        const Token* t = tok(i);
        return t->word.kind == kind ? t->word.value : t->word.alternativeValue;
    }
    bool isPunct(qsizetype i, char16_t c)
    {
        const Token* t = tok(i);
        return t && t->kind == TokenKind::Punct && t->value == c;
    }
    bool isGluedPunct(qsizetype i, char16_t c) { return isPunct(i, c) && !tok(i)->gap; }
    bool isNumber(qsizetype i, int maxDigits = 2)
    {
        const Token* t = tok(i);
        return t && t->kind == TokenKind::Number && t->digits <= maxDigits;
    }
    bool isGluedNumber(qsizetype i, int digits)
    {
        const Token* t = tok(i);
        return t && t->kind == TokenKind::Number && !t->gap && t->digits == digits;
    }
    bool isRangeDash(qsizetype i)
    {
        return isPunct(i, u'-') || isPunct(i, 0x2013) || isPunct(i, 0x2014);
    }

    // A phrase does not start inside a word or a number ("A5", "x10pm").
    bool canStart(qsizetype k)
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

    std::optional<ClockTime> parseClock(qsizetype p, bool allowBare)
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
        } else if (const Token* t = tok(q); t && t->kind == TokenKind::Word
                   && t->end - t->start == 1 && isGluedPunct(q + 1, u'.')) {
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

    std::optional<TimePart> parseTime(qsizetype p, bool afterAt)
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

    bool isWordAt(qsizetype i, WordKind kind)
    {
        const Token* t = tok(i);
        return t && t->kind == TokenKind::Word && t->word.kind == kind;
    }

    std::optional<int> year(qsizetype i)
    {
        if (!isNumber(i, 4) || tok(i)->digits != 4)
            return std::nullopt;
        const int y = tok(i)->value;
        if (y < 1900 || y > 2200)
            return std::nullopt;
        return y;
    }

    // Month [day] [,] [year] and day [of] month [year], both languages.
    std::optional<DatePart> parseCalendarDate(qsizetype p)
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

    std::optional<DatePart> makeDate(
        DatePart part, std::optional<int> y, int month, int day, qsizetype end)
    {
        if (y) {
            part.day = QDate(*y, month, day);
            part.kind = DateKind::Explicit;
        } else {
            // Forward: a day without a year is the next one to come, today included.
            part.day = QDate(m_today.year(), month, day);
            if (!part.day.isValid() && month == 2 && day == 29) {
                for (int next = m_today.year() + 1;
                     next < m_today.year() + 8 && !part.day.isValid(); ++next)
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

    std::optional<DatePart> parseNumericDate(qsizetype p)
    {
        // 2026-03-05
        if (year(p) && isGluedPunct(p + 1, u'-') && isGluedNumber(p + 2, 2)
            && isGluedPunct(p + 3, u'-') && isGluedNumber(p + 4, 2))
            return makeDate({}, tok(p)->value, tok(p + 2)->value, tok(p + 4)->value, p + 5);
        // 3/5/2026, month first
        if (isNumber(p) && isGluedPunct(p + 1, u'/')
            && isGluedNumber(p + 2, tok(p + 2) ? tok(p + 2)->digits : 0) && tok(p + 2)->digits <= 2
            && isGluedPunct(p + 3, u'/')) {
            const Token* y = tok(p + 4);
            if (y && y->kind == TokenKind::Number && !y->gap
                && (y->digits == 4 || y->digits == 2)) {
                const int fullYear = y->digits == 2 ? 2000 + y->value : y->value;
                return makeDate({}, fullYear, tok(p)->value, tok(p + 2)->value, p + 5);
            }
        }
        return std::nullopt;
    }

    std::optional<int> count(qsizetype i)
    {
        if (isNumber(i, 4) && tok(i)->value > 0)
            return tok(i)->value;
        if (isWord(i, WordKind::Count))
            return wordValue(i, WordKind::Count);
        return std::nullopt;
    }

    // "in 2 hours", "tra 3 giorni", "tra un'ora", "2 weeks from now"
    std::optional<DatePart> parseSpan(qsizetype p)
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

    std::optional<DatePart> parseDate(qsizetype p)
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

    QDateTime at(QDate day, QTime time) const
    {
        QDateTime result = m_calendar.dateTime(day, time);
        // A wall-clock time that the clocks skip (spring forward) is read past the gap:
        // 2:30 becomes 3:30.
        if (!result.isValid())
            result = m_calendar.startOfDay(day).addSecs(QTime(0, 0).secsTo(time));
        return result;
    }

    void resolve(
        const std::optional<DatePart>& date, std::optional<TimePart> time, DateMatch& match)
    {
        int partOfDay = time ? time->partOfDay : 0;
        if (date && date->partOfDay)
            partOfDay = date->partOfDay;
        if (time && time->adjustable
            && (partOfDay >= Afternoon || (partOfDay == 0 && time->early))) {
            const int shift = 12 * 60 * 60;
            if (time->end && time->endAdjustable)
                time->end = time->end->addSecs(shift);
            time->start = time->start.addSecs(shift);
        }
        QTime clock;
        if (time) {
            clock = time->start;
        } else if (partOfDay) {
            static const int defaults[] = { 12, 9, 15, 19, 20 };
            clock = QTime(defaults[partOfDay], 0);
        }
        if (date && date->kind == DateKind::Instant) {
            if (time && date->spanInDays)
                match.date = at(m_calendar.date(date->instant), clock);
            else
                match.date = date->instant;
        } else {
            QDate day = m_today;
            const bool hasTime = clock.isValid();
            if (!hasTime)
                clock = QTime(12, 0);
            if (date) {
                const int todayWeekday = m_today.dayOfWeek();
                switch (date->kind) {
                case DateKind::Explicit:
                case DateKind::NoYear:
                    day = date->day;
                    break;
                case DateKind::Offset:
                    day = m_today.addDays(date->offset);
                    break;
                case DateKind::Weekday: {
                    day = m_today.addDays((date->weekday - todayWeekday + 7) % 7);
                    // A bare weekday is the next one to come: today only while the time is ahead.
                    if (day == m_today && hasTime && at(day, clock) < m_reference)
                        day = day.addDays(7);
                    break;
                }
                case DateKind::NextWeekday: {
                    const int ahead = (date->weekday - todayWeekday + 7) % 7;
                    day = m_today.addDays(ahead == 0 ? 7 : ahead);
                    break;
                }
                case DateKind::LastWeekday: {
                    const int back = (todayWeekday - date->weekday + 7) % 7;
                    day = m_today.addDays(-(back == 0 ? 7 : back));
                    break;
                }
                case DateKind::Instant:
                    break;
                }
            }
            // A bare "midnight" is the one that ends today.
            if (!date && time && time->midnight)
                day = day.addDays(1);
            match.date = at(day, clock);
        }
        if (match.date && !match.date->isValid())
            match.date.reset();
        if (time && time->end && match.date) {
            qint64 seconds = time->start.secsTo(*time->end);
            if (seconds <= 0)
                seconds += 24 * 60 * 60;
            match.duration = double(seconds);
        }
    }

    char16_t firstLetter(const Token* t) const
    {
        return QChar::toLower(m_source[t->start].unicode());
    }

    TokenStream& m_tokens;
    QDateTime m_reference;
    const Calendar& m_calendar;
    QDate m_today;
    QStringView m_source;
};

} // namespace

const DateDetector& DateDetector::shared()
{
    static const DateDetector detector;
    words();
    return detector;
}

QList<DateMatch> DateDetector::matches(QStringView text) const
{
    return matches(text, Clock::now(), Calendar::current());
}

QList<DateMatch> DateDetector::matches(
    QStringView text, const QDateTime& reference, const Calendar& calendar) const
{
    QList<DateMatch> result;
    TokenStream tokens(text);
    Grammar grammar(text, tokens, reference, calendar);
    qsizetype k = 0;
    while (const Token* token = tokens.at(k)) {
        qsizetype end = k;
        DateMatch match;
        if (grammar.parse(k, end, match) && end > k) {
            const Token* first = tokens.at(k);
            match.start = first->start;
            match.length = tokens.at(end - 1)->end - match.start;
            result.append(match);
            k = end;
        } else {
            ++k;
        }
        (void)token;
        // The grammar looks back at most two tokens.
        tokens.release(k - 2);
    }
    return result;
}
