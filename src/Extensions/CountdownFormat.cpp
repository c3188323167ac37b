/*
 * Maps each countdown style to its stored text and its shown name. The stored text is independent
 * of the interface language, while the name is looked up at each call.
 */
#include "Extensions/CountdownFormat.h"

#include "Extensions/Localized.h"

namespace CountdownFormats {

std::optional<CountdownFormat> fromRawValue(const QString& rawValue)
{
    // Searching through rawValue() keeps the two directions in step, but a case left out of
    // allCases() could never be read back.
    for (CountdownFormat format : allCases()) {
        if (CountdownFormats::rawValue(format) == rawValue)
            return format;
    }
    return std::nullopt;
}

QString rawValue(CountdownFormat format)
{
    switch (format) {
    case CountdownFormat::Relative:
        // These texts are what the user defaults hold, so a changed one no longer matches values
        // already stored.
        return QStringLiteral("relative");
    case CountdownFormat::Compact:
        return QStringLiteral("compact");
    case CountdownFormat::Absolute:
        return QStringLiteral("absolute");
    }
    Q_UNREACHABLE();
}

QList<CountdownFormat> allCases()
{
    return { CountdownFormat::Relative, CountdownFormat::Compact, CountdownFormat::Absolute };
}

QString displayName(CountdownFormat format)
{
    switch (format) {
    case CountdownFormat::Relative:
        return Localized::text("countdown.format.relative");
    case CountdownFormat::Compact:
        return Localized::text("countdown.format.compact");
    case CountdownFormat::Absolute:
        return Localized::text("countdown.format.absolute");
    }
    Q_UNREACHABLE();
}

} // namespace CountdownFormats
