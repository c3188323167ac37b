#include "Services/EventStoreService.h"

#include "Platform/CalendarStore/EKEventStore.h"

EventStoreService::EventStoreService()
    : m_worker(QStringLiteral("EventStoreService"))
    , m_store(std::make_unique<EKEventStore>())
{
}

EventStoreService::~EventStoreService() = default;
