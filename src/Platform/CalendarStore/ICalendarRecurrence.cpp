#include "Platform/CalendarStore/ICalendarItem_p.h"

#include "Platform/CalendarStore/ICalendarSupport_p.h"
#include "Platform/Log/Logging.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>

namespace CalendarStore {

namespace {

// libical searches for the next occurrence by steps of the rule's frequency, with no bound of
// its own short of the year 2582: a rule that no day can match (30 February) takes it up to
// seconds a rule, a rule of minutes that matches once a month as long. So before libical sees
// a rule, it is looked at here: the days of one whole Gregorian cycle (400 years, after which
// weekdays and leap years repeat) are held against the rule's filters of the day, and a rule
// that no day passes, or whose longest run without an occurrence is more steps of its
// frequency than kMaxStepsWithoutOccurrence, is not expanded.
constexpr qint64 kMaxStepsWithoutOccurrence = 10000;
// An occurrence of a dense rule takes libical and the store a few microseconds.
constexpr qint64 kSlowOccurrenceNs = 100000;
constexpr int kCycleDays = 146097;
// What one step costs libical, in steps of a day: it looks at a whole year or month at once.
qint64 stepWeight(icalrecurrencetype_frequency frequency)
{
    switch (frequency) {
    case ICAL_YEARLY_RECURRENCE:
        return 50;
    case ICAL_MONTHLY_RECURRENCE:
        return 20;
    case ICAL_WEEKLY_RECURRENCE:
        return 7;
    default:
        return 1;
    }
}

template <std::size_t N> QList<int> values(const short (&array)[N])
{
    QList<int> out;
    for (std::size_t i = 0; i < N && array[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out << array[i];
    return out;
}

struct RuleFilters
{
    QList<int> months;
    QList<int> monthDays;
    QList<int> yearDays;
    QList<std::pair<int, int>> weekdays; // Qt's weekday (1 Monday .. 7 Sunday), position
    bool ordinalsInYear = false; // positions count in the year, else in the month
    bool ordinals = false;

    bool passes(int month, int day, int daysInMonth, int yearDay, int daysInYear, int weekday) const
    {
        auto oneOf = [](const QList<int>& list, int value, int last) {
            for (int v : list) {
                if (v > 0 ? v == value : last + 1 + v == value)
                    return true;
            }
            return false;
        };
        if (!months.isEmpty() && !months.contains(month))
            return false;
        if (!monthDays.isEmpty() && !oneOf(monthDays, day, daysInMonth))
            return false;
        if (!yearDays.isEmpty() && !oneOf(yearDays, yearDay, daysInYear))
            return false;
        if (weekdays.isEmpty())
            return true;
        for (const auto& [w, position] : weekdays) {
            if (w != weekday)
                continue;
            if (position == 0 || !ordinals)
                return true;
            const int index = ordinalsInYear ? yearDay : day;
            const int last = ordinalsInYear ? daysInYear : daysInMonth;
            if (position > 0 ? (index - 1) / 7 + 1 == position
                             : (last - index) / 7 + 1 == -position)
                return true;
        }
        return false;
    }
};

// Slots of a day (hours, minutes or seconds) that the rule's time filters let through, and the
// longest cyclic run between two of them.
qint64 timeGap(const icalrecurrencetype& rule, int slotsPerDay, bool* none)
{
    const QList<int> hours = values(rule.by_hour);
    const QList<int> minutes = values(rule.by_minute);
    const QList<int> seconds = values(rule.by_second);
    const int perHour = slotsPerDay / 24;
    const int perMinute = slotsPerDay / 1440;
    std::vector<int> open;
    for (int slot = 0; slot < slotsPerDay; ++slot) {
        const int hour = slot / perHour;
        const int minute = perMinute > 0 ? (slot % perHour) / perMinute : -1;
        const int second = perMinute > 1 ? slot % 60 : -1;
        if (!hours.isEmpty() && !hours.contains(hour))
            continue;
        if (minute >= 0 && !minutes.isEmpty() && !minutes.contains(minute))
            continue;
        if (second >= 0 && !seconds.isEmpty() && !seconds.contains(second))
            continue;
        open.push_back(slot);
    }
    *none = open.empty();
    if (open.empty())
        return 0;
    qint64 gap = open.front() + slotsPerDay - open.back();
    for (std::size_t i = 1; i < open.size(); ++i)
        gap = std::max<qint64>(gap, open[i] - open[i - 1]);
    return gap;
}

// The processor time this thread has used: the budget of a rule counts the work it takes, not
// the time the thread waited for a processor among others (a loaded machine, many threads).
qint64 threadCpuNs()
{
    struct timespec now;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

enum class RuleVerdict { Usable, NeverMatches, TooSparse };

RuleVerdict checkRule(const icalrecurrencetype& rule, const ItemTime& start, qint64* stepsOut)
{
    *stepsOut = 0;
    const bool hasDayFilters = values(rule.by_month).size() + values(rule.by_month_day).size()
            + values(rule.by_year_day).size() + values(rule.by_day).size()
            + values(rule.by_set_pos).size()
        > 0;
    const bool hasTimeFilters = values(rule.by_hour).size() + values(rule.by_minute).size()
            + values(rule.by_second).size()
        > 0;
    const bool longMonthDay = start.date.day() > 28
        && (rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE);
    // Rules of another calendar scale, and weeks of the year, are left to libical.
    if ((rule.rscale && qstricmp(rule.rscale, "GREGORIAN") != 0)
        || !values(rule.by_week_no).isEmpty())
        return RuleVerdict::Usable;
    if (!hasDayFilters && !hasTimeFilters && !longMonthDay)
        return RuleVerdict::Usable;

    RuleFilters filters;
    filters.months.reserve(12);
    for (int m : values(rule.by_month)) {
        if (icalrecurrencetype_month_is_leap(short(m)))
            return RuleVerdict::Usable;
        filters.months << icalrecurrencetype_month_month(short(m));
    }
    filters.monthDays = values(rule.by_month_day);
    filters.yearDays = values(rule.by_year_day);
    for (int d : values(rule.by_day)) {
        const int w = int(icalrecurrencetype_day_day_of_week(short(d))); // 1 Sunday .. 7 Saturday
        filters.weekdays.append({ w == 1 ? 7 : w - 1, icalrecurrencetype_day_position(short(d)) });
    }
    filters.ordinals = rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE;
    filters.ordinalsInYear = rule.freq == ICAL_YEARLY_RECURRENCE && filters.months.isEmpty();
    // What a rule without filters of the day takes from its start.
    const bool noDayChoice
        = filters.monthDays.isEmpty() && filters.yearDays.isEmpty() && filters.weekdays.isEmpty();
    if (rule.freq == ICAL_WEEKLY_RECURRENCE && filters.weekdays.isEmpty())
        filters.weekdays.append({ start.date.dayOfWeek(), 0 });
    if ((rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE)
        && noDayChoice)
        filters.monthDays << start.date.day();
    if (rule.freq == ICAL_YEARLY_RECURRENCE && noDayChoice && filters.months.isEmpty())
        filters.months << start.date.month();

    // One pass over the cycle: the longest run between passing days, and the most passing days
    // in one period (for BYSETPOS).
    const int firstYear = start.date.year();
    int weekday = QDate(firstYear, 1, 1).dayOfWeek();
    int lastPass = -1;
    int firstPass = -1;
    qint64 dayGap = 0;
    int inPeriod = 0;
    int mostInPeriod = 0;
    const int weekStart = rule.week_start == ICAL_NO_WEEKDAY
        ? 1
        : (int(rule.week_start) == 1 ? 7 : int(rule.week_start) - 1);
    int index = 0;
    for (int year = firstYear; index < kCycleDays; ++year) {
        const int daysInYear = QDate::isLeapYear(year) ? 366 : 365;
        int yearDay = 0;
        for (int month = 1; month <= 12 && index < kCycleDays; ++month) {
            const int daysInMonth = QDate(year, month, 1).daysInMonth();
            if (rule.freq == ICAL_MONTHLY_RECURRENCE)
                inPeriod = 0;
            if (rule.freq == ICAL_YEARLY_RECURRENCE && month == 1)
                inPeriod = 0;
            for (int day = 1; day <= daysInMonth && index < kCycleDays; ++day, ++index) {
                ++yearDay;
                if (rule.freq == ICAL_WEEKLY_RECURRENCE && weekday == weekStart)
                    inPeriod = 0;
                if (filters.passes(month, day, daysInMonth, yearDay, daysInYear, weekday)) {
                    if (firstPass < 0)
                        firstPass = index;
                    else
                        dayGap = std::max<qint64>(dayGap, index - lastPass);
                    lastPass = index;
                    mostInPeriod = std::max(mostInPeriod, ++inPeriod);
                }
                weekday = weekday % 7 + 1;
            }
        }
    }
    if (firstPass < 0)
        return RuleVerdict::NeverMatches;
    dayGap = std::max<qint64>(dayGap, firstPass + kCycleDays - lastPass);

    const QList<int> setPositions = values(rule.by_set_pos);
    const bool subDaily = rule.freq == ICAL_HOURLY_RECURRENCE
        || rule.freq == ICAL_MINUTELY_RECURRENCE || rule.freq == ICAL_SECONDLY_RECURRENCE;
    if (!setPositions.isEmpty() && !subDaily && rule.freq != ICAL_DAILY_RECURRENCE) {
        const qint64 times = std::max<qint64>(1, values(rule.by_hour).size())
            * std::max<qint64>(1, values(rule.by_minute).size())
            * std::max<qint64>(1, values(rule.by_second).size());
        bool reachable = false;
        for (int position : setPositions)
            reachable = reachable || std::abs(position) <= mostInPeriod * times;
        if (!reachable)
            return RuleVerdict::NeverMatches;
    }

    const qint64 interval = std::max<qint64>(1, rule.interval);
    qint64 steps = 0;
    if (subDaily) {
        const int slotsPerDay = rule.freq == ICAL_HOURLY_RECURRENCE
            ? 24
            : (rule.freq == ICAL_MINUTELY_RECURRENCE ? 1440 : 86400);
        bool noTime = false;
        const qint64 gap = timeGap(rule, slotsPerDay, &noTime);
        if (noTime)
            return RuleVerdict::NeverMatches;
        steps = ((dayGap - 1) * slotsPerDay + gap) / interval;
    } else {
        const qint64 unitDays = rule.freq == ICAL_YEARLY_RECURRENCE
            ? 365
            : (rule.freq == ICAL_MONTHLY_RECURRENCE
                    ? 28
                    : (rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1));
        steps = (dayGap + unitDays - 1) / unitDays / interval;
    }
    *stepsOut = steps;
    if (steps * stepWeight(rule.freq) > kMaxStepsWithoutOccurrence)
        return RuleVerdict::TooSparse;
    return RuleVerdict::Usable;
}

// The rules of the series that are expanded: each text once, readable, able to match and not
// too sparse, at most kMaxRulesPerSeries of them.
QStringList usableRules(const Series& series, const QString& pathForLog)
{
    QStringList out;
    QSet<QString> seen;
    bool tooMany = false;
    for (const QString& value : series.repetition->rrules) {
        if (seen.contains(value))
            continue;
        seen.insert(value);
        if (out.size() >= kMaxRulesPerSeries) {
            tooMany = true;
            continue;
        }
        const icalrecurrencetype rule = icalrecurrencetype_from_string(utf8(value).constData());
        if (rule.freq == ICAL_NO_RECURRENCE) {
            qCWarning(lcCalendarStore, "Unreadable rule \"%s\" in %s; ignored",
                qUtf8Printable(value), qUtf8Printable(pathForLog));
            continue;
        }
        qint64 steps = 0;
        switch (checkRule(rule, series.master->start, &steps)) {
        case RuleVerdict::NeverMatches:
            qCWarning(lcCalendarStore, "Rule \"%s\" in %s never matches a day; ignored",
                qUtf8Printable(value.left(200)), qUtf8Printable(pathForLog));
            continue;
        case RuleVerdict::TooSparse:
            qCWarning(lcCalendarStore,
                "Rule \"%s\" in %s takes up to %lld steps from one occurrence to the next; "
                "ignored",
                qUtf8Printable(value.left(200)), qUtf8Printable(pathForLog), steps);
            continue;
        case RuleVerdict::Usable:
            out << value;
        }
    }
    if (tooMany)
        qCWarning(lcCalendarStore,
            "Repeating event in %s has %lld different rules; only the first %d are used",
            qUtf8Printable(pathForLog), qint64(seen.size()), kMaxRulesPerSeries);
    return out;
}

// A daily or weekly rule with nothing but an interval, a count or an end of the same kind as
// the start: its occurrences are the start's wall time every so many days.
bool isPlainRule(const icalrecurrencetype& rule, const ItemTime& start)
{
    if (rule.freq != ICAL_DAILY_RECURRENCE && rule.freq != ICAL_WEEKLY_RECURRENCE)
        return false;
    if (rule.rscale && qstricmp(rule.rscale, "GREGORIAN") != 0)
        return false;
    const bool noFilters = rule.by_second[0] == ICAL_RECURRENCE_ARRAY_MAX
        && rule.by_minute[0] == ICAL_RECURRENCE_ARRAY_MAX
        && rule.by_hour[0] == ICAL_RECURRENCE_ARRAY_MAX
        && rule.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX
        && rule.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX
        && rule.by_year_day[0] == ICAL_RECURRENCE_ARRAY_MAX
        && rule.by_week_no[0] == ICAL_RECURRENCE_ARRAY_MAX
        && rule.by_month[0] == ICAL_RECURRENCE_ARRAY_MAX
        && rule.by_set_pos[0] == ICAL_RECURRENCE_ARRAY_MAX;
    if (!noFilters)
        return false;
    return icaltime_is_null_time(rule.until) || bool(rule.until.is_date) == start.isDate();
}

} // namespace

void expandSeries(Series& series, qint64 untilKey, const QString& pathForLog)
{
    if (series.expansionComplete || series.expandedUntil >= untilKey || !series.master)
        return;
    prepareLibical();
    const qint64 target = untilKey;
    const ItemTime& start = series.master->start;
    const qint64 startKey = keyOf(start);
    std::vector<qint64> keys;
    bool complete = true;
    bool capped = false;

    // An event that does not repeat has none (its one occurrence is its start).
    SeriesRules& rules = series.repetition.make();
    if (!rules.rulesChecked) {
        rules.activeRules = usableRules(series, pathForLog);
        rules.rulesChecked = true;
    }
    for (const QString& value : std::as_const(rules.activeRules)) {
        icalrecurrencetype rule = icalrecurrencetype_from_string(utf8(value).constData());
        // The iterator works on wall times; an UNTIL in UTC is turned into the series' wall
        // time, or libical compares it with the wall time as if that were UTC.
        if (!icaltime_is_null_time(rule.until)) {
            ItemTime until = itemTime(rule.until, nullptr, pathForLog);
            if (until.isValid() && until.kind == TimeKind::Utc && start.kind != TimeKind::Utc) {
                QDateTime instant = QDateTime(until.date, until.time, QTimeZone::utc());
                instant = start.kind == TimeKind::Zoned ? instant.toTimeZone(start.zone)
                                                        : instant.toLocalTime();
                until.date = instant.date();
                until.time = instant.time();
            }
            until.kind = start.isDate() ? TimeKind::Date : TimeKind::Floating;
            if (start.isDate() && !rule.until.is_date)
                until.time = QTime(0, 0);
            rule.until = icalTime(until);
            if (keyOf(until) < startKey) {
                qCWarning(lcCalendarStore,
                    "Rule ends before the event starts in %s; one occurrence",
                    qUtf8Printable(pathForLog));
            }
        }
        const auto stop = rules.ruleStops.constFind(value);
        const bool stopped = stop != rules.ruleStops.cend();
        if (!stopped && isPlainRule(rule, start)) {
            // Days apart, counted here: libical takes microseconds for each.
            const qint64 stepDays = (rule.freq == ICAL_WEEKLY_RECURRENCE ? 7 : 1)
                * std::max<qint64>(1, rule.interval);
            const bool hasUntil = !icaltime_is_null_time(rule.until);
            const QDate untilDate
                = hasUntil ? QDate(rule.until.year, rule.until.month, rule.until.day) : QDate();
            const QTime untilTime = hasUntil && !rule.until.is_date
                ? QTime(rule.until.hour, rule.until.minute, std::min(rule.until.second, 59))
                : QTime();
            bool ended = false;
            ItemTime t = start;
            if (start.isDate())
                t.time = QTime(0, 0);
            for (qint64 k = 0; int(keys.size()) < kMaxOccurrencesPerSeries; ++k) {
                if (rule.count > 0 && k >= rule.count) {
                    ended = true;
                    break;
                }
                t.date = start.date.addDays(k * stepDays);
                if (!t.date.isValid()
                    || (hasUntil
                        && (t.date > untilDate
                            || (untilTime.isValid() && t.date == untilDate
                                && t.time > untilTime)))) {
                    ended = true;
                    break;
                }
                const qint64 key = keyOf(t);
                if (key >= target)
                    break;
                keys.push_back(key);
            }
            if (int(keys.size()) >= kMaxOccurrencesPerSeries)
                capped = true;
            else if (!ended)
                complete = false;
            continue;
        }
        // An UNTIL at the end of the expansion (or where the rule was stopped before): libical
        // looks for the next occurrence of a daily or shorter rule no further than its UNTIL.
        bool clamped = false;
        if (rule.count == 0) {
            ItemTime limit = timeOfKey(stopped ? std::min(*stop, target) : target, start);
            limit.kind = start.isDate() ? TimeKind::Date : TimeKind::Floating;
            const icaltimetype limitTime = icalTime(limit);
            if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, limitTime) > 0) {
                rule.until = limitTime;
                clamped = !stopped || *stop >= target;
            }
        }
        ItemTime wallStart = start;
        wallStart.kind = start.isDate() ? TimeKind::Date : TimeKind::Floating;
        IteratorPtr iterator(icalrecur_iterator_new(rule, icalTime(wallStart)));
        if (!iterator) {
            qCWarning(lcCalendarStore, "Rule \"%s\" in %s cannot be expanded; ignored",
                qUtf8Printable(value), qUtf8Printable(pathForLog));
            continue;
        }
        QElapsedTimer spent;
        spent.start();
        const qint64 began = threadCpuNs();
        qint64 produced = 0;
        bool ended = false;
        while (int(keys.size()) < kMaxOccurrencesPerSeries) {
            const icaltimetype next = icalrecur_iterator_next(iterator.get());
            if (icaltime_is_null_time(next)) {
                ended = !clamped;
                break;
            }
            ItemTime t = start;
            t.date = QDate(next.year, next.month, next.day);
            t.time = start.isDate() ? QTime(0, 0)
                                    : QTime(next.hour, next.minute, std::min(next.second, 59));
            const qint64 key = keyOf(t);
            if (key >= target || (stopped && key > *stop))
                break;
            keys.push_back(key);
            ++produced;
            // The last bound: time. A rule that takes long for each occurrence (a dense one
            // takes microseconds) ends where it got to, now and at every later expansion.
            // The clock first, as it costs nothing; then the processor time, which leaves out
            // the time the thread waited among others.
            auto tooSlow = [produced](qint64 elapsed) {
                return elapsed > kRuleTimeBudgetMs * 1000000
                    && elapsed > produced * kSlowOccurrenceNs;
            };
            if (!stopped && tooSlow(spent.nsecsElapsed()) && tooSlow(threadCpuNs() - began)) {
                rules.ruleStops.insert(value, key);
                qCWarning(lcCalendarStore,
                    "Rule \"%s\" in %s takes too long to expand; its occurrences after %s are "
                    "left out",
                    qUtf8Printable(value.left(200)), qUtf8Printable(pathForLog),
                    qUtf8Printable(t.toDateTime().toString(Qt::ISODate)));
                ended = true;
                break;
            }
        }
        if (int(keys.size()) >= kMaxOccurrencesPerSeries)
            capped = true;
        else if (!ended && !(stopped && *stop < target))
            complete = false;
    }
    for (qint64 key : std::as_const(rules.rdates)) {
        if (key < target)
            keys.push_back(key);
    }
    keys.push_back(startKey); // the start is always an occurrence
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    keys.erase(std::remove_if(keys.begin(), keys.end(),
                   [&](qint64 key) { return rules.exdates.contains(key); }),
        keys.end());
    if (capped) {
        complete = true;
        if (!series.capLogged) {
            series.capLogged = true;
            qCWarning(lcCalendarStore, "Repeating event in %s stops after %d occurrences",
                qUtf8Printable(pathForLog), kMaxOccurrencesPerSeries);
        }
    }
    series.occurrences = std::move(keys);
    series.expandedUntil = target;
    series.expansionComplete = complete;
}

} // namespace CalendarStore
