/*
 * Fills a folder tree with generated iCalendar files: the calendar folders with their names and
 * colours, then one file per event dealt to them in turn, then a folder of tasks. One seeded
 * random generator feeds the whole run, so the order of the draws is part of the output: a draw
 * added or moved changes what follows it, the tasks included. An event's index, not chance,
 * decides its kind of time, whether it repeats and whether it has an alarm. Existing files are
 * overwritten by name but not deleted, so a smaller second run leaves the extra ones.
 */
#include "StoreGenerator.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace StoreGenerator {

namespace {

const char* const kZones[] = { "Europe/Rome", "America/New_York", "Asia/Tokyo", "Europe/London" };
const char* const kWords[] = { "Review", "Lunch", "Call", "Planning", "Dentist", "Workshop", "Sync",
    "Interview", "Gym", "Dinner", "Retro", "Demo", "Training", "Visit" };

// The flag only chooses the pattern that ends in Z; the time is not converted. A caller that wants
// the UTC instant passes t.toUTC(), as the UNTIL rule below does.
QByteArray stamp(const QDateTime& t, bool utc)
{
    return t
        .toString(
            utc ? QStringLiteral("yyyyMMdd'T'HHmmss'Z'") : QStringLiteral("yyyyMMdd'T'HHmmss"))
        .toLatin1();
}

// The body has to be whole components with every line ended by CRLF, because END:VCALENDAR is
// added straight after it. A file that cannot be opened is skipped without a report.
void writeFile(const QString& path, const QByteArray& body)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo bench//EN\r\n" + body
            + "END:VCALENDAR\r\n");
}

} // namespace

