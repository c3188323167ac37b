/*
 * Drives an update checker against a local HTTP server and compares how each check ends with what
 * the served answer calls for. A test puts a response under a path of the server, builds a checker
 * from that address and an installed build number, starts the updater and then asks for a check.
 * The answer arrives through the event loop, so tests wait for the finished signal before they
 * read the last result. The remaining tests cover feed addresses, overlapping checks, cancelling,
 * redirects and the application's updater object, which passes on the checker's state.
 */
#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include "App/SoftwareUpdater.h"
#include "BuildInfo.h"
#include "Extensions/Localized.h"
#include "Platform/Updates/UpdateChecker.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Both types are columns of the checks() table, and QTest::addColumn and QFETCH need types known
// to the meta-type system.
Q_DECLARE_METATYPE(UpdateCheckResult::Outcome)
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

namespace {

// A feed of one release with this build number.
QByteArray feedWith(const QByteArray& version, const QByteArray& shortVersion)
{
    // Both arguments go in unescaped, so they must hold no XML markup. The notes stand in CDATA so
    // that their tags stay text: a short version of 1.3 gives "<p>Notes of 1.3</p>", which
    // checks() builds again from its detail column.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:app=\"https://example.org/appcast\"><channel>"
           "<title>Mirelo</title><item><title>Mirelo "
        + shortVersion + "</title><app:version>" + version
        + "</app:version><app:shortVersionString>" + shortVersion
        + "</app:shortVersionString><description><![CDATA[<p>Notes of " + shortVersion
        + "</p>]]></description><link>https://mirelo.example/download</link></item>"
          "</channel></rss>";
}

LoopbackHttpServer::Response ok(const QByteArray& body)
{
    // The last field is false for a server that answers; the tests of a silent server set it to
    // true.
    return LoopbackHttpServer::Response { 200, body, { { "Content-Type", "application/rss+xml" } },
        false };
}

} // namespace

class UpdateCheckerTest : public QObject
{
    Q_OBJECT

private:
    // Runs one user-initiated check of the checker and returns how it ended.
    static UpdateCheckResult check(UpdateChecker& checker)
    {
        // The spy must be connected before the check starts, or an early signal would be lost.
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        checker.checkForUpdates();
        // wait() counts signals that arrive while it runs, so a check that ended inside
        // checkForUpdates() would land here too. The callers expect UpdateAvailable, UpToDate or
        // Failed, so this Cancelled result makes them fail with a message instead of reading a
        // missing result.
        if (!finished.wait(5000))
            return UpdateCheckResult { UpdateCheckResult::Outcome::Cancelled, {}, u"no answer"_s };
        return *checker.lastResult();
    }

private Q_SLOTS:
    // Runs before the data functions, so the error texts they put in their tables come from the
    // same language as those the checker reports.
    void initTestCase() { QVERIFY(Localized::installLanguage(u"en"_s)); }

