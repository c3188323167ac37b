#pragma once

class AppState;
class QWidget;

// The agenda between the popover's two dividers. The popover asks this function for it, so the
// agenda's own view is plugged in here and nowhere else. It takes the free height below the
// grid, at most 200 points.
QWidget* makeAgendaView(AppState& appState, QWidget* parent);
