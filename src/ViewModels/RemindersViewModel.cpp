#include "ViewModels/RemindersViewModel.h"

RemindersViewModel::RemindersViewModel(ReminderService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
}