    void usableFeedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https") << u"https://mirelo.example/appcast.xml"_s << true;
        QTest::newRow("http") << u"http://mirelo.example/appcast.xml"_s << false;
        QTest::newRow("http on loopback") << u"http://127.0.0.1:8080/appcast.xml"_s << true;
        QTest::newRow("http on localhost") << u"http://localhost/appcast.xml"_s << true;
        QTest::newRow("http on IPv6 loopback") << u"http://[::1]:8080/appcast.xml"_s << true;
        // This host begins like the loopback address but is a domain name, so a rule that compared
        // just the start of the text would accept it.
        QTest::newRow("http on a look-alike") << u"http://127.0.0.1.example/a.xml"_s << false;
        QTest::newRow("file") << u"file:///tmp/appcast.xml"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void usableFeedAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        QCOMPARE(UpdateChecker::isUsableFeedURL(QUrl(address)), usable);
        // The static rule and a started checker get the same address, so the two must agree: after
        // startUpdater() an unusable address still leaves the checker unable to check.
        UpdateChecker checker { QUrl(address), u"1"_s };
        checker.startUpdater();
        QCOMPARE(checker.canCheckForUpdates(), usable);
    }

    void checks_data()
    {
        // The installed build is 42 in every row, set in checks(); the rows are named for how the
        // served release compares with it.
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        QTest::addColumn<UpdateCheckResult::Outcome>("outcome");
        QTest::addColumn<QString>("detail"); // the version shown, or the error
        using Outcome = UpdateCheckResult::Outcome;
        QTest::newRow("newer") << ok(feedWith("43", "1.3")) << Outcome::UpdateAvailable << u"1.3"_s;
        // Versions compare part by part: 42.1 has a second part of 1 where 42 has none, so it is
        // newer, while 42.0 in a later row equals 42.
        QTest::newRow("newer by a part")
            << ok(feedWith("42.1", "1.2.1")) << Outcome::UpdateAvailable << u"1.2.1"_s;
        QTest::newRow("equal") << ok(feedWith("42", "1.2")) << Outcome::UpToDate << QString();
        QTest::newRow("equal, written longer")
            << ok(feedWith("42.0", "1.2")) << Outcome::UpToDate << QString();
        QTest::newRow("older") << ok(feedWith("41", "1.1")) << Outcome::UpToDate << QString();
        // As text "9" sorts after "42", so this row fails if versions are compared as strings
        // instead of numbers.
        QTest::newRow("older, more digits in the text")
            << ok(feedWith("9", "0.9")) << Outcome::UpToDate << QString();
        // The markup is well formed but is no feed, which has to count as an error and not as a
        // feed without news.
        QTest::newRow("malformed") << ok("<html><body>Welcome</body></html>") << Outcome::Failed
                                   << Localized::text("update.error.malformed");
        // "next" is not a number, so the release cannot be compared; a feed with nothing else in
        // it is a failure, not UpToDate.
        QTest::newRow("no release with a version")
            << ok(feedWith("next", "next")) << Outcome::Failed
            << Localized::text("update.error.noReleases");
        QTest::newRow("not found")
            << LoopbackHttpServer::Response { 404, "gone", {}, false } << Outcome::Failed
            << Localized::text("update.error.status %lld", { 404 });
        QTest::newRow("server error") << LoopbackHttpServer::Response { 500, "oops", {},
            false } << Outcome::Failed << Localized::text("update.error.status %lld", { 500 });
        QTest::newRow("never answers") << LoopbackHttpServer::Response { 200, {}, {},
            true } << Outcome::Failed << Localized::text("update.error.timedOut");
        // The feed at the start is a valid newer release and trailing spaces are legal XML, so the
        // size limit alone can make this row fail.
        QTest::newRow("too large") << ok(feedWith("43", "1.3") + QByteArray(20000, ' '))
                                   << Outcome::Failed << Localized::text("update.error.tooLarge");
    }

    void checks()
    {
        QFETCH(LoopbackHttpServer::Response, response);
        QFETCH(UpdateCheckResult::Outcome, outcome);
        QFETCH(QString, detail);
        LoopbackHttpServer server;
        QVERIFY(server.isListening());
        server.setResponse("/appcast.xml", response);
        // Declared after the server and so destroyed before it: the checker does not outlive the
        // server it talks to.
        UpdateChecker checker { server.url(u"/appcast.xml"_s), u"42"_s };
        // Far below the five seconds that check() waits, so a silent server ends as the checker's
        // own timeout and not as "no answer".
        checker.setTimeout(400);
        // Room for the small feeds of the other rows, but less than the 20000 spaces of the
        // oversized one.
        checker.setMaximumFeedSize(10000);
        checker.startUpdater();
        QVERIFY(checker.canCheckForUpdates());

        const UpdateCheckResult result = check(checker);
        QCOMPARE(result.outcome, outcome);
        if (outcome == UpdateCheckResult::Outcome::UpdateAvailable) {
            QVERIFY(result.update);
            QCOMPARE(result.update->displayVersion(), detail);
            QCOMPARE(result.update->releaseNotes, u"<p>Notes of "_s + detail + u"</p>"_s);
            // A missing link becomes an empty address and fails the comparison, instead of an
            // empty optional being dereferenced.
            QCOMPARE(result.update->downloadURL.value_or(QUrl()),
                QUrl(u"https://mirelo.example/download"_s));
        } else if (outcome == UpdateCheckResult::Outcome::Failed) {
            QCOMPARE(result.errorDescription, detail);
            QVERIFY(!result.update);
        }
        // One request whatever the outcome: a failed check is not retried by itself. It also
        // guarantees that constFirst() below has an element.
        QCOMPARE(server.requestCount("/appcast.xml"), 1);
        QVERIFY(server.requests().constFirst().headers.value("user-agent").startsWith("Mirelo/"));
        // Ready for the next check.
        QVERIFY(!checker.isChecking());
        QVERIFY(checker.canCheckForUpdates());
    }

    void cannotCheckWhileACheckRuns()
    {
        LoopbackHttpServer server;
        // The server stays silent, which holds the check open until the 300 ms timeout and leaves
        // time to look at the running state.
        server.setResponse("/appcast.xml", LoopbackHttpServer::Response { 200, {}, {}, true });
        UpdateChecker checker { server.url(u"/appcast.xml"_s), u"42"_s };
        checker.setTimeout(300);
        checker.startUpdater();
        QSignalSpy canCheckChanged(&checker, &UpdateChecker::canCheckForUpdatesChanged);
        QSignalSpy started(&checker, &UpdateChecker::checkStarted);
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);

        checker.checkForUpdates();
        // No event loop has run since the call, so the started signal must be emitted inside
        // checkForUpdates().
        QCOMPARE(started.size(), 1);
        QVERIFY(checker.isChecking());
        QVERIFY(!checker.canCheckForUpdates());
        QCOMPARE(canCheckChanged.size(), 1);
        checker.checkForUpdates(); // ignored
        QCOMPARE(started.size(), 1);

        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.size(), 1);
        QVERIFY(checker.canCheckForUpdates());
        // One change to false at the start and one back to true at the end; the ignored second
        // call adds none.
        QCOMPARE(canCheckChanged.size(), 2);
        QCOMPARE(server.requestCount(), 1);
    }

    void cancelEndsTheCheck()
    {
        LoopbackHttpServer server;
        server.setResponse("/appcast.xml", LoopbackHttpServer::Response { 200, {}, {}, true });
        UpdateChecker checker { server.url(u"/appcast.xml"_s), u"42"_s };
        checker.startUpdater();
        QSignalSpy finished(&checker, &UpdateChecker::checkFinished);
        checker.checkForUpdates();
        // Waits until the request has reached the server, so that cancel() meets a transfer under
        // way and not one still to be sent.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(), 1, 5000);
        checker.cancel();
        // Read without waiting: cancel() has to report the end before it returns.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(checker.lastResult()->outcome, UpdateCheckResult::Outcome::Cancelled);
        QVERIFY(checker.canCheckForUpdates());
    }

    void followsRedirectsOnLoopbackOnly()
    {
        LoopbackHttpServer server;
        server.setResponse("/new.xml", ok(feedWith("43", "1.3")));
        server.setRedirect("/appcast.xml", server.url(u"/new.xml"_s).toString().toUtf8());
        // Plain HTTP to a host that is not loopback, the kind of address
        // usableFeedAddresses_data() lists as unusable.
        server.setRedirect("/away.xml", "http://mirelo.example/appcast.xml");
        UpdateChecker checker { server.url(u"/appcast.xml"_s), u"42"_s };
        checker.startUpdater();
        QCOMPARE(check(checker).outcome, UpdateCheckResult::Outcome::UpdateAvailable);
        QCOMPARE(server.requestCount("/new.xml"), 1);

        UpdateChecker away { server.url(u"/away.xml"_s), u"42"_s };
        away.startUpdater();
        const UpdateCheckResult result = check(away);
        QCOMPARE(result.outcome, UpdateCheckResult::Outcome::Failed);
        // The exact text matters: a host that could not be reached would also end as Failed, but
        // not for this reason.
        QCOMPARE(result.errorDescription, Localized::text("update.error.insecureRedirect"));
    }

    void picksTheNewestReleaseOfTheFeed()
    {
        LoopbackHttpServer server;
        // The newest release stands in the middle, so taking the first or the last item would
        // fail. The items have no short version, so displayVersion() has to fall back to the
        // version itself.
        server.setResponse("/appcast.xml",
            ok("<rss xmlns:app=\"urn:x\"><channel>"
               "<item><app:version>44</app:version><link>https://m.example/44</link></item>"
               "<item><app:version>45</app:version><link>https://m.example/45</link></item>"
               "<item><app:version>43</app:version><link>https://m.example/43</link></item>"
               "</channel></rss>"));
        UpdateChecker checker { server.url(u"/appcast.xml"_s), u"42"_s };
        checker.startUpdater();
        const UpdateCheckResult result = check(checker);
        QCOMPARE(result.outcome, UpdateCheckResult::Outcome::UpdateAvailable);
        QCOMPARE(result.update->version, u"45"_s);
        QCOMPARE(result.update->displayVersion(), u"45"_s);
        QCOMPARE(result.update->downloadURL.value_or(QUrl()), QUrl(u"https://m.example/45"_s));
    }

    void withoutAFeedNothingIsAsked()
    {
        UpdateChecker checker { QUrl(), u"42"_s };
        checker.startUpdater();
        QSignalSpy started(&checker, &UpdateChecker::checkStarted);
        checker.checkForUpdates();
        // With an empty address the request is dropped before it begins: no signal, and no result
        // that could pass for a failed check.
        QCOMPARE(started.size(), 0);
        QVERIFY(!checker.lastResult());
    }

    void softwareUpdaterMirrorsTheChecker()
    {
        // The build's own feed: none unless one was configured.
        const SoftwareUpdater built;
        QCOMPARE(built.canCheckForUpdates(),
            QByteArray(BuildInfo::updateFeedURL).startsWith("https://"));

        LoopbackHttpServer server;
        server.setResponse("/appcast.xml", ok(feedWith("42", "1.2")));
        SoftwareUpdater updater(
            std::make_unique<UpdateChecker>(server.url(u"/appcast.xml"_s), u"42"_s));
        // The test never calls startUpdater() on this checker, so the updater has to make it ready
        // while taking it over.
        QVERIFY(updater.canCheckForUpdates());
        QSignalSpy changed(&updater, &SoftwareUpdater::canCheckForUpdatesChanged);
        QSignalSpy finished(&updater.updaterController(), &UpdateChecker::checkFinished);
        updater.updaterController().checkForUpdates();
        QVERIFY(!updater.canCheckForUpdates());
        QVERIFY(finished.wait(5000));
        QVERIFY(updater.canCheckForUpdates());
        // Off when the check began and on again when it ended, the same two changes the checker
        // itself signals.
        QCOMPARE(changed.size(), 2);
    }
};

MIRELO_TEST_MAIN(UpdateCheckerTest)
#include "tst_UpdateChecker.moc"
