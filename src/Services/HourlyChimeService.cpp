/*
 * Joins two literals into the logger's category name; timer starts null.
 */
#include "Services/HourlyChimeService.h"

HourlyChimeService::HourlyChimeService()
    : logger(MIRELO_APP_ID ".HourlyChime")
{
}
