// What the store reads out of an item file: the records that its queries hand out, compared
// as a whole with golden files (tests/data/ical/<case>.records.expected.txt).
#include "GoldenFile.h"
#include "LogCapture.h"
#include "ParsedItem.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include "Platform/CalendarStore/ICalendarSupport_p.h"

#include <QCryptographicHash>
#include <QTest>
#include <QTimeZone>

#include <libical/ical.h>

using namespace Qt::StringLiterals;

namespace {

QString instant(const QDateTime& value)
{
    return value.toString(Qt::ISODate);
}

QString quoted(const std::optional<QString>& value)
{
    if (!value)
        return u"(none)"_s;
    QString text = *value;
    text.replace(u'\\', u"\\\\"_s).replace(u'\n', u"\\n"_s).replace(u'"', u"\\\""_s);
    return u'"' + text + u'"';
}

QString statusName(EKParticipantStatus status)
{
    switch (status) {
    case EKParticipantStatus::Unknown:
        return u"unknown"_s;
    case EKParticipantStatus::Pending:
        return u"pending"_s;
    case EKParticipantStatus::Accepted:
        return u"accepted"_s;
    case EKParticipantStatus::Declined:
        return u"declined"_s;
    case EKParticipantStatus::Tentative:
        return u"tentative"_s;
    case EKParticipantStatus::Delegated:
        return u"delegated"_s;
    case EKParticipantStatus::Completed:
        return u"completed"_s;
    case EKParticipantStatus::InProcess:
        return u"in process"_s;
    }
    return QString();
}

QString frequencyName(EKRecurrenceFrequency frequency)
{
    switch (frequency) {
    case EKRecurrenceFrequency::Daily:
        return u"daily"_s;
    case EKRecurrenceFrequency::Weekly:
        return u"weekly"_s;
    case EKRecurrenceFrequency::Monthly:
        return u"monthly"_s;
    case EKRecurrenceFrequency::Yearly:
        return u"yearly"_s;
    }
    return QString();
}

QString describe(const EKEventPtr& e)
{
    QString out = u"event "_s + quoted(e->title()) + u'\n';
    out += u"  "_s + instant(e->startDate()) + u" .. "_s + instant(e->endDate())
        + (e->isAllDay() ? u" all-day"_s : QString()) + u'\n';
    out += u"  identifier "_s + e->eventIdentifier().value_or(u"(none)"_s) + u'\n';
    if (const auto occurrence = e->occurrenceDate()) {
        const auto data = e->storeData();
        out += u"  occurrence "_s + instant(*occurrence)
            + (data->isFirstOccurrence ? u", the first"_s : QString())
            + (data->isOverride ? u", changed alone"_s : QString()) + u'\n';
    }
    for (const EKRecurrenceRule& rule : e->recurrenceRules())
        out += u"  rule "_s + rule.iCalendarValue() + u" ("_s + frequencyName(rule.frequency())
            + u", every "_s + QString::number(rule.interval()) + u")\n"_s;
    if (e->location())
        out += u"  location "_s + quoted(e->location()) + u'\n';
    if (e->notes())
        out += u"  notes "_s + quoted(e->notes()) + u'\n';
    if (e->URL())
        out += u"  url "_s + e->URL()->toString() + u'\n';
    if (const auto attendees = e->attendees()) {
        for (const EKParticipant& p : *attendees)
            out += u"  attendee "_s + (p.name.isEmpty() ? QString() : quoted(p.name) + u' ')
                + p.url.toString() + u' ' + statusName(p.participantStatus)
                + (p.isCurrentUser ? u", the user"_s : QString()) + u'\n';
    }
    for (const EKAlarm& alarm : e->alarms())
        out += u"  alarm "_s + QString::number(alarm.relativeOffset()) + u" s\n"_s;
    return out;
}

QString describe(const EKReminderPtr& r)
{
    QString out = u"reminder "_s + quoted(r->title()) + u'\n';
    out += u"  identifier "_s + r->calendarItemIdentifier() + u'\n';
    if (const auto due = r->dueDateComponents()) {
        out += u"  due "_s + due->date.toString(Qt::ISODate);
        if (due->time)
            out += u' ' + due->time->toString(u"HH:mm"_s);
        if (due->timeZone)
            out += u' ' + QString::fromUtf8(due->timeZone->id());
        out += u'\n';
    }
    if (r->URL())
        out += u"  url "_s + r->URL()->toString() + u'\n';
    if (r->notes())
        out += u"  notes "_s + quoted(r->notes()) + u'\n';
    if (r->isCompleted())
        out += u"  completed"_s
            + (r->completionDate() ? u' ' + instant(r->completionDate()->toUTC()) : QString())
            + u'\n';
    return out;
}

} // namespace

class ICalendarReadingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void records_data();
    void records();
    void firstOccurrences();
    void unusualRules_data();
    void unusualRules();
    void rulesNotExpanded_data();
    void rulesNotExpanded();
    void zonedTimes_data();
    void zonedTimes();
    void zoneDefinitions_data();
    void zoneDefinitions();
    void zoneDefinitionsOfOneParse();
    void manySeriesInOneFile();
    void emptyTextsAreNotAbsent();
    void identifiersKeptAsBytes();
};

void ICalendarReadingTest::records_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<QStringList>("ownAddresses");

    const QStringList none;
    // A weekly series with an excluded date and one occurrence moved (RECURRENCE-ID).
    QTest::newRow("override and exception")
        << u"weekly"_s << rome(2025, 3, 1) << rome(2025, 5, 1) << none;
    // DATE values with an exclusive end: the first day from 00:00 to the last at 23:59:59.
    QTest::newRow("all-day") << u"allday"_s << rome(2025, 3, 1) << rome(2025, 4, 1) << none;
    QTest::newRow("all-day yearly")
        << u"yearly-allday"_s << rome(2024, 1, 1) << rome(2027, 1, 1) << none;
    QTest::newRow("floating with duration")
        << u"floating"_s << rome(2025, 3, 1) << rome(2025, 4, 1) << none;
    QTest::newRow("UTC") << u"utc"_s << rome(2025, 3, 1) << rome(2025, 4, 1) << none;
    // Bare IANA names, libical's prefixed names, a Windows name, an unknown zone; series in
    // their own zone across both daylight-saving changes.
    QTest::newRow("zones") << u"zones"_s << rome(2025, 3, 1) << rome(2025, 4, 5) << none;
    QTest::newRow("Windows zone name")
        << u"windows-zone"_s << rome(2025, 3, 1) << rome(2025, 4, 1) << none;
    // Participants with every status, the user among them by address (any case).
    QTest::newRow("invitation") << u"invite"_s << rome(2025, 3, 1) << rome(2025, 4, 1)
                                << QStringList { u"me@example.org"_s };
    // Unknown properties and parameters do not disturb what is read; an absolute alarm is
    // not offered, one related to the end is counted from the start.
    QTest::newRow("unknown properties")
        << u"unknown-properties"_s << rome(2025, 3, 1) << rome(2025, 4, 1) << none;
    // A malformed line leaves the file readable (and, elsewhere, never rewritten).
    QTest::newRow("malformed line")
        << u"malformed-line"_s << rome(2025, 3, 1) << rome(2025, 4, 1) << none;
    QTest::newRow("reminders") << u"todos"_s << QDateTime() << QDateTime() << none;
    QTest::newRow("open reminder") << u"todo-open"_s << QDateTime() << QDateTime() << none;
    QTest::newRow("completed reminder") << u"todo-done"_s << QDateTime() << QDateTime() << none;
}

void ICalendarReadingTest::records()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(QStringList, ownAddresses);
    const QString input = u"ical/"_s + name + u".in.ics"_s;
    const QByteArray bytes = GoldenFile::read(input);
    QVERIFY2(!bytes.isEmpty(), qPrintable(input));
    ParsedItem item(
        bytes, name + u".in.ics"_s, QSet<QString>(ownAddresses.cbegin(), ownAddresses.cend()));

    const CalendarStore::ParsedFile& file = item.file();
    QString out = u"file: "_s + (file.usable ? u"read"_s : u"skipped"_s)
        + (file.hasErrors ? u", has malformed lines"_s : QString()) + u'\n';
    if (from.isValid()) {
        out += u"events from "_s + instant(from) + u" to "_s + instant(to) + u'\n';
        for (const EKEventPtr& event : item.events(from, to))
            out += u'\n' + describe(event);
    }
    for (const EKReminderPtr& reminder : item.reminders())
        out += u'\n' + describe(reminder);
    QCOMPARE_GOLDEN(out.toUtf8(), u"ical/"_s + name + u".records.expected.txt"_s);
}

