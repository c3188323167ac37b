#pragma once

#include <QByteArray>
#include <QString>

namespace LogText {

// Text from calendar data made safe for one log line: line breaks and control characters
// other than the tab are written as escapes, so that a title cannot forge further lines.
QByteArray printable(const QString& text);

} // namespace LogText
