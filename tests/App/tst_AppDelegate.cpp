/*
 * Checks how the app delegate deals with notifications: when it registers with the centre, how a
 * reminder is presented, and which link a response opens. Each test creates the recording centre
 * before the delegate, launches the delegate, and then drives it through the centre. For
 * responses, response_data() supplies the rows, and response() compares the URLs that the
 * workspace recorded with the expected ones.
 */
#include "App/AppDelegate.h"
#include "RecordingNotificationCenter.h"
#include "RecordingWorkspace.h"
#include "TestEnvironment.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Only userInfo differs between the tests, since that is where the links are carried.
UNNotificationRequest reminder(const QVariantMap& userInfo)
{
    UNNotificationContent content;
    content.title = u"Standup"_s;
    content.userInfo = userInfo;
    content.categoryIdentifier = u"MEETING_REMINDER"_s;
    return UNNotificationRequest::requestWithIdentifier(u"meeting-1"_s, content, std::nullopt);
}

} // namespace

class AppDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Construction alone must not register the delegate, and its destruction must clear the
    // centre's pointer again. The unique_ptr lets it be destroyed while the centre is still there
    // to be asked.
    void becomesTheCentresDelegateWhenLaunched()
    {
        RecordingNotificationCenter center;
        auto delegate = std::make_unique<AppDelegate>();
        QCOMPARE(center.delegate(), nullptr);
        delegate->applicationDidFinishLaunching();
        QCOMPARE(center.delegate(), delegate.get());
        delegate.reset();
        QCOMPARE(center.delegate(), nullptr);
    }

    void presentsAsBannerWithSound()
    {
        RecordingNotificationCenter center;
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();
        // The reminder carries no links, so the banner and sound must not depend on them.
        const auto options = center.present(reminder({}));
        QCOMPARE(options,
            std::optional(UNNotificationPresentationOptions(UNNotificationPresentationOption::Banner
                | UNNotificationPresentationOption::Sound)));
    }

    void response_data()
    {
        QTest::addColumn<QString>("action");
        // The links are QVariants so that a row can hold something other than text; an invalid one
        // means that the key is left out.
        QTest::addColumn<QVariant>("meetingURL");
        QTest::addColumn<QVariant>("webURL");
        QTest::addColumn<QStringList>("handledSchemes");
        QTest::addColumn<QList<QUrl>>("opened");

        const QString link = u"https://meet.example.com/abc-defg-hij"_s;
        const QList<QUrl> openedLink { QUrl(link) };
        const QString app = u"zoommtg://zoom.us/join?confno=1"_s;
        const QString web = u"https://zoom.us/j/1"_s;
        const QStringList none;
        const QStringList zoom { u"zoommtg"_s };
        QTest::newRow("join") << u"JOIN_MEETING"_s << QVariant(link) << QVariant(link) << none
                              << openedLink;
        QTest::newRow("click") << UNNotificationDefaultActionIdentifier << QVariant(link)
                               << QVariant(link) << none << openedLink;
        // The scheme counts as handled here, so the app link wins over the web link.
        QTest::newRow("app link with its application")
            << u"JOIN_MEETING"_s << QVariant(app) << QVariant(web) << zoom
            << QList<QUrl> { QUrl(app) };
        // The same two links with no application for the scheme: the web link is opened instead.
        QTest::newRow("app link without its application")
            << u"JOIN_MEETING"_s << QVariant(app) << QVariant(web) << none
            << QList<QUrl> { QUrl(web) };
        // With nothing to fall back on, the app link is opened even though its scheme is not
        // handled.
        QTest::newRow("app link alone") << u"JOIN_MEETING"_s << QVariant(app) << QVariant() << none
                                        << QList<QUrl> { QUrl(app) };
        // The fallback has to be a real web link; plain words are passed over and the app link is
        // used.
        QTest::newRow("web link that is not one")
            << u"JOIN_MEETING"_s << QVariant(app) << QVariant(u"see you there"_s) << none
            << QList<QUrl> { QUrl(app) };
        QTest::newRow("dismiss") << UNNotificationDismissActionIdentifier << QVariant(link)
                                 << QVariant(link) << none << QList<QUrl>();
        // A valid link is not enough: actions other than joining or clicking open nothing.
        QTest::newRow("other action")
            << u"SNOOZE"_s << QVariant(link) << QVariant(link) << none << QList<QUrl>();
        // A web link only backs up a meeting link and is not opened when that is missing.
        QTest::newRow("no link") << u"JOIN_MEETING"_s << QVariant() << QVariant(web) << none
                                 << QList<QUrl>();
        QTest::newRow("not text") << u"JOIN_MEETING"_s << QVariant(42) << QVariant() << none
                                  << QList<QUrl>();
        // QVariant would convert these bytes to text on request, so this row checks that only real
        // strings are accepted.
        QTest::newRow("link as bytes")
            << u"JOIN_MEETING"_s << QVariant(link.toUtf8()) << QVariant() << none << QList<QUrl>();
        // A QVariant that holds a null string is itself valid, so the key is present here, unlike
        // in "no link".
        QTest::newRow("empty text") << UNNotificationDefaultActionIdentifier << QVariant(QString())
                                    << QVariant() << none << QList<QUrl>();
        QTest::newRow("not a link") << u"JOIN_MEETING"_s << QVariant(u"see you there"_s)
                                    << QVariant() << none << QList<QUrl>();
        // The blank in the host makes the URL invalid, although it starts like a web link.
        QTest::newRow("broken link") << u"JOIN_MEETING"_s << QVariant(u"https://exa mple.com/x"_s)
                                     << QVariant() << none << QList<QUrl>();
    }

    void response()
    {
        QFETCH(QString, action);
        QFETCH(QVariant, meetingURL);
        QFETCH(QVariant, webURL);
        QFETCH(QStringList, handledSchemes);
        QFETCH(QList<QUrl>, opened);
        RecordingNotificationCenter center;
        RecordingWorkspace workspace;
        workspace.handledSchemes = QSet<QString>(handledSchemes.cbegin(), handledSchemes.cend());
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching();

        QVariantMap userInfo { { u"eventId"_s, u"E1"_s } };
        // Leaves the key out altogether, as opposed to storing an invalid value under it.
        if (meetingURL.isValid())
            userInfo.insert(u"meetingURL"_s, meetingURL);
        if (webURL.isValid())
            userInfo.insert(u"webURL"_s, webURL);
        // The result must be 1 for every row, including those that open nothing.
        QCOMPARE(center.respond(reminder(userInfo), action), 1);
        // Comparing the whole list also catches a link that is opened twice or in addition to the
        // right one.
        QCOMPARE(workspace.opened, opened);
    }
};

MIRELO_TEST_MAIN(AppDelegateTest)
#include "tst_AppDelegate.moc"