// The event an identifier names is a repeating event's first occurrence, or the override that
// stands in its place.
void ICalendarReadingTest::firstOccurrences()
{
    ParsedItem weekly(GoldenFile::read(u"ical/weekly.in.ics"_s));
    const QList<EKEventPtr> first = weekly.firstEvents();
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first()->startDate(), rome(2025, 3, 3, 10));
    QVERIFY(first.first()->storeData()->isFirstOccurrence);

    ParsedItem birthday(GoldenFile::read(u"ical/yearly-allday.in.ics"_s));
    QCOMPARE(birthday.firstEvents().first()->startDate(), rome(2024, 3, 10));
    QVERIFY(birthday.firstEvents().first()->isAllDay());
}

namespace {

QByteArray seriesFile(const QByteArray& dtstart, const QByteArray& rule)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo tests//EN\r\nBEGIN:VEVENT\r\n"
           "UID:rule\r\nDTSTART:"
        + dtstart + "\r\nDURATION:PT15M\r\nRRULE:" + rule
        + "\r\nSUMMARY:rule\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The starts the records give in the days from the series' start, as "yyyyMMddTHHmmss".
QStringList recordStarts(const QByteArray& dtstart, const QByteArray& rule, int days)
{
    const QDateTime from
        = QDateTime::fromString(QString::fromLatin1(dtstart), u"yyyyMMdd'T'HHmmss"_s);
    QStringList out;
    ParsedItem item(seriesFile(dtstart, rule));
    for (const EKEventPtr& e : item.events(from, from.addDays(days)))
        out << e->startDate().toString(u"yyyyMMdd'T'HHmmss"_s);
    return out;
}

} // namespace

void ICalendarReadingTest::unusualRules_data()
{
    QTest::addColumn<QByteArray>("dtstart");
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<int>("days");
    // Rules that match seldom or only some months and years: the look at a rule before its
    // expansion must leave each of them to libical.
    const QByteArray start = "20250131T100000";
    QTest::newRow("last Friday") << start << QByteArray("FREQ=MONTHLY;BYDAY=-1FR") << 800;
    QTest::newRow("last weekday") << start
                                  << QByteArray("FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1")
                                  << 800;
    QTest::newRow("the 31st") << start << QByteArray("FREQ=MONTHLY;BYMONTHDAY=31") << 800;
    QTest::newRow("monthly from the 31st") << start << QByteArray("FREQ=MONTHLY") << 800;
    QTest::newRow("last day") << start << QByteArray("FREQ=MONTHLY;BYMONTHDAY=-1") << 800;
    QTest::newRow("fifth Monday") << start << QByteArray("FREQ=MONTHLY;BYDAY=5MO") << 800;
    QTest::newRow("yearly from 29 February")
        << QByteArray("20240229T100000") << QByteArray("FREQ=YEARLY") << 5000;
    QTest::newRow("29 February") << start << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29")
                                 << 5000;
    QTest::newRow("29 February, a Monday")
        << start << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO") << 20000;
    QTest::newRow("day 366") << start << QByteArray("FREQ=YEARLY;BYYEARDAY=366") << 5000;
    QTest::newRow("twentieth Monday") << start << QByteArray("FREQ=YEARLY;BYDAY=20MO") << 2000;
    QTest::newRow("last Sunday of March")
        << start << QByteArray("FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU") << 2000;
    QTest::newRow("week 20") << start << QByteArray("FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO") << 2000;
    QTest::newRow("every other week")
        << start << QByteArray("FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH") << 200;
    QTest::newRow("Friday the 13th")
        << start << QByteArray("FREQ=DAILY;BYMONTHDAY=13;BYDAY=FR") << 2000;
    QTest::newRow("hours") << start << QByteArray("FREQ=HOURLY;INTERVAL=4;BYHOUR=10,14") << 30;
    QTest::newRow("minutes of one hour")
        << start << QByteArray("FREQ=MINUTELY;INTERVAL=30;BYHOUR=9,10") << 30;
}

