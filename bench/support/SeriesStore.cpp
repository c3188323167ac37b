/*
 * Writes a folder of generated iCalendar files, one event to a file, dealt out in turn over the
 * calendars' folders. A call to write() first compares the shape with the stamp left in the folder
 * and returns the kept counts if they agree; otherwise it clears the account folder and several
 * threads write the events anew. An event's content follows from its index and the shape alone, so
 * the threads share no generator and need no order among them. The stamp is written last, and its
 * presence therefore means that the writing reached its end.
 */
#include "SeriesStore.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace SeriesStore {

namespace {

// Bump when the files written change, so that a store kept from an earlier run is written anew.
constexpr int kShapeVersion = 1;

// The summary draws its index with bounded(14), so that number has to follow the length of this
// list.
const char* const kWords[] = { "Review", "Lunch", "Call", "Planning", "Dentist", "Workshop", "Sync",
    "Interview", "Gym", "Dinner", "Retro", "Demo", "Training", "Visit" };

// Each DTSTART gives the local time before the change, so 02:00 at +0100 is 01:00 UTC. London's
// block reaches the same instant with 01:00 at +0000.
const char kRome[] = "BEGIN:VTIMEZONE\r\nTZID:Europe/Rome\r\nBEGIN:DAYLIGHT\r\n"
                     "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
                     "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                     "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                     "TZNAME:CET\r\nDTSTART:19701025T030000\r\n"
                     "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
                     "END:VTIMEZONE\r\n";
const char kLondon[] = "BEGIN:VTIMEZONE\r\nTZID:Europe/London\r\nBEGIN:DAYLIGHT\r\n"
                       "TZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nTZNAME:BST\r\n"
                       "DTSTART:19700329T010000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                       "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0100\r\n"
                       "TZOFFSETTO:+0000\r\nTZNAME:GMT\r\nDTSTART:19701025T020000\r\n"
                       "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
                       "END:VTIMEZONE\r\n";
// The rules start in 2007, with the second Sunday of March and the first of November, so they
// describe no changes before that year.
const char kNewYork[] = "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:DAYLIGHT\r\n"
                        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
                        "DTSTART:20070311T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
                        "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:-0400\r\n"
                        "TZOFFSETTO:-0500\r\nTZNAME:EST\r\nDTSTART:20071104T020000\r\n"
                        "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nEND:STANDARD\r\n"
                        "END:VTIMEZONE\r\n";
// Tokyo has no summer time, so one STANDARD part with equal offsets is enough.
const char kTokyo[] = "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\n"
                      "TZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\nTZNAME:JST\r\n"
                      "DTSTART:19700101T000000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

enum class Zone { Rome, NewYork, Tokyo, London, Utc, Floating };

struct ZoneInfo
{
    const char* tzid;
    const char* vtimezone;
    int firstHour; // starts from firstHour to firstHour + hours - 1, so that the event keeps to
    int hours; // one day of Rome's calendar
};

// The hours allow for the longest event of two hours. A New York start at 13:45 ends at 15:45,
// which is 21:45 in Rome at the usual six hours' difference; a Tokyo start at 10:00 is 02:00 or
// 03:00 in Rome on the same date.
ZoneInfo info(Zone zone)
{
    switch (zone) {
    case Zone::NewYork:
        return { "America/New_York", kNewYork, 8, 6 };
    case Zone::Tokyo:
        return { "Asia/Tokyo", kTokyo, 10, 5 };
    case Zone::London:
        return { "Europe/London", kLondon, 7, 12 };
    case Zone::Rome:
        return { "Europe/Rome", kRome, 7, 13 };
    case Zone::Utc:
    // These two have no TZID and no definition, and their null pointers are what eventFile() tests
    // for. Their hours are Rome's.
    case Zone::Floating:
        break;
    }
    return { nullptr, nullptr, 7, 13 };
}

// A small generator of its own per event, so that threads write the same files in any order.
struct Random
{
    quint64 state;
    // The state only moves on by a fixed odd step, wrapping at 64 bits, and the mixing is done on
    // a copy that becomes the result.
    quint64 next()
    {
        quint64 z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1 and uses up one draw; n must be positive.
    int bounded(int n) { return int(next() % quint64(n)); }
};

void appendDate(QByteArray& out, QDate d)
{
    char buffer[16];
    const int n
        = std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", d.year(), d.month(), d.day());
    out.append(buffer, n);
}

// Seconds are written as 00, which loses nothing because the generated times fall on quarter
// hours. The 15 characters and the terminator fit the buffer, and n leaves the terminator out.
void appendLocal(QByteArray& out, QDate d, QTime t)
{
    char buffer[24];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d%02d%02dT%02d%02d00", d.year(),
        d.month(), d.day(), t.hour(), t.minute());
    out.append(buffer, n);
}

// The value must already be in UTC: nothing is converted here, only the Z is added.
void appendUtc(QByteArray& out, const QDateTime& utc)
{
    appendLocal(out, utc.date(), utc.time());
    out.append('Z');
}

// The file's bytes with the facts that write() adds up. It takes allDay and otherZone from here,
// but counts the series from the index.
struct Written
{
    QByteArray bytes;
    bool weekly = false;
    bool daily = false;
    bool allDay = false;
    bool otherZone = false;
};

// One event file. The date and time properties name the event's zone; times in UTC are Rome's
// wall-clock times converted.
Written eventFile(int i, const Shape& shape, const QTimeZone& rome)
{
    Written w;
    // The seed fills the upper half and is mixed with the multiplied index, giving each event its
    // own sequence. Draws are taken in a fixed order, so a draw added or removed changes what
    // follows it in the file, and kShapeVersion must then go up.
    Random random { (quint64(shape.seed) << 32) ^ quint64(i) * 0x2545f4914f6cdd1dULL };
    const QDate today = shape.now.date();
    // Indexes 0, 50, 100 are weekly and 25, 75, 125 daily, two in a hundred of each. The counting
    // loop in write() repeats both tests and must agree with them.
    const bool weekly = i % 50 == 0;
    const bool daily = i % 50 == 25;
    // Drawn for series too, though only single events use it.
    const int kind = random.bounded(20);

    Zone zone = Zone::Rome;
    bool allDay = false;
    QDate day;
    if (weekly) {
        // Begun one to three years ago, so that every one covers the two years around now.
        day = today.addDays(-3 * 365 + random.bounded(2 * 365 - 7));
        zone = random.bounded(5) == 0 ? Zone::NewYork : Zone::Rome;
    } else if (daily) {
        day = today.addDays(-913 + random.bounded(2 * 913));
    } else {
        // Single events lie from 913 days before today to 912 after. Of the 20 kinds, two are
        // all-day, one is New York, one Tokyo, two London, two UTC and one floating; the other
        // eleven stay in Rome.
        day = today.addDays(-913 + random.bounded(2 * 913));
        if (kind < 2)
            allDay = true;
        else if (kind < 6)
            zone = kind == 2 ? Zone::NewYork : kind == 3 ? Zone::Tokyo : Zone::London;
        else if (kind < 8)
            zone = Zone::Utc;
        else if (kind == 8)
            zone = Zone::Floating;
    }
    const ZoneInfo z = info(zone);
    const QTime start(z.firstHour + random.bounded(z.hours), 15 * random.bounded(4));
    const int minutes = 30 * (1 + random.bounded(4));
    // The length is 30 to 120 minutes and the latest start 19:45, so the end is 21:45 at most. It
    // never wraps past midnight, which lets DTEND use the same day as DTSTART.
    const QTime end = start.addSecs(minutes * 60);

    QByteArray& out = w.bytes;
    out.reserve(2048);
    out.append("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo bench//EN\r\n");
    // Without the definition the file still names its TZID, and the reader has to know the zone
    // itself.
    if (z.vtimezone && !allDay && shape.timeZoneDefinitions)
        out.append(z.vtimezone);
    out.append("BEGIN:VEVENT\r\nUID:bench-");
    out.append(QByteArray::number(i));
    // The stamps are constants, so the bytes do not depend on when the program runs.
    out.append("@mirelo\r\nDTSTAMP:20250101T000000Z\r\nCREATED:20250101T000000Z\r\nSUMMARY:");
    out.append(kWords[random.bounded(14)]);
    out.append(' ');
    out.append(QByteArray::number(i));
    out.append("\r\n");
    if (random.bounded(2) == 0) {
        out.append("LOCATION:Room ");
        out.append(QByteArray::number(random.bounded(40)));
        out.append("\r\n");
    }
    if (random.bounded(3) == 0) {
        // The doubled backslash puts a backslash and an n into the file, which is iCalendar's
        // escape for a line break inside a text.
        out.append("DESCRIPTION:Generated event number ");
        out.append(QByteArray::number(i));
        out.append("\\nwith two lines\r\n");
    }

    // Nine o'clock on 16 March 2026 becomes ":20260316T080000Z" in UTC,
    // ";TZID=Europe/Rome:20260316T090000" in Rome, and ":20260316T090000" when floating, where the
    // missing Z and TZID are what mark it.
    auto appendTime = [&](const char* name, QDate d, QTime t) {
        out.append(name);
        if (zone == Zone::Utc) {
            out.append(':');
            appendUtc(out, QDateTime(d, t, rome).toUTC());
        } else {
            if (z.tzid) {
                out.append(";TZID=");
                out.append(z.tzid);
            }
            out.append(':');
            appendLocal(out, d, t);
        }
        out.append("\r\n");
    };
    if (allDay) {
        out.append("DTSTART;VALUE=DATE:");
        appendDate(out, day);
        out.append("\r\nDTEND;VALUE=DATE:");
        // The end date of an all-day event is exclusive, so a single day ends on the next date.
        appendDate(out, day.addDays(1));
        out.append("\r\nTRANSP:TRANSPARENT\r\n");
    } else {
        appendTime("DTSTART", day, start);
        appendTime("DTEND", day, end);
    }
    if (weekly) {
        out.append("RRULE:FREQ=WEEKLY\r\n");
        if (random.bounded(4) == 0) {
            // The first occurrence from now on is left out.
            const qint64 weeks = (day.daysTo(today) + 6) / 7;
            // The division rounds up to whole weeks: a series begun 16 days ago gives 22 / 7 = 3,
            // a date five days ahead, and one begun 14 days ago gives 2, which is today. The
            // exception goes through appendTime() with the series' own start, since it must equal
            // an occurrence to remove it.
            appendTime("EXDATE", day.addDays(7 * weeks), start);
        }
    } else if (daily) {
        const int days = 20 + random.bounded(81);
        if (random.bounded(2) == 0) {
            out.append("RRULE:FREQ=DAILY;COUNT=");
            out.append(QByteArray::number(days));
        } else {
            out.append("RRULE:FREQ=DAILY;UNTIL=");
            // UNTIL includes its own instant, so days - 1 gives as many occurrences as COUNT
            // would: 20 days from the 1st end on the 20th. Daily series are always in Rome's zone,
            // and the limit is that start time converted to UTC.
            appendUtc(out, QDateTime(day.addDays(days - 1), start, rome).toUTC());
        }
        out.append("\r\n");
    }
    if (i % 17 == 0)
        out.append("BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\n"
                   "TRIGGER:-PT10M\r\nEND:VALARM\r\n");
    out.append("END:VEVENT\r\nEND:VCALENDAR\r\n");
    w.weekly = weekly;
    w.daily = daily;
    w.allDay = allDay;
    // UTC and floating events are not counted here; only those that name a zone other than Rome's
    // are.
    w.otherZone = zone == Zone::NewYork || zone == Zone::Tokyo || zone == Zone::London;
    return w;
}

// One line with the values that decide the files' content, compared as a whole. The thread count
// is absent because it does not change what is written.
QByteArray shapeStamp(const Shape& shape)
{
    return QByteArray("version ") + QByteArray::number(kShapeVersion) + " events "
        + QByteArray::number(shape.events) + " calendars " + QByteArray::number(shape.calendars)
        + " now " + shape.now.toUTC().toString(Qt::ISODate).toLatin1() + " seed "
        + QByteArray::number(shape.seed) + (shape.timeZoneDefinitions ? "" : " bare-zones") + '\n';
}

// Goes on after a partial write until all bytes are out. A size of zero skips the loop and leaves
// an empty file, which is how the marker is made.
bool writeWhole(const QByteArray& path, const char* data, qsizetype size)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        size -= n;
    }
    // close() stands first so that the descriptor is released after a failed write too, and its
    // own failure also counts.
    return ::close(fd) == 0 && ok;
}

} // namespace

