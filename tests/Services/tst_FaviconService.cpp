/*
 * Exercises the icon lookup against a small HTTP server on the same machine, so that caching,
 * sharing and failures can be judged by the requests that really arrive. Canned answers are filed
 * under a path built from the host name; a test then runs lookups through the event loop and
 * compares both the returned images and the server's request counts. The fixture is rebuilt for
 * each test and data row, so counts start at zero and the cache starts empty. The server has to
 * exist before the service, which is given its address, and is destroyed after it.
 */
#include "LoopbackHttpServer.h"
#include "Services/FaviconService.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

// Lets a test table hold a Response in a column and QFETCH read it back by type. The macro has to
// stand at global scope, ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

namespace {

// Encodes a one-colour image in memory. PNG is lossless, so a test can compare a decoded pixel
// with the exact colour passed in here.
QByteArray pngOf(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage of a given size has undefined pixels until it is filled.
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives the path the service is expected to ask for, so example.com becomes /ip3/example.com.ico.
// Answers are filed and requests are checked with the same string.
QByteArray iconPath(const char* host)
{
    return "/ip3/" + QByteArray(host) + ".ico";
}

// Calls that run side by side: every call is started before any answer can arrive.
struct Calls
{
    // The outer optional tells whether the call has finished, the inner one whether it brought an
    // icon. A finished call without an icon is therefore an engaged outer value holding an empty
    // inner one.
    std::vector<std::optional<std::optional<QImage>>> results;

    // The vector gets its full size before the first call starts, because collect writes by index
    // and may resume at any later time. The returned tasks are dropped: a QCoro task starts at
    // once and runs on without its handle. Each one keeps using this object, which must therefore
    // stay alive and in place until allDone.
    Calls(FaviconService& service, const QList<QUrl>& urls)
        : results(size_t(urls.size()))
    {
        for (qsizetype i = 0; i < urls.size(); ++i)
            collect(service.favicon(urls.at(i)), i);
    }

    // The task is taken by value so that the coroutine's own frame keeps it alive while suspended;
    // a reference to the constructor's temporary would dangle after the first suspension.
    QCoro::Task<> collect(QCoro::Task<std::optional<QImage>> task, qsizetype index)
    {
        auto result = co_await std::move(task);
        results[size_t(index)] = std::move(result);
    }

    // Looks at the outer optional only, so a lookup that ended without an icon counts as done.
    bool allDone() const
    {
        return std::all_of(results.cbegin(), results.cend(),
            [](const auto& result) { return result.has_value(); });
    }
};

} // namespace

class FaviconServiceTest : public QObject
{
    Q_OBJECT

private:
    // Declared ahead of the service, so that destruction in reverse order also ends the service
    // first.
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<FaviconService> m_service;

