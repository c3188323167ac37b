#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// Writes a calendar store of generated items for benchmarks: accounts of collections of one
// .ics file per item, as the store and khal read them.
namespace StoreGenerator {

struct Shape
{
    int events = 10000;
    int calendars = 5;
    int years = 5;
    QDate firstDay = QDate(2023, 1, 1);
    double seriesShare = 0.02; // weekly or daily series, some with COUNT, some with overrides
    int reminders = 500;
    quint32 seed = 20250301;
};

struct Result
{
    QString root;
    QStringList eventFolders; // one per calendar
    QString reminderFolder;
    int series = 0;
    int namedZone = 0;
};

// Writes the store under root/<account>/<collection>/; the root is made when missing.
Result generate(const QString& root, const Shape& shape = Shape());

} // namespace StoreGenerator
