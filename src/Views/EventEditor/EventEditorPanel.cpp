#include "Views/EventEditor/EventEditorPanel.h"

EventEditorPanel& EventEditorPanel::shared()
{
    static EventEditorPanel* panel = new EventEditorPanel; // kept for the life of the process
    return *panel;
}

void EventEditorPanel::open(AppState& appState, EKEventConstPtr existingEvent)
{
    if (m_presenter)
        m_presenter(appState, existingEvent);
    Q_EMIT opened(&appState, existingEvent);
}

void EventEditorPanel::setPresenter(Presenter presenter)
{
    m_presenter = std::move(presenter);
}
