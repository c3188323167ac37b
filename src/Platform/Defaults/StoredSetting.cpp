/*
 * Ties one key to a default whose type picks the typed getter and setter called on the user
 * defaults. Nothing is cached: a read asks the store, and a write goes to the store, whose signal
 * then comes back through the connection made in the constructor. So setValue() emits nothing
 * itself, and storing an equal value announces nothing.
 */
#include "Platform/Defaults/StoredSetting.h"

#include "Platform/Defaults/UserDefaults.h"

StoredSetting::StoredSetting(QString key, QVariant defaultValue, QObject* parent)
    : StoredSetting(std::move(key), std::move(defaultValue), UserDefaults::standard(), parent)
{
}

StoredSetting::StoredSetting(QString key, QVariant defaultValue, UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_key(std::move(key))
    , m_default(std::move(defaultValue))
{
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& changedKey) {
        if (changedKey == m_key)
            Q_EMIT valueChanged();
    });
}

QVariant StoredSetting::value() const
{
    // The typed getters answer false or 0 for an absent key, so absence must be ruled out first or
    // a default of true or 5 would be lost.
    if (!m_defaults.hasValue(m_key))
        return m_default;
    switch (m_default.metaType().id()) {
    case QMetaType::Bool:
        return m_defaults.boolValue(m_key);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return m_defaults.integerValue(m_key);
    case QMetaType::Double:
        return m_defaults.doubleValue(m_key);
    case QMetaType::QString:
        // Text, lists and data of the wrong stored kind fall back to the default. Booleans and
        // numbers are converted instead: "abc" under an integer default reads as 0.
        return m_defaults.stringValue(m_key).value_or(m_default.toString());
    case QMetaType::QStringList:
        return m_defaults.stringListValue(m_key).value_or(m_default.toStringList());
    case QMetaType::QByteArray:
        return m_defaults.dataValue(m_key).value_or(m_default.toByteArray());
    default:
        return m_defaults.value(m_key);
    }
}

void StoredSetting::setValue(const QVariant& value)
{
    switch (m_default.metaType().id()) {
    case QMetaType::Bool:
        m_defaults.setBool(m_key, value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        m_defaults.setInteger(m_key, value.toLongLong());
        break;
    case QMetaType::Double:
        m_defaults.setDouble(m_key, value.toDouble());
        break;
    case QMetaType::QStringList:
        m_defaults.setStringList(m_key, value.toStringList());
        break;
    case QMetaType::QByteArray:
        m_defaults.setData(m_key, value.toByteArray());
        break;
    // Text defaults arrive here.
    default:
        m_defaults.setString(m_key, value.toString());
        break;
    }
}