// What the store expands is what libical gives for the rule (and the start).
void ICalendarReadingTest::unusualRules()
{
    QFETCH(QByteArray, dtstart);
    QFETCH(QByteArray, rule);
    QFETCH(int, days);
    const QDateTime from
        = QDateTime::fromString(QString::fromLatin1(dtstart), u"yyyyMMdd'T'HHmmss"_s);
    const QString end = from.addDays(days).toString(u"yyyyMMdd'T'HHmmss"_s);
    QStringList expected;
    icalrecur_iterator* it
        = icalrecur_iterator_new(icalrecurrencetype_from_string(rule.constData()),
            icaltime_from_string(dtstart.constData()));
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
         t = icalrecur_iterator_next(it)) {
        const QString text = QString::fromLatin1(icaltime_as_ical_string(t));
        if (text >= end || expected.size() > 2000)
            break;
        expected << text;
    }
    icalrecur_iterator_free(it);
    // The store takes the start for an occurrence, whether the rule matches it or not.
    if (expected.value(0) != QString::fromLatin1(dtstart))
        expected.prepend(QString::fromLatin1(dtstart));
    QVERIFY(expected.size() > 1);
    QCOMPARE(recordStarts(dtstart, rule, days), expected);
}

void ICalendarReadingTest::rulesNotExpanded_data()
{
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QString>("logged");
    // No day can match: libical looks until the year 2582 (a tenth of a second to a second).
    QTest::newRow("30 February") << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30")
                                 << u"never matches"_s;
    QTest::newRow("31 April") << QByteArray("FREQ=MONTHLY;BYMONTH=4;BYMONTHDAY=31")
                              << u"never matches"_s;
    QTest::newRow("fifth of one day")
        << QByteArray("FREQ=MONTHLY;BYSETPOS=5;BYDAY=MO;BYMONTHDAY=1") << u"never matches"_s;
    QTest::newRow("monthly in February from the 31st")
        << QByteArray("FREQ=MONTHLY;BYMONTH=2") << u"never matches"_s;
    // Hours of a day that never comes: libical steps hour by hour, for minutes.
    QTest::newRow("hours of 30 February")
        << QByteArray("FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30;COUNT=2") << u"never matches"_s;
    // Minutes of 29 February: two million steps from one to the next.
    QTest::newRow("minutes of 29 February")
        << QByteArray("FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=29") << u"steps from one occurrence"_s;
}

// A rule that cannot match, or matches too seldom to expand, is left out with a log line: the
// event keeps its start as its one occurrence.
void ICalendarReadingTest::rulesNotExpanded()
{
    QFETCH(QByteArray, rule);
    QFETCH(QString, logged);
    LogCapture log(MIRELO_APP_ID ".CalendarStore");
    const QByteArray dtstart = "20250131T100000";
    QCOMPARE(recordStarts(dtstart, rule, 3000), QStringList { QString::fromLatin1(dtstart) });
    QVERIFY2(log.messages().join(u'\n').contains(logged), qPrintable(log.messages().join(u'\n')));
}

void ICalendarReadingTest::zonedTimes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("Rome") << QByteArray("Europe/Rome");
    QTest::newRow("New York") << QByteArray("America/New_York");
    QTest::newRow("Lord Howe (half an hour of summer time)") << QByteArray("Australia/Lord_Howe");
    QTest::newRow("Casablanca (summer time but in Ramadan)") << QByteArray("Africa/Casablanca");
    QTest::newRow("Apia (a day left out in 2011)") << QByteArray("Pacific/Apia");
    QTest::newRow("Tokyo (no summer time)") << QByteArray("Asia/Tokyo");
}

