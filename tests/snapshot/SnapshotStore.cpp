/*
 * Writes the calendar store that the pictures show, as plain files: one folder per collection with
 * its title, colour and component type, and one .ics file per event or reminder. write() makes the
 * collections first and then fills them through the paths it got back. The dates are fixed and
 * chosen around SnapshotContext::now(), so moving that moment changes what is past, running or
 * ahead. The links of the rent and flights reminders must stay equal to those in SnapshotFavicons,
 * or their icons are not found.
 */
#include "SnapshotStore.h"

#include "StoreFixture.h"
#include "TestDates.h"

using namespace Qt::StringLiterals;

namespace {

// Makes an all-day event from its first and last day, both included. In iCalendar the end date is
// exclusive, hence the added day: the trip of 21 to 23 March gets DTEND 20250324, and a one-day
// event on the 18th ends on the 19th.
QByteArray allDay(const QByteArray& uid, const QByteArray& summary, QDate first, QDate last)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\n"
        + "DTSTART;VALUE=DATE:" + first.toString(u"yyyyMMdd").toLatin1() + "\r\n"
        + "DTEND;VALUE=DATE:" + last.addDays(1).toString(u"yyyyMMdd").toLatin1() + "\r\n"
        + "SUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

// Gives one DUE property without a line ending, to be passed among the extra lines of a to-do. The
// hour is wall-clock time in Rome, named by the TZID.
QByteArray due(QDate day, int hour)
{
    return "DUE;TZID=Europe/Rome:"
        + StoreFixture::local(rome(day.year(), day.month(), day.day(), hour));
}

} // namespace

namespace SnapshotStore {

void write(const QString& root)
{
    // Makes one collection and returns its folder, which item() needs to place files in it.
    const auto add = [&root](const QString& collection, const QString& title, const QString& color,
                         const QString& components) {
        const QString path = root + u"/Personal/"_s + collection;
        QDir().mkpath(path);
        StoreFixture::write(path + u"/displayname"_s, title.toUtf8());
        StoreFixture::write(path + u"/color"_s, color.toUtf8());
        StoreFixture::write(path + u"/components"_s, components.toUtf8());
        return path;
    };
    // The component type separates the two kinds of collection: VEVENT for the four calendars,
    // VTODO for the reminder list.
    const QString work = add(u"work"_s, u"Work"_s, u"#3478F6"_s, u"VEVENT"_s);
    const QString home = add(u"home"_s, u"Home"_s, u"#34C759"_s, u"VEVENT"_s);
    const QString family = add(u"family"_s, u"Family"_s, u"#FF9500"_s, u"VEVENT"_s);
    const QString sport = add(u"sport"_s, u"Sport"_s, u"#AF52DE"_s, u"VEVENT"_s);
    const QString reminders = add(u"reminders"_s, u"Reminders"_s, u"#FF3B30"_s, u"VTODO"_s);

    using F = StoreFixture;
    // The file name repeats the item's UID throughout. It must be unique within a collection,
    // since a second item of the same name would have the same path.
    const auto item = [](const QString& collection, const char* name, const QByteArray& body) {
        F::writeItem(collection, QString::fromLatin1(name) + u".ics"_s, body);
    };

    // Today, Wednesday 12 March: four calendars, one event over, one meeting running and one
    // ahead.
    item(work, "breakfast",
        F::event("breakfast", "Breakfast with the team", rome(2025, 3, 12, 8, 0),
            rome(2025, 3, 12, 9, 0)));
    // At the pinned 09:41 this meeting has run for 11 minutes and has 19 left; the review below
    // starts 49 minutes later.
    item(work, "sync",
        F::event("sync", "Product sync", rome(2025, 3, 12, 9, 30), rome(2025, 3, 12, 10, 0),
            { "LOCATION:https://meet.google.com/abc-defg-hij" }));
    item(work, "review",
        F::event("review", "Design review", rome(2025, 3, 12, 10, 30), rome(2025, 3, 12, 11, 30),
            { "LOCATION:https://zoom.us/j/5551234567" }));
    item(work, "one-on-one",
        F::event(
            "one-on-one", "1:1 with Sara", rome(2025, 3, 12, 15, 0), rome(2025, 3, 12, 15, 30)));
    item(family, "grandma",
        F::event("grandma", "Call grandma", rome(2025, 3, 12, 17, 0), rome(2025, 3, 12, 17, 20)));
    item(home, "yoga",
        F::event("yoga", "Yoga", rome(2025, 3, 12, 18, 30), rome(2025, 3, 12, 19, 30),
            { "LOCATION:Studio Verde, Via Roma 12" }));
    item(sport, "football",
        F::event("football", "Football", rome(2025, 3, 12, 21, 0), rome(2025, 3, 12, 22, 30)));

    // A weekly series on Mondays, from the month before to the month after.
    item(work, "standup",
        F::event("standup", "Weekly planning", rome(2025, 2, 24, 9, 0), rome(2025, 2, 24, 9, 30),
            { "RRULE:FREQ=WEEKLY;COUNT=8" }));

    // The rest of the month.
    item(home, "dentist",
        F::event("dentist", "Dentist", rome(2025, 3, 14, 8, 30), rome(2025, 3, 14, 9, 30)));
    item(family, "dinner",
        F::event("dinner", "Dinner at \"Da Mario\" - 100% pizza", rome(2025, 3, 15, 20, 0),
            rome(2025, 3, 15, 22, 0)));
    item(family, "birthday",
        allDay("birthday", "Luca's birthday", QDate(2025, 3, 18), QDate(2025, 3, 18)));
    item(work, "planning",
        F::event("planning", "Quarterly planning", rome(2025, 3, 20, 14, 0),
            rome(2025, 3, 20, 16, 0), { "LOCATION:Room 4.2" }));
    item(
        home, "lisbon", allDay("lisbon", "Trip to Lisbon", QDate(2025, 3, 21), QDate(2025, 3, 23)));
    // On this day clocks in Rome go forward, so 09:00 is at UTC+2, while the events of 12 March
    // are at UTC+1.
    item(sport, "run",
        F::event("run", "City half marathon", rome(2025, 3, 30, 9, 0), rome(2025, 3, 30, 11, 30)));
    // 1 March 2025 is a Saturday, so with weeks starting on Monday the month's first row begins on
    // 24 February and includes this day. The concert on 3 April falls in the last row in the same
    // way.
    item(work, "offsite",
        F::event("offsite", "Team offsite", rome(2025, 2, 27, 9, 0), rome(2025, 2, 27, 17, 0)));
    item(home, "concert",
        F::event("concert", "Concert", rome(2025, 4, 3, 21, 0), rome(2025, 4, 3, 23, 0)));

    // Reminders: due today (one done), tomorrow, and one without a date.
    item(reminders, "rent",
        F::todo("rent", "Pay the rent",
            { due(QDate(2025, 3, 12), 9), "URL:https://bank.example.com/rent" }));
    // Completed at 18:00 UTC on the 11th, 19:00 in Rome, so it was done the evening before it is
    // due.
    item(reminders, "flights",
        F::todo("flights", "Book the flights",
            { due(QDate(2025, 3, 12), 12), "STATUS:COMPLETED", "COMPLETED:20250311T180000Z",
                "URL:https://www.airline.example/booking/XK42" }));
    item(reminders, "flowers", F::todo("flowers", "Buy flowers", { due(QDate(2025, 3, 13), 18) }));
    item(reminders, "someday", F::todo("someday", "Read the manual"));
}

} // namespace SnapshotStore
