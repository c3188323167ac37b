#include "ViewModels/CalendarViewModel.h"

CalendarViewModel::CalendarViewModel(QObject* parent)
    : CalendarViewModel(Calendar::current(), parent)
{
}

CalendarViewModel::CalendarViewModel(Calendar calendar, QObject* parent)
    : QObject(parent)
    , m_calendar(std::move(calendar))
{
}
