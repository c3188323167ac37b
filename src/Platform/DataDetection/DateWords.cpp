#include "Platform/DataDetection/DateWords_p.h"

namespace DateDetection {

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

} // namespace DateDetection
