#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

// Item files made to hurt a reader: too deep, too long, too many rules or dates. They are made
// when a test or a benchmark runs, so that megabytes stay out of the repository; each comes
// with an event of its own title beside the fault, which a reader that gets through shows.
namespace HostileFiles {

struct File
{
    QString name; // the file name, and the row name of tests
    QByteArray bytes;
    QByteArray title; // the SUMMARY of the file's event
};

inline QByteArray calendar(const QByteArray& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo tests//EN\r\n" + body
        + "END:VCALENDAR\r\n";
}

// A daily event at 09:00 UTC from 10 March 2025, with extra lines.
inline QByteArray event(const QByteArray& uid, const QByteArray& extra)
{
    return "BEGIN:VEVENT\r\nUID:" + uid
        + "\r\nDTSTAMP:20250301T000000Z\r\nDTSTART:20250310T090000Z\r\n"
          "DTEND:20250310T093000Z\r\nSUMMARY:"
        + uid + "\r\n" + extra + "END:VEVENT\r\n";
}

// 52,000 components nested in one another after a good event (1 MB, as large as the store
// reads).
inline File deepNesting(int depth = 52000)
{
    QByteArray body = event("deep", QByteArray());
    body.reserve(depth * 22 + 200);
    for (int i = 0; i < depth; ++i)
        body += "BEGIN:X-A\r\n";
    for (int i = 0; i < depth; ++i)
        body += "END:X-A\r\n";
    return { QStringLiteral("deep-nesting.ics"), calendar(body), "deep" };
}

// One repeat rule that no day can match, many times over (1,001 copies: 45 KB).
inline File impossibleRules(int copies = 1001)
{
    QByteArray rules;
    for (int i = 0; i < copies; ++i)
        rules += "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\n";
    return { QStringLiteral("impossible-rules.ics"), calendar(event("norule", rules)), "norule" };
}

// Many rules that each match (every year on a day of March): only the first few are used.
inline File manyRules(int count = 1001)
{
    QByteArray rules;
    for (int i = 0; i < count; ++i)
        rules += "RRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=" + QByteArray::number(10 + i % 19)
            + ";BYHOUR=" + QByteArray::number(i % 24) + "\r\n";
    return { QStringLiteral("many-rules.ics"), calendar(event("manyrules", rules)), "manyrules" };
}

// One unfolded content line of bytes characters in the event's notes (1 MB).
inline File longLine(int bytes = 1000 * 1000)
{
    const QByteArray line = "DESCRIPTION:" + QByteArray(bytes, 'a') + "\r\n";
    return { QStringLiteral("long-line.ics"), calendar(event("longline", line)), "longline" };
}

// A daily series with count EXDATE lines (one a day from its second day on) or RDATE lines
// (extra occurrences at the minutes of the nights from its first day on): 40,000 make 1 MB.
inline File manyDates(const QByteArray& kind = "EXDATE", int count = 40000)
{
    QByteArray lines = "RRULE:FREQ=DAILY\r\n";
    lines.reserve(count * 30 + 64);
    for (int i = 0; i < count; ++i) {
        if (kind == "EXDATE") {
            lines += "EXDATE:"
                + QDate(2025, 3, 11).addDays(i).toString(QStringLiteral("yyyyMMdd")).toLatin1()
                + "T090000Z\r\n";
        } else {
            const int minute = i % 300;
            lines += "RDATE:"
                + QDate(2025, 3, 10)
                      .addDays(i / 300)
                      .toString(QStringLiteral("yyyyMMdd"))
                      .toLatin1()
                + 'T' + QByteArray::number(minute / 60).rightJustified(2, '0')
                + QByteArray::number(minute % 60).rightJustified(2, '0') + "00Z\r\n";
        }
    }
    const QByteArray uid = kind == "EXDATE" ? "manyexdates" : "manyrdates";
    return { QString::fromLatin1(uid) + QStringLiteral(".ics"), calendar(event(uid, lines)), uid };
}

// Every fault above once, as the bad-input corpus adds them.
inline QList<File> all()
{
    return { deepNesting(), impossibleRules(), manyRules(), longLine(), manyDates("EXDATE"),
        manyDates("RDATE") };
}

} // namespace HostileFiles
