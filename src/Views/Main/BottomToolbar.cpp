/*
 * Builds the popover's row of symbol buttons and connects each to its action. New Event and Search
 * act on the shared AppState and the editor panel, through methods that the popover's shortcuts
 * call too, so click and key do the same. Settings and Quit change nothing here and are only
 * passed on as signals.
 */
#include "Views/Main/BottomToolbar.h"

#include "App/AppState.h"
#include "Extensions/Localized.h"
#include "Views/Components/Look.h"
#include "Views/Components/PlainButton.h"
#include "Views/EventEditor/EventEditorPanel.h"

#include <QHBoxLayout>

// The state is kept by reference and must outlive the toolbar.
BottomToolbar::BottomToolbar(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
{
    setObjectName(QStringLiteral("bottomToolbar"));
    m_newEvent = PlainButton::symbolButton(
        QStringLiteral("plus"), Localized::text("New Event (⌘N)"), TextStyle::Body, this);
    m_newEvent->setObjectName(QStringLiteral("newEventButton"));
    m_search = PlainButton::symbolButton(
        QStringLiteral("magnifyingglass"), Localized::text("Search (⌘F)"), TextStyle::Body, this);
    m_search->setObjectName(QStringLiteral("searchButton"));
    m_settings = PlainButton::symbolButton(
        QStringLiteral("gear"), Localized::text("Settings"), TextStyle::Body, this);
    m_settings->setObjectName(QStringLiteral("settingsButton"));
    m_quit = PlainButton::symbolButton(
        QStringLiteral("power"), Localized::text("Quit Mirelo (⌘Q)"), TextStyle::Body, this);
    m_quit->setObjectName(QStringLiteral("quitButton"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::Large, Spacing::Medium, Spacing::Large, Spacing::Medium);
    row->setSpacing(Spacing::Default);
    row->addWidget(m_newEvent);
    row->addWidget(m_search);
    // The stretch takes the free width and parts the first two buttons from the last two.
    row->addStretch(1);
    row->addWidget(m_settings);
    row->addWidget(m_quit);

    connect(m_newEvent, &QAbstractButton::clicked, this, &BottomToolbar::newEvent);
    connect(m_search, &QAbstractButton::clicked, this, &BottomToolbar::toggleSearch);
    connect(m_settings, &QAbstractButton::clicked, this, &BottomToolbar::settingsRequested);
    connect(m_quit, &QAbstractButton::clicked, this, &BottomToolbar::quitRequested);
}

void BottomToolbar::newEvent()
{
    // An event still being edited is let go before the editor opens with a null event, which
    // stands for a new one.
    if (m_appState.editingEvent())
        m_appState.setEditingEvent(nullptr);
    EventEditorPanel::shared().open(m_appState, nullptr);
}

void BottomToolbar::toggleSearch()
{
    // Only the flag changes here; the popover listens to it and presents or dismisses the sheet.
    // Closing the sheet in another way clears the flag as well, so the next toggle opens it again.
    m_appState.setIsShowingSearch(!m_appState.isShowingSearch());
}
