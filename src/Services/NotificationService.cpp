#include "Services/NotificationService.h"

NotificationService::NotificationService(UNUserNotificationCenter* center)
    : m_center(center)
{
}
