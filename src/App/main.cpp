/*
 * Sets the application's identity, settles which process is the running one, and only then builds
 * the application object and enters the event loop.
 */
#include "App/MireloApp.h"
#include "BuildInfo.h"
#include "Platform/Application/QuitSignals.h"
#include "Platform/Application/SingleInstance.h"
#include "Platform/Log/Logging.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(BuildInfo::appName));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::version));
    QApplication::setDesktopFileName(QString::fromLatin1(BuildInfo::appId));
    // The popover and the windows come and go; only Quit ends the application.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(QString::fromLatin1(BuildInfo::appId));
    // A second process leaves before MireloApp is built, so it never puts up an item of its own.
    if (instance.claim() == SingleInstance::Claim::Secondary) {
        qCInfo(lcApp, "Mirelo is already running: handing over to it");
        instance.activateRunningInstance();
        return 0;
    }

    QuitSignals quitSignals;
    // Declared last, so it is destroyed first, while the QApplication and the instance still
    // exist.
    MireloApp mirelo;
    QObject::connect(
        &instance, &SingleInstance::activationRequested, &mirelo, &MireloApp::activationRequested);
    return app.exec();
}
