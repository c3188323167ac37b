#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Writes a large calendar store heavy on repeating events, as a vdir tree that the store, khal
// and calcurse (after an import) all read: root/Bench/calendar-<n>/bench-<i>.ics, one event a
// file, every file with the VTIMEZONE of its zone.
//
// Per 10,000 events: 200 weekly series without an end (all begun before the two years around
// "now", a quarter with one date left out), 200 daily series of 20 to 100 days, and 9,600 single
// events spread over the five years around "now": a tenth all-day, a fifth in New York, Tokyo
// or London, a tenth in UTC, a twentieth floating, the rest in Rome. Timed events start and end
// on one day of Rome's calendar, so that tools that list by day count each one once.
namespace SeriesStore {

// The reference "now" of the generated stores: a Monday, whose six weeks cross both the
// European change to summer time and the weeks when New York has changed and Rome has not.
QDateTime referenceNow();

struct Shape
{
    int events = 10000;
    int calendars = 5;
    QDateTime now = referenceNow();
    quint32 seed = 20260316;
    bool timeZoneDefinitions = true; // false: TZID names only, as some programs write them
};

struct Result
{
    QString root;
    QStringList eventFolders; // one per calendar
    int weekly = 0;
    int daily = 0;
    int allDay = 0;
    int otherZones = 0;
    qint64 bytes = 0;
    bool reused = false; // found complete on disk from an earlier run of the same shape
    QString error; // set when nothing was written
};

// Writes the store under root (made when missing) on up to `threads` threads. A root that
// already holds a complete store of the same shape is left as it is.
Result write(const QString& root, const Shape& shape = Shape(), int threads = 4);

// The file of event `index`, to change it as another program would.
QString eventFile(const Result& store, int index);

} // namespace SeriesStore
