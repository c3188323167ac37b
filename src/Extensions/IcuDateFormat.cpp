#include "Extensions/IcuDateFormat.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/fieldpos.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <memory>
#include <vector>

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale toIcu(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    return icu::Locale(locale.name().toLatin1().constData());
}

QByteArray zoneIdOf(const QTimeZone& timeZone)
{
    return timeZone.isValid() ? timeZone.id() : QByteArrayLiteral("UTC");
}

// The system zone's identifier. Qt reads it from the TZ variable when that is set, which is
// cheap, and otherwise from the system's zone files at every call, which costs more than a
// whole format: without TZ the answer is reused for up to a second.
QByteArray systemZoneId()
{
    thread_local QByteArray lastSeen;
    thread_local QByteArray resolved;
    thread_local QElapsedTimer age;
    const bool fromVariable = qEnvironmentVariableIsSet("TZ");
    if (fromVariable || !age.isValid() || age.hasExpired(1000)) {
        const QByteArray id = QTimeZone::systemTimeZoneId();
        if (id != lastSeen || resolved.isEmpty()) {
            lastSeen = id;
            resolved = zoneIdOf(QTimeZone(id));
        }
        age.start();
    }
    return resolved;
}

struct FormatterKey
{
    QString pattern;
    QString locale;
    QByteArray zone;

    bool operator==(const FormatterKey&) const = default;
};

size_t qHash(const FormatterKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.pattern, key.locale, key.zone);
}

// Whether a pattern writes nothing but the time of day to the minute (hours, minutes, the day
// period, and quoted or other literal text): then its text is that of the local minute of the
// day, whatever the date.
bool writesMinuteOfDayOnly(const QString& pattern)
{
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            continue;
        if (!QStringView(u"HhKkmaBb").contains(c))
            return false;
    }
    return true;
}

// One pattern in one locale and zone, with a calendar of its own (ICU copies the formatter's
// calendar at every call otherwise) and the texts it formatted last. A list asks for the same
// instants at every paint; a pattern of the time of day ("HH:mm") keeps one text per minute of
// the day, so that only the zone's offset is looked up for an instant not seen before.
class CachedFormatter
{
public:
    static std::unique_ptr<CachedFormatter> make(
        const QString& pattern, const QLocale& locale, const QByteArray& zone)
    {
        UErrorCode status = U_ZERO_ERROR;
        auto formatter
            = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), toIcu(locale), status);
        if (U_FAILURE(status))
            return nullptr;
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(QString::fromLatin1(zone))));
        std::unique_ptr<icu::Calendar> calendar(formatter->getCalendar()->clone());
        if (!calendar)
            return nullptr;
        auto made = std::unique_ptr<CachedFormatter>(
            new CachedFormatter(std::move(formatter), std::move(calendar)));
        if (writesMinuteOfDayOnly(pattern))
            made->m_byMinuteOfDay.resize(minutesPerDay);
        return made;
    }

    QString format(qint64 msecs)
    {
        if (!m_byMinuteOfDay.empty())
            return formatTimeOfDay(msecs);
        // Fibonacci hashing of the minute: the instants of a list are mostly whole minutes.
        const quint64 minute = quint64(msecs / 60000);
        Slot& slot = m_recent[size_t((minute * 0x9E3779B97F4A7C15ull) >> 58)];
        if (slot.isSet && slot.msecs == msecs)
            return slot.text;
        slot = Slot { msecs, formatWithIcu(msecs), true };
        return slot.text;
    }

private:
    static constexpr qint64 minutesPerDay = 24 * 60;

    CachedFormatter(
        std::unique_ptr<icu::SimpleDateFormat> formatter, std::unique_ptr<icu::Calendar> calendar)
        : m_formatter(std::move(formatter))
        , m_calendar(std::move(calendar))
    {
    }

    QString formatWithIcu(qint64 msecs)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_calendar->setTime(UDate(msecs), status);
        if (U_FAILURE(status))
            return {};
        icu::UnicodeString out;
        icu::FieldPosition position;
        m_formatter->format(*m_calendar, out, position);
        return fromIcu(out);
    }

    QString formatTimeOfDay(qint64 msecs)
    {
        // The local time is what ICU's own fields come from: the instant plus the zone's offset
        // at that instant, rounded down to the minute.
        UErrorCode status = U_ZERO_ERROR;
        int32_t rawOffset = 0;
        int32_t dstOffset = 0;
        m_calendar->getTimeZone().getOffset(UDate(msecs), false, rawOffset, dstOffset, status);
        if (U_FAILURE(status))
            return formatWithIcu(msecs);
        const qint64 local = msecs + rawOffset + dstOffset;
        const qint64 minute = local / 60000 - (local % 60000 < 0 ? 1 : 0);
        QString& text
            = m_byMinuteOfDay[size_t((minute % minutesPerDay + minutesPerDay) % minutesPerDay)];
        if (text.isNull())
            text = formatWithIcu(msecs);
        return text;
    }

    struct Slot
    {
        qint64 msecs = 0;
        QString text;
        bool isSet = false;
    };

    std::unique_ptr<icu::SimpleDateFormat> m_formatter;
    std::unique_ptr<icu::Calendar> m_calendar;
    std::array<Slot, 64> m_recent; // indexed by six bits of a hash
    std::vector<QString> m_byMinuteOfDay; // for a pattern of the time of day only
};

// ICU's formatters must not be used by two threads at once, so each thread keeps its own.
// Patterns come from the user too (the top bar's date pattern, typed a letter at a time), so
// the cache is bounded: when full, it starts again.
constexpr qsizetype maximumCachedFormatters = 32;

