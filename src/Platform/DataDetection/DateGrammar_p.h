#pragma once

#include "Extensions/Calendar.h"
#include "Extensions/IcuDateFormat.h"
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
    int second = 0;
    int meridiem = -1; // -1 none, 0 am, 1 pm
    bool strong = false; // has minutes, a meridiem or o'clock, or is noon or midnight
    bool leadingZero = false; // "05:00" is a 24-hour time
    bool digitMinutes = false; // "6:45": read as 24-hour time where the language writes such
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
    bool digitMinutes = false;
    qsizetype endToken = 0;
};

enum class DateKind { Explicit, NoYear, Weekday, NextWeekday, LastWeekday, Offset, Instant };

struct DatePart
{
    DateKind kind = DateKind::Explicit;
    QDate day; // Explicit, NoYear
    int weekday = 0;
    int offset = 0; // Offset: days
    QDateTime instant; // Instant: now, relative spans, ISO 8601 date-times
    bool spanInDays = false; // an instant whose time of day may be set by a time
    int partOfDay = 0;
    int lastDay = 0; // a range of days in one month ("March 5-7"): the day it ends on
    bool exact = false; // an ISO 8601 date-time: the instant is the one written
    qsizetype endToken = 0;
};

// What the word before a date says about a plain number in it: after "on" a number is a day
// only with an ordinal or a month ("on the 15th"); after Italian "il" ("il 15") or a weekday
// in Italian ("venerdì 13") the number alone is a day.
enum DayContext { NoDayContext, OrdinalDay, PlainDay };

// A date with a time, either or both.
struct Point
{
    std::optional<DatePart> date;
    std::optional<TimePart> time;
    qsizetype end = 0;
};

// A number written in digits or in words, and the token past it.
struct Amount
{
    int value = 0;
    qsizetype end = 0;
    bool spelled = false;
};