Result generate(const QString& root, const Shape& shape)
{
    Result result;
    result.root = root;
    QRandomGenerator random(shape.seed);
    const QString account = root + QStringLiteral("/Bench");
    for (int c = 0; c < shape.calendars; ++c) {
        const QString folder = account + QStringLiteral("/calendar-%1").arg(c);
        QDir().mkpath(folder);
        QFile name(folder + QStringLiteral("/displayname"));
        if (name.open(QIODevice::WriteOnly))
            name.write(QByteArray("Calendar ") + QByteArray::number(c) + '\n');
        QFile color(folder + QStringLiteral("/color"));
        if (color.open(QIODevice::WriteOnly))
            color.write(QByteArray("#")
                + QByteArray::number(0x204080 + c * 0x102030, 16).rightJustified(6, '0') + '\n');
        result.eventFolders << folder;
    }
    const int days = int(shape.firstDay.daysTo(shape.firstDay.addYears(shape.years)));
    // A share of 0.02 gives every 50th event, hence 200 series in 10,000. Zero or less turns
    // series off, and the test on seriesEvery below then keeps the modulo from dividing by zero.
    const int seriesEvery = shape.seriesShare > 0 ? int(1.0 / shape.seriesShare) : 0;
    for (int i = 0; i < shape.events; ++i) {
        const QString uid = QStringLiteral("bench-%1@mirelo").arg(i);
        const QDate day = shape.firstDay.addDays(random.bounded(days));
        // Starts run from 07:00 to 18:45 and lengths from 30 minutes to two hours, so the latest
        // end is 20:45 and a timed event stays within its day.
        const int hour = 7 + random.bounded(12);
        const int minutes = 15 * random.bounded(4);
        const QDateTime start(day, QTime(hour, minutes));
        const QDateTime end = start.addSecs(1800 * (1 + random.bounded(4)));
        const QByteArray title
            = QByteArray(kWords[random.bounded(14)]) + ' ' + QByteArray::number(i);
        QByteArray body = "BEGIN:VEVENT\r\nUID:" + uid.toLatin1()
            + "\r\nDTSTAMP:20230101T000000Z\r\nSUMMARY:" + title + "\r\nLOCATION:Room "
            + QByteArray::number(random.bounded(40)) + "\r\nDESCRIPTION:Generated event number "
            + QByteArray::number(i) + "\\nwith two lines\r\n";
        // The all-day test comes first, so event 9 is all-day although 9 % 3 is 0; kind then
        // splits the others into zoned, Z-suffixed and floating times.
        const int kind = i % 3;
        QByteArray dtstart;
        QByteArray dtend;
        QByteArray zoneParameter;
        if (i % 10 == 9) {
            dtstart = "DTSTART;VALUE=DATE:" + day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
            // The end date is exclusive in iCalendar, so adding 1 or 2 gives an event of one or
            // two days.
            dtend = "DTEND;VALUE=DATE:"
                + day.addDays(1 + random.bounded(2))
                      .toString(QStringLiteral("yyyyMMdd"))
                      .toLatin1();
        } else if (kind == 0) {
            zoneParameter = QByteArray(";TZID=") + kZones[random.bounded(4)];
            dtstart = "DTSTART" + zoneParameter + ':' + stamp(start, false);
            dtend = "DTEND" + zoneParameter + ':' + stamp(end, false);
            ++result.namedZone;
        } else if (kind == 1) {
            dtstart = "DTSTART:" + stamp(start, true);
            dtend = "DTEND:" + stamp(end, true);
        } else {
            dtstart = "DTSTART:" + stamp(start, false);
            dtend = "DTEND:" + stamp(end, false);
        }
        body += dtstart + "\r\n" + dtend + "\r\n";
        QByteArray overrides;
        if (seriesEvery > 0 && i % seriesEvery == 0 && i % 10 != 9) {
            ++result.series;
            const bool daily = (i / seriesEvery) % 2 == 0;
            QByteArray rule = daily ? "RRULE:FREQ=DAILY" : "RRULE:FREQ=WEEKLY";
            // With a series every 50 events the cycle is: event 0 daily with 5 to 34 occurrences,
            // 50 weekly with an UNTIL 365 days on, 100 daily with 20 to 59 occurrences, 150 weekly
            // without an end.
            switch ((i / seriesEvery) % 4) {
            case 0:
                rule += ";COUNT=" + QByteArray::number(5 + random.bounded(30));
                break;
            case 1:
                rule += ";UNTIL=" + stamp(start.addDays(daily ? 60 : 365).toUTC(), true);
                break;
            default:
                if (daily)
                    rule += ";COUNT=" + QByteArray::number(20 + random.bounded(40));
                break;
            }
            body += rule + "\r\n";
            if ((i / seriesEvery) % 3 == 0) {
                // Every third series loses its second occurrence and has its third moved an hour
                // later: a daily one begun on 1 May skips 2 May and shifts 3 May. The override
                // repeats the UID and gives the original start as RECURRENCE-ID, which ties it to
                // its series.
                const QDateTime moved = start.addDays(daily ? 2 : 14);
                const QByteArray rid = zoneParameter.isEmpty() && kind == 1
                    ? stamp(moved.toUTC(), true)
                    : stamp(moved, false);
                body += "EXDATE" + (kind == 1 ? QByteArray() : zoneParameter) + ':'
                    + (kind == 1 ? stamp(start.addDays(daily ? 1 : 7), true)
                                 : stamp(start.addDays(daily ? 1 : 7), false))
                    + "\r\n";
                overrides = "BEGIN:VEVENT\r\nUID:" + uid.toLatin1()
                    + "\r\nDTSTAMP:20230101T000000Z\r\nRECURRENCE-ID"
                    + (kind == 1 ? QByteArray() : zoneParameter) + ':'
                    + (kind == 1 ? stamp(start.addDays(daily ? 2 : 14), true) : rid)
                    + "\r\nSUMMARY:" + title + " (moved)\r\nDTSTART"
                    + (kind == 1 ? QByteArray() : zoneParameter) + ':'
                    + (kind == 1 ? stamp(moved.addSecs(3600), true)
                                 : stamp(moved.addSecs(3600), false))
                    + "\r\nDURATION:PT1H\r\nEND:VEVENT\r\n";
            }
        }
        if (i % 17 == 0)
            body += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-"
                    "PT10M\r\nEND:VALARM\r\n";
        // The override is a VEVENT of its own and components of that kind do not nest, so it
        // follows the closing line of the first.
        body += "END:VEVENT\r\n" + overrides;
        writeFile(
            result.eventFolders.at(i % shape.calendars) + QStringLiteral("/bench-%1.ics").arg(i),
            body);
    }
    result.reminderFolder = account + QStringLiteral("/tasks");
    QDir().mkpath(result.reminderFolder);
    QFile components(result.reminderFolder + QStringLiteral("/components"));
    if (components.open(QIODevice::WriteOnly))
        components.write("VTODO\n");
    for (int i = 0; i < shape.reminders; ++i) {
        const QDate due = shape.firstDay.addDays(random.bounded(days));
        QByteArray body = "BEGIN:VTODO\r\nUID:task-" + QByteArray::number(i)
            + "@mirelo\r\nDTSTAMP:20230101T000000Z\r\nSUMMARY:Task " + QByteArray::number(i)
            + "\r\nDUE;VALUE=DATE:" + due.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "\r\n";
        if (i % 3 == 0)
            body += "STATUS:COMPLETED\r\nCOMPLETED:20230101T100000Z\r\n";
        body += "END:VTODO\r\n";
        writeFile(result.reminderFolder + QStringLiteral("/task-%1.ics").arg(i), body);
    }
    return result;
}

} // namespace StoreGenerator
