/*
 * Makes the settings view on demand as a parentless top-level window of fixed size, and restores
 * and raises it when it already exists.
 */
#include "Views/Settings/SettingsWindow.h"

#include "Views/Settings/SettingsView.h"

#include <QIcon>

SettingsWindow::SettingsWindow(
    AppState& appState, SoftwareUpdater& softwareUpdater, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
    , m_softwareUpdater(softwareUpdater)
{
}

SettingsWindow::~SettingsWindow()
{
    // The view has no parent to delete it; after a close the pointer is null and this does
    // nothing.
    delete m_view;
}

void SettingsWindow::open()
{
    if (!m_view) {
        m_view = new SettingsView(m_appState, m_softwareUpdater);
        m_view->setAttribute(Qt::WA_DeleteOnClose);
        m_view->setWindowFlag(Qt::Window);
        m_view->setWindowIcon(QIcon(QStringLiteral(":/icons/mirelo.svg")));
        m_view->setFixedSize(SettingsView::windowWidth, SettingsView::windowHeight);
    }
    // Clears only the minimized bit, keeping the other states.
    m_view->setWindowState((m_view->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
    Q_EMIT opened();
}
