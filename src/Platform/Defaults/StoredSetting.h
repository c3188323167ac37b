#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class UserDefaults;

// A view's setting bound to one user-defaults key with a default: it reads the stored value (or
// the default when the key is absent), stores a new value at once, and announces every change
// of that key's stored value, whoever in the process wrote it.
class StoredSetting : public QObject
{
    Q_OBJECT

public:
    // The type of defaultValue (bool, integer, double, text, list of texts, data) is the
    // setting's type.
    StoredSetting(QString key, QVariant defaultValue, QObject* parent = nullptr);
    StoredSetting(QString key, QVariant defaultValue, UserDefaults& defaults, QObject* parent = nullptr);

    QString key() const { return m_key; }
    QVariant defaultValue() const { return m_default; }

    QVariant value() const;
    bool toBool() const { return value().toBool(); }
    qint64 toInteger() const { return value().toLongLong(); }
    double toDouble() const { return value().toDouble(); }
    QString toString() const { return value().toString(); }
    QStringList toStringList() const { return value().toStringList(); }
    QByteArray toData() const { return value().toByteArray(); }

    void setValue(const QVariant& value);

Q_SIGNALS:
    void valueChanged();

private:
    UserDefaults& m_defaults;
    QString m_key;
    QVariant m_default;
};
