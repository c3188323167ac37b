#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

// The About tab: the program's icon, name, version and build, what it is, and a link to its
// web site.
class AboutSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit AboutSettingsView(QWidget* parent = nullptr);

    // The build's version and number, "—" where the build gives none.
    static QString appVersion();
    static QString buildNumber();
    // The version line for a version and a build number, "—" in place of an empty one.
    static QString versionLine(const QString& version, const QString& build);
    static QUrl websiteURL();
};
