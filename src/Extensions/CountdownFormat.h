#pragma once

#include <QList>
#include <QString>

#include <optional>

// The countdown style of the menu bar, stored in the user defaults by its raw text.
enum class CountdownFormat { Relative, Compact, Absolute };

namespace CountdownFormats {

// The case whose raw text is exactly rawValue (letter case included), or none.
std::optional<CountdownFormat> fromRawValue(const QString& rawValue);
QString rawValue(CountdownFormat format);
QList<CountdownFormat> allCases();
// The case's name in the interface language.
QString displayName(CountdownFormat format);

} // namespace CountdownFormats
