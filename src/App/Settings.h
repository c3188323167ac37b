#pragma once

#include <QSet>
#include <QString>

class UserDefaults;

// The reading rules shared by every reader of the settings.
namespace Settings {

// A flag whose absence means true.
bool flagDefaultingToTrue(const UserDefaults& defaults, const QString& key);
// The stored integer (0 when absent or not numeric), replaced by fallback when below 1.
qint64 positiveInteger(const UserDefaults& defaults, const QString& key, qint64 fallback);
// A stored list of texts as a set; empty when absent or not a list of texts.
QSet<QString> stringSet(const UserDefaults& defaults, const QString& key);

} // namespace Settings
