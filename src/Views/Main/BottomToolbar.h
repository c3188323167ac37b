#pragma once

#include <QWidget>

class AppState;
class PlainButton;

// The row of four symbol buttons at the bottom of the popover: New Event, Search, then
// Settings and Quit. Settings and Quit are asked of whoever runs the application, through
// signals.
class BottomToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit BottomToolbar(AppState& appState, QWidget* parent = nullptr);

    PlainButton* newEventButton() const { return m_newEvent; }
    PlainButton* searchButton() const { return m_search; }
    PlainButton* settingsButton() const { return m_settings; }
    PlainButton* quitButton() const { return m_quit; }

    // The actions, also run by the popover's shortcuts.
    void newEvent();
    void toggleSearch();

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();

private:
    AppState& m_appState;
    PlainButton* m_newEvent;
    PlainButton* m_search;
    PlainButton* m_settings;
    PlainButton* m_quit;
};