// The grammar of date and time phrases over a token stream, one phrase at a time. Its members
// are defined by phrase family: the phrase, where it may start and ranges between dates
// (DateGrammar.cpp), clock times and their ranges (DateGrammarTimes.cpp), calendar and numeric
// dates (DateGrammarDates.cpp), spans from now (DateGrammarSpans.cpp), day words, weekdays and
// weeks (DateGrammarDays.cpp), and the instant and duration the parts resolve to
// (DateGrammarResolve.cpp).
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
    // An ordinary word, no keyword of the grammar.
    bool isPlainWord(qsizetype i)
    {
        const Token* t = tok(i);
        return t && t->kind == TokenKind::Word && t->word.kind == WordKind::None;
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
    bool isApostrophe(qsizetype i) { return isGluedPunct(i, u'\'') || isGluedPunct(i, 0x2019); }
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
    bool isGluedNumberUpTo(qsizetype i, int digits)
    {
        const Token* t = tok(i);
        return t && t->kind == TokenKind::Number && !t->gap && t->digits <= digits;
    }
    bool isRangeDash(qsizetype i)
    {
        return isPunct(i, u'-') || isPunct(i, 0x2013) || isPunct(i, 0x2014);
    }
    bool isWordAt(qsizetype i, WordKind kind)
    {
        const Token* t = tok(i);
        return t && t->kind == TokenKind::Word && t->word.kind == kind;
    }
    // A glued decimal part or a unit of measure after a number: "6.5", "10,1", "5 kg", "3%".
    bool isMeasured(qsizetype i);
    // Where a phrase's range goes on to its second end: "-", "to", "until", "al", "fino al".
    std::optional<qsizetype> rangeJoiner(qsizetype i, bool between);

    // A phrase does not start inside a word or a number ("A5", "x10pm").
    bool canStart(qsizetype k);
    // The prefixes "at", "on", "alle ore", "il", "l'": where the phrase's body starts.
    qsizetype prefix(qsizetype k, bool& afterAt, int& dayContext);
    // A date and a time in either order ("tomorrow at 3pm", "3pm tomorrow").
    std::optional<Point> parsePoint(qsizetype p, bool afterAt, int dayContext);
    // A second end with a date of its own: "March 5 10:00 - March 6 12:00".
    std::optional<Point> parseRangeEnd(const Point& first, bool between);

    // Numbers in digits or words ("24", "twenty-four", "ventiquattro").
    std::optional<Amount> number(qsizetype i, int maxValue);
    // A day of the month as an ordinal: "5th", "1°", "fifth", "twenty-first", "primo".
    std::optional<Amount> ordinalDay(qsizetype i);

    // Clock times and their ranges ("3pm", "10:30:15", "3-4pm", "from 9 to 5", "alle 5 e mezza").
    std::optional<ClockTime> parseClock(qsizetype p, bool allowBare);
    std::optional<ClockTime> parseSpokenClock(qsizetype p);
    std::optional<TimePart> parseTime(qsizetype p, bool afterAt);
    // "in the afternoon", "at night", "di sera", "del mattino": its part and the token past it.
    std::optional<std::pair<int, qsizetype>> partOfDayAfter(qsizetype q);

    // Calendar dates ("March 5", "5th of March 2026", "May twenty-fourth", "July 2017",
    // "March 5-7", "dal 5 al 7 marzo").
    std::optional<int> year(qsizetype i);
    std::optional<DatePart> parseCalendarDate(qsizetype p);
    std::optional<DatePart> parseMonthFirst(qsizetype p);
    std::optional<DatePart> parseDayFirst(qsizetype p);
    std::optional<DatePart> makeDate(
        DatePart part, std::optional<int> y, int month, int day, qsizetype end);
    // "on the 15th", "il 15", "the first": the next such day of a month, on the weekday when
    // one is given.
    std::optional<DatePart> parseDayOfMonth(qsizetype p, int dayContext, int weekday = 0);
    QDate nextDayOfMonth(int day, int weekday) const;
    // "2026-03-05", "2026-03-05T14:30:00+01:00", "15/03/2025", "12/03", "15.03.25".
    std::optional<DatePart> parseNumericDate(qsizetype p, int dayContext);
    std::optional<DatePart> parseIsoTime(const DatePart& date, qsizetype p);
    int fullYear(int year, int digits) const;

    // Spans from now and counts ("in 2 hours", "tra mezz'ora", "5 days ago", "3 giorni fa").
    // An amount of a unit: "2 hours", "an hour and a half", "mezz'ora", "un quarto d'ora".
    std::optional<std::pair<double, int>> amountOfUnit(qsizetype i, qsizetype& end);
    std::optional<DatePart> parseSpan(qsizetype p);

    // Any date: the families above, then day words, weekdays and weeks ("tomorrow",
    // "next Friday", "Friday of next week", "next month").
    std::optional<DatePart> parseDate(qsizetype p, int dayContext = NoDayContext);
    std::optional<DatePart> parseWeekday(qsizetype p, bool shortName);
    // "next week", "la settimana prossima", "this week": the weeks ahead (0 this one), or none.
    std::optional<std::pair<int, qsizetype>> weekAfter(qsizetype q);
    QDate weekdayInWeek(int weeksAhead, int weekday) const;

    // From the parts to an instant and a duration.
    QDateTime at(QDate day, QTime time) const;
    std::optional<QDateTime> resolve(const Point& point, double& duration);
    bool writesTwelveHourTimes();
    // Whether the first words of the phrase being read, around its numbers, are Italian.
    bool phraseIsItalian();
    // "h 9:30", "h. 15": Italian's hour mark before a time; the token past it, or none.
    std::optional<qsizetype> hourMark(qsizetype i);
    void setLanguage(qsizetype begin, qsizetype end);
    IcuDateFormat::NumericDateStyle style();

    char16_t firstLetter(const Token* t) const
    {
        return QChar::toLower(m_source[t->start].unicode());
    }

    TokenStream& m_tokens;
    QDateTime m_reference;
    const Calendar& m_calendar;
    QDate m_today;
    QStringView m_source;
    Language m_language = Language::Any; // of the phrase being read
    qsizetype m_phraseStart = 0;
    std::optional<IcuDateFormat::NumericDateStyle> m_style;
};

} // namespace DateDetection
