#pragma once

#include "Platform/CalendarStore/EKTypes.h"

#include <QObject>

#include <functional>

class AppState;

// The manager of the floating event editor: one shared instance for the life of the process,
// at most one editor window at a time.
class EventEditorPanel : public QObject
{
    Q_OBJECT

public:
    static EventEditorPanel& shared();

    // Opens the editor on the store event (none: a new event).
    void open(AppState& appState, EKEventConstPtr existingEvent);

    // What open() shows. The editor window installs itself here; tests install a recorder.
    using Presenter = std::function<void(AppState& appState, EKEventConstPtr existingEvent)>;
    void setPresenter(Presenter presenter);

Q_SIGNALS:
    // Emitted by every open(), after the presenter ran.
    void opened(AppState* appState, EKEventConstPtr existingEvent);

private:
    EventEditorPanel() = default;

    Presenter m_presenter;
};