// A zoned wall time's instant is Qt's, and an instant's wall time in the zone, in gaps and
// repeated hours too, in every year.
void ICalendarReadingTest::zonedTimes()
{
    QFETCH(QByteArray, zone);
    const QTimeZone timeZone(zone);
    QVERIFY(timeZone.isValid());
    CalendarStore::ItemTime t;
    t.kind = CalendarStore::TimeKind::Zoned;
    t.zone = timeZone;
    int mismatches = 0;
    auto check = [&](const QDateTime& wall) {
        t.date = wall.date();
        t.time = wall.time();
        const qint64 expected = QDateTime(t.date, t.time, timeZone).toSecsSinceEpoch();
        if (CalendarStore::keyOf(t) != expected && ++mismatches <= 5)
            qWarning("%s: %lld, Qt gives %lld", qPrintable(wall.toString(Qt::ISODate)),
                CalendarStore::keyOf(t), expected);
        // The same value as an instant, both of a repeated hour among them.
        const qint64 instant = wall.toSecsSinceEpoch();
        const QDateTime made = CalendarStore::instantInZone(instant, timeZone);
        const QString qt = QDateTime::fromSecsSinceEpoch(instant, timeZone).toString(Qt::ISODate);
        if ((made.toSecsSinceEpoch() != instant || made.toString(Qt::ISODate) != qt)
            && ++mismatches <= 5)
            qWarning("instant %lld: %s, Qt gives %s", instant,
                qPrintable(made.toString(Qt::ISODate)), qPrintable(qt));
    };
    // Every 53 hours through the years, each time of day in turn.
    const QDateTime end(QDate(2101, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (QDateTime wall(QDate(1965, 1, 1), QTime(0, 0), QTimeZone::utc()); wall < end;
         wall = wall.addSecs(53 * 3600))
        check(wall);
    // Every quarter of an hour of the days around each change of offset.
    for (QDate day(2015, 1, 1); day.year() < 2046; day = day.addDays(1)) {
        const QDateTime noon(day, QTime(12, 0), timeZone);
        if (timeZone.offsetFromUtc(noon) == timeZone.offsetFromUtc(noon.addDays(1)))
            continue;
        const QDateTime from(day, QTime(0, 0), QTimeZone::utc());
        for (QDateTime wall = from; wall < from.addDays(2); wall = wall.addSecs(15 * 60))
            check(wall);
    }
    QCOMPARE(mismatches, 0);
}

namespace {

// A zone definition as another program writes it, before its events.
QByteArray romeDefinition(const QByteArray& tzid = "Europe/Rome")
{
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid
        + "\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
          "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
          "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
          "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
          "END:VTIMEZONE\r\n";
}

QByteArray zonedFile(const QByteArray& definitions, const QByteArray& tzid)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo tests//EN\r\n" + definitions
        + "BEGIN:VEVENT\r\nUID:zoned\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Zoned\r\n"
          "DTSTART;TZID="
        + tzid + ":20250310T090000\r\nDTEND;TZID=" + tzid
        + ":20250310T100000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

QString readOut(const QByteArray& bytes)
{
    ParsedItem item(bytes);
    QString out = item.file().usable ? u"read"_s : u"skipped"_s;
    if (item.file().hasErrors)
        out += u", has malformed lines"_s;
    for (const EKEventPtr& event : item.events(rome(2025, 3, 1), rome(2025, 5, 1)))
        out += u'\n' + describe(event);
    return out;
}

// The TZIDs of the zone definitions libical is given for reading the document.
QStringList definitionsRead(const QByteArray& bytes)
{
    QStringList out;
    CalendarStore::ComponentPtr root
        = CalendarStore::parseDocument(bytes, nullptr, CalendarStore::ParseFor::Reading);
    for (icalcomponent* calendar : CalendarStore::calendarsOf(root.get())) {
        for (icalcomponent* c
             = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT);
             c; c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
            icalproperty* tzid = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
            out << QString::fromUtf8(tzid ? icalproperty_get_tzid(tzid) : "(none)");
        }
    }
    return out;
}

} // namespace

void ICalendarReadingTest::zoneDefinitions_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("readAgain"); // the definitions libical sees from then on
    QTest::addColumn<QString>("firstStart");
    const QByteArray tokyo
        = romeDefinition("Asia/Tokyo").replace("+01", "+09").replace("+02", "+10");
    QTest::newRow("a zone known by name")
        << zonedFile(romeDefinition(), "Europe/Rome") << QStringList() << u"09:00:00+01:00"_s;
    QTest::newRow("two zones") << zonedFile(romeDefinition() + tokyo, "Asia/Tokyo") << QStringList()
                               << u"01:00:00+01:00"_s;
    // Read as local time, as a TZID without a definition is; the definition stays.
    QTest::newRow("a zone not known by name")
        << zonedFile(romeDefinition("Mirelo Test Zone"), "Mirelo Test Zone")
        << QStringList { u"Mirelo Test Zone"_s } << u"09:00:00+01:00"_s;
    QTest::newRow("a known zone beside one not known")
        << zonedFile(romeDefinition("Mirelo Test Zone") + romeDefinition(), "Europe/Rome")
        << QStringList { u"Mirelo Test Zone"_s } << u"09:00:00+01:00"_s;
    QByteArray folded = romeDefinition();
    folded.replace(
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Rome", "BEGIN:VTIME\r\n ZONE\r\nTZID:Europe\r\n\t/Rome");
    QTest::newRow("folded lines") << zonedFile(folded, "Europe/Rome") << QStringList()
                                  << u"09:00:00+01:00"_s;
    // A malformed line inside keeps the definition, and the file is never rewritten.
    QByteArray malformed = romeDefinition();
    malformed.replace("TZNAME:CET\r\n", "TZNAME:CET\r\nNO COLON ON THIS LINE\r\n");
    QTest::newRow("a malformed line in a definition")
        << zonedFile(malformed, "Europe/Rome") << QStringList { u"Europe/Rome"_s }
        << u"09:00:00+01:00"_s;
    QByteArray unbalanced = romeDefinition();
    unbalanced.replace("END:DAYLIGHT\r\n", "END:STANDARD\r\n");
    QTest::newRow("components that do not match")
        << zonedFile(unbalanced, "Europe/Rome") << QStringList { u"Europe/Rome"_s }
        << u"09:00:00+01:00"_s;
    QTest::newRow("a definition inside an event")
        << zonedFile(QByteArray(), "Europe/Rome")
               .replace("SUMMARY:Zoned\r\n", "SUMMARY:Zoned\r\n" + romeDefinition())
        << QStringList() << u"09:00:00+01:00"_s;
}

// The reader leaves out the definitions of zones it reads by name once it has seen them parse
// without an error; whatever it leaves out, a file reads as a whole parse of it reads.
void ICalendarReadingTest::zoneDefinitions()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, readAgain);
    QFETCH(QString, firstStart);
    LogCapture log(MIRELO_APP_ID ".CalendarStore");
    const QString first = readOut(bytes);
    QCOMPARE(readOut(bytes), first);
    QCOMPARE(definitionsRead(bytes), readAgain);
    QCOMPARE(readOut(bytes), first);
    QVERIFY2(first.contains(u"2025-03-10T"_s + firstStart), qPrintable(first));
    QCOMPARE(first.count(u"event "_s), 4);
    // The errors of the file are found at every read.
    const bool malformed
        = QTest::currentDataTag() == QByteArrayLiteral("a malformed line in a definition");
    QCOMPARE(first.contains(u"has malformed lines"_s), malformed);
    // Nothing of the file's bytes changes.
    QCOMPARE(ParsedItem(bytes).file().hash, CalendarStore::contentHash(bytes));
}

