#pragma once

#include <QHash>
#include <QString>

// The keywords of the date grammar in English and Italian, and what each one stands for.
namespace DateDetection {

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

// The keywords of both languages, lower case.
const WordTable& words();

} // namespace DateDetection
