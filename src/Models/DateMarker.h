#pragma once

#include <QDateTime>
#include <QString>

// A marked date of the persistent store. The store holds the table; nothing in the
// application creates, reads or shows a marker.
struct DateMarker
{
    QString label;
    QDateTime date;
    QString emoji;
    QDateTime createdAt;

    DateMarker(QString label, QDateTime date, QString emoji);

    // The table that holds the markers, and its schema.
    static QString tableName();
    static QString createTableStatement();
};
