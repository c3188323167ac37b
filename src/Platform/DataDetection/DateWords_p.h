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
    At, // at, alle, ore: a time follows
    On, // on, il: a day follows, never an hour
    From, // from, dalle; value 1 for "between", which takes "and"
    To, // to, until, alle (after dalle)
    Until, // fino (a, al, alle)
    In, // in, tra, fra
    Unit, // value: a SpanUnit
    Count, // one, two... uno, due...: value
    Article, // a, an, un: one, in spans only
    Ordinal, // st, nd, rd, th
    SpelledOrdinal, // first, second... primo: value
    Of, // of, di
    And,
    The,
    After,
    Hence, // later
    Ago, // ago, fa
    Half, // half, mezza, mezz(')
    HalfHour, // mezzora
    Quarter, // value: quarters (quarter 1, quarti 1)
    Past, // "half past five"
    Minus, // "le cinque meno un quarto"
    Clock, // the "clock" of "o'clock", oclock
    Couple, // a couple of, un paio di
    Measure, // kilograms, km, percent...: the number before it is no time
};

// Which language a word belongs to; the words both languages share are Any.
enum class Language { Any, English, Italian };

enum PartOfDay { Morning = 1, Afternoon, Evening, Night };
enum SpanUnit { Seconds = 1, Minutes, Hours, Days, Weeks, Months, Years };

struct WordInfo
{
    WordKind kind = WordKind::None;
    int value = 0;
    // A second reading of the same word ("ore" is both "at" and "hours").
    WordKind alternative = WordKind::None;
    int alternativeValue = 0;
    Language language = Language::Any;
};

using WordTable = QHash<QString, WordInfo>;

// The keywords of both languages, lower case.
const WordTable& words();

// The longest keyword, in UTF-16 code units: longer words are not looked up.
constexpr int kLongestWord = 14;

} // namespace DateDetection
