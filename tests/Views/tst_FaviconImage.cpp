/*
 * Exercises favicon loading and painting against a loopback HTTP server that stands in for the
 * icon source. init() gives each test a fresh server and a FaviconService pointed at its URL, so
 * request counts start from zero. The tests put a FaviconImage on that service, ask for icons
 * through paint() or icon(), and let the event loop run until an answer is in. The server's
 * request count then shows what was fetched, shared or skipped.
 */
#include "LoopbackHttpServer.h"
#include "TaskRunner.h"
#include "TestEnvironment.h"

#include "Services/FaviconService.h"
#include "Views/Agenda/FaviconImage.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray png(const QColor& color, const QSize& size = QSize(16, 16))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What a 12 by 12 square centred in a 20 by 20 image shows after paint().
QImage painted(FaviconImage& favicons, const QUrl& url)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    favicons.paint(&painter, QPointF(10, 10), url, QApplication::palette());
    // Ends the painting before the image is returned, so no painter is still active on it.
    painter.end();
    return image;
}

} // namespace

class FaviconImageTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<FaviconService> m_service;

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        m_server->setResponse("/ip3/shop.example.com.ico", { 200, png(Qt::red, { 40, 20 }), {} });
        m_service = std::make_unique<FaviconService>(m_server->url());
    }

    void cleanup()
    {
        // The service goes first, as it sends its requests to the server.
        m_service.reset();
        m_server.reset();
    }

    void linkSymbolUntilTheIconArrives()
    {
        FaviconImage favicons(*m_service);
        QSignalSpy arrived(&favicons, &FaviconImage::iconArrived);
        const QUrl url(u"https://shop.example.com/list"_s);
        // This first paint also starts the download; nothing else asks for the icon before the
        // wait.
        QImage before = painted(favicons, url);
        QVERIFY(before.pixelColor(10, 10) != QColor(Qt::red));
        QVERIFY(arrived.wait());
        QVERIFY(favicons.icon(url));

        // Stretched into exactly 12 by 12 points, whatever its proportions.
        const QImage after = painted(favicons, url);
        // The square spans 4 to 16 on both axes (10 ± 6), so 4 and 15 lie inside, 2 and 17
        // outside. With its proportions kept, the 40 by 20 icon would be 12 by 6 and leave (10, 4)
        // white.
        QCOMPARE(after.pixelColor(4, 10), QColor(Qt::red));
        QCOMPARE(after.pixelColor(15, 10), QColor(Qt::red));
        QCOMPARE(after.pixelColor(10, 4), QColor(Qt::red));
        QCOMPARE(after.pixelColor(2, 10), QColor(Qt::white));
        QCOMPARE(after.pixelColor(10, 17), QColor(Qt::white));

        // One request for the host, however often rows are painted.
        painted(favicons, QUrl(u"https://SHOP.example.com/other"_s));
        QCOMPARE(m_server->requestCount(), 1);
    }

    void withoutHostNoRequest()
    {
        FaviconImage favicons(*m_service);
        QVERIFY(!favicons.icon(QUrl(u"shop/list"_s)));
        QVERIFY(!favicons.icon(QUrl(u"mailto:me@example.com"_s)));
        QVERIFY(!favicons.isLoading(QUrl(u"shop/list"_s)));
        // A real lookup comes last, so the count of 1 is its own and the URLs without a host added
        // nothing.
        QVERIFY(TaskRunner::run(m_service->favicon(QUrl(u"https://shop.example.com"_s))));
        QCOMPARE(m_server->requestCount(), 1);
    }

    void aFailedHostIsAskedAgainAtTheNextShowing()
    {
        FaviconImage favicons(*m_service);
        const QUrl url(u"https://missing.example.org/"_s);
        QVERIFY(!favicons.icon(url));
        QVERIFY(TaskRunner::waitUntil([&] { return !favicons.isLoading(url); }));
        QCOMPARE(m_server->requestCount(), 1);
        // Painting again does not ask again...
        QVERIFY(!favicons.icon(url));
        QVERIFY(!favicons.isLoading(url));
        // ...the next showing does.
        favicons.forgetFailures();
        QVERIFY(!favicons.icon(url));
        QVERIFY(TaskRunner::waitUntil([&] { return m_server->requestCount() == 2; }));
    }

    void aLateAnswerForAViewThatWentAwayIsDropped()
    {
        m_server->setResponse("/ip3/slow.example.com.ico", { 200, {}, {}, true });
        FaviconService service(m_server->url(), std::chrono::milliseconds(200));
        auto favicons = std::make_unique<FaviconImage>(service);
        favicons->icon(QUrl(u"https://slow.example.com/"_s));
        // Waits for the request to reach the server, so the download is under way when the view is
        // destroyed.
        QVERIFY(TaskRunner::waitUntil([&] { return m_server->requestCount() == 1; }));
        favicons.reset();
        // Ends when the download gives up; the view's share of it then finds no view.
        QVERIFY(!TaskRunner::run(service.favicon(QUrl(u"https://slow.example.com/"_s))));
        // Runs what is still queued, so a callback into the destroyed view would show up inside
        // this test.
        QCoreApplication::processEvents();
    }
};

MIRELO_TEST_MAIN(FaviconImageTest)
#include "tst_FaviconImage.moc"
