#include "BuildInfo.h"
#include "Extensions/Localized.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/Logging.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(BuildInfo::appName));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::version));
    QApplication::setDesktopFileName(QString::fromLatin1(BuildInfo::appId));

    const QString language = Localized::installCatalogue(UserDefaults::standard());
    qCInfo(lcApp, "Mirelo %s (%s), interface language %s: the top-bar item is not built yet; exiting",
           BuildInfo::version, BuildInfo::buildNumber, qUtf8Printable(language));
    return 0;
}
