#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// One running instance per session: the first start owns the application id as its bus name
// and serves org.freedesktop.Application on it; a later start hands over to that one.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        Primary, // this process owns the name
        Secondary, // another process owns it
        NoBus, // no session bus: run alone
    };

    explicit SingleInstance(QString appId, QDBusConnection bus = QDBusConnection::sessionBus(),
        QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();

    // Asks the running instance to come forward; false when it did not answer in time.
    bool activateRunningInstance(int timeoutMs = 5000);

    // "/app/mirelo/Mirelo" for "app.mirelo.Mirelo".
    static QString objectPath(const QString& appId);

Q_SIGNALS:
    // A later start asked this instance to come forward.
    void activationRequested();

private:
    QString m_appId;
    QDBusConnection m_bus;
    bool m_exported = false;
    bool m_owned = false;
};
