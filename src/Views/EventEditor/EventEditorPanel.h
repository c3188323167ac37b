#pragma once

#include "Platform/CalendarStore/EKTypes.h"
#include "Views/EventEditor/EventEditorView.h"
#include "Views/EventEditor/EventEditorWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>

class AppState;

// The manager of the floating event editor: one shared instance for the life of the process,
// at most one editor window at a time. Every opening makes a new window with a new form; an
// older form's late events (its disappearance, a save that ends late) act on that form's own
// window only, so they never close a newer one.
class EventEditorPanel : public QObject
{
    Q_OBJECT

public:
    static EventEditorPanel& shared();

    // Closes the open editor window, if any, and opens a new one on the store event (none: a
    // new event), centred on the pointer's screen, with the keyboard focus in its title field.
    void open(AppState& appState, EKEventConstPtr existingEvent);

    // The editor window open now, or null.
    EventEditorWindow* panel() const { return m_panel; }
    EventEditorView* form() const;

    // Stands in for open() when set (tests of callers that only want to see it called).
    using Presenter = std::function<void(AppState& appState, EKEventConstPtr existingEvent)>;
    void setPresenter(Presenter presenter);

Q_SIGNALS:
    // Emitted by every open(), once its window is up.
    void opened(AppState* appState, EKEventConstPtr existingEvent);

private:
    EventEditorPanel() = default;

    // A form went away: when it is the form of the window held now, that window is closed and
    // forgotten; an older form's window is gone already and a newer one stays.
    void formDisappeared(const EventEditorWindow* window);

    QPointer<EventEditorWindow> m_panel;
    Presenter m_presenter;
};