CachedFormatter* formatterFor(const QString& pattern, const QLocale& locale, QByteArray zone)
{
    thread_local QHash<FormatterKey, std::shared_ptr<CachedFormatter>> formatters;
    FormatterKey key { pattern, locale.name(), std::move(zone) };
    if (const auto it = formatters.constFind(key); it != formatters.constEnd())
        return it->get();
    std::shared_ptr<CachedFormatter> made = CachedFormatter::make(pattern, locale, key.zone);
    if (formatters.size() >= maximumCachedFormatters)
        formatters.clear();
    // A pattern that ICU refuses is remembered as refused.
    return formatters.insert(std::move(key), std::move(made))->get();
}

QString formatIn(
    const QString& pattern, const QDateTime& instant, const QLocale& locale, QByteArray zone)
{
    if (pattern.isEmpty() || !instant.isValid())
        return {};
    CachedFormatter* formatter = formatterFor(pattern, locale, std::move(zone));
    return formatter ? formatter->format(instant.toMSecsSinceEpoch()) : QString();
}

} // namespace

namespace IcuDateFormat {

QString format(const QString& pattern, const QDateTime& instant, const QLocale& locale,
    const QTimeZone& timeZone)
{
    return formatIn(pattern, instant, locale, zoneIdOf(timeZone));
}

QString format(const QString& pattern, const QDateTime& instant, const QLocale& locale)
{
    return formatIn(pattern, instant, locale, systemZoneId());
}

QString format(const QString& pattern, const QDateTime& instant)
{
    return formatIn(pattern, instant, QLocale(), systemZoneId());
}

QString bestPattern(const QString& skeleton, const QLocale& locale)
{
    // Making a pattern generator costs several hundred microseconds; the patterns it gives
    // are kept per thread, by skeleton and locale.
    thread_local QHash<std::pair<QString, QString>, QString> patterns;
    std::pair<QString, QString> key { skeleton, locale.name() };
    if (const auto it = patterns.constFind(key); it != patterns.constEnd())
        return *it;

    QString result;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(toIcu(locale), status));
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
        if (U_SUCCESS(status))
            result = fromIcu(pattern);
    }
    if (patterns.size() >= maximumCachedFormatters)
        patterns.clear();
    patterns.insert(std::move(key), result);
    return result;
}

QString formatSkeleton(const QString& skeleton, const QDateTime& instant, const QLocale& locale,
    const QTimeZone& timeZone)
{
    return format(bestPattern(skeleton, locale), instant, locale, timeZone);
}

QString formatSkeleton(const QString& skeleton, const QDateTime& instant, const QLocale& locale)
{
    return format(bestPattern(skeleton, locale), instant, locale);
}

namespace {

// What compute makes of a locale, made once per locale name: each caller of it has a cache of
// its own.
template <typename Value, typename Compute> Value perLocale(const QLocale& locale, Compute compute)
{
    static QMutex mutex;
    static QHash<QString, Value> cache;
    const QString name = locale.name();
    QMutexLocker locker(&mutex);
    if (const auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    const Value value = compute();
    cache.insert(name, value);
    return value;
}

} // namespace

WeekRules weekRules(const QLocale& locale)
{
    return perLocale<WeekRules>(locale, [&locale] {
        WeekRules rules;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> calendar(
            icu::Calendar::createInstance(toIcu(locale), status));
        if (U_SUCCESS(status)) {
            rules.firstWeekday = int(calendar->getFirstDayOfWeek(status));
            rules.minimumDaysInFirstWeek = int(calendar->getMinimalDaysInFirstWeek());
            if (U_FAILURE(status))
                rules = {};
        }
        return rules;
    });
}

NumericDateStyle numericDateStyle(const QLocale& locale)
{
    return perLocale<NumericDateStyle>(locale, [&locale] {
        NumericDateStyle style;
        // The first of the fields outside quoted literals decides.
        const auto fieldsOf = [](const icu::DateFormat* format) {
            QString fields;
            icu::UnicodeString pattern;
            if (const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format)) {
                simple->toPattern(pattern);
                bool quoted = false;
                for (const QChar c : fromIcu(pattern)) {
                    if (c == u'\'')
                        quoted = !quoted;
                    else if (!quoted && c.isLetter())
                        fields += c;
                }
            }
            return fields;
        };
        const icu::Locale icuLocale = toIcu(locale);
        std::unique_ptr<icu::DateFormat> date(
            icu::DateFormat::createDateInstance(icu::DateFormat::kShort, icuLocale));
        if (date) {
            const QString fields = fieldsOf(date.get());
            const qsizetype day = fields.indexOf(u'd');
            const qsizetype month
                = fields.indexOf(u'M') >= 0 ? fields.indexOf(u'M') : fields.indexOf(u'L');
            const qsizetype year = fields.indexOf(u'y');
            if (day >= 0 && month >= 0) {
                if (year >= 0 && year < day && year < month)
                    style.order = NumericDateStyle::YearMonthDay;
                else
                    style.order = day < month ? NumericDateStyle::DayMonthYear
                                              : NumericDateStyle::MonthDayYear;
            }
        }
        std::unique_ptr<icu::DateFormat> time(
            icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale));
        if (time) {
            const QString fields = fieldsOf(time.get());
            style.twelveHour
                = fields.contains(u'h') || fields.contains(u'K') || fields.contains(u'a');
        }
        return style;
    });
}

} // namespace IcuDateFormat
