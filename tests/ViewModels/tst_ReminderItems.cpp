/*
 * Checks how a reminder becomes a display record and how a selection of list identifiers becomes a
 * query. Most tests fill an EKReminder in memory, pass it through ReminderItems::makeItem and
 * compare the fields of the record, so no store is opened. Where a method has a partner ending in
 * _data, the partner fills a table and Qt Test runs the method once per row. The last test covers
 * ReminderItems::chooseLists, where an absent result and an empty one mean different things.
 */
#include "TestEnvironment.h"
#include "ViewModels/ReminderItems.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test keeps table columns by meta type, so the optionals used as columns are declared here,
// outside any namespace as the macro requires.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QUrl>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<EKDateComponents>)

namespace {

// The identifier doubles as the title, so one string names a list. The default colour is valid,
// which means a test of a list without a colour has to pass QColor() itself.
EKCalendarPtr list(const QString& id, QColor color = QColor(Qt::magenta))
{
    auto calendar = std::make_shared<EKCalendar>();
    calendar->setCalendarIdentifier(id);
    calendar->setTitle(id);
    calendar->setColor(color);
    calendar->setEntityType(EKEntityType::Reminder);
    return calendar;
}

// Reduces the lists to identifiers, in order, so that a comparison looks at values and sequence
// rather than at shared pointers.
QStringList ids(const QList<EKCalendarPtr>& lists)
{
    QStringList result;
    for (const EKCalendarPtr& calendar : lists)
        result << calendar->calendarIdentifier();
    return result;
}

} // namespace

class ReminderItemsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fields()
    {
        EKReminder reminder;
        reminder.setCalendarItemIdentifier(u"ABC-1"_s);
        reminder.setTitle(u"Buy milk"_s);
        reminder.setCompleted(true);
        // The three channels differ, so a colour with swapped channels would not pass the
        // comparison below.
        reminder.setCalendar(list(u"groceries"_s, QColor(0x12, 0x34, 0x56)));
        const ReminderItem item = ReminderItems::makeItem(reminder);
        QCOMPARE(item.id, u"ABC-1"_s);
        QCOMPARE(item.title, u"Buy milk"_s);
        QVERIFY(item.isCompleted);
        QCOMPARE(item.listColor, QColor(0x12, 0x34, 0x56));
        // Neither a date nor a link was set, so both optionals have to be absent, not present with
        // a null value.
        QVERIFY(!item.dueDate);
        QVERIFY(!item.url);
    }

    void title_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << std::optional<QString>() << u"Untitled"_s;
        // This optional is present and holds a null string. The placeholder replaces an absent
        // title only, so the result here is empty and not "Untitled".
        QTest::newRow("empty stays empty") << std::optional<QString>(QString()) << QString();
        QTest::newRow("text") << std::optional<QString>(u"Call Ada"_s) << u"Call Ada"_s;
    }

    void title()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, expected);
        EKReminder reminder;
        reminder.setTitle(title);
        QCOMPARE(ReminderItems::makeItem(reminder).title, expected);
    }

    void dueDate_data()
    {
        QTest::addColumn<std::optional<EKDateComponents>>("components");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        // A named zone tests that the components' own zone is used: 09:00 in Tokyo on 7 March is
        // 00:00 UTC, whatever zone the test runs in.
        const QTimeZone tokyo("Asia/Tokyo");
        QTest::newRow("no components")
            << std::optional<EKDateComponents>() << std::optional<QDateTime>();
        // Without a zone the expected value is midnight in local time, which is what the QDateTime
        // constructor without a zone yields.
        QTest::newRow("a day only: its start, floating")
            << std::optional<EKDateComponents>(
                   EKDateComponents { QDate(2025, 3, 7), std::nullopt, std::nullopt })
            << std::optional<QDateTime>(QDateTime(QDate(2025, 3, 7), QTime(0, 0)));
        QTest::newRow("day and time in the components' zone")
            << std::optional<EKDateComponents>(
                   EKDateComponents { QDate(2025, 3, 7), QTime(9, 0), tokyo })
            << std::optional<QDateTime>(QDateTime(QDate(2025, 3, 7), QTime(9, 0), tokyo));
        // QDate() is invalid, so a time of day alone must give no due date instead of an invalid
        // one.
        QTest::newRow("components without a day") << std::optional<EKDateComponents>(
            EKDateComponents { QDate(), QTime(9, 0), std::nullopt })
                                                  << std::optional<QDateTime>();
    }

    void dueDate()
    {
        QFETCH(std::optional<EKDateComponents>, components);
        QFETCH(std::optional<QDateTime>, expected);
        EKReminder reminder;
        reminder.setDueDateComponents(components);
        const std::optional<QDateTime> due = ReminderItems::makeItem(reminder).dueDate;
        // Presence is compared first because QCOMPARE leaves the test on a mismatch. When the next
        // comparison runs, expected holds a value and so does due.
        QCOMPARE(due.has_value(), expected.has_value());
        if (expected)
            QCOMPARE(due->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch());
    }

    // Two different routes lead to the fallback: a reminder with no list, and a list whose colour
    // is invalid.
    void listColour()
    {
        EKReminder noList;
        QCOMPARE(ReminderItems::makeItem(noList).listColor, ReminderItems::fallbackListColor());
        EKReminder noColour;
        noColour.setCalendar(list(u"x"_s, QColor()));
        QCOMPARE(ReminderItems::makeItem(noColour).listColor, ReminderItems::fallbackListColor());
        // Without this check the two comparisons above could pass with an invalid colour on both
        // sides.
        QVERIFY(ReminderItems::fallbackListColor().isValid());
    }

    void url_data()
    {
        QTest::addColumn<std::optional<QUrl>>("own");
        QTest::addColumn<std::optional<QString>>("notes");
        QTest::addColumn<std::optional<QUrl>>("expected");

        const auto url = [](const QString& text) { return std::optional<QUrl>(QUrl(text)); };
        const auto notes = [](const QString& text) { return std::optional<QString>(text); };
        QTest::newRow("own link wins over the notes")
            << url(u"https://own.example.org/a"_s) << notes(u"see https://notes.example.org"_s)
            << url(u"https://own.example.org/a"_s);
        // The reminder has no link of its own, so the notes are searched. The link also has to end
        // at the blank before "then".
        QTest::newRow("first of two links in the notes")
            << std::optional<QUrl>()
            << notes(u"first https://a.example.org/x then https://b.example.org"_s)
            << url(u"https://a.example.org/x"_s);
        // QUrl reads this text as a relative path with an empty scheme. Adding a scheme while
        // searching the notes would make the result differ.
        QTest::newRow("a link written without a scheme stays without one")
            << std::optional<QUrl>() << notes(u"tickets at www.example.com/tickets today"_s)
            << url(u"www.example.com/tickets"_s);
        QTest::newRow("notes without a link")
            << std::optional<QUrl>() << notes(u"just words"_s) << std::optional<QUrl>();
        // Notes that are present but null take a different path from the absent notes in the next
        // row; both must yield no link.
        QTest::newRow("empty notes")
            << std::optional<QUrl>() << notes(QString()) << std::optional<QUrl>();
        QTest::newRow("no notes") << std::optional<QUrl>() << std::optional<QString>()
                                  << std::optional<QUrl>();
    }

    void url()
    {
        QFETCH(std::optional<QUrl>, own);
        QFETCH(std::optional<QString>, notes);
        QFETCH(std::optional<QUrl>, expected);
        EKReminder reminder;
        reminder.setURL(own);
        reminder.setNotes(notes);
        const std::optional<QUrl> found = ReminderItems::makeItem(reminder).url;
        QCOMPARE(found.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(found->toString(), expected->toString());
            QCOMPARE(found->scheme(), expected->scheme());
        }
    }

    void chooseLists()
    {
        const QList<EKCalendarPtr> all { list(u"a"_s), list(u"b"_s), list(u"c"_s) };

        // Empty selection: no list at all, which the store reads as every list.
        QVERIFY(!ReminderItems::chooseLists(all, {}).has_value());

        // The selection names c before a, yet the result is a, c: the order comes from the full
        // list and not from the selection.
        const auto chosen = ReminderItems::chooseLists(all, { u"c"_s, u"a"_s });
        QVERIFY(chosen.has_value());
        QCOMPARE(ids(*chosen), (QStringList { u"a"_s, u"c"_s }));

        // A selection naming only lists that are gone queries an empty list of lists.
        const auto none = ReminderItems::chooseLists(all, { u"gone"_s });
        // The result is present but empty. Were it absent, it would mean no restriction, and the
        // query would return reminders from lists nobody selected.
        QVERIFY(none.has_value());
        QVERIFY(none->isEmpty());
    }
};

MIRELO_TEST_MAIN(ReminderItemsTest)
#include "tst_ReminderItems.moc"
