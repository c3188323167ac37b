/*
 * Reads stored values so that an absent key still gives a usable result.
 */
#include "App/Settings.h"

#include "Platform/Defaults/UserDefaults.h"

namespace Settings {

bool flagDefaultingToTrue(const UserDefaults& defaults, const QString& key)
{
    return defaults.hasValue(key) ? defaults.boolValue(key) : true;
}

qint64 positiveInteger(const UserDefaults& defaults, const QString& key, qint64 fallback)
{
    // An absent key and a stored 0 both read as 0, so both give the fallback, which is itself not
    // checked.
    const qint64 value = defaults.integerValue(key);
    return value < 1 ? fallback : value;
}

QSet<QString> stringSet(const UserDefaults& defaults, const QString& key)
{
    const QStringList list = defaults.stringListValue(key).value_or(QStringList());
    return QSet<QString>(list.begin(), list.end());
}

} // namespace Settings
