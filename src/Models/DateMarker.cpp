/*
 * Builds a marker stamped with the current time from the application's clock, and supplies the
 * table name and SQL schema for storing such markers.
 */
#include "Models/DateMarker.h"

#include "Platform/Clock/Clock.h"

DateMarker::DateMarker(QString label, QDateTime date, QString emoji)
    : label(std::move(label))
    , date(std::move(date))
    , emoji(std::move(emoji))
    , createdAt(Clock::now())
{
}

QString DateMarker::tableName()
{
    return QStringLiteral("DateMarker");
}

// An existing table is left as it is, so changing the columns here does not alter it.
QString DateMarker::createTableStatement()
{
    // Dates as milliseconds since the epoch, in UTC.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS DateMarker ("
                          "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "label TEXT NOT NULL, "
                          "date INTEGER NOT NULL, "
                          "emoji TEXT NOT NULL, "
                          "createdAt INTEGER NOT NULL)");
}