// Several definitions with the same TZID in one file, a known one and one that is not
// (a copy with a line of its own): each is read or left out by its bytes.
void ICalendarReadingTest::zoneDefinitionsOfOneParse()
{
    QByteArray own = romeDefinition();
    own.replace("TZNAME:CEST\r\n", "TZNAME:CEST\r\nX-MIRELO-TEST:own\r\n");
    const QByteArray bytes = zonedFile(romeDefinition() + own, "Europe/Rome");
    const QString first = readOut(bytes);
    readOut(zonedFile(romeDefinition(), "Europe/Rome"));
    QCOMPARE(readOut(bytes), first);
    // The copy with its own line is learnt from this file's first read, then left out too.
    QCOMPARE(definitionsRead(bytes), QStringList());
}

// Each UID of a file is one series, in the order the file first names them, however many.
void ICalendarReadingTest::manySeriesInOneFile()
{
    QByteArray bytes = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo tests//EN\r\n";
    auto event = [](int n, const QByteArray& extra) {
        const QByteArray uid = "series-" + QByteArray::number(n);
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:" + uid
            + "\r\nDTSTART:20250303T090000Z\r\nDURATION:PT1H\r\n" + extra + "END:VEVENT\r\n";
    };
    for (int n = 0; n < 12; ++n)
        bytes += event(n, "RRULE:FREQ=WEEKLY;COUNT=3\r\n");
    // Overrides of an early and a late series, and a second master that is left out.
    bytes += event(2, "RECURRENCE-ID:20250310T090000Z\r\n");
    bytes += event(10, "RECURRENCE-ID:20250317T090000Z\r\n");
    bytes += event(10, QByteArray());
    bytes += "END:VCALENDAR\r\n";
    LogCapture log(MIRELO_APP_ID ".CalendarStore");
    const ParsedItem item(bytes);
    const auto& series = item.file().series;
    QCOMPARE(series.size(), std::size_t(12));
    for (std::size_t n = 0; n < series.size(); ++n) {
        QCOMPARE(series[n]->uid, u"series-"_s + QString::number(n));
        QVERIFY(series[n]->master);
        QCOMPARE(series[n]->overrides.size(), qsizetype(n == 2 || n == 10 ? 1 : 0));
        QVERIFY(series[n]->isRepeating());
    }
    QCOMPARE(log.messages().filter(u"Second event with UID series-10"_s).size(), qsizetype(1));
}

