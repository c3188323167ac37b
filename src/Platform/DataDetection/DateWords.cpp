/*
 * Builds the keyword table of the grammar, English and Italian together, and hands out one shared
 * copy. The tokenizer looks each short word up in lower case, and a word without an entry comes
 * back with kind None, an ordinary word. An entry holds up to two meanings, each with its own
 * value, and one language, which turns to Any when both languages claim the word. The order of the
 * insertions matters: the first meaning becomes the main one, the next the alternative.
 */
#include "Platform/DataDetection/DateWords_p.h"

namespace DateDetection {

const WordTable& words()
{
    // Filled on the first call and constant afterwards; C++ makes other threads wait for that
    // first call to finish. A new keyword must be in lower case, made of letters and marks only
    // and no longer than kLongestWord, or readOne() would not find it.
    static const WordTable table = [] {
        WordTable t;
        const auto add = [&t](std::initializer_list<const char16_t*> list, WordKind kind,
                             int value = 0, Language language = Language::Any) {
            for (const char16_t* w : list) {
                // The subscript inserts an empty entry for a new word, and its kind None is what
                // tells a first meaning from a second.
                WordInfo& info = t[QString::fromUtf16(w)];
                if (info.kind == WordKind::None) {
                    info.kind = kind;
                    info.value = value;
                    info.language = language;
                } else {
                    // There is one alternative slot, so a third meaning would overwrite the
                    // second. The grammar's isWord() accepts either meaning, but isWordAt() sees
                    // the main one alone, so swapping two insertions changes what it matches.
                    info.alternative = kind;
                    info.alternativeValue = value;
                    // A word with two meanings in one language keeps that language, as "alle"
                    // does; one claimed by both languages no longer tells which of them the phrase
                    // is in.
                    if (info.language != language)
                        info.language = Language::Any;
                }
            }
        };
        const auto en = [&add](std::initializer_list<const char16_t*> list, WordKind kind,
                            int value = 0) { add(list, kind, value, Language::English); };
        const auto it = [&add](std::initializer_list<const char16_t*> list, WordKind kind,
                            int value = 0) { add(list, kind, value, Language::Italian); };

        // Three spellings at most for each month, padded with null. The row gives the number: row
        // 0 is January, stored as 1, as QDate counts months.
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
        const char16_t* monthsIt[12][3] = {
            { u"gennaio", u"gen", nullptr },
            { u"febbraio", u"feb", nullptr },
            { u"marzo", u"mar", nullptr },
            { u"aprile", u"apr", nullptr },
            { u"maggio", u"mag", nullptr },
            { u"giugno", u"giu", nullptr },
            { u"luglio", u"lug", nullptr },
            { u"agosto", u"ago", nullptr },
            { u"settembre", u"set", u"sett" },
            { u"ottobre", u"ott", nullptr },
            { u"novembre", u"nov", nullptr },
            { u"dicembre", u"dic", nullptr },
        };
        // Within each month the English names go in first, so that the Italian loop can find the
        // ones already taken.
        for (int m = 0; m < 12; ++m) {
            for (const char16_t* w : monthsEn[m]) {
                // The padding must be dropped here, since add() makes a string of whatever pointer
                // it gets.
                if (w)
                    en({ w }, WordKind::Month, m + 1);
            }
            for (const char16_t* w : monthsIt[m]) {
                if (!w)
                    continue;
                // A short name both languages share ("mar", "nov") belongs to neither.
                if (WordInfo* shared
                    = t.contains(QString::fromUtf16(w)) ? &t[QString::fromUtf16(w)] : nullptr) {
                    // Only the language changes: the entry already holds this month, and going
                    // through it() would spend its alternative on the same meaning again.
                    shared->language = Language::Any;
                    continue;
                }
                it({ w }, WordKind::Month, m + 1);
            }
        }
        const char16_t* weekdaysEn[7] = { u"monday", u"tuesday", u"wednesday", u"thursday",
            u"friday", u"saturday", u"sunday" };
        // The lookup is exact, so the spelling without the accent needs an entry of its own.
        const char16_t* weekdaysIt[7][2] = {
            { u"lunedì", u"lunedi" },
            { u"martedì", u"martedi" },
            { u"mercoledì", u"mercoledi" },
            { u"giovedì", u"giovedi" },
            { u"venerdì", u"venerdi" },
            { u"sabato", nullptr },
            { u"domenica", nullptr },
        };
        // Days count from Monday as 1 to Sunday as 7, as in QDate::dayOfWeek().
        for (int d = 0; d < 7; ++d) {
            en({ weekdaysEn[d] }, WordKind::Weekday, d + 1);
            for (const char16_t* w : weekdaysIt[d]) {
                if (w)
                    it({ w }, WordKind::Weekday, d + 1);
            }
        }
        // Italian "mar" is left out: it is March's short name too.
        const char16_t* shortWeekdays[7][4] = {
            { u"mon", u"lun", nullptr, nullptr },
            { u"tue", u"tues", nullptr, nullptr },
            { u"wed", u"weds", u"mer", nullptr },
            { u"thu", u"thur", u"thurs", u"gio" },
            { u"fri", u"ven", nullptr, nullptr },
            { u"sat", u"sab", nullptr, nullptr },
            { u"sun", u"dom", nullptr, nullptr },
        };
        // Short names have a kind of their own, so the grammar can treat "sun" or "sat" more
        // strictly than a full name. Both languages share these rows, and their entries name
        // neither.
        for (int d = 0; d < 7; ++d) {
            for (const char16_t* w : shortWeekdays[d]) {
                if (w)
                    add({ w }, WordKind::ShortWeekday, d + 1);
            }
        }
        // The value is the number of days from today, negative for the past.
        en({ u"today" }, WordKind::DayOffset, 0);
        en({ u"tomorrow" }, WordKind::DayOffset, 1);
        en({ u"yesterday" }, WordKind::DayOffset, -1);
        it({ u"oggi" }, WordKind::DayOffset, 0);
        it({ u"domani" }, WordKind::DayOffset, 1);
        it({ u"ieri" }, WordKind::DayOffset, -1);
        it({ u"dopodomani" }, WordKind::DayOffset, 2);
        // One word with two meanings: tomorrow as the main one and the morning as the alternative,
        // so a date and a part of day can both be read from it.
        it({ u"domattina" }, WordKind::DayOffset, 1);
        it({ u"domattina" }, WordKind::PartOfDay, Morning);
        // These words name the day and its part at once; the value is the part. "stasera" counts
        // as Night, like "tonight", while "sera" alone is Evening.
        en({ u"tonight" }, WordKind::DayPart, Night);
        it({ u"stasera", u"stanotte" }, WordKind::DayPart, Night);
        it({ u"stamattina", u"stamani", u"stamane" }, WordKind::DayPart, Morning);
        en({ u"now" }, WordKind::Now);
        it({ u"adesso" }, WordKind::Now);
        // The value is a step from the current period: 0 for this one, 1 for the next, -1 for the
        // last. "coming" steps no further than "this".
        en({ u"this", u"coming" }, WordKind::Modifier, 0);
        en({ u"next" }, WordKind::Modifier, 1);
        en({ u"last" }, WordKind::Modifier, -1);
        it({ u"questo", u"questa" }, WordKind::Modifier, 0);
        it({ u"prossimo", u"prossima" }, WordKind::Modifier, 1);
        it({ u"scorso", u"scorsa" }, WordKind::Modifier, -1);
        en({ u"morning" }, WordKind::PartOfDay, Morning);
        en({ u"afternoon" }, WordKind::PartOfDay, Afternoon);
        en({ u"evening" }, WordKind::PartOfDay, Evening);
        en({ u"night" }, WordKind::PartOfDay, Night);
        it({ u"mattina", u"mattino" }, WordKind::PartOfDay, Morning);
        it({ u"pomeriggio" }, WordKind::PartOfDay, Afternoon);
        it({ u"sera" }, WordKind::PartOfDay, Evening);
        it({ u"notte" }, WordKind::PartOfDay, Night);
        en({ u"am" }, WordKind::Meridiem, 0);
        en({ u"pm" }, WordKind::Meridiem, 1);
        en({ u"noon", u"midday" }, WordKind::Noon);
        it({ u"mezzogiorno" }, WordKind::Noon);
        en({ u"midnight" }, WordKind::Midnight);
        it({ u"mezzanotte" }, WordKind::Midnight);
        en({ u"at" }, WordKind::At);
        // "alle", "all" and "alla" come back below as To, and "ore" as a unit of hours. At stays
        // their main meaning because it is entered first.
        it({ u"ore", u"alle", u"all", u"alla", u"verso", u"entro" }, WordKind::At);
        en({ u"on" }, WordKind::On);
        it({ u"il" }, WordKind::On);
        en({ u"from" }, WordKind::From);
        // The value 1 sets "between" apart from the other words that open a range, which carry 0.
        en({ u"between" }, WordKind::From, 1);
        it({ u"dalle", u"dalla", u"dall", u"dal" }, WordKind::From);
        en({ u"to", u"until", u"till", u"through", u"thru" }, WordKind::To);
        // In "dalle 9 alle 5" the second "alle" joins the range, while in "alle 5" it only
        // introduces a time. The table keeps both readings and leaves the choice to the grammar.
        it({ u"alle", u"all", u"alla", u"al" }, WordKind::To);
        it({ u"fino" }, WordKind::Until);
        add({ u"in" }, WordKind::In);
        en({ u"within" }, WordKind::In);
        it({ u"tra", u"fra" }, WordKind::In);
        // "second" is entered as a unit first, so its ordinal meaning, 2, becomes the alternative
        // further down.
        en({ u"second", u"seconds", u"sec", u"secs" }, WordKind::Unit, Seconds);
        it({ u"secondo", u"secondi" }, WordKind::Unit, Seconds);
        en({ u"minute", u"minutes", u"mins" }, WordKind::Unit, Minutes);
        add({ u"min" }, WordKind::Unit, Minutes);
        it({ u"minuto", u"minuti" }, WordKind::Unit, Minutes);
        en({ u"hour", u"hours", u"hr", u"hrs" }, WordKind::Unit, Hours);
        add({ u"h" }, WordKind::Unit, Hours);
        it({ u"ora", u"ore" }, WordKind::Unit, Hours);
        en({ u"day", u"days" }, WordKind::Unit, Days);
        it({ u"giorno", u"giorni" }, WordKind::Unit, Days);
        en({ u"week", u"weeks" }, WordKind::Unit, Weeks);
        it({ u"settimana", u"settimane" }, WordKind::Unit, Weeks);
        en({ u"month", u"months" }, WordKind::Unit, Months);
        it({ u"mese", u"mesi" }, WordKind::Unit, Months);
        en({ u"year", u"years" }, WordKind::Unit, Years);
        it({ u"anno", u"anni" }, WordKind::Unit, Years);
        // An article carries the value 1, so that "an hour" can be counted like "1 hour".
        add({ u"a" }, WordKind::Article, 1);
        en({ u"an" }, WordKind::Article, 1);
        it({ u"un" }, WordKind::Article, 1);
        const char16_t* countsEn[] = { u"one", u"two", u"three", u"four", u"five", u"six", u"seven",
            u"eight", u"nine", u"ten", u"eleven", u"twelve", u"thirteen", u"fourteen", u"fifteen",
            u"sixteen", u"seventeen", u"eighteen", u"nineteen", u"twenty" };
        for (int i = 0; i < 20; ++i)
            en({ countsEn[i] }, WordKind::Count, i + 1);
        // Above twenty only the tens are needed in English: a hyphen or a space splits
        // "twenty-four" into separate words, 20 and 4.
        en({ u"thirty" }, WordKind::Count, 30);
        en({ u"forty" }, WordKind::Count, 40);
        en({ u"fifty" }, WordKind::Count, 50);
        const char16_t* countsIt[] = { u"uno", u"due", u"tre", u"quattro", u"cinque", u"sei",
            u"sette", u"otto", u"nove", u"dieci", u"undici", u"dodici", u"tredici", u"quattordici",
            u"quindici", u"sedici", u"diciassette", u"diciotto", u"diciannove", u"venti",
            u"ventuno", u"ventidue", u"ventitré", u"ventiquattro", u"venticinque", u"ventisei",
            u"ventisette", u"ventotto", u"ventinove", u"trenta", u"trentuno" };
        // Italian writes its compounds as one word, so each number up to 31 needs an entry:
        // "ventiquattro" is at index 23 and gets 24.
        for (int i = 0; i < 31; ++i)
            it({ countsIt[i] }, WordKind::Count, i + 1);
        it({ u"una" }, WordKind::Count, 1);
        it({ u"ventitre" }, WordKind::Count, 23);
        // Above 31 only the numbers listed here are keywords; "trentadue" is read as an ordinary
        // word.
        it({ u"quaranta" }, WordKind::Count, 40);
        it({ u"quarantacinque" }, WordKind::Count, 45);
        it({ u"cinquanta" }, WordKind::Count, 50);
        const char16_t* ordinalsEn[] = { u"first", u"second", u"third", u"fourth", u"fifth",
            u"sixth", u"seventh", u"eighth", u"ninth", u"tenth", u"eleventh", u"twelfth",
            u"thirteenth", u"fourteenth", u"fifteenth", u"sixteenth", u"seventeenth", u"eighteenth",
            u"nineteenth", u"twentieth" };
        for (int i = 0; i < 20; ++i)
            en({ ordinalsEn[i] }, WordKind::SpelledOrdinal, i + 1);
        // With the tens among the counts, this completes the days of a month: "thirty-first" is
        // the count 30 and the ordinal 1.
        en({ u"thirtieth" }, WordKind::SpelledOrdinal, 30);
        // Italian names the other days with the plain numbers ("il due maggio").
        it({ u"primo" }, WordKind::SpelledOrdinal, 1);
        // A number token ends at its last digit, so the suffix of "5th" arrives as a word with no
        // gap before it. The signs º and ª are letters to QChar and come the same way, but the
        // degree sign is punctuation.
        add({ u"st", u"nd", u"rd", u"th", u"º", u"ª" }, WordKind::Ordinal);
        en({ u"of" }, WordKind::Of);
        it({ u"di", u"del", u"della", u"d" }, WordKind::Of);
        en({ u"and" }, WordKind::And);
        it({ u"e" }, WordKind::And);
        en({ u"the" }, WordKind::The);
        // The single letters here and above are what is left of "l'" and "d'" once the apostrophe
        // has become a token of its own.
        it({ u"le", u"la", u"l" }, WordKind::The);
        en({ u"after" }, WordKind::After);
        en({ u"later", u"hence" }, WordKind::Hence);
        // "ago" is already August's short name in Italian, so it keeps Month with 8 as its main
        // meaning, takes this one as the alternative and belongs to neither language.
        en({ u"ago" }, WordKind::Ago);
        it({ u"fa" }, WordKind::Ago);
        en({ u"half" }, WordKind::Half);
        it({ u"mezza", u"mezzo", u"mezz" }, WordKind::Half);
        it({ u"mezzora" }, WordKind::HalfHour);
        en({ u"quarter" }, WordKind::Quarter);
        it({ u"quarto", u"quarti" }, WordKind::Quarter);
        en({ u"past" }, WordKind::Past);
        it({ u"meno" }, WordKind::Minus);
        // "o'clock" is split at its apostrophe and ends in the word "clock"; "oclock" is the
        // spelling without one.
        en({ u"clock", u"oclock" }, WordKind::Clock);
        en({ u"couple" }, WordKind::Couple);
        it({ u"paio" }, WordKind::Couple);
        // Words that turn the number before them into a quantity, so that the 5 of "5 kg" can be
        // told from an hour or a day.
        en({ u"kg", u"kgs", u"kilo", u"kilos", u"kilogram", u"kilograms", u"g", u"gram", u"grams",
               u"lb", u"lbs", u"pound", u"pounds", u"oz", u"km", u"kms", u"kilometer",
               u"kilometers", u"kilometre", u"kilometres", u"mi", u"mile", u"miles", u"meter",
               u"meters", u"metre", u"metres", u"cm", u"mm", u"ft", u"feet", u"inch", u"inches",
               u"liter", u"liters", u"litre", u"litres", u"ml", u"percent", u"people", u"persons",
               u"guests", u"points", u"pts", u"euro", u"euros", u"eur", u"usd", u"dollars",
               u"bucks", u"kb", u"mb", u"gb", u"tb", u"x", u"times", u"reps", u"sets", u"laps",
               u"pages", u"seats", u"degrees" },
            WordKind::Measure);
        it({ u"chilo", u"chili", u"chilogrammi", u"grammi", u"etti", u"chilometri", u"metri",
               u"litri", u"persone", u"ospiti", u"punti", u"volte", u"pagine", u"giri", u"percento",
               u"posti", u"gradi", u"dollari" },
            WordKind::Measure);
        return t;
    }();
    return table;
}

} // namespace DateDetection
