#pragma once

#include "Extensions/Calendar.h"
#include "Platform/DataDetection/DateDetector.h"
#include "Platform/DataDetection/DateTokens_p.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

namespace DateDetection {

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

// The grammar of date and time phrases over a token stream, one phrase at a time. Its members
// are defined by phrase family: the phrase and where it may start (DateGrammar.cpp), clock
// times and ranges (DateGrammarTimes.cpp), calendar dates (DateGrammarDates.cpp), spans from
// now (DateGrammarSpans.cpp), day words and weekdays (DateGrammarDays.cpp), and the instant
// and duration the parts resolve to (DateGrammarResolve.cpp).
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
    bool parse(qsizetype k, qsizetype& end, DateMatch& match);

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
    bool canStart(qsizetype k);

    // Clock times and their ranges ("3pm", "10:30", "3-4pm", "from 9 to 5", "dalle 10 alle 11").
    std::optional<ClockTime> parseClock(qsizetype p, bool allowBare);
    std::optional<TimePart> parseTime(qsizetype p, bool afterAt);

    bool isWordAt(qsizetype i, WordKind kind)
    {
        const Token* t = tok(i);
        return t && t->kind == TokenKind::Word && t->word.kind == kind;
    }

    // Calendar dates ("March 5", "5th of March 2026", "2026-03-05", "3/5/2026").
    std::optional<int> year(qsizetype i);
    // Month [day] [,] [year] and day [of] month [year], both languages.
    std::optional<DatePart> parseCalendarDate(qsizetype p);
    std::optional<DatePart> makeDate(
        DatePart part, std::optional<int> y, int month, int day, qsizetype end);
    std::optional<DatePart> parseNumericDate(qsizetype p);

    // Spans from now and counts.
    std::optional<int> count(qsizetype i);
    // "in 2 hours", "tra 3 giorni", "tra un'ora", "2 weeks from now"
    std::optional<DatePart> parseSpan(qsizetype p);

    // Any date: the families above, then day words and weekdays ("tomorrow", "next Friday").
    std::optional<DatePart> parseDate(qsizetype p);

    // From the parts to an instant and a duration.
    QDateTime at(QDate day, QTime time) const;
    void resolve(
        const std::optional<DatePart>& date, std::optional<TimePart> time, DateMatch& match);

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

} // namespace DateDetection
