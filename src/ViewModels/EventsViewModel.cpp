#include "ViewModels/EventsViewModel.h"

EventsViewModel::EventsViewModel(EventStoreService& eventStore, QObject* parent)
    : QObject(parent)
    , m_eventStore(eventStore)
{
}