// A text the file does not have is read as none, not as empty, in a series and in its
// override alike; an empty text that the store keeps (as a save leaves it) stays present, so
// that a save tells the two apart.
void ICalendarReadingTest::emptyTextsAreNotAbsent()
{
    const QByteArray bytes
        = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Mirelo tests//EN\r\n"
          "BEGIN:VEVENT\r\nUID:texts\r\nDTSTAMP:20250101T000000Z\r\n"
          "SUMMARY:Standup\r\nDTSTART:20250303T090000Z\r\n"
          "DURATION:PT1H\r\nRRULE:FREQ=DAILY;COUNT=2\r\nEND:VEVENT\r\n"
          "BEGIN:VEVENT\r\nUID:texts\r\nDTSTAMP:20250101T000000Z\r\n"
          "RECURRENCE-ID:20250304T090000Z\r\nLOCATION:Room 2\r\nDESCRIPTION:Agenda\r\n"
          "DTSTART:20250304T100000Z\r\nDURATION:PT1H\r\nEND:VEVENT\r\n"
          "END:VCALENDAR\r\n";
    ParsedItem item(bytes);
    const QList<EKEventPtr> events = item.events(rome(2025, 3, 1), rome(2025, 3, 8));
    QCOMPARE(events.size(), qsizetype(2));
    const EKEventPtr& master = events.at(0);
    QCOMPARE(master->title(), std::optional<QString>(u"Standup"_s));
    QCOMPARE(master->location(), std::nullopt);
    QCOMPARE(master->notes(), std::nullopt);
    const EKEventPtr& override = events.at(1);
    QVERIFY(override->storeData()->isOverride);
    QCOMPARE(override->title(), std::nullopt);
    QCOMPARE(override->location(), std::optional<QString>(u"Room 2"_s));
    QCOMPARE(override->notes(), std::optional<QString>(u"Agenda"_s));

    CalendarStore::EventFields fields;
    fields.title = std::optional<QString>(QString());
    fields.location = std::optional<QString>(u""_s);
    fields.notes = master->notes();
    QVERIFY(fields.title.has_value());
    QVERIFY(fields.title == std::optional<QString>(u""_s));
    QCOMPARE(std::optional<QString>(fields.location), std::optional<QString>(u""_s));
    QVERIFY(!fields.notes.has_value());
    QVERIFY(fields.notes == std::optional<QString>());
    QVERIFY(fields.notes != std::optional<QString>(u""_s));
}

// A series keeps its identifier as bytes: its text is the one handed out and looked up.
void ICalendarReadingTest::identifiersKeptAsBytes()
{
    const QString calendar = u"calendar-id"_s;
    const QString uid = u"r\u00e9union@example.org"_s;
    const QString text = QString::fromLatin1(
        QCryptographicHash::hash((calendar + u'\n' + uid).toUtf8(), QCryptographicHash::Sha1)
            .left(16)
            .toHex());
    const auto id = CalendarStore::ItemIdentifier::of(calendar, uid);
    QCOMPARE(id.toString(), text);
    QCOMPARE(CalendarStore::itemIdentifier(calendar, uid), text);
    QVERIFY(id == text);
    QVERIFY(!(id == text.toUpper()));
    QVERIFY(!(id == text.left(31)));
    QVERIFY(!(id == text + u'0'));
    QVERIFY(!(id == QString()));
    QVERIFY(id == CalendarStore::ItemIdentifier::of(calendar, uid));
    QVERIFY(!(id == CalendarStore::ItemIdentifier::of(calendar, uid + u'x')));
    QVERIFY(CalendarStore::ItemIdentifier().toString().isEmpty());

    ParsedItem item(GoldenFile::read(u"ical/weekly.in.ics"_s));
    const EKEventPtr first = item.firstEvents().first();
    QVERIFY(item.file().series.front()->identifier == *first->eventIdentifier());
}

MIRELO_TEST_MAIN(ICalendarReadingTest)
#include "tst_ICalendarReading.moc"
