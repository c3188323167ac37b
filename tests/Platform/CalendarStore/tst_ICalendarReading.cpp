// What the store reads out of an item file: the records that its queries hand out, compared
// as a whole with golden files (tests/data/ical/<case>.records.expected.txt).
#include "GoldenFile.h"
#include "ParsedItem.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include <QTest>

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

MIRELO_TEST_MAIN(ICalendarReadingTest)
#include "tst_ICalendarReading.moc"
