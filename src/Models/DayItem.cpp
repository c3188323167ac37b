/*
 * Derives a cell's id from its date alone, ignoring selection and colours.
 */
#include "Models/DayItem.h"

#include "Extensions/DateOperations.h"

QString DayItem::id() const
{
    return DateOperations::dateKey(date);
}
