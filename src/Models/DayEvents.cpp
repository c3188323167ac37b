/*
 * Derives a day's id from its date alone, whatever its events.
 */
#include "Models/DayEvents.h"

#include "Extensions/DateOperations.h"

QString DayEvents::id() const
{
    return DateOperations::dateKey(date);
}
