#include "Extensions/IcuDateFormat.h"

#include <QHash>
#include <QMutex>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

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

} // namespace

namespace IcuDateFormat {

QString format(const QString& pattern, const QDateTime& instant, const QLocale& locale,
               const QTimeZone& timeZone)
{
    if (pattern.isEmpty() || !instant.isValid())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toIcu(pattern), toIcu(locale), status);
    if (U_FAILURE(status))
        return {};
    const QByteArray zoneId = timeZone.isValid() ? timeZone.id() : QByteArrayLiteral("UTC");
    formatter.adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(QString::fromLatin1(zoneId))));
    icu::UnicodeString out;
    formatter.format(UDate(instant.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString bestPattern(const QString& skeleton, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(toIcu(locale), status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    if (U_FAILURE(status))
        return {};
    return fromIcu(pattern);
}

QString formatSkeleton(const QString& skeleton, const QDateTime& instant, const QLocale& locale,
                       const QTimeZone& timeZone)
{
    return format(bestPattern(skeleton, locale), instant, locale, timeZone);
}

WeekRules weekRules(const QLocale& locale)
{
    static QMutex mutex;
    static QHash<QString, WeekRules> cache;
    const QString name = locale.name();
    QMutexLocker locker(&mutex);
    if (const auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    WeekRules rules;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(toIcu(locale), status));
    if (U_SUCCESS(status)) {
        rules.firstWeekday = int(calendar->getFirstDayOfWeek(status));
        rules.minimumDaysInFirstWeek = int(calendar->getMinimalDaysInFirstWeek());
        if (U_FAILURE(status))
            rules = {};
    }
    cache.insert(name, rules);
    return rules;
}

} // namespace IcuDateFormat
