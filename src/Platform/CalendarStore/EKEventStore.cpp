#include "Platform/CalendarStore/EKEventStore.h"

#include <QStandardPaths>

QString EKEventStore::defaultRootPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/mirelo/calendars");
}

EKEventStore::EKEventStore(const QString&)
{
}

EKEventStore::~EKEventStore() = default;
