/*
 * Checks how meeting links are recognised in free text, which service and symbol name they yield,
 * how they turn into links that open an app, and which field of a calendar event is consulted
 * first. Most tests come in pairs: a table lists a text with its expected result, and a short body
 * runs findMeeting on each row with a new detector. Where a table allows for no result, an empty
 * string stands for it. Genuine links and near misses are listed side by side, so a rule that is
 * too loose fails as surely as one that is too strict. The last two tests call buildDeepLink and
 * detectMeetingURL directly.
 */
#include "Platform/CalendarStore/EKTypes.h"
#include "Services/MeetingURLDetector.h"
#include "TestEnvironment.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Needs no init or cleanup: each test builds its own detector, so rows share nothing through the
// fixture.
class MeetingURLDetectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty service name means that the text holds no meeting; the symbol name is left empty
    // with it.
    void services_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("systemImage");

        QTest::newRow("zoom") << u"https://us02web.zoom.us/j/123"_s << u"Zoom"_s << u"video.fill"_s;
        QTest::newRow("zoom personal room")
            << u"https://zoom.us/my/alice"_s << u"Zoom"_s << u"video.fill"_s;
        QTest::newRow("zoom gov") << u"https://acme.zoomgov.com/w/9"_s << u"Zoom"_s
                                  << u"video.fill"_s;
        // The right host is not enough for this service, since its ordinary web pages live there
        // too. The path has to begin with one of the meeting forms.
        QTest::newRow("zoom host without meeting path")
            << u"https://zoom.us/pricing"_s << QString() << QString();
        // Written without a scheme, as people paste it, and still expected to be found.
        QTest::newRow("meet") << u"meet.google.com/abc-defg-hij"_s << u"Google Meet"_s
                              << u"video.fill"_s;
        // A second host that reports the same service name, so the name cannot be derived from the
        // host.
        QTest::newRow("hangouts") << u"https://hangouts.google.com/call/x"_s << u"Google Meet"_s
                                  << u"video.fill"_s;
        // The path carries percent-encoded characters (%3a is a colon, %40 an at sign), which must
        // not cut the link short or be mistaken for the end of user information.
        QTest::newRow("teams")
            << u"https://teams.microsoft.com/l/meetup-join/19%3ameeting_x%40thread.v2/0"_s
            << u"Microsoft Teams"_s << u"person.3.fill"_s;
        QTest::newRow("teams personal")
            << u"https://teams.live.com/meet/93"_s << u"Microsoft Teams"_s << u"person.3.fill"_s;
        QTest::newRow("webex") << u"https://acme.webex.com/meet/bob"_s << u"WebEx"_s
                               << u"video.fill"_s;
        // The path is just /join; what follows the # is the fragment and plays no part in the
        // match.
        QTest::newRow("facetime") << u"https://facetime.apple.com/join#v=1"_s << u"FaceTime"_s
                                  << u"video.fill"_s;
        QTest::newRow("slack") << u"https://app.slack.com/huddle/T1/C2"_s << u"Slack Huddle"_s
                               << u"bubble.left.and.bubble.right.fill"_s;
        QTest::newRow("skype") << u"https://join.skype.com/abc"_s << u"Skype"_s << u"phone.fill"_s;
        QTest::newRow("goto") << u"https://global.gotomeeting.com/join/123"_s << u"GoTo Meeting"_s
                              << u"video.fill"_s;
        QTest::newRow("ringcentral")
            << u"https://meetings.ringcentral.com/j/123"_s << u"RingCentral"_s << u"phone.fill"_s;
        QTest::newRow("bluejeans")
            << u"https://bluejeans.com/123"_s << u"BlueJeans"_s << u"video.fill"_s;
        QTest::newRow("jitsi") << u"https://meet.jit.si/Room"_s << u"Jitsi"_s << u"video.fill"_s;
        QTest::newRow("whereby") << u"https://whereby.com/room"_s << u"Whereby"_s
                                 << u"video.fill"_s;
        QTest::newRow("around") << u"https://around.co/r/x"_s << u"Around"_s << u"video.fill"_s;
        QTest::newRow("dialpad") << u"https://meetings.dialpad.com/room/x"_s << u"Dialpad"_s
                                 << u"phone.fill"_s;
        // A separate domain that is reported under the other service's name and symbol.
        QTest::newRow("uberconference")
            << u"https://uberconference.com/x"_s << u"Dialpad"_s << u"phone.fill"_s;
        QTest::newRow("8x8") << u"https://8x8.vc/acme/room"_s << u"8x8"_s << u"video.fill"_s;
        QTest::newRow("chime") << u"https://chime.aws/123"_s << u"Amazon Chime"_s
                               << u"video.fill"_s;
        // This software runs on anyone's own server, so it is known by a host label and not by a
        // fixed domain.
        QTest::newRow("bbb anywhere")
            << u"https://bbb.uni.example.org/b/x"_s << u"BigBlueButton"_s << u"video.fill"_s;
        QTest::newRow("workplace")
            << u"https://fb.workplace.com/meet/x"_s << u"Workplace"_s << u"video.fill"_s;
        QTest::newRow("discord") << u"https://discord.gg/abc"_s << u"Discord"_s
                                 << u"headphones.circle.fill"_s;
        QTest::newRow("loom") << u"https://www.loom.com/share/x"_s << u"Loom"_s
                              << u"play.rectangle.fill"_s;
        // Case is ignored in the path as well as in the host: /J/42 has to match like /j/42.
        QTest::newRow("upper case") << u"HTTPS://ZOOM.US/J/42"_s << u"Zoom"_s << u"video.fill"_s;
        QTest::newRow("ordinary link") << u"https://example.com/agenda"_s << QString() << QString();
        // Both links are meetings, so it is the position in the text that decides, not the order
        // in which services are tried.
        QTest::newRow("first link wins")
            << u"https://meet.jit.si/x then https://zoom.us/j/1"_s << u"Jitsi"_s << u"video.fill"_s;
        // A bare host is normally accepted as a link, but here it follows an at sign and belongs
        // to an e-mail address.
        QTest::newRow("e-mail is no link") << u"ops@zoom.us/j/1"_s << QString() << QString();
    }
    // Compares presence before details. A match in a row that expects none fails at once, and the
    // fields are read only when there is a match.
    void services()
    {
        QFETCH(QString, text);
        QFETCH(QString, service);
        QFETCH(QString, systemImage);
        const auto meeting = MeetingURLDetector().findMeeting(text);
        QCOMPARE(meeting.has_value(), !service.isEmpty());
        if (meeting) {
            QCOMPARE(meeting->service, service);
            QCOMPARE(meeting->systemImage, systemImage);
        }
    }

    // A service is known by the link's host and the start of its path, never by text that
    // merely stands somewhere in the link: invitations come from other people.
    void spoofsAreNoMeetings_data()
    {
        // The rows called real are the counterpart of the spoofs: a detector that refused
        // everything would fail on them.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("service");

        QTest::newRow("real zoom") << u"https://zoom.us/j/1"_s << u"Zoom"_s;
        // The host ends in the letters zoom.us, but no dot stands before them. A subdomain counts
        // only at a label boundary, as in acme.zoom.us further down.
        QTest::newRow("zoom glued to another name") << u"https://evilzoom.us/j/1"_s << QString();
        QTest::newRow("zoom in the path") << u"https://evil.io/zoom.us/j/1"_s << QString();
        QTest::newRow("zoom in the query") << u"https://evil.com/x?r=zoom.us/j/1"_s << QString();
        QTest::newRow("zoom in the fragment") << u"https://evil.com/#zoom.us/j/1"_s << QString();
        // Everything before the at sign is user information; the host that would be contacted is
        // evil.com.
        QTest::newRow("zoom as user information") << u"https://zoom.us@evil.com/j/1"_s << QString();
        // A host belongs to its last labels, here evil.com, so beginning with a known name counts
        // for nothing.
        QTest::newRow("zoom as a subdomain of another")
            << u"https://zoom.us.evil.com/j/1"_s << QString();
        // U+043E is the Cyrillic letter that looks like a Latin o. The host reads the same to the
        // eye but is a different name.
        QTest::newRow("zoom written with Cyrillic letters")
            << u"https://z\u043e\u043em.us/j/1"_s << QString();
        // The path contains /j/1 but begins with /x, and only the beginning counts.
        QTest::newRow("zoom meeting path further down") << u"https://zoom.us/x/j/1"_s << QString();
        QTest::newRow("zoom subdomain") << u"https://acme.zoom.us/j/1"_s << u"Zoom"_s;
        // The port is not part of the host, so it must not spoil the comparison.
        QTest::newRow("zoom with a port") << u"https://zoom.us:443/j/1"_s << u"Zoom"_s;
        // Host and path are both right, so the scheme alone has to rule this one out.
        QTest::newRow("zoom over another scheme") << u"ftp://zoom.us/j/1"_s << QString();
        QTest::newRow("real meet") << u"https://meet.google.com/abc-defg-hij"_s << u"Google Meet"_s;
        QTest::newRow("meet in the path") << u"https://evil.com/meet.google.com/abc"_s << QString();
        QTest::newRow("meet as a prefix of another host")
            << u"https://meet.google.com.evil.com/abc"_s << QString();
        QTest::newRow("real teams")
            << u"https://teams.microsoft.com/l/meetup-join/x"_s << u"Microsoft Teams"_s;
        QTest::newRow("teams in the query")
            << u"https://evil.com/?u=teams.microsoft.com/l/meetup-join/x"_s << QString();
        // The same boundary rule for a host of three labels: myteams is not teams.
        QTest::newRow("teams glued to another name")
            << u"https://myteams.live.com/x"_s << QString();
        QTest::newRow("real facetime") << u"https://facetime.apple.com/join#v=1"_s << u"FaceTime"_s;
        QTest::newRow("facetime path as a host")
            << u"https://facetime.apple.com.evil.com/join"_s << QString();
        QTest::newRow("real discord") << u"https://discord.gg/abc"_s << u"Discord"_s;
        QTest::newRow("discord in the path") << u"https://evil.com/discord.gg/abc"_s << QString();
        QTest::newRow("bbb as the first label")
            << u"https://bbb.uni.example.org/b/x"_s << u"BigBlueButton"_s;
        // The label may stand further in, here second of four, as long as it is a whole label. In
        // notbbb below the same letters are only part of one.
        QTest::newRow("bbb as an inner label")
            << u"https://meet.bbb.example.org/"_s << u"BigBlueButton"_s;
        QTest::newRow("bbb inside a label") << u"https://notbbb.example.org/"_s << QString();
        QTest::newRow("bbb in the path") << u"https://evil.com/bbb.x"_s << QString();
        // A refused link does not end the search: the first one fails on its host, and the scan
        // goes on to the second.
        QTest::newRow("spoof before a real link")
            << u"https://evil.io/zoom.us/j/1 or https://meet.jit.si/Room"_s << u"Jitsi"_s;
    }
    // Turns a missing meeting into an empty string, so one comparison covers both kinds of row and
    // a failure prints the service that was wrongly found.
    void spoofsAreNoMeetings()
    {
        QFETCH(QString, text);
        QFETCH(QString, service);
        const auto meeting = MeetingURLDetector().findMeeting(text);
        QCOMPARE(meeting ? meeting->service : QString(), service);
    }

    // Every service keeps the links it really serves, host and path part as listed.
    void everyServiceKeepsItsLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("service");
        const QList<std::pair<QString, QString>> links = {
            { u"https://zoom.us/s/1"_s, u"Zoom"_s },
            { u"https://zoom.us/w/1"_s, u"Zoom"_s },
            { u"https://zoomgov.com/j/1"_s, u"Zoom"_s },
            { u"https://zoomgov.com/s/1"_s, u"Zoom"_s },
            { u"https://teams.microsoft.com/meet/1"_s, u"Microsoft Teams"_s },
            { u"https://teams.microsoft.com/v2/?meetingjoin=true"_s, u"Microsoft Teams"_s },
            { u"https://teams.microsoft.com/dl/launcher/launcher.html"_s, u"Microsoft Teams"_s },
            { u"https://webex.com/join/bob"_s, u"WebEx"_s },
            { u"https://facetime.apple.com/join"_s, u"FaceTime"_s },
            { u"https://slack.com/huddle/T1/C2"_s, u"Slack Huddle"_s },
            { u"https://www.skype.com/invite/x"_s, u"Skype"_s },
            { u"https://gotomeeting.com/join/1"_s, u"GoTo Meeting"_s },
            { u"https://ringcentral.com/join/1"_s, u"RingCentral"_s },
            { u"https://dialpad.com/x"_s, u"Dialpad"_s },
            { u"https://bigbluebutton.org/gl/x"_s, u"BigBlueButton"_s },
            { u"https://demo.bigbluebutton.org/gl"_s, u"BigBlueButton"_s },
            { u"https://workplace.com/meet/x"_s, u"Workplace"_s },
            { u"https://discord.com/channels/1/2"_s, u"Discord"_s },
            { u"https://loom.com/share/x"_s, u"Loom"_s },
        };
        // Each row is named after its link, so a failure shows the link itself. The name is copied
        // by newRow, which is why the temporary behind qPrintable need only last for this
        // statement.
        for (const auto& [text, service] : links)
            QTest::newRow(qPrintable(text)) << text << service;
    }
    void everyServiceKeepsItsLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, service);
        const auto meeting = MeetingURLDetector().findMeeting(text);
        // QVERIFY returns from the function on failure, so the line below never dereferences an
        // empty result.
        QVERIFY(meeting);
        QCOMPARE(meeting->service, service);
    }

    // An empty deep link means that the meeting is recognised but has no app link; the test still
    // insists on the meeting itself.
    void deepLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("deepLink");
        // The number moves from the path into the query: /j/123?pwd=abc becomes
        // /join?pwd=abc&confno=123. The existing query comes first and the number is appended to
        // it.
        QTest::newRow("zoom meeting") << u"https://acme.zoom.us/j/123?pwd=abc"_s
                                      << u"zoommtg://acme.zoom.us/join?pwd=abc&confno=123"_s;
        // With neither a scheme nor a query in the text, the number becomes the only query item.
        QTest::newRow("zoom without query")
            << u"zoom.us/j/77"_s << u"zoommtg://zoom.us/join?confno=77"_s;
        // There is no /j/ part to take a number from, so only the scheme changes and the path and
        // query stay.
        QTest::newRow("zoom personal room")
            << u"https://zoom.us/my/alice?x=1"_s << u"zoommtg://zoom.us/my/alice?x=1"_s;
        // Here j is the last part of the path and no number follows it, so the path must be left
        // as it is.
        QTest::newRow("zoom j last") << u"https://zoom.us/s/1/j"_s << u"zoommtg://zoom.us/s/1/j"_s;
        QTest::newRow("teams") << u"https://teams.microsoft.com/l/meetup-join/abc"_s
                               << u"msteams://teams.microsoft.com/l/meetup-join/abc"_s;
        // The fragment holds the details of the call and has to survive the change of scheme
        // unaltered.
        QTest::newRow("facetime") << u"https://facetime.apple.com/join#v=1&p=x"_s
                                  << u"facetime://facetime.apple.com/join#v=1&p=x"_s;
        QTest::newRow("slack") << u"https://app.slack.com/huddle/T1/C2"_s
                               << u"slack://app.slack.com/huddle/T1/C2"_s;
        QTest::newRow("skype") << u"https://join.skype.com/abc"_s
                               << u"skype://join.skype.com/abc"_s;
        QTest::newRow("webex") << u"https://acme.webex.com/join/bob"_s
                               << u"webex://acme.webex.com/join/bob"_s;
        QTest::newRow("discord") << u"https://discord.com/channels/1/2"_s
                                 << u"discord://discord.com/channels/1/2"_s;
        QTest::newRow("meet has none") << u"https://meet.google.com/abc"_s << QString();
        QTest::newRow("jitsi has none") << u"https://meet.jit.si/abc"_s << QString();
    }
    // The link is compared in its fully encoded form, so the order of query items and any
    // percent-encoding count too.
    void deepLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, deepLink);
        const auto meeting = MeetingURLDetector().findMeeting(text);
        QVERIFY(meeting);
        QCOMPARE(meeting->deepLinkURL.has_value(), !deepLink.isEmpty());
        if (meeting->deepLinkURL)
            QCOMPARE(meeting->deepLinkURL->toString(QUrl::FullyEncoded), deepLink);
    }

    // The choice goes by the scheme alone: none or an unknown one yields no link, while zoommtg
    // rewrites even an example.com address. Whether the host belongs to the service has to be
    // settled before this call.
    void buildDeepLinkRules()
    {
        const MeetingURLDetector detector;
        const QUrl web(u"https://example.com/j/5"_s);
        QVERIFY(!detector.buildDeepLink(std::nullopt, web));
        QVERIFY(!detector.buildDeepLink(u"other"_s, web));
        QCOMPARE(*detector.buildDeepLink(u"zoommtg"_s, web),
            QUrl(u"zoommtg://example.com/join?confno=5"_s));
    }

    // One event is changed step by step, so each check depends on the values set before it and the
    // order of the steps matters.
    void eventTexts()
    {
        const MeetingURLDetector detector;
        EKEvent event;
        QVERIFY(!detector.detectMeetingURL(event));

        // Both fields hold a meeting, so the result shows that the location is read ahead of the
        // notes.
        event.setLocation(u"https://meet.google.com/abc"_s);
        event.setNotes(u"https://zoom.us/j/1"_s);
        QCOMPARE(detector.detectMeetingURL(event)->service, u"Google Meet"_s);

        // The location now has a link, but not to a meeting. The search must move on to the notes,
        // which still hold the link set above.
        event.setLocation(u"Room 4, https://example.com/map"_s);
        QCOMPARE(detector.detectMeetingURL(event)->service, u"Zoom"_s);

        // The link field comes before the notes.
        event.setURL(QUrl(u"https://meet.jit.si/room"_s));
        QCOMPARE(detector.detectMeetingURL(event)->service, u"Jitsi"_s);

        // Empty notes are not read.
        event.setURL(std::nullopt);
        // The ordinary link is still in the location, so this also checks that such a link alone
        // does not count as a meeting.
        event.setNotes(QString());
        QVERIFY(!detector.detectMeetingURL(event));
        event.setLocation(QString());
        QVERIFY(!detector.detectMeetingURL(event));
    }
};

MIRELO_TEST_MAIN(MeetingURLDetectorTest)
#include "tst_MeetingURLDetector.moc"