    std::optional<QImage> fetch(const QString& url)
    {
        return TaskRunner::run(m_service->favicon(QUrl(url)));
    }

private Q_SLOTS:
    // The 400 ms limit keeps the row with a silent server short. The two icons differ in size and
    // colour, so a test can tell which one it received.
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->isListening());
        m_server->setResponse(iconPath("example.com"), { 200, pngOf({ 16, 16 }, Qt::red), {} });
        m_server->setResponse(iconPath("other.org"), { 200, pngOf({ 32, 32 }, Qt::blue), {} });
        m_service
            = std::make_unique<FaviconService>(m_server->url(), std::chrono::milliseconds(400));
    }

    // The service goes first, so that none of its requests is still open when the server
    // disappears.
    void cleanup()
    {
        m_service.reset();
        m_server.reset();
    }

    // The ten addresses differ in path but share a host. All are under way before an answer can
    // arrive, so the cache cannot explain the single request: later calls have to join the one
    // already running.
    void tenCallsForOneHostMakeOneRequest()
    {
        QList<QUrl> urls;
        for (int i = 0; i < 10; ++i)
            urls << QUrl(u"https://example.com/page/%1"_s.arg(i));
        Calls calls(*m_service, urls);
        QVERIFY(TaskRunner::waitUntil([&] { return calls.allDone(); }));

        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->requests().at(0).method, "GET");
        QCOMPARE(m_server->requests().at(0).path, iconPath("example.com"));
        const QImage first = **calls.results.at(0);
        QCOMPARE(first.pixelColor(0, 0), QColor(Qt::red));
        for (const auto& result : calls.results) {
            QVERIFY(result->has_value());
            QCOMPARE(**result, first);
        }

        // Cached from now on.
        QVERIFY(fetch(u"https://example.com/again"_s).has_value());
        QCOMPARE(m_server->requestCount(), 1);
    }

    void iconsAreSixteenPointsWhateverTheirPixels()
    {
        const std::optional<QImage> small = fetch(u"https://example.com/"_s);
        const std::optional<QImage> large = fetch(u"https://other.org/"_s);
        QVERIFY(small && large);
        // Both icons measure 16 by 16 points. The 32-pixel one gets there through a device pixel
        // ratio of 2 (32 / 2 = 16), and its pixel size below shows that it was not scaled down.
        QCOMPARE(small->deviceIndependentSize(), QSizeF(16, 16));
        QCOMPARE(large->deviceIndependentSize(), QSizeF(16, 16));
        QCOMPARE(large->size(), QSize(32, 32));
    }

    void hostsDifferingInCaseShareOneKey()
    {
        Calls calls(*m_service,
            { QUrl(u"https://EXAMPLE.com/a"_s), QUrl(u"https://example.COM/b"_s),
                QUrl(u"https://Example.Com/c"_s) });
        QVERIFY(TaskRunner::waitUntil([&] { return calls.allDone(); }));
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->requests().at(0).path, iconPath("example.com"));
        // The scheme is no part of the key either: http finds the icon that was fetched for https.
        QVERIFY(fetch(u"http://EXAMPLE.COM"_s).has_value());
        QCOMPARE(m_server->requestCount(), 1);

        // One more leading label is another host.
        QVERIFY(!fetch(u"https://www.example.com/"_s).has_value());
        QCOMPARE(m_server->requestCount(iconPath("www.example.com")), 1);
    }

    // Ports 8443, 80 and none lead to the same key, so the second and third lookups are answered
    // from the cache.
    void portPlaysNoPart()
    {
        QVERIFY(fetch(u"https://example.com:8443/x"_s).has_value());
        QVERIFY(fetch(u"http://example.com:80/y"_s).has_value());
        QVERIFY(fetch(u"https://example.com/z"_s).has_value());
        QCOMPARE(m_server->requestCount(), 1);
        QCOMPARE(m_server->requests().at(0).path, iconPath("example.com"));
    }

    // In each row QUrl reports an empty host, though for a different reason: no authority at all,
    // a relative path, or an authority left blank.
    void addressesWithoutHostMakeNoRequest_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("mail link") << u"mailto:someone@example.com"_s;
        QTest::newRow("bare path") << u"shop/list"_s;
        QTest::newRow("host left out") << u"https:///path"_s;
        QTest::newRow("file") << u"file:///etc/hosts"_s;
    }

    void addressesWithoutHostMakeNoRequest()
    {
        QFETCH(QString, url);
        QVERIFY(!fetch(url).has_value());
        // A count of zero also rules out a request for an icon path with nothing where the host
        // belongs.
        QCOMPARE(m_server->requestCount(), 0);
    }

    void failuresGiveNoImageAndAreNotRemembered_data()
    {
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        QTest::addColumn<bool>("redirectElsewhere");
        QTest::newRow("404") << LoopbackHttpServer::Response { 404, "no icon", {} } << false;
        // The body is a valid icon, so only the status can be the reason for refusing it.
        QTest::newRow("500 with an icon")
            << LoopbackHttpServer::Response { 500, pngOf({ 16, 16 }, Qt::red), {} } << false;
        QTest::newRow("no image") << LoopbackHttpServer::Response { 200, "<html>hi</html>", {} }
                                  << false;
        QTest::newRow("empty body") << LoopbackHttpServer::Response { 200, {}, {} } << false;
        QTest::newRow("vector image") << LoopbackHttpServer::Response { 200,
            "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>", {} }
                                      << false;
        // One plain colour packs into a small file, so the refusal has to come from the
        // dimensions: 4000 x 4000 is 16 million pixels.
        QTest::newRow("image too large")
            << LoopbackHttpServer::Response { 200, pngOf({ 4000, 4000 }, Qt::red), {} } << false;
        // A valid icon followed by 600 x 1024 = 614,400 filler bytes. A decoder could stop at the
        // end of the PNG, so it is the length that must be refused.
        QTest::newRow("body too large") << LoopbackHttpServer::Response { 200,
            pngOf({ 16, 16 }, Qt::red) + QByteArray(600 * 1024, 'x'), {} }
                                        << false;
        // The last field makes the server stay silent, so only the time limit set in init ends
        // this lookup.
        QTest::newRow("never answers")
            << LoopbackHttpServer::Response { 200, {}, {}, true } << false;
        QTest::newRow("redirect to another host") << LoopbackHttpServer::Response {} << true;
    }

    void failuresGiveNoImageAndAreNotRemembered()
    {
        QFETCH(LoopbackHttpServer::Response, response);
        QFETCH(bool, redirectElsewhere);
        const QByteArray path = iconPath("failing.net");
        if (redirectElsewhere) {
            // localhost is the same server under another host name: a followed redirect would
            // fetch the icon there.
            m_server->setRedirect(path,
                "http://localhost:" + QByteArray::number(m_server->port())
                    + iconPath("example.com"));
        } else {
            m_server->setResponse(path, response);
        }

        QVERIFY(!fetch(u"https://failing.net/"_s).has_value());
        QCOMPARE(m_server->requestCount(path), 1);
        // Has to come before the example.com lookup below, which raises this very count. Zero here
        // proves that the redirect was not followed.
        QCOMPARE(m_server->requestCount(iconPath("example.com")), 0);

        // Still responsive, and the failure left no trace: the next call asks again.
        QVERIFY(fetch(u"https://example.com/"_s).has_value());
        QVERIFY(!fetch(u"https://failing.net/"_s).has_value());
        QCOMPARE(m_server->requestCount(path), 2);
    }

    void aHangingHostDoesNotHoldOthers()
    {
        // Replaces the service from init with a more patient one, so that two other lookups fit in
        // before the slow one runs out of time.
        m_service
            = std::make_unique<FaviconService>(m_server->url(), std::chrono::milliseconds(1500));
        m_server->setResponse(iconPath("slow.net"), { 200, {}, {}, true });
        Calls hanging(*m_service, { QUrl(u"https://slow.net/"_s) });
        // Waits until the request has reached the server; otherwise the slow lookup might not be
        // under way yet and the test would prove nothing.
        QVERIFY(TaskRunner::waitUntil(
            [&] { return m_server->requestCount(iconPath("slow.net")) == 1; }));

        QVERIFY(fetch(u"https://example.com/"_s).has_value());
        QVERIFY(fetch(u"https://other.org/"_s).has_value());
        // Still pending after two other hosts were answered, so neither of them queued behind it.
        QVERIFY(!hanging.allDone());

        QVERIFY(TaskRunner::waitUntil([&] { return hanging.allDone(); }, 10000));
        QVERIFY(!hanging.results.at(0)->has_value());
    }

    // An empty service address switches lookups off: the answer is no icon, even for a host that
    // would otherwise have one.
    void aBuildWithoutServiceAsksNobody()
    {
        FaviconService none { QUrl() };
        QVERIFY(!TaskRunner::run(none.favicon(QUrl(u"https://example.com/"_s))).has_value());
        QCOMPARE(m_server->requestCount(), 0);
    }

    void cacheKeepsTwoHundredIcons()
    {
        const QByteArray icon = pngOf({ 16, 16 }, Qt::green);
        QList<QUrl> urls;
        // The bound is inclusive, so one host more than the cache holds is asked for: site0 up to
        // site200 with a limit of 200.
        for (int i = 0; i <= FaviconService::cacheLimit; ++i) {
            const QByteArray host = "site" + QByteArray::number(i) + ".com";
            m_server->setResponse("/ip3/" + host + ".ico", { 200, icon, {} });
            urls << QUrl(u"https://"_s + QString::fromLatin1(host));
        }
        for (const QUrl& url : urls)
            QVERIFY(TaskRunner::run(m_service->favicon(url)).has_value());
        QCOMPARE(m_server->requestCount(), FaviconService::cacheLimit + 1);

        // The most recent ones stay; the oldest went when the 201st came.
        QVERIFY(fetch(urls.last().toString()).has_value());
        QCOMPARE(m_server->requestCount(), FaviconService::cacheLimit + 1);
        // Checked last on purpose, because fetching the dropped icon again stores it and can push
        // out another one.
        QVERIFY(fetch(urls.first().toString()).has_value());
        QCOMPARE(m_server->requestCount(), FaviconService::cacheLimit + 2);
    }

    void goingAwayReleasesTheWaiters()
    {
        // With a limit of a minute the timeout is far off, so it is the destruction of the service
        // that has to finish the call.
        m_service
            = std::make_unique<FaviconService>(m_server->url(), std::chrono::milliseconds(60000));
        m_server->setResponse(iconPath("slow.net"), { 200, {}, {}, true });
        Calls hanging(*m_service, { QUrl(u"https://slow.net/"_s) });
        QVERIFY(TaskRunner::waitUntil(
            [&] { return m_server->requestCount(iconPath("slow.net")) == 1; }));
        m_service.reset();
        QVERIFY(TaskRunner::waitUntil([&] { return hanging.allDone(); }));
        // The waiter was resumed with an empty answer instead of staying suspended for good.
        QVERIFY(!hanging.results.at(0)->has_value());
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its generated .moc has to be included below the
// class; without it the meta-object code is missing at link time.
MIRELO_TEST_MAIN(FaviconServiceTest)
#include "tst_FaviconService.moc"
