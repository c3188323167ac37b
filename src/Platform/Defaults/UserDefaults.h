#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The application's settings store: typed values in one JSON file, written atomically, read
// with the platform's conversion rules. Only a regular file of at most 1 MB is read; one that
// cannot be read is moved aside, under a name of its own, before the next write. Thread-safe;
// valueChanged() is emitted on the thread that wrote.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    // The store under $XDG_CONFIG_HOME/mirelo/defaults.json.
    static UserDefaults& standard();

    explicit UserDefaults(QString filePath, QObject* parent = nullptr);

    QString filePath() const { return m_filePath; }

    bool hasValue(const QString& key) const;
    QVariant value(const QString& key) const;

    // The reading rules: a flag from a number is true when it is not 0, from a text when it is
    // "1", "true" or "yes" in any letter case; an integer from a text is its leading decimal
    // number, else 0; texts, arrays of texts and data read as absent from other types.
    bool boolValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;
    double doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QStringList> stringListValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setData(const QString& key, const QByteArray& value);
    void removeValue(const QString& key);

    // Re-reads the file, as at start-up.
    void reload();

Q_SIGNALS:
    void valueChanged(const QString& key);

private:
    void load();
    void store(const QString& key, const QJsonValue& value);
    bool writeFile(const QJsonObject& values);

    QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_values;
    bool m_fileIsCorrupt = false;
};