// A fixed instant, 08:00 UTC, so that a shape built on it has the same stamp on any day.
QDateTime referenceNow()
{
    return QDateTime(QDate(2026, 3, 16), QTime(9, 0), QTimeZone("Europe/Rome"));
}

// Uses the same remainder as write(): with five calendars, event 12 is in calendar-2. The store
// must have at least one folder.
QString eventFile(const Result& store, int index)
{
    return store.eventFolders.at(index % store.eventFolders.size())
        + QStringLiteral("/bench-%1.ics").arg(index);
}

Result write(const QString& root, const Shape& shape, int threads)
{
    Result result;
    result.root = root;
    const QString account = root + QStringLiteral("/Bench");
    for (int c = 0; c < shape.calendars; ++c)
        result.eventFolders << account + QStringLiteral("/calendar-%1").arg(c);
    // Counted from the index before the stamp is read, so a reused store has these figures as
    // well; its stamp keeps only the other three.
    for (int i = 0; i < shape.events; ++i) {
        result.weekly += i % 50 == 0;
        result.daily += i % 50 == 25;
    }

    // Hidden files, which the store and khal do not read: one while the store is written, and
    // one with the shape and what was written once it is complete. Only a folder that is empty
    // or holds one of them is written over.
    const QString stampPath = root + QStringLiteral("/.bench-shape");
    const QString writingPath = root + QStringLiteral("/.bench-writing");
    const QByteArray stamp = shapeStamp(shape);
    QFile stampFile(stampPath);
    if (stampFile.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = stampFile.readAll().split('\n');
        // Splitting took the line break away, so it is put back for the comparison. A stamp that
        // differs, or whose second line does not hold three numbers, leads to a new writing.
        if (lines.size() >= 2 && lines.at(0) + '\n' == stamp) {
            const QList<QByteArray> counts = lines.at(1).split(' ');
            if (counts.size() == 3) {
                result.allDay = counts.at(0).toInt();
                result.otherZones = counts.at(1).toInt();
                result.bytes = counts.at(2).toLongLong();
                result.reused = true;
                return result;
            }
        }
    }
    stampFile.close();
    const QDir rootDir(root);
    if (rootDir.exists() && !rootDir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
        && !QFile::exists(stampPath) && !QFile::exists(writingPath)) {
        result.error = QStringLiteral("%1 holds files that this program did not write").arg(root);
        return result;
    }
    QDir().mkpath(root);
    // The old stamp goes before any event file does, so a rewrite that is cut short is not taken
    // for a complete store. The marker then tells the next run that the half-written folder may be
    // replaced.
    QFile::remove(stampPath);
    writeWhole(QFile::encodeName(writingPath), "", 0);
    QDir(account).removeRecursively();

    for (int c = 0; c < shape.calendars; ++c) {
        const QString& folder = result.eventFolders.at(c);
        QDir().mkpath(folder);
        const QByteArray name = "Calendar " + QByteArray::number(c) + '\n';
        writeWhole(QFile::encodeName(folder + QStringLiteral("/displayname")), name.constData(),
            name.size());
        // Each calendar moves on by a fixed step: calendar 0 is #204080 and calendar 1 #3060b0.
        const QByteArray color
            = '#' + QByteArray::number(0x204080 + c * 0x102030, 16).rightJustified(6, '0') + '\n';
        writeWhole(
            QFile::encodeName(folder + QStringLiteral("/color")), color.constData(), color.size());
    }

    std::atomic<qint64> bytes = 0;
    std::atomic<int> allDay = 0;
    std::atomic<int> otherZones = 0;
    std::vector<QByteArray> folders;
    for (const QString& folder : std::as_const(result.eventFolders))
        folders.push_back(QFile::encodeName(folder) + "/bench-");
    // Worker t writes every threads-th event from t on: with four threads, worker 1 takes 1, 5, 9.
    // Totals are kept in locals and added to the shared atomics once at the end.
    auto work = [&](int first) {
        const QTimeZone rome("Europe/Rome");
        qint64 written = 0;
        int allDayHere = 0;
        int otherHere = 0;
        for (int i = first; i < shape.events; i += threads) {
            const Written w = eventFile(i, shape, rome);
            const QByteArray path
                = folders[size_t(i % shape.calendars)] + QByteArray::number(i) + ".ics";
            writeWhole(path, w.bytes.constData(), w.bytes.size());
            written += w.bytes.size();
            allDayHere += w.allDay;
            otherHere += w.otherZone;
        }
        bytes += written;
        allDay += allDayHere;
        otherZones += otherHere;
    };
    // The workers read this variable as their stride, so it is raised to at least 1 before any
    // starts; a stride of zero would never end.
    threads = std::max(1, threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(work, t);
    // All workers are joined before the totals are read and before the locals they refer to go
    // away.
    for (std::thread& worker : workers)
        worker.join();
    result.bytes = bytes;
    result.allDay = allDay;
    result.otherZones = otherZones;
    // The second line holds the counts in the order in which the reuse check reads them: all-day,
    // other zones, bytes.
    const QByteArray complete = stamp + QByteArray::number(result.allDay) + ' '
        + QByteArray::number(result.otherZones) + ' ' + QByteArray::number(result.bytes) + '\n';
    writeWhole(QFile::encodeName(stampPath), complete.constData(), complete.size());
    // The marker is removed only after the stamp is written, so the folder stays recognisable if
    // the program stops in between.
    QFile::remove(writingPath);
    return result;
}

} // namespace SeriesStore
