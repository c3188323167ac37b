/*
 * Creates the agenda list and returns it as a plain QWidget, so the caller needs no knowledge of
 * its class.
 */
#include "Views/Main/AgendaSlot.h"

#include "Views/Agenda/AgendaListView.h"

QWidget* makeAgendaView(AppState& appState, QWidget* parent)
{
    return new AgendaListView(appState, parent);
}
