#pragma once

#include <QString>

// Writes the picture program's fixed store under root: four calendars and a reminder list with
// events around March 2025 (a meeting with a link, a weekly series, an all-day trip, a day with
// four calendars, a title with quotes and a percent sign, days in the neighbouring months,
// reminders with links).
namespace SnapshotStore {

void write(const QString& root);

} // namespace SnapshotStore
