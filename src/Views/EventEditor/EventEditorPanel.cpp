#include "Views/EventEditor/EventEditorPanel.h"

#include "Views/EventEditor/NaturalLanguageField.h"

EventEditorPanel& EventEditorPanel::shared()
{
    static EventEditorPanel* panel = new EventEditorPanel; // kept for the life of the process
    return *panel;
}

EventEditorView* EventEditorPanel::form() const
{
    return m_panel ? qobject_cast<EventEditorView*>(m_panel->content()) : nullptr;
}

void EventEditorPanel::setPresenter(Presenter presenter)
{
    m_presenter = std::move(presenter);
}

void EventEditorPanel::open(AppState& appState, EKEventConstPtr existingEvent)
{
    if (m_presenter) {
        m_presenter(appState, existingEvent);
        Q_EMIT opened(&appState, existingEvent);
        return;
    }

    // The older window is closed and forgotten first: one editor window at a time.
    if (EventEditorWindow* older = m_panel) {
        m_panel = nullptr;
        older->close();
    }

    auto* window = new EventEditorWindow;
    auto* form = new EventEditorView(appState, existingEvent, window);
    window->setContent(form);
    // The plain title: the header shows the catalogue's words for it.
    window->setWindowTitle(form->windowTitleText());
    const QPointer<EventEditorWindow> own(window);
    connect(form, &EventEditorView::disappeared, this, [this, own] { formDisappeared(own); });
    // Deleted after its window closed, which may be after a newer window is up.
    connect(form, &QObject::destroyed, this, [this, raw = window] {
        if (m_panel.data() == raw)
            m_panel = nullptr;
    });

    window->centreOnPointerScreen();
    window->show();
    // Its own window only: the popover and other windows of the program are not raised.
    window->raise();
    window->activateWindow();
    form->titleField()->setFocus(Qt::ActiveWindowFocusReason);
    m_panel = window;
    Q_EMIT opened(&appState, existingEvent);
}

void EventEditorPanel::formDisappeared(const EventEditorWindow* window)
{
    if (!window || m_panel.data() != window)
        return;
    EventEditorWindow* current = m_panel;
    m_panel = nullptr;
    if (current->isVisible())
        current->close();
}
