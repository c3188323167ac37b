#include "Services/ReminderService.h"

#include "Platform/CalendarStore/EKEventStore.h"

ReminderService::ReminderService()
    : m_worker(QStringLiteral("ReminderService"))
    , m_store(std::make_unique<EKEventStore>())
{
}

ReminderService::~ReminderService() = default;
