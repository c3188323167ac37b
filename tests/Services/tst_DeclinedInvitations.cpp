/*
 * Checks when an event counts as an invitation the current user has declined, for one event and
 * for a list filtered by that rule. Short strings such as "me:d" become attendees, which are put
 * into a new in-memory EKEvent, so no calendar store is involved. The table rows go through
 * isDeclined, and the last test passes a mixed list through withoutDeclined and compares the
 * titles that remain.
 */
#include "Services/DeclinedInvitations.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A column of this type lets a row tell an event without an attendee list (nullopt) from one whose
// list is empty.
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

// "me" is the current user; "x" someone else. The letter after the colon is the status.
EKParticipant participant(const QString& text)
{
    static const QHash<QChar, EKParticipantStatus> statuses {
        { u'u', EKParticipantStatus::Unknown },
        { u'p', EKParticipantStatus::Pending },
        { u'a', EKParticipantStatus::Accepted },
        { u'd', EKParticipantStatus::Declined },
        { u't', EKParticipantStatus::Tentative },
        { u'g', EKParticipantStatus::Delegated },
        { u'c', EKParticipantStatus::Completed },
        { u'i', EKParticipantStatus::InProcess },
    };
    // "me:d" splits into "me" and "d". Both parts must be there and the second must not be empty,
    // since at() needs a valid index.
    const QStringList parts = text.split(u':');
    EKParticipant result;
    result.isCurrentUser = parts.at(0) == u"me"_s;
    result.url = QUrl(u"mailto:"_s + parts.at(0) + u"@example.org"_s);
    // A letter not in the table gives the enum's zero value and no error, so a new letter has to
    // be added above before a row uses it.
    result.participantStatus = statuses.value(parts.at(1).at(0));
    return result;
}

// With nullopt setAttendees is not called at all, while an empty list is set as such; the first
// two rows of the table depend on that difference.
EKEventPtr eventWith(std::optional<QStringList> attendees, const QString& title = u"Meeting"_s)
{
    auto event = std::make_shared<EKEvent>();
    event->setTitle(title);
    if (attendees) {
        QList<EKParticipant> list;
        for (const QString& text : *attendees)
            list << participant(text);
        event->setAttendees(list);
    }
    return event;
}

} // namespace

class DeclinedInvitationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data()
    {
        QTest::addColumn<std::optional<QStringList>>("attendees");
        QTest::addColumn<bool>("declined");

        QTest::newRow("no attendee list") << std::optional<QStringList>() << false;
        QTest::newRow("empty attendee list") << std::optional<QStringList>(QStringList()) << false;
        QTest::newRow("declined") << std::optional<QStringList>({ u"x:a"_s, u"me:d"_s }) << true;
        QTest::newRow("accepted") << std::optional<QStringList>({ u"me:a"_s }) << false;
        QTest::newRow("pending") << std::optional<QStringList>({ u"me:p"_s }) << false;
        QTest::newRow("tentative") << std::optional<QStringList>({ u"me:t"_s }) << false;
        QTest::newRow("delegated") << std::optional<QStringList>({ u"me:g"_s }) << false;
        QTest::newRow("completed") << std::optional<QStringList>({ u"me:c"_s }) << false;
        QTest::newRow("in process") << std::optional<QStringList>({ u"me:i"_s }) << false;
        QTest::newRow("no status") << std::optional<QStringList>({ u"me:u"_s }) << false;
        // Nobody here is the current user, so the declined status of "x" must not hide the event.
        QTest::newRow("others only, one declined")
            << std::optional<QStringList>({ u"x:d"_s, u"y:a"_s }) << false;
        // Only the first attendee who is the user counts.
        QTest::newRow("first of the user's entries accepted")
            << std::optional<QStringList>({ u"me:a"_s, u"me:d"_s }) << false;
        // "x" is skipped, "me:d" is the user's first entry and decides, and the later "me:a"
        // changes nothing.
        QTest::newRow("first of the user's entries declined")
            << std::optional<QStringList>({ u"x:a"_s, u"me:d"_s, u"me:a"_s }) << true;
    }

    void rule()
    {
        QFETCH(std::optional<QStringList>, attendees);
        QFETCH(bool, declined);
        // The temporary event lives until the whole statement ends, so the reference handed to
        // isDeclined stays valid.
        QCOMPARE(DeclinedInvitations::isDeclined(*eventWith(attendees)), declined);
    }

    void filterKeepsOrder()
    {
        // The null entry has to be dropped by the filter, because the loop below dereferences each
        // event it gets back. "d" stays: "x" declined, but the user answered tentatively.
        const QList<EKEventConstPtr> events {
            eventWith(std::nullopt, u"a"_s),
            eventWith(QStringList { u"me:d"_s }, u"b"_s),
            eventWith(QStringList { u"me:a"_s }, u"c"_s),
            nullptr,
            eventWith(QStringList { u"x:d"_s, u"me:t"_s }, u"d"_s),
            eventWith(QStringList { u"me:d"_s }, u"e"_s),
        };
        QStringList titles;
        for (const EKEventConstPtr& event : DeclinedInvitations::withoutDeclined(events))
            titles << event->title().value_or(QString());
        // "b" and "e" are declined and the null is gone, which leaves a, c, d in the order of the
        // input.
        QCOMPARE(titles, (QStringList { u"a"_s, u"c"_s, u"d"_s }));
    }
};

MIRELO_TEST_MAIN(DeclinedInvitationsTest)
#include "tst_DeclinedInvitations.moc"
