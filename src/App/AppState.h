#pragma once

#include "Extensions/CountdownFormat.h"

#include <QObject>
#include <QString>

class UserDefaults;

// The one application state of the process, on the main thread.
class AppState : public QObject
{
    Q_OBJECT

public:
    explicit AppState(QObject* parent = nullptr);
    explicit AppState(UserDefaults& defaults, QObject* parent = nullptr);
    ~AppState() override;

    // Setting properties: read from the user defaults at every access, notifying nobody.
    bool weekStartsOnMonday() const;
    bool showNextEventInMenuBar() const;
    bool showMeetingIconInMenuBar() const;
    void setShowMeetingIconInMenuBar(bool show);
    CountdownFormat countdownFormat() const;
    void setCountdownFormat(CountdownFormat format);
    qint64 menuBarMaxTitleLength() const;
    void setMenuBarMaxTitleLength(qint64 length);
    bool meetingNotificationsEnabled() const;
    void setMeetingNotificationsEnabled(bool enabled);
    qint64 meetingNotificationMinutes() const;
    void setMeetingNotificationMinutes(qint64 minutes);
    QString appLanguage() const;
    void setAppLanguage(const QString& language);

    UserDefaults& defaults() const { return m_defaults; }

private:
    UserDefaults& m_defaults;
};
